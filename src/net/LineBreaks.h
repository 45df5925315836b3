#pragma once
// A command or request line goes out ended by CR LF: one that holds a line
// break of its own would end early and send the rest as a line of its own.
#include <QString>

inline bool HoldsLineBreak(const QString& line)
{
    return line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'));
}

// The line as a message quotes it, its breaks written as <CR> and <LF>.
inline QString WithLineBreaksShown(QString line)
{
    return line.replace(QLatin1Char('\r'), QLatin1String("<CR>")).replace(QLatin1Char('\n'), QLatin1String("<LF>"));
}

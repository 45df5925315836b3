#include "imaging/MagickLimits.h"

#include <magick/MagickCore.h>

namespace {

// Bytes of a pixel in the pixel cache: four 16-bit samples (Q16).
constexpr double kBytesPerPixel = sizeof(PixelPacket);

QString Bytes(double bytes)
{
    if (bytes >= static_cast<double>(MagickResourceInfinity))
        return "no limit";
    const double mebibytes = bytes / (1024.0 * 1024.0);
    if (mebibytes >= 1024.0)
        return QString("%1 GiB").arg(mebibytes / 1024.0, 0, 'f', 1);
    if (mebibytes >= 1.0)
        return QString("%1 MiB").arg(mebibytes, 0, 'f', 0);
    return QString("%1 KiB").arg(bytes / 1024.0, 0, 'f', 0);
}

double Limit(ResourceType type)
{
    return static_cast<double>(GetMagickResourceLimit(type));
}

}  // namespace

QString PictureSizeRefusal(std::size_t columns, std::size_t rows)
{
    const QString size = QString("%1 x %2 pixels").arg(columns).arg(rows);
    const double widthLimit = Limit(WidthResource), heightLimit = Limit(HeightResource);
    if (static_cast<double>(columns) > widthLimit)
        return QString("A picture of %1 is wider than the image library allows: at most %2 pixels.")
            .arg(size)
            .arg(widthLimit, 0, 'f', 0);
    if (static_cast<double>(rows) > heightLimit)
        return QString("A picture of %1 is higher than the image library allows: at most %2 pixels.")
            .arg(size)
            .arg(heightLimit, 0, 'f', 0);
    const double pixels = static_cast<double>(columns) * static_cast<double>(rows);
    const double bytes = pixels * kBytesPerPixel;
    const double memory = Limit(MemoryResource), disk = Limit(DiskResource);
    const bool inMemory = pixels <= Limit(AreaResource) && bytes <= memory;
    if (inMemory || bytes <= disk)
        return QString();
    return QString("A picture of %1 needs %2, more than the image library may use for one picture: "
                   "at most %3 on disk (%4 in memory).")
        .arg(size, Bytes(bytes), Bytes(disk), Bytes(memory));
}

QString PlainMagickText(const char* text)
{
    QString plain = text ? QString::fromLocal8Bit(text) : QString();
    const int location = plain.indexOf(" @ ");
    if (location >= 0)
        plain.truncate(location);
    plain = plain.trimmed();
    if (plain.endsWith("`'"))
        plain.chop(2);
    return plain.trimmed();
}

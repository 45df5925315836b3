/*
 * Turns MagickCore's resource limits into plain-word refusals and cuts library reports down to
 * their message. PictureSizeRefusal checks the result picture first and then the picture made on
 * the way, each through Excess. Excess compares the width and height with their limits, then the
 * pixel bytes with the memory and area pair or with the disk limit. Every limit is read from the
 * library at each call, so a policy changed while the program runs is taken into account.
 */
#include "imaging/MagickLimits.h"

#include <magick/MagickCore.h>

namespace {

// Bytes of a pixel in the pixel cache: four 16-bit samples (Q16).
constexpr double kBytesPerPixel = sizeof(PixelPacket);

// Limits at or above MagickResourceInfinity read as "no limit". Other values use the largest unit
// that reaches one: 1.5 x 2^30 bytes gives "1.5 GiB", 300 MiB gives "300 MiB", and anything below
// one MiB is shown in KiB.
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

QString PixelSize(std::size_t columns, std::size_t rows)
{
    return QString("%1 x %2 pixels").arg(columns).arg(rows);
}

// Why the library may not hold a picture of columns x rows pixels, as the
// end of a sentence about that picture; empty when it may.
QString Excess(std::size_t columns, std::size_t rows)
{
    const double widthLimit = Limit(WidthResource), heightLimit = Limit(HeightResource);
    if (static_cast<double>(columns) > widthLimit)
        return QString("is wider than the image library allows: at most %1 pixels.").arg(widthLimit, 0, 'f', 0);
    if (static_cast<double>(rows) > heightLimit)
        return QString("is higher than the image library allows: at most %1 pixels.").arg(heightLimit, 0, 'f', 0);
    const double pixels = static_cast<double>(columns) * static_cast<double>(rows);
    const double bytes = pixels * kBytesPerPixel;
    const double memory = Limit(MemoryResource), disk = Limit(DiskResource);
    // Memory holds the picture only while both its pixel count and its bytes are within their
    // limits; failing that, it passes if the bytes fit on disk. At eight bytes a pixel, 10000 x
    // 10000 needs 800,000,000 bytes.
    const bool inMemory = pixels <= Limit(AreaResource) && bytes <= memory;
    if (inMemory || bytes <= disk)
        return QString();
    return QString("needs %1, more than the image library may use for one picture: at most %2 on disk (%3 in memory).")
        .arg(Bytes(bytes), Bytes(disk), Bytes(memory));
}

}  // namespace

QString PictureSizeRefusal(const TPictureSizes& sizes)
{
    const QString result = PixelSize(sizes.columns, sizes.rows);
    QString excess = Excess(sizes.columns, sizes.rows);
    if (!excess.isEmpty())
        return QString("A picture of %1 %2").arg(result, excess);
    // A zero work size means no picture on the way. The work picture is only checked once the
    // result passes, so the first refusal found is the one reported.
    if (sizes.workColumns == 0 || sizes.workRows == 0)
        return QString();
    excess = Excess(sizes.workColumns, sizes.workRows);
    if (excess.isEmpty())
        return QString();
    return QString("Making a picture of %1 takes one of %2 on the way, which %3")
        .arg(result, PixelSize(sizes.workColumns, sizes.workRows), excess);
}

// A null text gives an empty result. "Cache resources exhausted `' @ error/cache.c/..." is cut at
// " @ ", trimmed, loses its "`'", and becomes "Cache resources exhausted".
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

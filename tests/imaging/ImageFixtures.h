#pragma once
// Small image files for tests, written through MagickCore in any format it
// writes by extension, with a pixel pattern the test can predict.
#include "imaging/MagickSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <magick/MagickCore.h>
#include <vector>

namespace fixtures {

// The default pattern: red 3x, green 5y, blue x + y (mod 256).
inline std::uint32_t Pattern(int x, int y)
{
    return std::uint32_t((3 * x) & 0xFF) << 16 | std::uint32_t((5 * y) & 0xFF) << 8 | std::uint32_t((x + y) & 0xFF);
}

// Writes a width x height RGB image (colours as 0xRRGGBB); true on success.
inline bool WriteImage(const QString& path, int width, int height,
                       const std::function<std::uint32_t(int, int)>& colour = Pattern)
{
    EnsureMagickCore();
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            pixels.push_back(static_cast<unsigned char>(c >> 16));
            pixels.push_back(static_cast<unsigned char>(c >> 8));
            pixels.push_back(static_cast<unsigned char>(c));
        }
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* image = ConstituteImage(width, height, "RGB", CharPixel, pixels.data(), exception);
    bool ok = false;
    if (image) {
        ImageInfo* info = CloneImageInfo(nullptr);
        const QByteArray name = QFile::encodeName(path);
        CopyMagickString(image->filename, name.constData(), MaxTextExtent);
        CopyMagickString(info->filename, name.constData(), MaxTextExtent);
        ok = WriteImage(info, image) != MagickFalse;
        DestroyImageInfo(info);
        DestroyImage(image);
    }
    DestroyExceptionInfo(exception);
    return ok;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A PNG whose header claims width x height pixels (valid CRC) and holds no
// image data: what a forged or damaged download looks like.
QByteArray ForgedPngHeader(quint32 width, quint32 height);

// The PNG with a gAMA chunk of gamma x 100000 after its header.
QByteArray WithPngGamma(const QByteArray& png, quint32 gammaTimes100000);

// The chunk types of a PNG file in order; none when it is no PNG.
inline std::vector<QByteArray> PngChunkTypes(const QByteArray& png)
{
    std::vector<QByteArray> types;
    if (!png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return types;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.constData() + at);
        const qint64 length = qint64(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        types.push_back(png.mid(at + 4, 4));
        at += 12 + length;
    }
    return types;
}

// The chunks by which a viewer would change the pixels' colours.
inline std::vector<QByteArray> PngColourTags(const QByteArray& png)
{
    std::vector<QByteArray> tags;
    for (const QByteArray& type : PngChunkTypes(png))
        if (type == "gAMA" || type == "cHRM" || type == "sRGB" || type == "iCCP")
            tags.push_back(type);
    return tags;
}

}  // namespace fixtures

namespace fixtures::detail {

inline QByteArray BigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    b[0] = char(v >> 24); b[1] = char(v >> 16); b[2] = char(v >> 8); b[3] = char(v);
    return b;
}

// A whole chunk: length, type, data and the CRC-32 (reflected) of type and data.
inline QByteArray PngChunk(const QByteArray& type, const QByteArray& data)
{
    const QByteArray body = type + data;
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : body) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return BigEndian32(quint32(data.size())) + body + BigEndian32(crc ^ 0xFFFFFFFFu);
}

}  // namespace fixtures::detail

inline QByteArray fixtures::ForgedPngHeader(quint32 width, quint32 height)
{
    using namespace detail;
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += PngChunk("IHDR", BigEndian32(width) + BigEndian32(height) + QByteArray("\x08\x02\x00\x00\x00", 5));
    png += PngChunk("IEND", {});
    return png;
}

inline QByteArray fixtures::WithPngGamma(const QByteArray& png, quint32 gammaTimes100000)
{
    constexpr qsizetype afterHeader = 8 + 12 + 13;
    return png.left(afterHeader) + detail::PngChunk("gAMA", detail::BigEndian32(gammaTimes100000)) +
           png.mid(afterHeader);
}

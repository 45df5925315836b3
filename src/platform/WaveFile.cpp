/*
 * Builds a RIFF/WAVE header byte by byte with little-endian helpers, then writes the header, the
 * samples and an odd-count pad byte into a temporary file, which is committed over the path only
 * when every write succeeded. The steps run in a fixed order: check the format, the size and the
 * folder, create the temporary file, write, then commit. Each failure fills error with the path
 * and a reason, and returns before anything reaches the path.
 */
#include "platform/WaveFile.h"

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace {

// Size of everything after the RIFF size field but the samples: "WAVE",
// the "fmt " chunk (8 + 18) and the "data" chunk's header (8).
constexpr std::uint32_t kRiffOverhead = 4 + 8 + 18 + 8;

void PutTag(QByteArray& out, const char* tag)
{
    out.append(tag, 4);
}

void Put16(QByteArray& out, std::uint16_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

void Put32(QByteArray& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((v >> shift) & 0xFF));
}

QByteArray Header(const TWaveFormat& format, std::uint32_t byteCount)
{
    QByteArray out;
    PutTag(out, "RIFF");
    // The RIFF size counts the pad byte but the data size below does not: 1001 sample bytes give
    // 38 + 1001 + 1 = 1040 here and 1001 in the data chunk.
    Put32(out, kRiffOverhead + byteCount + (byteCount & 1));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    // 18 bytes: the sixteen of the fields below before ExtraSize, plus ExtraSize itself.
    Put32(out, 18);
    Put16(out, format.FormatTag);
    Put16(out, format.Channels);
    Put32(out, format.SamplesPerSec);
    Put32(out, format.AvgBytesPerSec);
    Put16(out, format.BlockAlign);
    Put16(out, format.BitsPerSample);
    Put16(out, format.ExtraSize);
    PutTag(out, "data");
    Put32(out, byteCount);
    return out;
}

}  // namespace

bool WriteWaveFile(const QString& path, const TWaveFormat& format, const std::uint8_t* samples,
                   std::uint32_t byteCount, QString& error)
{
    if (!IsConsistentPcm(format)) {
        error = QString("Unable to write %1: the sound format is not a PCM format of 8 or 16 bits").arg(path);
        return false;
    }
    // Runs after the format check, so the modulo uses the format's BlockAlign only once the format
    // has been accepted; an empty sample buffer is allowed only for zero bytes.
    if (byteCount % format.BlockAlign != 0 || (byteCount > 0 && !samples)) {
        error = QString("Unable to write %1: %2 bytes are not whole samples").arg(path).arg(byteCount);
        return false;
    }
    // Keeps the RIFF size within 32 bits: the largest accepted count, 4294967256, gives 38 +
    // 4294967256 = 4294967294.
    if (byteCount > 0xFFFFFFFFu - kRiffOverhead - 1) {
        error = QString("Unable to write %1: %2 bytes are too many for a WAV file").arg(path).arg(byteCount);
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        error = QString("Unable to write %1: the folder %2 does not exist").arg(path, folder);
        return false;
    }
    QFile file;
    QString temporary, reason;
    if (!CreateTemporaryFile(path, file, temporary, reason)) {
        error = QString("Unable to write %1: %2").arg(path, reason);
        return false;
    }
    const QByteArray header = Header(format, byteCount);
    const char pad = '\0';
    bool written = WriteWhole(file, header.constData(), header.size()) &&
                   WriteWhole(file, reinterpret_cast<const char*>(samples), qint64(byteCount));
    if (written && (byteCount & 1))
        written = WriteWhole(file, &pad, 1);
    // A failed write closes and deletes the temporary file, so no partial file remains and the
    // path is never touched.
    if (!written) {
        error = QString("Unable to write %1: %2").arg(path, file.errorString());
        file.close();
        QFile::remove(temporary);
        return false;
    }
    return CommitTemporaryFile(file, temporary, path, error);
}

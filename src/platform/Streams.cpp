/*
 * Keeps the bytes in a QByteArray with a position: reads copy from there, writes overwrite and
 * grow the array, and SetSize cuts or zero-fills.
 */
#include "platform/Streams.h"

#include <cstring>

qint64 TMemoryStream::Read(char* Buffer, qint64 Count)
{
    // With 10 bytes, position 8 and Count 5, n is 2.
    const qint64 n = std::clamp<qint64>(bytes_.size() - pos_, 0, Count);
    std::memcpy(Buffer, bytes_.constData() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

void TMemoryStream::Write(const char* Buffer, qint64 Count)
{
    if (Count <= 0)
        return;
    if (pos_ + Count > bytes_.size())
        bytes_.resize(pos_ + Count);
    std::memcpy(bytes_.data() + pos_, Buffer, static_cast<size_t>(Count));
    pos_ += Count;
}

void TMemoryStream::SetSize(qint64 NewSize)
{
    const qint64 size = std::max<qint64>(NewSize, 0);
    const qint64 old = bytes_.size();
    bytes_.resize(size);
    // QByteArray::resize leaves the added bytes uninitialized.
    if (size > old)
        std::memset(bytes_.data() + old, 0, static_cast<size_t>(size - old));
    pos_ = std::min(pos_, size);
}

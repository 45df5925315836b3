#pragma once
// What MagickCore's resource policy lets one picture be, asked before a
// command spends minutes on it, and the library's reports in a user's words.
//
// A picture's pixels live in memory while it stays within the memory and
// area limits, else in a file on disk (mapped while within the map limit);
// beyond the disk limit, or wider or higher than allowed, the library fails,
// often only after writing most of the file. Debian ships memory 256 MiB,
// map 512 MiB, disk 1 GiB, width and height 16000, area 128 megapixels.
#include <QString>
#include <cstddef>

// The pictures the library makes for one command: its result and, where it
// passes through a picture of another size on the way, that one (0 x 0:
// none). The library checks its limits on each picture it makes.
struct TPictureSizes {
    std::size_t columns = 0, rows = 0;
    std::size_t workColumns = 0, workRows = 0;
};

// Empty when the library may hold each of the pictures; otherwise why not,
// giving the size asked for and the limit in plain words.
QString PictureSizeRefusal(const TPictureSizes& sizes);

// A library report without its source location (" @ error/cache.c/...") and
// without the empty file name ("`'") most pixel-cache reports carry.
QString PlainMagickText(const char* text);

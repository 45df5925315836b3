#pragma once
// The pictures MagickCore 6 makes for the image window's geometry commands,
// worked out before the call so that PictureSizeRefusal can judge them. They
// follow the library's own arithmetic, rounding included: at a width or
// height limit one pixel decides whether the call succeeds.
#include "imaging/MagickLimits.h"

#include <cstddef>

// RotateImage by degrees (clockwise) of a picture of columns x rows pixels
// placed at (pageX, pageY) on its canvas.
TPictureSizes RotatedSizes(std::size_t columns, std::size_t rows, long pageX, long pageY, double degrees);

// ResizeImage of a picture of columns x rows pixels to newColumns x newRows.
TPictureSizes ResizedSizes(std::size_t columns, std::size_t rows, std::size_t newColumns, std::size_t newRows);

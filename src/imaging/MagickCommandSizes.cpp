#include "imaging/MagickCommandSizes.h"

#include <magick/MagickCore.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

double Radians(double degrees)
{
    return M_PI * degrees / 180.0;
}

}  // namespace

TPictureSizes RotatedSizes(std::size_t columns, std::size_t rows, long pageX, long pageY, double degrees)
{
    // Whole quarter turns are exact pixel moves: the result is the picture
    // turned, with no border.
    double angle = std::fmod(degrees, 360.0);
    while (angle < -45.0)
        angle += 360.0;
    int quarters = 0;
    for (; angle > 45.0; ++quarters)
        angle -= 90.0;
    if (std::fabs(std::tan(Radians(angle) / 2.0)) < MagickEpsilon && std::fabs(std::sin(Radians(angle))) < MagickEpsilon)
        return quarters % 2 ? TPictureSizes{rows, columns} : TPictureSizes{columns, rows};

    // Any other angle is an affine distortion about the picture's centre on
    // its canvas into a "best fit" picture: the four corners mapped, then
    // widened to whole pixels with half a pixel to spare on each side. That
    // picture is the only one made, up to two pixels wider and higher than
    // the box around the turned rectangle.
    const double centreX = static_cast<double>(columns) / 2.0 + static_cast<double>(pageX);
    const double centreY = static_cast<double>(rows) / 2.0 + static_cast<double>(pageY);
    const double cosine = std::cos(Radians(degrees)), sine = std::sin(Radians(degrees));
    // From the result to the source, as the library builds it, then inverted.
    std::array<double, 6> back{cosine, sine, 0.0, -sine, cosine, 0.0};
    back[2] = centreX - centreX * back[0] - centreY * back[1];
    back[5] = centreY - centreX * back[3] - centreY * back[4];
    const double determinant = 1.0 / (back[0] * back[4] - back[1] * back[3]);
    const std::array<double, 6> forth{determinant * back[4],
                                      determinant * (-back[1]),
                                      determinant * (back[1] * back[5] - back[2] * back[4]),
                                      determinant * (-back[3]),
                                      determinant * back[0],
                                      determinant * (back[2] * back[3] - back[0] * back[5])};
    const double left = static_cast<double>(pageX), top = static_cast<double>(pageY);
    const double right = left + static_cast<double>(columns), bottom = top + static_cast<double>(rows);
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const auto& [x, y] : {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom}, std::pair{right, bottom}}) {
        const double turnedX = forth[0] * x + forth[1] * y + forth[2];
        const double turnedY = forth[3] * x + forth[4] * y + forth[5];
        minX = std::min(minX, turnedX);
        maxX = std::max(maxX, turnedX);
        minY = std::min(minY, turnedY);
        maxY = std::max(maxY, turnedY);
    }
    const double originX = std::floor(minX - 0.5), originY = std::floor(minY - 0.5);
    return {static_cast<std::size_t>(std::ceil(maxX - originX + 0.5)),
            static_cast<std::size_t>(std::ceil(maxY - originY + 0.5))};
}

TPictureSizes ResizedSizes(std::size_t columns, std::size_t rows, std::size_t newColumns, std::size_t newRows)
{
    // The library filters along one axis into a picture of its own, then
    // along the other: first along the one that grows more (or shrinks
    // less). Turning a tall picture into a wide one passes through a picture
    // as wide as the result and as high as the source.
    const double columnFactor = static_cast<double>(newColumns) / static_cast<double>(columns);
    const double rowFactor = static_cast<double>(newRows) / static_cast<double>(rows);
    if (columnFactor > rowFactor)
        return {newColumns, newRows, newColumns, rows};
    return {newColumns, newRows, columns, newRows};
}

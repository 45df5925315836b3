// The sizes worked out for rotations and resizes, proven against the real
// library: with its width and height limits lowered round those sizes, a
// call is refused up front exactly when the real call fails, and what passes
// really succeeds with the size worked out.
#include "imaging/MagickCommandSizes.h"
#include "imaging/MagickLimits.h"
#include "imaging/MagickSupport.h"

#include "apt/MagickImage.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <magick/MagickCore.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Library limits lowered for one test, put back when it ends.
class LoweredLimits {
public:
    ~LoweredLimits()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            SetMagickResourceLimit(it->first, it->second);
    }
    void Set(ResourceType type, MagickSizeType limit)
    {
        saved_.emplace_back(type, GetMagickResourceLimit(type));
        SetMagickResourceLimit(type, limit);
    }

private:
    std::vector<std::pair<ResourceType, MagickSizeType>> saved_;
};

MagickImagePtr Picture(std::size_t columns, std::size_t rows, long pageX = 0, long pageY = 0)
{
    EnsureMagickCore();
    MagickImageInfoPtr info(CloneImageInfo(nullptr));
    MagickImagePtr picture(AcquireImage(info.get()));
    if (!SetImageExtent(picture.get(), columns, rows) || !SetImageBackgroundColor(picture.get()))
        return nullptr;
    picture->page.x = pageX;
    picture->page.y = pageY;
    return picture;
}

struct Command {
    std::string name;
    std::size_t columns, rows;  // of the picture
    long pageX, pageY;
    std::function<::Image*(const ::Image*, ExceptionInfo*)> make;
    TPictureSizes sizes;
};

Command Rotation(std::size_t columns, std::size_t rows, double degrees, long pageX = 0, long pageY = 0)
{
    return {std::to_string(columns) + "x" + std::to_string(rows) + "+" + std::to_string(pageX) + "+" +
                std::to_string(pageY) + " turned by " + std::to_string(degrees),
            columns, rows, pageX, pageY,
            [degrees](const ::Image* image, ExceptionInfo* exception) { return RotateImage(image, degrees, exception); },
            RotatedSizes(columns, rows, pageX, pageY, degrees)};
}

Command Resize(std::size_t columns, std::size_t rows, std::size_t newColumns, std::size_t newRows)
{
    return {std::to_string(columns) + "x" + std::to_string(rows) + " resized to " + std::to_string(newColumns) + "x" +
                std::to_string(newRows),
            columns, rows, 0, 0,
            [newColumns, newRows](const ::Image* image, ExceptionInfo* exception) {
                return ResizeImage(image, newColumns, newRows, LanczosFilter, 1.0, exception);
            },
            ResizedSizes(columns, rows, newColumns, newRows)};
}

// The widest and highest picture the command makes.
std::pair<std::size_t, std::size_t> Largest(const TPictureSizes& sizes)
{
    return {std::max(sizes.columns, sizes.workColumns), std::max(sizes.rows, sizes.workRows)};
}

}  // namespace

TEST(MagickCommandSizes, TheNamedRotationsComeOutAsTheLibraryMakesThem)
{
    struct Case {
        const char* name;
        std::size_t columns, rows;
        double degrees;
        std::size_t turnedColumns, turnedRows;
    };
    // What RotateImage made: up to two pixels more each way than the box
    // around the turned rectangle (1000 x 1000 and 16000 x 24 for the first
    // two). The second was measured under a policy lifting the width limit,
    // since the shipped one refuses it (as the next test shows).
    const Case cases[] = {
        {"707 x 707 at 45 degrees", 707, 707, 45.0, 1001, 1001},
        {"15999 x 10 at 0.05 degrees", 15999, 10, 0.05, 16001, 26},
        {"a quarter turn", 40, 30, 90.0, 30, 40},
        {"a single pixel at 30 degrees", 1, 1, 30.0, 3, 3},
    };
    for (const Case& c : cases) {
        const TPictureSizes sizes = RotatedSizes(c.columns, c.rows, 0, 0, c.degrees);
        EXPECT_EQ(sizes.columns, c.turnedColumns) << c.name;
        EXPECT_EQ(sizes.rows, c.turnedRows) << c.name;
    }
}

TEST(MagickCommandSizes, AreRefusedExactlyWhenTheLibraryWouldFailAtItsWidthAndHeightLimits)
{
    EnsureMagickCore();
    const MagickSizeType widthCap = GetMagickResourceLimit(WidthResource);
    const MagickSizeType heightCap = GetMagickResourceLimit(HeightResource);
    const std::vector<Command> commands = {
        Rotation(707, 707, 45.0),
        Rotation(15999, 10, 0.05),
        Rotation(40, 30, 0.05),
        Rotation(40, 30, 30.0),
        Rotation(40, 30, 45.0),
        Rotation(31, 17, 135.0),
        Rotation(31, 17, 225.0),
        Rotation(31, 17, 300.0),
        Rotation(31, 17, 315.0),
        Rotation(40, 30, 359.95),
        Rotation(40, 30, 90.0),
        Rotation(40, 30, 180.0),
        Rotation(40, 30, 270.0),
        Rotation(1, 1, 30.0),
        Rotation(1, 1, 90.0),
        Rotation(2, 1, 45.0),
        Rotation(3, 2, 300.0),
        Rotation(1, 5, 0.05),
        // Cropped or turned before: placed off the canvas's origin.
        Rotation(40, 30, 30.0, 13, 7),
        Rotation(40, 30, 135.0, -19, -23),
        // The intermediate picture has the source's height or width.
        Resize(40, 30, 80, 20),
        Resize(40, 30, 20, 80),
        Resize(40, 30, 40, 30),
        Resize(1, 1, 3, 2),
    };
    std::size_t withinPolicy = 0, madeInside = 0;
    for (const Command& c : commands) {
        const MagickImagePtr picture = Picture(c.columns, c.rows, c.pageX, c.pageY);
        ASSERT_TRUE(picture) << c.name;
        const auto [widest, highest] = Largest(c.sizes);
        withinPolicy += widest <= widthCap && highest <= heightCap;
        // Just inside both limits, one pixel short in width, one in height.
        const std::pair<MagickSizeType, MagickSizeType> limits[] = {
            {widest, highest}, {widest - 1, highest}, {widest, highest - 1}};
        for (const auto& [widthLimit, heightLimit] : limits) {
            if (widthLimit < 1 || heightLimit < 1 || widthLimit > widthCap || heightLimit > heightCap)
                continue;  // beyond the policy's own limit, which no program may raise, or below a pixel
            const std::string at = c.name + " at limits " + std::to_string(widthLimit) + " x " + std::to_string(heightLimit);
            LoweredLimits lowered;
            lowered.Set(WidthResource, widthLimit);
            lowered.Set(HeightResource, heightLimit);
            const QString refusal = PictureSizeRefusal(c.sizes);
            MagickExceptionPtr exception(AcquireExceptionInfo());
            const MagickImagePtr made(c.make(picture.get(), exception.get()));
            const bool inside = widthLimit == widest && heightLimit == highest;
            EXPECT_EQ(refusal.isEmpty(), inside) << at << ": " << refusal.toStdString();
            EXPECT_EQ(made != nullptr, inside) << at << ": " << (exception->reason ? exception->reason : "");
            if (made) {
                ++madeInside;
                EXPECT_EQ(made->columns, c.sizes.columns) << at;
                EXPECT_EQ(made->rows, c.sizes.rows) << at;
            }
        }
    }
    EXPECT_EQ(madeInside, withinPolicy) << "every command the policy allows was made just inside its limits";
    // The shipped width limit refuses the second named case, as the library does.
    const Command beyond = Rotation(15999, 10, 0.05);
    const MagickImagePtr picture = Picture(beyond.columns, beyond.rows);
    LoweredLimits lowered;
    lowered.Set(WidthResource, 16000);
    EXPECT_EQ(PictureSizeRefusal(beyond.sizes).toStdString(),
              "A picture of 16001 x 26 pixels is wider than the image library allows: at most 16000 pixels.");
    MagickExceptionPtr exception(AcquireExceptionInfo());
    EXPECT_FALSE(MagickImagePtr(beyond.make(picture.get(), exception.get())));
}

TEST(MagickCommandSizes, AResizeIsRefusedWhenItsIntermediatePictureNeedsMoreThanTheDisk)
{
    QTemporaryDir cacheDir;
    const QByteArray previousTemp = qgetenv("MAGICK_TEMPORARY_PATH");
    qputenv("MAGICK_TEMPORARY_PATH", QFile::encodeName(cacheDir.path()));
    // A tall picture made wide passes through 1000 x 1000 pixels (8 MB),
    // though the result (800 KB) fits.
    const Command tallToWide = Resize(100, 1000, 1000, 100);
    ASSERT_EQ(tallToWide.sizes.workColumns, 1000u);
    ASSERT_EQ(tallToWide.sizes.workRows, 1000u);
    const MagickImagePtr picture = Picture(100, 1000);
    ASSERT_TRUE(picture);
    struct Case {
        const char* name;
        MagickSizeType disk;
        bool made;
    };
    const Case cases[] = {{"no room for the intermediate", 2 * 1024 * 1024, false},
                          {"room for the intermediate and the result", 16 * 1024 * 1024, true}};
    for (const Case& c : cases) {
        LoweredLimits lowered;
        // Every new picture goes to the disk.
        lowered.Set(MemoryResource, 64 * 1024);
        lowered.Set(MapResource, 64 * 1024);
        lowered.Set(DiskResource, c.disk);
        const QString refusal = PictureSizeRefusal(tallToWide.sizes);
        MagickExceptionPtr exception(AcquireExceptionInfo());
        const MagickImagePtr made(tallToWide.make(picture.get(), exception.get()));
        EXPECT_EQ(made != nullptr && exception->severity < ErrorException, c.made)
            << c.name << ": " << (exception->reason ? exception->reason : "");
        EXPECT_EQ(refusal.isEmpty(), c.made) << c.name;
        if (!c.made) {
            EXPECT_EQ(refusal.toStdString(),
                      "Making a picture of 1000 x 100 pixels takes one of 1000 x 1000 pixels on the way, which needs "
                      "8 MiB, more than the image library may use for one picture: at most 2 MiB on disk "
                      "(64 KiB in memory).")
                << c.name;
        }
    }
    qputenv("MAGICK_TEMPORARY_PATH", previousTemp);
}

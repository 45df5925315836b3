#pragma once
// MagickCore 6 (Q16) as the engine uses it: one start-up of the library per
// process and an owning pointer for its images.
#include <magick/MagickCore.h>
#include <memory>

struct MagickImageDeleter {
    void operator()(Image* image) const
    {
        if (image)
            DestroyImage(image);
    }
};
using MagickImagePtr = std::unique_ptr<Image, MagickImageDeleter>;

struct MagickImageInfoDeleter {
    void operator()(ImageInfo* info) const
    {
        if (info)
            DestroyImageInfo(info);
    }
};
using MagickImageInfoPtr = std::unique_ptr<ImageInfo, MagickImageInfoDeleter>;

struct MagickExceptionDeleter {
    void operator()(ExceptionInfo* exception) const
    {
        if (exception)
            DestroyExceptionInfo(exception);
    }
};
using MagickExceptionPtr = std::unique_ptr<ExceptionInfo, MagickExceptionDeleter>;

// An 8-bit sample as a pixel quantum (MagickCore 6.9 here is Q16: 0..65535).
inline Quantum ByteToQuantum(unsigned char value)
{
    return static_cast<Quantum>(value * static_cast<double>(QuantumRange) / 255.0 + 0.5);
}

// Takes the gamma, chromaticity and rendering-intent tags off an image whose
// pixels are display values as shown, any gamma correction already applied:
// a viewer that honoured such a tag would show them brighter or darker than
// the program does. Formats that can carry one (PNG's gAMA, cHRM and sRGB,
// JNG's, BMP's colour-space header, TIFF's chromaticities) then write none,
// and every viewer shows the pixels as sRGB. Call it after anything that
// sets a colour space (SetImageType does), just before encoding.
inline void ClearColourTags(Image* image)
{
    image->gamma = 0.0;
    image->chromaticity = ChromaticityInfo{};
    image->rendering_intent = UndefinedIntent;
}

// Starts MagickCore once for the process; safe to call from any thread.
void EnsureMagickCore();

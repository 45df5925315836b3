#pragma once
// One image command (resize, rotate, a filter...) run on a thread of its
// own, so that the window that asked for it keeps repainting and can cancel
// it. MagickCore is safe with one image per thread: the command works on its
// own record of the picture (sharing the pixels, which neither side changes
// while it runs) and reports into its own exception record. The library's
// progress monitor gives the progress and ends the call when cancelled.
//
// Threads: made, started, cancelled and read by the owner's thread; the
// result and the report may be taken once Finished() is true.
#include "apt/MagickImage.h"
#include "platform/Thread.h"

#include <QImage>
#include <atomic>
#include <functional>

using TImageMaker = std::function<::Image*(const ::Image*, ExceptionInfo*)>;

class TImageCommand : private TThread {
public:
    // make must return a new image (or null with the reason in its exception
    // record) and must not touch its source.
    TImageCommand(const ::Image* source, TImageMaker make);
    // Cancels a command still running and waits for its end.
    ~TImageCommand() override;

    // False when the source could not be taken (the reason is in Report())
    // or the command was started before.
    bool Start();
    // The library call ends at its next progress report; the result, if any,
    // is dropped.
    void Cancel() { Terminate(); }
    bool Cancelled() const { return Terminated(); }
    using TThread::Finished;
    // Waits for the end (bounded by the library's next progress report once
    // cancelled).
    void Wait() { WaitFor(); }

    // Of the current step of the call; steps (such as a rotation's shears)
    // each run from 0 to 1000.
    int ProgressPermille() const { return permille_.load(); }

    // After Finished(): the new image, null when the call failed or was
    // cancelled, and the image as the display shows it (32-bit RGB), made on
    // the thread too, since converting a large picture takes long; null when
    // it could not be made there.
    MagickImagePtr TakeResult();
    QImage TakePicture() { return std::move(picture_); }
    ExceptionInfo* Report() { return exception_.get(); }

private:
    void Execute() override;
    static MagickBooleanType Monitor(const char* tag, MagickOffsetType offset, MagickSizeType extent,
                                     void* command);

    MagickExceptionPtr exception_;  // written by the thread until it finishes
    MagickImagePtr source_;         // the command's own record of the picture
    TImageMaker make_;
    MagickImagePtr result_;         // written by the thread, taken after it finished
    QImage picture_;                // likewise
    std::atomic<int> permille_{0};  // written by the thread
    bool started_ = false;
};

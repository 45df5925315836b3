#include "imaging/ImageCommand.h"

#include "imaging/MagickSupport.h"

#include <algorithm>

TImageCommand::TImageCommand(const ::Image* source, TImageMaker make)
    : TThread(true), exception_(AcquireExceptionInfo()), make_(std::move(make))
{
    EnsureMagickCore();
    // Same size, no pixels copied: the clone refers to the source's pixels.
    if (source)
        source_.reset(CloneImage(source, 0, 0, MagickTrue, exception_.get()));
    if (source_)
        SetImageProgressMonitor(source_.get(), &TImageCommand::Monitor, this);
}

TImageCommand::~TImageCommand()
{
    // The thread uses the members below: it must end before they go.
    if (!started_)
        return;
    Cancel();
    WaitFor();
}

bool TImageCommand::Start()
{
    if (!source_ || started_)
        return false;
    started_ = true;
    Resume();
    return true;
}

MagickImagePtr TImageCommand::TakeResult()
{
    return std::move(result_);
}

void TImageCommand::Execute()
{
    MagickImagePtr made(make_(source_.get(), exception_.get()));
    // Images made from the source inherit its monitor, which points here.
    if (made)
        SetImageProgressMonitor(made.get(), nullptr, nullptr);
    source_.reset();
    if (!made || Terminated())
        return;
    // A failed conversion is left to the window, which converts again and reports it.
    MagickExceptionPtr ignored(AcquireExceptionInfo());
    const QImage picture = MagickToQImage(made.get(), ignored.get());
    if (!picture.isNull())
        picture_ = picture.convertToFormat(QImage::Format_RGB32);
    result_ = std::move(made);
}

MagickBooleanType TImageCommand::Monitor(const char*, MagickOffsetType offset, MagickSizeType extent,
                                         void* command)
{
    auto* self = static_cast<TImageCommand*>(command);
    if (extent > 0) {
        const double share = static_cast<double>(std::max<MagickOffsetType>(offset, 0)) / static_cast<double>(extent);
        self->permille_ = static_cast<int>(std::min(share, 1.0) * 1000.0);
    }
    return self->Terminated() ? MagickFalse : MagickTrue;
}

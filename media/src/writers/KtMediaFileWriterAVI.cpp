#include <media/KtMediaFileWriterAVI.h>

#include "avimux/AVIMuxer.h"
#include "encoders/OutputLifecycle.h"
#include "shim/MediaPaths.h"

#include <media/KtAbstractAudioEncoder.h>
#include <media/KtAbstractVideoEncoder.h>

#include <new>

namespace kstw::media {

struct KtMediaFileWriterAVI::Impl {
    OutputLifecycle state;
    // Lives as long as the writer: encoders that write after the file was finished are refused
    // by it rather than left with a dangling multiplexer.
    AVIMuxer muxer;
    KtAbstractVideoEncoder* video = nullptr;
    KtAbstractAudioEncoder* audio = nullptr;

    // A stopped export replaces the file it was written over; a dropped writer never does, and
    // takes the name only where no file had it.
    int Finish(fileio::OutputFile::Publish how) {
        const bool written = muxer.Finish(how);
        state.MarkFinished();
        return written ? kMediaOk : kMediaUnexpected;
    }
    // An aborted export (cancelled, or given up after a failure) leaves no movie: the export says
    // that none was written.
    int GiveUp() {
        muxer.Discard();
        state.MarkFinished();
        return kMediaOk;
    }
};

KtMediaFileWriterAVI::KtMediaFileWriterAVI() : impl_(new (std::nothrow) Impl) {}

KtMediaFileWriterAVI::~KtMediaFileWriterAVI() {
    if (impl_ && impl_->state.initialised)
        impl_->Finish(fileio::OutputFile::Publish::KeepExisting);
}

int KtMediaFileWriterAVI::Initialize(const std::wstring& path, int flags) {
    if (!impl_)
        return kMediaCannotOpen;
    if (impl_->state.finished)
        return kMediaAlreadyFinished;
    if (impl_->state.initialised)
        return kMediaAlreadyInitialised;
    const auto fsPath = shim::FsPath(path);
    if (!fsPath || fsPath->empty())
        return kMediaCannotOpen;
    auto file = std::make_unique<fileio::OutputFile>();
    switch (file->Create(*fsPath, (flags & 1) != 0)) {
    case fileio::OutputFile::Created::Exists:
        return kMediaOutputExists;
    case fileio::OutputFile::Created::Failed:
        return kMediaCannotOpen;
    case fileio::OutputFile::Created::Ok:
        break;
    }
    impl_->muxer.Open(std::move(file));
    impl_->state.initialised = true;
    return kMediaOk;
}

int KtMediaFileWriterAVI::SetVideoEncoder(KtAbstractVideoEncoder* encoder) {
    if (const int refused = CheckEncoder(impl_ ? &impl_->state : nullptr, encoder, MuxerAVI))
        return refused;
    impl_->video = encoder;
    return kMediaOk;
}

int KtMediaFileWriterAVI::SetAudioEncoder(KtAbstractAudioEncoder* encoder) {
    if (const int refused = CheckEncoder(impl_ ? &impl_->state : nullptr, encoder, MuxerAVI))
        return refused;
    impl_->audio = encoder;
    return kMediaOk;
}

int KtMediaFileWriterAVI::Stop() {
    if (const int refused = CanFinish(impl_ ? &impl_->state : nullptr))
        return refused;
    if (impl_->video == nullptr && impl_->audio == nullptr)
        return kMediaNoEncoder;
    return impl_->Finish(fileio::OutputFile::Publish::Replace);
}

int KtMediaFileWriterAVI::Abort() {
    if (const int refused = CanFinish(impl_ ? &impl_->state : nullptr))
        return refused;
    return impl_->GiveUp();
}

void* KtMediaFileWriterAVI::Muxer() const {
    return impl_ ? &impl_->muxer : nullptr;
}

} // namespace kstw::media

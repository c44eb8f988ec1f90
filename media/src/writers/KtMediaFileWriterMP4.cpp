/*
 * Runs one MP4 export from creation to its end. Initialize creates the output file and the
 * multiplexer, the encoder setters connect their byte streams to it, and Stop or Abort closes it.
 * The setters and both endings consult the state held in Impl before they touch the multiplexer.
 * Stop publishes the movie under its real name, while Abort and the destructor discard it.
 */
#include <media/KtMediaFileWriterMP4.h>

#include "encoders/OutputLifecycle.h"
#include "shim/MediaPaths.h"
#include <fileio/OutputFile.h>

#include <media/KtAbstractAudioEncoder.h>
#include <media/KtAbstractVideoEncoder.h>

#include <encode/Mp4Muxer.h>

#include <new>

namespace kstw::media {

struct KtMediaFileWriterMP4::Impl {
    OutputLifecycle state;
    // The multiplexer writes the file by its temporary name; it takes its own name when finished.
    fileio::OutputFile file;
    std::unique_ptr<encode::Mp4Muxer> muxer;
    KtAbstractVideoEncoder* video = nullptr;
    KtAbstractAudioEncoder* audio = nullptr;

    // A stopped export replaces the file it was written over. An aborted one (cancelled, or given
    // up after a failure) leaves no movie: without its movie header the file plays nowhere, and the
    // export says that none was written.
    int Finish(bool abort) {
        bool written = muxer->Done(abort) == 0;
        // The multiplexer is destroyed first, so it no longer exists when the temporary file is
        // committed or discarded.
        muxer.reset();
        state.MarkFinished();
        if (abort) {
            file.Discard();
            return written ? kMediaOk : kMediaUnexpected;
        }
        // A stop whose movie could not be completed also discards its file, so Commit replaces an
        // existing file only after Done has succeeded.
        if (!written)
            file.Discard();
        else
            written = file.Commit(fileio::OutputFile::Publish::Replace);
        return written ? kMediaOk : kMediaUnexpected;
    }

    int Connect(void* stream) {
        // A cast from void* adjusts no address, so stream must have started out as exactly an
        // encode::ByteSource*.
        return muxer->AddStream(static_cast<encode::ByteSource*>(stream)) == 0 ? kMediaOk
                                                                               : kMediaWrongEncoderKind;
    }
};

KtMediaFileWriterMP4::KtMediaFileWriterMP4() : impl_(new (std::nothrow) Impl) {}

KtMediaFileWriterMP4::~KtMediaFileWriterMP4() {
    if (impl_ && impl_->state.initialised)
        impl_->Finish(true);
}

int KtMediaFileWriterMP4::Initialize(const std::wstring& path, StreamCompatibility compatibility, int flags) {
    if (!impl_)
        return kMediaMuxerFailed;
    if (impl_->state.finished)
        return kMediaAlreadyFinished;
    if (impl_->state.initialised)
        return kMediaAlreadyInitialised;
    const auto fsPath = shim::FsPath(path);
    bool created = false;
    if (fsPath && !fsPath->empty()) {
        // Only an existing file is reported at once. A failed creation, like an unusable path,
        // leaves created false and is answered with kMediaMuxerFailed after the settings check.
        const fileio::OutputFile::Created result = impl_->file.Create(*fsPath, (flags & 1) != 0);
        if (result == fileio::OutputFile::Created::Exists)
            return kMediaOutputExists;
        created = result == fileio::OutputFile::Created::Ok;
    }

    encode::Mp4MuxSettings settings;
    encode::Mp4MuxDefaults(settings, 0);
    settings.field0 = 0;
    settings.compatibility = compatibility;
    if (encode::Mp4MuxCheck(settings) != 0)
        return kMediaMuxerSettingsRefused;
    auto muxer = encode::Mp4Muxer::Create(settings);
    // Without the file there is no output to give the multiplexer.
    if (!muxer || !created || muxer->Init(impl_->file.TemporaryPath().string()) != 0) {
        impl_->file.Discard();
        return kMediaMuxerFailed;
    }
    // Stored only once Init has succeeded, so a failed Initialize leaves muxer empty and
    // initialised false.
    impl_->muxer = std::move(muxer);
    impl_->state.initialised = true;
    return kMediaOk;
}

int KtMediaFileWriterMP4::SetVideoEncoder(KtAbstractVideoEncoder* encoder) {
    if (const int refused = CheckEncoder(impl_ ? &impl_->state : nullptr, encoder, MuxerMP4))
        return refused;
    // Connected before it is recorded: an encoder whose stream is refused does not count when Stop
    // looks for one.
    if (const int refused = impl_->Connect(encoder->Stream()))
        return refused;
    impl_->video = encoder;
    return kMediaOk;
}

int KtMediaFileWriterMP4::SetAudioEncoder(KtAbstractAudioEncoder* encoder) {
    if (const int refused = CheckEncoder(impl_ ? &impl_->state : nullptr, encoder, MuxerMP4))
        return refused;
    if (const int refused = impl_->Connect(encoder->Stream()))
        return refused;
    impl_->audio = encoder;
    return kMediaOk;
}

int KtMediaFileWriterMP4::Stop() {
    if (const int refused = CanFinish(impl_ ? &impl_->state : nullptr))
        return refused;
    if (impl_->video == nullptr && impl_->audio == nullptr)
        return kMediaNoEncoder;
    return impl_->Finish(false);
}

int KtMediaFileWriterMP4::Abort() {
    if (const int refused = CanFinish(impl_ ? &impl_->state : nullptr))
        return refused;
    return impl_->Finish(true);
}

} // namespace kstw::media

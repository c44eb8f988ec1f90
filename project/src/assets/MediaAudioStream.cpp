/*
 * Serves the samples of one audio stream and keeps beside it a conformed copy as an open C FILE.
 * Format queries go straight to the source stream, while sample reads take the shared reader's
 * lock, because other streams and assets may use the same reader. The conformed file, its length
 * and its source key sit behind a second lock of the stream's own, so reading conformed samples
 * does not wait for the media reader. SetConformedFile hands the file over, and it is closed here
 * on replacement, on CloseConformedFile or on destruction.
 */
#include <project/MediaAudioStream.h>

#include <project/AudioVideoSettings.h>

#include <kcore/thread/KtCriticalSection.h>

#include "SharedMediaFile.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace oxel::project {

using kcore::thread::KtScopedLock;

struct MediaAudioStream::Impl {
    std::shared_ptr<SharedMediaFile> file;
    kstw::media::KtAudioStreamPtr source;
    // Guards the conformed file.
    kcore::thread::KtCriticalSection lock;
    // Atomic, so it is read and set without the lock.
    std::atomic<bool> readyToPreview{false};
    FileHandle conformed;
    // Key given along with the conformed file; empty while no file is held.
    std::wstring conformedFrom;

    // Takes no lock itself: callers that can race hold it already. Resetting the handle keeps a
    // second call from closing the same FILE twice.
    void Close() {
        if (conformed.File)
            std::fclose(conformed.File);
        conformed = FileHandle();
        conformedFrom.clear();
    }
};

MediaAudioStream::MediaAudioStream(std::shared_ptr<SharedMediaFile> file,
                                   kstw::media::KtAudioStreamPtr source)
    : impl_(std::make_unique<Impl>()) {
    impl_->file = std::move(file);
    impl_->source = std::move(source);
}

MediaAudioStream::~MediaAudioStream() {
    impl_->Close();
}

std::uint32_t MediaAudioStream::SampleRate() const {
    return impl_->source->SampleRate();
}
std::uint8_t MediaAudioStream::BitsPerSample() const {
    return impl_->source->BitsPerSample();
}
std::uint8_t MediaAudioStream::ChannelCount() const {
    return impl_->source->ChannelCount();
}
std::uint64_t MediaAudioStream::SampleCount() const {
    return impl_->source->SampleCount();
}
std::string MediaAudioStream::DurationTimeCode() const {
    return impl_->source->DurationTimeCode();
}
kstw::media::KtAudioCodec MediaAudioStream::Codec() const {
    return impl_->source->Codec();
}
kstw::media::KtCodecInfoPtr MediaAudioStream::CodecInfo() const {
    return impl_->source->CodecInfo();
}
const kstw::media::KtAudioStreamPtr& MediaAudioStream::SourceAudioStream() const {
    return impl_->source;
}

int MediaAudioStream::FrameCount() const {
    return FrameCount(30.0);
}

// Rounds up so that a last partial frame counts: 48001 samples at 48000 Hz and 30 frames a second
// come to 30.0006, which gives 31.
int MediaAudioStream::FrameCount(double rate) const {
    const std::uint32_t sampleRate = SampleRate();
    const int perSecond = AudioVideoSettings::IntegerFrameRate(rate);
    if (sampleRate == 0 || perSecond <= 0)
        return 0;
    const double frames = std::ceil(double(perSecond) * double(SampleCount()) / double(sampleRate));
    // Converting a double beyond int's range is undefined, so long streams stop at the largest
    // int.
    return frames >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                     : static_cast<int>(frames);
}

double MediaAudioStream::DurationSeconds() const {
    const std::uint32_t sampleRate = SampleRate();
    return sampleRate == 0 ? 0.0 : double(SampleCount()) / double(sampleRate);
}

// Drops the fraction: 1000 samples at 48000 Hz last 20.83 ms and give 20.
int MediaAudioStream::DurationMilliseconds() const {
    const double ms = DurationSeconds() * 1000.0;
    return ms >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

int MediaAudioStream::GetSamples(std::int64_t first, int count, std::uint8_t* buffer, int bufferSize,
                                 int* samplesRead) {
    KtScopedLock reader(impl_->file->Lock());
    return impl_->source->GetSamples(first, count, buffer, bufferSize, samplesRead);
}

bool MediaAudioStream::ReadyToPreview() const {
    return impl_->readyToPreview;
}
void MediaAudioStream::SetReadyToPreview(bool ready) {
    impl_->readyToPreview = ready;
}

// The copy holds the same FILE, which still belongs to this stream and is closed by it.
MediaAudioStream::FileHandle MediaAudioStream::ConformedFile() const {
    KtScopedLock guard(impl_->lock);
    return impl_->conformed;
}

std::int64_t MediaAudioStream::ConformedLength() const {
    KtScopedLock guard(impl_->lock);
    return impl_->conformed.File ? impl_->conformed.Length : 0;
}

// Takes ownership of the file and closes the one held before. With a null file the key stays empty
// and ConformedLength reports 0, whatever length was passed.
void MediaAudioStream::SetConformedFile(std::FILE* file, std::int64_t length, std::wstring sourceKey) {
    KtScopedLock guard(impl_->lock);
    impl_->Close();
    impl_->conformed.File = file;
    impl_->conformed.Length = length;
    if (file)
        impl_->conformedFrom = std::move(sourceKey);
}

std::wstring MediaAudioStream::ConformedSourceKey() const {
    KtScopedLock guard(impl_->lock);
    return impl_->conformedFrom;
}

void MediaAudioStream::CloseConformedFile() {
    KtScopedLock guard(impl_->lock);
    impl_->Close();
}

// The new FILE has a read position of its own and belongs to the caller, who closes it. Null when
// no conformed file is held or the open fails.
std::FILE* MediaAudioStream::OpenConformedFileAgain() const {
    KtScopedLock guard(impl_->lock);
    if (!impl_->conformed.File)
        return nullptr;
    // Through the descriptor, not a path: the file may have been renamed or removed since it was
    // opened, and under the lock the descriptor cannot be closed and reused meanwhile.
    const std::string path = "/proc/self/fd/" + std::to_string(fileno(impl_->conformed.File));
    return std::fopen(path.c_str(), "rb");
}

// Returns whole sample frames read, fewer than count near the end of the file. A frame is 4 bytes,
// so frame 100 starts at byte 400 and the buffer must hold count * 4 bytes.
int MediaAudioStream::ReadConformedSamples(std::int64_t first, int count, std::uint8_t* buffer) {
    constexpr std::int64_t kFrameBytes = 4;
    if (first < 0 || count <= 0 || !buffer)
        return 0;
    KtScopedLock guard(impl_->lock);
    std::FILE* file = impl_->conformed.File;
    // Seeks on every call, since the position is shared with whoever got this FILE from
    // ConformedFile.
    if (!file || std::fseek(file, static_cast<long>(first * kFrameBytes), SEEK_SET) != 0)
        return 0;
    return static_cast<int>(std::fread(buffer, kFrameBytes, static_cast<std::size_t>(count), file));
}

} // namespace oxel::project

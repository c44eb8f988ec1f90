/*
 * Adds a 16-bit PCM stream to the AVI writer's multiplexer and passes samples on as audio chunks.
 * They are neither converted nor buffered, so callers must supply them in the layout given to
 * Initialize, which has to succeed before the first push.
 */
#include <media/KtEncoderAVI_PCM.h>

#include "encoders/AVIEncoderState.h"
#include "encoders/EncoderTables.h"

#include <new>

namespace kstw::media {

struct KtEncoderAVI_PCM::Impl : AVIEncoderState {};

KtEncoderAVI_PCM::KtEncoderAVI_PCM() : impl_(new (std::nothrow) Impl) {}
KtEncoderAVI_PCM::~KtEncoderAVI_PCM() = default;

int KtEncoderAVI_PCM::Initialize(KtMediaFileWriterAVI* writer, Channels channels, SampleRate rate) {
    if (const int refused = AVIEncoderState::CanInitialize(impl_.get()))
        return refused;
    Impl& s = *impl_;
    AVIMuxer* muxer = AVIEncoderState::MuxerOf(writer);
    const int count = tables::ChannelCount(channels);
    const int hz = tables::SampleRateHz(rate);
    // One test covers a missing writer, a writer without a muxer and unknown codes, which the
    // tables answer with 0.
    if (muxer == nullptr || count == 0 || hz == 0)
        return kMediaSettingsRefused;
    wintypes::WAVEFORMATEX format;
    format.wFormatTag = wintypes::WAVE_FORMAT_PCM;
    format.nChannels = static_cast<std::uint16_t>(count);
    format.nSamplesPerSec = static_cast<std::uint32_t>(hz);
    // Two bytes per sample: stereo at 48000 Hz gives 192000 bytes per second and a block of 4
    // bytes.
    format.nAvgBytesPerSec = static_cast<std::uint32_t>(count * 2 * hz);
    format.nBlockAlign = static_cast<std::uint16_t>(count * 2);
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    if (wintypes::Failed(muxer->AddAudioStream(&format, 0, nullptr, 0)))
        return kMediaSettingsRefused;
    // Set only after the stream was added, so a refused call leaves the encoder ready for another
    // try.
    s.muxer = muxer;
    s.state.initialised = true;
    return kMediaOk;
}

int KtEncoderAVI_PCM::PushSamples(unsigned char* samples, int bytes) {
    if (const int refused = AVIEncoderState::CanPush(impl_.get()))
        return refused;
    if (bytes < 0 || (samples == nullptr && bytes > 0))
        return kMediaInvalidArgument;
    // An empty push succeeds without adding an empty chunk to the file.
    if (bytes == 0)
        return kMediaOk;
    if (wintypes::Failed(impl_->muxer->WriteAudioChunk(samples, static_cast<std::size_t>(bytes))))
        return kMediaAudioWriteFailed;
    return kMediaOk;
}

int KtEncoderAVI_PCM::Abort() {
    return AVIEncoderState::Finish(impl_.get());
}

// Nothing is left to flush, so stopping and aborting are the same.
int KtEncoderAVI_PCM::Stop() {
    return Abort();
}

} // namespace kstw::media

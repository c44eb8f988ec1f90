/*
 * Turns enumeration values into AAC encoder settings, then feeds PCM to an encoder that writes
 * into a FIFO. Initialize validates and starts it, PushSamples adds data, and Stop or Abort ends
 * it; FifoEncoder holds the state and does the starting and finishing.
 */
#include <media/KtEncoderAAC.h>

#include "encoders/EncoderTables.h"
#include "encoders/FifoEncoder.h"

#include <encode/AacEncoder.h>

#include <new>

namespace kstw::media {

struct KtEncoderAAC::Impl : FifoEncoder<encode::AacEncoder> {};

// A failed allocation leaves impl_ null instead of throwing, so every method that uses it tests it
// first.
KtEncoderAAC::KtEncoderAAC() : impl_(new (std::nothrow) Impl) {}

KtEncoderAAC::~KtEncoderAAC() = default;

// Six bits per sample and channel: stereo at 44100 Hz gives 529200, which admits 512000 but not
// 640000. An unknown channel code or rate gives 0.
int KtEncoderAAC::MaxBitrate(Channels channels, SampleRate rate) {
    const int count = tables::ChannelCount(channels);
    const int hz = tables::SampleRateHz(rate);
    return static_cast<int>(count * 6.0 * hz);
}

int KtEncoderAAC::Initialize(Profile profile, Channels channels, SampleRate rate, Bitrate bitrate) {
    if (!impl_)
        return kMediaEncoderCreateFailed;
    // A second encoder would replace the first one, whose stream a writer may already read.
    if (impl_->state.initialised)
        return kMediaAlreadyInitialised;
    static constexpr int kProfileCodes[] = {0, 16384, 20480};
    const tables::AacBitrate* rateRow = tables::FindAacBitrate(bitrate);
    const int hz = tables::SampleRateHz(rate);
    // Comes before the rate limit, so that an unknown value is reported as refused settings and
    // not as a bit rate out of range.
    if (profile < 0 || profile > 2 || tables::ChannelCount(channels) == 0 || hz == 0 || rateRow == nullptr)
        return kMediaSettingsRefused;
    if (rateRow->bitsPerSecond > MaxBitrate(channels, rate))
        return kMediaBitRateOutOfRange;

    encode::AacSettings settings;
    // The defaults are loaded first, and the caller's choices then replace two of them; in the
    // other order they could be overwritten.
    encode::AacDefaults(settings, kProfileCodes[profile]);
    settings.channelMode = channels == Mono ? 1 : 2;
    settings.bitRate = rateRow->bitsPerSecond;
    if (encode::AacCheck(settings, hz) != 0)
        return kMediaSettingsRefused;
    return impl_->Start(encode::AacEncoder::Create(settings, hz));
}

int KtEncoderAAC::PushSamples(unsigned char* samples, int bytes) {
    if (!impl_ || !impl_->state.initialised)
        return kMediaNotInitialised;
    if (bytes < 0 || (samples == nullptr && bytes > 0))
        return kMediaInvalidArgument;
    return impl_->encoder->Push(samples, static_cast<std::size_t>(bytes)) == 0 ? kMediaOk
                                                                               : kMediaAudioWriteFailed;
}

int KtEncoderAAC::Abort() {
    return impl_ ? impl_->Finish(true, kMediaOk) : kMediaNotInitialised;
}

// Unlike Abort, this flushes what the encoder holds, so it can report a failed write.
int KtEncoderAAC::Stop() {
    return impl_ ? impl_->Finish(false, kMediaAudioWriteFailed) : kMediaNotInitialised;
}

void* KtEncoderAAC::Stream() {
    return impl_ ? impl_->Stream() : nullptr;
}

} // namespace kstw::media

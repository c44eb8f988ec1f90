/*
 * Turns profile, level, rate and picture choices into settings for an H.264 encoder and feeds it
 * frames. Initialize looks up the profile and level tables, starts from the preset's defaults,
 * overrides them and starts the encoder through the shared FifoEncoder base. After that, frames go
 * in either as packed pixels through PushFrame or as three planes through PushPlanes, with
 * PlanarInput telling which colour matrix and range the planes need. The level and bit rate
 * queries use the same tables and touch no encoder state.
 */
#include <media/KtEncoderH264.h>

#include "encoders/EncoderTables.h"
#include "encoders/FifoEncoder.h"

#include <encode/AvcEncoder.h>
#include <encode/InputPicture.h>

#include <climits>
#include <cmath>
#include <new>

namespace kstw::media {

namespace {

// Both ends are inclusive. The profile's highRow picks which of the level's two upper limits
// counts; the lower limit is shared.
bool InRange(int rate, const tables::H264Level& level, const tables::H264Profile& profile) {
    return rate >= level.minimumRate && rate <= (profile.highRow ? level.maximumRateHigh : level.maximumRate);
}

// Converting a double beyond the int range is undefined, and a very low frame rate makes bits per
// frame huge, so large values stop at INT_MAX.
int Truncated(double value) {
    return value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

void StoreAspect(KtPixelAspectRatio aspect, encode::AvcSettings& settings) {
    static constexpr int kRatios[][2] = {{1, 1}, {10, 11}, {40, 33}, {12, 11}, {16, 11}};
    // A value outside 1 to 4 falls back to entry 0, square pixels.
    const int index = aspect >= 1 && aspect <= 4 ? aspect : 0;
    settings.sarWidth = kRatios[index][0];
    settings.sarHeight = kRatios[index][1];
}

} // namespace

struct KtEncoderH264::Impl : FifoEncoder<encode::AvcEncoder> {
    // Kept for PlanarInput, whose colour choice depends on the picture height.
    int height = 0;
};

KtEncoderH264::KtEncoderH264() : impl_(new (std::nothrow) Impl) {}

KtEncoderH264::~KtEncoderH264() = default;

int KtEncoderH264::Initialize(Profile profile, Level level, BitrateMode mode, int bitrate, int maxBitrate,
                              int width, int height, double frameRate, KtVideoFields fields,
                              KtPixelAspectRatio aspect) {
    if (!impl_)
        return kMediaEncoderCreateFailed;
    if (impl_->state.initialised)
        return kMediaAlreadyInitialised;
    const tables::H264Profile* profileRow = tables::FindH264Profile(profile);
    const tables::H264Level* levelRow = tables::FindH264Level(level);
    if (profileRow == nullptr || levelRow == nullptr || width <= 0 || height <= 0 ||
        !std::isfinite(frameRate) || frameRate <= 0.0)
        return kMediaSettingsRefused;
    const bool interlaced = fields == FieldsLowerFirst || fields == FieldsUpperFirst;
    if (interlaced && profileRow->progressiveOnly)
        return kMediaInterlacedProfile;

    encode::AvcSettings settings;
    // The defaults must go in first: whatever is not overridden below, such as the bit rate when
    // the caller passes 0, keeps its preset value.
    encode::AvcDefaults(settings, profileRow->preset, frameRate == 25.0 ? 1 : 0);
    settings.levelCode = levelRow->code;
    if (mode == ConstantBitrate) {
        settings.rateControl = encode::AvcConstantRate;
        settings.constantRate = 1;
        if (bitrate > 0) {
            if (!InRange(bitrate, *levelRow, *profileRow))
                return kMediaBitRateOutOfRange;
            // Rounds down to a multiple of 512: 1000000 becomes 1953 * 512 = 999936.
            settings.bitRate = bitrate / 512 * 512;
        }
        // The decoder buffer in frames' worth of bits.
        const double bitsPerFrame = settings.bitRate / frameRate;
        // At 999936 bits per second and 25 fps a frame has 39997.44 bits, so the buffer is 239984
        // bits and starts three quarters full at 179988.
        settings.bufferSize = Truncated(bitsPerFrame * 6.0);
        settings.initialFill = Truncated(bitsPerFrame * 4.5);
    } else if (mode == VariableBitrate) {
        settings.rateControl = encode::AvcVariableRate;
        if (bitrate > 0) {
            if (!InRange(bitrate, *levelRow, *profileRow))
                return kMediaBitRateOutOfRange;
            settings.bitRate = bitrate;
        }
        if (maxBitrate > 0) {
            if (!InRange(maxBitrate, *levelRow, *profileRow))
                return kMediaBitRateOutOfRange;
            settings.maxBitRate = maxBitrate;
        }
    }
    settings.width = width;
    settings.height = height;
    settings.frameRate = frameRate;
    StoreAspect(aspect, settings);
    // A field value that is neither progressive nor one of the two interlaced orders leaves the
    // preset's interlace settings in place.
    if (fields == FieldsProgressive) {
        settings.interlaceMode = 0;
    } else if (interlaced) {
        settings.interlaceMode = 1;
        settings.fieldOrder = fields == FieldsLowerFirst ? 1 : 0;
    }
    if (encode::AvcCheck(settings) != 0)
        return kMediaSettingsRefused;

    impl_->height = height;
    return impl_->Start(encode::AvcEncoder::Create(settings));
}

int KtEncoderH264::PushFrame(unsigned char* pixels, int stride, int width, int height, KtChannelOrder order) {
    if (!impl_ || !impl_->state.initialised)
        return kMediaNotInitialised;
    codec::PixelLayout layout;
    switch (order) {
    case BGR:
        layout = codec::PixelLayout::BGR;
        break;
    case RGB:
        layout = codec::PixelLayout::RGB;
        break;
    case BGRA:
        layout = codec::PixelLayout::BGRA;
        break;
    default:
        return kMediaUnexpected;
    }
    if (pixels == nullptr)
        return kMediaInvalidArgument;
    return impl_->encoder->PutFrame(pixels, stride, width, height, layout) == 0 ? kMediaOk
                                                                                : kMediaVideoWriteFailed;
}

// Answers false, leaving the input record untouched, before initialisation or when the colour
// matrix is one that the single bt709 flag cannot express.
bool KtEncoderH264::PlanarInput(KtPlanarInput& input) const {
    if (!impl_ || !impl_->state.initialised || !impl_->encoder)
        return false;
    const codec::ColourTreatment colours = encode::InputPicture::Colours(impl_->height);
    if (colours.matrix != AVCOL_SPC_BT709 && colours.matrix != AVCOL_SPC_BT470BG)
        return false;
    input.bt709 = colours.matrix == AVCOL_SPC_BT709;
    input.fullRange = colours.fullRange;
    return true;
}

int KtEncoderH264::PushPlanes(const unsigned char* const planes[3], const int strides[3], int width,
                              int height) {
    if (!impl_ || !impl_->state.initialised)
        return kMediaNotInitialised;
    if (planes == nullptr || strides == nullptr || !impl_->encoder)
        return kMediaInvalidArgument;
    return impl_->encoder->PutPlanes(planes, strides, width, height) == 0 ? kMediaOk : kMediaVideoWriteFailed;
}

// Without a private record this answers kMediaNotInitialised, while Initialize reports the same
// condition as kMediaEncoderCreateFailed.
int KtEncoderH264::Abort() {
    return impl_ ? impl_->Finish(true, kMediaOk) : kMediaNotInitialised;
}

int KtEncoderH264::Stop() {
    return impl_ ? impl_->Finish(false, kMediaVideoWriteFailed) : kMediaNotInitialised;
}

void* KtEncoderH264::Stream() {
    return impl_ ? impl_->Stream() : nullptr;
}

bool KtEncoderH264::IsValidForLevel(int width, int height, double frameRate, Level level) {
    const tables::H264Level* row = tables::FindH264Level(level);
    if (row == nullptr)
        return false;
    // Picture size in 16 by 16 macroblocks, partial ones counted whole: 1920 x 1080 gives 120 * 68
    // = 8160, and at 30 fps 244800 per second. Meeting a limit exactly is still valid.
    const double frame = std::trunc(std::ceil(width / 16.0) * std::ceil(height / 16.0));
    if (frame > row->maxFrame)
        return false;
    return !(std::trunc(frame * frameRate) > row->maxRate);
}

// Reports the limits that Initialize enforces through InRange. An unknown profile or level leaves
// both outputs unwritten, so callers should set them beforehand; either pointer may be null.
void KtEncoderH264::BitrateRange(Profile profile, Level level, int* minimum, int* maximum) {
    const tables::H264Profile* profileRow = tables::FindH264Profile(profile);
    const tables::H264Level* levelRow = tables::FindH264Level(level);
    if (profileRow == nullptr || levelRow == nullptr)
        return;
    if (minimum != nullptr)
        *minimum = levelRow->minimumRate;
    if (maximum != nullptr)
        *maximum = profileRow->highRow ? levelRow->maximumRateHigh : levelRow->maximumRate;
}

} // namespace kstw::media

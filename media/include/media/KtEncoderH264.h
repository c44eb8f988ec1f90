#pragma once
// H.264 video for the MP4 writer. Initialize sets the profile, level and rate control; each pushed
// frame is compressed and handed to the writer through the encoder's Stream, which the writer
// takes when the encoder is connected to it.

#include <media/KtAbstractVideoEncoder.h>
#include <media/KtEncoderTypes.h>
#include <media/KtMediaApi.h>
#include <media/KtMediaTypes.h>

#include <memory>

namespace kstw::media {

class KTMEDIA_API KtEncoderH264 : public KtAbstractVideoEncoder {
public:
    // 0 to 2 are the export screen's "Baseline", "Main" and "High"; 3 to 19 are further presets
    // of the same three families.
    enum Profile : std::int32_t {
        Baseline = 0,
        Main = 1,
        High = 2,
    };
    // The H.264 levels 1 to 5.1 (level 1b is not among them).
    enum Level : std::int32_t {
        Level1 = 0,
        Level11,
        Level12,
        Level13,
        Level2,
        Level21,
        Level22,
        Level3,
        Level31,
        Level32,
        Level4,
        Level41,
        Level42,
        Level5,
        Level51,
    };
    enum BitrateMode : std::int32_t {
        ConstantBitrate = 0,
        VariableBitrate = 1, // one pass, the target rate with a ceiling
    };
    // A bit rate of zero or less keeps the profile's default.
    static constexpr int BITRATE_USE_PROFILE_DEFAULT = -1;

    KtEncoderH264();
    ~KtEncoderH264() override;
    KtEncoderH264(const KtEncoderH264&) = delete;
    KtEncoderH264& operator=(const KtEncoderH264&) = delete;

    // With ConstantBitrate, bitrate is the rate; with VariableBitrate it is the target and maxBitrate
    // the ceiling (bits per second). fields: 1 progressive, 2 lower field first, 3 upper field
    // first, anything else the profile's choice. Results: 0; 24 already initialised; 32 settings
    // refused (also values outside the tables); 33 a rate outside the level's range; 34 interlaced
    // fields with a progressive-only profile; 29 the encoder or its stream cannot be made.
    int Initialize(Profile profile, Level level, BitrateMode mode, int bitrate, int maxBitrate, int width,
                   int height, double frameRate, KtVideoFields fields, KtPixelAspectRatio aspect);

    MuxerType SupportedMuxer() const override { return MuxerMP4; }
    // Results: 0; 23 not initialised; 2 an order other than B,G,R / R,G,B / B,G,R,A; 7 no pixels;
    // 36 the frame cannot be encoded or written.
    int PushFrame(unsigned char* pixels, int stride, int width, int height, KtChannelOrder order) override;
    // The stream's colours once initialised (BT.709 from 720 lines, else BT.601; limited range).
    bool PlanarInput(KtPlanarInput& input) const override;
    // Results as PushFrame's: 0; 23; 7 no planes; 36.
    int PushPlanes(const unsigned char* const planes[3], const int strides[3], int width,
                   int height) override;
    // libx264 makes threads for every CPU the process may use, and more, and keeps them busy.
    int BusyCpus(int cpus) const override { return cpus; }
    // 0; 23 not initialised; 25 already finished.
    int Abort() override;
    // 0; 23; 25; 36 when the last frames could not be written.
    int Stop() override;
    // The stream the MP4 writer reads; null unless initialised and not finished.
    void* Stream() override;

    static bool IsValidForLevel(int width, int height, double frameRate, Level level);
    // The level's lowest rate and the highest of the profile's row, in bits per second. Nothing is
    // written for a profile or level outside the tables.
    static void BitrateRange(Profile profile, Level level, int* minimum, int* maximum);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kstw::media

#pragma once
// The fixed tables behind the encoders' enumerations: H.264 profiles and levels, AAC bit rates and
// the audio sample rates shared by the AAC and PCM encoders. A lookup of a value outside its table
// answers null.

#include <cstdint>

namespace kstw::media::tables {

struct H264Profile {
    int preset;           // the code of the codec layer's defaults call
    bool progressiveOnly; // refuses interlaced fields
    bool highRow;         // takes the higher maximum bit rates of the level table
};

struct H264Level {
    int code; // 10 for level 1 ... 51 for level 5.1
    int minimumRate;
    int maximumRate;
    int maximumRateHigh;
    int maxFrame; // macroblocks per frame
    int maxRate;  // macroblocks per second
};

struct AacBitrate {
    int bitsPerSecond;
    int code;
};

const H264Profile* FindH264Profile(int profile);
const H264Level* FindH264Level(int level);
const AacBitrate* FindAacBitrate(int bitrate);
// Hertz of a sample-rate index; 0 outside the table.
int SampleRateHz(int rate);
// 1 or 2 for the channel codes 0 and 1; 0 for any other.
int ChannelCount(int channels);

} // namespace kstw::media::tables

/*
 * Holds constant tables whose row position is the enumeration value, so a lookup is a bounds check
 * and an index. Row order is therefore part of the contract with callers: inserting or moving a
 * row changes the meaning of every value after it. The pointers handed out refer to static data
 * and stay valid for the whole run.
 */
#include "encoders/EncoderTables.h"

#include <array>

namespace kstw::media::tables {

namespace {

// The position is the profile value and the first number its preset, and the two differ: profile 3
// has preset 1.
constexpr std::array<H264Profile, 20> kProfiles{{
    {0, true, false},   {2, false, false}, {5, false, true},   {1, true, false},   {4, false, false},
    {6, false, true},   {8, false, true},  {9, false, true},   {11, false, true},  {12, false, true},
    {14, false, true},  {13, true, false}, {15, true, false},  {10, false, false}, {20, false, false},
    {21, false, false}, {23, true, false}, {24, false, false}, {22, false, true},  {26, false, true},
}};

// In every row the higher maximum is 1.25 times the ordinary one, as in 10000000 and 12500000 for
// code 30. The array size must match the rows, since missing ones would be filled with zeros and
// still be found.
constexpr std::array<H264Level, 15> kLevels{{
    {10, 32000, 64000, 80000, 99, 1485},
    {11, 64000, 192000, 240000, 396, 3000},
    {12, 64000, 384000, 480000, 396, 6000},
    {13, 64000, 768000, 960000, 396, 11880},
    {20, 128000, 2000000, 2500000, 396, 11880},
    {21, 192000, 4000000, 5000000, 792, 19800},
    {22, 192000, 4000000, 5000000, 1620, 20250},
    {30, 192000, 10000000, 12500000, 1620, 40500},
    {31, 192000, 14000000, 17500000, 3600, 108000},
    {32, 192000, 20000000, 25000000, 5120, 216000},
    {40, 192000, 20000000, 25000000, 8192, 245760},
    {41, 192000, 50000000, 62500000, 8192, 245760},
    {42, 192000, 50000000, 62500000, 8704, 522240},
    {50, 192000, 135000000, 168750000, 22080, 589824},
    {51, 192000, 240000000, 300000000, 36864, 983040},
}};

// The codes have gaps (11, 15, 17), so they cannot be computed from the position. Value 4 finds
// 128000 bit/s with code 19.
constexpr std::array<AacBitrate, 17> kAacBitrates{{
    {32000, 11},
    {64000, 15},
    {96000, 17},
    {112000, 18},
    {128000, 19},
    {160000, 20},
    {192000, 21},
    {224000, 22},
    {256000, 23},
    {320000, 24},
    {384000, 25},
    {448000, 26},
    {512000, 27},
    {640000, 28},
    {768000, 29},
    {896000, 30},
    {1024000, 31},
}};

constexpr std::array<int, 12> kSampleRates{8000,  11025, 12000, 16000, 22050, 24000,
                                           32000, 44100, 48000, 64000, 88200, 96000};

// Shared by all the lookups; a negative index and one equal to the table size both give null.
template <typename Table> const typename Table::value_type* Find(const Table& table, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < table.size()
               ? &table[static_cast<std::size_t>(index)]
               : nullptr;
}

} // namespace

const H264Profile* FindH264Profile(int profile) {
    return Find(kProfiles, profile);
}
const H264Level* FindH264Level(int level) {
    return Find(kLevels, level);
}
const AacBitrate* FindAacBitrate(int bitrate) {
    return Find(kAacBitrates, bitrate);
}
// Index 7 gives 44100 and index 12, one past the end, gives 0, which callers test for as a
// refusal.
int SampleRateHz(int rate) {
    const int* hz = Find(kSampleRates, rate);
    return hz != nullptr ? *hz : 0;
}
int ChannelCount(int channels) {
    return channels == 0 ? 1 : channels == 1 ? 2 : 0;
}

} // namespace kstw::media::tables

#pragma once
// Reads back, through FFmpeg's libraries, what the media writers wrote: what each stream says of
// itself, how many packets and bytes it holds, and its decoded pictures and samples. A second
// opinion beside our own readers.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct AVFrame;

namespace mediatest {

struct ProbedStream {
    bool video = false;
    std::string codec; // FFmpeg's codec name: h264, aac, dvvideo, rawvideo, pcm_s16le, ...
    int width = 0;
    int height = 0;
    int sarNum = 0; // sample aspect ratio; 0 when not given
    int sarDen = 1;
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::uint8_t> extradata;
    std::int64_t packets = 0;
    std::int64_t bytes = 0;
    double seconds = 0.0; // from the first to the end of the last packet
};

struct ProbedFile {
    std::string format; // FFmpeg's demuxer name
    std::vector<ProbedStream> streams;
};

// Throws std::runtime_error when FFmpeg cannot open the file.
ProbedFile Probe(const std::filesystem::path& path);

// Every picture of the first video stream as FFmpeg's libraries decode it from start to end, handed
// to take in order (frame n is the n-th picture to come out), on one thread.
void ForEachDecodedPicture(const std::filesystem::path& path,
                           const std::function<void(const AVFrame&)>& take);
// Every picture of the first video stream, decoded, as packed B,G,R rows (3 x width bytes).
std::vector<std::vector<std::uint8_t>> DecodePictures(const std::filesystem::path& path);
// How each decoded picture of the first video stream is scanned: 0 progressive, 1 interlaced with
// the upper field first, 2 interlaced with the lower field first.
std::vector<int> DecodedFieldOrders(const std::filesystem::path& path);
// All samples of the first audio stream, decoded, as interleaved signed 16-bit values.
std::vector<std::int16_t> DecodeSamples(const std::filesystem::path& path);

// The four-character types of an ISO media file's top-level boxes, in file order.
std::vector<std::string> TopLevelBoxes(const std::filesystem::path& path);

} // namespace mediatest

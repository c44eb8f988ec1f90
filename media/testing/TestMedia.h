#pragma once
// Small media files for the media tests, written with FFmpeg's libraries while the tests run
// (there is no command-line converter on the build machines). Pictures and sounds follow fixed
// patterns so that tests can check decoded pixels and samples against PatternPixel and
// PatternSample (exactly for lossless codecs, within a tolerance for lossy ones).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mediatest {

struct Rgb {
    std::uint8_t r, g, b;
};

// Colour of pixel (x, y) of frame number frame: smooth ramps that differ per frame.
Rgb PatternPixel(int x, int y, int frame);
// Alpha of pixel (x, y) for sources with an alpha channel.
std::uint8_t PatternAlpha(int x, int y);
// Colour bars: 8 columns by 2 rows of flat colours, the columns turned by one per frame, so that
// decoded colours can be checked at the middle of each bar whatever the chroma subsampling.
Rgb BarPixel(int x, int y, int frame, int width, int height);

// How far a decoded picture is from PatternPixel's frame: the mean absolute difference per channel
// over width x height pixels of bytesPerPixel bytes each, B,G,R first (R,G,B first with rgb). A
// buffer of another size than the picture's counts as 1e9.
double PatternError(const std::vector<std::uint8_t>& pixels, int width, int height, int frame,
                    int bytesPerPixel = 3, bool rgb = false);

// Signed 16-bit sample of channel channel at sample frame n: a low sine per channel.
std::int16_t PatternSample(std::int64_t n, int channel);

struct VideoFixture {
    std::string codec = "rawvideo"; // an FFmpeg encoder name: rawvideo, mjpeg, dvvideo, libx264, ...
    int width = 16;
    int height = 16;
    int frames = 3;
    int rateNum = 25; // frames per second as a fraction
    int rateDen = 1;
    std::string pixelFormat; // empty: bgr24 for rawvideo, else the encoder's first format
    std::string codecTag;    // FourCC to store instead of the muxer's own ("DIVX", ...)
    int aspectNum = 0;       // sample aspect ratio to store; none when either part is 0
    int aspectDen = 0;
    bool bars = false; // BarPixel instead of PatternPixel
    // The matrix the pictures are encoded with and tagged as ("bt709", "bt470bg", ...). Empty:
    // untagged, encoded as untagged pictures are decoded (BT.601 below 720 lines, BT.709 above).
    std::string colourMatrix{};
    bool fullRange = false; // full-range samples, tagged as such
    // Encoder options, "key=value:key=value" ("qp=0", "bf=2", ...).
    std::string options{};
    // The field order to store: "progressive", "tt", "bb", "tb" or "bt"; empty stores none.
    std::string fieldOrder{};
};

struct AudioFixture {
    std::string codec = "pcm_s16le"; // an FFmpeg encoder name: pcm_s16le, aac, mp2, libmp3lame, ...
    int sampleRate = 48000;
    int channels = 2;
    std::int64_t samples = 4800; // sample frames to write (the last frame may be padded)
    int firstChannel = 0;        // the PatternSample channel of the first channel
};

struct MovieFixture {
    std::string container; // an FFmpeg muxer name: avi, mp4, mov, wav, dv, asf, mpeg, mpegts, ...
    std::optional<VideoFixture> video;
    std::optional<AudioFixture> audio;
    std::vector<AudioFixture> moreAudio = {}; // further audio streams, after audio
    // Muxer options, "key=value:key=value" ("movflags=faststart", ...).
    std::string options = "";
};

// Writes the file. Throws std::runtime_error naming the step that failed.
void WriteMovie(const std::filesystem::path& path, const MovieFixture& movie);

// 0.1 s of 16-bit stereo PCM at 48 kHz (or as given).
void WriteWav(const std::filesystem::path& path, int sampleRate = 48000, int channels = 2,
              std::int64_t samples = 4800);

// count images named img000.<suffix>, img001.<suffix>, ... in folder (created when missing), with
// the frame pattern; RGBA when alpha is set. suffix "png" uses the PNG encoder.
void WriteImageSequence(const std::filesystem::path& folder, int count, int width, int height,
                        bool alpha = false, const std::string& suffix = "png");

// A 3-frame 16 x 16 AVI at 25 fps, video "rawvideo" (BGR24; FFmpeg stores raw frames top-down with a
// negative height) or "mjpeg", with 16-bit stereo PCM at 48 kHz for the 3 frames when withAudio.
void WriteSmallAvi(const std::filesystem::path& path, const std::string& videoCodec = "rawvideo",
                   bool withAudio = true);

// A type-2 DV AVI ('dvsd' video stream): 720 x 576 at 25 fps (pal) or 720 x 480 at 30000/1001,
// with a separate 16-bit stereo PCM stream at 48 kHz when withAudio.
void WriteDvAvi(const std::filesystem::path& path, int frames = 3, bool pal = true, bool withAudio = true);

// A raw DV stream (.dv): DIF frames carrying 16-bit stereo audio at 48 kHz inside them.
void WriteRawDv(const std::filesystem::path& path, int frames = 3, bool pal = true);

// H.264 (64 x 48, 10 frames at 25 fps) with stereo AAC at 48 kHz in an MP4 file.
void WriteH264AacMp4(const std::filesystem::path& path, int frames = 10);

// Every picture of the file's first video stream as FFmpeg's libraries give it when the file is
// decoded from start to end (frame n is the n-th picture to come out), converted to B,G,R,A rows
// as the readers convert them. Throws std::runtime_error when the file cannot be decoded.
std::vector<std::vector<std::uint8_t>> DecodeFramesDirectly(const std::filesystem::path& path);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace mediatest

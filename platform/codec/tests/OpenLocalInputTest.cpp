// Opening files through libavformat: local files open, with or without a forced format, and no
// name reaches another protocol.
#include <codec/FFmpegHandles.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// 0.1 s of 16-bit mono silence at 8 kHz.
std::vector<std::uint8_t> TinyWav() {
    // 800 samples of 2 bytes each.
    const std::uint32_t dataBytes = 1600;
    std::vector<std::uint8_t> bytes;
    // Takes exactly four characters, which is why the "fmt " tag carries its trailing space.
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(s[i]));
    };
    // Writes the low byte first, as RIFF requires: 8000 is 0x1F40, so four bytes come out as 40 1F
    // 00 00.
    auto le = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    text("RIFF");
    // Counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk, 8 for the data
    // header, then the samples.
    le(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    le(16, 4);
    le(1, 2);     // PCM
    le(1, 2);     // channels
    le(8000, 4);  // sample rate
    le(16000, 4); // bytes per second
    le(2, 2);     // block align
    le(16, 2);    // bits
    text("data");
    le(dataBytes, 4);
    bytes.resize(bytes.size() + dataBytes, 0);
    return bytes;
}

// Packs three bytes into 24 bits and emits them as four 6-bit digits, with zeroes standing in for
// missing bytes and '=' for digits that carry nothing. A lone 0x52 gives 20 and 32, hence "Ug==".
std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

class OpenLocalInputTest : public ::testing::Test {
protected:
    OpenLocalInputTest() {
        // Many opens here are meant to fail, and libav would log each one.
        av_log_set_level(AV_LOG_QUIET);
        std::string pattern = (std::filesystem::temp_directory_path() / "codec-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            dir_ = pattern;
        // The extension names no sound format, so recognising the file as WAV has to come from its
        // contents.
        wav_ = dir_ / "tone.bin";
        const std::vector<std::uint8_t> bytes = TinyWav();
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before a test opens it.
        std::ofstream(wav_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~OpenLocalInputTest() override {
        // The overload with an error code does not throw, which matters in a destructor, where an
        // exception would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::filesystem::path dir_;
    std::filesystem::path wav_;
};

} // namespace

TEST_F(OpenLocalInputTest, OpensLocalFilesWithTheFormatAskedFor) {
    codec::FormatContextPtr probed = codec::OpenLocalInput(wav_.string());
    ASSERT_TRUE(probed);
    EXPECT_STREQ(probed->iformat->name, "wav");
    ASSERT_GE(avformat_find_stream_info(probed.get(), nullptr), 0);
    EXPECT_EQ(probed->nb_streams, 1u);

    EXPECT_TRUE(codec::OpenLocalInput(wav_.string(), av_find_input_format("wav")));
    // A forced format does not fall back to probing.
    EXPECT_FALSE(codec::OpenLocalInput(wav_.string(), av_find_input_format("asf")));
    EXPECT_FALSE(codec::OpenLocalInput((dir_ / "missing.wav").string()));
    EXPECT_FALSE(codec::OpenLocalInput(""));
    EXPECT_FALSE(codec::OpenLocalInput(dir_.string()));
    // A FIFO is refused at once, not waited on for a writer.
    ASSERT_EQ(mkfifo((dir_ / "pipe.wav").c_str(), 0600), 0);
    EXPECT_FALSE(codec::OpenLocalInput((dir_ / "pipe.wav").string()));
}

TEST_F(OpenLocalInputTest, NamesNeverReachAnotherProtocol) {
    const std::string data = "data:audio/wav;base64," + Base64(TinyWav());
    // The same name opens through libavformat left to itself, so the refusal below is the guard's.
    AVFormatContext* raw = nullptr;
    ASSERT_GE(avformat_open_input(&raw, data.c_str(), nullptr, nullptr), 0);
    // Takes ownership of the raw context, so it is closed when the test ends.
    codec::FormatContextPtr unguarded(raw);

    // The concat and subfile names wrap the real WAV, so a missing file cannot explain their
    // refusal.
    for (const std::string& name : {data, "concat:" + wav_.string() + "|" + wav_.string(),
                                    "subfile,,start,0,end,1000,,:" + wav_.string(), std::string("pipe:0"),
                                    std::string("http://127.0.0.1:9/tone.wav")}) {
        // The data name runs to over 2000 characters, so the trace shows only its start.
        SCOPED_TRACE(name.substr(0, 40));
        EXPECT_FALSE(codec::OpenLocalInput(name));
    }
}

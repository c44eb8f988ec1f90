// Output files: creation that refuses or replaces an existing file, gathered writes of more pieces
// than one system call takes (empty ones among them), and writes past a file-size limit reported
// as failures.
#include <fileio/OutputFile.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

class OutputFileTest : public ::testing::Test {
protected:
    OutputFileTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fileio-out-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            dir_ = pattern;
    }
    ~OutputFileTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string Contents(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::path dir_;
};

} // namespace

TEST_F(OutputFileTest, CreationRefusesOrReplacesAnExistingFile) {
    const auto path = dir_ / "exists.bin";
    std::ofstream(path, std::ios::binary) << "keep";
    fileio::OutputFile file;
    EXPECT_EQ(file.Create(path, true), fileio::OutputFile::Created::Exists);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Contents(path), "keep");
    ASSERT_EQ(file.Create(path, false), fileio::OutputFile::Created::Ok);
    EXPECT_EQ(Contents(path), "");
    EXPECT_EQ(file.Create(dir_ / "missing" / "x.bin", false), fileio::OutputFile::Created::Failed);
    EXPECT_EQ(file.Create(dir_, false), fileio::OutputFile::Created::Failed);
}

TEST_F(OutputFileTest, GatheredWriteKeepsEveryPieceInOrder) {
    // 3000 pieces, more than one pwritev call takes, of 0 to 6 bytes each.
    std::vector<std::string> texts;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back(std::string(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26)));
        expected += texts.back();
    }
    std::vector<fileio::OutputPiece> pieces;
    for (const std::string& text : texts)
        pieces.push_back({text.data(), text.size()});
    const auto path = dir_ / "gathered.bin";
    fileio::OutputFile file;
    ASSERT_EQ(file.Create(path, false), fileio::OutputFile::Created::Ok);
    ASSERT_TRUE(file.WriteAt(5, pieces));
    ASSERT_TRUE(file.WriteAt(0, "HEAD!", 5));
    // A rewrite in place, then the end cut off.
    ASSERT_TRUE(file.WriteAt(5, "xyz", 3));
    ASSERT_TRUE(file.Truncate(5 + expected.size() - 10));
    ASSERT_TRUE(file.Close());
    expected.replace(0, 3, "xyz");
    EXPECT_EQ(Contents(path), "HEAD!" + expected.substr(0, expected.size() - 10));
}

TEST_F(OutputFileTest, WritePastTheFileSizeLimitFails) {
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit lowered = previous;
    lowered.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &lowered);

    fileio::OutputFile file;
    const std::string block(600, 'b');
    bool first = false, second = true;
    if (file.Create(dir_ / "limited.bin", false) == fileio::OutputFile::Created::Ok) {
        first = file.WriteAt(0, block.data(), block.size());
        second = file.WriteAt(600, block.data(), block.size());
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

// Read-only files: only regular files open (a FIFO is refused without waiting for a writer), exact
// reads stay inside the size taken at opening, and reads up to a size stop at the end.
#include <fileio/ReadOnlyFile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class ReadOnlyFileTest : public ::testing::Test {
protected:
    ReadOnlyFileTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fileio-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            dir_ = pattern;
        std::ofstream(dir_ / "ten.bin", std::ios::binary).write("0123456789", 10);
    }
    ~ReadOnlyFileTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::filesystem::path dir_;
};

} // namespace

TEST_F(ReadOnlyFileTest, OnlyRegularFilesOpen) {
    fileio::ReadOnlyFile file;
    EXPECT_FALSE(file.Open(dir_ / "missing.bin"));
    EXPECT_FALSE(file.Open(dir_));
    ASSERT_EQ(mkfifo((dir_ / "pipe.avi").c_str(), 0600), 0);
    EXPECT_FALSE(file.Open(dir_ / "pipe.avi"));
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.Open(dir_ / "ten.bin"));
    EXPECT_EQ(file.Size(), 10u);
}

TEST_F(ReadOnlyFileTest, ReadsStayInsideTheFile) {
    fileio::ReadOnlyFile file;
    ASSERT_TRUE(file.Open(dir_ / "ten.bin"));
    char buffer[16] = {};
    EXPECT_TRUE(file.ReadAt(7, buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_FALSE(file.ReadAt(8, buffer, 3));
    EXPECT_FALSE(file.ReadAt(UINT64_MAX, buffer, 1));
    EXPECT_TRUE(file.Contains(10, 0));
    EXPECT_FALSE(file.Contains(UINT64_MAX - 1, 4));
    EXPECT_EQ(file.ReadUpTo(6, buffer, 16), 4);
    EXPECT_EQ(file.ReadUpTo(20, buffer, 16), 0);
    file.Close();
    EXPECT_FALSE(file.ReadAt(0, buffer, 1));
    EXPECT_EQ(file.ReadUpTo(0, buffer, 1), -1);
}

// Opening shared objects by absolute path only, refusing links and files the loader rejects, and
// finding symbols. The C maths library stands in for a module: it is a real shared object that is
// always there.

#include <dynlib/DynamicLibrary.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The absolute path of the loaded maths library, as the loader reports it.
std::string MathLibraryPath() {
    Dl_info info{};
    double (*cosine)(double) = &::cos;
    if (::dladdr(reinterpret_cast<void*>(cosine), &info) == 0 || !info.dli_fname)
        return {};
    return fs::canonical(info.dli_fname).string();
}

class DynamicLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = MathLibraryPath();
        ASSERT_FALSE(library.empty());
        dir = fs::temp_directory_path() / ("dynlib-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string library;
    fs::path dir;
};

TEST_F(DynamicLibraryTest, AnAbsolutePathOpensAndFindsExportedSymbols) {
    dynlib::DynamicLibrary lib;
    ASSERT_TRUE(lib.Open(library)) << lib.Error();
    EXPECT_TRUE(lib.IsOpen());
    EXPECT_NE(lib.Symbol("cos"), nullptr);
    EXPECT_EQ(lib.Symbol("no_such_symbol_here"), nullptr);
    EXPECT_EQ(lib.Symbol(nullptr), nullptr);

    dynlib::DynamicLibrary moved(std::move(lib));
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_EQ(moved.Symbol("cos"), nullptr);
}

TEST_F(DynamicLibraryTest, PathsTheLoaderWouldSearchOrFollowAreRefused) {
    const fs::path link = dir / "linked.so";
    fs::create_symlink(library, link);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {fs::path(library).filename().string(), "not an absolute path"}, // would be searched for
        {"", "not an absolute path"},
        {link.string(), "symbolic link"},
        {library + std::string(1, '\0') + "x", "NUL"},
    };
    for (const auto& c : cases) {
        dynlib::DynamicLibrary lib;
        EXPECT_FALSE(lib.Open(c.path)) << c.path;
        EXPECT_FALSE(lib.IsOpen());
        EXPECT_NE(lib.Error().find(c.reason), std::string::npos) << lib.Error();
    }
}

TEST_F(DynamicLibraryTest, AFileCutShortIsRefusedBeforeTheLoaderMapsIt) {
    // Cut inside the first loadable segment, and at a point where only the headers are whole: the
    // loader would die of a bus error on either.
    for (const std::uintmax_t length : {std::uintmax_t(1000), fs::file_size(library) / 2}) {
        const fs::path cut = dir / ("cut-" + std::to_string(length) + ".so");
        fs::copy_file(library, cut, fs::copy_options::overwrite_existing);
        fs::resize_file(cut, length);
        dynlib::DynamicLibrary lib;
        EXPECT_FALSE(lib.Open(cut.string())) << length;
        EXPECT_NE(lib.Error().find("the file ends inside"), std::string::npos) << lib.Error();
    }
    dynlib::DynamicLibrary lib;
    EXPECT_FALSE(lib.Open(dir.string()));
    EXPECT_NE(lib.Error().find("not a regular file"), std::string::npos) << lib.Error();
}

TEST_F(DynamicLibraryTest, AFileTheLoaderRejectsKeepsTheLoadersReason) {
    const fs::path text = dir / "text.so";
    std::ofstream(text) << "not a shared object\n";
    dynlib::DynamicLibrary lib;
    EXPECT_FALSE(lib.Open(text.string()));
    EXPECT_NE(lib.Error().find("text.so"), std::string::npos) << lib.Error();
    EXPECT_FALSE(lib.Open((dir / "missing.so").string()));
    EXPECT_FALSE(lib.Error().empty());
    // A failed open leaves no handle behind, and a later good one works.
    ASSERT_TRUE(lib.Open(library)) << lib.Error();
    EXPECT_TRUE(lib.Error().empty());
}

} // namespace

/*
 * Checks the path helpers and the temporary files that the readers rely on. The path tests turn
 * wide strings into canonical form, look for files and folders and compare extensions. The
 * temporary-file tests work in a scratch folder, first on the names alone, then on a TempFile that
 * is appended to, read back by offset and deleted with its owner. One of them redirects TMPDIR for
 * the whole process and restores it when it ends.
 */
#include "shim/MediaPaths.h"
#include "shim/TempFile.h"

#include "TestMedia.h"
#include "WidePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <unistd.h>

using namespace kstw::media;

namespace {

using mediatest::Wide;

// Points the system's temporary folder somewhere else for one test.
class TempDirOverride {
public:
    explicit TempDirOverride(const std::filesystem::path& dir) {
        // Copied into a string of its own, because the text getenv points to may change once
        // setenv has replaced the variable.
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TempDirOverride() {
        if (old_) {
            setenv("TMPDIR", old_->c_str(), 1);
        } else {
            // A variable that was not set before is removed again; setting it to some value would
            // leave the process in a different state from the one it started in.
            unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> old_;
};

} // namespace

TEST(MediaPaths, CanonicalFormIsAbsoluteAndLexicallyNormal) {
    struct Case {
        const wchar_t* path;
        const wchar_t* canonical;
    } cases[] = {
        {L"/media/./clips/../clips/take1.avi", L"/media/clips/take1.avi"},
        {L"/media//Clips/Take1.AVI", L"/media/Clips/Take1.AVI"},
        {L"/../media/a.wav", L"/media/a.wav"},
        {L"/media/clip.", L"/media/clip."},
        {L"/media/\u00e9t\u00e9 \U0001F3AC.mov", L"/media/\u00e9t\u00e9 \U0001F3AC.mov"},
    };
    // The expected values keep letter case and a trailing dot, and a ".." at the root is dropped
    // because nothing lies above it.
    for (const Case& c : cases) {
        const auto canonical = shim::CanonicalizePath(c.path);
        ASSERT_TRUE(canonical);
        EXPECT_EQ(*canonical, c.canonical);
    }

    // A relative path is resolved against the current folder. The ".." is removed by text alone,
    // so no folder named sub has to exist.
    const std::wstring relative = *shim::CanonicalizePath(L"sub/../clip.avi");
    EXPECT_EQ(relative, Wide(std::filesystem::current_path() / "clip.avi"));

    // A path far beyond the old 260-character limit is still a path.
    const std::wstring longPath = L"/media/" + std::wstring(400, L'x') + L".avi";
    EXPECT_EQ(shim::CanonicalizePath(longPath.c_str()), longPath);

    EXPECT_FALSE(shim::CanonicalizePath(nullptr));
    EXPECT_FALSE(shim::CanonicalizePath(L""));
    // 0xD801 is half of a surrogate pair and no character by itself, so it has no valid UTF-8
    // form. It is built from a number because a string literal may not name a surrogate.
    const std::wstring surrogate{L'/', static_cast<wchar_t>(0xD801), L'.', L'a', L'v', L'i'};
    EXPECT_FALSE(shim::CanonicalizePath(surrogate.c_str()));
}

TEST(MediaPaths, ExistenceCoversFilesAndFolders) {
    mediatest::ScratchDir dir;
    mediatest::WriteBytes(dir / "a.wav", {1});
    EXPECT_TRUE(shim::PathExists(Wide(dir / "a.wav")));
    EXPECT_TRUE(shim::PathExists(Wide(dir.Path())));
    EXPECT_FALSE(shim::PathExists(Wide(dir / "b.wav")));
    // Looking below a regular file is an error to the system, but the answer must be a plain
    // false.
    EXPECT_FALSE(shim::PathExists(Wide(dir / "a.wav" / "inside")));
}

TEST(MediaPaths, ExtensionAndCaseBlindComparison) {
    EXPECT_EQ(shim::PathExtension(L"/a/b.tar.gz"), L"gz");
    EXPECT_EQ(shim::PathExtension(L"/a/b."), L"");
    // Without a dot the whole path comes back, not an empty string, so a caller cannot use
    // emptiness to detect a missing extension.
    EXPECT_EQ(shim::PathExtension(L"/a/b"), L"/a/b");
    EXPECT_TRUE(shim::EqualsIgnoreCase(L"m2Ts", "M2TS"));
    EXPECT_FALSE(shim::EqualsIgnoreCase(L"m2t", "M2TS"));
    EXPECT_FALSE(shim::EqualsIgnoreCase(L"\u0131vi", "IVI")); // dotless i is not an ASCII letter
}

TEST(TempFiles, NamesAreUniqueKtMFilesInTheGivenFolder) {
    mediatest::ScratchDir dir;
    std::set<std::filesystem::path> names;
    for (int i = 0; i < 20; ++i) {
        const std::filesystem::path path = shim::CreateTempFileName(Wide(dir.Path()));
        EXPECT_EQ(path.parent_path(), dir.Path());
        // rfind with position 0 tries a match at the start and nowhere else, so this is a prefix
        // test.
        EXPECT_EQ(path.filename().string().rfind("KtM", 0), 0u) << path;
        EXPECT_EQ(path.extension(), ".tmp");
        // The call creates the empty file along with the name, which keeps the name taken for
        // later calls.
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
        names.insert(path);
    }
    EXPECT_EQ(names.size(), 20u);
}

TEST(TempFiles, AnEmptyFolderMeansTheSystemTemporaryFolder) {
    mediatest::ScratchDir dir;
    TempDirOverride override(dir.Path());
    const std::filesystem::path path = shim::CreateTempFileName(L"");
    EXPECT_EQ(path.parent_path(), dir.Path());
    EXPECT_EQ(path.filename().string().rfind("KtM", 0), 0u);

    // A folder that was named but does not exist is an error; there is no fallback to the system's
    // folder.
    EXPECT_THROW(shim::CreateTempFileName(Wide(dir / "missing")), std::runtime_error);
}

TEST(TempFiles, ReadsBackWhatWasWrittenAndGoesAwayWithItsOwner) {
    mediatest::ScratchDir dir;
    std::filesystem::path path;
    {
        shim::TempFile file(Wide(dir.Path()));
        path = file.Path();
        const std::uint8_t first[] = {1, 2, 3, 4, 5};
        const std::uint8_t second[] = {6, 7, 8};
        ASSERT_TRUE(file.Append(first, sizeof first));
        ASSERT_TRUE(file.Append(second, sizeof second));
        EXPECT_EQ(file.Size(), 8u);

        std::uint8_t out[4] = {};
        // Starts in the first append and ends in the second: offsets 3 to 6 hold 4, 5, 6, 7.
        ASSERT_TRUE(file.ReadAt(3, out, 4));
        EXPECT_EQ(out[0], 4);
        EXPECT_EQ(out[3], 7);
        // A read that runs past the end is a failure, not a partial success.
        EXPECT_FALSE(file.ReadAt(6, out, 4));
        EXPECT_FALSE(file.ReadAt(std::uint64_t{1} << 40, out, 1));
        // Reading nothing at offset 8, exactly the end, succeeds, whereas 4 bytes from offset 6
        // would need 10.
        EXPECT_TRUE(file.ReadAt(8, out, 0));
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempFiles, OffsetsBeyondFourGigabytesAddressTheRightBytes) {
    mediatest::ScratchDir dir;
    shim::TempFile file(Wide(dir.Path()));
    // Extend the file sparsely so that the test costs no disk space.
    const std::uint64_t far = (std::uint64_t{1} << 32) + 12;
    // The target offset is 2^32 + 12. Cut to 32 bits it would become 12, which lies in the hole
    // and reads as 0, so a truncated offset cannot return the 0x5A written below.
    ASSERT_EQ(::truncate(file.Path().c_str(), static_cast<off_t>(far)), 0);
    {
        // "r+b" opens the file for writing without emptying it, so the length set above stays.
        std::FILE* out = std::fopen(file.Path().c_str(), "r+b");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(fseeko(out, static_cast<off_t>(far), SEEK_SET), 0);
        std::fputc(0x5A, out);
        std::fclose(out);
    }
    std::uint8_t byte = 0;
    ASSERT_TRUE(file.ReadAt(far, &byte, 1));
    EXPECT_EQ(byte, 0x5A);
    // The byte just before lies in the hole and must be 0, which catches an offset that is off by
    // one.
    ASSERT_TRUE(file.ReadAt(far - 1, &byte, 1));
    EXPECT_EQ(byte, 0);
}

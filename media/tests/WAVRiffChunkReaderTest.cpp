/*
 * Builds small RIFF files in memory, writes them to a scratch folder and checks how the chunk
 * reader walks them. The helpers nest byte strings into files whose offsets can be worked out by
 * hand, so positions are compared exactly. The first test moves one reader through a file step by
 * step, each step starting where the one before left it. The second gives chunks false sizes, and
 * the last tries paths that are no regular file.
 */
#include "core/MediaExceptions.h"
#include "wav/RiffChunkReader.h"

#include <wintypes/MediaRecords.h>

#include "TestMedia.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace kstw::media;
using wintypes::FourCC;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the size apart from the data, so a test can claim more than really follows. No pad byte is
// added here.
Bytes Chunk(const std::string& id, const Bytes& data, std::uint32_t size) {
    Bytes out(id.begin(), id.end());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The size leaves out the pad byte: {1, 2, 3} is stored with size 3 but takes 8 + 3 + 1 = 12
// bytes.
Bytes Chunk(const std::string& id, const Bytes& data) {
    Bytes out = Chunk(id, data, static_cast<std::uint32_t>(data.size()));
    if (data.size() % 2 != 0)
        out.push_back(0);
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace

TEST(WAVRiffChunkReader, WalksListsWithinTheirBoundsAndPadsOddChunks) {
    mediatest::ScratchDir dir;
    // RIFF 'TEST' { 'odd ' (3 bytes), LIST 'inner' { 'abcd' (1 byte) }, 'last' (2 bytes) }
    const Bytes list = Chunk("LIST", Join({{'i', 'n', 'n', 'r'}, Chunk("abcd", {7})}));
    const Bytes body = Join({{'T', 'E', 'S', 'T'}, Chunk("odd ", {1, 2, 3}), list, Chunk("last", {8, 9})});
    mediatest::WriteBytes(dir / "t.riff", Chunk("RIFF", body));
    RiffChunkReader reader(dir / "t.riff");

    RiffChunk riff;
    ASSERT_TRUE(reader.Descend(riff));
    EXPECT_EQ(riff.id, FourCC("RIFF"));
    EXPECT_EQ(riff.formType, FourCC("TEST"));
    // The form type counts as data, so the data starts at 8 while the reader already stands behind
    // the form type, at 12.
    EXPECT_EQ(riff.dataOffset, 8u);
    EXPECT_EQ(reader.Position(), 12u);

    RiffChunk odd;
    ASSERT_TRUE(reader.Descend(odd, &riff));
    EXPECT_EQ(odd.size, 3u);
    // The data runs from 20 to 23 and the pad byte moves the end to 24, where the LIST header
    // starts.
    EXPECT_EQ(odd.PaddedEnd(), 24u);
    ASSERT_TRUE(reader.Ascend(odd));
    EXPECT_EQ(reader.Position(), 24u);

    RiffChunk inner;
    ASSERT_TRUE(reader.FindChunk(FourCC("LIST"), inner, riff));
    EXPECT_EQ(inner.formType, FourCC("innr"));
    RiffChunk found;
    ASSERT_TRUE(reader.FindChunk(FourCC("abcd"), found, inner));
    std::uint8_t byte = 0;
    ASSERT_TRUE(reader.ReadExactly(&byte, 1));
    EXPECT_EQ(byte, 7);
    // 'last' follows the list: a search inside the list does not find it.
    ASSERT_TRUE(reader.Seek(inner.dataOffset + 4));
    EXPECT_FALSE(reader.FindChunk(FourCC("last"), found, inner));
    ASSERT_TRUE(reader.Ascend(inner));
    ASSERT_TRUE(reader.FindChunk(FourCC("last"), found, riff));
    EXPECT_EQ(found.size, 2u);
    EXPECT_FALSE(reader.FindChunk(FourCC("none"), found, riff));

    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.Seek(0));
    EXPECT_FALSE(reader.Descend(found));
    EXPECT_EQ(reader.Read(&byte, 1), -1);
}

TEST(WAVRiffChunkReader, SearchesStopAtChunksThatOverrunTheirParent) {
    mediatest::ScratchDir dir;
    // With a skipped chunk of false size the parent ends at 32 and the chunk's data starts at 20.
    // A size of 13 ends at 33, one too far; 0xFFFFFFF0 would wrap round to 4 in 32-bit arithmetic
    // and look harmless.
    struct Case {
        const char* name;
        Bytes body; // after the form type
        bool found;
    } cases[] = {
        {"plain", Join({Chunk("skip", {1, 2}), Chunk("want", {3})}), true},
        {"skipped chunk past the parent", Join({Chunk("skip", {1, 2}, 0xFFFFFFF0), Chunk("want", {3})}),
         false},
        {"skipped chunk ends one byte past the parent", Join({Chunk("skip", {1, 2}, 13), Chunk("want", {3})}),
         false},
        {"header cut by the parent", Join({Chunk("skip", {1, 2}), Bytes{'w', 'a', 'n', 't'}}), false},
        // The found chunk itself is reported with its claimed size; its reader decides.
        {"wanted chunk claims too much", Join({Chunk("want", {3}, 0xFFFFFFFF)}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mediatest::WriteBytes(dir / "t.riff", Chunk("RIFF", Join({{'T', 'E', 'S', 'T'}, c.body})));
        RiffChunkReader reader(dir / "t.riff");
        RiffChunk riff, found;
        ASSERT_TRUE(reader.Descend(riff));
        EXPECT_EQ(reader.FindChunk(FourCC("want"), found, riff), c.found);
    }
}

TEST(WAVRiffChunkReader, OnlyRegularFilesOpen) {
    mediatest::ScratchDir dir;
    EXPECT_THROW(RiffChunkReader(dir / "missing"), FileOpenException);
    EXPECT_THROW(RiffChunkReader(dir.Path()), FileOpenException);
}

// The C interface compiled as C (CInterface.c): same record layout as in C++, callable from C.
#include <dshow/DShowReader.h>

#include "TestMedia.h"

#include <gtest/gtest.h>

#include <cstddef>

extern "C" {
// The six slots are matched by position: the size of DSMediaType first, then five field offsets. A
// slot added or moved in the C function has to change here and in the assertions below too,
// because nothing but the order ties them together.
void DSReaderCLayout(size_t facts[6]);
int DSReaderCNullHandleAnswers(void);
int32_t DSReaderCFirstFrameBytes(const char16_t* path);
}

TEST(DShowReaderCInterface, CompilesAsCWithTheLayoutCppSees) {
    size_t facts[6] = {};
    DSReaderCLayout(facts);
    EXPECT_EQ(facts[0], sizeof(DSMediaType));
    EXPECT_EQ(facts[1], offsetof(DSMediaType, videoInfo));
    EXPECT_EQ(facts[2], offsetof(DSMediaType, waveFormat));
    EXPECT_EQ(facts[3], offsetof(DSVideoInfoHeader, AvgTimePerFrame));
    EXPECT_EQ(facts[4], offsetof(DSVideoInfoHeader, bmiHeader));
    EXPECT_EQ(facts[5], offsetof(DSWaveFormatEx, cbSize));
    // The C file compares majortype with these constants as well, so they must be plain values
    // that both languages accept.
    EXPECT_EQ(DS_MEDIATYPE_Video, wintypes::FourCC("vids"));
    EXPECT_EQ(DS_MEDIATYPE_Audio, wintypes::FourCC("auds"));
}

TEST(DShowReaderCInterface, CallableFromC) {
    EXPECT_TRUE(DSReaderCNullHandleAnswers());
    mediatest::ScratchDir dir;
    mediatest::WriteSmallAvi(dir / "small.avi", "mjpeg", false);
    EXPECT_EQ(DSReaderCFirstFrameBytes((dir / "small.avi").u16string().c_str()), 16 * 16 * 3);
    // A file that cannot be opened gives -1 before a stream is looked at, so it cannot be mistaken
    // for a frame size.
    EXPECT_EQ(DSReaderCFirstFrameBytes((dir / "missing.avi").u16string().c_str()), -1);
}

// The key-frame icons of the layer timeline: which picture each interpolation kind and state
// shows, and that every picture is in the program.

#include <composition/KeyFrameIcons.h>

#include <QImage>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using namespace oxel::ui::composition;

TEST(KeyFrameIcons, EachKindAndStateHasItsOwnPicture) {
    const struct {
        int type;
        const char* normal;
    } kinds[] = {{1, ":/Icons/Special/keyframe.png"},
                 {2, ":/Icons/Special/keyframe_constant.png"},
                 {3, ":/Icons/Special/keyframe_smooth_in_out.png"},
                 {4, ":/Icons/Special/keyframe_smooth_in.png"},
                 {5, ":/Icons/Special/keyframe_smooth_out.png"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.type);
        // Each kind owns a run of four numbers counted from 1000, one for each state, so an offset
        // of 2 gives 1008 to 1011.
        const int first = 1000 + 4 * KeyFrameIconOffset(kind.type);
        EXPECT_EQ(KeyFrameIconPath(first + KeyFrameIconNormal), QString::fromLatin1(kind.normal));
        // Dropping the four characters of ".png" leaves the stem, so "keyframe.png" leads to
        // "keyframe_over.png" for the hover state.
        const QString stem = QString::fromLatin1(kind.normal).chopped(4);
        EXPECT_EQ(KeyFrameIconPath(first + KeyFrameIconHover), stem + "_over.png");
        EXPECT_EQ(KeyFrameIconPath(first + KeyFrameIconSelected), stem + "_selected.png");
        EXPECT_EQ(KeyFrameIconPath(first + KeyFrameIconSelectedInactive), stem + "_selected_inactive.png");
        for (int state = 0; state < 4; ++state) {
            const QImage image = KeyFrameIcon(first + state).toImage();
            // A null image has no pixels to read, so the test stops here before the size and alpha
            // checks.
            ASSERT_FALSE(image.isNull()) << "missing: " << KeyFrameIconPath(first + state).toStdString();
            EXPECT_EQ(image.size(), QSize(12, 12));
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corners stay clear";
            EXPECT_GT(image.pixelColor(6, 6).alpha(), 200) << "the middle is drawn";
        }
    }
    // No two numbers share a picture.
    std::set<QString> paths;
    // Five offsets of four states fill 1000 to 1019. The set drops repeated paths, so a shared
    // picture would bring its size below 20.
    for (int number = 1000; number <= 1019; ++number)
        paths.insert(KeyFrameIconPath(number));
    EXPECT_EQ(paths.size(), 20u);
}

TEST(KeyFrameIcons, UnknownKindsLookLinearOrSmoothAndBadNumbersThrow) {
    // Kind 6 has no pictures of its own and borrows the block at offset 2, numbers 1008 to 1011.
    EXPECT_EQ(KeyFrameIconOffset(6), 2) << "free control points look smooth";
    for (const int type : {0, 7, -1, 1000})
        EXPECT_EQ(KeyFrameIconOffset(type), 0) << type;
    // 999 and 1020 are the nearest numbers outside the range. The failure line is reached only
    // when nothing was thrown.
    for (const int number : {999, 1020, 0}) {
        try {
            KeyFrameIconPath(number);
            ADD_FAILURE() << number;
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), "incorrect keyframe icon enumeration");
        }
    }
}

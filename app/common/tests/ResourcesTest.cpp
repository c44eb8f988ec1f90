// The pictures and cursors the widgets name by resource path, at the sizes their geometry relies
// on. A missing picture would draw nothing and fail nowhere else. The bundles are registered by the
// test program's first line, as by the program's.

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

// Each row's path goes through QImageReader, and the decoded image is compared with the row's size
// and checked for an alpha channel. A failed read ends the whole test, while a wrong size or a
// missing alpha channel is only recorded and the walk goes on. One run can therefore list several
// wrong sizes but only the first picture that fails to load.
TEST(Resources, EveryNamedPictureLoadsAtItsSize) {
    // The array takes its length from its rows, so a new picture needs one more row and nothing
    // else. The order of rows has no effect on the checks. It only decides which unreadable
    // picture is reported first.
    const struct {
        // The leading ":/" sends Qt to the resources compiled into the program rather than to the
        // disk, so the result does not depend on the working folder. The look-up is
        // case-sensitive: a row must spell the path just as the bundle does.
        const char* path;
        // Width comes first, then height, in pixels: drop_line.png is {16, 11} and
        // drop_line_vertical.png is {11, 16}. The comparison is exact, so a picture that differs
        // from its neighbours keeps its own numbers, as the bottom left shadow corner does with 19
        // x 20 beside three corners of 20 x 20.
        QSize size;
    } pictures[] = {
        {":/Icons/16/arrow_curve_180_left.png", {16, 16}},
        {":/Icons/16/arrow_curve.png", {16, 16}},
        {":/Icons/16/arrow_down.png", {16, 16}},
        {":/Icons/16/arrow_right.png", {16, 16}},
        {":/Icons/16/arrow_up.png", {16, 16}},
        {":/Icons/16/arrow_left.png", {16, 16}},
        {":/Icons/16/maximize.png", {16, 16}},
        {":/Icons/16/dock_button.png", {16, 16}},
        {":/Icons/16/close.png", {16, 16}},
        {":/Icons/Special/window_shadow_top_left.png", {20, 20}},
        {":/Icons/Special/window_shadow_top_right.png", {20, 20}},
        {":/Icons/Special/window_shadow_bottom_left.png", {19, 20}},
        {":/Icons/Special/window_shadow_bottom_right.png", {20, 20}},
        {":/Icons/Special/window_shadow_left.png", {10, 20}},
        {":/Icons/Special/window_shadow_top.png", {20, 10}},
        {":/Icons/Special/window_shadow_right.png", {10, 20}},
        {":/Icons/Special/window_shadow_bottom.png", {20, 10}},
        {":/Icons/Special/light_unchecked.png", {16, 16}},
        {":/Icons/Special/light_unchecked_disabled.png", {16, 16}},
        {":/Icons/Special/light_unchecked_over.png", {16, 16}},
        {":/Icons/Special/light_unchecked_pressed.png", {16, 16}},
        {":/Icons/Special/light_checked.png", {16, 16}},
        {":/Icons/Special/light_checked_disabled.png", {16, 16}},
        {":/Icons/Special/light_checked_over.png", {16, 16}},
        {":/Icons/Special/light_checked_pressed.png", {16, 16}},
        {":/Icons/Special/drop_line.png", {16, 11}},
        {":/Icons/Special/drop_line_vertical.png", {11, 16}},
        {":/Icons/Special/splitter_handle.png", {5, 6}},
        {":/Icons/16/chain.png", {16, 16}},
        {":/Icons/16/chain_unchain.png", {16, 16}},
        {":/Icons/16/pipette.png", {16, 16}},
        {":/Icons/16/pipette_disabled.png", {16, 16}},
        {":/Icons/Special/special_slider_handle.png", {7, 11}},
        {":/Icons/Special/special_slider_handle_over.png", {7, 11}},
        {":/Icons/Special/special_slider_handle_disabled.png", {7, 11}},
        {":/Icons/Special/dial_background.png", {45, 45}},
        {":/Icons/Special/dial_background_over.png", {45, 45}},
        {":/Icons/Special/dial_background_disabled.png", {45, 45}},
        {":/Icons/Special/dial_handle.png", {45, 45}},
        {":/Icons/Special/dial_handle_disabled.png", {45, 45}},
        {":/Icons/Special/stop_black.png", {11, 8}},
        {":/Icons/Special/stop_over_black.png", {11, 8}},
        {":/Icons/Special/stop_white.png", {11, 8}},
        {":/Icons/Special/stop_over_white.png", {11, 8}},
        {":/Icons/Special/stop.png", {11, 8}},
        {":/Icons/Special/stop_over.png", {11, 8}},
        {":/Icons/Special/stop_disabled.png", {11, 8}},
        {":/Icons/Special/color_picker_box.png", {38, 23}},
        {":/Icons/Special/color_picker_box_undefined.png", {38, 23}},
        {":/Icons/Special/color_wheel_square.png", {100, 100}},
        {":/Icons/Special/color_wheel.png", {100, 100}},
        {":/Icons/Special/color_wheel_handle.png", {122, 122}},
        {":/Icons/Special/highlights_bg.png", {114, 114}},
        {":/Icons/Special/midtones_bg.png", {114, 114}},
        {":/Icons/Special/shadows_bg.png", {114, 114}},
        {":/Icons/Special/slider_ltr_bg.png", {154, 114}},
        {":/Icons/Special/slider_rtl_bg.png", {154, 114}},
        {":/Icons/Special/unchecked.png", {13, 13}},
        {":/Icons/Special/unchecked_disabled.png", {13, 13}},
        {":/Icons/Special/unchecked_over.png", {13, 13}},
        {":/Icons/Special/unchecked_pressed.png", {13, 13}},
        {":/Icons/Special/checked.png", {13, 13}},
        {":/Icons/Special/checked_disabled.png", {13, 13}},
        {":/Icons/Special/checked_over.png", {13, 13}},
        {":/Icons/Special/checked_pressed.png", {13, 13}},
        {":/Icons/Special/tri_state.png", {13, 13}},
        {":/Icons/Special/tri_state_disabled.png", {13, 13}},
        {":/Icons/Special/tri_state_over.png", {13, 13}},
        {":/Icons/Special/tri_state_pressed.png", {13, 13}},
        {":/Cursors/pipette_cursor.png", {32, 32}},
        {":/Cursors/finger_cursor.png", {32, 32}},
        {":/Cursors/ripple_cursor.png", {32, 32}},
        {":/Cursors/slider_value_cursor.png", {32, 32}},
        {":/Icons/Special/upper_snap_indicator.png", {13, 7}},
        {":/Icons/Special/lower_snap_indicator.png", {13, 7}},
        {":/Icons/Special/gradient_stop.png", {11, 15}},
        {":/Icons/Special/gradient_stop_over.png", {11, 15}},
        {":/Icons/Special/gradient_stop_selected.png", {11, 15}},
        {":/Icons/Special/gradient_stop_disabled.png", {11, 15}},
        {":/Icons/16/magnifier_silhouette.png", {16, 16}},
        {":/Icons/16/find_clear.png", {16, 16}},
        {":/Icons/16/tick.png", {16, 16}},
        {":/Icons/16/tick_disabled.png", {16, 16}},
        {":/Icons/16/previous_keyframe.png", {16, 16}},
        {":/Icons/16/previous_keyframe_over.png", {16, 16}},
        {":/Icons/16/previous_keyframe_disabled.png", {16, 16}},
        {":/Icons/16/next_keyframe.png", {16, 16}},
        {":/Icons/16/next_keyframe_over.png", {16, 16}},
        {":/Icons/16/next_keyframe_disabled.png", {16, 16}},
        {":/Icons/16/add_keyframe.png", {16, 16}},
        {":/Icons/16/add_keyframe_over.png", {16, 16}},
        {":/Icons/16/add_keyframe_disabled.png", {16, 16}},
        {":/Icons/16/remove_keyframe.png", {16, 16}},
        {":/Icons/16/remove_keyframe_over.png", {16, 16}},
        {":/Icons/16/remove_keyframe_disabled.png", {16, 16}},
    };
    for (const auto& p : pictures) {
        // A reader made for each row keeps its error state to that one path, so the message below
        // speaks of this picture and not of an earlier one. Loading through the QImage constructor
        // would also give a null image on failure, but no reason for it.
        QImageReader reader(p.path);
        // The whole picture is decoded, not only its header, so a file that exists but cannot be
        // decoded comes back as a null image too.
        const QImage image = reader.read();
        // A null image has size 0 x 0 and no alpha channel, so going on would only add two
        // misleading failures for the same row. That is why this check stops the test and the two
        // below do not.
        ASSERT_FALSE(image.isNull()) << p.path << ": " << reader.errorString().toStdString();
        // A 20 x 20 replacement for window_shadow_bottom_left.png would load without complaint and
        // fail here against {19, 20}. The path is put in the message because the loop sets no
        // trace for its rows.
        EXPECT_EQ(image.size(), p.size) << p.path;
        // This looks at the pixel format and not at the pixels. A fully opaque picture stored with
        // an alpha channel passes, while one stored as plain RGB fails. A palette picture passes
        // when its colour table has an entry that is not opaque.
        EXPECT_TRUE(image.hasAlphaChannel()) << p.path;
    }
}

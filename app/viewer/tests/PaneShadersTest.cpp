// The programs a pane draws with outlive it, for the next pane: each project opened and closed would
// otherwise leave a table of them, with the driver's compilations, in the contexts' share group.

#include <viewer/PaneShaders.h>

#include <glaro/gl/KtShaderProgramTable.h>

#include <QOpenGLWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A widget that draws as a pane does, and notes the names of its programs.
class PaneLikeWidget : public QOpenGLWidget {
public:
    std::vector<std::uint32_t> programs;

protected:
    void paintGL() override {
        const kcore::gl::KtShaderProgramTable& table = oxel::ui::viewer::PaneShaders();
        programs.clear();
        for (int n = 0; n < kcore::gl::KtShaderProgramTable::Count; ++n)
            programs.push_back(table.ProgramAt(n)->Id());
    }
};

std::vector<std::uint32_t> ProgramsOfAPaneShown() {
    auto pane = std::make_unique<PaneLikeWidget>();
    pane->resize(64, 64);
    pane->show();
    if (!QTest::qWaitForWindowExposed(pane.get()) ||
        !QTest::qWaitFor([&] { return !pane->programs.empty(); }))
        return {};
    return pane->programs;
}

TEST(PaneShaders, APaneOpenedAfterOneClosedDrawsWithItsProgramsAndMakesNone) {
    const std::vector<std::uint32_t> first = ProgramsOfAPaneShown();
    ASSERT_FALSE(first.empty());
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(ProgramsOfAPaneShown(), first) << "round " << round;

    // Two panes at once draw with tables of their own.
    auto one = std::make_unique<PaneLikeWidget>();
    auto two = std::make_unique<PaneLikeWidget>();
    for (PaneLikeWidget* pane : {one.get(), two.get()}) {
        pane->resize(64, 64);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->programs.empty(); }));
    }
    EXPECT_NE(one->programs, two->programs);
}

} // namespace

// The programs a pane draws with go with its context: a pane that is closed leaves none of them in
// the contexts' share group, where each project opened and closed would otherwise add a table.

#include <viewer/PaneShaders.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <glaro/gl/KtShaderProgramTable.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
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

// How many of the programs the share group still holds, seen from the program's render context.
int Held(const std::vector<std::uint32_t>& programs) {
    oxel::ui::common::OxelApplication::Instance()->GetDocument()->GetRenderContext()->MakeCurrent();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    int held = 0;
    for (const std::uint32_t program : programs)
        held += gl->glIsProgram(program) ? 1 : 0;
    return held;
}

TEST(PaneShaders, AClosedPaneLeavesNoneOfItsProgramsInTheShareGroup) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto* pane = new PaneLikeWidget;
        pane->resize(64, 64);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->programs.empty(); }));
        const std::vector<std::uint32_t> programs = pane->programs;
        ASSERT_EQ(Held(programs), int(programs.size())) << "the render context sees the pane's programs";
        delete pane;
        EXPECT_EQ(Held(programs), 0) << "programs of the closed pane still held";
    }
}

} // namespace

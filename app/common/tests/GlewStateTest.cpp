// GLEW's entry points are there once the render context exists (this file sees GLEW only: its
// header cannot share a file with Qt's GL headers).

#include <GL/glew.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>

#include <gtest/gtest.h>

TEST(RenderContext, GlewIsInitialisedOnIt) {
    oxel::ui::common::OxelApplication::Instance()->GetDocument()->GetRenderContext()->MakeCurrent();
    EXPECT_NE(glCreateShader, nullptr);
    EXPECT_NE(glGenFramebuffers, nullptr);
    EXPECT_TRUE(glewIsSupported("GL_VERSION_2_1"));
}

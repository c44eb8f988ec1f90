// Runs of triangle lists drawn as lit triangles, from client memory and through a stream buffer.

#include "GlTest.h"

#include <core/VertexStream.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/KtShaderProgram.h>

#include <gtest/gtest.h>

using namespace kcore::gl;
using namespace oxel::glaro::lib;
using glaro::testing::GlApiPatch;
using glaro::testing::GlTest;
using glaro::testing::ImageRGBA8;
using glaro::testing::RealGl;

namespace streamtest {

// A list of triangles given in clip space, each with its colour in the texture-environment slot.
struct FakeList {
    std::vector<std::array<float, 6>> triangles; // x0 y0 x1 y1 x2 y2
    std::array<float, 4> colour{};
};

// Stands in FakeList's namespace, so that a call with a FakeList finds it by argument-dependent
// lookup. It appends to `out` and returns the number of vertices, 3 per triangle, or 0 for an
// empty list.
std::int64_t ExportLitVertices(const FakeList& list, int, int, std::vector<float>& out) {
    for (const auto& t : list.triangles) {
        for (int v = 0; v < 3; ++v) {
            // The colour starts at float 10, after position (3), texture coordinates (2), normal
            // (3) and two more floats; the floats past the fourteen given are zero.
            const float vertex[LitVertexFloats] = {
                t[2 * v],       t[2 * v + 1],  0, 0, 0, 0, 0, 1, 0, 0, list.colour[0], list.colour[1],
                list.colour[2], list.colour[3]};
            out.insert(out.end(), vertex, vertex + LitVertexFloats);
        }
    }
    return std::int64_t(list.triangles.size()) * 3;
}

// The GL table holds plain function pointers, which cannot capture a test's state, so the counts
// live in function statics.
int& Draws() {
    static int n = 0;
    return n;
}
void GLAPIENTRY CountingDraw(GLenum mode, GLint first, GLsizei count) {
    ++Draws();
    EXPECT_EQ(count % 3, 0) << "a draw holds whole triangles";
    // Forwarding to the real call keeps the picture, so one test can check both counts and pixels.
    RealGl().DrawArrays(mode, first, count);
}
int& Maps() {
    static int n = 0;
    return n;
}
void* GLAPIENTRY CountingMap(GLenum target, GLenum access) {
    ++Maps();
    return RealGl().MapBuffer(target, access);
}

class LitTriangles : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        program = std::make_unique<KtShaderProgram>(
            "in vec3 in_Position;\nin vec4 in_TexEnvColor;\nvarying vec4 colour;\n"
            "void main()\n{\n\tgl_Position = vec4(in_Position, 1.0);\n\tcolour = in_TexEnvColor;\n}",
            "varying vec4 colour;\nvoid main()\n{\n\tgl_FragColor = colour;\n}", false);
        // Attribute locations take effect at link time, so both bindings must come before Link.
        program->BindAttribLocation(0, "in_Position");
        program->BindAttribLocation(3, "in_TexEnvColor");
        program->Link(false);
        target =
            std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
        frameBuffer = std::make_unique<KtFrameBuffer>();
        // Three lists, five triangles: strips across the target in three colours.
        for (int i = 0; i < 3; ++i) {
            auto list = std::make_shared<FakeList>();
            list->colour = {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, 1.0f};
            // Half a unit of clip space is 2 of the 8 pixel rows: the lists fill rows 0-1, 2-3 and
            // 4-5, and rows 6-7 stay clear. The third list has just its lower left triangle.
            const float y0 = -1.0f + 0.5f * float(i), y1 = y0 + 0.5f;
            list->triangles.push_back({-1, y0, 1, y0, -1, y1});
            if (i < 2)
                list->triangles.push_back({1, y0, 1, y1, -1, y1});
            lists.push_back(list);
        }
        lists.push_back(std::make_shared<FakeList>()); // exports nothing
        patch.emplace();
        patch->Table().DrawArrays = CountingDraw;
        patch->Table().MapBuffer = CountingMap;
        // The statics outlive a test, so each one starts them from zero.
        Draws() = 0;
        Maps() = 0;
    }
    void TearDown() override {
        // Released in the reverse order of SetUp, before the base class tears down.
        patch.reset();
        frameBuffer.reset();
        target.reset();
        program.reset();
        GlTest::TearDown();
    }
    // `last` is inclusive: 0 to 2 draws three lists, 3 to 3 just the empty one.
    ImageRGBA8 Draw(const KtVertexBufferObjectPtr& stream, int first, int last) {
        frameBuffer->Bind();
        frameBuffer->AttachTexture(target, GL_COLOR_ATTACHMENT0_EXT);
        glViewport(0, 0, 8, 8);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        program->Use();
        DrawPrimitiveRange(stream, 0, 0, lists, first, last);
        glUseProgram(0);
        frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        return glaro::testing::ReadTexture(*target);
    }

    std::unique_ptr<KtShaderProgram> program;
    KtTexturePtr target;
    std::unique_ptr<KtFrameBuffer> frameBuffer;
    std::vector<std::shared_ptr<FakeList>> lists;
    std::optional<GlApiPatch> patch;
};

TEST_F(LitTriangles, AStreamTooSmallForTheRunDrawsTheSamePictureInChunks) {
    const ImageRGBA8 fromClientMemory = Draw(nullptr, 0, 2);
    EXPECT_EQ(Draws(), 1);
    EXPECT_PIXEL_NEAR(fromClientMemory, 0, 0, {255, 0, 0, 255});
    EXPECT_PIXEL_NEAR(fromClientMemory, 7, 3, {0, 255, 0, 255});
    EXPECT_PIXEL_NEAR(fromClientMemory, 0, 5, {0, 0, 255, 255});
    EXPECT_PIXEL_NEAR(fromClientMemory, 7, 7, {0, 0, 0, 0});

    // Room for two triangles and a bit: chunks of 2, 2 and 1 triangles.
    const auto stream = std::make_shared<KtVertexBufferObject>(
        GL_ARRAY_BUFFER, 2 * 3 * LitVertexFloats * 4 + 40, GL_DYNAMIC_DRAW);
    Draws() = 0;
    const ImageRGBA8 streamed = Draw(stream, 0, 2);
    // A vertex has at least 14 floats, or 56 bytes, so the buffer's 40 spare bytes hold none. Each
    // chunk takes one map and one draw.
    EXPECT_EQ(Draws(), 3);
    EXPECT_EQ(Maps(), 3);
    EXPECT_TRUE(glaro::testing::ImageNear(streamed, fromClientMemory, 0, 0, "lit-triangles-streamed"));
    // Drawing from client memory needs buffer 0: with a buffer still bound, GL reads the attribute
    // pointers as offsets into it. Starting at -1 keeps a failed query from passing as 0.
    GLint arrayBuffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    EXPECT_EQ(arrayBuffer, 0);
}

TEST_F(LitTriangles, ARangeWithoutVerticesDrawsNothingAndLeavesTheStreamAlone) {
    KtVertexBufferObjectPtr stream;
    EnsureStreamVertexBuffer(stream);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Size(), 8640000u);
    const KtVertexBufferObject* made = stream.get();
    EnsureStreamVertexBuffer(stream);
    EXPECT_EQ(stream.get(), made) << "made once per owner";

    // List 3 exports no vertices, so there is nothing to upload and the buffer must not even be
    // mapped.
    Draw(stream, 3, 3);
    EXPECT_EQ(Draws(), 0);
    EXPECT_EQ(Maps(), 0);
}

} // namespace streamtest

// The motion-blur programs on a bench: velocities encoded into the velocity map, the blur along
// them in passes, the neighbour average, the pass count and the build logs.

#include "GlTest.h"
#include "PassBench.h"

#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <glaro/gl/GlApi.h>
#include <passes/motionblur/MotionBlurRenderer.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::gl::KtTexture;
using kcore::gl::KtTexturePtr;

namespace {

constexpr int Width = 16;

KtTexturePtr FloatTexture(int width, int height, const std::vector<float>& pixels) {
    return std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA32F_ARB, width, height, GL_RGBA, GL_FLOAT,
                                       GL_NEAREST, pixels.data());
}

// A ramp along x: texel column c holds c / 16 in red.
KtTexturePtr Ramp() {
    std::vector<float> pixels(std::size_t(Width) * 4 * 4, 0.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < Width; ++x) {
            pixels[(std::size_t(y) * Width + std::size_t(x)) * 4] = float(x) / Width;
            pixels[(std::size_t(y) * Width + std::size_t(x)) * 4 + 3] = 1.0f;
        }
    return FloatTexture(Width, 4, pixels);
}

// Every texel the same velocity: direction (dx, dy), full length `length` pixels.
KtTexturePtr Velocities(float dx, float dy, float length) {
    std::vector<float> pixels;
    for (int i = 0; i < Width * 4; ++i)
        pixels.insert(pixels.end(), {(dx + 1) * 0.5f, (dy + 1) * 0.5f, length / 300.0f, 1.0f});
    return FloatTexture(Width, 4, pixels);
}

class MotionBlur : public GlTest {
protected:
    static void SetUpTestSuite() {
        shaders = new ShaderManager(false);
        motionBlur = new MotionBlurRenderer();
    }
    static void TearDownTestSuite() {
        delete motionBlur;
        delete shaders;
    }

    // One blur pass of the program over a 16 x 4 bench; red of the pixel column x in row 1.
    std::vector<float> BlurPass(const KtTexturePtr& velocity, float passIndex, float average = 0.0f) {
        BenchTarget target(Width, 4, GL_RGBA32F_ARB);
        target.Bind();
        target.Clear(0, 0, 0, 0);
        shaders->UseProgram(motionBlur->BlurProgram());
        const MotionBlurRenderer::Uniforms& u = motionBlur->BlurUniforms();
        float matrix[16];
        SetOrthographicViewport(Width, 4, Width, 4, 1.0f, matrix);
        const float bounds[4] = {0, 0, 1, 1}, dim[2] = {1.0f / Width, 0.25f}, topRight[2] = {1, 1};
        glUniformMatrix4fv(u.clipEyeMatrix, 1, GL_FALSE, matrix);
        glUniform1i(u.textureMap, 0);
        glUniform1i(u.velocityMap, 1);
        glUniform1f(u.maxVelocityVectorLength, 300.0f);
        glUniform4fv(u.textureBounds, 1, bounds);
        glUniform4fv(u.velocityBounds, 1, bounds);
        glUniform2fv(u.textureMapDim, 1, dim);
        glUniform2fv(u.velocityMapDim, 1, dim);
        glUniform2fv(u.textureMapTopRight, 1, topRight);
        glUniform2fv(u.velocityMapTopRight, 1, topRight);
        glUniform1f(u.maxNumOfSamplesPerPass, 100.0f);
        glUniform1f(u.passIndex, passIndex);
        glUniform1f(u.useAverageVelocity, average);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, velocity->Id());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, ramp->Id());
        const float w = Width;
        const float quad[16] = {0, 0, 0, 0, w, 0, 1, 0, 0, 4, 0, 1, w, 4, 1, 1};
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(8);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        shaders->Unbind();
        target.Unbind();
        const ImageRGBAF image = target.ReadFloat();
        std::vector<float> row;
        for (int x = 0; x < Width; ++x)
            row.push_back(image.At(x, 1)[0]);
        return row;
    }

    static ShaderManager* shaders;
    static MotionBlurRenderer* motionBlur;
    KtTexturePtr ramp = Ramp();
};

ShaderManager* MotionBlur::shaders = nullptr;
MotionBlurRenderer* MotionBlur::motionBlur = nullptr;

} // namespace

TEST(MotionBlurPasses, PassCountFromTheLargestVelocity) {
    for (const auto& [velocity, passes] :
         {std::pair{0.0f, 1}, {-5.0f, 1}, {100.0f, 1}, {101.0f, 2}, {150.0f, 2}, {999.0f, 10}, {2000.0f, 10}})
        EXPECT_EQ(MotionBlurRenderer::PassCount(velocity), passes) << velocity;
}

TEST_F(MotionBlur, ConstructionAndLogs) {
    EXPECT_FALSE(motionBlur->active);
    EXPECT_TRUE(motionBlur->Cameras().empty());
    const MotionBlurRenderer::Uniforms& v = motionBlur->VelocityUniforms();
    EXPECT_GE(v.clipMatrix, 0);
    EXPECT_GE(v.viewportDims, 0);
    EXPECT_EQ(v.passIndex, -1) << "not a velocity uniform";
    const MotionBlurRenderer::Uniforms& b = motionBlur->BlurUniforms();
    EXPECT_GE(b.velocityMap, 0);
    EXPECT_GE(b.useAverageVelocity, 0);
    EXPECT_EQ(b.viewportDims, -1);

    for (bool log : {true, false}) {
        LogShaders = log;
        testing::internal::CaptureStdout();
        MotionBlurRenderer logged;
        const std::string out = testing::internal::GetCapturedStdout();
        LogShaders = false;
        if (log) {
            EXPECT_NE(out.find(" MotionBlurRenderer-VelocityTerm Log "), std::string::npos);
            EXPECT_NE(out.find(" MotionBlurRenderer-MotionBlurPass Log "), std::string::npos);
            EXPECT_NE(out.find(" End MotionBlurRenderer Logs "), std::string::npos);
        } else {
            EXPECT_EQ(out, "");
        }
    }
}

TEST_F(MotionBlur, VelocityTerm) {
    // A 16 x 4 quad in pixel space whose vertex colour encodes (+6, -3) pixels of motion.
    BenchTarget target(Width, 4, GL_RGBA32F_ARB);
    target.Bind();
    target.Clear(0, 0, 0, 0);
    shaders->UseProgram(motionBlur->VelocityProgram());
    const MotionBlurRenderer::Uniforms& u = motionBlur->VelocityUniforms();
    float matrix[16];
    SetOrthographicViewport(Width, 4, Width, 4, 1.0f, matrix);
    glUniformMatrix4fv(u.clipMatrix, 1, GL_FALSE, matrix);
    glUniform1f(u.maxVelocityVectorLength, 300.0f);
    glUniform2f(u.viewportDims, float(Width), 4.0f);
    glUniform1i(u.useTexture, 0);
    const float length = std::sqrt(45.0f);
    const float colour[4] = {(6 / length + 1) * 0.5f, (-3 / length + 1) * 0.5f, 0.5f, length / 300.0f};
    const float w = Width;
    const float quad[8] = {0, 0, w, 0, 0, 4, w, 4};
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glVertexAttrib4fv(3, colour);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    shaders->Unbind();
    target.Unbind();
    const auto picture = target.ReadFloat();
    const float* p = picture.At(8, 2);
    EXPECT_NEAR(p[0], (6 / length + 1) * 0.5f, 1e-4f);
    EXPECT_NEAR(p[1], (-3 / length + 1) * 0.5f, 1e-4f);
    EXPECT_NEAR(p[2], length / 300.0f, 1e-5f);
    EXPECT_EQ(p[3], 1.0f);
}

TEST_F(MotionBlur, VelocityColoursDecodeIntoTheVelocityMap) {
    // On an 8-bit map with a clip matrix of one unit per pixel: the colour (1, 0.5, 0.5, 1/3) with
    // maxVelocityVectorLength 300 is v = (100, 0, 0), so direction +x and a third of the reach.
    struct Case {
        const char* name;
        std::array<float, 4> colour;
        Rgba8 expected;
    };
    const Case cases[] = {
        {"100 px along +x", {1.0f, 0.5f, 0.5f, 1.0f / 3.0f}, {255, 128, 85, 255}},
        {"100 px along -y", {0.5f, 0.0f, 0.5f, 1.0f / 3.0f}, {128, 0, 85, 255}},
        {"beyond the reach: clamped", {1.0f, 0.5f, 0.5f, 1.0f}, {255, 128, 255, 255}},
        {"still", {0.5f, 0.5f, 0.5f, 0.5f}, {128, 128, 0, 255}},
    };
    for (const Case& c : cases) {
        BenchTarget target(Width, 4, GL_RGBA);
        target.Bind();
        target.Clear(0, 0, 0, 0);
        shaders->UseProgram(motionBlur->VelocityProgram());
        const MotionBlurRenderer::Uniforms& u = motionBlur->VelocityUniforms();
        float matrix[16];
        SetOrthographicViewport(Width, 4, Width, 4, 1.0f, matrix);
        glUniformMatrix4fv(u.clipMatrix, 1, GL_FALSE, matrix);
        glUniform1f(u.maxVelocityVectorLength, 300.0f);
        glUniform2f(u.viewportDims, float(Width), 4.0f);
        glUniform1i(u.useTexture, 0);
        const float w = Width;
        const float quad[8] = {0, 0, w, 0, 0, 4, w, 4};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glVertexAttrib4fv(3, c.colour.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        shaders->Unbind();
        target.Unbind();
        EXPECT_PIXEL_NEAR(target.Read(), 8, 2, c.expected, 1) << c.name;
    }
}

TEST_F(MotionBlur, BlurAlongTheVelocity) {
    // A full length of 4 px along +x: the half length 2 gives taps at -2, -1, 0 and 1, so pixel x
    // averages ramp texels x - 2 .. x + 1: (x - 0.5) / 16 inside the picture.
    const std::vector<float> row = BlurPass(Velocities(1, 0, 4), 0);
    EXPECT_NEAR(row[8], 7.5f / 16, 1e-4f);
    EXPECT_NEAR(row[5], 4.5f / 16, 1e-4f);
    // Near the left edge the taps are clamped one texel inside, so column 0 is never read.
    EXPECT_NEAR(row[1], (1 + 1 + 1 + 2) / 4.0f / 16, 1e-4f);
    EXPECT_EQ(BlurPass(Velocities(1, 0, 4), 1)[8], 0.0f) << "nothing left for a second pass";

    // A 300 px motion takes three passes of 100 samples whose weights sum to one: a uniform column
    // comes back unchanged, each pass bringing a third.
    float sum = 0.0f;
    for (int pass = 0; pass < 3; ++pass) {
        const float part = BlurPass(Velocities(0, 1, 300), float(pass))[8];
        EXPECT_NEAR(part, 8.0f / 16 / 3, 1e-4f) << pass;
        sum += part;
    }
    EXPECT_NEAR(sum, 8.0f / 16, 1e-4f);
    EXPECT_EQ(BlurPass(Velocities(0, 1, 300), 3)[8], 0.0f);

    // A still pixel passes through in pass 0 and is discarded afterwards.
    EXPECT_NEAR(BlurPass(Velocities(0, 0, 0), 0)[8], 8.0f / 16, 1e-5f);
    EXPECT_EQ(BlurPass(Velocities(0, 0, 0), 1)[8], 0.0f);
}

TEST_F(MotionBlur, AverageVelocityOfTheNeighbours) {
    // Uniform velocities average to themselves: the result is the blur of a 3 x 4 mean of the ramp,
    // which on a linear ramp is the ramp's value.
    EXPECT_NEAR(BlurPass(Velocities(1, 0, 4), 0, 1.0f)[8], 7.5f / 16, 2e-3f);
    // A still pixel whose neighbours are all still keeps its own (zero) velocity.
    EXPECT_NEAR(BlurPass(Velocities(0, 0, 0), 0, 1.0f)[8], 8.0f / 16, 1e-5f);
}

// One decoded 1920 x 1080 frame (8-bit B, G, R, A rows, as the read-ahead hands it over) into a
// 1920 x 1088 texture and drawn once into the preview target, finished, on llvmpipe. The figures to
// read are the ratios within one run:
//   EngineUpload: the engine's texture cache hands out a texture and uploads the picture into it
//     (ResourceCacheManager::CreateTexture with pixels), as the video material does for every frame;
//   SubImageUpload: glTexSubImage2D from the picture straight into a kept texture;
//   PixelBufferUpload: the picture copied into a mapped pixel-unpack buffer (orphaned first, so the
//     copy never waits for the previous frame), then glTexSubImage2D from the buffer;
//   DrawOnly: the draw of a texture uploaded before, the floor the three share.
// A decoded 4:2:0 picture (the decoder's planes) on its two ways in, as an export's bound frame takes
// it, each with the same draw after it; real and process CPU time (llvmpipe's threads included):
//   PackedFrameIn/0, /1 and /2: converted to B, G, R, A rows by the readers' converter (libswscale)
//     and uploaded into a frame-sized texture (the packed way): its rows reversed into a texture
//     stored in RGB order (/0, the bound frame's way before), its rows reversed into one stored in
//     the frame's own order (/1, the frame bound as the source now), its rows as they came into one
//     stored in the frame's order (/2, the frame the video material draws flipped, only read);
//   BarePackedFrameIn/0, /1 and /2: the same conversion, reversal and sub-image upload into a kept
//     texture of the same storage, no engine in between;
//   PlaneFrameIn: its three planes uploaded as one-channel textures and converted by the engine's
//     plane draw into a frame-sized texture (PlanePictureDraw);
//   BarePlaneFrameIn: the same three uploads into kept textures and the same conversion by a bare
//     program of the same arithmetic into a kept texture, no engine in between;
//   PackedConversionOnly: libswscale's conversion alone, the CPU share the plane way saves.
// Each iteration then draws the texture over the whole target, so a path that defers its work to
// the first draw pays for it here too.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_upload

#include "GlBenchmarkMain.h"

#include <caches/ResourceCacheManager.h>
#include <codec/PicturePlanes.h>
#include <core/PlanePictures.h>
#include <core/RenderHelpers.h>
#include <core/Renderer.h>
#include <core/ShaderManager.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgram.h>

#include <project/Project.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;

namespace {

constexpr int kTargetWidth = 1920;
constexpr int kTargetHeight = 1088;
constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr std::size_t kFrameBytes = std::size_t(kFrameWidth) * kFrameHeight * 4;

// The bare conversion: the plane draw's arithmetic, with nothing around it.
const char* const kBareVertex = "in vec4 in_Position;\n"
                                "void main() { gl_Position = in_Position; }";
const char* const kBareFragment =
    "uniform sampler2D y, cb, cr;\n"
    "uniform ivec2 lw;\n"
    "uniform ivec4 cw;\n"
    "uniform int lastRow;\n"
    "void main() {\n"
    "  ivec2 p = ivec2(gl_FragCoord.xy); p.y = lastRow - p.y; ivec2 c = p >> 1;\n"
    "  int l = (((int(texelFetch(y, p, 0).r * 255.0 + 0.5) << 3) - lw.y) * lw.x) >> 16;\n"
    "  int u = (int(texelFetch(cb, c, 0).r * 255.0 + 0.5) << 3) - 1024;\n"
    "  int v = (int(texelFetch(cr, c, 0).r * 255.0 + 0.5) << 3) - 1024;\n"
    "  ivec3 rgb = ivec3(l + ((v * cw.x) >> 16), l + ((u * cw.z) >> 16) + ((v * cw.w) >> 16), l + ((u * "
    "cw.y) >> 16));\n"
    "  gl_FragColor = vec4(vec3(clamp(rgb, 0, 255)) / 255.0, 1.0);\n"
    "}";

struct Fixture {
    std::unique_ptr<Renderer> renderer;
    std::vector<std::uint8_t> picture;
    KtTexturePtr kept;
    GLuint pixelBuffer = 0;
    // A decoded 4:2:0 picture, its planes as the decoder hands them (rows padded), and the ways in.
    codec::FramePtr decoded = codec::MakeFrame();
    codec::PicturePlanes decodedPlanes;
    kstw::media::KtFramePlanes planes;
    codec::PictureConverter converter;
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> reversed;
    std::unique_ptr<PlanePictureDraw> planeDraw;
    KtShaderProgramPtr bareProgram;
    KtTexturePtr barePlanes[3];
    KtTexturePtr bareTarget;
    KtFrameBufferPtr bareFrameBuffer;

    Fixture() : picture(kFrameBytes), packed(kFrameBytes), reversed(kFrameBytes) {
        auto project = std::make_shared<oxel::project::Project>();
        renderer = std::make_unique<Renderer>(50, project, kTargetWidth, kTargetHeight, 1000, nullptr, L"",
                                              false, 100, 70, 128, 500);
        for (std::size_t i = 0; i < picture.size(); ++i)
            picture[i] = std::uint8_t(i * 7 + (i >> 12));
        kept = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA8, kFrameWidth, kFrameHeight, GL_BGRA,
                                           GL_UNSIGNED_BYTE, GL_LINEAR);
        glGenBuffers(1, &pixelBuffer);

        decoded->format = AV_PIX_FMT_YUV420P;
        decoded->width = kFrameWidth;
        decoded->height = kFrameHeight;
        decoded->color_range = AVCOL_RANGE_MPEG;
        if (av_frame_get_buffer(decoded.get(), 0) < 0)
            throw std::runtime_error("no decoded picture");
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? kFrameHeight : kFrameHeight / 2;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < decoded->linesize[plane]; ++x)
                    decoded->data[plane][std::size_t(y) * decoded->linesize[plane] + x] =
                        std::uint8_t(16 + (x * (plane + 3) + y * 5) % 220);
        }
        if (!codec::PlanesOf(*decoded, decodedPlanes))
            throw std::runtime_error("no planes");
        planes.width = decodedPlanes.width;
        planes.height = decodedPlanes.height;
        planes.chromaShiftX = decodedPlanes.chromaShiftX;
        planes.chromaShiftY = decodedPlanes.chromaShiftY;
        planes.data = decodedPlanes.data;
        planes.stride = decodedPlanes.stride;
        planes.weights = decodedPlanes.weights;
        planes.owner = decodedPlanes.owner;
        planeDraw = std::make_unique<PlanePictureDraw>(false);

        bareProgram = std::make_shared<KtShaderProgram>(kBareVertex, kBareFragment, false);
        bareProgram->BindAttribLocation(0, "in_Position");
        bareProgram->Link(false);
        bareProgram->Use();
        glUniform1i(bareProgram->GetUniformLocation("y"), 0);
        glUniform1i(bareProgram->GetUniformLocation("cb"), 1);
        glUniform1i(bareProgram->GetUniformLocation("cr"), 2);
        glUniform2i(bareProgram->GetUniformLocation("lw"), planes.weights[0], planes.weights[1]);
        glUniform4i(bareProgram->GetUniformLocation("cw"), planes.weights[2], planes.weights[3],
                    planes.weights[4], planes.weights[5]);
        glUniform1i(bareProgram->GetUniformLocation("lastRow"), kFrameHeight - 1);
        glUseProgram(0);
        for (int plane = 0; plane < 3; ++plane)
            barePlanes[plane] = std::make_shared<KtTexture>(
                GL_TEXTURE_2D, GL_R8, plane == 0 ? kFrameWidth : kFrameWidth / 2,
                plane == 0 ? kFrameHeight : kFrameHeight / 2, GL_RED, GL_UNSIGNED_BYTE, GL_NEAREST);
        bareTarget = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA8, kFrameWidth, kFrameHeight, GL_RGBA,
                                                 GL_UNSIGNED_BYTE, GL_LINEAR);
        bareFrameBuffer = std::make_shared<KtFrameBuffer>();
    }
    ~Fixture() {
        bareFrameBuffer.reset();
        bareTarget.reset();
        for (KtTexturePtr& plane : barePlanes)
            plane.reset();
        bareProgram.reset();
        planeDraw.reset();
        glDeleteBuffers(1, &pixelBuffer);
        kept.reset();
        renderer.reset();
    }

    // The texture over the whole preview target, then everything finished.
    void Draw(const KtTexture& texture) {
        PingPong& pingPong = *renderer->pingPong;
        float projection[16];
        pingPong.Bind();
        SetOrthographicViewport(kTargetWidth, kTargetHeight, kTargetWidth, kTargetHeight, 1.0f, projection);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture.Id());
        renderer->shaderManager->UseTableProgram(KtShaderProgramTable::TextureRGBA, projection, GL_TEXTURE0,
                                                 0, 0);
        static const float strip[16] = {
            0, 0, 0, 0, kTargetWidth, 0, 1, 0, 0, kTargetHeight, 0, 1, kTargetWidth, kTargetHeight, 1, 1};
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, strip);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, strip + 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(8);
        renderer->shaderManager->ReleaseProgram();
        glBindTexture(GL_TEXTURE_2D, 0);
        pingPong.Unbind();
        glFinish();
    }
};

std::unique_ptr<Fixture>& FixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

void EngineUpload(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    for (auto _ : state) {
        const KtTexturePtr texture = f.renderer->resourceCaches->CreateTexture(
            kFrameWidth, kFrameHeight, GL_RGBA8, 0, GL_BGRA, GL_UNSIGNED_BYTE, f.picture.data(), 1);
        f.Draw(*texture);
    }
}

void SubImageUpload(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    for (auto _ : state) {
        glBindTexture(GL_TEXTURE_2D, f.kept->Id());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFrameWidth, kFrameHeight, GL_BGRA, GL_UNSIGNED_BYTE,
                        f.picture.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        f.Draw(*f.kept);
    }
}

void PixelBufferUpload(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    for (auto _ : state) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, f.pixelBuffer);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(kFrameBytes), nullptr, GL_STREAM_DRAW);
        void* mapped = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
        if (!mapped) {
            state.SkipWithError("the pixel buffer cannot be mapped");
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
            return;
        }
        std::memcpy(mapped, f.picture.data(), kFrameBytes);
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        glBindTexture(GL_TEXTURE_2D, f.kept->Id());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFrameWidth, kFrameHeight, GL_BGRA, GL_UNSIGNED_BYTE,
                        nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        f.Draw(*f.kept);
    }
}

void DrawOnly(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    for (auto _ : state)
        f.Draw(*f.kept);
}

// The internal format of the textures the renderer draws frames into.
GLint FrameFormat(const Fixture& f) {
    return f.renderer->pingPong->Source()->Texture()->InternalFormat();
}

// Arg 0: rows reversed, into a texture stored in RGB order (the bytes reordered by the upload);
// arg 1: rows reversed, into one stored in the frame's own byte order; arg 2: rows as they came,
// into one stored in the frame's order.
void PackedFrameIn(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    const bool inPixelOrder = state.range(0) != 0;
    const bool reverse = state.range(0) != 2;
    const codec::PictureTarget target{f.packed.data(), kFrameWidth * 4, kFrameWidth, kFrameHeight,
                                      codec::PixelLayout::BGRA};
    const std::size_t row = std::size_t(kFrameWidth) * 4;
    for (auto _ : state) {
        if (!f.converter.Convert(*f.decoded, target)) {
            state.SkipWithError("the converter failed");
            return;
        }
        if (reverse)
            for (int y = 0; y < kFrameHeight; ++y)
                std::memcpy(f.reversed.data() + std::size_t(kFrameHeight - 1 - y) * row,
                            f.packed.data() + std::size_t(y) * row, row);
        const KtTexturePtr texture = f.renderer->resourceCaches->CreateFrameTexture(
            kFrameWidth, kFrameHeight, FrameFormat(f), GL_BGRA, GL_UNSIGNED_BYTE,
            reverse ? f.reversed.data() : f.packed.data(), 1, inPixelOrder);
        f.Draw(*texture);
    }
}

// PackedFrameIn's work on kept textures of the same two storages, through GL alone.
void BarePackedFrameIn(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    const bool inPixelOrder = state.range(0) != 0;
    const bool reverse = state.range(0) != 2;
    const KtTexture texture(GL_TEXTURE_2D, FrameFormat(f), kFrameWidth, kFrameHeight,
                            inPixelOrder ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
    const codec::PictureTarget target{f.packed.data(), kFrameWidth * 4, kFrameWidth, kFrameHeight,
                                      codec::PixelLayout::BGRA};
    const std::size_t row = std::size_t(kFrameWidth) * 4;
    for (auto _ : state) {
        if (!f.converter.Convert(*f.decoded, target)) {
            state.SkipWithError("the converter failed");
            return;
        }
        if (reverse)
            for (int y = 0; y < kFrameHeight; ++y)
                std::memcpy(f.reversed.data() + std::size_t(kFrameHeight - 1 - y) * row,
                            f.packed.data() + std::size_t(y) * row, row);
        glBindTexture(GL_TEXTURE_2D, texture.Id());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFrameWidth, kFrameHeight, GL_BGRA, GL_UNSIGNED_BYTE,
                        reverse ? f.reversed.data() : f.packed.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        f.Draw(texture);
    }
}

void PlaneFrameIn(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    for (auto _ : state) {
        const KtTexturePtr texture = f.renderer->resourceCaches->CreateTexture(
            kFrameWidth, kFrameHeight, FrameFormat(f), 1, GL_BGRA, GL_UNSIGNED_BYTE, nullptr, 1);
        f.planeDraw->Draw(f.planes, texture, false, *f.renderer->resourceCaches, *f.renderer->shaderManager);
        f.Draw(*texture);
    }
}

void BarePlaneFrameIn(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    static const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    for (auto _ : state) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int plane = 0; plane < 3; ++plane) {
            glActiveTexture(GL_TEXTURE0 + plane);
            glBindTexture(GL_TEXTURE_2D, f.barePlanes[plane]->Id());
            glPixelStorei(GL_UNPACK_ROW_LENGTH, f.planes.stride[plane]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, f.barePlanes[plane]->Width(),
                            f.barePlanes[plane]->Height(), GL_RED, GL_UNSIGNED_BYTE, f.planes.data[plane]);
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        f.bareFrameBuffer->Bind();
        f.bareFrameBuffer->AttachTexture(f.bareTarget, GL_COLOR_ATTACHMENT0_EXT);
        glViewport(0, 0, kFrameWidth, kFrameHeight);
        f.bareProgram->Use();
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glUseProgram(0);
        f.bareFrameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        for (int plane = 2; plane >= 0; --plane) {
            glActiveTexture(GL_TEXTURE0 + plane);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        f.Draw(*f.bareTarget);
    }
}

// DrawOnly timed as the four ways in are, llvmpipe's threads included.
void DrawOnlyAllThreads(benchmark::State& state) {
    DrawOnly(state);
}

void PackedConversionOnly(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    const codec::PictureTarget target{f.packed.data(), kFrameWidth * 4, kFrameWidth, kFrameHeight,
                                      codec::PixelLayout::BGRA};
    for (auto _ : state)
        if (!f.converter.Convert(*f.decoded, target)) {
            state.SkipWithError("the converter failed");
            return;
        }
}

// Interleaved, so that every path sees the same machine load.
BENCHMARK(EngineUpload)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(SubImageUpload)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PixelBufferUpload)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(DrawOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PackedFrameIn)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BarePackedFrameIn)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(PlaneFrameIn)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BarePlaneFrameIn)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(DrawOnlyAllThreads)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(PackedConversionOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_upload", FixtureSlot());
}

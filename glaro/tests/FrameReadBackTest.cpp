// The export's pipelined frame render: frames started into the read-back ring and finished one
// frame late give, byte for byte, what RenderFrame gives for each channel order, depth and buffer
// size; the ring refuses a frame beyond its depth and a finish with nothing started; an empty
// timeline's frame leaves the buffer as it was; and the GL state is left at rest.

#include "EngineTestSupport.h"
#include "FreedHeapBlocks.h"
#include "GlTest.h"
#include "GlTestContext.h"

#include <core/RenderSettings.h>
#include <core/Renderer.h>

#include <glaro/Glaro.h>

#include <glcontext/GlContext.h>
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/KeyFrame.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace oxel::glaro;

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 27;
constexpr int kFrames = 5;

class FrameReadBackTest : public glaro::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        own = glcontext::Current();
        project = std::make_shared<oxel::project::Project>();
        engine = enginetest::NewEngine(project);
        composition = oxel::project::CompositionAsset::Create(
            L"Shot", oxel::project::AudioVideoSettings::Preset_None, 50);
        composition->Settings().SetWidth(kWidth);
        composition->Settings().SetHeight(kHeight);
        composition->Settings().SetFrameRate(25);
        project->Assets().AddAsset(composition);
        // A blue solid over a red one, fading in over the first frames: every frame differs.
        for (const kcore::KtColorRGBA_32f colour :
             {kcore::KtColorRGBA_32f{1, 0, 0, 1}, kcore::KtColorRGBA_32f{0, 0, 1, 1}}) {
            auto solid = oxel::project::SolidAsset::Create(L"Solid", colour, kWidth, kHeight,
                                                           oxel::project::PAR_Square);
            project->Assets().AddAsset(solid);
            auto layer = oxel::project::AssetLayer::Create(solid);
            layer->SetParentComposition(composition);
            layer->SetStartFrame(0);
            layer->SetEndFrame(50);
            composition->InsertLayer(0, layer);
            if (colour.B > 0) {
                layer->Animation().AddKeyFrame(oxel::project::keys::kOpacity,
                                               oxel::project::KeyFrame(0, 0.0f));
                layer->Animation().AddKeyFrame(oxel::project::keys::kOpacity,
                                               oxel::project::KeyFrame((kFrames - 1) * 1000 / 25, 100.0f));
            }
        }
        // A green strip along one edge, so that a frame read upside down differs from the frame.
        auto strip = oxel::project::SolidAsset::Create(L"Strip", kcore::KtColorRGBA_32f{0, 1, 0, 1}, kWidth,
                                                       6, oxel::project::PAR_Square);
        project->Assets().AddAsset(strip);
        auto edge = oxel::project::AssetLayer::Create(strip);
        edge->SetParentComposition(composition);
        edge->SetStartFrame(0);
        edge->SetEndFrame(50);
        edge->Animation().AddKeyFrame(
            oxel::project::keys::kPosition,
            oxel::project::KeyFrame(0, kcore::matl::KtPoint3_32f(0.0f, 10.0f, 0.0f)));
        composition->InsertLayer(0, edge);
    }
    void TearDown() override {
        glcontext::MakeCurrent(own);
        engine.reset();
        glaro::testing::MakeTestContextCurrent();
        GlTest::TearDown();
    }

    glcontext::ContextHandle own;
    std::shared_ptr<oxel::project::Project> project;
    oxel::project::CompositionAssetPtr composition;
    GlaroPtr engine;
};

TEST_F(FrameReadBackTest, FramesFinishedOneLateAreThoseRenderFrameGives) {
    struct Case {
        const char* name;
        std::int32_t bpc;
        kstw::media::KtChannelOrder order;
        std::uint32_t channels;
        std::uint32_t valueSize; // bytes a channel value takes in the buffer
        std::uint32_t shortBy;   // channel values the buffer is short of a whole frame
    };
    const Case cases[] = {
        {"8-bit BGR, as the movie writers take it", 1000, kstw::media::BGR, 3, 1, 0},
        {"8-bit RGB", 1000, kstw::media::RGB, 3, 1, 0},
        {"8-bit BGRA", 1000, kstw::media::BGRA, 4, 1, 0},
        {"float BGRA, as the EXR writer takes it", 1001, kstw::media::BGRA, 4, 4, 0},
        {"8-bit BGR into a buffer short of ten pixels and a half", 1000, kstw::media::BGR, 3, 1, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t values = kWidth * kHeight * c.channels - c.shortBy;
        // Two values of slack past `values`, which neither path may touch.
        const std::size_t bytes = (std::size_t(values) + 2) * c.valueSize;
        engine->BeginExport();
        std::vector<std::vector<std::uint8_t>> reference(kFrames, std::vector<std::uint8_t>(bytes, 0xEE));
        for (int f = 0; f < kFrames; ++f)
            engine->RenderFrame(composition, f, c.bpc, c.order, ScaleFit, AspectSquare, kWidth, kHeight,
                                values, reference[f].data());
        // The frames copied upside down into an output texture and read from there, as every frame
        // was before 8-bit ones of the output's size were read from their own texture.
        lib::RenderSettings& settings = *GlaroTestAccess::TheRenderer(*engine).renderSettings;
        settings.readFramesInPlace = false;
        std::vector<std::vector<std::uint8_t>> copied(kFrames, std::vector<std::uint8_t>(bytes, 0xEE));
        for (int f = 0; f < kFrames; ++f)
            engine->RenderFrame(composition, f, c.bpc, c.order, ScaleFit, AspectSquare, kWidth, kHeight,
                                values, copied[f].data());
        settings.readFramesInPlace = true;
        const std::size_t rowBytes = std::size_t(kWidth) * c.channels * c.valueSize;
        EXPECT_NE(std::vector<std::uint8_t>(copied[0].begin(), copied[0].begin() + rowBytes),
                  std::vector<std::uint8_t>(copied[0].begin() + rowBytes * (kHeight - 1),
                                            copied[0].begin() + rowBytes * kHeight));
        FrameReadBack ring(2);
        std::vector<std::vector<std::uint8_t>> pipelined(kFrames, std::vector<std::uint8_t>(bytes, 0xEE));
        for (int f = 0; f <= kFrames; ++f) {
            if (f < kFrames)
                engine->StartRenderFrame(composition, f, c.bpc, c.order, ScaleFit, AspectSquare, kWidth,
                                         kHeight, ring);
            if (f > 0)
                engine->FinishRenderFrame(ring, values, pipelined[f - 1].data());
        }
        EXPECT_EQ(ring.Pending(), 0);
        engine->ReleaseReadBack(ring);
        engine->EndExport();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_NE(reference.front(), reference.back());
        for (int f = 0; f < kFrames; ++f) {
            EXPECT_EQ(pipelined[f], reference[f]) << "frame " << f;
            EXPECT_EQ(reference[f], copied[f]) << "frame " << f;
        }
        // The red solid is opaque under the fading blue one: a float frame is opaque to its edges,
        // whatever the frame before left in the engine's targets.
        if (c.bpc == 1001)
            for (int f = 0; f < kFrames; ++f) {
                std::vector<float> values(kWidth * kHeight * 4);
                std::memcpy(values.data(), reference[f].data(), values.size() * sizeof(float));
                for (std::size_t p = 0; p < values.size() / 4; ++p)
                    ASSERT_EQ(values[p * 4 + 3], 1.0f) << "frame " << f << ", row " << p / kWidth;
            }
        EXPECT_EQ(reference.back()[bytes - 1], 0xEE);
    }
}

// The first frame of an export compiles its programs' variants on the engine's thread, and what was
// freed before it is given back once the frame is read; the frames after it do not trim again.
TEST_F(FrameReadBackTest, AnExportsFirstFrameGivesBackTheMemoryFreedBeforeItAndTheNextDoNot) {
    if (!glaro::testing::FreedHeapBlocks::kTrimmedByTheCLibrary)
        GTEST_SKIP() << "the sanitizer's heap is not the one the export trims";
    engine->BeginExport();
    FrameReadBack ring(1);
    std::vector<std::uint8_t> frame(kWidth * kHeight * 3, 0xEE);
    const auto residentAroundAFrame = [&](int f) {
        const glaro::testing::FreedHeapBlocks blocks;
        const std::size_t freed = blocks.ResidentBytes();
        engine->StartRenderFrame(composition, f, 1000, kstw::media::BGR, ScaleFit, AspectSquare, kWidth,
                                 kHeight, ring);
        engine->FinishRenderFrame(ring, static_cast<std::uint32_t>(frame.size()), frame.data());
        return std::pair{freed, blocks.ResidentBytes()};
    };
    const auto [freedFirst, afterFirst] = residentAroundAFrame(0);
    const auto [freedSecond, afterSecond] = residentAroundAFrame(1);
    engine->ReleaseReadBack(ring);
    engine->EndExport();
    constexpr std::size_t half = glaro::testing::FreedHeapBlocks::kBytes / 2;
    EXPECT_GT(freedFirst, half);
    EXPECT_LT(afterFirst, freedFirst / 4)
        << "resident before " << freedFirst / 1024 << " KiB, after " << afterFirst / 1024 << " KiB";
    EXPECT_GT(afterSecond, half) << "resident before " << freedSecond / 1024 << " KiB, after "
                                 << afterSecond / 1024 << " KiB";
}

TEST_F(FrameReadBackTest, TheRingHoldsItsDepthAndAnEmptyTimelinesFrameLeavesTheBufferAsItWas) {
    engine->BeginExport();
    FrameReadBack ring(1);
    EXPECT_THROW(engine->FinishRenderFrame(ring, 0, nullptr), std::logic_error);
    engine->StartRenderFrame(composition, 0, 1000, kstw::media::BGR, ScaleFit, AspectSquare, kWidth, kHeight,
                             ring);
    EXPECT_THROW(engine->StartRenderFrame(composition, 1, 1000, kstw::media::BGR, ScaleFit, AspectSquare,
                                          kWidth, kHeight, ring),
                 std::logic_error);
    EXPECT_EQ(ring.Pending(), 1);
    std::vector<std::uint8_t> frame(kWidth * kHeight * 3, 0xEE);
    engine->FinishRenderFrame(ring, static_cast<std::uint32_t>(frame.size()), frame.data());
    EXPECT_NE(frame[0], 0xEE);

    auto empty = oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, 10);
    empty->Settings().SetWidth(0);
    empty->Settings().SetHeight(0);
    engine->StartRenderFrame(empty, 0, 1000, kstw::media::BGR, ScaleFit, AspectSquare, kWidth, kHeight, ring);
    EXPECT_EQ(ring.Pending(), 1);
    std::fill(frame.begin(), frame.end(), std::uint8_t(0xEE));
    engine->FinishRenderFrame(ring, static_cast<std::uint32_t>(frame.size()), frame.data());
    EXPECT_EQ(frame, std::vector<std::uint8_t>(frame.size(), 0xEE));
    engine->ReleaseReadBack(ring);
    engine->EndExport();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace

// An editor-sequence frame inside a transition rendered by the engine with a real module through
// the real host: the engine's arguments must reach the module so that it mixes the two clips by
// the transition's progress, and every texture lent during the call goes back.

#include "TestSequence.h"

#include <plugintest/TransitionTestSupport.h>

#include <core/Renderer.h>
#include <scene/EditorSequenceMaterial.h>

using namespace oxel::plugintest;
using namespace oxel::project;

TEST_F(TransitionTest, ASequenceFrameInsideACrossDissolveMixesTheClipsByItsProgress) {
    const auto plugin = host.VideoTransition(L"Cross Dissolve");
    ASSERT_TRUE(plugin);
    oxel::glaro::lib::Renderer& renderer = host.Renderer();
    const std::shared_ptr<Project> project = renderer.project;
    const ::glaro::testing::TwoClipSequence clips(*project, 64, 32);
    // 20 frames around the cut at 50: frame 45 lies 5 frames (200 of 800 ms) into it.
    clips.Join(host.NewTransition(plugin));

    const auto scene = oxel::glaro::lib::EditorSequenceMaterial::Create(clips.sequence, project, 25.0, 45, 0,
                                                                        renderer.renderSettings, 0);
    ASSERT_EQ(scene->trackEntries.size(), 1u);
    ASSERT_EQ(scene->trackEntries[0]->layerCount, 2);
    const auto list = ::glaro::testing::SceneList(scene);
    const std::vector<std::uint32_t> lentBefore = host.LentTextures();
    renderer.pingPong->Bind();
    ASSERT_EQ(scene->Render(oxel::glaro::lib::Canvas::Create(64, 32, 1000), {list}, 0, nullptr, renderer, 3,
                            1.0f, oxel::glaro::lib::LightList(), nullptr),
              0);
    EXPECT_EQ(host.LentTextures(), lentBefore);

    const ::glaro::testing::ImageRGBA8 frame =
        ::glaro::testing::ReadTexture(*renderer.pingPong->Source()->Texture());
    renderer.pingPong->Unbind();
    EXPECT_PIXEL_NEAR(frame, 10, 10, {191, 0, 64, 255}, 2);
    EXPECT_PIXEL_NEAR(frame, 60, 30, {191, 0, 64, 255}, 2);
}

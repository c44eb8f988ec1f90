// An editor-sequence frame inside a transition rendered by the engine with a real module through
// the real host: the engine's arguments must reach the module so that it mixes the two clips by
// the transition's progress, and every texture lent during the call goes back.

#include "TransitionTestSupport.h"

#include <glaro/lib/EditorSequenceMaterial.h>
#include <glaro/lib/Renderer.h>

#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/EditorSequence.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>

using namespace oxel::plugintest;
using namespace oxel::project;

TEST_F(TransitionTest, ASequenceFrameInsideACrossDissolveMixesTheClipsByItsProgress) {
    const auto plugin = host.VideoTransition(L"Cross Dissolve");
    ASSERT_TRUE(plugin);
    oxel::glaro::lib::Renderer& renderer = host.Renderer();
    const std::shared_ptr<Project> project = renderer.project;
    auto sequence = EditorSequence::Create(AudioVideoSettings::Preset_None, 200);
    sequence->Settings().SetWidth(64);
    sequence->Settings().SetHeight(32);
    sequence->Settings().SetFrameRate(25.0);
    project->SetSequence(sequence);
    const VideoTrackPtr& track = sequence->VideoTracks()[0];
    VisualObjectPtr clips[2];
    const kcore::KtColorRGBA_32f colours[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 2; ++i) {
        const auto solid = SolidAsset::Create(L"Solid", colours[i], 64, 32, PAR_Square);
        project->Assets().All().Append(solid);
        clips[i] = VisualObject::Create(solid, sequence);
        track->Objects().Insert(clips[i], 50 * i);
        clips[i]->SetEndFrame(50 * (i + 1));
        clips[i]->SetParentTrackID(track->ID());
    }
    // 20 frames around the cut at 50: frame 45 lies 5 frames (200 of 800 ms) into it.
    const auto transition = host.NewTransition(plugin);
    transition->SetRelativeStartFrame(-10);
    transition->SetLength(20);
    transition->SetFromObject(clips[0]->ID());
    transition->SetToObject(clips[1]->ID());
    clips[0]->SetOutgoingTransition(transition);
    clips[1]->SetIncomingTransition(transition);

    const auto scene = oxel::glaro::lib::EditorSequenceMaterial::Create(sequence, project, 25.0, 45, 0,
                                                                        renderer.renderSettings, 0);
    ASSERT_EQ(scene->trackEntries.size(), 1u);
    ASSERT_EQ(scene->trackEntries[0]->layerCount, 2);
    const std::vector<kcore::matl::KtPoint3_32f> corners{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const auto list = std::make_shared<oxel::glaro::lib::TriangleList>(
        0, oxel::glaro::lib::BuildLayerGeometry(0, corners, {}, {kcore::matl::KtMatrix44_32f()}, 0), 0,
        nullptr, scene, kcore::KtID(), std::make_shared<oxel::glaro::lib::MaterialProperties>(), false, true,
        false, 0, 0, false, nullptr, std::vector<oxel::glaro::lib::ClipPlanePtr>{});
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

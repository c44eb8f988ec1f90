#pragma once
// Editor sequences for the suites and benchmarks that render one: two solid clips either side of a
// cut, joined by a transition, the list that hands a sequence's scene to a frame render, and the
// fixed-pipeline cross-fade that stand-in transition plug-ins draw. Includes GLEW through the
// engine's GL table: keep Qt GL headers out of files that include this one.

#include <geometry/TriangleList.h>
#include <glaro/gl/GlApi.h>
#include <materials/AbstractMaterial.h>

#include <pluginapi/OxelTexture.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/Transition.h>
#include <project/VisualObject.h>

#include <kcore/matl/KtPoint.h>

#include <memory>
#include <vector>

namespace glaro::testing {

// A new sequence of that size and rate, made the project's.
inline oxel::project::EditorSequencePtr NewSequence(oxel::project::Project& project, int frames, int width,
                                                    int height, double rate) {
    auto sequence =
        oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, frames);
    sequence->Settings().SetWidth(width);
    sequence->Settings().SetHeight(height);
    sequence->Settings().SetFrameRate(rate);
    project.SetSequence(sequence);
    return sequence;
}

// The project's new 200-frame, 25 fps sequence with two solid clips of its size on the first video
// track: red over frames 0 to 50, blue over 50 to 100.
struct TwoClipSequence {
    TwoClipSequence(oxel::project::Project& project, int width, int height)
        : sequence(NewSequence(project, 200, width, height, 25.0)) {
        const oxel::project::VideoTrackPtr& track = sequence->VideoTracks()[0];
        const kcore::KtColorRGBA_32f colours[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
        for (int i = 0; i < 2; ++i) {
            const auto solid = oxel::project::SolidAsset::Create(L"Solid", colours[i], width, height,
                                                                 oxel::project::PAR_Square);
            project.Assets().AddAsset(solid);
            clips[i] = oxel::project::VisualObject::Create(solid, sequence);
            track->Objects().Insert(clips[i], 50 * i);
            clips[i]->SetEndFrame(50 * (i + 1));
            clips[i]->SetParentTrackID(track->ID());
        }
    }

    // The transition joins the clips over the 20 frames around the cut at 50.
    void Join(const oxel::project::TransitionPtr& transition) const {
        transition->SetRelativeStartFrame(-10);
        transition->SetLength(20);
        transition->SetFromObject(clips[0]->ID());
        transition->SetToObject(clips[1]->ID());
        clips[0]->SetOutgoingTransition(transition);
        clips[1]->SetIncomingTransition(transition);
    }

    oxel::project::EditorSequencePtr sequence;
    oxel::project::VisualObjectPtr clips[2];
};

// The unit-square layer list that hands the scene to a frame render.
inline oxel::glaro::lib::TriangleListPtr SceneList(const oxel::glaro::lib::AbstractMaterialPtr& scene) {
    using namespace oxel::glaro::lib;
    const std::vector<kcore::matl::KtPoint3_32f> corners{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    return std::make_shared<TriangleList>(
        TriangleList::LayerKind, BuildLayerGeometry(0, corners, {}, {kcore::matl::KtMatrix44_32f()}, 0), 0,
        nullptr, scene, kcore::KtID(), std::make_shared<MaterialProperties>(), false, true, false, 0, 0,
        false, nullptr, std::vector<ClipPlanePtr>{});
}

// target = outgoing x (1 - p) + incoming x p on premultiplied pictures, through the fixed pipeline
// into the bound target. Both matrices are left at identity and the colour at white.
inline void DrawCrossFade(const tagOxelTexture& outgoing, const tagOxelTexture& incoming,
                          const tagOxelTexture& target, float p) {
    const auto quad = [](const tagOxelTexture& texture, float weight) {
        glBindTexture(GL_TEXTURE_2D, texture.name);
        glColor4f(weight, weight, weight, weight);
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2f(texture.sMin, texture.tMin);
        glVertex2f(-1, -1);
        glTexCoord2f(texture.sMax, texture.tMin);
        glVertex2f(1, -1);
        glTexCoord2f(texture.sMin, texture.tMax);
        glVertex2f(-1, 1);
        glTexCoord2f(texture.sMax, texture.tMax);
        glVertex2f(1, 1);
        glEnd();
    };
    glViewport(0, 0, target.width, target.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    quad(outgoing, 1.0f - p);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    quad(incoming, p);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
}

} // namespace glaro::testing

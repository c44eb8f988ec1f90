// An editor-sequence frame on llvmpipe against bare GL in the same run; the figure to read is the
// ratio:
//   CrossFadeFrame / BareQuads: a 1920 x 1080 sequence at a frame inside a cross-fade between two
//     solid clips (the scene built for the frame, both clips drawn into their canvases, the
//     transition's plug-in mixing them, the mix composited into the frame), against the two
//     textured quads the mix needs at the least, drawn with one program into a 1920 x 1088 target.
// The plug-in is a small cross-fade of its own (two modulated quads), standing in for a module.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_sequence

#include "BareQuad.h"
#include "GlBenchmarkMain.h"

#include <glaro/gl/GlApi.h>
#include <glaro/lib/EditorSequenceMaterial.h>
#include <glaro/lib/Renderer.h>

#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/EditorSequence.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <project/testing/FakePlugin.h>

#include <benchmark/benchmark.h>

#include <memory>

using namespace oxel::glaro::lib;
using namespace oxel::project;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// out = outgoing x (1 - p) + incoming x p, through the fixed pipeline into the bound target.
class CrossFade : public testsupport::BasicFakePlugin<AbstractPluginVideoTransition> {
public:
    CrossFade() : BasicFakePlugin(AbstractPlugin::TypeVideoTransition) {}
    int Render(Transition*, Renderer*, unsigned int, int, int, const tagOxelTexture& outgoing,
               const tagOxelTexture& incoming, const tagOxelTexture& target, int, int, float, float, float*,
               float*, int time, int start, int, int end) override {
        ++calls;
        const float p = float(time - start) / float(end - start);
        glViewport(0, 0, target.width, target.height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        Quad(outgoing, 1.0f - p);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        Quad(incoming, p);
        glDisable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        return 0;
    }

    int calls = 0;

private:
    static void Quad(const tagOxelTexture& texture, float weight) {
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
    }
};

// A sequence of two solid clips joined by a 20-frame cross-fade around the cut at frame 50.
struct Fixture {
    Fixture() {
        project->Settings().SetColorBitDepth(BPC_8BitInteger);
        renderer = std::make_unique<Renderer>(50, project, kWidth, kHeight, 1000, nullptr, L"", false, 100,
                                              70, 128, 500);
        sequence = EditorSequence::Create(AudioVideoSettings::Preset_None, 200);
        sequence->Settings().SetWidth(kWidth);
        sequence->Settings().SetHeight(kHeight);
        sequence->Settings().SetFrameRate(25.0);
        project->SetSequence(sequence);
        const VideoTrackPtr& track = sequence->VideoTracks()[0];
        VisualObjectPtr clips[2];
        const kcore::KtColorRGBA_32f colours[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
        for (int i = 0; i < 2; ++i) {
            const auto solid = SolidAsset::Create(L"Solid", colours[i], kWidth, kHeight, PAR_Square);
            project->Assets().All().Append(solid);
            clips[i] = VisualObject::Create(solid, sequence);
            track->Objects().Insert(clips[i], 50 * i);
            clips[i]->SetEndFrame(50 * (i + 1));
            clips[i]->SetParentTrackID(track->ID());
        }
        transition = Transition::Create(plugin);
        transition->SetRelativeStartFrame(-10);
        transition->SetLength(20);
        transition->SetFromObject(clips[0]->ID());
        transition->SetToObject(clips[1]->ID());
        clips[0]->SetOutgoingTransition(transition);
        clips[1]->SetIncomingTransition(transition);
        sizeCanvas = Canvas::Create(kWidth, kHeight, 1000);
        source = Canvas::Create(kWidth, 1088, 1000);
        target = Canvas::Create(kWidth, 1088, 1000);
        glGenFramebuffersEXT(1, &frameBuffer);
    }
    ~Fixture() { glDeleteFramebuffersEXT(1, &frameBuffer); }

    std::shared_ptr<Project> project = std::make_shared<Project>();
    std::unique_ptr<Renderer> renderer;
    EditorSequencePtr sequence;
    std::shared_ptr<CrossFade> plugin = std::make_shared<CrossFade>();
    TransitionPtr transition;
    CanvasPtr sizeCanvas, source, target;
    GLuint frameBuffer = 0;
};

std::unique_ptr<Fixture>& FixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

void CrossFadeFrame(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    Renderer& renderer = *f.renderer;
    for (auto _ : state) {
        const auto scene =
            EditorSequenceMaterial::Create(f.sequence, f.project, 25.0, 52, 0, renderer.renderSettings, 0);
        const std::vector<kcore::matl::KtPoint3_32f> corners{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        const auto list = std::make_shared<TriangleList>(
            TriangleList::LayerKind, BuildLayerGeometry(0, corners, {}, {kcore::matl::KtMatrix44_32f()}, 0),
            0, nullptr, scene, kcore::KtID(), std::make_shared<MaterialProperties>(), false, true, false, 0,
            0, false, nullptr, std::vector<ClipPlanePtr>{});
        renderer.pingPong->Bind();
        scene->Render(f.sizeCanvas, {list}, 0, nullptr, renderer, 3, 1.0f, LightList(), nullptr);
        renderer.pingPong->Unbind();
        glFinish();
    }
    // One plug-in call per frame shows that the frame lies inside the transition.
    state.counters["plugin_calls_per_frame"] = double(f.plugin->calls) / double(state.iterations());
    f.plugin->calls = 0;
}

void BareQuads(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    const kcore::gl::KtShaderProgramTable& table = *f.renderer->shaderManager->ProgramTable();
    for (auto _ : state) {
        benchsupport::DrawBareQuad(table, f.frameBuffer, f.target->Texture()->Id(), f.source->Texture()->Id(),
                                   kWidth, 1088);
        benchsupport::DrawBareQuad(table, f.frameBuffer, f.target->Texture()->Id(), f.source->Texture()->Id(),
                                   kWidth, 1088);
    }
}

BENCHMARK(CrossFadeFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BareQuads)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_sequence", FixtureSlot());
}

// Making a composite shot of a clip: the new composite shot's format and layer, the clips that
// take the places of the clip and its partner with the same transitions, the attributes that move
// or stay, and one undo step that gives everything back.

#include "SequenceTestKit.h"

#include <sequence/SequenceTools.h>

#include <common/gl/EngineRecipe.h>
#include <common/gl/OxelRenderContext.h>
#include <model/DataType.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/SettingsMetaTypes.h>
#include <model/SignalSlotController.h>
#include <model/ValueMetaTypes.h>
#include <settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <QSignalSpy>

namespace seqtest {
namespace {

namespace tools = SequenceTools;
using kcore::matl::KtPoint3_32f;

// Tests change the sequence first, then call Start, Make and finally UndoRedo. The constructor
// doesn't call Start, so that each test can still set up its own case.
class CompositeShotTest : public SequenceFixture {
protected:
    // The values differ from the defaults and from each other, so a check can tell whether an
    // attribute moved, stayed or was mixed up with another.
    CompositeShotTest() {
        v->SetOpacity(50.0f);
        v->SetAnchorPoint({1.0f, 2.0f});
        v->SetPosition({3.0f, 4.0f});
        v->SetScaleX(150.0);
        v->SetScaleY(120.0);
        v->SetScaleLinked(false);
        v->SetRotation(0u, 30.0f);
        a->SetLevels(-6.0f);
        in = Join(nullptr, v, "In", 10, 0);
    }
    // Releasing the engine frees graphics resources, which needs their context to be current.
    // Tests that never made an engine skip this.
    ~CompositeShotTest() override {
        if (document->GetGlaro()) {
            document->GetRenderContext()->MakeCurrent();
            document->SetGlaro(nullptr);
        }
    }
    // Makes the composite shot of clip in one step and names what it made: "Shot", "N", "N2".
    project::SequenceObjectPtr Make(const project::SequenceObjectPtr& clip, int source, int attributes) {
        // Kept for UndoRedo, which therefore has to come after Make.
        before = Snapshot();
        const auto made = tools::MakeCompositeShot(model, clip, QStringLiteral("Shot"), source, attributes);
        // EXPECT with a plain return, because ASSERT can't be used in a function that returns a
        // value. Callers get null and have to check for it.
        EXPECT_TRUE(made);
        if (!made)
            return made;
        // Exactly one step is expected, so the history must hold no other step when Make is
        // called.
        EXPECT_EQ(History(), (QStringList{"Make Composite Shot *"}));
        shot = std::dynamic_pointer_cast<project::CompositionAsset>(made->Asset(project->Assets()));
        EXPECT_TRUE(shot);
        Name(shot->ID(), "Shot");
        Name(made->ID(), "N");
        // A partner that stayed keeps its name.
        if (!made->LinkedObjectID().IsNull() && names.count(made->LinkedObjectID()) == 0)
            Name(made->LinkedObjectID(), "N2");
        // A track made for the partner has no name yet. It gets its own one here, so that Track
        // can find its line.
        for (const auto& track : tools::AllTracks(model))
            if (names.count(track->ID()) == 0)
                Name(track->ID(), Narrow(track->Name()));
        return made;
    }
    // One undo gives back the sequence and the bin as they were; a redo makes it all again.
    void UndoRedo() {
        // Ends in the redone state, so tests that loop over cases undo once more before the next
        // one. The texts match only if the redo brings back the same IDs, since the names are tied
        // to them.
        const std::string after = Snapshot();
        Processor().Undo();
        EXPECT_EQ(Snapshot(), before);
        EXPECT_FALSE(project->Assets().GetByID(shot->ID()));
        Processor().Redo();
        EXPECT_EQ(Snapshot(), after);
    }
    // Gives the snapshot's line for one track without its line break, or an empty string when
    // there is no such line.
    std::string Track(const std::string& name) const {
        const std::string s = Snapshot();
        const auto at = s.find(name + ":");
        return at == std::string::npos ? std::string() : s.substr(at, s.find('\n', at) - at);
    }
    // Expects exactly one layer in the composite shot. The result is null if that layer is not one
    // that shows an asset.
    project::AssetLayerPtr Layer() const {
        EXPECT_EQ(shot->Layers().Count(), 1u);
        return std::dynamic_pointer_cast<project::AssetLayer>(shot->Layers().Front());
    }
    // T must be exactly the type that is stored, such as float for the opacity: boost::get doesn't
    // convert and throws on a mismatch.
    template <typename T> static T Static(const project::PropertyManager& properties, const char* key) {
        return boost::get<T>(properties.StaticValue(key));
    }

    project::TransitionPtr in;
    project::CompositionAssetPtr shot;
    std::string before;
};

TEST_F(CompositeShotTest, APairOfOneAssetBecomesAPairOfTheCompositeShotAndItsAttributesMoveToTheLayer) {
    Start();
    const auto made = Make(v, tools::FromEditorSequence, tools::MoveWithClip);
    ASSERT_TRUE(made && shot);
    // The sequence's format, the clip's length; the clip's place and its very transitions.
    const project::AudioVideoSettings& settings = shot->Settings();
    EXPECT_EQ(Narrow(shot->Name()), "Shot");
    EXPECT_EQ(settings.Width(), 1920);
    EXPECT_EQ(settings.Height(), 1080);
    EXPECT_EQ(settings.FrameRate(), 25.0);
    // The clip's 50 frames, not the length of the sequence.
    EXPECT_EQ(settings.FrameCount(), 50);
    // N stands where V stood but shows no +B, because the effect has moved into the composite
    // shot. Likewise N2 below has lost +E.
    EXPECT_EQ(Track("Video 1"),
              "Video 1: N[0,50) ~N2 <In(-->N 10@0) >T(N->W 10@-5) W[50,100) <T(N->W 10@-5)");
    EXPECT_EQ(Track("Audio 1"), "Audio 1: N2[0,50) ~N");
    // The same transition objects are attached to the new clip instead of being copied, so their
    // IDs survive.
    EXPECT_EQ(made->IncomingTransition(), in);
    EXPECT_EQ(made->OutgoingTransition(), t);
    EXPECT_EQ(made->Type(), project::ObjectType_Visual);
    EXPECT_EQ(made->AssetInstanceStart(), 0);

    // The layer shows the movie over the clip's frames and took both clips' attributes.
    const auto layer = Layer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Asset(project->Assets()), movie);
    EXPECT_EQ(layer->EndFrame(), 50);
    const project::PropertyManager& p = layer->Animation();
    EXPECT_EQ(Static<float>(p, project::keys::kOpacity), 50.0f);
    // The clip's points have two coordinates and the layer's three, so the third is filled with 0.
    EXPECT_EQ(Static<KtPoint3_32f>(p, project::keys::kAnchorPoint), KtPoint3_32f(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(Static<KtPoint3_32f>(p, project::keys::kPosition), KtPoint3_32f(3.0f, 4.0f, 0.0f));
    EXPECT_EQ(Static<project::Scale3D>(p, project::keys::kScale).X, 150.0);
    EXPECT_EQ(Static<project::Scale3D>(p, project::keys::kScale).Y, 120.0);
    EXPECT_FALSE(Static<bool>(p, project::keys::kScaleLinked));
    EXPECT_EQ(Static<float>(p, project::keys::kRotationZ), 30.0f);
    // This value comes from the audio partner: one layer takes the attributes of both clips.
    EXPECT_EQ(Static<float>(p, project::keys::kAudioLevel), -6.0f);
    ASSERT_EQ(layer->Effects().Count(), 2u);
    // The visual clip's effects come before those of its audio partner.
    EXPECT_EQ(Narrow(layer->Effects()[0]->Name()), "B");
    EXPECT_EQ(Narrow(layer->Effects()[1]->Name()), "E");
    for (const auto& effect : layer->Effects()) {
        // The effects are copies with their own IDs, attached to the layer and to the composite
        // shot's timeline instead of the sequence.
        EXPECT_NE(effect->ID(), b->ID());
        EXPECT_EQ(effect->ParentID(), layer->ID());
        EXPECT_EQ(effect->ParentTimelineID(), shot->ID());
    }
    // Nothing stays behind on the new clips.
    EXPECT_TRUE(made->Effects().IsEmpty());
    // Back at the default of 100. If the clip kept its 50 while the layer had it too, the opacity
    // would be applied twice.
    EXPECT_EQ(Static<float>(made->Properties(), project::keys::kOpacity), 100.0f);
    UndoRedo();
}

TEST_F(CompositeShotTest, LeftHereTheAttributesStayWithTheNewClipsInTheSequencesFormat) {
    Start();
    const auto made = Make(v, tools::FromEditorSequence, tools::LeaveHere);
    ASSERT_TRUE(made && shot);
    const auto partner = model->GetSequenceObject(made->LinkedObjectID());
    EXPECT_EQ(Static<float>(made->Properties(), project::keys::kOpacity), 50.0f);
    EXPECT_EQ(Static<float>(partner->Properties(), project::keys::kAudioLevel), -6.0f);
    ASSERT_EQ(made->Effects().Count(), 1u);
    ASSERT_EQ(partner->Effects().Count(), 1u);
    for (const auto& [clip, effect] :
         {std::pair{made, made->Effects()[0]}, std::pair{partner, partner->Effects()[0]}}) {
        EXPECT_EQ(effect->ParentID(), clip->ID());
        // Effects on a clip of the sequence are given the sequence's format by the plug-in host.
        EXPECT_EQ(effect->ParentTimelineID(), sequence->ID());
        // The model has to know the copied effects as well, or they couldn't be looked up by ID.
        EXPECT_NE(model->FindCachedObject(effect->ID()), nullptr);
    }
    const auto layer = Layer();
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->Effects().IsEmpty());
    // The layer keeps the default, since the 50 stayed on the clip.
    EXPECT_EQ(Static<float>(layer->Animation(), project::keys::kOpacity), 100.0f);
    UndoRedo();
}

TEST_F(CompositeShotTest, APartnerThatShowsOtherFramesStaysAndIsLinkedToTheNewClip) {
    const struct {
        const char* what;
        std::function<void()> setUp;
        std::string audio1;
        std::string audio2;
    } cases[] = {
        {"trimmed differently", [&] { a->SetAssetInstanceStart(5); }, "Audio 1: A[0,50) ~N +E", "Audio 2:"},
        {"of another asset",
         [&] {
             // The set-ups add up, because they are not undo steps: the offset of the first case
             // is still there. A loses its link so that a clip of another asset can become the
             // partner.
             a->ClearLinkedObject();
             Link(v, Cut<project::AudioObject>(Audio(1), tone, "S", 0, 50));
         },
         "Audio 1: A[0,50) +E", "Audio 2: S[0,50) ~N"},
    };
    for (const auto& c : cases) {
        c.setUp();
        Start();
        ASSERT_TRUE(Make(v, tools::FromEditorSequence, tools::MoveWithClip)) << c.what;
        EXPECT_EQ(Track("Audio 1"), c.audio1) << c.what;
        EXPECT_EQ(Track("Audio 2"), c.audio2) << c.what;
        // Only the clip's own attributes went onto the layer.
        EXPECT_EQ(Layer()->Effects().Count(), 1u) << c.what;
        UndoRedo();
        // UndoRedo left the composite shot in place, and V must be back before the next case
        // converts it again.
        Processor().Undo();
    }
}

TEST_F(CompositeShotTest, AClipWithoutPartnerGetsOneOnTheOtherKindsTrackOfItsIndexWhenThatIsFree) {
    // Lies on the second audio track, so its partner belongs on the second video track.
    const auto lone = Cut<project::AudioObject>(Audio(1), tone, "Lone", 200, 240);
    const struct {
        const char* what;
        project::SequenceObjectPtr clip;
        std::function<void()> setUp;
        std::string track;
        std::string line;
    } cases[] = {
        {"a visual clip over a free stretch", w, [] {}, "Audio 1", "Audio 1: A[0,50) ~V +E N2[50,100) ~N"},
        {"a visual clip over a taken stretch", w,
         [&] { Cut<project::AudioObject>(Audio(0), tone, "Taken", 60, 70); }, "Audio 3",
         "Audio 3: N2[50,100) ~N"},
        {"an audio clip", lone, [] {}, "Video 2", "Video 2: N2[200,240) ~N"},
        {"an audio clip beyond the last video track", lone, [&] { sequence->RemoveVideoTrackAt(1); },
         "Video 2", "Video 2: N2[200,240) ~N"},
    };
    for (const auto& c : cases) {
        c.setUp();
        Start();
        ASSERT_TRUE(Make(c.clip, tools::FromEditorSequence, tools::MoveWithClip)) << c.what;
        EXPECT_EQ(Track(c.track), c.line) << c.what;
        UndoRedo();
        Processor().Undo();
    }
}

TEST_F(CompositeShotTest, TheFormatComesFromTheSequenceOrFromTheClipsAsset) {
    // Differs from the 48000 that the composite shots bring along, so the table shows which source
    // supplied the sample rate.
    sequence->Settings().SetAudioSampleRate(project::SampleRate_44100);
    const auto fast = AddMovie("Fast", 60, 50);
    const auto nested =
        project::CompositionAsset::Create(L"Nested", project::AudioVideoSettings::Preset_PAL, 100);
    nested->Settings().SetFrameRate(50.0);
    const auto empty =
        project::CompositionAsset::Create(L"Empty", project::AudioVideoSettings::Preset_None, 100);
    const auto wide = project::SolidAsset::Create(L"Wide", {1, 1, 1, 1}, 64, 48, project::PAR_PALWide);
    // Each target starts with 100 frames, counted at the sequence's 25 fps, which is 4 seconds.
    // The expected length keeps that time: 200 frames at 50 fps, 120 at 30. Values an asset can't
    // supply, such as the size of a sound, come from the sequence.
    const struct {
        const char* what;
        project::AssetPtr asset;
        int source;
        int width, height;
        double rate;
        project::PAR par;
        project::AudioSamplingRate sampleRate;
        int frames;
    } cases[] = {
        {"the sequence", fast, tools::FromEditorSequence, 1920, 1080, 25.0, project::PAR_Square,
         project::SampleRate_44100, 100},
        {"50 fps media", fast, tools::FromSelectedClip, 16, 16, 50.0, project::PAR_Square,
         project::SampleRate_44100, 200},
        {"sound only", tone, tools::FromSelectedClip, 1920, 1080, 25.0, project::PAR_Square,
         project::SampleRate_44100, 100},
        {"a solid", wide, tools::FromSelectedClip, 64, 48, 25.0, project::PAR_PALWide,
         project::SampleRate_44100, 100},
        {"a composite shot", nested, tools::FromSelectedClip, 720, 576, 50.0, project::PAR_PAL,
         project::SampleRate_48000, 200},
        {"a composite shot of no size", empty, tools::FromSelectedClip, 1, 1, 30.0, project::PAR_Square,
         project::SampleRate_48000, 120},
    };
    for (const auto& c : cases) {
        const auto made =
            project::CompositionAsset::Create(L"Made", project::AudioVideoSettings::Preset_None, 100);
        tools::ApplyCompositeShotSettings(sequence, c.asset, made, c.source);
        const project::AudioVideoSettings& s = made->Settings();
        EXPECT_EQ(s.Width(), c.width) << c.what;
        EXPECT_EQ(s.Height(), c.height) << c.what;
        EXPECT_EQ(s.FrameRate(), c.rate) << c.what;
        EXPECT_EQ(s.PixelAspectRatio(), c.par) << c.what;
        EXPECT_EQ(s.AudioSampleRate(), c.sampleRate) << c.what;
        EXPECT_EQ(s.FrameCount(), c.frames) << c.what;
        // The out point has to follow the converted length, or the composite shot would end at its
        // former one.
        EXPECT_EQ(made->OutPoint(), c.frames) << c.what;
    }
    // Halves round away from zero: 25 frames of the sequence are 37.5 at 37.5 fps, made 38.
    nested->Settings().SetFrameRate(37.5);
    const auto odd = project::CompositionAsset::Create(L"Odd", project::AudioVideoSettings::Preset_None, 25);
    tools::ApplyCompositeShotSettings(sequence, nested, odd, tools::FromSelectedClip);
    EXPECT_EQ(odd->Settings().FrameCount(), 38);
}

TEST_F(CompositeShotTest, TheSelectedClipIsConvertedSelectedOpenedAndItsSizeChecked) {
    const auto context = document->GetRenderContext();
    // The engine is made for this context, so the context is made current first. The destructor of
    // the fixture releases the engine.
    context->MakeCurrent();
    document->SetGlaro(common::MakeEngine(context, project, document->GetFontCache(),
                                          common::GetGlobalOptionsRegistryKey().toStdWString(), false));
    // Far beyond any frame buffer the driver takes: the check warns.
    sequence->Settings().SetWidth(65536);
    sequence->Settings().SetHeight(65536);
    Start();
    // Has to exist before the conversions, since it records only what is emitted from then on.
    QSignalSpy opened(document->GetSignalSlotController().get(),
                      &common::SignalSlotController::SignalOpenComposition);

    // Three clips: nothing happens.
    model->Select({{common::DataTypeVisualObject, {v->ID(), w->ID()}}}, common::DataTypeNone, KtID());
    const std::string before = Snapshot();
    tools::ConvertSelectionToCompositeShot(model, QStringLiteral("Shot"), tools::FromEditorSequence,
                                           tools::MoveWithClip);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(History().isEmpty());
    EXPECT_EQ(opened.count(), 0);

    // V with its partner: the new pair is selected, the new clip in focus.
    model->Select({{common::DataTypeVisualObject, {v->ID()}}}, common::DataTypeNone, KtID());
    tools::ConvertSelectionToCompositeShot(model, QStringLiteral("Shot"), tools::FromEditorSequence,
                                           tools::MoveWithClip);
    ASSERT_EQ(History(), (QStringList{"Make Composite Shot *"}));
    const auto made = Video(0).Objects().FindOnFrame(0);
    ASSERT_TRUE(made);
    const CommonModel::DataRecord selection = model->Selection();
    // Only V was selected, yet both new clips are now, each listed under its own type.
    EXPECT_EQ(selection.selection.value(common::DataTypeVisualObject), QList<KtID>{made->ID()});
    EXPECT_EQ(selection.selection.value(common::DataTypeAudioObject), QList<KtID>{made->LinkedObjectID()});
    EXPECT_EQ(selection.type, common::DataTypeVisualObject);
    EXPECT_EQ(selection.id, made->ID());
    ASSERT_EQ(opened.count(), 1);
    // The signal carries the ID of the new composite shot, not that of the clip.
    EXPECT_EQ(opened[0][0].value<KtID>(), made->Asset(project->Assets())->ID());
    // The size check warns but doesn't stop the conversion, which is already in the history. The
    // refused call above caused no message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("65536 x 65536"), std::string::npos);
}

} // namespace
} // namespace seqtest

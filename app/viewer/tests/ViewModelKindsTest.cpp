// The layer panel's and the editor sequence's view models: what they show, what they post, and the
// object kinds the sequence refuses.

#include <model/MetadataKeys.h>
#include <viewer/LayerViewModel.h>
#include <viewer/SequenceModelSeam.h>
#include <viewer/SequenceViewModel.h>

#include "CompositionTestKit.h"
#include "RenderEngine.h"
#include "SettingsSandbox.h"
#include "SinglePane.h"

#include <model/DataMetaTypes.h>
#include <model/SequenceMetaTypes.h>
#include <settings/ApplicationSettings.h>

#include <project/AudioObject.h>
#include <project/ProjectMetadata.h>

#include <gtest/gtest.h>

namespace {

using namespace comptest;
using oxel::ui::viewer::LayerViewModel;
using oxel::ui::viewer::SequenceViewModel;
using oxel::ui::viewer::ViewModelType;
using PanelState = oxel::project::PanelRenderState;

class LayerViewModelTest : public ::testing::Test, public ShotFixture {
protected:
    // Uses the shot's layer panel state where the viewer's tests use its viewer panel state. The
    // pane has to be there before the view model is made for index 0.
    LayerViewModelTest() {
        Start();
        apptest::UseEngine(document, project);
        viewertest::AddSinglePane(shot->LayerPanelState());
        viewModel = std::make_shared<LayerViewModel>(model, 0, nullptr);
    }
    std::shared_ptr<LayerViewModel> viewModel;
};

TEST_F(LayerViewModelTest, ShowsTheLayerAtItsOwnSize) {
    EXPECT_EQ(viewModel->Type(), ViewModelType::Layer);
    // No layer has been set yet, and the size then falls back to 1 by 1 with square pixels instead
    // of 0.
    EXPECT_EQ(viewModel->Width(), 1);
    EXPECT_EQ(viewModel->Height(), 1);
    EXPECT_EQ(viewModel->PixelAspectRatio(), 1.0);
    // Compares addresses: the view model must work on the shot's own state object, since changes
    // to a copy would not reach the shot.
    EXPECT_EQ(&viewModel->PanelState(), &shot->LayerPanelState());

    const auto solid = project::SolidAsset::Create(L"Wide", {0, 1, 0, 1}, 640, 480, project::PAR_Square);
    project->Assets().AddAsset(solid);
    const project::LayerPtr layer = project::AssetLayer::Create(solid);
    viewModel->SetLayer(nullptr);
    EXPECT_FALSE(viewModel->View()) << "no layer, no view";
    // Held by reference, so the checks after SetLayer read the flags as the view model left them.
    auto& flags = viewModel->RenderFlags();
    // One flag goes in raised and three must come out raised, so SetLayer has to raise at least
    // two of them itself.
    flags = {false, false, false, true};
    viewModel->SetLayer(layer);
    // Asserted because the view is dereferenced next; a null one has to end the test here.
    ASSERT_TRUE(viewModel->View());
    EXPECT_EQ(viewModel->View()->Canvas()->AssetWidth(), 640u);
    EXPECT_EQ(viewModel->View()->Canvas()->AssetHeight(), 480u);
    EXPECT_TRUE(flags.overlayDirty && flags.documentDirty && flags.frameDirty);
    EXPECT_FALSE(flags.viewDirty);
    // Elements 2 and 3 of the viewport are its width and height, taken from the 640 by 480 solid.
    EXPECT_EQ(viewModel->ViewportSize()[2], 640);
    EXPECT_EQ(viewModel->ViewportSize()[3], 480);
    EXPECT_EQ(viewModel->ClipEyeMatrix(false), LayerViewModel::FlatProjection(640, 480, 1.0));
    EXPECT_TRUE(viewModel->EyeMatrix(false).IsIdentity());

    // An empty layer keeps the last view.
    const glaro::GlaroViewPtr view = viewModel->View();
    viewModel->SetLayer(nullptr);
    EXPECT_EQ(viewModel->View(), view);
    // The size falls back to 1 although the kept view was made for 640 by 480, so after a null
    // layer the view and the reported size no longer agree.
    EXPECT_EQ(viewModel->Width(), 1);
}

TEST_F(LayerViewModelTest, FramesToolAndTimeAreTheLayerPanels) {
    viewModel->SetLayer(grade);
    grade->SetStartFrame(100);
    grade->SetEndFrame(200);
    // The layer covers 100 up to but not including 200, and its frame is the shot's time minus
    // 100: 199 gives 99, while 99 and 200 fall outside and give -1.
    const struct {
        int time;
        int frame;
    } cases[] = {{99, -1}, {100, 0}, {199, 99}, {200, -1}};
    for (const auto& c : cases) {
        shot->SetCurrentTimeIndicator(c.time);
        EXPECT_EQ(viewModel->LayerFrame(), c.frame) << "at " << c.time;
    }

    // With the same setting off, the sequence's view model posts a different field; the layer
    // panel's line does not depend on it.
    common::SetRefreshPropertiesDuringPlayback(false);
    recorder.Clear();
    viewModel->SetCurrentTimeIndicator(12);
    ASSERT_EQ(recorder.log.size(), 1);
    EXPECT_EQ(recorder.log[0].Line(), QStringLiteral("data 1404 f2609")) << "whatever the setting says";

    // Gives the viewer's key a known value first, so the last check can show that choosing the
    // text tool wrote the layer panel's key and left this one alone.
    project->Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyViewerToolMode,
                                        oxel::ui::viewer::ToolSelection);
    viewModel->SetToolModeID(oxel::ui::viewer::ToolText);
    EXPECT_EQ(project->Metadata().GetOrSetIntegerValue(project->ID(),
                                                       oxel::ui::common::MetadataKeyLayerToolMode, 0),
              oxel::ui::viewer::ToolText);
    EXPECT_EQ(project->Metadata().GetOrSetIntegerValue(project->ID(),
                                                       oxel::ui::common::MetadataKeyViewerToolMode, 0),
              oxel::ui::viewer::ToolSelection);

    // The shot's cameras do not count in the layer panel.
    camera->SetEndFrame(100);
    shot->SetCurrentTimeIndicator(0);
    // A precondition: without an active camera the two matrices could be equal for that reason
    // alone, and the comparison would prove nothing.
    ASSERT_TRUE(viewModel->HasActiveCamera());
    EXPECT_EQ(viewModel->ClipEyeMatrix(false), viewModel->ClipEyeMatrix(true));
}

// The sequence viewer over the editor sequence's model.
class SequenceViewModelTest : public ::testing::Test {
protected:
    // Fills the sequence before the model is built over the document. The project, plane and
    // sequence already exist here, since member initializers run before the constructor body.
    SequenceViewModelTest() {
        common::RegisterDataMetaTypes();
        document = common::OxelApplication::Instance()->GetDocument();
        document->SetProject(project);
        project->SetSequence(sequence);
        apptest::UseEngine(document, project);
        viewertest::AddSinglePane(sequence->ViewerPanelState());
        // Three clips go on the first track and two on the second. Clip i is given end frame 10 *
        // (i + 1) and inserted at 10 * i, so the third gets 30 and goes in at 20.
        for (int t = 0; t < 2; ++t) {
            tracks[t] = project::VideoTrack::Create(sequence, t == 0 ? L"Video 1" : L"Video 2");
            for (int i = 0; i < (t == 0 ? 3 : 2); ++i) {
                const auto clip = project::VisualObject::Create(plane, sequence);
                clip->SetEndFrame(10 * (i + 1));
                tracks[t]->Objects().Insert(clip, 10 * i);
                clips[t].push_back(clip);
            }
            sequence->AddVideoTrack(tracks[t]);
        }
        // An audio track with one object, there so that the clip listing can be seen to leave it
        // out.
        const auto audio = project::AudioTrack::Create(sequence, L"Audio 1");
        const auto sound = project::AudioObject::Create(plane, sequence);
        sound->SetEndFrame(10);
        audio->Objects().Insert(sound, 0);
        sequence->AddAudioTrack(audio);

        sequenceModel = std::make_shared<oxel::ui::sequence::SequenceModel>(document);
        sequenceModel->Refresh();
        // Attached after the first Refresh, so the log does not start with the notifications of
        // that rebuild.
        recorder.SetModel(sequenceModel);
    }
    // The document belongs to the application singleton and outlives the fixture, so the project
    // is taken out of it again for the next test.
    ~SequenceViewModelTest() override {
        recorder.SetModel(nullptr);
        document->SetProject(nullptr);
    }
    // Each call makes a new view model over the same sequence model, which lets a test store a
    // setting before the view model exists.
    std::shared_ptr<SequenceViewModel> Make() {
        return std::make_shared<SequenceViewModel>(oxel::ui::viewer::BindSequenceModel(sequenceModel), 0,
                                                   nullptr);
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    apptest::SettingsSandbox settings;
    std::shared_ptr<common::OxelDocument> document;
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::SolidAssetPtr plane =
        project::SolidAsset::Create(L"Plane", {1.0f, 0.0f, 0.0f, 1.0f}, 320, 180, project::PAR_Square);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 250);
    project::VideoTrackPtr tracks[2];
    // Indexed by track, then by position on the track, so the tests can compare the very same
    // objects.
    std::vector<project::VisualObjectPtr> clips[2];
    oxel::ui::sequence::SequenceModelPtr sequenceModel;
    RecordingObserver recorder;
};

TEST_F(SequenceViewModelTest, CurrentTimeIsPostedByTheRefreshSetting) {
    // The row without a stored value has to run first, because the later rows store one. It
    // expects the same line as a stored false, so an absent setting counts as off.
    const struct {
        bool stored;
        bool value;
        QString line;
    } cases[] = {{false, false, QStringLiteral("data 1200 f5550")},
                 {true, true, QStringLiteral("data 1200 f1203")},
                 {true, false, QStringLiteral("data 1200 f5550")}};
    for (const auto& c : cases) {
        if (c.stored)
            common::SetRefreshPropertiesDuringPlayback(c.value);
        const auto viewModel = Make();
        // Drops whatever making the view model may have posted, so the single entry below belongs
        // to the time change.
        recorder.Clear();
        // The sequence already stands at 25 from the second row on, yet each row expects a
        // notification: setting the same time again is still posted.
        viewModel->SetCurrentTimeIndicator(25);
        EXPECT_EQ(sequence->CurrentTimeIndicator(), 25);
        ASSERT_EQ(recorder.log.size(), 1);
        EXPECT_EQ(recorder.log[0].Line(), c.line);
        EXPECT_EQ(recorder.log[0].id, sequence->ID());
        EXPECT_EQ(recorder.log[0].mode, 1);
    }
}

TEST_F(SequenceViewModelTest, ShowsTheSequenceFlatWithItsClipsOnly) {
    const auto viewModel = Make();
    EXPECT_EQ(viewModel->Type(), ViewModelType::Sequence);
    EXPECT_EQ(viewModel->Width(), sequence->Settings().Width());
    EXPECT_EQ(viewModel->Height(), sequence->Settings().Height());
    EXPECT_EQ(viewModel->FrameRate(), sequence->Settings().FrameRate());
    EXPECT_FALSE(viewModel->HasActiveCamera());
    EXPECT_FALSE(viewModel->ActiveCamera());
    EXPECT_FALSE(viewModel->Composition());
    EXPECT_FALSE(viewModel->ExpressionEngine());
    EXPECT_EQ(viewModel->ClipEyeMatrix(false), viewModel->ClipEyeMatrix(true));
    EXPECT_TRUE(viewModel->EyeMatrix(false).IsIdentity());
    EXPECT_TRUE(viewModel->SelectedPathPoints().isEmpty());
    EXPECT_FALSE(viewModel->IsModelUpdating());
    // While the model rebuilds and announces the sequence, the viewer knows it is updating.
    struct Watcher : CommonModel::Observer {
        // Latches: once an insertion has been heard during an update, a later one outside it
        // cannot reset the result.
        void OnInserted(const CommonModel::Notification&) override {
            updating = updating || pane->IsModelUpdating();
        }
        std::shared_ptr<SequenceViewModel> pane;
        bool updating = false;
    } watcher;
    watcher.pane = viewModel;
    watcher.SetModel(sequenceModel);
    // The watcher is attached for this call only, so the insertions have to be delivered before
    // Refresh returns.
    sequenceModel->Refresh();
    watcher.SetModel(nullptr);
    EXPECT_TRUE(watcher.updating);

    // Starts with a clip already in the list, to show that the call neither clears it nor drops
    // duplicates: 1 + 3 + 2 gives six entries, with this clip twice.
    QList<project::VisualObjectPtr> shown{clips[1][0]};
    viewModel->VisualObjects(shown);
    const QList<project::VisualObjectPtr> expected{clips[1][0], clips[0][0], clips[0][1],
                                                   clips[0][2], clips[1][0], clips[1][1]};
    EXPECT_EQ(shown, expected) << "appended, track by track, audio not visited";
    kcore::KtList<project::LayerPtr> layers;
    // Asking for a list of layers is allowed and leaves it empty, whereas asking for a single
    // layer by ID throws.
    viewModel->Layers(common::DataTypeAssetLayer, layers);
    EXPECT_EQ(layers.Count(), 0u);
    EXPECT_EQ(viewModel->VisualObject(clips[1][1]->ID()), clips[1][1]);
}

TEST_F(SequenceViewModelTest, LooksUpCachedClipsAndRefusesWhatASequenceLacks) {
    const auto viewModel = Make();
    const KtID cached = clips[0][1]->ID();
    // The model's rows of clips are its property tree's top level.
    EXPECT_EQ(viewModel->AncestorID(cached, common::DataTypeVisualObject), cached);
    EXPECT_TRUE(viewModel->AncestorID(cached, common::DataTypeVideoTrack).IsNull()) << "no track row above";
    // An unknown ID gives a null ID here, but FindItem and TopLevelID throw for one, so callers
    // have to treat the two cases differently.
    EXPECT_TRUE(viewModel->AncestorID(KtID::Generate(), common::DataTypeVisualObject).IsNull())
        << "not cached";
    EXPECT_EQ(viewModel->TopLevelID(cached), cached);
    EXPECT_EQ(viewModel->ObjectAsVariant(cached).value<project::VisualObjectPtr>(), clips[0][1]);
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { viewModel->FindItem(KtID::Generate()); }),
              "item id not cached");
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { viewModel->TopLevelID(KtID::Generate()); }),
              "item id not cached");

    // The sequence does not know this ID either, but the expected texts name the unsupported kind
    // and not "item id not cached": the refusal does not depend on a lookup.
    const KtID any = KtID::Generate();
    // The lambdas capture the view model and the ID by reference, which holds because they run
    // inside this test. The mask, path owner and path point calls share one text.
    const struct {
        std::function<void()> call;
        const char* text;
    } refusals[] = {
        {[&] { viewModel->Layer(any); }, "SequenceModel does not support layers"},
        {[&] { viewModel->Mask(any); }, "SequenceModel does not support masks"},
        {[&] { viewModel->PathOwnerID(any); }, "SequenceModel does not support masks"},
        {[&] { viewModel->PathPoint(any); }, "SequenceModel does not support masks"},
        {[&] { viewModel->EmitterShape(any); }, "SequenceModel does not support emittershapes"},
        {[&] { viewModel->Collider(any); }, "SequenceModel does not support colliders"},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(ErrorOf<std::domain_error>(r.call), r.text);
}

TEST_F(SequenceViewModelTest, SelectionAndActivationGoThroughTheModel) {
    const auto viewModel = Make();
    viewModel->SetSelection({{common::DataTypeVisualObject, {clips[0][1]->ID()}}});
    EXPECT_EQ(sequenceModel->Selection().selection.value(common::DataTypeVisualObject),
              QList<KtID>{clips[0][1]->ID()});
    // Read back through the view model as well, so both directions are covered: the selection
    // reaches the model and returns with the same ID.
    EXPECT_EQ(viewModel->Selection().IDs().value(common::DataTypeVisualObject),
              QList<KtID>{clips[0][1]->ID()});

    recorder.Clear();
    viewModel->MakeActive();
    ASSERT_EQ(recorder.log.size(), 1);
    EXPECT_EQ(recorder.log[0].Line(), QStringLiteral("data 2204 f1710"));
    // Activation is posted with the project's ID, unlike the time change, which carries the
    // sequence's.
    EXPECT_EQ(recorder.log[0].id, project->ID());
    EXPECT_TRUE(viewModel->IsActivePosition());

    // The hand-over is the sequence's, for the pane's view.
    viewModel->CreateView(64, 36, 2);
    viewModel->HandOverToGlaro();
    EXPECT_FALSE(viewModel->RenderFlags().documentDirty);
}

} // namespace

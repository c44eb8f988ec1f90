// The layer commands: dimensions, offsets, insertions into this and other shots, assets and their
// composite-shot models, the settings dialogs' commands, the parent-chain test and the arrow-key
// layer mover. Messages to other screens' models are read from a recording main window.

#include "CompositionTestKit.h"
#include "RecordingMainWindow.h"

#include <composition/LayerCommands.h>
#include <composition/LayerMover.h>
#include <composition/ObjectListCommands.h>
#include <composition/RemoveLayerCmd.h>

#include <media/MediaModel.h>
#include <model/CommandProcessor.h>
#include <model/FieldIdentifiers.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/ObjectTypeCodes.h>
#include <model/ValueMetaTypes.h>

#include <project/BinFolder.h>
#include <project/PropertyKeys.h>
#include <project/TextLayer.h>
#include <project/testing/TestTreeBuilder.h>

#include <QUndoStack>

namespace comptest {
namespace {

using common::CommandProcessor;
using kcore::matl::KtPoint3_32f;

// The constructor puts a recording window in place of the main window, and SetUp then starts the
// fixture, so the window and the second shot are there before the model runs. The tests push
// commands through the shared processor and read the results from the layers, the recorder's
// notices and the window's lines.
class LayerCommandsTest : public ::testing::Test {
protected:
    LayerCommandsTest() {
        f.document->SetMainWindow(&window);
        // The names stand in for IDs in the recorded lines, so a test can expect "composition
        // Other: ..." although the IDs are not known beforehand.
        window.Name(f.shot->ID(), "Shot");
        window.Name(other->ID(), "Other");
        window.Name(nested->ID(), "Comp 1");
        f.project->Assets().AddAsset(other);
    }
    // The window is declared after f and so is destroyed before it. The document has to let go of
    // the window while it still exists.
    ~LayerCommandsTest() override { f.document->SetMainWindow(nullptr); }
    void SetUp() override { f.Start(); }

    QUndoStack* Stack() const { return CommandProcessor::Instance().GetUndoStack(); }
    // The index counts the applied steps, so the last one applied is at index - 1. With nothing
    // applied the result is an empty string.
    QString Step() const { return Stack()->index() > 0 ? Stack()->text(Stack()->index() - 1) : QString(); }
    KtPoint3_32f Position(const project::LayerPtr& layer) const {
        return boost::get<KtPoint3_32f>(layer->Animation().StaticValue(project::keys::kPosition));
    }
    void SelectLayer(const project::LayerPtr& layer) {
        f.model->Select(
            {{common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())), {layer->ID()}}},
            common::DataTypeNone, KtID());
    }

    ShotFixture f;
    recording::RecordingMainWindow window;
    // Both shots are created by their initializers, which run before the constructor body that
    // reads their IDs. Only this one is added to the project there; a test that needs the nested
    // shot in the project adds it itself.
    project::CompositionAssetPtr other =
        project::CompositionAsset::Create(L"Other", project::AudioVideoSettings::Preset_PAL, 100);
    project::CompositionAssetPtr nested =
        project::CompositionAsset::Create(L"Comp 1", project::AudioVideoSettings::Preset_PAL, 50);
};

TEST_F(LayerCommandsTest, TwoDimensionsFlattenTheLayerInOneStepAndUndoRestoresIt) {
    project::PropertyManager& m = f.asset->Animation();
    // The layer starts as a 3D plane with a value in each depth property, so that flattening has
    // something to clear everywhere.
    f.asset->SetDimensions(project::LayerDimensions::Plane3D);
    m.SetStaticValue(project::keys::kScale, project::Scale3D{120, 80, 50});
    m.SetStaticValue(project::keys::kRotationX, 30.0f);
    m.SetStaticValue(project::keys::kAnchorPoint, KtPoint3_32f(1, 2, 3));
    f.AddKeyFrame(f.asset, project::keys::kOrientation,
                  project::KeyFrame(0, project::Orientation3D{10, 20, 30}));
    // Each key frame keeps its own time as x, which lets the check after the command tell the key
    // frames apart while z goes from 7 to 0.
    for (int t : {0, 400, 800})
        f.AddKeyFrame(f.asset, project::keys::kPosition, project::KeyFrame(t, KtPoint3_32f(float(t), 5, 7)));
    for (const char* key : {project::keys::kOrientation, project::keys::kRotationX, project::keys::kRotationY,
                            project::keys::kScale, project::keys::kAnchorPoint, project::keys::kPosition})
        f.model->ObjectIndex()
            .ItemByKey(common::DataUtilities::FieldIdentifier(f.asset->ID(), key))
            ->SetVisible(true);
    // The serialized properties include the key frames, so comparing this text after the undo
    // covers those that the command cleared as well as the static values.
    const std::wstring before = m.Serialize();

    // The last argument is the number of the dimensions: 0 gives 2D here, and 2 gives unrolled 3D
    // in the next test.
    auto* command = new SetLayerDimensionsCmd(f.model, f.asset, 0);
    EXPECT_EQ(command->text(), "Set Layer Dimensions");
    // Three key-frame clears, three zeroed values, one static change per depth property plus one per
    // position key frame, the dimensions last.
    EXPECT_EQ(command->childCount(), 3 + 3 + 3 + 3 + 1);
    CommandProcessor::Instance().Push(command);
    EXPECT_EQ(f.asset->Dimensions(), project::LayerDimensions::Dimensions2D);
    const auto scale = boost::get<project::Scale3D>(m.StaticValue(project::keys::kScale));
    // The depth scale returns to 100 percent and not to zero, unlike the z of the anchor point and
    // position. The x and y scales keep their 120 and 80.
    EXPECT_EQ((std::vector<double>{scale.X, scale.Y, scale.Z}), (std::vector<double>{120, 80, 100}));
    EXPECT_EQ(m.KeyFrames(project::keys::kOrientation).Count(), 0u);
    const auto orientation = boost::get<project::Orientation3D>(m.StaticValue(project::keys::kOrientation));
    EXPECT_EQ((std::vector<float>{orientation.X, orientation.Y, orientation.Z}),
              (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(boost::get<float>(m.StaticValue(project::keys::kRotationX)), 0.0f);
    EXPECT_EQ(boost::get<KtPoint3_32f>(m.StaticValue(project::keys::kAnchorPoint)), KtPoint3_32f(1, 2, 0));
    // The position key frames stay in place, each with its x and y; only the depth is taken out of
    // them.
    m.KeyFrames(project::keys::kPosition).ForEach([](const project::KeyFrame& k) {
        EXPECT_EQ(boost::get<KtPoint3_32f>(k.Value()), KtPoint3_32f(float(k.Time()), 5, 0));
    });
    EXPECT_TRUE(f.recorder.Lines("data").contains("data 1500 f3007"));

    CommandProcessor::Instance().Undo();
    EXPECT_EQ(f.asset->Dimensions(), project::LayerDimensions::Plane3D);
    EXPECT_EQ(m.Serialize(), before);
    CommandProcessor::Instance().Redo();
    EXPECT_EQ(boost::get<KtPoint3_32f>(m.StaticValue(project::keys::kAnchorPoint)), KtPoint3_32f(1, 2, 0));

    // A camera has no video: only the dimensions change.
    auto* camera = new SetLayerDimensionsCmd(f.model, f.camera, 0);
    EXPECT_EQ(camera->childCount(), 1);
    // The command was never pushed, so it still belongs to the test.
    delete camera;
}

TEST_F(LayerCommandsTest, ThreeDUnrolledOfACompositeShotLayerTakesBackTheLinksToIt) {
    f.project->Assets().AddAsset(nested);
    auto picker = std::make_shared<project::testsupport::FakePlugin>();
    // The fake plug-in gets a single property that holds a layer, which gives the effect a way to
    // refer to the composite-shot layer.
    project::testsupport::TestTreeBuilder(*picker->properties, picker->ui)
        .DefineLayer(L"Target", "target", 0);
    const auto effect = project::EffectInstance::Create(picker);
    const auto shotLayer = project::AssetLayer::Create(nested);
    shotLayer->SetParentComposition(f.shot);
    f.shot->AddLayer(shotLayer);
    // The layer went into the shot without a command, so the model has to be told of it here.
    f.model->NotifyInserted(common::DataTypeAssetLayer, shotLayer->ID(), Hold(project::LayerPtr(shotLayer)));
    effect->Animation().SetStaticValue("target", shotLayer->ID());
    CommandProcessor::Instance().Push(new InsertEffect2DCmd(f.model, f.grade, effect, 0));

    auto* command = new SetLayerDimensionsCmd(f.model, shotLayer, 2);
    // One child clears the effect's link and the other sets the dimensions. Each further link to
    // the layer would need a command of its own.
    EXPECT_EQ(command->childCount(), 2);
    CommandProcessor::Instance().Push(command);
    // A link is taken back by setting it to the null ID, and the undo below puts the layer's ID in
    // again.
    EXPECT_EQ(boost::get<KtID>(effect->Animation().StaticValue("target")), KtID());
    EXPECT_EQ(shotLayer->Dimensions(), project::LayerDimensions::Unrolled3D);
    CommandProcessor::Instance().Undo();
    EXPECT_EQ(boost::get<KtID>(effect->Animation().StaticValue("target")), shotLayer->ID());

    // A layer of a plane clears nothing.
    auto* plane = new SetLayerDimensionsCmd(f.model, f.asset, 2);
    EXPECT_EQ(plane->childCount(), 1);
    delete plane;
}

TEST_F(LayerCommandsTest, OffsetKeepsTheLengthAndNotifiesStartThenEnd) {
    f.grade->SetStartFrame(10);
    f.grade->SetEndFrame(70);
    // The new start comes before the old one in the arguments. The difference of 30 frames is
    // added to both ends, so 10-70 becomes 40-100.
    auto* command = new OffsetLayerCmd(f.model, f.grade, 40, 10);
    EXPECT_EQ(command->text(), "Move Layer (10 -> 40)");
    CommandProcessor::Instance().Push(command);
    EXPECT_EQ((std::pair{f.grade->StartFrame(), f.grade->EndFrame()}), (std::pair{40, 100}));
    // The whole list is compared, so this checks the order as well: the start field's notice, then
    // the end field's, and nothing else.
    EXPECT_EQ(f.recorder.Lines("data"), QStringList({"data 1504 f3005", "data 1504 f3006"}));
    CommandProcessor::Instance().Undo();
    EXPECT_EQ((std::pair{f.grade->StartFrame(), f.grade->EndFrame()}), (std::pair{10, 70}));
}

TEST_F(LayerCommandsTest, ALayerInsertedIntoAnotherShotJoinsItsAssetAndTellsThatShotsModel) {
    const auto layer = project::AssetLayer::Create(f.plane);
    window.Name(layer->ID(), "New");
    // The count is taken after the layer was created, so the rise by one shows that insertion
    // joins the layer to its asset, and the undo shows that removal takes it out.
    const std::size_t instances = f.plane->Instances().Count();
    auto* command = new InsertLayerCmdEx(f.model, layer, other->ID(), 0);
    EXPECT_EQ(command->text(), "Insert Layer ('" + QString::fromStdWString(layer->Name()) + "')");
    CommandProcessor::Instance().Push(command);
    EXPECT_EQ(other->Layers().Front(), project::LayerPtr(layer));
    EXPECT_EQ(layer->ParentCompositionID(), other->ID());
    EXPECT_EQ(f.plane->Instances().Count(), instances + 1);
    CommandProcessor::Instance().Undo();
    EXPECT_EQ(other->Layers().Count(), 0u);
    EXPECT_EQ(f.plane->Instances().Count(), instances);
    EXPECT_EQ(layer->ParentCompositionID(), KtID());
    // The target is not the shot that f.model shows, so the news travels as messages to the main
    // window: operation 1000 for the insertion and 1002 for its undo.
    EXPECT_EQ(window.lines,
              (std::vector<std::string>{"composition Other: 1500 New field -1 (operation 1000)",
                                        "composition Other: 1500 New field -1 (operation 1002)"}));

    // The checks run in the constructor, so a bad target throws before there is a command to push,
    // and the stack keeps its count.
    const int steps = Stack()->count();
    EXPECT_EQ(ErrorOf<std::logic_error>([&] { new InsertLayerCmdEx(f.model, layer, KtID::Generate(), 0); }),
              "Composition not found");
    // After the undo the other shot is empty, so index 1 is past its end, while index 0 was
    // accepted above.
    EXPECT_EQ(ErrorOf<std::logic_error>([&] { new InsertLayerCmdEx(f.model, layer, other->ID(), 1); }),
              "Index invalid");
    EXPECT_EQ(Stack()->count(), steps);
}

TEST_F(LayerCommandsTest, ACompositeShotAssetBringsItsModelFirstAndTakesItAwayLast) {
    auto* command = new InsertAssetCmd(f.model, nested);
    EXPECT_EQ(command->text(), "Insert Asset ('Comp 1')");
    // The model's insertion is a child of the asset's command, so one undo step covers both and
    // neither can be undone without the other.
    ASSERT_EQ(command->childCount(), 1);
    EXPECT_EQ(command->child(0)->text(), "Insert Composite Shot model ('Comp 1')");
    CommandProcessor::Instance().Push(command);
    EXPECT_EQ(f.project->Assets().GetByID(nested->ID()), project::AssetPtr(nested));
    // The asset also joins the project's bin, as its last entry.
    EXPECT_EQ(f.project->Assets().Bin().Assets().Back().lock(), project::AssetPtr(nested));
    CommandProcessor::Instance().Undo();
    EXPECT_FALSE(f.project->Assets().GetByID(nested->ID()));
    // One model registration each way, before the asset and after it.
    EXPECT_EQ(window.lines, (std::vector<std::string>{"media 2301 Comp 1 field -1 (operation 1000)",
                                                      "media 1404 Comp 1 field -1 (operation 1000)",
                                                      "media 1404 Comp 1 field -1 (operation 1002)",
                                                      "media 2301 Comp 1 field -1 (operation 1002)"}));

    // A plane is an asset without a model.
    const auto plane = project::SolidAsset::Create(L"P2", {0, 0, 1, 1}, 8, 8, project::PAR_Square);
    auto* solid = new InsertAssetCmd(f.model, plane);
    EXPECT_EQ(solid->childCount(), 0);
    delete solid;
}

// A main window whose media screen hands the media-model messages to a real media bin model.
class MediaWindow : public QWidget, public appmessages::Receiver {
public:
    explicit MediaWindow(const std::shared_ptr<media::MediaModel>& model) : m_model(model) {
        // Registering under the window's own ID is what brings messages sent to the main window to
        // HandleAppMessage.
        appmessages::RegisterReceiver(winId(), this, this);
    }
    // The receiver is taken out while the widget part of the object still exists, because winId()
    // is needed to name it.
    ~MediaWindow() override { appmessages::UnregisterReceiver(winId(), this); }
    void HandleAppMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        if (message != common::AppMessageMediaModelChange)
            return;
        // The first parameter carries the operation as a signed 32-bit number, and the second
        // leads to the change record with the data type, the object and the inserted value.
        const auto operation = std::int32_t(wParam);
        const common::ModelChangeRecord& record = *common::ModelChangeRecordOf(lParam);
        // Insertions hand the value in the record on to the bin model, and removals pass an empty
        // one. Other operations are ignored.
        if (operation == common::ModelChangeInserted)
            m_model->NotifyInserted(common::DataType(record.dataType), *record.object,
                                    record.InsertedValue(operation));
        else if (operation == common::ModelChangeRemoved)
            m_model->NotifyRemoved(common::DataType(record.dataType), *record.object, QVariant());
    }

private:
    std::shared_ptr<media::MediaModel> m_model;
};

TEST_F(LayerCommandsTest, TheMediaBinModelHoldsOneModelPerCompositeShot) {
    const auto bin = std::make_shared<media::MediaModel>(f.document);
    bin->Populate();
    MediaWindow screen(bin);
    // This screen replaces the fixture's recording window for the test, so messages about
    // composite-shot models reach the real bin model.
    f.document->SetMainWindow(&screen);
    CommandProcessor::Instance().Push(new InsertAssetCmd(f.model, nested));
    // Errors met while a command runs are collected in f.messages, so an empty list means that the
    // bin accepted the model.
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(' ').toStdString();
    ASSERT_TRUE(bin->FindCompositionModel(nested->ID()));
    EXPECT_EQ(bin->FindCompositionModel(nested->ID())->Composition(), nested);

    // A second model for the same shot is refused by the bin: nothing is recorded.
    const int steps = Stack()->count();
    // The refusal comes while the command runs and not from its constructor. Push does not let the
    // exception out: the command stays off the stack and the reason appears as one message.
    CommandProcessor::Instance().Push(new InsertCompositionModelCmd(f.model, nested));
    EXPECT_EQ(Stack()->count(), steps);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages.front().contains("Comp model already exists"));

    // The refused command left no step, so this undoes the insertion of the asset and, with it, of
    // its model.
    CommandProcessor::Instance().Undo();
    EXPECT_FALSE(bin->FindCompositionModel(nested->ID()));
    // The screen is local to the test and is destroyed when it ends, so the document goes back to
    // the fixture's window first.
    f.document->SetMainWindow(&window);
}

TEST_F(LayerCommandsTest, InsertLayerAppendsAtTheCountAndRefusesBeyond) {
    const auto layer = project::GradeLayer::Create(L"Late", 16, 16);
    // Valid indexes run from 0 to the count inclusive. The count itself appends, and one more is
    // refused.
    const unsigned count = unsigned(f.shot->Layers().Count());
    EXPECT_EQ(ErrorOf<std::logic_error>([&] { new InsertLayerCmd(f.model, layer, count + 1); }),
              "insertion index out of range");
    // A null layer is refused in the constructor too, before anything is pushed.
    EXPECT_EQ(ErrorOf<std::logic_error>([&] { new InsertLayerCmd(f.model, nullptr, 0); }),
              "null pointer passed to command");
    auto* command = new InsertLayerCmd(f.model, layer, count);
    EXPECT_EQ(command->text(), "Insert Layer");
    CommandProcessor::Instance().Push(command);
    EXPECT_EQ(f.shot->Layers().Back(), project::LayerPtr(layer));
    EXPECT_EQ(f.model->GetLayer(layer->ID()), project::LayerPtr(layer));
    EXPECT_TRUE(f.recorder.Lines("insert").contains("insert 1504"));
    CommandProcessor::Instance().Undo();
    EXPECT_EQ(f.shot->Layers().Count(), count);
    // The undo also clears the layer's link to the shot, so that the layer could be inserted again
    // elsewhere.
    EXPECT_EQ(layer->ParentCompositionID(), KtID());
}

TEST_F(LayerCommandsTest, DialogCommandsHaveOneChildPerChangedSetting) {
    struct Case {
        const char* name;
        common::CameraLayerInfo info;
        int children;
    };
    const std::wstring name = f.camera->Name();
    const float nearClip = f.camera->NearClip();
    const float farClip = f.camera->FarClip();
    // In the second case the far clip differs by about one part in ten million. That counts as
    // unchanged, so the rounding of a value shown in a dialog and read back adds no command.
    for (const Case& c : std::vector<Case>{
             {"only far", {.name = name, .nearClip = nearClip, .farClip = farClip + 50}, 1},
             {"below the tolerance",
              {.name = name, .nearClip = nearClip, .farClip = farClip * (1 + 1e-7f)},
              0},
             {"all three", {.name = L"Eye", .nearClip = nearClip + 1, .farClip = farClip * 2}, 3},
         }) {
        SCOPED_TRACE(c.name);
        // The command is only built and never pushed, so the camera stays as it was and each case
        // is compared with the same values. The title shows the name from the dialog, for example
        // 'Eye' in the last case.
        EditCameraLayerCmd command(f.model, f.camera, c.info);
        EXPECT_EQ(command.text(), "Edit Camera Layer ('" + QString::fromStdWString(c.info.name) + "')");
        EXPECT_EQ(command.childCount(), c.children);
    }
    // Far clip only: pushed, the far clip changes alone.
    CommandProcessor::Instance().Push(new EditCameraLayerCmd(
        f.model, f.camera, {.name = name, .nearClip = nearClip, .farClip = farClip + 50}));
    EXPECT_EQ(f.camera->FarClip(), farClip + 50);
    EXPECT_EQ(f.camera->NearClip(), nearClip);
    // Only the field that changed is announced: there is a notice for the far clip, f3203, and
    // none for the near clip, f3202.
    EXPECT_TRUE(f.recorder.Lines("data").contains("data 1502 f3203"));
    EXPECT_FALSE(f.recorder.Lines("data").contains("data 1502 f3202"));

    // A new width keeps the left edge and moves the right one.
    const auto text = project::TextLayer::Create(L"Title", 100, 40);
    // The edges at -50 and 50 make up the width of 100. With the left edge held, a width of 200
    // puts the right one at -50 + 200 = 150.
    text->SetMinX(-50);
    text->SetMaxX(50);
    text->SetParentComposition(f.shot);
    f.shot->AddLayer(text);
    f.model->NotifyInserted(common::DataTypeTextLayer, text->ID(), Hold(project::LayerPtr(text)));
    // Clears the notices of the setup, so that the check for no left-edge notice looks at the edit
    // alone.
    f.recorder.Clear();
    // The present height is passed on unchanged, which leaves the width as the one size that
    // differs.
    auto* command = new EditTextLayerCmd(f.model, text, {.width = 200, .height = text->Height()});
    EXPECT_EQ(command->text(), "Edit Text Layer ('Title')");
    CommandProcessor::Instance().Push(command);
    EXPECT_EQ(text->MaxX(), 150.0f);
    EXPECT_EQ(text->MinX(), -50.0f);
    EXPECT_TRUE(f.recorder.Lines("data").contains("data 1506 f3402"));
    EXPECT_FALSE(f.recorder.Lines("data").contains("data 1506 f3401"));
    CommandProcessor::Instance().Undo();
    EXPECT_EQ(text->MaxX(), 50.0f);
}

TEST_F(LayerCommandsTest, ParentChainsEndAtNullOrAtTheLayerAndNeverLoop) {
    f.grade->SetParentLayer(f.asset);
    // The second argument is the layer looked for and the third is where the walk up the parents
    // begins. The starting layer counts as part of its own chain, so a layer can't become its own
    // parent.
    EXPECT_TRUE(IsInParentChain(f.model, f.asset->ID(), f.asset->ID()));
    // The walk goes from the grade to its parent, the asset, and finds it. For the camera below,
    // the same walk runs out at a null parent and answers false.
    EXPECT_TRUE(IsInParentChain(f.model, f.asset->ID(), f.grade->ID()));
    EXPECT_FALSE(IsInParentChain(f.model, f.camera->ID(), f.grade->ID()));
    // A loop already in the data (asset and grade parented to each other, as a file may hold them)
    // refuses the parent.
    f.asset->ClearParentComposition();
    // The link is made by ID while the asset is out of its shot, and the asset returns to the shot
    // afterwards, which closes the loop from grade to asset to grade.
    f.asset->SetParentLayer(f.grade->ID());
    f.asset->SetParentComposition(f.shot);
    // The camera is nowhere in the loop, yet the answer is true. The walk has to notice that it is
    // going round, both to end at all and to have the parent refused.
    EXPECT_TRUE(IsInParentChain(f.model, f.camera->ID(), f.grade->ID()));
    f.asset->RemoveParentLayer();
    f.grade->RemoveParentLayer();
}

TEST_F(LayerCommandsTest, TheMoverMovesLiveAndRecordsOneStep) {
    f.asset->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(10, 0, 0));
    SelectLayer(f.asset);
    f.recorder.Clear();
    const int steps = Stack()->count();
    {
        LayerMover mover(f.model);
        // Code 1001 moves the layer right by one, so three moves take x from 10 to 13. Each one is
        // applied at once and gives its own notice.
        for (int i = 0; i < 3; ++i)
            mover.Move(1001);
        EXPECT_EQ(Position(f.asset), KtPoint3_32f(13, 0, 0));
        const auto notices = f.recorder.Of("property");
        ASSERT_EQ(notices.size(), 3);
        EXPECT_EQ(notices[0].mode, 0);
        // The moves have changed the layer already, but nothing is on the undo stack until the
        // commit.
        EXPECT_EQ(Stack()->count(), steps);
        mover.Commit();
        // A second commit has nothing left to record. The destructor commits too, so without this
        // rule each mover would leave an extra step.
        mover.Commit();
    }
    EXPECT_EQ(Stack()->count(), steps + 1);
    EXPECT_EQ(Step(), "Move Layer(s)");
    // The step goes back to the position before the first move, 10, and not to the 12 that came
    // before the last one.
    CommandProcessor::Instance().Undo();
    EXPECT_EQ(Position(f.asset), KtPoint3_32f(10, 0, 0));
    CommandProcessor::Instance().Redo();
    EXPECT_EQ(Position(f.asset), KtPoint3_32f(13, 0, 0));

    // A destroyed mover commits what it moved; codes outside the table move left.
    {
        LayerMover mover(f.model);
        // From x = 13 the unknown code moves one to the left, to 12, and 2002 then adds 10 to y.
        // No commit is called, so the closing brace is what records the step.
        mover.Move(9999);
        mover.Move(2002);
    }
    EXPECT_EQ(Position(f.asset), KtPoint3_32f(12, 10, 0));
    EXPECT_EQ(Stack()->count(), steps + 2);
}

TEST_F(LayerCommandsTest, TheMoverAddsAKeyFrameWhereNoneIsAndUndoTakesItAway) {
    const project::KeyFrameList& keys = f.asset->Animation().KeyFrames(project::keys::kPosition);
    f.AddKeyFrame(f.asset, project::keys::kPosition, project::KeyFrame(0, KtPoint3_32f(0, 0, 0)));
    f.AddKeyFrame(f.asset, project::keys::kPosition, project::KeyFrame(800, KtPoint3_32f(80, 0, 0)));
    // Frame 10 at 40 ms a frame is 400 ms, which lies between the two key frames and has none of
    // its own.
    f.shot->SetCurrentTimeIndicator(10); // 400 ms
    std::shared_ptr<project::AbstractExpressionEngine> none;
    // The expected position starts from the value the curve has at 400 ms, since that is what the
    // first move shifts. Two moves with code 1000 then take 2 off x.
    const auto start = boost::get<KtPoint3_32f>(
        f.asset->Animation().ValueAtTime(project::keys::kPosition, 400, none, f.shot));
    const KtPoint3_32f moved(start.x - 2, start.y, start.z);
    // A mask and the layer itself: the layer is moved once.
    f.model->Select({{common::DataTypeMask, {f.mask0->ID()}}, {common::DataTypeAssetLayer, {f.asset->ID()}}},
                    common::DataTypeNone, KtID());
    f.recorder.Clear();
    {
        LayerMover mover(f.model);
        // The mask leads to the layer it belongs to, which is selected as well, so the ID appears
        // once. Listed twice, the layer would move two units for each key press.
        EXPECT_EQ(mover.LayerIds(), QList<KtID>{f.asset->ID()});
        mover.Move(1000);
        mover.Move(1000);
        // The first move adds a key frame at 400 ms and the second changes it, so there are three
        // key frames and a single notice of an added one.
        EXPECT_EQ(keys.Count(), 3u);
        EXPECT_EQ(boost::get<KtPoint3_32f>(keys.At(400).Value()), moved);
        EXPECT_EQ(f.recorder.Lines("kf+"), QStringList({"kf+ 1500 position"}));
        mover.Commit();
    }
    // The key frame was added during the move, so the commit has to record it without adding
    // another.
    EXPECT_EQ(keys.Count(), 3u);
    // The undo removes the key frame altogether and does not merely restore its value, so the
    // curve again runs directly from 0 to 800 ms.
    CommandProcessor::Instance().Undo();
    EXPECT_EQ(keys.Count(), 2u);
    EXPECT_FALSE(keys.Exists(400));
    CommandProcessor::Instance().Redo();
    // The redo has to bring back the key frame with the position after both moves, not the value
    // it was first added with.
    EXPECT_EQ(boost::get<KtPoint3_32f>(keys.At(400).Value()), moved);
}

TEST_F(LayerCommandsTest, TheMoverPassesOverALayerThatLeftTheShot) {
    SelectLayer(f.grade);
    // The mover is created while the grade is still in the shot, so it holds a layer that the
    // removal below takes away.
    LayerMover mover(f.model);
    mover.Move(1001);
    // The removal is pushed while the mover still has an uncommitted move of the same layer.
    CommandProcessor::Instance().Push(new RemoveLayerCmd(f.model, f.grade->ID(), {}));
    // The layer can no longer be found in the shot, so this move has to pass over it without
    // throwing. The commit that follows must cope with the missing layer in the same way.
    mover.Move(1001);
    EXPECT_NO_THROW(mover.Commit());
}

} // namespace
} // namespace comptest

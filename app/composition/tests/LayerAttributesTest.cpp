// The attribute operations over chosen layers and the shot's in and out points: which layers a
// change reaches, the questions and warnings, the values a fit computes, and that a value already
// set adds no undo step.

#include "CompositionTestKit.h"
#include "ScriptedPrompts.h"

#include <composition/LayerAttributeOperations.h>

#include <model/CommandProcessor.h>
#include <model/LayerMakers.h>
#include <model/Scale3DLinked.h>

#include <project/PropertyKeys.h>
#include <project/TextLayer.h>

#include <boost/variant/get.hpp>

#include <functional>

namespace comptest {
namespace {

using namespace composition;
using kcore::matl::KtPoint3_32f;
using project::LayerDimensions;
using project::LayerPtr;

// The tests put their layers into the shot directly, call f.Start(), and then run each operation
// through Step, which compares the text of State before, after, undone and redone. The scripted
// prompts answer the questions an operation asks and keep a record of them.
class LayerAttributesTest : public testing::Test {
protected:
    // The prompts object is a member of the fixture, so TearDown takes the pointer out again
    // before the object is destroyed. Otherwise later prompts would go through a dangling pointer.
    void SetUp() override { common::UserPrompts::Replace(&prompts); }
    void TearDown() override { common::UserPrompts::Replace(nullptr); }

    // Every attribute these operations change, layer by layer in stack order.
    QStringList State() const {
        // Step compares this text alone, so an attribute that is missing here can change, or fail
        // to come back on undo, without Step noticing. A new attribute operation needs its value
        // added to the line.
        QStringList lines;
        for (const LayerPtr& layer : f.shot->Layers()) {
            const project::PropertyManager& animation = layer->Animation();
            QString line = QStringLiteral("%1 %2-%3 visible %4 blur %5 blend %6 dims %7 parent %8")
                               .arg(QString::fromStdWString(layer->Name()))
                               .arg(layer->StartFrame())
                               .arg(layer->EndFrame())
                               .arg(layer->IsVisible())
                               .arg(layer->IsMotionBlurEnabled())
                               .arg(int(layer->BlendMode()))
                               .arg(int(layer->Dimensions()))
                               .arg(QString::fromStdString(layer->ParentLayerID().ToStdString()));
            // Scale, the linked flag and position are read only for layers that have a scale
            // property; the line of any other layer ends with its parent. boost::get on a value
            // throws when the stored type is another one, so the types named here must match the
            // stored ones.
            if (animation.HasProperty(project::keys::kScale)) {
                const auto scale = boost::get<project::Scale3D>(animation.StaticValue(project::keys::kScale));
                const auto position =
                    boost::get<KtPoint3_32f>(animation.StaticValue(project::keys::kPosition));
                line += QStringLiteral(" scale %1 %2 %3 linked %4 position %5 %6")
                            .arg(scale.X)
                            .arg(scale.Y)
                            .arg(scale.Z)
                            .arg(boost::get<bool>(animation.StaticValue(project::keys::kScaleLinked)))
                            .arg(position.x)
                            .arg(position.y);
            }
            lines << line;
        }
        lines << QStringLiteral("in %1 out %2").arg(f.shot->InPoint()).arg(f.shot->OutPoint());
        return lines;
    }
    // Runs the operation in a step as its callers do; checks the number of commands it pushed and,
    // when it pushed any, the step undone and redone.
    void Step(const std::function<void()>& operation, int commands) {
        const QStringList before = State();
        const int steps = Stack().index();
        {
            // The inner braces close the transaction before the stack is inspected. With the
            // transaction still open, the index below would not yet tell whether a step was
            // recorded.
            common::ScopedTransaction transaction(QStringLiteral("Attributes"));
            operation();
        }
        // Zero commands means that no step appears at all, not that an empty one does, and that
        // the layers are untouched.
        if (commands == 0) {
            EXPECT_EQ(Stack().index(), steps);
            EXPECT_EQ(State(), before);
            return;
        }
        // The next line reads the command at the old index, which exists only if exactly one step
        // was added. A failed assertion leaves Step but not the test that called it.
        ASSERT_EQ(Stack().index(), steps + 1);
        const QUndoCommand* step = Stack().command(steps);
        // A step made of a single command may have no children, so a child count of zero is taken
        // as one command.
        EXPECT_EQ(oxel::ui::common::ChildCount(step) == 0 ? 1 : oxel::ui::common::ChildCount(step), commands);
        const QStringList after = State();
        EXPECT_NE(after, before);
        // After the round trip the step is applied again, so the next Step in a test starts from
        // the changed state.
        Stack().undo();
        EXPECT_EQ(State(), before);
        Stack().redo();
        EXPECT_EQ(State(), after);
    }
    // The layer enters the shot without a command, so this setup leaves nothing on the undo stack.
    LayerPtr AddLayer(const LayerPtr& layer, const wchar_t* name) {
        layer->SetName(name);
        layer->SetParentComposition(f.shot);
        f.shot->AddLayer(layer);
        return layer;
    }
    // Makes a layer whose asset is itself a composite shot, the asset layer that the unrolled 3D
    // tests rely on.
    LayerPtr AddNestedShot() {
        const auto inner =
            project::CompositionAsset::Create(L"Inner", project::AudioVideoSettings::Preset_PAL, 50);
        f.project->Assets().AddAsset(inner);
        return AddLayer(project::AssetLayer::Create(inner), L"Nested");
    }
    // The solid has square pixels, so the width and height given here are the very sizes a fit
    // divides by.
    LayerPtr AddPlane(const wchar_t* name, int width, int height) {
        const auto plane =
            project::SolidAsset::Create(name, {0.0f, 0.0f, 1.0f, 1.0f}, width, height, project::PAR_Square);
        f.project->Assets().AddAsset(plane);
        return AddLayer(project::AssetLayer::Create(plane), name);
    }

    ShotFixture f;
    apptest::ScriptedPrompts prompts;
};

TEST_F(LayerAttributesTest, OnlyLayersWhoseValueDiffersGetACommand) {
    f.camera->SetVisible(false);
    f.grade->SetMotionBlur(true);
    f.grade->SetBlendMode(project::Blend::Screen);
    const LayerPtr nested = AddNestedShot();
    nested->SetDimensions(LayerDimensions::Unrolled3D);
    f.Start();
    const QList<LayerPtr> all = {f.asset, f.camera, f.grade, nested};
    // Only the camera was hidden, so one of the four layers gets a command. The repeated call
    // finds them all visible and records nothing.
    Step([&] { SetLayersVisibility(f.model, all, true); }, 1);
    EXPECT_TRUE(f.camera->IsVisible());
    Step([&] { SetLayersVisibility(f.model, all, true); }, 0);
    // The grade already has motion blur, which leaves one command for the asset.
    Step([&] { SetLayersMotionBlur(f.model, {f.asset, f.grade}, true); }, 1);
    EXPECT_TRUE(f.asset->IsMotionBlurEnabled());
    // The unrolled nested shot keeps its blend; the grade has it already.
    Step([&] { SetLayersBlendMode(f.model, all, int(project::Blend::Screen)); }, 2);
    // With the nested shot and the grade passed over, the two commands are those of the asset and
    // the camera.
    EXPECT_EQ(f.asset->BlendMode(), project::Blend::Screen);
    EXPECT_NE(nested->BlendMode(), project::Blend::Screen);
    // The nested shot still differs from Screen at this point, so zero commands shows that it is
    // skipped for being unrolled and not because its value matches.
    Step([&] { SetLayersBlendMode(f.model, all, int(project::Blend::Screen)); }, 0);
}

TEST_F(LayerAttributesTest, AParentThatWouldCloseALoopIsRefusedWithOneWarning) {
    f.grade->SetParentLayer(f.asset);
    const LayerPtr text = AddLayer(common::CreateTextLayer(QStringLiteral("Title"), 0, 100, 50), L"Title");
    f.Start();
    bool result = true;
    // The grade is already the asset's child: parenting the asset to it would loop.
    Step([&] { result = SetLayersParent(f.model, {f.asset, f.camera, text}, f.grade->ID()); }, 2);
    // One refused layer makes the whole result false, yet the other two layers still get their
    // parent, which accounts for the two commands.
    EXPECT_FALSE(result);
    EXPECT_TRUE(f.asset->ParentLayerID().IsNull());
    EXPECT_EQ(f.camera->ParentLayerID(), f.grade->ID());
    EXPECT_EQ(text->ParentLayerID(), f.grade->ID());
    // The complete list is compared, so a second warning, or a question, would fail here.
    EXPECT_EQ(prompts.Lines(),
              (std::vector<std::string>{"warning|" + common::PromptTitle().toStdString() +
                                        "|At least one parent layer could not be set as this would have led "
                                        "to a cyclical dependency."}));
    // Forgets the warning above, so that the check for no prompts at the end covers only the calls
    // that follow.
    prompts.Clear();
    // The present parent and the layer itself change nothing; a null parent unparents.
    Step([&] { result = SetLayersParent(f.model, {f.camera, f.grade}, f.grade->ID()); }, 0);
    EXPECT_TRUE(result);
    // The asset has no parent already, so a null parent changes the camera alone.
    Step([&] { result = SetLayersParent(f.model, {f.camera, f.asset}, KtID()); }, 1);
    EXPECT_TRUE(result);
    EXPECT_TRUE(f.camera->ParentLayerID().IsNull());
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(LayerAttributesTest, A3DDimensionWithoutACameraAsksForOne) {
    // The fixture's shot starts with a camera, and the question comes up only when there is none.
    f.shot->RemoveLayer(LayerPtr(f.camera));
    const LayerPtr text = AddLayer(common::CreateTextLayer(QStringLiteral("Title"), 0, 100, 50), L"Title");
    const LayerPtr nested = AddNestedShot();
    f.Start();
    const QList<LayerPtr> layers = {f.asset, f.grade, text, nested};
    bool result = true;
    // Cancel must leave everything alone: the result is false, no layer changes and no step is
    // recorded.
    prompts.buttons = {QMessageBox::Cancel};
    Step([&] { result = SetLayersDimension(f.model, layers, int(LayerDimensions::Unrolled3D)); }, 0);
    EXPECT_FALSE(result);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(
        prompts.asked[0].box.text,
        QStringLiteral("Composite shots cannot contain 3D layers without a camera. \n\nDo you want to add "
                       "a camera?"));
    EXPECT_EQ(prompts.asked[0].box.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_EQ(prompts.asked[0].box.defaultButton, QMessageBox::NoButton);

    // Yes: a camera on top, and among the asset layers only the nested shot is asked to unroll.
    prompts.buttons = {QMessageBox::Yes};
    // Four commands: one for the new camera and one each for the grade, the text and the nested
    // shot. The asset is a plane and stays 2D.
    Step([&] { result = SetLayersDimension(f.model, layers, int(LayerDimensions::Unrolled3D)); }, 4);
    EXPECT_TRUE(result);
    EXPECT_EQ(f.shot->Layers()[0]->Type(), project::LayerType::CameraLayer);
    EXPECT_EQ(f.asset->Dimensions(), LayerDimensions::Dimensions2D);
    EXPECT_EQ(nested->Dimensions(), LayerDimensions::Unrolled3D);
    // With a camera there is no question; 2D needs none either.
    prompts.Clear();
    // A 3D plane suits every layer in the list, the asset included, so all four change this time.
    // The same call again finds nothing to do.
    Step([&] { SetLayersDimension(f.model, layers, int(LayerDimensions::Plane3D)); }, 4);
    Step([&] { SetLayersDimension(f.model, layers, int(LayerDimensions::Plane3D)); }, 0);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(LayerAttributesTest, AFitScalesTheLayersSquarePixelsToTheFrame) {
    project::AudioVideoSettings& settings = f.shot->Settings();
    settings.SetWidth(1280);
    settings.SetHeight(720);
    settings.SetPixelAspectRatio(project::PAR_Square);
    const LayerPtr wide = AddPlane(L"Wide", 1920, 1080);
    const LayerPtr square = AddPlane(L"Square", 1000, 1000);
    const LayerPtr pal = AddPlane(L"Pal", 720, 576);
    f.Start();
    // Mode 0 stretches each axis by its own ratio and unlinks the scale. Modes 1 and 2 use one
    // ratio for both axes, of the widths and of the heights, and link it. A 1000 x 1000 plane in a
    // 1280 x 720 frame gets 128 and 72, then 128 twice, then 72 twice.
    const struct {
        LayerPtr layer;
        int mode;
        double x, y;
        bool linked;
    } cases[] = {
        {wide, 0, 1280.0 / 1920 * 100, 720.0 / 1080 * 100, false},
        {wide, 1, 1280.0 / 1920 * 100, 1280.0 / 1920 * 100, true},
        {wide, 2, 720.0 / 1080 * 100, 720.0 / 1080 * 100, true},
        {square, 0, 128.0, 72.0, false},
        {square, 1, 128.0, 128.0, true},
        {square, 2, 72.0, 72.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << QString::fromStdWString(c.layer->Name()).toStdString() << " mode " << c.mode);
        project::PropertyManager& animation = c.layer->Animation();
        // Position, anchor point and rotation are moved off zero before each case, since the
        // previous case has just reset them and the fit has to be seen doing so.
        animation.SetStaticValue(project::keys::kPosition, KtPoint3_32f(5, 6, 7));
        animation.SetStaticValue(project::keys::kAnchorPoint, KtPoint3_32f(1, 2, 3));
        animation.SetStaticValue(project::keys::kRotationZ, 30.0f);
        // The count is five even for the wide plane in mode 2, where scale and link already hold
        // what mode 1 left, both ratios being 66.67 percent. A fit therefore does not drop
        // commands for values that are already set.
        Step([&] { FitLayerToFrame(f.model, c.layer, c.mode); }, 5);
        const auto scale = boost::get<project::Scale3D>(animation.StaticValue(project::keys::kScale));
        EXPECT_DOUBLE_EQ(scale.X, c.x);
        EXPECT_DOUBLE_EQ(scale.Y, c.y);
        EXPECT_EQ(scale.Z, 0.0);
        EXPECT_EQ(boost::get<bool>(animation.StaticValue(project::keys::kScaleLinked)), c.linked);
        EXPECT_EQ(boost::get<KtPoint3_32f>(animation.StaticValue(project::keys::kPosition)),
                  KtPoint3_32f(0, 0, 0));
        EXPECT_EQ(boost::get<KtPoint3_32f>(animation.StaticValue(project::keys::kAnchorPoint)),
                  KtPoint3_32f(0, 0, 0));
        EXPECT_EQ(boost::get<float>(animation.StaticValue(project::keys::kRotationZ)), 0.0f);
    }

    // A frame of wide pixels counts its width in square pixels, truncated: 720 x 12/11 = 785.45.
    settings.SetWidth(720);
    settings.SetHeight(576);
    settings.SetPixelAspectRatio(project::PAR_PAL);
    Step([&] { FitLayerToFrame(f.model, pal, 0); }, 5);
    // The truncated width gives 785 / 720, or 109.03 percent; the untruncated 785.45 would give
    // 109.09 and fail the comparison.
    EXPECT_DOUBLE_EQ(boost::get<project::Scale3D>(pal->Animation().StaticValue(project::keys::kScale)).X,
                     785.0 / 720 * 100);

    // A layer without a size is only centred.
    f.grade->SetWidth(0);
    // The position has to be off centre first, otherwise the single command would change nothing
    // and Step would reject it.
    f.grade->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(5, 6, 7));
    Step([&] { FitLayerToFrame(f.model, f.grade, 0); }, 1);
    EXPECT_EQ(boost::get<KtPoint3_32f>(f.grade->Animation().StaticValue(project::keys::kPosition)),
              KtPoint3_32f(0, 0, 0));
}

TEST_F(LayerAttributesTest, TimeAndInOutPointsMoveOnlyWhenTheyDiffer) {
    f.shot->Settings().SetFrameCount(250);
    const struct {
        LayerPtr layer;
        int start, end;
    } spans[] = {{f.asset, 20, 60}, {f.camera, 30, 80}, {f.grade, 40, 70}};
    for (const auto& span : spans) {
        span.layer->SetEndFrame(span.end);
        span.layer->SetStartFrame(span.start);
    }
    f.Start();
    // Both points start away from the contents, so that each of them needs a command.
    f.shot->SetInPoint(0);
    f.shot->SetOutPoint(250);
    // The in point takes the earliest start, 20 from the asset, and the out point the latest end,
    // 80 from the camera, though these belong to different layers.
    Step([&] { SetInOutPointsToContents(f.model); }, 2);
    EXPECT_EQ(f.shot->InPoint(), 20);
    EXPECT_EQ(f.shot->OutPoint(), 80);
    Step([&] { SetInOutPointsToContents(f.model); }, 0);
    // The in point is at 20 already, so only the out point gets a command.
    Step([&] { SetInOutPoints(f.model, 20, 100); }, 1);
    EXPECT_EQ(f.shot->OutPoint(), 100);

    // The alignment opens its own step; a layer already at the playhead keeps its place.
    const int steps = Stack().index();
    // The asset moves by 10 frames, from 20-60 to 30-70, and keeps its length of 40. This call
    // stays outside Step, whose own transaction would enclose the step and its name.
    AlignLayersToPlayhead(f.model, {f.asset, f.camera}, 30);
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(Stack().text(steps), QStringLiteral("Align Layers to Playhead"));
    EXPECT_EQ(f.asset->StartFrame(), 30);
    EXPECT_EQ(f.asset->EndFrame(), 70);
    EXPECT_EQ(f.camera->StartFrame(), 30);
    // Both layers now start at frame 30, so the second alignment leaves the stack as it was.
    AlignLayersToPlayhead(f.model, {f.asset, f.camera}, 30);
    EXPECT_EQ(Stack().index(), steps + 1);
}

} // namespace
} // namespace comptest

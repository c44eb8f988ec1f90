// The composite shot's actions and slots over the shot: each operation action reaches its
// operation as the undo step that operation names, the attribute slots make one step each, and a
// failing operation leaves no step and says so once.

#include "CompositionTestKit.h"

#include <composition/CompositionActions.h>
#include <composition/CompositionSelectionQueries.h>

#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/SignalSlotController.h>

#include <project/Project.h>
#include <project/PropertyKeys.h>

#include <boost/variant/get.hpp>

#include <QSignalSpy>
#include <QWidget>

namespace comptest {
namespace {

using namespace composition;

class ActionSlotsTest : public testing::Test {
protected:
    void SetUp() override {
        f.Start(false);
        actions = std::make_shared<CompositionActions>(f.model, &panel, KtID::Generate());
        f.model->SetActions(actions);
    }
    QAction* Operation(const char* text) const {
        for (QAction* action : actions->PanelActions())
            if (action->text() == QLatin1String(text))
                return action;
        ADD_FAILURE() << "no action " << text;
        return nullptr;
    }

    ShotFixture f;
    QWidget panel;
    std::shared_ptr<CompositionActions> actions;
};

TEST_F(ActionSlotsTest, OperationActionsRunTheirOperations) {
    Select(f.model, {{1500, {f.asset->ID()}}});
    EXPECT_EQ(NewSteps([&] { Operation("Duplicate")->trigger(); }), QStringList{"Duplicate Layer(s)"});
    ASSERT_EQ(f.shot->Layers().Count(), 4u);
    EXPECT_NE(f.shot->Layers()[1]->ID(), f.asset->ID());

    QSignalSpy renames(actions.get(), &CompositionActions::SignalRename);
    Operation("Rename")->trigger();
    EXPECT_EQ(renames.count(), 1);

    Operation("Select All")->trigger();
    EXPECT_EQ(f.model->SelectedIds(LayerTypes()).size(), 4);

    Select(f.model, {{1504, {f.grade->ID()}}});
    EXPECT_EQ(NewSteps([&] { Operation("Remove")->trigger(); }), QStringList{"Remove Layer(s)"});
    EXPECT_EQ(f.shot->Layers().Count(), 3u);
    Select(f.model, {{1500, {f.asset->ID()}}});
    EXPECT_EQ(NewSteps([&] { Operation("Reset")->trigger(); }), QStringList{"Reset Selection"});
    EXPECT_TRUE(f.opacity().IsEmpty());
}

TEST_F(ActionSlotsTest, AFailingOperationLeavesNoStepAndOneWarning) {
    // A selection naming a layer the shot no longer has.
    Select(f.model, {{1500, {f.asset->ID(), KtID::Generate()}}});
    EXPECT_TRUE(NewSteps([&] { Operation("Duplicate")->trigger(); }).isEmpty());
    EXPECT_EQ(f.shot->Layers().Count(), 3u);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].startsWith(QStringLiteral("Duplicate could not be done")))
        << f.messages[0].toStdString();
    EXPECT_TRUE(NewSteps([&] { actions->SlotAlignToPlayhead(); }).isEmpty());
    EXPECT_EQ(f.messages.size(), 2);
}

TEST_F(ActionSlotsTest, AttributeSlotsMakeOneStepOverTheSelectedLayers) {
    f.shot->SetCurrentTimeIndicator(12);
    Select(f.model, {{1500, {f.asset->ID()}}, {1504, {f.grade->ID()}}});
    QAction parent;
    parent.setData(QVariant::fromValue(f.camera->ID()));
    QAction fitWidth;
    fitWidth.setData(1);
    QObject::connect(&fitWidth, &QAction::triggered, actions.get(),
                     &CompositionActions::SlotSetLayerFitToFrame);
    const struct {
        const char* name;
        std::function<void()> call;
        const char* step;
        std::function<bool()> done;
    } cases[] = {
        {"visibility", [&] { actions->SlotSetLayerVisibility(false); }, "Set Layer Visibility",
         [&] { return !f.asset->IsVisible() && !f.grade->IsVisible(); }},
        {"motion blur", [&] { actions->SlotSetLayerMotionBlur(true); }, "Set Layer Motion Blur",
         [&] { return f.asset->IsMotionBlurEnabled() && f.grade->IsMotionBlurEnabled(); }},
        {"parent", [&] { actions->SlotSetLayerParent(&parent); }, "Set Layer Parent(s)",
         [&] {
             return f.asset->ParentLayerID() == f.camera->ID() && f.grade->ParentLayerID() == f.camera->ID();
         }},
        {"fit width", [&] { fitWidth.trigger(); }, "Fit Layer(s) To Frame Width",
         [&] { return boost::get<bool>(f.grade->Animation().StaticValue(project::keys::kScaleLinked)); }},
        {"align", [&] { actions->SlotAlignToPlayhead(); }, "Align Layers to Playhead",
         [&] { return f.asset->StartFrame() == 12 && f.grade->StartFrame() == 12; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NewSteps(c.call), QStringList{QString::fromLatin1(c.step)});
        EXPECT_TRUE(c.done());
    }
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join('\n').toStdString();
}

TEST_F(ActionSlotsTest, MakeCompositeShotOpensTheNewShot) {
    Select(f.model, {{1500, {f.asset->ID()}}, {1504, {f.grade->ID()}}});
    const auto hub = f.document->GetSignalSlotController();
    ASSERT_TRUE(hub);
    QSignalSpy opened(hub.get(), &common::SignalSlotController::SignalOpenComposition);
    EXPECT_EQ(NewSteps([&] { actions->SlotConvertLayerToComp(QStringLiteral("Inner"), 1001, 1002); }),
              QStringList{"Make Composite Shot"});
    ASSERT_EQ(opened.count(), 1);
    const auto shot = std::dynamic_pointer_cast<project::CompositionAsset>(
        f.project->Assets().GetByID(opened.at(0).at(0).value<KtID>()));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Name(), L"Inner");
    EXPECT_EQ(shot->Layers().Count(), 2u);
}

} // namespace
} // namespace comptest

// What a pane does with the models' notifications: which fields it ignores, a time move heard
// twice, repaints held back until the undo step ends, and the settings it carries.

#include <viewer/CompositionViewModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/View.h>
#include <viewer/ViewResponder.h>
#include <viewer/ViewerData.h>

#include "PanelShot.h"

#include <composition/PropertyDataCommands.h>

#include <model/CommandProcessor.h>

#include <gtest/gtest.h>

namespace {

using namespace oxel::ui::viewer;
namespace common = oxel::ui::common;
using Panel = oxel::project::PanelRenderState;

TEST(ViewEventRules, ThePanesIgnoreTheFieldsNoPictureDependsOn) {
    // The type, the empty ID and the last argument stay the same throughout, so the field alone
    // decides the answer; it is printed to name the one that fails.
    for (const int field :
         {common::DataFieldSequenceInPoint, common::DataFieldSequenceOutPoint, common::DataFieldViewerLayout,
          common::DataFieldCompositionInPoint, common::DataFieldCompositionOutPoint,
          common::DataFieldCompositionSnapMode, common::DataFieldLayerName, common::DataFieldLayerMuted,
          common::DataFieldLayerLocked, common::DataFieldToolMode, common::DataFieldIgnored,
          common::DataFieldPluginUIValue, common::DataFieldPluginUIStoredValue})
        EXPECT_TRUE(ViewEvent(oxel::ui::common::DataTypeCompositionAsset, {}, field, 1).IsIgnored()) << field;
    // Not being ignored does not mean being drawn: the active pane's field passes this rule, yet
    // the last test here shows that the responder does not repaint for it.
    for (const int field :
         {common::DataFieldNone, common::DataFieldSequenceCti, common::DataFieldViewerActivePane,
          common::DataFieldCompositionWidth, common::DataFieldCompositionCti, common::DataFieldLayerVisible,
          common::DataFieldSequenceViewerCti})
        EXPECT_FALSE(ViewEvent(oxel::ui::common::DataTypeCompositionAsset, {}, field, 1).IsIgnored())
            << field;
}

class Responder : public ::testing::Test, public viewertest::PanelShot {
protected:
    // Built from the inside out, as the scene needs the view model and the responder the scene.
    // Settle comes last, so that flags raised while building are not taken for a test's repaint.
    Responder() {
        data->shownId = shot->ID();
        viewModel = CreateCompositionViewModel(model, data, 0, Panel::View2D, Panel::LayoutFixed);
        scene = std::make_unique<GraphicsScene>(viewModel);
        responder = std::make_unique<ViewResponder>(scene.get());
        Settle();
    }
    // The responder was given a plain pointer to the scene, so it has to go first.
    ~Responder() override {
        responder.reset();
        scene.reset();
    }
    // Clears the three flags the tests read. Call it between two checks, or a flag still up from
    // the first would satisfy the second.
    void Settle() {
        viewModel->RenderFlags().frameDirty = false;
        viewModel->RenderFlags().documentDirty = false;
        viewModel->RenderFlags().viewDirty = false;
    }
    // Nothing is drawn here; a raised frame flag stands for the repaint that was asked for.
    bool Repainted() const { return viewModel->RenderFlags().frameDirty; }
    // The event is the same whatever the frame, so a test moves the shot's indicator itself before
    // sending it.
    ViewEvent TimeMoved() const {
        return ViewEvent(oxel::ui::common::DataTypeCompositionAsset, shot->ID(),
                         oxel::ui::common::DataFieldCompositionCti, 1);
    }

    std::shared_ptr<ViewerData> data = std::make_shared<ViewerData>();
    std::shared_ptr<CompositionViewModel> viewModel;
    std::unique_ptr<GraphicsScene> scene;
    std::unique_ptr<ViewResponder> responder;
};

TEST_F(Responder, ATimeMoveHeardTwiceRendersOnce) {
    shot->SetCurrentTimeIndicator(4);
    responder->DataChanged(TimeMoved());
    EXPECT_TRUE(Repainted());
    Settle();
    // The same event with the indicator still at 4 must ask for nothing; the move to 5 below shows
    // that it is the frame that counts, not the event.
    responder->DataChanged(TimeMoved());
    EXPECT_FALSE(Repainted()) << "the indicator did not move in between";
    shot->SetCurrentTimeIndicator(5);
    responder->DataChanged(TimeMoved());
    EXPECT_TRUE(Repainted());
}

TEST_F(Responder, AnUndoStepRendersOnceAtItsEnd) {
    {
        // The step stays open until the end of this block, where its destructor closes it.
        const oxel::ui::common::ScopedTransaction step(QStringLiteral("Move"));
        // The step holds a real command, on a field that the rules above let the panes ignore, so
        // the in point is no reason for the repaint expected at the end.
        oxel::ui::common::CommandProcessor::Instance().Push(new oxel::ui::composition::SetDataCmd(
            model, common::DataTypeCompositionAsset, shot->ID(), common::DataFieldCompositionInPoint, 7));
        // One layer change is announced through both of the responder's entries, and neither may
        // raise the flag while the step is open.
        responder->PropertyChanged(ViewEvent(oxel::ui::common::DataTypeAssetLayer, redLayer->ID(),
                                             oxel::ui::common::DataFieldLayerVisible, 1));
        responder->DataChanged(ViewEvent(oxel::ui::common::DataTypeAssetLayer, redLayer->ID(),
                                         oxel::ui::common::DataFieldLayerVisible, 1));
        EXPECT_FALSE(Repainted()) << "nothing is drawn while the step is open";
    }
    // No call to the responder stands between the two checks: closing the step is what releases
    // the repaint held back.
    EXPECT_TRUE(Repainted());
    EXPECT_TRUE(viewModel->RenderFlags().documentDirty);
    // Outside a step every change renders at once; a removal always does.
    Settle();
    // The same property change as inside the step, now drawn without waiting.
    responder->PropertyChanged(ViewEvent(oxel::ui::common::DataTypeAssetLayer, redLayer->ID(),
                                         oxel::ui::common::DataFieldLayerVisible, 1));
    EXPECT_TRUE(Repainted());
}

TEST_F(Responder, TheActiveHighlightAndSizeChangesDoNotRender) {
    responder->DataChanged(ViewEvent(oxel::ui::common::DataTypeCompositionAsset, shot->ID(),
                                     oxel::ui::common::DataFieldViewerActivePane, 1));
    EXPECT_FALSE(Repainted()) << "the highlight is the pane's border only";

    // The size of another shot re-fits this pane but keeps its engine view.
    responder->DataChanged(ViewEvent(oxel::ui::common::DataTypeCompositionAsset, kcore::KtID::Generate(),
                                     oxel::ui::common::DataFieldCompositionWidth, 1));
    // Only the view flag is checked, as the pane may still be repainted for the new fit. It has
    // been down since the fixture settled, so the next event needs no Settle before it.
    EXPECT_FALSE(viewModel->RenderFlags().viewDirty);
    // The same field as before with this shot's own ID, so the ID alone makes the difference.
    responder->DataChanged(ViewEvent(oxel::ui::common::DataTypeCompositionAsset, shot->ID(),
                                     oxel::ui::common::DataFieldCompositionWidth, 1));
    EXPECT_TRUE(viewModel->RenderFlags().viewDirty) << "its own shot's size needs a new view";
}

} // namespace

// The tracking panel in a real window over the shot's tracker: which tracker it binds, its
// destination list and enabled states, settings written without undo, the refusal texts, and a
// pass and an apply started from its controls.

#include "CompositionTestKit.h"
#include "ScriptedPrompts.h"
#include "WidgetTestSupport.h"

#include <composition/FeatureTrackingPanelWidget.h>

#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ComboBox.h>
#include <kit/PropertyContainerWidget.h>
#include <model/UserPrompts.h>
#include <model/ValueMetaTypes.h>

#include <project/PropertyKeys.h>
#include <project/TrackingPoint.h>

#include <QAction>
#include <QSignalSpy>
#include <QStackedWidget>

namespace comptest {
namespace {

using namespace composition;
using project::Tracker;

// Controls are reached through the widget tree rather than through members of the panel, so the
// tests act as a user would: they change a combo, a box or an action and read the result back from
// the tracker and the undo stack. Selections go through the model, and the panel has to follow
// them by itself.
class FeatureTrackingPanelTest : public testing::Test {
protected:
    FeatureTrackingPanelTest() {
        // The scripted prompts are in place before the panel exists, so a message it raises lands
        // in the list of lines instead of waiting for a user.
        common::UserPrompts::Replace(&prompts);
        f.asset->SetEndFrame(3);
        f.Start();
        panel = new FeatureTrackingPanelWidget(&window);
        window.resize(520, 420);
        window.move(80, 80);
        const QList<common::DataType> types = {common::DataTypeCompositionAsset, common::DataTypeAssetLayer,
                                               common::DataTypeTracker, common::DataTypeTrackingPoint};
        panel->SetModel(f.model, common::CommonModel::TypeSet(types.begin(), types.end()), 0);
        // The four combos are told apart only by their order in the widget tree; adding or moving
        // one in the panel shifts these indices.
        const QList<common::ComboBox*> combos = panel->findChildren<common::ComboBox*>();
        type = combos.at(0);
        method = combos.at(1);
        purpose = combos.at(2);
        destination = combos.at(3);
        // The keys are the visible labels, so a test looks a box up by its exact text, such as
        // X-position or Rotation.
        for (common::CheckBox* box : panel->findChildren<common::CheckBox*>())
            checks[box->text()] = box;
        for (common::Button* button : panel->findChildren<common::Button*>())
            if (button->text() == QLatin1String("Apply"))
                apply = button;
        // The second property container is the part whose enabled state follows the presence of
        // tracking data.
        step2 = panel->findChildren<common::PropertyContainerWidget*>().at(1);
        // An ASSERT returns from its function and so cannot be used in a constructor; a failed
        // show is recorded and the test goes on.
        EXPECT_TRUE(kittest::ShowExposed(window));
    }
    ~FeatureTrackingPanelTest() override {
        // Deleting the panel also takes it out of the window, its parent, so it is not deleted
        // twice. The prompts stay installed until it is gone, and are uninstalled before the
        // member behind them is destroyed.
        delete panel;
        common::UserPrompts::Replace(nullptr);
    }

    void SelectTracker() { Select(f.model, {{common::DataTypeTracker, {f.tracker->ID()}}}); }
    bool OnTrackingPage() const {
        auto* pages = panel->findChild<QStackedWidget*>();
        return pages->currentIndex() == 0;
    }
    QStringList Items(common::ComboBox* combo) const {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // Compares the whole text, so "Track forward" does not pick up "Track forward by 1 frame". An
    // unknown text gives null.
    QAction* Action(const char* text) const {
        for (QAction* a : panel->findChildren<QAction*>())
            if (a->text() == QLatin1String(text))
                return a;
        return nullptr;
    }
    // One key frame at time 0 on the primary point is enough to count as tracking data. It adds no
    // undo step, which lets tests compare the stack count with 0 or 1 afterwards.
    void GiveTrackingData() {
        f.AddKeyFrame(common::DataTypeTrackingPoint, Hold(f.tracker->PrimaryTrackingPoint()),
                      project::keys::kFeaturePosition,
                      project::KeyFrame(0, kcore::matl::KtPoint2_32f(5.0f, 5.0f)));
    }

    ShotFixture f;
    apptest::ScriptedPrompts prompts;
    QWidget window;
    FeatureTrackingPanelWidget* panel = nullptr;
    common::ComboBox* type = nullptr;
    common::ComboBox* method = nullptr;
    common::ComboBox* purpose = nullptr;
    common::ComboBox* destination = nullptr;
    QMap<QString, common::CheckBox*> checks;
    common::Button* apply = nullptr;
    common::PropertyContainerWidget* step2 = nullptr;
};

// A tracker and its own point name the same tracker, so selecting both still binds one. A mask
// unbinds it, and a tracking point alone is enough to bind the tracker that holds it.
TEST_F(FeatureTrackingPanelTest, ItBindsTheOneTrackerTheSelectionNames) {
    EXPECT_FALSE(OnTrackingPage());
    Select(f.model, {{common::DataTypeTracker, {f.tracker->ID()}},
                     {common::DataTypeTrackingPoint, {f.tracker->PrimaryTrackingPoint()->ID()}}});
    EXPECT_TRUE(OnTrackingPage());
    EXPECT_EQ(panel->BoundTracker(), f.tracker);
    Select(f.model, {{common::DataTypeMask, {f.mask0->ID()}}});
    EXPECT_FALSE(OnTrackingPage());
    EXPECT_EQ(panel->BoundTracker(), nullptr);
    Select(f.model, {{common::DataTypeTrackingPoint, {f.tracker->SecondaryTrackingPoint()->ID()}}});
    EXPECT_EQ(panel->BoundTracker(), f.tracker);
}

TEST_F(FeatureTrackingPanelTest, TheDestinationsAreTheOtherPictureLayers) {
    GiveTrackingData();
    SelectTracker();
    // The tracked layer itself and the shot's camera are missing from the list; index 0 means no
    // destination.
    EXPECT_EQ(Items(destination), (QStringList{"None", "Grade"}));
    // Marks the present state as saved, so the purpose change can be seen as an edit although the
    // command count stays 0.
    Stack().setClean();
    purpose->setCurrentIndex(0); // Stabilize
    EXPECT_EQ(f.tracker->Purpose(), Tracker::Stabilize);
    EXPECT_FALSE(Stack().isClean());
    EXPECT_FALSE(destination->isEnabled());
    // Stabilising moves the tracked layer itself, so the list names it instead of a destination.
    EXPECT_EQ(destination->OverrideText(), QString::fromStdWString(f.asset->Name()));
    purpose->setCurrentIndex(1);
    EXPECT_TRUE(destination->isEnabled());
    EXPECT_TRUE(destination->OverrideText().isEmpty());
    // Settings are no undo steps, but they are edits.
    EXPECT_EQ(Stack().count(), 0);
}

// One point has no direction or distance to another, so rotation and scale cannot come from it.
// Going back to a single point must clear these options in the tracker, not just disable the
// boxes.
TEST_F(FeatureTrackingPanelTest, SinglePointClearsRotationAndScale) {
    GiveTrackingData();
    SelectTracker();
    type->setCurrentIndex(1);
    EXPECT_EQ(f.tracker->Type(), Tracker::DoublePoint);
    EXPECT_TRUE(checks["Rotation"]->isEnabled());
    EXPECT_FALSE(checks["Rotation"]->isChecked());
    checks["Rotation"]->click();
    checks["Scale"]->click();
    // The two clicks set two bits, 4 + 8 = 12; after the return to one point the same mask must
    // give 0.
    EXPECT_EQ(f.tracker->TransformationOptions() & 12u, 12u);
    type->setCurrentIndex(0);
    EXPECT_EQ(f.tracker->Type(), Tracker::SinglePoint);
    EXPECT_EQ(f.tracker->TransformationOptions() & 12u, 0u);
    EXPECT_FALSE(checks["Rotation"]->isEnabled());
    EXPECT_FALSE(checks["Scale"]->isChecked());
    EXPECT_EQ(Stack().count(), 0);
}

// The conditions are met one at a time: options without data leave both parts disabled, data opens
// the second step, and the destination finally enables the button. The panel has to notice the new
// key frame without a new selection.
TEST_F(FeatureTrackingPanelTest, ApplyWaitsForDataOptionsAndADestination) {
    SelectTracker();
    purpose->setCurrentIndex(1);
    checks["X-position"]->setChecked(true);
    EXPECT_FALSE(step2->isEnabled());
    EXPECT_FALSE(apply->isEnabled());
    GiveTrackingData();
    EXPECT_TRUE(step2->isEnabled());
    EXPECT_FALSE(apply->isEnabled()); // "None"
    destination->setCurrentIndex(1);
    EXPECT_EQ(f.tracker->DestinationLayerID(), f.grade->ID());
    EXPECT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Apply Tracking Data");
    // One tracked key frame gives one position key frame on the destination.
    EXPECT_EQ(f.grade->Animation().KeyFrames(project::keys::kPosition).Count(), 1u);
}

TEST_F(FeatureTrackingPanelTest, AStartThatCannotWorkSaysWhy) {
    SelectTracker();
    // The feature area far outside the footage.
    f.tracker->PrimaryTrackingPoint()->Animation().SetStaticValue(
        project::keys::kFeaturePosition, kcore::matl::KtPoint2_32f(5000.0f, 5000.0f));
    // The refusal is reported before trigger returns, so the prompt can be read straight away
    // without an event loop.
    Action("Track forward")->trigger();
    EXPECT_FALSE(panel->Manager().IsTracking());
    ASSERT_EQ(prompts.Lines().size(), 1u);
    EXPECT_NE(
        prompts.Lines().front().find("Tracking could not start because the feature area is outside of the "
                                     "layer."),
        std::string::npos);
    EXPECT_EQ(TrackingStartResultText(project::TrackingActiveObject::NoVideo), "there is no video to track.");
    EXPECT_EQ(TrackingStartResultText(project::TrackingActiveObject::InvalidDirection),
              "the direction is invalid for the start frame.");
    EXPECT_TRUE(TrackingStartResultText(project::TrackingActiveObject::Started).isEmpty());
}

TEST_F(FeatureTrackingPanelTest, TrackingOneFrameFromThePanelIsOneStep) {
    SelectTracker();
    f.shot->SetCurrentTimeIndicator(0);
    QSignalSpy ended(&panel->Manager(), &FeatureTrackingManager::SignalTrackingEnded);
    Action("Track forward by 1 frame")->trigger();
    // A refused start raises a prompt and no end signal, so a timeout prints the first prompt as
    // its likely cause.
    ASSERT_TRUE(ended.wait(5000)) << (prompts.Lines().empty() ? std::string() : prompts.Lines().front());
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Insert Tracking Point KeyFrames");
    EXPECT_TRUE(step2->isEnabled());
}

} // namespace
} // namespace comptest

// The effects panel in a real window: its search field, sort direction and show filter, the count
// of what the filter lets through, the state it keeps in the project's metadata and announces to
// every observer of the model, and what it takes off the model when it goes.

#include "EffectsTestKit.h"

#include <effects/EffectsItemWidgets.h>
#include <effects/EffectsPanelWidget.h>
#include <effects/EffectsTreeWidget.h>

#include <kit/Button.h>
#include <kit/RoundedLabel.h>
#include <kit/SearchLineEdit.h>
#include <model/DataType.h>

#include <project/ProjectMetadata.h>

#include <QTreeWidgetItemIterator>

namespace {

using namespace effectstestkit;
using ui::common::DataFieldEffectsPanelShow;
using ui::common::DataFieldEffectsPanelSortOrder;
using ui::common::DataTypeEffectsPanelState;
using ui::effects::kResourceRowType;

// Writes down each notice the model sends, so that tests can check which state changed, in what
// order and for which object. It hears only the data types passed to SetModel.
class PanelNotices : public ui::common::CommonModel::Observer {
public:
    // Detaches while the override and the two vectors still exist. Once this destructor is done, a
    // notice could no longer reach them.
    ~PanelNotices() override { SetModel(nullptr); }
    void OnDataChanged(const ui::common::CommonModel::Notification& n) override {
        // Gives strings such as "2205/5400 mode 1": the data type, the field, then the mode.
        seen.push_back(std::to_string(n.type) + "/" + std::to_string(n.field) + " mode " +
                       std::to_string(n.mode));
        ids.push_back(n.id);
    }
    std::vector<std::string> seen;
    // Runs parallel to seen: ids[i] belongs to seen[i] as long as neither is cleared alone.
    std::vector<kcore::KtID> ids;
};

class EffectsPanelTest : public EffectsFixture {
protected:
    std::unique_ptr<EffectsPanelWidget> MakePanel(const EffectsModelPtr& on) {
        auto panel = std::make_unique<EffectsPanelWidget>(on);
        panel->resize(320, 700);
        panel->move(420, 40);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and can't be used in a
        // function that returns the panel.
        EXPECT_TRUE(kittest::ShowExposed(*panel));
        return panel;
    }
    // Reads the project's metadata and not the panel, so a test can tell a stored choice from one
    // that is merely displayed.
    int Stored(ui::common::DataField field) const {
        return project->Metadata().IntegerValue(project->ID(), field);
    }
    // The resource rows the panel shows.
    static std::vector<std::string> ShownResources(const EffectsPanelWidget& panel) {
        std::vector<std::string> shown;
        // Looks at the row's own hidden flag only. Rows inside a collapsed category count as
        // shown, so the panel tests need not expand anything.
        for (QTreeWidgetItemIterator it(panel.Tree()); *it != nullptr; ++it)
            if ((*it)->childCount() == 0 && (*it)->type() == kResourceRowType && !(*it)->isHidden())
                shown.push_back((*it)->text(0).toStdString());
        return shown;
    }
};

TEST_F(EffectsPanelTest, ANewProjectShowsEverythingAscending) {
    WriteUserPreset(QStringLiteral("Warm.lvqr"), k2DVisual);
    // Makes sure that nothing is stored beforehand, so the values found later must come from the
    // panel.
    ASSERT_FALSE(project->Metadata().HasIntegerValue(project->ID(), DataFieldEffectsPanelSortOrder));
    const EffectsModelPtr model = MakeModel();
    PanelNotices notices;
    // Attached before the panel is made, because the defaults are written and announced while it
    // is being built.
    notices.SetModel(model, {DataTypeEffectsPanelState});
    const std::unique_ptr<EffectsPanelWidget> panel = MakePanel(model);

    // Two notices, one for each stored field: 5400 is the sort order and 5401 the show filter.
    // Both carry the project's identifier.
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"2205/5400 mode 1", "2205/5401 mode 1"}));
    EXPECT_EQ(notices.ids, (std::vector<kcore::KtID>{project->ID(), project->ID()}));
    EXPECT_TRUE(project->Metadata().HasIntegerValue(project->ID(), DataFieldEffectsPanelSortOrder));
    EXPECT_TRUE(project->Metadata().HasIntegerValue(project->ID(), DataFieldEffectsPanelShow));
    EXPECT_EQ(Stored(DataFieldEffectsPanelSortOrder), 0);
    EXPECT_EQ(Stored(DataFieldEffectsPanelShow), 0);
    // The position of an action equals the show value it stands for: 0 is everything, 7 the audio
    // transitions.
    EXPECT_TRUE(panel->ShowActions()[0]->isChecked());
    EXPECT_EQ(panel->ShowButton()->text(), "Show All");
    // The model lists six plug-ins, but one of them, Unfiled, gets no row in the tree. The label
    // counts rows, hence 5 + 12 + 1 = 18.
    EXPECT_EQ(panel->CountLabel()->text(), "18 items") << "5 plug-ins, 12 3D effects, 1 preset";
    EXPECT_EQ(panel->DirectionButton()->text(), "Ascending");
    EXPECT_FALSE(panel->ArrangeByButton()->isEnabled());
    EXPECT_EQ(panel->ArrangeByButton()->text(), "Arrange By: Name");
    EXPECT_EQ(panel->SearchField()->Hint(), "Find in Effects");
    EXPECT_EQ(panel->Tree()->SortOrder(), Qt::AscendingOrder);
    // Category rows carry a leading "0" in their text, so "03D" is the category 3D.
    EXPECT_EQ(panel->Tree()->topLevelItem(0)->text(0), "03D");
    EXPECT_EQ(panel->Actions(), panel->Tree()->actions());
}

// Goes there and back, so that both directions are checked in the metadata (0 ascending, 1
// descending), on the button and by the tree's first row.
TEST_F(EffectsPanelTest, TheDirectionButtonTurnsTheOrderAndBack) {
    const std::unique_ptr<EffectsPanelWidget> panel = MakePanel(MakeModel());
    ui::common::Button* direction = panel->DirectionButton();
    Click(direction, direction->rect().center());
    EXPECT_EQ(Stored(DataFieldEffectsPanelSortOrder), 1);
    EXPECT_EQ(direction->text(), "Descending");
    EXPECT_EQ(panel->Tree()->topLevelItem(0)->text(0), "0Transitions - Video");

    Click(direction, direction->rect().center() + QPoint(3, 0));
    EXPECT_EQ(Stored(DataFieldEffectsPanelSortOrder), 0);
    EXPECT_EQ(direction->text(), "Ascending");
    EXPECT_EQ(panel->Tree()->topLevelItem(0)->text(0), "03D");
}

TEST_F(EffectsPanelTest, PickingAKindStoresItShowsOnlyItAndCountsIt) {
    const std::unique_ptr<EffectsPanelWidget> panel = MakePanel(MakeModel());
    QAction* audioTransitions = panel->ShowActions()[7];
    ASSERT_EQ(audioTransitions->text(), "Audio Transitions");
    // The action belongs to the button's menu, so triggering it does what a user's pick from that
    // menu does.
    ASSERT_TRUE(panel->ShowButton()->menu()->actions().contains(audioTransitions));
    audioTransitions->trigger();

    EXPECT_EQ(Stored(DataFieldEffectsPanelShow), 7);
    EXPECT_TRUE(audioTransitions->isChecked());
    // The kinds exclude each other: checking one clears the one before.
    EXPECT_FALSE(panel->ShowActions()[0]->isChecked());
    EXPECT_EQ(panel->ShowButton()->text(), "Audio Transitions");
    EXPECT_EQ(ShownResources(*panel), std::vector<std::string>{"Fade"});
    // The label has no singular form, so one row reads "1 items".
    EXPECT_EQ(panel->CountLabel()->text(), "1 items");

    panel->SearchField()->setFocus();
    // Typed into the field rather than set on the tree, which also checks that the field passes
    // its text on.
    QTest::keyClicks(panel->SearchField(), QStringLiteral("zz"));
    EXPECT_EQ(panel->Tree()->SearchText(), "zz");
    EXPECT_TRUE(ShownResources(*panel).empty());
    EXPECT_EQ(panel->CountLabel()->text(), "1 items") << "the search does not change the count";
}

TEST_F(EffectsPanelTest, AStoredFilterAppliesFromTheStartAndToEveryPanelOfTheModel) {
    // Stored before any panel exists. A panel that finds values must take them over; it writes the
    // defaults only for a project that has none.
    project->Metadata().SetIntegerValue(project->ID(), DataFieldEffectsPanelShow, 3);
    project->Metadata().SetIntegerValue(project->ID(), DataFieldEffectsPanelSortOrder, 1);
    const EffectsModelPtr model = MakeModel();
    const std::unique_ptr<EffectsPanelWidget> first = MakePanel(model);
    EXPECT_TRUE(first->ShowActions()[3]->isChecked());
    EXPECT_EQ(first->ShowButton()->text(), "Audio Effects");
    EXPECT_EQ(ShownResources(*first), std::vector<std::string>{"Echo"});
    EXPECT_EQ(first->CountLabel()->text(), "1 items");
    EXPECT_EQ(first->DirectionButton()->text(), "Descending");

    const std::unique_ptr<EffectsPanelWidget> second = MakePanel(model);
    // Picked in the second panel only. The first can learn of it only through the shared model, so
    // the loop below checks both for the button, the rows and the count.
    second->ShowActions()[6]->trigger();
    for (EffectsPanelWidget* panel : {first.get(), second.get()}) {
        EXPECT_TRUE(panel->ShowActions()[6]->isChecked());
        EXPECT_EQ(panel->ShowButton()->text(), "2D Transitions");
        EXPECT_EQ(ShownResources(*panel), std::vector<std::string>{"Wipe"});
        EXPECT_EQ(panel->CountLabel()->text(), "1 items");
    }
}

TEST_F(EffectsPanelTest, DeletedPresetsLeaveTheCount) {
    WriteUserPreset(QStringLiteral("Warm.lvqr"), k2DVisual);
    WriteUserPreset(QStringLiteral("Cold.lvqr"), k2DAudio);
    WriteUserPreset(QStringLiteral("Sparkle.lvqr"), k3D);
    const std::unique_ptr<EffectsPanelWidget> panel = MakePanel(MakeModel());
    panel->ShowActions()[4]->trigger();
    ASSERT_EQ(panel->CountLabel()->text(), "2 items") << "2D presets only";
    // Only rows the filter shows are selected, the hidden 3D preset with them or not.
    for (QTreeWidgetItemIterator it(panel->Tree()); *it != nullptr; ++it)
        (*it)->setSelected((*it)->type() == kResourceRowType && (*it)->text(0) != "Cold");

    // Of the selected rows only Warm is a preset that the filter shows. Echo and the other effects
    // are no presets, and Sparkle is hidden by the filter; the final count of 19 proves that they
    // all stay.
    panel->Tree()->SlotDeletePresetsAction();
    EXPECT_EQ(panel->CountLabel()->text(), "1 items");
    panel->ShowActions()[0]->trigger();
    EXPECT_EQ(panel->CountLabel()->text(), "19 items") << "17 plug-ins and 3D effects, Cold and Sparkle";
}

TEST_F(EffectsPanelTest, AClosedPanelTakesOnlyItsOwnObserversAway) {
    const EffectsModelPtr model = MakeModel();
    PanelNotices other;
    other.SetModel(model, {DataTypeEffectsPanelState});
    auto panel = MakePanel(model);
    auto staying = MakePanel(model);
    // Destroys one panel while another panel and a foreign observer remain on the model. Removing
    // more than its own observers would silence those two.
    panel.reset();
    // Drops the notices from building the panels, so that only the click below is left to compare.
    other.seen.clear();

    staying->DirectionButton()->click();
    EXPECT_EQ(other.seen, std::vector<std::string>{"2205/5400 mode 1"}) << "another observer still hears";
    EXPECT_EQ(staying->DirectionButton()->text(), "Descending");
}

TEST_F(EffectsPanelTest, ThePanelAndItsTreeAnswerTheObserverInterfaceName) {
    auto panel = MakePanel(MakeModel());
    // The expected pointer is cast to the interface before it becomes void*. With several base
    // classes the interface part may lie at another address than the panel itself, and a direct
    // cast to void* would then not match.
    EXPECT_EQ(panel->qt_metacast("EffectsModelObserver"),
              static_cast<void*>(static_cast<EffectsModelObserver*>(panel.get())));
    EXPECT_EQ(panel->Tree()->qt_metacast("EffectsModelObserver"),
              static_cast<void*>(static_cast<EffectsModelObserver*>(panel->Tree())));
}

} // namespace

// The rows of the clip property tree: what the builders make, and the row widgets driven in a real
// window (the effects menu, the effect's name and enabled box, a value dragged and released).

#include "SequenceTestKit.h"

#include <WidgetTestSupport.h>

#include <sequence/SequenceFactory.h>
#include <sequence/SequenceRowWidgets.h>

#include <kit/CheckBox.h>
#include <kit/LabelScrubber.h>
#include <kit/SliderControl.h>
#include <kit/ToolButton.h>
#include <model/ControlFactoryData.h>
#include <propertytree/InLineEdit.h>
#include <propertytree/MenuUtilities.h>

#include <QBoxLayout>
#include <QMenu>
#include <QTreeWidget>

#include <project/PropertyKeys.h>

namespace seqtest {
namespace {

using common::TreeItem;

// One line per row, depth first: indentation, kind, type, name, key, control and control mode.
std::vector<std::string> Describe(const TreeItemPtr& row, int depth = 0) {
    // Two spaces per level of depth, then kind, type and name, so a row under the wrong parent
    // changes the text. The Transform group at depth 1 reads "  1001 2102 Transform".
    std::string line = std::string(std::size_t(depth) * 2, ' ') + std::to_string(row->ItemKind()) + " " +
                       std::to_string(int(row->ObjectType())) + " " + row->Name().toStdString();
    // Clips and groups have no key and stop after their name. A property row goes on with its
    // control and mode, as in "Opacity [opacity] 1009/1001".
    if (!row->Key().empty())
        line += " [" + row->Key() + "] " + std::to_string(int(row->ControlType())) + "/" +
                std::to_string(row->ControlMode());
    std::vector<std::string> lines{line};
    // A child's whole subtree comes before its next sibling. The inner loop keeps the returned
    // vector alive until it ends, so its strings can be moved out rather than copied.
    for (const TreeItemPtr& child : row->Children())
        for (std::string& below : Describe(child, depth + 1))
            lines.push_back(std::move(below));
    return lines;
}

// Visits the parent before its children, the same depth-first order as Describe, so both see the
// same set of rows.
void ForEachRow(const TreeItemPtr& row, const std::function<void(const TreeItemPtr&)>& fn) {
    fn(row);
    for (const TreeItemPtr& child : row->Children())
        ForEachRow(child, fn);
}

class RowBuildersTest : public SequenceFixture {};

TEST_F(RowBuildersTest, ClipRowsComeInTheOrderOfTheirTables) {
    // The numbers are the raw enum values of kind, type, control and mode. Renumbering one of
    // those enums breaks these strings even when the rows themselves are right.
    const struct {
        project::SequenceObjectPtr clip;
        std::vector<std::string> rows;
    } cases[] = {
        {v,
         {"1001 1203 V", "  1001 2102 Transform", "    1003 2111 Anchor Point [anchorPoint] 1001/1000",
          "    1003 2111 Position [position] 1001/1000", "    1003 2111 Scale [scale] 1006/1000",
          "    1003 2111 Rotation (Z) [rotationZ] 1011/1001", "    1003 2111 Opacity [opacity] 1009/1001",
          "  1001 2104 Effects"}},
        {a,
         {"1001 1204 A", "  1001 2102 Properties", "    1003 2111 Level [audioLevel] 1009/1001",
          "  1001 2104 Effects"}},
    };
    for (const auto& c : cases) {
        const TreeItemPtr row = SequenceFactory::BuildObjectItem(c.clip);
        ASSERT_TRUE(row);
        EXPECT_EQ(Describe(row), c.rows);
        // Shown in both trees, never key-framed; owned by the clip; every group and property row new.
        QSet<KtID> ids;
        // The set drops duplicates, so its size equals the number of expected lines only if no two
        // rows share an id: 8 for V and 4 for A.
        ForEachRow(row, [&](const TreeItemPtr& item) {
            EXPECT_EQ(item->RowOptions(), 3u) << item->Name().toStdString();
            EXPECT_EQ(item->OwnerID(), c.clip->ID()) << item->Name().toStdString();
            ids.insert(item->ObjectID());
        });
        EXPECT_EQ(ids.size(), qsizetype(c.rows.size()));
        // Building the same clip again gives equal text but a new id for its first group. An id
        // taken from one build therefore can't be used to find that group in another.
        const TreeItemPtr again = SequenceFactory::BuildObjectItem(c.clip);
        EXPECT_EQ(Describe(again), c.rows);
        EXPECT_NE(again->Children().front()->ObjectID(), row->Children().front()->ObjectID());
    }
    // Reached by position: the first group is Transform and its fifth row is Opacity. A row added
    // ahead of it in the table shifts the index.
    const auto opacity = SequenceFactory::BuildObjectItem(v)->Children()[0]->Children()[4];
    const auto scrubber = opacity->Data().value<common::LabelScrubberFactoryData>();
    EXPECT_EQ(scrubber.minimum, 0.0);
    EXPECT_EQ(scrubber.maximum, 100.0);
    EXPECT_EQ(scrubber.decimals, 0);
    EXPECT_EQ(scrubber.trailingText, "%");
    const auto level = SequenceFactory::BuildObjectItem(a)->Children()[0]->Children()[0];
    const auto levelScrubber = level->Data().value<common::LabelScrubberFactoryData>();
    EXPECT_EQ(levelScrubber.minimum, -60.0);
    EXPECT_EQ(levelScrubber.maximum, 12.0);
    EXPECT_EQ(levelScrubber.decimals, 1);
    EXPECT_EQ(levelScrubber.trailingText, "dB");
}

TEST_F(RowBuildersTest, EffectAndTransitionRowsCarryTheirPlugInsParameters) {
    EXPECT_EQ(Describe(SequenceFactory::BuildEffectItem(b)),
              (std::vector<std::string>{"1001 1900 B", "  1003 2111 Amount [amount] 1009/1001"}));
    const TreeItemPtr audio = SequenceFactory::BuildEffectItem(e);
    EXPECT_EQ(audio->ObjectType(), common::DataTypeAudioEffect);
    EXPECT_EQ(audio->OwnerID(), a->ID());
    // Ownership goes one level at a time: the effect's row belongs to the clip, and the
    // parameter's row to the effect. In a clip's own rows, by contrast, the property rows name the
    // clip and not their group.
    EXPECT_EQ(audio->Children().front()->OwnerID(), e->ID());
    const TreeItemPtr transition = SequenceFactory::BuildTransitionItem(t);
    // A transition without parameters is still one row, and that row carries the transition's own
    // id, so it can be found by it.
    EXPECT_EQ(Describe(transition), (std::vector<std::string>{"1001 1205 Cross Dissolve"}));
    EXPECT_EQ(transition->ObjectID(), t->ID());
}

// Rows in a shown tree, as the property tree of the selected clip holds them.
class RowWidgetsTest : public SequenceFixture {
protected:
    RowWidgetsTest() {
        Start();
        tree.setColumnCount(1);
        tree.resize(500, 300);
        tree.move(40, 40);
    }
    // The widget made for row, placed in its own tree row.
    template <typename Widget, typename... Args> Widget* Place(const TreeItemPtr& row, Args&&... args) {
        auto* item = new QTreeWidgetItem(&tree);
        auto* widget = new Widget(std::forward<Args>(args)..., item);
        tree.setItemWidget(item, 0, widget);
        return widget;
    }
    // Takes the row from the model's cached tree instead of building one, so the clip has to be
    // known to the model before this is called.
    EffectGroupWidget* Group(const project::SequenceObjectPtr& clip) {
        const TreeItemPtr row =
            common::FindItemOfDataType(model->FindCachedObject(clip->ID()), common::DataTypeEffectsGroup);
        // The tree owns the item through its constructor and the widget through setItemWidget, so
        // the tests delete neither.
        auto* item = new QTreeWidgetItem(&tree);
        auto* widget = new EffectGroupWidget(model, row, item, 1000);
        tree.setItemWidget(item, 0, widget);
        return widget;
    }
    // Finds the effect's row by the effect's id in the model's cache. The effect must therefore
    // sit in a clip the model has already taken in.
    SequenceObjectPropertyTreeEffectWidget* EffectRow(const project::EffectInstancePtr& effect) {
        auto* item = new QTreeWidgetItem(&tree);
        auto* widget = new SequenceObjectPropertyTreeEffectWidget(
            model, model->FindCachedObject(effect->ID()), item, 1000);
        tree.setItemWidget(item, 0, widget);
        return widget;
    }
    // The enabled state of every plug-in entry of the menu and its submenus, by text.
    static std::map<std::string, bool> Entries(QMenu* menu) {
        std::map<std::string, bool> entries;
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu()) {
                // A disabled submenu would put its entries out of reach even if they were enabled
                // themselves.
                EXPECT_TRUE(action->isEnabled()) << sub->title().toStdString();
                // Submenus are flattened into one map, so two entries with the same text would
                // leave only the state of the later one.
                for (const auto& [text, enabled] : Entries(sub))
                    entries[text] = enabled;
            } else {
                entries[action->text().toStdString()] = action->isEnabled();
            }
        }
        return entries;
    }
    // Depth-first search that returns the first match, or null if there is none. A submenu's own
    // title is never matched, and a disabled entry is returned like an enabled one.
    static QAction* Find(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->menu()) {
                if (QAction* found = Find(action->menu(), text))
                    return found;
            } else if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

    // As a member of the derived fixture it is destroyed before the members of the base, so the
    // row widgets are gone before the model they were given.
    QTreeWidget tree;
};

TEST_F(RowWidgetsTest, TheEffectsRowOffersTheEffectsOfItsClipsKind) {
    AddEffect(v, blur, "B2");
    // The second effect was put into the clip directly, so the model has to catch up before the
    // row widgets are made from its cache.
    model->Refresh();
    EffectGroupWidget* video = Group(v);
    EffectGroupWidget* audio = Group(a);
    ASSERT_TRUE(kittest::ShowExposed(tree));
    common::ToolButton* button = video->AddButton();
    EXPECT_EQ(button->size(), QSize(20, 19));
    EXPECT_EQ(button->toolTip(), "Insert 2D Effect");
    EXPECT_EQ(button->menu(), video->EffectMenu());
    EXPECT_EQ(video->EffectMenu()->title(), "New Effect");

    // The menu lists effects, never transitions.
    QMetaObject::invokeMethod(video->EffectMenu(), "aboutToShow");
    // An effect of the other kind stays listed but disabled. The whole map is compared, so an
    // extra entry, such as a transition, would fail here too.
    EXPECT_EQ(Entries(video->EffectMenu()), (std::map<std::string, bool>{{"Blur", true}, {"Echo", false}}));
    QMetaObject::invokeMethod(audio->EffectMenu(), "aboutToShow");
    EXPECT_EQ(Entries(audio->EffectMenu()), (std::map<std::string, bool>{{"Blur", false}, {"Echo", true}}));

    // A chosen effect goes last.
    QAction* choice = Find(video->EffectMenu(), "Blur");
    ASSERT_TRUE(choice);
    choice->trigger();
    // V already held B and B2, so the chosen effect is the third, at index 2.
    ASSERT_EQ(v->Effects().Count(), 3u);
    EXPECT_EQ(v->Effects()[2]->Name(), L"Blur");
    // The star marks the step the undo stack stands on. Only the menu's insertion is listed, since
    // AddEffect in the setup left no step.
    EXPECT_EQ(History(), (QStringList{"Insert Effect ('Blur') *"}));
}

TEST_F(RowWidgetsTest, TheEffectsRowHasChildrenOnceItsClipHasEffects) {
    EffectGroupWidget* row = Group(w);
    EXPECT_FALSE(row->HasChildren());
    QMetaObject::invokeMethod(row->EffectMenu(), "aboutToShow");
    Find(row->EffectMenu(), "Blur")->trigger();
    // The same widget has to notice the new effect: the test neither refreshes the model nor makes
    // the row again.
    EXPECT_TRUE(row->HasChildren());
}

TEST_F(RowWidgetsTest, TheEffectRowCommitsItsNameAndEnabledState) {
    SequenceObjectPropertyTreeEffectWidget* row = EffectRow(b);
    ASSERT_TRUE(kittest::ShowExposed(tree));
    EXPECT_EQ(row->RowLayout()->indexOf(row->EnabledBox()), 2);
    common::InLineEdit* name = row->NameWidget();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->CommittedText(), "B");
    EXPECT_TRUE(row->EnabledBox()->isChecked());

    // The same name again pushes nothing.
    name->StartEditing(common::InLineEdit::Edit | common::InLineEdit::SelectAll);
    // Return commits the unchanged "B". Without a comparison with the old name this would leave an
    // undo step that does nothing.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(History().isEmpty());
    // SelectAll makes the typed text replace the old name. Without it the keys would be added to
    // "B" instead of giving "Soft".
    name->StartEditing(common::InLineEdit::Edit | common::InLineEdit::SelectAll);
    QTest::keyClicks(name, "Soft");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(b->Name(), L"Soft");
    EXPECT_EQ(History(), (QStringList{"Set Effect Name (Soft) *"}));

    // Off and on again: the effect ends as it began, yet each click keeps its own step, so the two
    // are not merged or dropped.
    QTest::mouseClick(row->EnabledBox(), Qt::LeftButton);
    QTest::mouseClick(row->EnabledBox(), Qt::LeftButton);
    // mid(1) skips the rename from above, which is still the first entry.
    EXPECT_EQ(History().mid(1), (QStringList{"Set Effect Enabled (0)", "Set Effect Enabled (1) *"}));
    EXPECT_TRUE(b->Enabled());

    // The model's changes come back through the binding.
    b->SetName(L"Sharp");
    // Set on the effect itself, with no command; the widget is then told to read its values again
    // with RefreshAll.
    b->SetEnabled(false);
    row->RefreshAll();
    EXPECT_EQ(name->CommittedText(), "Sharp");
    EXPECT_FALSE(row->EnabledBox()->isChecked());
    EXPECT_EQ(row->Type(), common::DataTypeVisualEffect);

    // An effect that was never put into a clip. Its row looks sound and names V as owner, so it is
    // the lookup of the effect's id that makes the constructor throw.
    const auto stray = project::EffectInstance::Create(blur);
    auto strayRow = TreeItem::CreateObjectItem(common::DataTypeVisualEffect, "S", 3, stray->ID(), v->ID());
    EXPECT_EQ(ErrorOf<std::domain_error>(
                  [&] { SequenceObjectPropertyTreeEffectWidget(model, strayRow, nullptr, 1000); }),
              "Unknown Effect id");
}

TEST_F(RowWidgetsTest, AValueDraggedPreviewsLiveAndItsReleasePushesOneStepFromTheOldValue) {
    const TreeItemPtr row = model->PropertyItem(v->ID(), project::keys::kOpacity);
    auto* item = new QTreeWidgetItem(&tree);
    auto* cell =
        new SequencePropertyTreeControlWidget(common::DataTypeVisualObject, Hold(v), row, model, item);
    tree.setItemWidget(item, 0, cell);
    // Fills the control from the clip, so that the drag below starts at the clip's opacity of 100.
    cell->RefreshAll();
    ASSERT_TRUE(kittest::ShowExposed(tree));
    // qobject_cast needs a QObject pointer, so the dynamic_cast first crosses from the control's
    // interface to its widget side. Either cast gives null on a mismatch, which the assertion
    // below catches.
    auto* control = qobject_cast<common::SliderControl*>(dynamic_cast<QWidget*>(cell->ValueControl()));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->Value().toDouble(), 100.0);
    common::LabelScrubber* scrubber = control->Scrubber();
    const QPoint start = scrubber->rect().center();
    // Empties the spy, so the first change read after the drag comes from the drag and not from
    // the setup.
    spy.Take();
    QTest::mousePress(scrubber, Qt::LeftButton, {}, start);
    QTest::mouseMove(scrubber, start + QPoint(2, 0));
    // The pointer ends 60 pixels left of the press and the value goes from 100 to 40, one unit per
    // pixel. The earlier move of 2 to the right leaves no trace in the result.
    QTest::mouseMove(scrubber, start + QPoint(-60, 0));
    EXPECT_FLOAT_EQ(v->Opacity(), 40.0f);
    // The clip already holds 40 while the history is still empty: moves write to the clip and are
    // announced as intermediate, and the release alone makes the step.
    EXPECT_TRUE(History().isEmpty());
    EXPECT_EQ(spy.TakeChanges().front(), "property 1203 V opacity field 1000 (intermediate)");
    QTest::mouseRelease(scrubber, Qt::LeftButton, {}, start + QPoint(-60, 0));
    ASSERT_EQ(History().size(), 1);
    EXPECT_TRUE(History().front().startsWith("Set VisualObject Opacity ("))
        << History().front().toStdString();
    Processor().Undo();
    // The clip held 40 when the command was pushed, so undo can reach 100 only if the command
    // carries the value from before the press.
    EXPECT_FLOAT_EQ(v->Opacity(), 100.0f);
}

} // namespace
} // namespace seqtest

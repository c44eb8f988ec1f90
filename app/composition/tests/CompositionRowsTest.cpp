// The rows of the composite shot's property trees, driven in a real window as a user drives them:
// the layer row (eye, name, dimensions, parent), mask, effect and particle rows, the group rows'
// insert buttons, and the control rows' drags. After each gesture the document and the undo
// stack are checked, then undo and redo, and the row shows the restored value without a rebuild.

#include "TreeTestKit.h"

#include "ScriptedPrompts.h"

#include <composition/LayerCommands.h>
#include <composition/ObjectListCommands.h>
#include <composition/PropertyDataCommands.h>
#include <composition/RemoveLayerCmd.h>

#include <kit/AbstractControl.h>
#include <kit/ComboBox.h>
#include <kit/Component3DControls.h>
#include <kit/LabelScrubber.h>
#include <kit/SliderControl.h>
#include <kit/ToolButton.h>
#include <model/CodedObjects.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/PanelType.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>
#include <model/ValueMetaTypes.h>
#include <propertytree/InLineEdit.h>
#include <propertytree/MenuUtilities.h>
#include <propertytree/PropertyTreeTitleWidget.h>
#include <propertytree/TreeItemCache.h>

#include <project/MediaAsset.h>
#include <project/PropertyKeys.h>
#include <project/Tracker.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/FakePluginManager.h>
#include <project/testing/TestTreeBuilder.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

namespace comptest {
namespace {

using composition::LayerPropertyTreeLayerWidget;

void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

// The stack's index is the number of steps done, so the latest one sits at index - 1. After an
// undo this names the step before the undone one, and with nothing done the text is empty.
QString LastStep() {
    return Stack().index() > 0 ? Stack().text(Stack().index() - 1) : QString();
}

// Presses at (20, 8), moves in steps of four pixels and releases at dx. A drag of 20 sends moves
// at 2, 6, 10, 14 and 18 and then the release at 20, so a control gets several chances to preview
// before it has to commit.
void Drag(QWidget* target, int dx) {
    const QPoint at(20, 8);
    kittest::SendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    for (int x = 2; x <= dx; x += 4) {
        // A move carries no button of its own and reports the left one as held down. The release
        // below is the reverse. The global position is worked out for each event, as a control may
        // measure the drag by that.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(x, 0)),
                         QPointF(target->mapToGlobal(at + QPoint(x, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at + QPoint(dx, 0)),
                   QPointF(target->mapToGlobal(at + QPoint(dx, 0))), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

// Drives the rows of the timeline's layer tree over a shot of five layers: the fixture's grade,
// asset and camera, a particle layer, and a layer showing a nested shot. Rows are looked up by
// object ID each time they are needed, since some steps replace them.
class CompositionRowsTest : public testing::Test {
protected:
    void SetUp() override {
        // Comes first, so that a question asked during the set-up is already answered by the
        // script and no real message box can stop the run.
        common::UserPrompts::Replace(&prompts);
        savedPlugins = f.document->GetPluginManager();
        // One video and one audio plug-in are registered, so an effect menu has exactly one entry
        // of each kind to enable or disable.
        plugins->Add(f.plugin);
        plugins->Add(audioPlugin);
        f.document->SetPluginManager(plugins);
        nestedLayer = project::AssetLayer::Create(nested);
        nestedLayer->SetParentComposition(f.shot);
        // The nested shot becomes an asset of the project as well as the source of a layer, before
        // the layer joins the shot.
        f.project->Assets().AddAsset(nested);
        f.shot->AddLayer(nestedLayer);
        // The tree is attached before the start, so it builds its rows from the notices the model
        // then sends. Expanding comes last, once the rows exist.
        timeline.Attach(f.model);
        f.Start(false);
        ASSERT_TRUE(timeline.Show());
        timeline.ExpandAll();
    }
    void TearDown() override {
        // Undoes both replacements made in SetUp. The scripted prompts are a member of this
        // fixture, so the global pointer to them must not outlive the test.
        f.document->SetPluginManager(savedPlugins);
        common::UserPrompts::Replace(nullptr);
    }

    // Gives null when the layer has no row or its widget is of another kind, so callers assert on
    // the result before they use it where the row itself is in question.
    LayerPropertyTreeLayerWidget* LayerRow(const project::LayerPtr& layer) {
        return qobject_cast<LayerPropertyTreeLayerWidget*>(timeline.ObjectWidget(layer->ID()));
    }
    // The same lookup for any other row class, again with null for a row of the wrong type.
    template <typename Row> Row* RowOf(const KtID& id) {
        return dynamic_cast<Row*>(timeline.ObjectWidget(id));
    }
    // Groups such as masks or effects have no object of their own in the document. Their row is
    // found by its type below the owner's item, and its item ID then leads to the widget.
    common::TreeItemPtr Group(const KtID& owner, common::DataType type) {
        return common::FindItemOfDataType(f.model->FindObjectInfo(owner), type);
    }
    // Types into a row's name field and ends the edit with Return.
    void Rename(common::PropertyTreeWidget* row, const QString& text) {
        common::PropertyTreeInlineEdit* edit = row->NameWidget();
        // Everything is selected first, so the typed text replaces the old name. Without that it
        // would be added to it.
        edit->StartEditing(common::InLineEdit::Edit | common::InLineEdit::SelectAll);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    apptest::ScriptedPrompts prompts;
    // Created with the fixture, but used by the document only between SetUp and TearDown.
    std::shared_ptr<project::testsupport::FakePluginManager> plugins =
        std::make_shared<project::testsupport::FakePluginManager>();
    std::shared_ptr<project::testsupport::FakeAudioPlugin> audioPlugin =
        std::make_shared<project::testsupport::FakeAudioPlugin>();
    std::shared_ptr<project::AbstractPluginManager> savedPlugins;
    ShotFixture f;
    // Built from the shot fixture and therefore declared after it, as members are built in the
    // order of their declaration.
    ParticleShot p{f};
    project::CompositionAssetPtr nested =
        project::CompositionAsset::Create(L"Nested", project::AudioVideoSettings::Preset_PAL, 100);
    project::AssetLayerPtr nestedLayer;
    // Declared last, so the tree is destroyed first, while the model it is attached to is still
    // there.
    ShownTree<LayerTimelinePropertyTree> timeline;
};

TEST_F(CompositionRowsTest, NamesAreCommittedAsTypedAndBlankOrUnchangedNamesPushNothing) {
    LayerPropertyTreeLayerWidget* row = LayerRow(f.grade);
    ASSERT_NE(row, nullptr);
    // The field shows the layer's number, its name and its kind, but the edit works on the bare
    // name. That is why typing "Grade" below counts as unchanged.
    EXPECT_EQ(row->NameWidget()->text(), QStringLiteral("3. Grade [Grade]"));
    const int steps = Stack().index();
    Rename(row, QStringLiteral("   "));
    Rename(row, QStringLiteral("Grade"));
    EXPECT_EQ(Stack().index(), steps);
    EXPECT_EQ(f.grade->Name(), L"Grade");
    // A name of blanks alone is dropped, yet blanks around other characters are part of the name
    // and must arrive in the document untouched.
    Rename(row, QStringLiteral("  New "));
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(f.grade->Name(), L"  New ");
    EXPECT_EQ(row->NameWidget()->CommittedText(), QStringLiteral("  New "));
    // The row's widget is the one fetched at the start, so its text has to follow undo and redo
    // without being built again.
    Stack().undo();
    EXPECT_EQ(row->NameWidget()->CommittedText(), QStringLiteral("Grade"));
    Stack().redo();
    EXPECT_EQ(row->NameWidget()->CommittedText(), QStringLiteral("  New "));

    // Clicking away ends an unchanged edit too.
    common::PropertyTreeInlineEdit* edit = row->NameWidget();
    edit->StartEditing(common::InLineEdit::Edit);
    ASSERT_FALSE(edit->isReadOnly());
    // Sent by hand, so the end of the edit does not depend on the window system moving the focus.
    // A field left writable would show as not read-only.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_TRUE(edit->isReadOnly());

    // The same pattern on the other object rows, each with its own field.
    const struct {
        KtID id;
        // A function and not a stored text, because the name has to be read after the rename.
        std::function<std::wstring()> name;
        const char* step;
    } others[] = {{f.mask0->ID(), [&] { return f.mask0->Name(); }, "Set Mask Name (X)"},
                  {f.effect->ID(), [&] { return f.effect->Name(); }, "Set Effect Name (X)"},
                  {f.tracker->ID(), [&] { return f.tracker->Name(); }, "Set Tracker Name (X)"},
                  {p.system->ID(), [&] { return p.system->Name(); }, "Set Particle System Name (X)"},
                  {p.force->ID(), [&] { return p.force->Name(); }, "Set Force Name (X)"},
                  {p.deflector->ID(), [&] { return p.deflector->Name(); }, "Set Deflector Name (X)"},
                  {p.emitter->ID(), [&] { return p.emitter->Name(); }, "Set Emitter System Name (X)"}};
    for (const auto& other : others) {
        SCOPED_TRACE(other.step);
        auto* widget = qobject_cast<common::PropertyTreeWidget*>(timeline.ObjectWidget(other.id));
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->NameWidget(), nullptr);
        // Every kind of object has its own command, whose text names the kind and the new value. A
        // row wired to the wrong field would fail here even if some name had changed.
        Rename(widget, QStringLiteral("X"));
        EXPECT_EQ(other.name(), L"X");
        EXPECT_EQ(LastStep(), QString::fromLatin1(other.step));
    }
}

// A particle preset dropped on a timeline makes "New Particle Simulator [Particle Simulator]", too
// long for the layer list a composite shot opens with (440 pixels): the kind is cut, not the name.
TEST_F(CompositionRowsTest, ARowTooNarrowCutsTheLayersKindBeforeItsName) {
    LayerPropertyTreeLayerWidget* row = LayerRow(p.Layer());
    ASSERT_NE(row, nullptr);
    Rename(row, QStringLiteral("New Particle Simulator"));
    common::PropertyTreeInlineEdit* edit = row->NameWidget();
    ASSERT_TRUE(edit->text().endsWith(QStringLiteral(". New Particle Simulator [Particle Simulator]")))
        << edit->text().toStdString();
    // The number and the name, without the kind in brackets. For a layer numbered 1 this is "1.
    // New Particle Simulator".
    const QString head = edit->text().left(edit->text().indexOf(QStringLiteral(" [")));
    const QFontMetrics metrics = edit->fontMetrics();
    const struct {
        int width;
        bool nameWhole;
    } cases[] = {{440, true}, {260, false}};
    for (const auto& c : cases) {
        timeline.tree->setGeometry(0, 0, c.width, 640);
        // The new geometry reaches the field through the layout, so the test waits until the field
        // is really narrower than its full text. Measured earlier, the text might still fit and
        // nothing would be cut.
        ASSERT_TRUE(kittest::WaitFor([&] { return edit->width() < metrics.horizontalAdvance(edit->text()); }))
            << c.width;
        const QString shown = edit->ShownText();
        // The text is painted 4 pixels in.
        EXPECT_LE(metrics.horizontalAdvance(shown), edit->width() - 4) << shown.toStdString();
        EXPECT_EQ(shown.startsWith(head), c.nameWhole) << shown.toStdString();
        // At any width the number stays readable. The prefix ends two characters after the
        // position of the dot, so from "1. New" it takes "1. ".
        EXPECT_TRUE(shown.startsWith(head.left(head.indexOf(QLatin1Char('.')) + 2))) << shown.toStdString();
    }
}

TEST_F(CompositionRowsTest, TheEyeHidesItsLayerAloneOrEverySelectedLayerInOneStep) {
    // Two other layers are selected while the eye of an unselected one is clicked. The click then
    // concerns that layer alone and leaves the selection's layers visible.
    Select(f.model, {{1500, {f.asset->ID()}}, {1502, {f.camera->ID()}}});
    QTest::mouseClick(LayerRow(f.grade)->VisibilityButton(), Qt::LeftButton);
    EXPECT_FALSE(f.grade->IsVisible());
    EXPECT_TRUE(f.asset->IsVisible());
    EXPECT_TRUE(f.camera->IsVisible());
    Stack().undo();
    EXPECT_TRUE(f.grade->IsVisible());
    // The button is checked while its layer is hidden, so unchecked here means visible again.
    EXPECT_FALSE(LayerRow(f.grade)->VisibilityButton()->isChecked());

    Select(f.model, {{1500, {f.asset->ID()}}, {1502, {f.camera->ID()}}, {1504, {f.grade->ID()}}});
    f.camera->SetVisible(false); // already hidden: no command for it
    const int steps = Stack().index();
    QTest::mouseClick(LayerRow(f.grade)->VisibilityButton(), Qt::LeftButton);
    // Now the clicked layer belongs to the selection, and all of it follows in a single step. The
    // camera is hidden already and gets no part in that step.
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(LastStep(), QStringLiteral("Set Layer Visibility"));
    EXPECT_FALSE(f.grade->IsVisible());
    EXPECT_FALSE(f.asset->IsVisible());
    EXPECT_TRUE(LayerRow(f.asset)->VisibilityButton()->isChecked());
    Stack().undo();
    EXPECT_TRUE(f.asset->IsVisible());
    EXPECT_TRUE(f.grade->IsVisible());
    // The undo reverses only what the step did. The camera was hidden before the click and has to
    // stay hidden.
    EXPECT_FALSE(f.camera->IsVisible());
    EXPECT_FALSE(LayerRow(f.asset)->VisibilityButton()->isChecked());
}

TEST_F(CompositionRowsTest, DimensionMenusFollowTheLayerKindAndACancelledCameraKeeps2D) {
    const auto entries = [&](const project::LayerPtr& layer) {
        // Asks for the row anew for each layer and reads the texts in menu order, which the
        // positions 0 and 1 used below rely on.
        QStringList texts;
        for (QAction* action : LayerRow(layer)->DimensionActions())
            texts << action->text();
        return texts;
    };
    EXPECT_EQ(entries(f.grade), (QStringList{"2D", "3D Plane"}));
    EXPECT_EQ(entries(f.asset), (QStringList{"2D", "3D Plane"}));
    EXPECT_EQ(entries(nestedLayer), (QStringList{"2D", "3D Plane", "3D Unrolled"}));
    // A camera and a particle layer cannot change their dimensions. They show a picture where the
    // others have a button, but can still be given a parent.
    for (const project::LayerPtr& fixed : {project::LayerPtr(f.camera), p.Layer()}) {
        EXPECT_EQ(LayerRow(fixed)->DimensionButton(), nullptr);
        EXPECT_NE(LayerRow(fixed)->DimensionPicture(), nullptr);
        EXPECT_NE(LayerRow(fixed)->ParentList(), nullptr);
    }

    // Without a camera the shot asks for one; Cancel leaves the layer 2D and the check on "2D".
    Push(new RemoveLayerCmd(f.model, f.camera, {}));
    const int steps = Stack().index();
    // The answer has to be in place before the action is triggered, because the question is asked
    // and answered within that call.
    prompts.buttons = {QMessageBox::Cancel};
    LayerRow(f.grade)->DimensionActions()[1]->trigger();
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(f.grade->Dimensions(), project::LayerDimensions::Dimensions2D);
    EXPECT_EQ(Stack().index(), steps);
    EXPECT_TRUE(LayerRow(f.grade)->DimensionActions()[0]->isChecked());
    // Triggering a checkable action checks it even when the user then cancels. The row must move
    // the check back to "2D" itself, or the menu would claim a state the layer does not have.
    EXPECT_FALSE(LayerRow(f.grade)->DimensionActions()[1]->isChecked());

    // With Yes the change goes through, and the check follows both the change and its undo.
    prompts.buttons = {QMessageBox::Yes};
    LayerRow(f.grade)->DimensionActions()[1]->trigger();
    EXPECT_EQ(f.grade->Dimensions(), project::LayerDimensions::Plane3D);
    EXPECT_TRUE(LayerRow(f.grade)->DimensionActions()[1]->isChecked());
    Stack().undo();
    EXPECT_TRUE(LayerRow(f.grade)->DimensionActions()[0]->isChecked());
}

// The tip over the 2D/3D switch, and over the mark of a layer that is always 3D, names the switch a
// camera needs, not the layer.
TEST_F(CompositionRowsTest, TheTipOverTheDimensionSwitchNamesItsRole) {
    // Clears any tip left from an earlier call first, so the text returned belongs to this widget.
    // A widget without a tip gives an empty text.
    const auto tipOver = [](QWidget* widget) {
        QToolTip::hideText();
        const QPoint at(widget->width() / 2, widget->height() / 2);
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        return QToolTip::text();
    };
    const struct {
        project::LayerPtr layer;
        bool fixed;
        const char* tip;
    } cases[] = {
        {f.grade, false, "2D or 3D: a camera and lights act only on layers switched to 3D"},
        {f.camera, true,
         "Always 3D: a camera and lights act only on the layers switched to 3D with their 2D or 3D button"},
    };
    for (const auto& c : cases) {
        LayerPropertyTreeLayerWidget* row = LayerRow(c.layer);
        ASSERT_NE(row, nullptr);
        // A layer that is always 3D has only the picture, the other only the button. The cast
        // gives both branches of the choice the same type.
        QWidget* mark = c.fixed ? row->DimensionPicture() : static_cast<QWidget*>(row->DimensionButton());
        ASSERT_NE(mark, nullptr);
        ASSERT_TRUE(mark->isVisible());
        EXPECT_EQ(tipOver(mark), QString::fromLatin1(c.tip));
    }
    QToolTip::hideText();
}

TEST_F(CompositionRowsTest, TheLayerRowPaintsItsSelectionAndItsHighlight) {
    LayerPropertyTreeLayerWidget* row = LayerRow(f.grade);
    // Fixes the size and lays the row out at once, so the pixel positions below are valid: with a
    // height of 20, y 19 is the bottom line.
    row->resize(400, 20);
    row->layout()->activate();
    const auto picture = [&] {
        QImage image(row->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Only the window background flag is passed, so child widgets are not drawn and the image
        // holds nothing but the row's own painting. On the transparent ground a pixel the row
        // leaves out would not pass for a colour.
        row->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    };
    const int eye = row->VisibilityButton()->width();
    EXPECT_TRUE(kittest::PixelIs(picture(), QPoint(200, 8), QColor(70, 70, 70), 2, "plain"));
    EXPECT_TRUE(kittest::PixelIs(picture(), QPoint(200, 19), QColor(64, 64, 64), 2, "bottom line"));
    // Selection alone does not decide the colour. The same selected row is blue in the active tree
    // and grey in the inactive one, and the outline follows the same rule.
    timeline.tree->SetActive(true);
    row->TreeWidgetItem()->setSelected(true);
    EXPECT_TRUE(kittest::PixelIs(picture(), QPoint(200, 8), QColor(64, 128, 255), 2, "selected, active"));
    timeline.tree->SetActive(false);
    EXPECT_TRUE(kittest::PixelIs(picture(), QPoint(200, 8), QColor(122, 122, 122), 2, "selected, inactive"));
    row->TreeWidgetItem()->setSelected(false);
    row->SetHighlighted(true);
    // The outline starts to the right of the eye button, so the button's width gives its left
    // edge. A last check looks at its top edge, three pixels further along.
    EXPECT_TRUE(kittest::PixelIs(picture(), QPoint(eye, 8), QColor(122, 122, 122), 2, "outline, inactive"));
    timeline.tree->SetActive(true);
    EXPECT_TRUE(kittest::PixelIs(picture(), QPoint(eye, 8), QColor(64, 128, 255), 2, "outline, active"));
    EXPECT_TRUE(kittest::PixelIs(picture(), QPoint(eye + 3, 0), QColor(64, 128, 255), 2, "outline top"));
}

TEST_F(CompositionRowsTest, AudioOnlyMediaRowsHaveTheirDimensionAndParentControlsDisabled) {
    const auto sound = std::make_shared<AudioOnlyAsset>();
    f.project->Assets().AddAsset(sound);
    const auto layer = f.AddLayer(project::AssetLayer::Create(sound));
    // The layer joined after the first expansion, so its rows have to be unfolded as well.
    timeline.ExpandAll();
    LayerPropertyTreeLayerWidget* row = LayerRow(layer);
    ASSERT_NE(row, nullptr);
    // The button exists but is disabled, unlike for a camera, which has no button at all: sound
    // has no picture to place in space or to attach to a parent.
    ASSERT_NE(row->DimensionButton(), nullptr);
    EXPECT_FALSE(row->DimensionButton()->isEnabled());
    EXPECT_FALSE(row->ParentList()->isEnabled());
    EXPECT_TRUE(LayerRow(f.grade)->ParentList()->isEnabled());
}

TEST_F(CompositionRowsTest, TheParentListOffersTheOtherLayersIgnoresTheWheelAndRefusesLoops) {
    common::ComboBox* list = LayerRow(f.asset)->ParentList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->itemText(0), QStringLiteral("None"));
    // The count matches because "None" takes the place of the layer itself: five layers give
    // "None" and the four others.
    EXPECT_EQ(list->count(), int(f.shot->Layers().Count()));
    EXPECT_EQ(list->FindData(QVariant::fromValue(f.asset->ID())), -1);
    const int grade = list->FindData(QVariant::fromValue(f.grade->ID()));
    ASSERT_GT(grade, 0);

    // One notch downwards, which would move an ordinary combo box to its next entry. Scrolling the
    // tree with the pointer over a list must not change a parent.
    QWheelEvent wheel(QPointF(10, 10), list->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    EXPECT_EQ(list->currentIndex(), 0);

    // The grade is the asset's child already: the asset refuses it, the selected camera takes it.
    f.grade->SetParentLayer(f.asset);
    Select(f.model, {{1500, {f.asset->ID()}}, {1502, {f.camera->ID()}}});
    // The choice applies to every selected layer, not just to the row it is made in. The asset
    // would become the child of its own child and is left out with one message, while the camera
    // takes the grade in one step.
    list->setCurrentIndex(grade);
    EXPECT_TRUE(f.asset->ParentLayerID().IsNull());
    EXPECT_EQ(f.camera->ParentLayerID(), f.grade->ID());
    // The list shows its own layer's parent, so after the refusal it has to return to "None"
    // although the user picked the grade.
    EXPECT_EQ(list->currentIndex(), 0);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(prompts.asked[0].box.text.contains(QStringLiteral("cyclical dependency")));
    EXPECT_EQ(LastStep(), QStringLiteral("Set Layer Parent(s)"));
    Stack().undo();
    EXPECT_TRUE(f.camera->ParentLayerID().IsNull());
    EXPECT_EQ(LayerRow(f.camera)->ParentList()->currentIndex(), 0);
}

TEST_F(CompositionRowsTest, MaskRowsSwitchVisibilityInversionAndBlendModes) {
    auto* row = RowOf<composition::LayerPropertyTreeMaskWidget>(f.mask0->ID());
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->InvertedButton(), nullptr);
    ASSERT_NE(row->BlendList(), nullptr);

    QTest::mouseClick(row->VisibleBox(), Qt::LeftButton);
    EXPECT_FALSE(f.mask0->IsVisible());
    EXPECT_EQ(LastStep(), QStringLiteral("Set Mask Visible (0)"));
    Stack().undo();
    EXPECT_TRUE(row->VisibleBox()->isChecked());

    QTest::mouseClick(row->InvertedButton(), Qt::LeftButton);
    EXPECT_TRUE(f.mask0->IsInverted());
    EXPECT_TRUE(row->InvertedButton()->isChecked());
    // The undo is checked on the document and on the button, as the button changes its own state
    // on a click and would stay checked if nobody told it.
    Stack().undo();
    EXPECT_FALSE(f.mask0->IsInverted());
    EXPECT_FALSE(row->InvertedButton()->isChecked());

    // "None" first, then alphabetical: list positions and values differ.
    for (const auto& [text, value] : {std::pair{"Darken", 6}, {"Add", 2}, {"Replace", 1}}) {
        // Kept to tell a real change from a choice of the present mode, which must push nothing.
        // It is also the value the undo has to return to.
        const int before = int(f.mask0->BlendMode());
        const int steps = Stack().index();
        // Found by its text, since the list is sorted for reading and its positions say nothing
        // about the stored values.
        row->BlendList()->setCurrentIndex(row->BlendList()->findText(QString::fromLatin1(text)));
        EXPECT_EQ(int(f.mask0->BlendMode()), value) << text;
        EXPECT_EQ(Stack().index(), steps + (before != value ? 1 : 0));
        if (before == value)
            continue;
        Stack().undo();
        EXPECT_EQ(int(f.mask0->BlendMode()), before);
        EXPECT_EQ(row->BlendList()->Value().toInt(), before);
        // Redone so that the next round starts from this mode. "Add" is then chosen while the mask
        // is at 6, and its undo must return to 6.
        Stack().redo();
    }

    // The layer panel's tree shows the box and the name only, and its refreshes set nothing else.
    ShownTree<LayerPropertyTree> controls;
    controls.Attach(f.model);
    // The second tree shows the selected layer, so the asset is selected to get its mask's row
    // there.
    f.model->Select({{common::DataTypeAssetLayer, {f.asset->ID()}}}, common::DataTypeAssetLayer,
                    f.asset->ID());
    controls.ExpandAll();
    auto* panelRow =
        dynamic_cast<composition::LayerPropertyTreeMaskWidget*>(controls.ObjectWidget(f.mask0->ID()));
    ASSERT_NE(panelRow, nullptr);
    EXPECT_NE(panelRow->VisibleBox(), nullptr);
    EXPECT_EQ(panelRow->InvertedButton(), nullptr);
    EXPECT_EQ(panelRow->BlendList(), nullptr);
    EXPECT_NE(panelRow->ResetButton(), nullptr);
    // This row has neither the button nor the list that show these two properties. The refreshes
    // must pass over them without touching a missing control.
    panelRow->RefreshProperty(project::keys::kInverted, 0);
    panelRow->RefreshProperty(project::keys::kBlendMode, 0);
}

TEST_F(CompositionRowsTest, EffectRowsReportTheirPluginsKindAndSwitchTheEffect) {
    auto* row = RowOf<composition::LayerPropertyTreeEffect2DWidget>(f.effect->ID());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Type(), common::DataTypeVisualEffect);
    ASSERT_TRUE(row->EnabledBox()->isChecked());
    // The box starts checked, so the click switches the effect off. After the undo both the effect
    // and the box have to be on again.
    QTest::mouseClick(row->EnabledBox(), Qt::LeftButton);
    EXPECT_FALSE(f.effect->Enabled());
    EXPECT_EQ(LastStep(), QStringLiteral("Set Effect Enabled (0)"));
    Stack().undo();
    EXPECT_TRUE(f.effect->Enabled());
    EXPECT_TRUE(row->EnabledBox()->isChecked());
    // A tracker row can always unfold: its points may not be built yet.
    auto* tracker = RowOf<composition::TrackerWidget>(f.tracker->ID());
    ASSERT_NE(tracker, nullptr);
    EXPECT_TRUE(tracker->ExpandButton()->isEnabled());
}

TEST_F(CompositionRowsTest, TypeListsReplaceTheParticlePartAndOfferWhatItsOwnerAllows) {
    // Looks the row up by ID on every call. Replacing a part creates a new object with a new row,
    // so a list kept from before the change would belong to the old one.
    const auto listOf = [&](const KtID& id) {
        auto* widget = timeline.ObjectWidget(id);
        return widget ? widget->findChild<common::ComboBox*>() : nullptr;
    };
    const auto texts = [](common::ComboBox* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    };
    ASSERT_NE(listOf(p.deflector->Shape()->ID()), nullptr);
    EXPECT_EQ(texts(listOf(p.deflector->Shape()->ID())), (QStringList{"Layer", "Cuboid"}));
    EXPECT_EQ(texts(listOf(p.force->Shape()->ID())), (QStringList{"Global", "Cuboid"}));
    EXPECT_EQ(texts(listOf(p.force->Strategy()->ID())),
              (QStringList{"Direction", "Attraction", "Detraction", "Turbulence"}));

    // The point shape hides explode and implode from the direction list's pop-up on a press.
    common::ComboBox* direction = listOf(p.emitter->DirectionStrategy()->ID());
    ASSERT_NE(direction, nullptr);
    auto* view = qobject_cast<QListView*>(direction->view());
    ASSERT_NE(view, nullptr);
    // The entries are hidden or shown when the list is pressed, not when the shape changes, so a
    // press has to come before the view is examined. The pop-up is then closed, so that it does
    // not catch later events.
    kittest::SendMouse(direction, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    QApplication::processEvents();
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    // Rows are addressed by position in the view, so the value is turned into its position first.
    EXPECT_TRUE(view->isRowHidden(direction->FindData(1)));
    EXPECT_TRUE(view->isRowHidden(direction->FindData(2)));
    EXPECT_FALSE(view->isRowHidden(direction->FindData(0)));

    // Choosing the present kind changes nothing; another kind is one step and a new row.
    common::ComboBox* shape = listOf(p.emitter->Shape()->ID());
    // Holding the old shape lets the undo be checked for bringing back the same object, not just
    // another one of the same type. Its row can then be found again by the old ID.
    const auto oldShape = p.emitter->Shape();
    const int steps = Stack().index();
    // Value 0 is the shape already in use, so setting it must not reach the undo stack.
    shape->setCurrentIndex(shape->FindData(0));
    EXPECT_EQ(Stack().index(), steps);
    shape->setCurrentIndex(shape->FindData(1));
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(LastStep(), QStringLiteral("Set Emitter Shape Type (0 -> 1)"));
    EXPECT_EQ(p.emitter->Shape()->Type(), pyrel::EmitterShape::Circle);
    QApplication::processEvents(); // the old row goes later
    common::ComboBox* newShape = listOf(p.emitter->Shape()->ID());
    ASSERT_NE(newShape, nullptr);
    EXPECT_EQ(newShape->Value().toInt(), 1);
    // A circle lets the direction explode again.
    direction = listOf(p.emitter->DirectionStrategy()->ID());
    kittest::SendMouse(direction, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    QApplication::processEvents();
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_FALSE(qobject_cast<QListView*>(direction->view())->isRowHidden(direction->FindData(1)));

    Stack().undo();
    EXPECT_EQ(p.emitter->Shape(), oldShape);
    // As after the change itself, the row of the undone shape is replaced a little later, so the
    // pending events run before the lookup.
    QApplication::processEvents();
    ASSERT_NE(listOf(oldShape->ID()), nullptr);
    EXPECT_EQ(listOf(oldShape->ID())->Value().toInt(), 0);

    // The deflector's "Layer" entry makes a layer collider.
    common::ComboBox* collider = listOf(p.deflector->Shape()->ID());
    // The text of the step counts in the collider's own type values, from 2 for the layer kind to
    // 1 for the cuboid, which are not the positions in the list.
    collider->setCurrentIndex(collider->FindData(1));
    EXPECT_EQ(p.deflector->Shape()->Type(), pyrel::Collider::Cuboid);
    EXPECT_EQ(LastStep(), QStringLiteral("Set Deflector Collider Type (2 -> 1)"));
}

TEST_F(CompositionRowsTest, InsertButtonsAppendMembersWithTheirDefaults) {
    const auto button = [&](const KtID& owner, common::DataType type) {
        auto* row =
            qobject_cast<common::PropertyTreeWidget*>(timeline.ObjectWidget(Group(owner, type)->ObjectID()));
        return row;
    };
    // The masks group has a row like the others but no button to insert with.
    EXPECT_EQ(static_cast<composition::GroupRowWidget*>(button(f.asset->ID(), common::DataTypeMasksGroup))
                  ->InsertButton(),
              nullptr);

    struct Case {
        common::DataType group;
        KtID owner;
        // Run twice, after the insertion and again after undo and redo. It therefore reads the
        // lists each time and holds on to no member.
        std::function<void()> check;
    };
    const KtID effect = p.effect->ID();
    const Case cases[] = {
        {common::DataTypeForcesGroup, effect,
         [&] {
             ASSERT_EQ(p.particles->Forces().Count(), 2u);
             EXPECT_EQ(p.particles->Forces().Back()->Shape()->Type(), pyrel::Collider::Global);
             EXPECT_EQ(p.particles->Forces().Back()->Strategy()->Type(), pyrel::ForceStrategy::Directional);
         }},
        {common::DataTypeDeflectorsGroup, effect,
         [&] {
             ASSERT_EQ(p.particles->Deflectors().Count(), 2u);
             EXPECT_EQ(p.particles->Deflectors().Back()->Shape()->Type(), pyrel::Collider::Cuboid);
         }},
        {common::DataTypeEmittersGroup, effect,
         [&] {
             ASSERT_EQ(p.particles->EmitterSystems().Count(), 2u);
             EXPECT_EQ(p.particles->EmitterSystems().Back()->Shape()->Type(), pyrel::EmitterShape::Point);
         }},
        {common::DataTypeMobileEmittersGroup, p.emitter->ID(),
         [&] {
             ASSERT_EQ(p.emitter->FreeEmitters().Count(), 2u);
             EXPECT_EQ(p.emitter->FreeEmitters().Back()->Name(), L"Mobile Emitter");
         }},
        {common::DataTypeParticleSystemsGroup, p.emitter->ID(),
         [&, before = p.emitter->ParticleSystems().Count()] {
             ASSERT_EQ(p.emitter->ParticleSystems().Count(), before + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.group));
        // The group's row is looked up inside the loop, after the earlier cases have changed the
        // tree.
        auto* row = static_cast<composition::GroupRowWidget*>(button(c.owner, c.group));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->InsertButton(), nullptr);
        const int steps = Stack().index();
        QTest::mouseClick(row->InsertButton(), Qt::LeftButton);
        EXPECT_EQ(Stack().index(), steps + 1);
        c.check();
        Stack().undo();
        // Ends on the redo, so the inserted member stays and the second check sees what the
        // command puts back, defaults included.
        Stack().redo();
        c.check();
    }

    // An empty group's arrow wakes up with its first member.
    const auto layerItem = f.model->FindObjectInfo(f.grade->ID());
    auto* effects =
        static_cast<composition::GroupRowWidget*>(button(f.grade->ID(), common::DataTypeEffectsGroup));
    ASSERT_NE(effects, nullptr);
    effects->UpdateExpandButton();
    EXPECT_FALSE(effects->ExpandButton()->isEnabled());
    // Inserted through a command and not by the button, so the arrow has to find the member in the
    // model. The update is called before each reading, and the same row goes from disabled to
    // enabled.
    Push(new InsertEffect2DCmd(f.model, f.grade, project::EffectInstance::Create(f.plugin), 0));
    effects->UpdateExpandButton();
    EXPECT_TRUE(effects->ExpandButton()->isEnabled());
    (void)layerItem;
}

TEST_F(CompositionRowsTest, ANewTrackerGetsItsLayersDefaultsAndOpensTheTrackingPanel) {
    auto* row = static_cast<composition::GroupRowWidget*>(
        timeline.ObjectWidget(Group(f.asset->ID(), common::DataTypeTracksGroup)->ObjectID()));
    ASSERT_NE(row, nullptr);
    const auto hub = f.document->GetSignalSlotController();
    // The spy is set up before the click, as the panel is asked for during it.
    QSignalSpy opened(hub.get(), &common::SignalSlotController::SignalOpenPanelFromType);
    QTest::mouseClick(row->InsertButton(), Qt::LeftButton);
    ASSERT_EQ(f.asset->Trackers().Count(), 2u);
    // A new tracker is appended, so it is the last one, behind the tracker the asset already had.
    const project::TrackerPtr tracker = f.asset->Trackers().Back();
    EXPECT_EQ(tracker->Name(), L"Tracker");
    // A 320 x 180 layer: secondary point at (30, 0), feature 30, search 60.
    const auto value = [&](const project::TrackingPointPtr& point, const char* key) {
        return boost::get<kcore::matl::KtPoint2_32f>(point->Animation().StaticValue(key));
    };
    EXPECT_FLOAT_EQ(value(tracker->SecondaryTrackingPoint(), project::keys::kFeaturePosition)[0], 30.0f);
    EXPECT_FLOAT_EQ(value(tracker->SecondaryTrackingPoint(), project::keys::kFeaturePosition)[1], 0.0f);
    EXPECT_FLOAT_EQ(value(tracker->PrimaryTrackingPoint(), project::keys::kFeatureDimensions)[0], 30.0f);
    EXPECT_FLOAT_EQ(value(tracker->PrimaryTrackingPoint(), project::keys::kSearchDimensions)[0], 60.0f);
    EXPECT_EQ(opened.count(), 1);
    // One undo removes the tracker with its points, so the defaults were set as part of the same
    // step.
    Stack().undo();
    EXPECT_EQ(f.asset->Trackers().Count(), 1u);
}

TEST_F(CompositionRowsTest, AnOfflineLayerGetsNoTrackerButAWarning) {
    // Footage with a picture whose file has gone.
    class OfflineFootage : public assettest::FakeAsset {
    public:
        // Claims to be media with a picture, so that being offline is the only reason left for
        // refusing the tracker.
        OfflineFootage() : FakeAsset(project::AssetType::MediaAsset) {}
        bool HasVideo() const override { return true; }
        bool IsOffline() const override { return offline; }
        // Left open to the test, which clears it later to stand for the file being found again.
        bool offline = true;
    };
    const auto footage = std::make_shared<OfflineFootage>();
    f.project->Assets().AddAsset(footage);
    const auto layer = f.AddLayer(project::AssetLayer::Create(footage));
    timeline.ExpandAll();
    EXPECT_TRUE(LayerRow(layer)->NameWidget()->text().endsWith(QStringLiteral("[Media - Offline]")));
    const common::TreeItemPtr tracks = Group(layer->ID(), common::DataTypeTracksGroup);
    ASSERT_TRUE(tracks);
    auto* row = static_cast<composition::GroupRowWidget*>(timeline.ObjectWidget(tracks->ObjectID()));
    ASSERT_NE(row, nullptr);
    const auto hub = f.document->GetSignalSlotController();
    QSignalSpy opened(hub.get(), &common::SignalSlotController::SignalOpenPanelFromType);
    const int steps = Stack().index();
    // The click must end with the message alone: no step, no tracker and no panel opened for a
    // tracker that does not exist.
    QTest::mouseClick(row->InsertButton(), Qt::LeftButton);
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("Tracker could not be created for offline asset")});
    EXPECT_EQ(Stack().index(), steps);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(common::DataUtilities::GetLayerTrackers(layer).Count(), 0u);

    // Relinked: the tag follows without a new row.
    footage->offline = false;
    // The widget's address is kept to show that the tag changes in the existing row. A rebuilt row
    // would show the right text too, but lose an edit in progress.
    QWidget* before = timeline.ObjectWidget(layer->ID());
    // Clearing the flag tells nobody, so the row learns of it only through this notice about the
    // layer's asset.
    f.model->NotifyDataChanged(common::DataTypeAssetLayer, layer->ID(), common::DataFieldAsset, 1,
                               QVariant());
    EXPECT_EQ(timeline.ObjectWidget(layer->ID()), before);
    EXPECT_TRUE(LayerRow(layer)->NameWidget()->text().endsWith(QStringLiteral("[Media]")));
}

TEST_F(CompositionRowsTest, TheEffectMenuOffersWhatTheLayerCarriesAndInsertsThereAlone) {
    const auto sound = std::make_shared<AudioOnlyAsset>();
    f.project->Assets().AddAsset(sound);
    const auto soundLayer = f.AddLayer(project::AssetLayer::Create(sound));
    timeline.ExpandAll();
    const auto menuOf = [&](const project::LayerPtr& layer) {
        auto* row = dynamic_cast<composition::LayerPropertyTreeEffect2DGroupWidget*>(
            timeline.ObjectWidget(Group(layer->ID(), common::DataTypeEffectsGroup)->ObjectID()));
        return row;
    };
    // "v" for an enabled video entry, "a" for an enabled audio entry, "-" for a disabled one.
    const auto enabled = [&](composition::LayerPropertyTreeEffect2DGroupWidget* row) {
        // The entries are enabled for the row's layer when the menu is about to show. Emitting the
        // signal does that without opening a pop-up that would wait for the user.
        emit row->EffectMenu()->aboutToShow();
        QString kinds;
        // The lambda calls itself for submenus, so it needs a named std::function that it can
        // capture by reference. Only entries without a submenu are counted.
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                if (action->menu() != nullptr) {
                    walk(action->menu());
                    continue;
                }
                const auto data = action->data().value<common::MenuUtilities::ActionData>();
                kinds += !action->isEnabled() ? QStringLiteral("-")
                         : data.kind == 0     ? QStringLiteral("v")
                                              : QStringLiteral("a");
            }
        };
        walk(row->EffectMenu());
        // Sorting makes the result independent of the menu's order. With one entry of each kind,
        // "-v" means that the video effect is offered and the audio effect is not.
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    };
    ASSERT_NE(menuOf(f.grade), nullptr);
    EXPECT_EQ(enabled(menuOf(f.grade)), QStringLiteral("-v"));
    EXPECT_EQ(enabled(menuOf(soundLayer)), QStringLiteral("-a"));

    // The grade alone gets the effect, at its end, though the asset is selected too.
    Select(f.model, {{1500, {f.asset->ID()}}, {1504, {f.grade->ID()}}});
    QAction* video = nullptr;
    // Searches the submenus too and ends with an enabled video entry. It relies on the enabled
    // states set when the menu was last about to show, in the check above.
    std::function<void(QMenu*)> find = [&](QMenu* menu) {
        for (QAction* action : menu->actions())
            if (action->menu() != nullptr)
                find(action->menu());
            else if (action->isEnabled() &&
                     action->data().value<common::MenuUtilities::ActionData>().kind == 0)
                video = action;
    };
    find(menuOf(f.grade)->EffectMenu());
    ASSERT_NE(video, nullptr);
    // The insertion belongs to the row whose menu was used. The asset already has one effect and
    // must still have one, even though it is selected with the grade.
    video->trigger();
    EXPECT_EQ(f.grade->Effects().Count(), 1u);
    EXPECT_EQ(f.asset->Effects().Count(), 1u);
    Stack().undo();
    EXPECT_EQ(f.grade->Effects().Count(), 0u);
}

TEST_F(CompositionRowsTest, TheAnimationSwitchOfATitleRowIsOneStepEachWay) {
    const common::TreeItemPtr item = f.model->PropertyItem(f.asset->ID(), project::keys::kRotationZ);
    auto* title = qobject_cast<common::PropertyTreeTitleWidget*>(timeline.ObjectWidget(item->ObjectID()));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->KeyFrameToggle(), nullptr);
    // A reference to the live list, so the same variable shows the count after every click and
    // undo.
    const project::KeyFrameList& keys = f.asset->Animation().KeyFrames(project::keys::kRotationZ);
    ASSERT_EQ(keys.Count(), 0u);
    QTest::mouseClick(title->KeyFrameToggle(), Qt::LeftButton);
    EXPECT_EQ(LastStep(), QStringLiteral("Toggle Property Animation On"));
    EXPECT_EQ(keys.Count(), 1u);
    EXPECT_TRUE(title->KeyFrameToggle()->isChecked());
    QTest::mouseClick(title->KeyFrameToggle(), Qt::LeftButton);
    EXPECT_EQ(LastStep(), QStringLiteral("Toggle Property Animation Off"));
    EXPECT_EQ(keys.Count(), 0u);
    // Undoes the switching off, which has to bring the removed key frame back and set the toggle
    // again.
    Stack().undo();
    EXPECT_EQ(keys.Count(), 1u);
    EXPECT_TRUE(title->KeyFrameToggle()->isChecked());
}

TEST_F(CompositionRowsTest, ALayerLinkRowNeverOffersItsOwnLayer) {
    ShownTree<LayerPropertyTree> controls;
    controls.Attach(f.model);
    f.model->Select({{common::DataTypeCameraLayer, {f.camera->ID()}}}, common::DataTypeCameraLayer,
                    f.camera->ID());
    controls.ExpandAll();
    // The parent is a field of the layer and not one of its animated properties, so its row is
    // found by the data field.
    const common::TreeItemPtr parentRow = f.model->FieldItem(f.camera->ID(), common::DataFieldLayerParent);
    ASSERT_TRUE(parentRow);
    composition::CompositionPropertyTreeControlWidget* cell = controls.Cell(parentRow);
    ASSERT_NE(cell, nullptr);
    auto* list = dynamic_cast<common::ComboBox*>(cell->ValueControl());
    ASSERT_NE(list, nullptr);
    // As in the layer row's list, "None" stands in for the layer itself, so the count equals the
    // number of layers.
    EXPECT_EQ(list->count(), int(f.shot->Layers().Count()));
    EXPECT_EQ(list->FindData(QVariant::fromValue(f.camera->ID())), -1);
    EXPECT_GT(list->FindData(QVariant::fromValue(f.grade->ID())), 0);
}

TEST_F(CompositionRowsTest, ALayerPickerLeavesOutGradesAboveItsLayerAndUnrolledShots) {
    const auto picker = std::make_shared<project::testsupport::FakePlugin>();
    // Gives the fake plug-in one parameter that asks for a layer, which makes its row a list of
    // layers.
    project::testsupport::TestTreeBuilder(*picker->properties, picker->ui)
        .DefineLayer(L"Source", "source", 1);
    const auto unrolled = project::AssetLayer::Create(nested);
    // Inserted at an index equal to the layer count, which is behind the last layer. Its place
    // below the nested shot's layer leaves the unrolled state as the only reason to leave it out.
    Push(new InsertLayerCmd(f.model, unrolled, unsigned(f.shot->Layers().Count())));
    Push(new SetDataCmd(f.model, common::DataTypeAssetLayer, unrolled->ID(), common::DataFieldLayerDimensions,
                        QVariant(int(project::LayerDimensions::Unrolled3D))));
    ASSERT_EQ(unrolled->Dimensions(), project::LayerDimensions::Unrolled3D);
    const auto effect = project::EffectInstance::Create(picker);
    Push(new InsertEffect2DCmd(f.model, nestedLayer, effect, 0));
    timeline.ExpandAll();
    composition::CompositionPropertyTreeControlWidget* cell =
        timeline.Cell(f.model->PropertyItem(effect->ID(), "source"));
    ASSERT_NE(cell, nullptr);
    auto* list = dynamic_cast<common::ComboBox*>(cell->ValueControl());
    ASSERT_NE(list, nullptr);
    QList<KtID> offered;
    // Starts at 1 because the first entry is not one of the layers on offer.
    for (int i = 1; i < list->count(); ++i)
        offered << list->itemData(i).value<KtID>();
    // The grade lies above the nested shot's layer; the unrolled shot cannot be read.
    EXPECT_EQ(offered, (QList<KtID>{f.asset->ID(), f.camera->ID(), p.Layer()->ID()}));
}

TEST_F(CompositionRowsTest, UnlinkingAnAnimatedScaleSetsTheLinkNotAKeyFrame) {
    const project::KeyFrameList& keys = f.asset->Animation().KeyFrames(project::keys::kScale);
    // One key frame makes the scale animated. At frame 5, away from that key frame, an ordinary
    // change of the value would add another one.
    f.AddKeyFrame(f.asset, project::keys::kScale,
                  project::KeyFrame(0, project::PropertyValue(project::Scale3D{100.0f, 100.0f, 100.0f})));
    f.shot->SetCurrentTimeIndicator(5);
    // The time was set on the shot directly, so the rows are told to take it over before one of
    // them is used.
    timeline.tree->RefreshTimedRows(f.model->RootItem());
    composition::CompositionPropertyTreeControlWidget* cell =
        timeline.Cell(f.model->PropertyItem(f.asset->ID(), project::keys::kScale));
    ASSERT_NE(cell, nullptr);
    // The cell returns its control through an interface that is no QObject type. The dynamic_cast
    // reaches the widget behind it, and from there qobject_cast finds the class.
    auto* scale = qobject_cast<common::Scale3DControlWidget*>(dynamic_cast<QWidget*>(cell->ValueControl()));
    ASSERT_NE(scale, nullptr);
    const bool linked = boost::get<bool>(f.asset->Animation().StaticValue(project::keys::kScaleLinked));
    const std::size_t count = keys.Count();
    const int steps = Stack().index();
    QTest::mouseClick(scale->LinkButton(), Qt::LeftButton);
    EXPECT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(boost::get<bool>(f.asset->Animation().StaticValue(project::keys::kScaleLinked)), !linked);
    // The link is a static property beside the scale. Clicking it must leave the scale's key
    // frames alone and still be a single step that can be undone.
    EXPECT_EQ(keys.Count(), count);
    Stack().undo();
    EXPECT_EQ(boost::get<bool>(f.asset->Animation().StaticValue(project::keys::kScaleLinked)), linked);
}

TEST_F(CompositionRowsTest, DragsOnNumbersPreviewLiveAndLeaveOneStep) {
    const auto cell = [&](const KtID& owner, const std::string& key) {
        return timeline.Cell(f.model->PropertyItem(owner, key));
    };
    // The return type is written out because the two branches, a scrubber and nullptr, have no
    // common type that could be deduced for a lambda used as a QWidget pointer.
    const auto scrubber = [&](composition::CompositionPropertyTreeControlWidget* c) -> QWidget* {
        auto* slider = qobject_cast<common::SliderControl*>(dynamic_cast<QWidget*>(c->ValueControl()));
        return slider ? slider->Scrubber() : nullptr;
    };

    // Static: live property notices, then one static-value command.
    composition::CompositionPropertyTreeControlWidget* amount = cell(f.effect->ID(), "amount");
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(scrubber(amount), nullptr);
    project::PropertyManager& effectProperties = f.effect->Animation();
    ASSERT_TRUE(effectProperties.IsStatic("amount"));
    const float amountBefore = boost::get<float>(effectProperties.StaticValue("amount"));
    // Cleared before the drag, so any property notice found afterwards was caused by it.
    f.recorder.Clear();
    int steps = Stack().index();
    Drag(scrubber(amount), 20);
    EXPECT_FALSE(f.recorder.Of("property").isEmpty());
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_NE(boost::get<float>(effectProperties.StaticValue("amount")), amountBefore);
    Stack().undo();
    EXPECT_FLOAT_EQ(boost::get<float>(effectProperties.StaticValue("amount")), amountBefore);
    // The control itself is asked too, as it had been showing the dragged value and must return to
    // the old one with the document.
    EXPECT_FLOAT_EQ(amount->ValueControl()->Value().toFloat(), amountBefore);

    // Animated, no key frame at the playhead (frame 5 = 200 ms): one key-frame insertion.
    composition::CompositionPropertyTreeControlWidget* opacity = cell(f.asset->ID(), project::keys::kOpacity);
    ASSERT_NE(opacity, nullptr);
    f.shot->SetCurrentTimeIndicator(5);
    timeline.tree->RefreshTimedRows(f.model->RootItem());
    // The row's time is in milliseconds at 40 to a frame, so frame 5 is 200.
    EXPECT_EQ(opacity->CurrentFrame(), 200);
    steps = Stack().index();
    Drag(scrubber(opacity), 20);
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(f.opacity().Count(), 3u);
    // There are key frames on either side but none at 200, so the drag adds a third. However many
    // moves it previews, only one insertion may remain.
    EXPECT_TRUE(f.opacity().Exists(200));
    Stack().undo();
    EXPECT_EQ(f.opacity().Count(), 2u);
    Stack().redo();
    EXPECT_EQ(f.opacity().Count(), 3u);
    // Removes the new key frame again, so the next part starts from the original two.
    Stack().undo();

    // Animated, on a key frame (400 ms): that key frame's value, one step.
    f.shot->SetCurrentTimeIndicator(10);
    timeline.tree->RefreshTimedRows(f.model->RootItem());
    steps = Stack().index();
    Drag(scrubber(opacity), 20);
    ASSERT_EQ(Stack().index(), steps + 1);
    // Frame 10 is 400 ms, where a key frame already exists. The drag changes its value from 80 and
    // adds none.
    EXPECT_EQ(f.opacity().Count(), 2u);
    EXPECT_NE(boost::get<float>(f.opacity().At(400).Value()), 80.0f);
    Stack().undo();
    EXPECT_FLOAT_EQ(boost::get<float>(f.opacity().At(400).Value()), 80.0f);

    // The time counts from the owner layer's start.
    f.asset->SetStartFrame(10);
    f.shot->SetCurrentTimeIndicator(30);
    // The layer starts at frame 10, so frame 30 of the shot is its own frame 20, which is 800 ms.
    // The row gives the new time without having been refreshed.
    EXPECT_EQ(opacity->CurrentFrame(), 800);
}

// The drag has written its last value by the time the button comes up: the step the release pushes
// holds that value and the one before the drag, and writes nothing the document holds already, so
// that the picture of the last value, rendering or drawn, is not made stale by the release.
TEST_F(CompositionRowsTest, ADragsReleaseRecordsTheStepWithoutWritingTheValueAgain) {
    f.shot->SetCurrentTimeIndicator(10); // 400 ms: on the opacity's second key frame
    timeline.tree->RefreshTimedRows(f.model->RootItem());
    const struct {
        const char* name;
        KtID owner;
        std::string key;
        // Reads the value from the document each time, from the static value in one case and from
        // the key frame at 400 ms in the other.
        std::function<float()> value;
    } cases[] = {
        {"static value", f.effect->ID(), "amount",
         [&] { return boost::get<float>(f.effect->Animation().StaticValue("amount")); }},
        {"key frame", f.asset->ID(), project::keys::kOpacity,
         [&] { return boost::get<float>(f.opacity().At(400).Value()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        composition::CompositionPropertyTreeControlWidget* row =
            timeline.Cell(f.model->PropertyItem(c.owner, c.key));
        ASSERT_NE(row, nullptr);
        auto* slider = qobject_cast<common::SliderControl*>(dynamic_cast<QWidget*>(row->ValueControl()));
        ASSERT_NE(slider, nullptr);
        QWidget* scrubber = slider->Scrubber();
        const float first = c.value();
        // Marks the present state as saved, so the check after the release can tell that the drag
        // counts as an unsaved change although the release itself writes no value.
        Stack().setClean();
        const int steps = Stack().index();

        const QPoint at(20, 8);
        kittest::SendMouse(scrubber, QEvent::MouseButtonPress, at, Qt::LeftButton);
        // The drag is sent by hand and not through Drag(), because the test has to stop between
        // the last move and the release. The last move is at 22 and the release comes at the same
        // place, so it brings no new value.
        for (int x = 2; x <= 22; x += 4) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(x, 0)),
                             QPointF(scrubber->mapToGlobal(at + QPoint(x, 0))), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(scrubber, &move);
        }
        const float last = c.value();
        ASSERT_NE(last, first);
        // Taken after the last move, so the later comparison covers the release alone. The
        // recorder is cleared at the same point for the same reason.
        const std::uint64_t revision = f.project->Revision();
        f.recorder.Clear();
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at + QPoint(22, 0)),
                       QPointF(scrubber->mapToGlobal(at + QPoint(22, 0))), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(scrubber, &up);

        // An unchanged revision means that the release wrote nothing to the project, even though
        // it pushed a step.
        EXPECT_EQ(f.project->Revision(), revision);
        EXPECT_FLOAT_EQ(c.value(), last);
        // The final notice still goes out: the plug-in hears of the committed value through it.
        const QList<Delivery> notices = f.recorder.Of("property");
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices.front().mode, 1);
        ASSERT_EQ(Stack().index(), steps + 1);
        EXPECT_FALSE(Stack().isClean());

        Stack().undo();
        EXPECT_FLOAT_EQ(c.value(), first);
        // The undo does write, so the revision has to move on here. This also shows that the
        // counter would have caught a write by the release.
        EXPECT_GT(f.project->Revision(), revision);
        EXPECT_FLOAT_EQ(row->ValueControl()->Value().toFloat(), first);
        Stack().redo();
        EXPECT_FLOAT_EQ(c.value(), last);
        EXPECT_FLOAT_EQ(row->ValueControl()->Value().toFloat(), last);
        // Leaves the document as it was before the drag, so the next case begins with its own
        // first value.
        Stack().undo();
    }
}

} // namespace
} // namespace comptest

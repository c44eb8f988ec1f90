// Property rows on a real tree: the controls each control type makes, the previews and the one
// commit per interaction over a real property manager and undo stack, lost interactions taken
// back, labels and rename in place, and the title cells.

#include "PropertyTreeTestSupport.h"

#include <kit/CheckBox.h>
#include <kit/ColorCorrectionControlWidget.h>
#include <kit/ComboBox.h>
#include <kit/Component3DControls.h>
#include <kit/Dial.h>
#include <kit/Icon.h>
#include <kit/LabelScrubber.h>
#include <kit/LineEdit.h>
#include <kit/RotationControlWidget.h>
#include <kit/SliderControl.h>
#include <kit/ToolButton.h>
#include <model/ControlFactoryData.h>
#include <model/Scale3DLinked.h>
#include <propertytree/HistogramLevelsWidget.h>
#include <propertytree/InLineEdit.h>
#include <propertytree/PropertyTreeLabel.h>
#include <propertytree/PropertyTreeTitleWidget.h>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QSignalSpy>
#include <QTimer>

using namespace proptest;

namespace {

// A press on the widget's point, moves by the given global offsets (the first arms a scrub), then
// the release at the last one unless told otherwise.
void Scrub(QWidget* target, const QPoint& at, const QList<QPoint>& offsets, bool release = true) {
    // The global press point is taken once, before any event is sent. Every later global position
    // is built from it, so it stays right even if handling an event moves the widget.
    const QPoint global = target->mapToGlobal(at);
    kittest::SendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // Starts at (0, 0), so with an empty offset list the release lands on the press point and the
    // call is a plain click.
    QPoint last;
    for (const QPoint& offset : offsets) {
        // Offsets count from the press point, not from the previous move: 2, 10, 30 ends 30 pixels
        // to the right, not 42. A move carries no changed button, only the held left one, as Qt
        // does for a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + offset), QPointF(global + offset), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers synchronously, so the event may live on the stack and the target has
        // handled it by the time the call returns.
        QApplication::sendEvent(target, &move);
        last = offset;
    }
    // Leaves the button logically down, which is how a test gets to act in the middle of an
    // interaction.
    if (!release)
        return;
    // On a release the left button is the one that changed and none remains held, the reverse of
    // the move events above.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at + last), QPointF(global + last), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

// A layer with one float property "Opacity" at 50, animated by a key frame at frame 0.
struct AnimatedFloat {
    // Must stay the first member: the layer's initializer below already uses its root, and members
    // are initialized in the order they are declared.
    TreeHost h{PropertyTree::ControlsMode};
    TreeItemPtr layer = AddLayer(h.root, QStringLiteral("Layer"));
    TreeItemPtr opacity;
    // With false the property gets no key frame and stays static, so the same row can exercise
    // both the key frame path and the static value path.
    explicit AnimatedFloat(bool animated = true) {
        h.manager.CreateProperty("Opacity", project::PropertyValue(50.0f),
                                 project::PropertyManager::Animatable);
        if (animated)
            h.manager.AddKeyFrame("Opacity", project::KeyFrame(0, project::PropertyValue(50.0f)));
        opacity = AddProperty(layer, QStringLiteral("Opacity"), "Opacity", TreeItem::ControlFloat,
                              QVariant::fromValue(LabelScrubberFactoryData(0, 1000, 1, {}, {}, {}, {}, {})));
        h.ShowLayer(layer);
    }
    // Looks the cell up on every call instead of keeping a pointer, because some tests remove the
    // row or let the event loop run in between.
    RecordingCell* Cell() { return h.Cell<RecordingCell>(opacity); }
    // The control is handed out through an interface that is not a QWidget, hence the cross cast
    // before qobject_cast. Neither result is checked, so the row has to exist and hold a slider
    // control when this is called.
    LabelScrubber* Scrubber() {
        return qobject_cast<SliderControl*>(dynamic_cast<QWidget*>(Cell()->ValueControl()))->Scrubber();
    }
    // Asks the manager, not the row. The fixture's own key sits at frame 0, so a count at frame 10
    // sees only what an interaction put there.
    int KeysAt(int frame) { return int(h.manager.KeyFrames("Opacity").CountAt(frame)); }
};

} // namespace

TEST(PropertyRows, EachControlTypeMakesItsControl) {
    TreeHost h(PropertyTree::ControlsMode);
    auto layer = AddLayer(h.root, QStringLiteral("Layer"));
    const auto choice =
        AddProperty(layer, QStringLiteral("Mode"), "Mode", TreeItem::ControlChoice,
                    QVariant::fromValue(ListBoxFactoryData(
                        {{QStringLiteral("One"), QVariant(1)}, {QStringLiteral("Two"), QVariant(2)}})));
    const auto text = AddProperty(layer, QStringLiteral("Text"), "Text", TreeItem::ControlText);
    const auto levels = AddProperty(layer, QStringLiteral("Levels"), "", TreeItem::ControlHistogramLevels);
    const auto wheels = AddProperty(layer, QStringLiteral("Wheels"), "", TreeItem::ControlColorCorrection);
    const auto angle = AddProperty(layer, QStringLiteral("Angle"), "Angle", TreeItem::ControlAngle,
                                   QVariant::fromValue(RotationControlFactoryData(-3600, 3600, 1)));
    const auto hidden = AddProperty(layer, QStringLiteral("Hidden"), "Hidden", TreeItem::ControlHiddenSwitch);
    const auto none = AddProperty(layer, QStringLiteral("None"), "None", TreeItem::ControlNoControl);
    h.ShowLayer(layer);
    // The window has to be on screen for the visibility check on the hidden switch further down:
    // in a window that is not shown, isVisible() is false for every child and would prove nothing.
    ASSERT_TRUE(kittest::ShowExposed(h.window));

    auto* combo =
        qobject_cast<ComboBox*>(dynamic_cast<QWidget*>(h.Cell<RecordingCell>(choice)->ValueControl()));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->BorderSides(), 9);
    EXPECT_EQ(combo->height(), 20);
    EXPECT_EQ(combo->focusPolicy(), Qt::NoFocus);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Two"));
    EXPECT_EQ(combo->itemData(1).toInt(), 2);

    auto* edit = qobject_cast<LineEdit*>(dynamic_cast<QWidget*>(h.Cell<RecordingCell>(text)->ValueControl()));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->height(), 20);
    EXPECT_EQ(edit->font().pixelSize(), 11);
    // Masks out the vertical bits, so the comparison holds whatever vertical alignment the edit
    // uses.
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // The wide controls live in the control line below, not in the value cell.
    for (const auto& item : {levels, wheels}) {
        auto* cell = h.Cell<RecordingCell>(item);
        ASSERT_NE(cell->DetailWidget(), nullptr);
        // For these types the value control and the detail widget are one and the same object. The
        // cast only brings both pointers to a common type.
        EXPECT_EQ(dynamic_cast<QWidget*>(cell->ValueControl()), cell->DetailWidget());
        EXPECT_FALSE(cell->isAncestorOf(cell->DetailWidget()));
    }
    EXPECT_NE(qobject_cast<HistogramLevelsWidget*>(h.Cell<RecordingCell>(levels)->DetailWidget()), nullptr);
    EXPECT_NE(qobject_cast<ColorCorrectionControlWidget*>(h.Cell<RecordingCell>(wheels)->DetailWidget()),
              nullptr);

    // An angle row differs from the wide controls: its value control is a widget of its own, and
    // the rich widget which that control owns up to is what the row offers as its detail.
    auto* rotation = qobject_cast<RotationControlWidget*>(
        dynamic_cast<QWidget*>(h.Cell<RecordingCell>(angle)->ValueControl()));
    ASSERT_NE(rotation, nullptr);
    ASSERT_NE(rotation->RichWidget(), nullptr);
    EXPECT_EQ(h.Cell<RecordingCell>(angle)->DetailWidget(), rotation->RichWidget());
    EXPECT_EQ(rotation->RichDial()->focusPolicy(), Qt::NoFocus);

    // The hidden switch still gets a real check box as its value control; it is just not shown.
    // Code that asks the row for its control therefore finds one here too.
    auto* check =
        qobject_cast<CheckBox*>(dynamic_cast<QWidget*>(h.Cell<RecordingCell>(hidden)->ValueControl()));
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isVisible());

    // A row without control needs no value; the others show a red line until theirs arrives.
    EXPECT_TRUE(h.Cell<RecordingCell>(none)->ValueReceived());
    auto* textCell = h.Cell<RecordingCell>(text);
    // The line is sampled 2 pixels from the left edge at half height. The same point is read again
    // after the value has arrived, so the two checks differ only in whether the row has its value.
    const QImage before = kittest::Grab(*textCell);
    EXPECT_TRUE(kittest::PixelIs(before, QPoint(2, textCell->rect().center().y()), QColor(255, 0, 0), 40,
                                 "row-red-line"));
    // Hands the value straight to the cell. This one call has to do two things: mark the value as
    // received, which takes the red line away, and fill the edit.
    textCell->SetPropertyValue("Text", QVariant(QStringLiteral("abc")));
    EXPECT_TRUE(textCell->ValueReceived());
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    textCell->repaint();
    EXPECT_FALSE(kittest::CloseTo(kittest::Grab(*textCell).pixelColor(2, textCell->rect().center().y()),
                                  QColor(255, 0, 0), 40));
}

TEST(PropertyRows, ScrubbingAnAnimatedPropertyPreviewsOneKeyFrameAndCommitsItOnce) {
    AnimatedFloat f;
    ASSERT_TRUE(kittest::ShowExposed(f.h.window));
    ASSERT_NE(f.Cell(), nullptr);
    // Gives the row the value the manager already holds, so the drag starts from a known 50.
    f.Cell()->SetPropertyValue("Opacity", QVariant(50.0f));
    // The 2 pixel move arms the scrub; the moves to 10 and 30 are the ones that change the value.
    Scrub(f.Scrubber(), QPoint(20, 8), {QPoint(2, 0), QPoint(10, 0), QPoint(30, 0)});

    const Recorder& r = f.h.recorder;
    // The first preview puts a temporary key frame at the current frame and later previews only
    // change its value, so there is one insertion however many moves follow. The recorded calls
    // are printed on failure because their order tells which step went wrong.
    EXPECT_EQ(r.Count("KeyFrameInserted"), 1) << r.calls.join(", ").toStdString();
    EXPECT_GE(r.Count("PreviewKeyFrameValue"), 1);
    EXPECT_EQ(r.Count("PreviewStaticValue"), 0);
    // The temporary key frame is taken out again so that the committed insertion stands on its
    // own. Were it left in place, undoing the commit could not bring frame 10 back to having no
    // key.
    EXPECT_EQ(r.Count("KeyFrameRemoved"), 1);
    EXPECT_EQ(r.Count("CommitInsertKeyFrame"), 1);
    EXPECT_EQ(r.Count("Commit"), 1);
    EXPECT_EQ(f.h.stack.count(), 1);
    EXPECT_EQ(f.KeysAt(10), 1);
    // The expected value is read from the scrubber instead of written as a number, so the test
    // does not depend on how many units a pixel is worth.
    const float scrubbed = f.Scrubber()->Value().toFloat();
    EXPECT_FLOAT_EQ(boost::get<float>(f.h.manager.KeyFrames("Opacity").At(10).Value()), scrubbed);
    EXPECT_FALSE(f.Cell()->IsEditing());
    // A null ID shows that the row has let go of its temporary key frame and a later drag will not
    // refer to one that is gone.
    EXPECT_TRUE(f.Cell()->PreviewKeyFrameID().IsNull());
    EXPECT_TRUE(f.h.tree->TreeWidgetItem(f.opacity->ObjectID())->isSelected());

    // A single undo removes the key and a single redo restores it, so the previews have left
    // nothing of their own on the stack.
    f.h.stack.undo();
    EXPECT_EQ(f.KeysAt(10), 0);
    f.h.stack.redo();
    EXPECT_EQ(f.KeysAt(10), 1);
}

TEST(PropertyRows, CommitsOnlyChangesAndTheLinkedFlagOfAnAnimatedScaleStaysStatic) {
    {
        AnimatedFloat f(false);
        ASSERT_TRUE(kittest::ShowExposed(f.h.window));
        // The model's value is the one the control holds as committed: a commit changes nothing.
        f.Cell()->SetPropertyValue("Opacity", f.Cell()->ValueControl()->CommittedValue());
        // Calls the commit slot without any interaction before it, with model and control holding
        // equal values.
        f.Cell()->SlotFieldCommitted();
        // filter() matches substrings, so this rules out every kind of commit call, not just one
        // of them.
        EXPECT_TRUE(f.h.recorder.calls.filter(QStringLiteral("Commit")).isEmpty());
        Scrub(f.Scrubber(), QPoint(20, 8), {QPoint(2, 0), QPoint(12, 0)});
        // Comparing the two counts instead of expecting a number leaves open how many previews the
        // moves produce; what matters is that none of them is a key frame preview.
        EXPECT_EQ(f.h.recorder.Count("PreviewStaticValue"), f.h.recorder.Count("Preview"));
        EXPECT_EQ(f.h.recorder.Count("CommitStaticValue"), 1);
        EXPECT_EQ(f.h.stack.count(), 1);
    }

    TreeHost h(PropertyTree::ControlsMode);
    auto layer = AddLayer(h.root, QStringLiteral("Layer"));
    // The row shows two manager properties as one value: the scale, which can be animated, and the
    // linked flag, which is a static switch. The key frame added below makes only the first one
    // animated.
    h.manager.CreateProperty("Scale", project::PropertyValue(project::Scale3D{}),
                             project::PropertyManager::Animatable);
    h.manager.CreateProperty("ScaleLinked", project::PropertyValue(true),
                             project::PropertyManager::StaticSwitch);
    h.manager.AddKeyFrame("Scale", project::KeyFrame(0, project::PropertyValue(project::Scale3D{})));
    const auto scale = AddProperty(layer, QStringLiteral("Scale"), "Scale", TreeItem::ControlScaleLinked);
    h.ShowLayer(layer);
    ASSERT_TRUE(kittest::ShowExposed(h.window));
    auto* cell = h.Cell<RecordingCell>(scale);
    ASSERT_NE(cell, nullptr);
    // The row starts out linked, so the click below turns the flag off while the scale itself
    // stays as it was.
    cell->SetPropertyValue("Scale", QVariant::fromValue(Scale3DLinked{project::Scale3D{}, true}));
    auto* control = cell->ValueControl();
    // The committed value is taken when an interaction starts; then only the flag changes.
    auto* widget = dynamic_cast<QWidget*>(control);
    auto* scaleControl = qobject_cast<Scale3DControlWidget*>(widget);
    ASSERT_NE(scaleControl, nullptr);
    auto* link = scaleControl->LinkButton();
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton);
    const auto now = control->Value().value<Scale3DLinked>();
    // Makes sure the click really changed the flag; without that the commit counts below would say
    // nothing about it.
    ASSERT_FALSE(now.linked);
    EXPECT_EQ(h.recorder.Count("CommitStaticValue"), 1) << h.recorder.calls.join(", ").toStdString();
    // Choosing the commit by the animated scale alone would write a key frame although no scale
    // value changed. Counts cannot be negative, so a sum of zero means neither call was made.
    EXPECT_EQ(h.recorder.Count("CommitInsertKeyFrame") + h.recorder.Count("CommitKeyFrameValue"), 0);
}

TEST(PropertyRows, ACheckBoxCommitsAtOnceAfterSelectingItsRow) {
    TreeHost h(PropertyTree::ControlsMode);
    auto layer = AddLayer(h.root, QStringLiteral("Layer"));
    h.manager.CreateProperty("Enabled", project::PropertyValue(false),
                             project::PropertyManager::StaticSwitch);
    const auto enabled = AddProperty(layer, QStringLiteral("Enabled"), "Enabled", TreeItem::ControlSwitch);
    h.ShowLayer(layer);
    ASSERT_TRUE(kittest::ShowExposed(h.window));
    auto* cell = h.Cell<RecordingCell>(enabled);
    cell->SetPropertyValue("Enabled", QVariant(false));
    auto* check = qobject_cast<CheckBox*>(dynamic_cast<QWidget*>(cell->ValueControl()));
    ASSERT_NE(check, nullptr);
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, check->rect().center());
    // A check box has no intermediate values, so its click goes directly to the commit and no
    // preview may be seen.
    EXPECT_EQ(h.recorder.Count("Preview"), 0);
    EXPECT_EQ(h.recorder.Count("CommitStaticValue"), 1);
    // The manager started with false, so true here shows that the commit reached the model and not
    // just the control.
    EXPECT_TRUE(boost::get<bool>(h.manager.StaticValue("Enabled")));
    EXPECT_TRUE(h.tree->TreeWidgetItem(enabled->ObjectID())->isSelected());
}

TEST(PropertyRows, ALostInteractionTakesItsPreviewsBack) {
    // The row goes away mid-drag: the previewed key frame goes with it, and nothing is committed.
    {
        AnimatedFloat f;
        ASSERT_TRUE(kittest::ShowExposed(f.h.window));
        f.Cell()->SetPropertyValue("Opacity", QVariant(50.0f));
        // The last argument keeps the button down, so the row is still being edited when it is
        // removed.
        Scrub(f.Scrubber(), QPoint(20, 8), {QPoint(2, 0), QPoint(20, 0)}, false);
        ASSERT_TRUE(f.Cell()->IsEditing());
        // The preview key has to be there first; otherwise finding none after the removal would
        // pass without anything having been taken back.
        ASSERT_EQ(f.KeysAt(10), 1);
        // From here on the test reads only the manager, the recorder and the stack, as the row and
        // its cell are gone.
        f.h.tree->RemoveItem(f.opacity);
        EXPECT_EQ(f.KeysAt(10), 0);
        EXPECT_EQ(f.h.recorder.Count("KeyFrameRemoved"), 1);
        EXPECT_EQ(f.h.recorder.Count("Commit"), 0);
        // The preview key frame was written and removed without passing through the undo stack, so
        // the user finds no step to undo.
        EXPECT_EQ(f.h.stack.count(), 0);
    }
    // A modal dialog takes the input mid-drag of a static value: the committed value comes back.
    {
        AnimatedFloat f(false);
        ASSERT_TRUE(kittest::ShowExposed(f.h.window));
        f.Cell()->SetPropertyValue("Opacity", QVariant(50.0f));
        Scrub(f.Scrubber(), QPoint(20, 8), {QPoint(2, 0), QPoint(20, 0)}, false);
        ASSERT_TRUE(f.Cell()->IsEditing());
        // Previews of a static property write to the manager's value itself. This proves that it
        // has moved away from 50, so the comparison at the end tests a real restoration.
        ASSERT_NE(boost::get<float>(f.h.manager.StaticValue("Opacity")), 50.0f);
        QDialog dialog(&f.h.window);
        dialog.setModal(true);
        dialog.show();
        // The loss of input reaches the row through event handling, so the test waits for it
        // instead of checking right after show().
        EXPECT_TRUE(kittest::WaitFor([&] { return !f.Cell()->IsEditing(); }));
        dialog.close();
        // Both sides have to return to 50: a restored model under a control still showing the
        // dragged value would leave the two out of step.
        EXPECT_FLOAT_EQ(boost::get<float>(f.h.manager.StaticValue("Opacity")), 50.0f);
        EXPECT_FLOAT_EQ(f.Scrubber()->Value().toFloat(), 50.0f);
        EXPECT_EQ(f.h.stack.count(), 0);
    }
}

TEST(PropertyRows, ACommitWhosePreviewKeyFrameWasTakenAwayInsertsAFreshOne) {
    AnimatedFloat f;
    ASSERT_TRUE(kittest::ShowExposed(f.h.window));
    f.Cell()->SetPropertyValue("Opacity", QVariant(50.0f));
    Scrub(f.Scrubber(), QPoint(20, 8), {QPoint(2, 0), QPoint(20, 0)}, false);
    // Remembered before the key is removed, to tell at the end whether the committed key is a new
    // one.
    const kcore::KtID previewed = f.Cell()->PreviewKeyFrameID();
    ASSERT_FALSE(previewed.IsNull());
    // Goes directly to the manager, so the row still holds the ID of a key frame that no longer
    // exists.
    f.h.manager.RemoveKeyFrame("Opacity", previewed); // another change during the drag
    f.Cell()->SlotFieldCommitted();
    // The row has to notice that its key is gone and skip the removal, yet still commit the value
    // it shows.
    EXPECT_EQ(f.h.recorder.Count("KeyFrameRemoved"), 0);
    EXPECT_EQ(f.h.recorder.Count("CommitInsertKeyFrame"), 1);
    ASSERT_EQ(f.KeysAt(10), 1);
    // Frame 10 has a key again, but under another ID, so the commit did not bring the removed one
    // back.
    EXPECT_NE(f.h.manager.KeyFrames("Opacity").At(10).ID(), previewed);
}

TEST(PropertyRows, LayoutsByObjectTypeAndMode) {
    // The reset column is the expectation for the controls tree only. The check below combines it
    // with the mode: a mask, marked true, has the button in the controls and none in the list.
    struct Case {
        DataType type;
        bool nameEdit, nameLabel, reset;
    };
    const Case cases[] = {
        {DataTypeAssetLayer, true, false, false},   {DataTypeMask, true, false, true},
        {DataTypeTracker, true, false, false},      {DataTypeTrackingPoint, false, true, true},
        {DataTypeEmitterShape, false, true, false}, {DataTypeParticleSystemLifeTime, false, true, false},
    };
    for (const int mode : {TreeModeList, TreeModeControls}) {
        for (const Case& c : cases) {
            // Each combination gets a fresh host, so no row or selection carries over from the
            // case before.
            TreeHost h(mode);
            auto layer = AddLayer(h.root, QStringLiteral("Layer"));
            auto object = TreeItem::CreateObjectItem(c.type, QStringLiteral("Obj"), kBothTrees,
                                                     kcore::KtID::Generate(), layer->ObjectID());
            layer->AppendChild(object);
            h.ShowLayer(layer);
            auto* row = h.Cell(object, 0);
            ASSERT_NE(row, nullptr) << c.type;
            EXPECT_EQ(row->NameWidget() != nullptr, c.nameEdit) << c.type;
            EXPECT_EQ(row->NameLabel() != nullptr, c.nameLabel) << c.type;
            EXPECT_EQ(row->ResetButton() != nullptr, c.reset && mode == TreeModeControls)
                << c.type << " " << mode;
            if (c.type == DataTypeMask) {
                // One level below the layer row: 40 in the list, 20 in the controls.
                auto* spacer = row->RowLayout()->itemAt(0)->spacerItem();
                ASSERT_NE(spacer, nullptr);
                EXPECT_EQ(spacer->sizeHint().width(), mode == TreeModeList ? 40 : 20);
            }
        }
    }

    // A named group shows a reset button only below the objects that reset their groups.
    for (const DataType parentType : {DataTypeAssetLayer, DataTypeMask}) {
        TreeHost h(PropertyTree::ControlsMode);
        auto layer = AddLayer(h.root, QStringLiteral("Layer"), parentType);
        auto group = TreeItem::CreateObjectItem(DataTypePropertyGroup, QStringLiteral("G"), kBothTrees,
                                                kcore::KtID::Generate(), layer->ObjectID());
        layer->AppendChild(group);
        h.tree->AddItem(layer);
        h.tree->TreeWidgetItem(layer->ObjectID())->setExpanded(true);
        EXPECT_EQ(h.Cell(group, 0)->ResetButton() != nullptr, parentType == DataTypeAssetLayer);
    }
}

TEST(PropertyRows, ResetButtonSelectsTheRowAndFollowsTheAnimatableFlag) {
    TreeHost h(PropertyTree::ControlsMode);
    auto layer = AddLayer(h.root, QStringLiteral("Layer"));
    auto mask = TreeItem::CreateObjectItem(DataTypeMask, QStringLiteral("Mask"), kBothTrees,
                                           kcore::KtID::Generate(), layer->ObjectID());
    layer->AppendChild(mask);
    h.ShowLayer(layer);
    ASSERT_TRUE(kittest::ShowExposed(h.window));
    auto* row = h.Cell(mask, 0);
    ASSERT_NE(row->ResetButton(), nullptr);
    // The new mask is not animatable, so its button exists but cannot be clicked.
    EXPECT_FALSE(row->ResetButton()->isEnabled());
    mask->SetAnimatable(true);
    // The flag lives on the item, and the row is asked explicitly to read it again after the
    // change.
    row->UpdateResetButton();
    // Has to hold before the click, since a disabled button would swallow it and the signal check
    // would fail for the wrong reason.
    ASSERT_TRUE(row->ResetButton()->isEnabled());
    QSignalSpy reset(row, &PropertyTreeWidget::SignalResetGroup);
    QTest::mouseClick(row->ResetButton(), Qt::LeftButton);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_TRUE(h.tree->TreeWidgetItem(mask->ObjectID())->isSelected());
}

TEST(InLineEdit, RenameInPlace) {
    QWidget window;
    // A second focus target: each rename starts with the focus here and is expected to give it
    // back.
    auto* other = new QLineEdit(&window);
    auto* edit = new InLineEdit(20, &window);
    edit->move(0, 30);
    edit->resize(200, 20);
    window.resize(220, 60);
    window.move(400, 300);
    ASSERT_TRUE(kittest::ShowExposed(window));
    // Prefix and text are stored apart and joined with a space only for display, so the edit shows
    // "Layer 2" while the committed text is just "2".
    edit->SetPrefix(QStringLiteral("Layer"));
    edit->SetText(QStringLiteral("2"));
    EXPECT_EQ(edit->text(), QStringLiteral("Layer 2"));
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(edit->isEnabled());

    struct Case {
        const char* name;
        QString typed;
        Qt::Key key;
        QString committed;
    };
    // The cases share one edit and build on each other, so their order matters: "2" survives the
    // blank input, then becomes " x ", and that is what Escape restores in the last case.
    const Case cases[] = {
        {"blank keeps the name", QStringLiteral("   "), Qt::Key_Return, QStringLiteral("2")},
        {"blanks around are kept", QStringLiteral(" x "), Qt::Key_Return, QStringLiteral(" x ")},
        {"escape restores", QStringLiteral("zzz"), Qt::Key_Escape, QStringLiteral(" x ")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(kittest::WhileActive(window, [&] {
            // Moves the focus away first, so that taking it is really the work of StartEditing().
            other->setFocus();
            edit->StartEditing(InLineEdit::Edit | InLineEdit::SelectAll);
            // The selection equals the committed text only if everything is selected and the
            // prefix is already gone, so one comparison covers both.
            if (edit->hasFocus() && edit->selectedText() == edit->CommittedText())
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "the edit did not take the focus";
        })) << c.name;
        EXPECT_FALSE(edit->isReadOnly()) << c.name;
        EXPECT_EQ(edit->text(), edit->CommittedText()) << c.name; // no prefix while editing
        // Selects everything again so that the typed keys replace the old name instead of adding
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        QTest::keyClick(edit, c.key);
        EXPECT_EQ(edit->CommittedText(), c.committed) << c.name;
        EXPECT_TRUE(edit->isReadOnly()) << c.name;
        // The blanks of the name come on top of the joining space: " x " is shown as "Layer  x ",
        // with two spaces before the x.
        EXPECT_EQ(edit->text(), QStringLiteral("Layer ") + c.committed) << c.name;
        // If the desktop has activated another window meanwhile, the focus cannot be judged, so
        // that situation is let through.
        EXPECT_TRUE(other->hasFocus() || QApplication::activeWindow() != &window) << c.name;
    }
}

TEST(PropertyTreeTitleWidget, ToggleIconAndDetailButton) {
    struct Case {
        int mode;
        std::uint32_t options;
        TreeItem::Control control;
        bool toggle, detail;
    };
    // The rows vary little on purpose. The first and third differ only in the mode, which alone
    // takes the detail button away; the fourth differs from the first in its control. In the
    // second, NoKeyFrameToggle wins over CanKeyFrame.
    const Case cases[] = {
        {1001, kBothTrees | TreeItem::CanKeyFrame, TreeItem::ControlAngle, true, true},
        {1001, kBothTrees | TreeItem::CanKeyFrame | TreeItem::NoKeyFrameToggle, TreeItem::ControlFloat, false,
         false},
        {1000, kBothTrees | TreeItem::CanKeyFrame, TreeItem::ControlAngle, true, false},
        {1001, kBothTrees | TreeItem::CanKeyFrame, TreeItem::ControlHistogramLevels, true, false},
    };
    for (const Case& c : cases) {
        TreeHost h(c.mode);
        auto layer = AddLayer(h.root, QStringLiteral("Layer"));
        // Only the angle control is given factory data; the other types are built from an invalid
        // QVariant.
        const auto data = c.control == TreeItem::ControlAngle
                              ? QVariant::fromValue(RotationControlFactoryData(-3600, 3600, 1))
                              : QVariant();
        auto property = AddProperty(layer, QStringLiteral("P"), "P", c.control, data, c.options);
        h.ShowLayer(layer);
        auto* title = h.Cell<PropertyTreeTitleWidget>(property, 0);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->KeyFrameToggle() != nullptr, c.toggle) << c.mode << " " << c.control;
        EXPECT_EQ(title->DetailButton() != nullptr, c.detail) << c.mode << " " << c.control;
        // Without a toggle its place is not left empty: an icon with an actual picture stands in
        // for it.
        if (!c.toggle) {
            ASSERT_NE(title->NotAnimatableIcon(), nullptr);
            EXPECT_FALSE(title->NotAnimatableIcon()->Picture().isNull());
        }
        // A row without the detail button still reserves 30 pixels in the first grid column.
        if (!c.detail) {
            auto* grid = qobject_cast<QGridLayout*>(title->RowLayout()->itemAt(0)->layout());
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->columnMinimumWidth(0), 30);
        }
    }
}

TEST(PropertyTreeTitleWidget, TheToggleSelectsEvenAnUnselectableRowAndSwitchesAnimation) {
    TreeHost h(PropertyTree::ControlsMode);
    auto layer = AddLayer(h.root, QStringLiteral("Layer"));
    h.manager.CreateProperty("Width", project::PropertyValue(5.0f), project::PropertyManager::Animatable);
    auto field = TreeItem::CreateGroupItem(layer->ObjectID(), DataFieldLayerStart, QStringLiteral("Width"),
                                           TreeItem::ControlFloat, kBothTrees | TreeItem::CanKeyFrame,
                                           QVariant(), kcore::KtID::Generate());
    layer->AppendChild(field);
    h.ShowLayer(layer);
    ASSERT_TRUE(kittest::ShowExposed(h.window));
    QTreeWidgetItem* row = h.tree->TreeWidgetItem(field->ObjectID());
    // Secures the premise of the test: a row without this flag is not selected by an ordinary
    // click, so the selection seen below must come from the toggle's own handling.
    ASSERT_FALSE(row->flags() & Qt::ItemIsSelectable); // a field row is enabled only
    auto* title = h.Cell<PropertyTreeTitleWidget>(field, 0);
    ASSERT_NE(title->KeyFrameToggle(), nullptr);
    QTest::mouseClick(title->KeyFrameToggle(), Qt::LeftButton);
    EXPECT_TRUE(row->isSelected());
    // Comparing the whole filtered list checks the number of calls and the argument together:
    // exactly one call, switching animation on.
    EXPECT_EQ(h.recorder.calls.filter(QStringLiteral("SetPropertyAnimated")),
              QStringList{QStringLiteral("SetPropertyAnimated 1")});

    title->SetKeyFrameState(PropertyTreeTitleWidget::Animated | PropertyTreeTitleWidget::KeyFrameOnFrame);
    EXPECT_TRUE(title->KeyFrameToggle()->isChecked());
    // Zero clears both flags at once, and the checked state has to follow without a click.
    title->SetKeyFrameState(0);
    EXPECT_FALSE(title->KeyFrameToggle()->isChecked());
}

// Every time change asks each row's button again and a button that shows the state is left alone:
// the on-frame icon still comes and goes with the frame, and a button a click turned over shows
// the state asked for next.
TEST(PropertyTreeTitleWidget, TheKeyFrameButtonShowsEachStateAskedWhateverItShowedBefore) {
    TreeHost h(PropertyTree::ControlsMode);
    auto layer = AddLayer(h.root, QStringLiteral("Layer"));
    h.manager.CreateProperty("Width", project::PropertyValue(5.0f), project::PropertyManager::Animatable);
    auto field = TreeItem::CreateGroupItem(layer->ObjectID(), DataFieldLayerStart, QStringLiteral("Width"),
                                           TreeItem::ControlFloat, kBothTrees | TreeItem::CanKeyFrame,
                                           QVariant(), kcore::KtID::Generate());
    layer->AppendChild(field);
    h.ShowLayer(layer);
    ASSERT_TRUE(kittest::ShowExposed(h.window));
    auto* title = h.Cell<PropertyTreeTitleWidget>(field, 0);
    ASSERT_NE(title->KeyFrameToggle(), nullptr);
    QAbstractButton& button = *title->KeyFrameToggle();
    constexpr int animated = PropertyTreeTitleWidget::Animated;
    constexpr int onFrame = PropertyTreeTitleWidget::Animated | PropertyTreeTitleWidget::KeyFrameOnFrame;

    title->SetKeyFrameState(animated);
    // The cache key identifies an icon's contents, so icons can be compared without rendering
    // them. This one is the reference for an animated property between its key frames.
    const qint64 between = button.icon().cacheKey();
    title->SetKeyFrameState(onFrame);
    EXPECT_TRUE(button.isChecked());
    EXPECT_NE(button.icon().cacheKey(), between);
    title->SetKeyFrameState(animated);
    // The same key as before means that the very same icon came back, not a newly made one that
    // merely looks alike.
    EXPECT_EQ(button.icon().cacheKey(), between);

    // Turns the button over behind the title's back. The state asked for next equals the last one
    // asked for, so skipping the update on that ground would leave the button wrong; the
    // comparison has to be with what the button shows.
    button.setChecked(false);
    title->SetKeyFrameState(animated);
    EXPECT_TRUE(button.isChecked());
    title->SetKeyFrameState(0);
    // The same in the other direction: the last request was 0, the button now shows checked, and
    // asking for 0 again has to uncheck it.
    button.setChecked(true);
    title->SetKeyFrameState(0);
    EXPECT_FALSE(button.isChecked());
    // The state without animation shares its icon with the animated one between key frames; only
    // the checked state tells the two apart.
    EXPECT_EQ(button.icon().cacheKey(), between);
}

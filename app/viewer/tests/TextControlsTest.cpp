// The text box controls and the in-place text editor over a text layer laid out by the real
// engine: editing follows the selection, clicks and drags set the caret and the selection through
// the engine's layout (compared as tokens, never as glyph places), the text commands are reached
// through their hooks (recorded here), the box is resized and moved in one undo step each, the
// settings window commits through the context menu, and the looks are read back from a real pane.

#include "ManipulatorFixture.h"

#include <viewer/ControlFactory.h>
#include <viewer/TextControls.h>

#include <common/dialogs/TextSettingsDialog.h>
#include <glaro/GlaroCamera.h>
#include <project/PropertyKeys.h>
#include <project/TextLayer.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

using namespace viewertest;
using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using project::TextLayer;
using TokenPtr = TextLayer::TokenPtr;

// Rounds to the nearest pixel instead of truncating: 99.7 becomes 100, where a plain int cast
// would give 99 and could put a click beside its target.
QPoint Rounded(const KtPoint2_32f& p) {
    return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
}

// "|aaaa|aaaa" in DejaVu Sans 40: token 0 a paragraph, 1 to 4 letters, 5 a paragraph, 6 to 9 letters.
project::TextLayerPtr MakeText(const wchar_t* name) {
    // The box starts 400 wide and 200 high; the settings test expects its undo to bring back
    // exactly this width.
    auto text = TextLayer::Create(name, 400, 200);
    auto format = std::make_shared<TextLayer::Format>();
    format->Family = L"DejaVu Sans";
    format->Style = L"DejaVu Sans";
    format->Size = 40;
    format->FillColor = kcore::KtColorRGBA_32f{1, 1, 1, 1};
    // The layer hands back the format it keeps, and the letter tokens below are created with that
    // one pointer.
    const TextLayer::FormatPtr& shared = text->GetOrAddFormat(format);
    // The loop appends in string order, so the token indices 0 to 9 that the tests use as plain
    // numbers are character positions in this literal. A change to the string shifts those
    // expectations.
    for (const char c : std::string("|aaaa|aaaa")) {
        if (c == '|')
            text->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Left, kcore::KtID::Generate()));
        else
            text->AppendToken(
                TextLayer::CreateCharToken(static_cast<unsigned short>(c), shared, kcore::KtID::Generate()));
    }
    return text;
}

// The hooks log positions rather than pointers, so a failed comparison reads as "extend 2 8".
int IndexOf(const project::TextLayerPtr& text, const TokenPtr& token) {
    return text->GetTokenIndex(token);
}

// The replaced hooks append here in the order they are called. Tests compare the whole list, so an
// extra or missing call fails too, and they clear it between steps.
struct Calls {
    QStringList log;
};

// Builds two equal text layers at the same position and swaps the text commands for recorders. The
// recorders change neither caret nor selection, so whatever moves in a test was moved by the
// control itself.
class TextControlsTest : public ManipulatorFixture {
protected:
    TextControlsTest() {
        text = MakeText(L"Words");
        other = MakeText(L"More");
        for (const project::TextLayerPtr& t : {text, other}) {
            AddLayer(t);
            t->SetEndFrame(250);
            t->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 0));
        }
        // This is a reference to shared hooks, not a copy. The lambdas below capture the fixture,
        // so they must not stay installed once it is destroyed.
        TextEditOperations& operations = TextOperations();
        operations.ExtendTextSelection = [this](const project::TextLayerPtr& l, const TokenPtr& from,
                                                const TokenPtr& to) {
            calls.log << QStringLiteral("extend %1 %2").arg(IndexOf(l, from)).arg(IndexOf(l, to));
        };
        operations.SelectWordAt = [this](const project::TextLayerPtr& l, const TokenPtr& at) {
            calls.log << QStringLiteral("word %1").arg(IndexOf(l, at));
        };
        // Logs key code, destination index and whether the fixture's own model arrived: Key_A with
        // the caret on the last token gives "key 65 9 1".
        operations.HandleTextKeyPress = [this](const composition::CompositionModelPtr& m,
                                               const project::TextLayerPtr& l, QKeyEvent* event,
                                               const TokenPtr& destination, TextLayer::CursorPositionType) {
            calls.log << QStringLiteral("key %1 %2 %3")
                             .arg(event->key())
                             .arg(IndexOf(l, destination))
                             .arg(m == model);
        };
    }
    // Puts back the hooks copied before the constructor replaced them, so that later tests don't
    // call into a destroyed fixture.
    ~TextControlsTest() override { TextOperations() = saved; }

    // The factory returns the base type. The static cast is unchecked and holds just because the
    // type asked for is ControlTextEdit.
    std::shared_ptr<TextEditControl> Editor(const project::TextLayerPtr& of) {
        return std::static_pointer_cast<TextEditControl>(
            Add(CreateControlOfType(ControlTextEdit, ObjectOf(of), manager.get())));
    }
    // Puts the ids of the given layers under one text-layer entry, then refreshes the manager,
    // because the tests read the controls' editing state right after this call.
    void SelectText(std::initializer_list<project::TextLayerPtr> layers) {
        QList<kcore::KtID> ids;
        for (const auto& l : layers)
            ids << l->ID();
        Select({{common::DataTypeTextLayer, ids}});
        manager->Refresh();
    }
    // The pane point of a point of the layer's plane.
    static QPoint Pane(const Control& control, const KtPoint2_32f& local) {
        // Lifts the layer point to z 0, takes it through the control's world transformation and
        // then to the pane. The result is a whole pixel because mouse states take integers.
        return Rounded(control.WorldToWidget(
            kcore::matl::TransformPoint3(control.WorldTransformation(), KtPoint3_32f(local.x, local.y, 0))));
    }
    // Where the engine draws the caret after token n, as a layer-plane point in its middle.
    KtPoint2_32f CaretPoint(int n) {
        // Walks n links from the first token without checking for the end of the list, so n must
        // stay below the token count, here 0 to 9.
        TokenPtr token = text->Text().First();
        for (int i = 0; i < n; ++i)
            token = token->Next();
        KtPoint2_32f a, b;
        // An EXPECT reports the failing n and goes on, which a helper that returns a value needs;
        // ASSERT works only in functions returning void.
        EXPECT_TRUE(document->GetGlaro()->GetCursorPosition(text, token, a, b)) << n;
        // The middle between the caret's two ends leaves room on both sides, so rounding to a
        // pixel does not push the click off the line.
        return KtPoint2_32f((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    // Turns the recorded "data" deliveries for text layers into "field mode" lines, in order of
    // arrival. Deliveries for other data types are skipped.
    QStringList TextNotifications() const {
        QStringList lines;
        for (const comptest::Delivery& d : recorder.Of(QStringLiteral("data")))
            if (d.type == common::DataTypeTextLayer)
                lines << QStringLiteral("%1 %2").arg(d.field).arg(d.mode);
        return lines;
    }

    project::TextLayerPtr text;
    project::TextLayerPtr other;
    Calls calls;
    // The initializer runs before the constructor's body, so this copy still holds the original
    // hooks.
    TextEditOperations saved = TextOperations();
};

// --- the editor

using TextEditControlTest = TextControlsTest;

TEST_F(TextEditControlTest, OnlyTheSingleSelectedTextLayerIsEdited) {
    // Takes the caret away before the control exists, so the 9 expected below can only have been
    // set while the controls were made.
    text->SetCursorPosition(nullptr, TextLayer::AfterToken);
    auto first = Editor(text);
    auto second = Editor(other);
    EXPECT_EQ(IndexOf(text, text->CursorPosition()), 9)
        << "a layer without a caret gets it on its last token";
    EXPECT_TRUE(first->IsEditing()) << "made editing";
    ASSERT_TRUE(first->ResizeControl());
    EXPECT_EQ(first->Type(), 19);
    EXPECT_EQ(first->Settings().RenderViews, (QSet<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(first->Settings().WatchedFields.contains(common::DataFieldTextMaxX));

    // Two selected text layers leave it open which one is meant, so neither editor edits and the
    // manager finds no taker for the key.
    SelectText({text, other});
    EXPECT_FALSE(first->IsEditing());
    EXPECT_FALSE(second->IsEditing());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(manager->KeyPress(&key)) << "nobody takes keys";

    SelectText({text});
    EXPECT_TRUE(first->IsEditing());
    EXPECT_FALSE(second->IsEditing());
    EXPECT_TRUE(first->IsSelected());
    EXPECT_TRUE(manager->KeyPress(&key));
    // An ordinary key gets the caret's own token, 9, as its destination. The single entry also
    // shows that the second editor did not answer.
    EXPECT_EQ(calls.log, QStringList{QStringLiteral("key %1 9 1").arg(int(Qt::Key_A))});

    // Home and End with Ctrl leave the destination where the caret is.
    calls.log.clear();
    // Three links from the first token put the caret after token 3, inside the first line, so that
    // Home and End have different places to go.
    text->SetCursorPosition(first->Layer()->Text().First()->Next()->Next()->Next(), TextLayer::AfterToken);
    for (const int k : {int(Qt::Key_Home), int(Qt::Key_End)}) {
        // The Ctrl event goes first for each key. The caret stays on 3 throughout, because the
        // recording hook does not move it, and each result is therefore counted from the same
        // place.
        QKeyEvent ctrl(QEvent::KeyPress, k, Qt::ControlModifier);
        first->KeyPress(&ctrl);
        QKeyEvent plain(QEvent::KeyPress, k, Qt::NoModifier);
        first->KeyPress(&plain);
    }
    // Plain Home leads to token 0, the paragraph that opens the line, and plain End to token 4,
    // its last letter. With Ctrl both report 3, and the hook is left to decide from the event.
    EXPECT_EQ(calls.log, (QStringList{QStringLiteral("key %1 3 1").arg(int(Qt::Key_Home)),
                                      QStringLiteral("key %1 0 1").arg(int(Qt::Key_Home)),
                                      QStringLiteral("key %1 3 1").arg(int(Qt::Key_End)),
                                      QStringLiteral("key %1 4 1").arg(int(Qt::Key_End))}));

    // The manager and the test both hold the controls, so both must let go before a control can be
    // destroyed and end the editing.
    manager->Clear();
    first.reset();
    second.reset();
    EXPECT_FALSE(text->IsEditingMode()) << "a control going away ends the editing";
}

TEST_F(TextEditControlTest, ClicksPlaceTheCaretAndShiftExtends) {
    const auto editor = Editor(text);
    SelectText({text});
    // Selects tokens 1 to 2 beforehand, so that there is something for the plain click to clear.
    text->SetSelectionStart(text->Text().First()->Next());
    text->SetSelectionEnd(text->Text().First()->Next()->Next());
    ASSERT_TRUE(Drag({Pane(*editor, CaretPoint(2))}));
    EXPECT_EQ(IndexOf(text, text->CursorPosition()), 2);
    EXPECT_FALSE(text->SelectionStart()) << "a plain click clears the selection";
    EXPECT_EQ(TextNotifications(), QStringList{QStringLiteral("3400 1")});

    // The click has just cleared the selection, so it is set again for the Shift case. The caret
    // is still on 2 from that click.
    text->SetSelectionStart(text->Text().First()->Next());
    text->SetSelectionEnd(text->Text().First()->Next()->Next());
    ASSERT_TRUE(Drag({Pane(*editor, CaretPoint(8))}, Qt::ShiftModifier));
    // The extension runs from the old caret, 2, to the clicked token, 8. That token is in the
    // second line, so the pair crosses a paragraph.
    EXPECT_EQ(calls.log, QStringList{QStringLiteral("extend 2 8")});
    EXPECT_EQ(IndexOf(text, text->CursorPosition()), 8);
    // The recorder selects nothing itself, so a start that is still set means the press left it
    // alone.
    EXPECT_TRUE(text->SelectionStart()) << "Shift keeps it for the extension";

    calls.log.clear();
    // The double click goes to the manager with a pressed state of its own; the hook must get the
    // token under the pointer, not the caret's old token 8.
    MouseState twice;
    const QPoint at = Pane(*editor, CaretPoint(3));
    twice.Press(at.x(), at.y(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(manager->MouseDoubleClick(&twice));
    EXPECT_EQ(calls.log, QStringList{QStringLiteral("word 3")});
}

TEST_F(TextEditControlTest, ADragSelectsWhatTheLayoutSaysAndAReleaseWithOneEndClears) {
    const auto editor = Editor(text);
    SelectText({text});
    ASSERT_TRUE(Drag({Pane(*editor, CaretPoint(1)), Pane(*editor, CaretPoint(3))}));
    TokenPtr caret, start, end;
    // The expected tokens come from the engine, asked with the same two layer points. The test
    // thus holds for whatever the layout decides, as long as pixel rounding keeps both points at
    // the same tokens.
    document->GetGlaro()->SelectText(text, CaretPoint(1), CaretPoint(3), caret, start, end);
    // Without this check the comparisons below could pass with null on both sides.
    ASSERT_TRUE(start);
    EXPECT_EQ(text->SelectionStart(), start);
    EXPECT_EQ(text->SelectionEnd(), end);
    EXPECT_EQ(text->CursorPosition(), caret);

    // Only one end: the release drops it.
    text->SetSelectionEnd(nullptr);
    MouseState state;
    // This release goes straight to the control, with no press before it and at a point that has
    // nothing to do with the text.
    state.Release(0, 0, Qt::LeftButton, Qt::NoModifier);
    editor->MouseRelease(state);
    EXPECT_FALSE(text->SelectionStart());
    EXPECT_EQ(TextNotifications(), (QStringList{QStringLiteral("3400 1"), QStringLiteral("3400 1")}));
}

TEST_F(TextEditControlTest, OutOfEditingOnlyAPressActs) {
    const auto editor = Editor(text);
    // Selecting both layers is what keeps the editor out of editing for the whole test.
    SelectText({text, other});
    ASSERT_FALSE(editor->IsEditing());
    MouseState state;
    const QPoint at = Pane(*editor, CaretPoint(2));
    state.Press(at.x(), at.y(), Qt::LeftButton, Qt::NoModifier);
    // Events are handed to the control itself and not to the manager, so it is the control's own
    // checks that are tested.
    editor->MousePress(state);
    EXPECT_EQ(IndexOf(text, text->CursorPosition()), 2) << "a press still sets the caret";
    // Token 4 differs from the pressed token 2, so a move that acted would show in the caret.
    const QPoint to = Pane(*editor, CaretPoint(4));
    state.Move(to.x(), to.y(), Qt::NoModifier);
    editor->MouseMove(state);
    EXPECT_EQ(IndexOf(text, text->CursorPosition()), 2);
    editor->MouseRelease(state);
    editor->MouseDoubleClick(state);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    editor->KeyPress(&key);
    // Move, release, double click and key reached no hook, and the press moved the caret without
    // sending a notification.
    EXPECT_TRUE(calls.log.isEmpty());
    EXPECT_TRUE(TextNotifications().isEmpty());
}

TEST_F(TextEditControlTest, AClickOffThePlaneMapsToTheOrigin) {
    const auto editor = Editor(text);
    text->SetDimensions(project::LayerDimensions::Plane3D);
    text->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 0));
    // A quarter turn sets the layer edge-on to a camera on the z axis. The view ray then has no
    // single crossing point with the plane, and the fallback has to answer.
    text->Animation().SetStaticValue(project::keys::kOrientation, project::Orientation3D{0, 90, 0});
    viewModel->ViewState().type = PanelState::ViewPerspective;
    viewModel->Camera() = glaro::GlaroCamera::Create(
        KtPoint3_32f(0, 0, 800), KtPoint3_32f(), KtPoint3_32f(), 1.0f, 10000.0f,
        float(kWidth) / float(kHeight), float(M_PI / 3), unsigned(kWidth), unsigned(kHeight), 1.0f);
    EXPECT_EQ(editor->ClickPositionOnTextLayer(360, 288), KtPoint2_32f(0, 0)) << "edge-on: the ray misses";
}

TEST_F(TextEditControlTest, OutlineStopsAtTheHandleAndTheSelectionIsTranslucentBlue) {
    const auto editor = Editor(text);
    SelectText({text});
    const LineBatch outline = editor->BuildEditOutline();
    // Eight vertices make four separate lines. Vertex 1 ends the first and vertex 2 starts the
    // second, and these two meet the resize handle.
    ASSERT_EQ(outline.VertexCount(), 8);
    const QRectF handle = editor->ResizeControl()->HandleRect();
    const KtPoint2_32f corner = editor->ResizeControl()->HandlePosition();
    // The batch counts y the other way from the handle's rectangle, so its vertices are flipped
    // before they are compared.
    const KtPoint2_32f e1 = editor->FlipY(outline.Vertex(1));
    const KtPoint2_32f e2 = editor->FlipY(outline.Vertex(2));
    // The lines end on the rectangle's border; the margin of 0.01 keeps float rounding from
    // putting them just outside.
    EXPECT_TRUE(handle.adjusted(-0.01, -0.01, 0.01, 0.01).contains(QPointF(e1.x, e1.y)));
    EXPECT_TRUE(handle.adjusted(-0.01, -0.01, 0.01, 0.01).contains(QPointF(e2.x, e2.y)));
    EXPECT_GT(std::hypot(e1.x - corner.x, e1.y - corner.y), 1.5f) << "short of the corner itself";

    // The whole first line selected.
    text->SetSelectionStart(text->Text().First()->Next());
    // Tokens 1 to 4 are the four letters of the first line, and the caret goes after the last of
    // them.
    text->SetSelectionEnd(text->Text().First()->Next()->Next()->Next()->Next());
    text->SetCursorPosition(text->Text().First()->Next()->Next()->Next()->Next(), TextLayer::AfterToken);
    const LineBatch triangles = editor->BuildSelection();
    ASSERT_GE(triangles.VertexCount(), 3);
    // The selection is a plain triangle list, so its vertex count must divide by three and
    // vertices 0 to 2 form one whole triangle.
    ASSERT_EQ(triangles.VertexCount() % 3, 0);
    const KtPoint2_32f a = triangles.Vertex(0), b = triangles.Vertex(1), c = triangles.Vertex(2);
    // The centroid lies inside the triangle whatever its shape, which keeps the sampled pixel away
    // from the edges.
    const KtPoint2_32f inside((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3);
    const Picture picture = Draw([&] { editor->HandleRender(); });
    // These are the colours after drawing, so the tolerance of 3 leaves room for rounding in the
    // blend.
    EXPECT_TRUE(Near(picture.At(inside.x, inside.y), 32, 64, 128, 3))
        << picture.At(inside.x, inside.y)[0] << " " << picture.At(inside.x, inside.y)[1] << " "
        << picture.At(inside.x, inside.y)[2];
    EXPECT_EQ(editor->BuildCaret().VertexCount(), 2);
    if (HasFailure())
        picture.SaveAs("text-edit");
}

TEST_F(TextEditControlTest, TheSettingsWindowCommitsASizeChangeEvenAfterTheControlIsGone) {
    auto editor = Editor(text);
    SelectText({text});
    auto menu = std::static_pointer_cast<TextEditContextMenu>(editor->ContextMenu());
    ASSERT_TRUE(menu);

    // An unchanged size is no step.
    menu->SlotCommitTextFields(common::TextLayerInfo{6, 0, 0, text->Width(), text->Height()});
    EXPECT_EQ(Stack().count(), 0);

    // A QPointer turns null when the dialog is destroyed, so the check below can't pass on a
    // dangling pointer.
    QPointer<common::TextSettingsDialog> dialog;
    // The timer has to be armed before Show, because it is meant to fire while the popup is open
    // and to work it by keyboard.
    QTimer::singleShot(200, [&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            EXPECT_EQ(popup->actions().size(), 1);
            EXPECT_EQ(popup->actions().value(0)->text(), QStringLiteral("Properties"));
            // No action is highlighted at first: Down moves to the single entry and Return
            // triggers it, which opens the settings window.
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        }
    });
    MouseState state;
    ASSERT_TRUE(menu->Show(state));
    // Show hands back only a bool, so the window is looked up by its type among the top-level
    // widgets.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<common::TextSettingsDialog*>(widget))
            dialog = found;
    ASSERT_TRUE(dialog);

    // A tool switch drops the controls while the window is open.
    menu.reset();
    manager->Clear();
    editor.reset();
    // Sends the window's result directly. Only the width differs, 250 against 400, and that alone
    // must make one undo step.
    emit dialog->SignalFinished(common::TextLayerInfo{6, 0, 0, 250.0f, text->Height()});
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_FLOAT_EQ(text->Width(), 250.0f);
    Stack().undo();
    EXPECT_FLOAT_EQ(text->Width(), 400.0f);
    dialog->reject();
}

// --- the box handle

using TextResizeControlTest = TextControlsTest;

TEST_F(TextResizeControlTest, TheCornerFollowsThePointerInsideTheBoxAndOneStepUndoesIt) {
    const auto editor = Editor(text);
    SelectText({text});
    const std::shared_ptr<TextResizeControl> handle = editor->ResizeControl();
    ASSERT_EQ(handle->Type(), 20);
    ASSERT_EQ(handle->Order(), 4);
    // The handle moves the right and the lower side, so these are the two values to watch and
    // restore.
    const float maxX = text->MaxX(), minY = text->MinY();
    const KtPoint2_32f p = handle->HandlePosition();
    EXPECT_EQ(handle->HandleRect().width(), 4.0);
    // At its normal width of 4 the handle takes a point 2 pixels off the corner on both axes,
    // while a point 4 pixels to the side is already outside.
    EXPECT_TRUE(handle->IsInside(int(std::floor(p.x)) + 2, int(std::floor(p.y)) - 2))
        << "hit before it grows";
    EXPECT_FALSE(handle->IsInside(int(std::floor(p.x)) + 4, int(std::floor(p.y))));
    handle->SetHovered(true);
    EXPECT_EQ(handle->HandleRect().width(), 6.0);
    handle->SetHovered(false);

    // Drops what was recorded so far, so that the first entries below belong to the drag.
    recorder.Clear();
    const QPoint at = Rounded(p);
    const QPoint inward = Pane(*editor, KtPoint2_32f(maxX - 50, minY + 20));
    // This point lies 10 left of the opposite side and would turn the box inside out, so the
    // control must ignore the move.
    const QPoint beyond = Pane(*editor, KtPoint2_32f(text->MinX() - 10, minY + 20));
    ASSERT_TRUE(Drag({at, inward, beyond}));
    // The pointer sits on whole pixels, so the sides can differ from the exact target by up to a
    // pixel.
    EXPECT_NEAR(text->MaxX(), maxX - 50, 1.0f) << "the move past MinX left the box as it was";
    EXPECT_NEAR(text->MinY(), minY + 20, 1.0f);
    QStringList live = TextNotifications();
    // Mode 1 entries are taken out to leave those sent with mode 0. Just the first two are
    // compared, so the test does not depend on how often the drag reports.
    live.removeAll(QStringLiteral("3402 1"));
    live.removeAll(QStringLiteral("3403 1"));
    EXPECT_EQ(live.mid(0, 2), (QStringList{QStringLiteral("3402 0"), QStringLiteral("3403 0")}));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Change Textlayer clip region"));
    Stack().undo();
    EXPECT_FLOAT_EQ(text->MaxX(), maxX);
    EXPECT_FLOAT_EQ(text->MinY(), minY);

    // A click alone still records the step, with equal values.
    ASSERT_TRUE(Drag({Rounded(handle->HandlePosition())}));
    // The undone step is still on the stack before this click. Pushing a new command discards it,
    // so the count is 1 again and not 2.
    EXPECT_EQ(Stack().count(), 1);
    // The step is one command with two children, so a single undo brings back both sides.
    EXPECT_EQ(oxel::ui::common::ChildCount(Stack().command(0)), 2);
    EXPECT_FLOAT_EQ(text->MaxX(), maxX);
}

// --- the box outline

using TextOutlineControlTest = TextControlsTest;

TEST_F(TextOutlineControlTest, MovesTheLayerAndShowsUnselectedOnlyInSpatialViews) {
    // The layer is selected before the control is made; further down the control alone is
    // deselected to see its other look.
    Select({{common::DataTypeTextLayer, {text->ID()}}});
    const auto outline = std::static_pointer_cast<TextOutlineControl>(
        Add(CreateControlOfType(ControlTextOutline, ObjectOf(text), manager.get())));
    EXPECT_EQ(outline->Type(), 21);
    // Views 0 and 1 are missing here but present in the select views, so the box can be clicked
    // there without being drawn for an unselected layer.
    EXPECT_EQ(outline->Settings().RenderViews, (QSet<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(outline->Settings().SelectViews, (QSet<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The middle of the box is far from its border, so the hit proves that the whole area counts
    // and not just the outline.
    const QPoint inside =
        Pane(*outline, KtPoint2_32f((text->MinX() + text->MaxX()) / 2, (text->MinY() + text->MaxY()) / 2));
    ASSERT_TRUE(outline->IsInside(inside.x(), inside.y()));
    const KtPoint3_32f start = Static<KtPoint3_32f>(text, project::keys::kPosition);
    // Seven pixels left and four down give -7 and -4 in the world: pane y grows downwards and
    // world y upwards.
    ASSERT_TRUE(Drag({inside, inside + QPoint(-7, 4)}));
    const KtPoint3_32f now = Static<KtPoint3_32f>(text, project::keys::kPosition);
    EXPECT_NEAR(now.x - start.x, -7.0f, 1e-3f);
    EXPECT_NEAR(now.y - start.y, -4.0f, 1e-3f);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit position"));

    const LineBatch loop = outline->Outline();
    ASSERT_EQ(loop.VertexCount(), 4);
    // Samples halfway along one side, clear of the corners; index 2 of the pixel is its blue part.
    const KtPoint2_32f a = loop.Vertex(0), b = loop.Vertex(1);
    const Picture selected = Draw([&] { outline->HandleRender(); });
    EXPECT_GT(selected.At((a.x + b.x) / 2, (a.y + b.y) / 2)[2], 150) << "highlight";
    // Deselects the control only. The same pixel must then be empty, which shows that the
    // highlight came from being selected.
    outline->Select(false);
    const Picture flat = Draw([&] { outline->HandleRender(); });
    EXPECT_TRUE(Near(flat.At((a.x + b.x) / 2, (a.y + b.y) / 2), 0, 0, 0, 0)) << "not in the 2D view";
    if (HasFailure())
        selected.SaveAs("text-outline");
}

} // namespace

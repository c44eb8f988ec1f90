// The text panel in a real window over a text layer of the shot, with fonts of our choosing: what
// it shows for the caret and the selection, the layer it follows, and its edits with their undo
// steps, driven through its controls.

#include "TextTestKit.h"
#include "WidgetTestSupport.h"

#include <composition/TextPanelWidget.h>

#include <kit/ColorBlockWidget.h>
#include <kit/ComboBox.h>
#include <kit/InformationWidget.h>
#include <kit/Label.h>
#include <kit/LabelScrubber.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <kit/ToolButtonGroup.h>

#include <project/FontCache.h>

#include <QAction>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace comptest {
namespace {

using namespace composition;
using common::LabelScrubber;
using project::FontCache;

// Families and faces as a machine might list them; nothing is read from the system.
class ChosenFonts : public FontCache {
public:
    // Families() is static because it runs while the base is being built, before this object can
    // be used.
    ChosenFonts() : FontCache(L"/nonexistent", Families()) {}
    // Returns an empty list for a family not named here. "Empty" is listed by Families() but has
    // no branch, which gives the tests a family without faces.
    kcore::KtList<Font> FontStyles(const std::wstring& family) const override {
        kcore::KtList<Font> faces;
        const auto add = [&](const wchar_t* full) {
            faces.Append(Font{family, full, L"/nonexistent/f.ttf"});
        };
        if (family == L"Serif") {
            add(L"Serif");
            add(L"Serif Bold");
            add(L"Serif Bold Italic");
            // This face does not begin with its family's name. The style list expected in
            // ItShowsTheSelectionsFormatAndWhatIsMixed has three entries for "Serif", so the panel
            // must leave this one out.
            add(L"Other Face");
        } else if (family == L"Sans") {
            add(L"Sans Book");
            add(L"Sans Oblique");
        }
        return faces;
    }
    std::wstring BestMatchFile(const std::wstring&) const override { return {}; }

private:
    // The order counts: the current format is expected to start with "Serif", the first family
    // here, so putting another one ahead changes what
    // ItWorksOnlyOverACompositeShotAndStartsTheCurrentFormat sees.
    static kcore::KtList<Font> Families() {
        kcore::KtList<Font> families;
        families.Append(Font{L"Serif", L"Serif", L"/nonexistent/f.ttf"});
        families.Append(Font{L"Sans", L"Sans Book", L"/nonexistent/s.ttf"});
        families.Append(Font{L"Empty", L"Empty", L"/nonexistent/e.ttf"});
        return families;
    }
};

// The panel's host: it counts the key presses that come up to it.
class KeyCountingHost : public QWidget {
public:
    int keys = 0;

protected:
    // Qt hands a key event that a child ignores on to its parent, so a count here means that the
    // panel let the key pass. Accepting it ends the journey at this widget.
    void keyPressEvent(QKeyEvent* event) override {
        ++keys;
        event->accept();
    }
};

// Holds a shot with one text layer, a host window and the panel inside it. The panel is built
// without a model, so a test can look at it in that state before it calls Attach(). Edit() then
// gives it a text, and the controls found by the constructor are used to drive it.
class TextPanelTest : public testing::Test {
protected:
    TextPanelTest() {
        panel = new TextPanelWidget(t.f.shot->ID(), &window);
        panel->SetFontCache(std::make_shared<ChosenFonts>());
        window.resize(420, 400);
        window.move(60, 60);
        // The two boxes are told apart by their place among the panel's children, so another combo
        // box created ahead of them would shift both pointers.
        family = Find<common::ComboBox>(0);
        style = Find<common::ComboBox>(1);
        // Told apart by what only each of them has: whole numbers, negative values, hidden at first.
        for (LabelScrubber* s : panel->findChildren<LabelScrubber*>()) {
            // The order of the checks matters, since the last branch takes whatever is left; a
            // fifth scrubber in the panel would overwrite one of these pointers. isHidden() is
            // asked and not isVisible(), because the window is not shown yet and nothing in it is
            // visible, while isHidden() tells what was hidden on its own account.
            if (s->ValueType() == LabelScrubber::IntType)
                size = s;
            else if (s->Minimum() < 0)
                tracking = s;
            else if (s->isHidden())
                leading = s;
            else
                strokeWidth = s;
        }
        // This label stands in the place of the leading number while the leading is automatic. It
        // is found by its text, so the pointer stays null if the wording changes.
        for (common::Label* label : panel->findChildren<common::Label*>())
            if (label->text() == QLatin1String("Auto"))
                autoLabel = label;
    }
    // The panel goes first, while the shot, its model and the window are still there. Deleting a
    // child widget takes it off its parent's list, so the window does not delete it a second time.
    ~TextPanelTest() override { delete panel; }
    // Runs before the fixture's destructor, so the panel can still be painted. A failed test
    // leaves a picture named after it in the working directory.
    void TearDown() override {
        if (HasFailure())
            window.grab().save(QStringLiteral("TextPanel-%1.png")
                                   .arg(testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    template <class W> W* Find(int index) const { return panel->findChildren<W*>().at(index); }
    // Shows the window as well as setting the model, because isVisible() on the controls is false
    // until the window is on screen. A failed ASSERT here leaves this helper but not the test that
    // called it.
    void Attach() {
        panel->SetCompositionModel(t.f.model);
        ASSERT_TRUE(kittest::ShowExposed(window));
    }
    // Makes the text the panel's and tells it the text changed, as the viewer's editing does.
    void Edit(const QString& markup) {
        // The text is set first, then its layer is selected so that the panel follows it, and the
        // notice comes last: without the notice the panel goes on showing the former format.
        t.Set(markup);
        Select(t.f.model, {{common::DataTypeTextLayer, {t.layer->ID()}}});
        NotifyTextChanged(t.f.model, t.layer);
    }
    // Works on a copy, so the format the token has now, which may be t.baseFormat, stays as it was
    // for later comparisons. It records no undo step and sends no notice; callers send one
    // themselves.
    void SetSize(int index, int value) {
        auto format = std::make_shared<TextLayer::Format>(*t.Token(index)->Format());
        format->Size = value;
        t.SetFormat(index, t.layer->GetOrAddFormat(format));
    }
    // Takes the characters the panel's edits apply to, without the paragraph token: "#[abc]|"
    // gives three sizes, for a, b and c.
    std::vector<int> Sizes() {
        std::vector<int> sizes;
        for (const TextLayer::TokenPtr& token : CharacterTokensInScope(t.layer))
            sizes.push_back(token->Format()->Size);
        return sizes;
    }
    // Goes the way a user does: a click opens the inline editor, the text replaces the old number
    // and Return commits it. The window has to be active beforehand, or the editor does not get
    // the focus.
    void TypeInto(LabelScrubber* scrubber, const QString& text) {
        QTest::mouseClick(scrubber, Qt::LeftButton, Qt::NoModifier, scrubber->rect().center());
        ASSERT_TRUE(scrubber->IsEditing());
        ASSERT_TRUE(kittest::WaitFor([&] { return scrubber->InlineEditor()->hasFocus(); }));
        // Without this the typed digits would join the number already in the editor.
        scrubber->InlineEditor()->selectAll();
        QTest::keyClicks(scrubber->InlineEditor(), text);
        QTest::keyClick(scrubber->InlineEditor(), Qt::Key_Return);
    }
    // Takes the first entry whose text matches exactly and leaves at once, so the failure below is
    // reached when none did.
    void Trigger(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
    // The preset menu whose entries begin with first.
    QMenu* MenuOf(const char* first) const {
        // A menu is known by its first entry, "6" for the sizes and "Auto" for the leadings. The
        // empty check has to come before front(), which needs at least one action.
        for (common::ToolButton* b : panel->findChildren<common::ToolButton*>())
            if (b->menu() && !b->menu()->actions().isEmpty() &&
                b->menu()->actions().front()->text() == QLatin1String(first))
                return b->menu();
        ADD_FAILURE() << "no preset menu starting with " << first;
        return nullptr;
    }

    // Members are destroyed from the last to the first, so the window goes before the shot that
    // the panel looked at.
    TextShot t;
    KeyCountingHost window;
    TextPanelWidget* panel = nullptr;
    common::ComboBox* family = nullptr;
    common::ComboBox* style = nullptr;
    LabelScrubber* size = nullptr;
    LabelScrubber* tracking = nullptr;
    LabelScrubber* leading = nullptr;
    LabelScrubber* strokeWidth = nullptr;
    common::Label* autoLabel = nullptr;
};

TEST_F(TextPanelTest, ItWorksOnlyOverACompositeShotAndStartsTheCurrentFormat) {
    common::InformationWidget* information = Find<common::InformationWidget>(0);
    EXPECT_FALSE(family->isEnabled());
    EXPECT_FALSE(size->isEnabled());
    EXPECT_TRUE(information->Lines().isEmpty());
    Attach();
    EXPECT_TRUE(family->isEnabled());
    EXPECT_TRUE(size->isEnabled());
    EXPECT_FALSE(information->isVisible());
    const CompositionTextFormat& format = t.f.model->TextFormat();
    EXPECT_EQ(format.family, L"Serif");
    EXPECT_EQ(format.style, L"Serif");
    EXPECT_EQ(format.size, 48.0f);
    EXPECT_EQ(format.tracking, 0.0f);
    // The current format holds 0 here while the row shows "Auto". For the format of a selected
    // text the meaning differs: there -1 is "Auto" and 0 is shown as a number.
    EXPECT_EQ(format.leading, 0.0f);
    EXPECT_EQ(format.strokeWidth, 0.0f);
    EXPECT_EQ(format.fillColor, common::ToKtColor(Qt::white));
    EXPECT_EQ(format.strokeColor, common::ToKtColor(Qt::red));
    EXPECT_TRUE(autoLabel->isVisible()); // "Auto"
    EXPECT_FALSE(leading->isVisible());

    // Taking the panel out of use disables the controls again and puts a single line of
    // explanation in the information widget, which was hidden until now.
    panel->ShowUnavailable();
    EXPECT_FALSE(family->isEnabled());
    ASSERT_EQ(information->Lines().size(), 1);
    EXPECT_EQ(information->Lines().front()->text(),
              "Text panel is only available for composite shot timeline.");
    EXPECT_TRUE(information->isVisible());
}

TEST_F(TextPanelTest, TheScrubbersShowTheirValuesAndUnitsWhole) {
    Attach();
    Edit("|a");
    // The text's leading is "Auto", which keeps this scrubber hidden; it has to be shown to be
    // given a width that can be measured.
    leading->show();
    // A value with a fraction needs more room than the initial 0, so the layout has to grow with
    // it.
    strokeWidth->SetValue(12.5);
    QCoreApplication::processEvents(); // the layouts take the new values' widths
    for (LabelScrubber* s : {size, tracking, leading, strokeWidth}) {
        // The unit is measured in the panel's heading font, which the scrubbers take after their unit.
        for (common::Label* label : s->findChildren<common::Label*>()) {
            if (label->text().isEmpty())
                continue;
            const int room = label->contentsRect().width();
            // Elided text equals the original when it fits in whole pixels. The check below is
            // stricter about fractions: a text 20.3 pixels wide needs 21.
            EXPECT_EQ(label->fontMetrics().elidedText(label->text(), Qt::ElideMiddle, room), label->text())
                << label->text().toStdString() << " in " << room << " pixels";
            EXPECT_GE(room, int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text()))))
                << label->text().toStdString();
        }
    }
}

// One text layer, selected alone, becomes the panel's layer. A mask alone leaves the panel where
// it was, while two text layers, or a text layer together with a mask, leave it with none.
TEST_F(TextPanelTest, ItFollowsTheOneSelectedTextLayer) {
    Attach();
    const project::TextLayerPtr second = TextLayer::Create(L"Second", 100, 100);
    t.f.AddLayer(second);
    Select(t.f.model, {{common::DataTypeTextLayer, {t.layer->ID()}}});
    EXPECT_EQ(panel->CurrentTextLayer(), t.layer);
    // There is no text layer in this selection, so the panel keeps the last one. The final case
    // below adds a mask to a text layer and has the opposite outcome.
    Select(t.f.model, {{common::DataTypeMask, {t.f.mask0->ID()}}});
    EXPECT_EQ(panel->CurrentTextLayer(), t.layer);
    Select(t.f.model, {{common::DataTypeTextLayer, {t.layer->ID(), second->ID()}}});
    EXPECT_EQ(panel->CurrentTextLayer(), nullptr);
    Select(t.f.model, {{common::DataTypeTextLayer, {second->ID()}}});
    EXPECT_EQ(panel->CurrentTextLayer(), second);
    Select(t.f.model,
           {{common::DataTypeTextLayer, {second->ID()}}, {common::DataTypeMask, {t.f.mask0->ID()}}});
    EXPECT_EQ(panel->CurrentTextLayer(), nullptr);
}

TEST_F(TextPanelTest, ItShowsTheSelectionsFormatAndWhatIsMixed) {
    Attach();
    // Set() is used in place of Edit(), which would send the notice straight away and hide the
    // difference between selecting the layer and hearing of its text.
    t.Set("#[abc]|");
    Select(t.f.model, {{common::DataTypeTextLayer, {t.layer->ID()}}});
    // Nothing changes until the edited text says so.
    EXPECT_EQ(size->Value().toInt(), 48);
    NotifyTextChanged(t.f.model, t.layer);
    // 12 is the size of the base format, which the selected characters carry; the 48 before it
    // came from the panel's own starting format.
    EXPECT_EQ(size->Value().toInt(), 12);
    EXPECT_TRUE(autoLabel->isVisible()); // leading -1 is "Auto"
    // The base format's family is not installed.
    EXPECT_EQ(family->currentIndex(), -1);
    EXPECT_TRUE(t.f.model->TextFormat().family.empty());

    // A copy and not a reference, since the check below compares it with the model's format after
    // the next notice.
    const CompositionTextFormat before = t.f.model->TextFormat();
    // Token 0 is the paragraph, so index 2 is b. The selection now has sizes 12, 14 and 12: the
    // scrubber shows "-" and the model keeps its former format, with the same id.
    SetSize(2, 14);
    NotifyTextChanged(t.f.model, t.layer);
    EXPECT_EQ(size->ShownText(), "-");
    EXPECT_EQ(t.f.model->TextFormat().id, before.id);

    // An installed family shows its styles, the face named as the family alone as "Regular".
    Edit("#[ab]|");
    // Both characters get the same values, so nothing counts as mixed and the model takes the new
    // format over.
    for (int i : {1, 2}) {
        SetSize(i, 20);
        ApplyTokenFormatField(t.f.model, t.layer, t.Token(i), TextFieldFamily, QStringLiteral("Serif"));
        ApplyTokenFormatField(t.f.model, t.layer, t.Token(i), TextFieldStyle, QStringLiteral("Serif Bold"));
        ApplyTokenFormatField(t.f.model, t.layer, t.Token(i), TextFieldLeading, 0.0f);
    }
    NotifyTextChanged(t.f.model, t.layer);
    EXPECT_EQ(family->currentText(), "Serif");
    QStringList styles;
    for (int i = 0; i < style->count(); ++i)
        styles << style->itemText(i);
    // The family name is cut from the front of each face: "Serif Bold Italic" becomes "Bold
    // Italic", and "Serif", with nothing left, becomes "Regular". The model keeps the full face
    // name.
    EXPECT_EQ(styles, (QStringList{"Regular", "Bold", "Bold Italic"}));
    EXPECT_EQ(style->currentText(), "Bold");
    EXPECT_TRUE(leading->isVisible()); // a leading of 0 is a number
    EXPECT_EQ(leading->Value().toFloat(), 0.0f);
    EXPECT_EQ(t.f.model->TextFormat().style, L"Serif Bold");
    EXPECT_EQ(t.f.model->TextFormat().size, 20.0f);

    // Paragraphs of two justifications uncheck every button; the characters' format still counts.
    Edit("#[a#b]|");
    // Token 2 is the second paragraph mark, after the first one and a. The first paragraph keeps
    // Left, so the selection spans Left and Right.
    t.SetJustification(2, TextLayer::Right);
    NotifyTextChanged(t.f.model, t.layer);
    for (common::ToolButton* button : Find<common::ToolButtonGroup>(0)->Buttons())
        EXPECT_FALSE(button->isChecked());
}

TEST_F(TextPanelTest, ATypedSizeIsOneUndoStepAndItsReturnKeyGoesNoFurther) {
    Attach();
    ASSERT_TRUE(kittest::Activate(window));
    Edit("#[abc]|");
    // With b left at 12 the characters start as 10, 12 and 14, so undo has to give back three
    // different sizes and not one common value.
    SetSize(1, 10);
    SetSize(3, 14);
    NotifyTextChanged(t.f.model, t.layer);
    TypeInto(size, QStringLiteral("24"));
    EXPECT_EQ(Sizes(), (std::vector<int>{24, 24, 24}));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Set Text Format");
    Stack().undo();
    EXPECT_EQ(Sizes(), (std::vector<int>{10, 12, 14}));
    Stack().redo();
    EXPECT_EQ(Sizes(), (std::vector<int>{24, 24, 24}));

    // The Return that committed stays in the panel; the next key goes on to the host, which hands
    // typed keys to the text.
    EXPECT_EQ(window.keys, 0);
    // Sent to the panel itself, which does not use the key, so it travels up to the host.
    QTest::keyClick(panel, Qt::Key_A);
    EXPECT_EQ(window.keys, 1);
    // A commit by the mouse leaves the next key alone.
    Trigger(MenuOf("6"), "36");
    EXPECT_EQ(Sizes(), (std::vector<int>{36, 36, 36}));
    // If a commit through the menu also made the panel hold back the next key, this one would be
    // lost and the count would stay at 1.
    QTest::keyClick(panel, Qt::Key_B);
    EXPECT_EQ(window.keys, 2);
}

TEST_F(TextPanelTest, ADragChangesTheTextLiveAndTheReleaseIsOneStep) {
    Attach();
    Edit("#[ab]|");
    // Drops the notices of Edit(), so that the count further down covers the drag alone.
    t.f.recorder.Clear();
    const QPoint from = tracking->rect().center();
    QTest::mousePress(tracking, Qt::LeftButton, Qt::NoModifier, from);
    // Each distance is measured from the press point, and the tracking ends at 20 for 20 pixels.
    // Adding up the moves would give 1 + 10 + 20 = 31.
    for (int dx : {1, 10, 20}) {
        // Built by hand so that it reports the left button as held down, which QTest::mouseMove
        // has no argument for.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)),
                         QPointF(tracking->mapToGlobal(from + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(tracking, &move);
    }
    EXPECT_EQ(t.Token(1)->Format()->Tracking, 20.0f);
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_GT(t.TextNotices(0), 0);
    QTest::mouseRelease(tracking, Qt::LeftButton, Qt::NoModifier, from + QPoint(20, 0));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Set Text Format");
    // Undo must reach the value from before the press, 0, and not one of the values set while
    // dragging.
    Stack().undo();
    EXPECT_EQ(t.Token(1)->Format()->Tracking, 0.0f);
    EXPECT_EQ(t.Token(2)->Format()->Tracking, 0.0f);
    Stack().redo();
    EXPECT_EQ(t.Token(2)->Format()->Tracking, 20.0f);
}

TEST_F(TextPanelTest, ChoosingAFamilySetsItAndItsRegularStyleInOneStep) {
    Attach();
    Edit("#[ab]|");
    const int serif = family->findText("Serif");
    ASSERT_GE(serif, 0);
    family->setCurrentIndex(serif); // as a choice in the list does
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Set Text Format");
    // Two commands, one for the family and one for the style, sit in the one step, so a single
    // undo reverts both.
    EXPECT_EQ(oxel::ui::common::ChildCount(Stack().command(0)), 2);
    EXPECT_EQ(t.Token(1)->Format()->Family, L"Serif");
    EXPECT_EQ(t.Token(1)->Format()->Style, L"Serif");
    EXPECT_EQ(style->currentText(), "Regular");
    Stack().undo();
    // Compares pointers: undo gives the token back the very format object it had, not an equal
    // copy.
    EXPECT_EQ(t.Token(1)->Format(), t.baseFormat);

    // A family without faces changes the family only: no style is invented.
    Stack().clear();
    family->setCurrentIndex(family->findText("Empty"));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(oxel::ui::common::ChildCount(Stack().command(0)), 1);
    EXPECT_EQ(t.Token(1)->Format()->Family, L"Empty");
    // The style is still the one from the base format, although it does not belong to the new
    // family.
    EXPECT_EQ(t.Token(1)->Format()->Style, L"DejaVu Sans Book");
}

TEST_F(TextPanelTest, LeadingPresetsSwitchBetweenAutoAndNumbers) {
    Attach();
    Edit("#[ab]|");
    QMenu* menu = MenuOf("Auto");
    Trigger(menu, "12");
    EXPECT_TRUE(leading->isVisible());
    EXPECT_EQ(t.Token(1)->Format()->Leading, 12.0f);
    Trigger(menu, "Auto");
    EXPECT_FALSE(leading->isVisible());
    EXPECT_TRUE(autoLabel->isVisible());
    // "Auto" is stored as -1. It cannot be stored as 0, because a leading of 0 is shown as a
    // number.
    EXPECT_EQ(t.Token(1)->Format()->Leading, -1.0f);
    EXPECT_EQ(Stack().count(), 2);
    Trigger(MenuOf("6"), "72");
    EXPECT_EQ(t.Token(2)->Format()->Size, 72);
}

TEST_F(TextPanelTest, JustificationChangesTheTextOnlyWhereItDiffers) {
    Attach();
    // Found by its place among the panel's actions; the same position, 1, is what the model
    // reports as its justification below.
    QAction* centre = panel->actions().at(1);
    // Outside editing mode the button sets the model's current justification and leaves the
    // paragraph and the undo stack alone.
    t.layer->SetEditingMode(false);
    Edit("#a|");
    centre->trigger();
    EXPECT_EQ(t.f.model->TextJustification(), 1);
    EXPECT_EQ(t.Token(0)->Justification(), TextLayer::Left);
    EXPECT_EQ(Stack().count(), 0);

    t.layer->SetEditingMode(true);
    // The model's justification is already 1 from the first trigger, so what decides here is the
    // paragraph's own value, which is still Left. The third trigger finds it centred and records
    // nothing.
    centre->trigger();
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Set Paragraph Justification");
    EXPECT_EQ(t.Token(0)->Justification(), TextLayer::Center);
    centre->trigger();
    EXPECT_EQ(Stack().count(), 1);
    Stack().undo();
    EXPECT_EQ(t.Token(0)->Justification(), TextLayer::Left);
}

TEST_F(TextPanelTest, TheNoColourLabelMakesTheStrokeTransparent) {
    Attach();
    QList<QLabel*> none;
    // The two labels are known by a bottom margin of 1, and their order among the children makes
    // the first the fill's and the second the stroke's. A change of that margin shows up in the
    // size check below.
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->contentsMargins().bottom() == 1)
            none << label;
    ASSERT_EQ(none.size(), 2);
    // There is a caret but no selection, so the click goes into the current format, and its step
    // has another name than an edit of selected characters.
    Edit("#ab|");
    QTest::mouseClick(none[1], Qt::LeftButton);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Set format Token");
    EXPECT_EQ(t.f.model->TextFormat().strokeColor.A, 0.0f);

    Edit("#[ab]|");
    QTest::mouseClick(none[0], Qt::LeftButton);
    EXPECT_EQ(t.Token(1)->Format()->FillColor.A, 0.0f);
    // The stack still holds the stroke's step from above; this undoes the fill alone.
    Stack().undo();
    EXPECT_EQ(t.Token(1)->Format(), t.baseFormat);
}

} // namespace
} // namespace comptest

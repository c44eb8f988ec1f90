// Editing a text layer in place: the token commands with their merging and undo, the key handler
// with its caret moves, word jumps and selections, word selection and the scope queries.

#include "TextTestKit.h"

#include <composition/TextTokenCommands.h>

#include <model/CommandProcessor.h>

#include <QColor>
#include <QKeyEvent>

#include <functional>

#include <stdexcept>

namespace comptest {
namespace {

using namespace composition;

// Feeds key events and token commands to one text layer and compares the resulting markup, undo
// steps and change notices. In the markup # is a paragraph token, | the caret and square brackets
// the selection; a caret position is named by the token it follows, so in "#a|b" the caret stands
// after token 1. Key() and Type() go through the key handler, while other tests call the selection
// functions or push commands directly. Edits land on the shared undo stack, which Undo() and
// Redo() step through and answer with the new markup. Tests that count steps twice clear the stack
// in between.
class TextEditingTest : public testing::Test {
protected:
    // Passes the fixture's target along with the key. The target stays null until a test sets it,
    // so a test of line moves has to assign it before the key is sent.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString()) {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        HandleTextKeyPress(t.f.model, t.layer, &event, target, TextLayer::AfterToken);
    }
    // Sends one key press per character with key code 0, so the handler has just the event's text
    // to go by.
    void Type(const QString& text) {
        for (const QChar c : text)
            Key(0, Qt::NoModifier, QString(c));
    }
    QString Undo() {
        Stack().undo();
        return t.Text();
    }
    QString Redo() {
        Stack().redo();
        return t.Text();
    }

    TextShot t;
    TextLayer::TokenPtr target; // where Home, End, Up and Down go
};

TEST_F(TextEditingTest, TypingAtOnePlaceIsOneStepAndUndoPutsTheCaretBack) {
    t.Set("#x|y");
    Type("abc");
    EXPECT_EQ(t.Text(), "#xabc|y");
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Insert Token");
    // Three characters give three notices even though they merge into one step. Reading the count
    // also resets it, which is why the undo below reports 1 and not 4.
    EXPECT_EQ(t.TextNotices(), 3);
    EXPECT_EQ(Undo(), "#x|y");
    EXPECT_EQ(t.TextNotices(), 1);
    // The merged tokens go back in the order they were typed.
    EXPECT_EQ(Redo(), "#xabc|y");
}

TEST_F(TextEditingTest, TypingElsewhereStartsANewStep) {
    t.Set("#|");
    Type("ab");
    // Moving the caret ends the run of typing. From "#ab|" the move gives "#a|b", so c starts a
    // second step, and undoing it returns the caret to that place and not to where ab was typed.
    Key(Qt::Key_Left);
    Type("c");
    EXPECT_EQ(t.Text(), "#ac|b");
    EXPECT_EQ(Stack().count(), 2);
    EXPECT_EQ(Undo(), "#a|b");
    EXPECT_EQ(Undo(), "#|");
}

// With merging off, two characters and two backspaces stay four separate steps. The text ends as
// it began, so the step count is what tells the difference.
TEST_F(TextEditingTest, NothingMergesWhileTheProcessorSaysNo) {
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    processor.SetMergeEnabled(false);
    t.Set("#abcd|");
    Type("xy");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    // The processor is a shared instance; left switched off, it would change the step counts of
    // later tests.
    processor.SetMergeEnabled(true);
    EXPECT_EQ(t.Text(), "#abcd|");
    EXPECT_EQ(Stack().count(), 4);
}

// Backspace removes d, c, b while Delete removes a, b, c. The merged step has to put the tokens
// back in text order in both cases, although they were collected in opposite directions.
TEST_F(TextEditingTest, RunsOfBackspaceAndDeleteAreOneStepEach) {
    t.Set("#abcd|");
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Backspace);
    EXPECT_EQ(t.Text(), "#a|");
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Backspace Token");
    EXPECT_EQ(Undo(), "#abcd|");
    EXPECT_EQ(Redo(), "#a|");

    Stack().clear();
    t.Set("#|abcd");
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Delete);
    EXPECT_EQ(t.Text(), "#|d");
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Delete Token");
    EXPECT_EQ(Undo(), "#|abcd");
    EXPECT_EQ(Redo(), "#|d");
}

// Removing a selection is a step of its own, even when the same key follows at once. If the next
// Delete merged into it, a single undo would bring back d together with the selected bc.
TEST_F(TextEditingTest, DeletingASelectionRestoresItAndNeverMerges) {
    t.Set("#a[bc]|d");
    Key(Qt::Key_Delete);
    EXPECT_EQ(t.Text(), "#a|d");
    Key(Qt::Key_Delete);
    EXPECT_EQ(t.Text(), "#a|");
    EXPECT_EQ(Stack().count(), 2);
    EXPECT_EQ(Undo(), "#a|d");
    EXPECT_EQ(Undo(), "#a[bc]|d");

    Stack().clear();
    t.Set("#a[bc]|d");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(t.Text(), "#|d");
    EXPECT_EQ(Stack().count(), 2);
    EXPECT_EQ(Undo(), "#a|d");
    EXPECT_EQ(Undo(), "#a[bc]|d");
}

// The removal of abc and the insertion of z form one step, so no undo can stop halfway with the
// selection gone and nothing typed.
TEST_F(TextEditingTest, TypingOverASelectionReplacesItInOneStep) {
    t.Set("#x[abc]|y");
    Type("z");
    EXPECT_EQ(t.Text(), "#xz|y");
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Replace character");
    EXPECT_EQ(Undo(), "#x[abc]|y");
    EXPECT_EQ(Redo(), "#xz|y");
}

// Keys at the edges of the text, and the moves, from one markup to the next.
TEST_F(TextEditingTest, KeysMoveTypeAndDeleteAsTheTableSays) {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // The step column is true where the text changes; caret moves, selection changes and deletions
    // with nothing to delete push nothing. Deleting across a paragraph token joins two paragraphs:
    // Backspace on "#ab#|cd" gives "#ab|cd". With Shift the far end of the selection stays put, so
    // in "#a|[bc]d ef" a word jump right carries the caret past the anchor after c and leaves "d "
    // selected. The Ctrl+Home and Ctrl+End rows run with a null target, so they find the ends of
    // the text without it.
    const struct {
        const char* before;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* after;
        bool step;
    } cases[] = {
        {"#|", Qt::Key_Backspace, {}, "#|", false},
        {"#|ab", Qt::Key_Backspace, {}, "#|ab", false},
        {"#ab#|cd", Qt::Key_Backspace, {}, "#ab|cd", true},
        {"#ab|", Qt::Key_Delete, {}, "#ab|", false},
        {"#ab|#cd", Qt::Key_Delete, {}, "#ab|cd", true},
        {"#ab|cd", Qt::Key_Return, {}, "#ab#|cd", true},
        {"#ab|cd", Qt::Key_Enter, {}, "#ab#|cd", true},
        {"#ab|", Qt::Key_Escape, {}, "#ab|", false},
        {"#a|b", Qt::Key_Left, {}, "#|ab", false},
        {"#|ab", Qt::Key_Left, {}, "#|ab", false},
        {"#a|b", Qt::Key_Right, {}, "#ab|", false},
        {"#ab|", Qt::Key_Right, {}, "#ab|", false},
        {"#[a]|b", Qt::Key_Right, {}, "#ab|", false},
        // Word jumps: after the space before the word, then the start of the paragraph.
        {"#ab cd|", Qt::Key_Left, ctrl, "#ab |cd", false},
        {"#ab |cd", Qt::Key_Left, ctrl, "#|ab cd", false},
        {"#ab   cd|", Qt::Key_Left, ctrl, "#ab   |cd", false},
        {"#ab#|cd", Qt::Key_Left, ctrl, "#ab|#cd", false},
        {"#|ab  cd", Qt::Key_Right, ctrl, "#ab  |cd", false},
        {"#ab  |cd", Qt::Key_Right, ctrl, "#ab  cd|", false},
        {"#|ab#cd", Qt::Key_Right, ctrl, "#ab|#cd", false},
        {"#ab|#cd", Qt::Key_Right, ctrl, "#ab#|cd", false},
        // Selections with Shift.
        {"#ab|cd", Qt::Key_Left, shift, "#a|[b]cd", false},
        {"#a|[b]cd", Qt::Key_Right, shift, "#ab|cd", false},
        {"#ab|cd", Qt::Key_Right, shift, "#ab[c]|d", false},
        {"#ab cd|", Qt::Key_Left, ctrl | shift, "#ab |[cd]", false},
        {"#ab |[cd]", Qt::Key_Left, ctrl | shift, "#|[ab cd]", false},
        {"#ab[c]|d", Qt::Key_Left, ctrl | shift, "#|[ab]cd", false},
        {"#a|[bc]d ef", Qt::Key_Right, ctrl | shift, "#abc[d ]|ef", false},
        {"#ab|cd", Qt::Key_Home, ctrl, "#|abcd", false},
        {"#ab|cd", Qt::Key_End, ctrl, "#abcd|", false},
        {"#ab|cd", Qt::Key_Home, ctrl | shift, "#|[ab]cd", false},
        {"#ab|cd", Qt::Key_End, ctrl | shift, "#ab[cd]|", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " key " + std::to_string(c.key));
        // Cleared per row so that the expected count is 0 or 1 and does not depend on the rows
        // before it.
        Stack().clear();
        t.Set(QString::fromUtf8(c.before));
        Key(c.key, c.modifiers);
        EXPECT_EQ(t.Text(), QString::fromUtf8(c.after));
        EXPECT_EQ(Stack().count(), c.step ? 1 : 0);
    }
}

// Once the caret is back on the anchor the selection must vanish, not remain as an empty range.
TEST_F(TextEditingTest, ShiftArrowsThereAndBackLeaveNoSelection) {
    t.Set("#abcdef|");
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(t.Text(), "#abc|[def]");
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(t.Text(), "#abcdef|");
    // Every move tells the viewer, moved or not.
    t.TextNotices();
    Key(Qt::Key_Right);
    EXPECT_EQ(t.TextNotices(), 1);
}

// The handler does not work out lines by itself: it goes to the token it is given. The tokens here
// are picked freely, so the checks show that the key follows the target and that Shift selects
// from the anchor.
TEST_F(TextEditingTest, LineMovesGoToTheTargetAndSelectFromTheAnchor) {
    t.Set("#ab#cd|");
    target = t.Token(1); // after a
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(t.Text(), "#a|[b#cd]");
    // Token 5 is d, where the selection was started, so the caret returns to its anchor and the
    // selection is dropped.
    target = t.Token(5);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(t.Text(), "#ab#cd|");
    target = t.Token(2);
    Key(Qt::Key_Home);
    EXPECT_EQ(t.Text(), "#ab|#cd");
    target = t.Token(4);
    Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(t.Text(), "#ab[#c]|d");
}

// Positions of the text "#abcdefgh": token i stands at index i.
TEST_F(TextEditingTest, ExtendingTheSelectionFollowsTheAnchor) {
    // The anchor is the edge of the selection opposite the old caret, or the old caret itself when
    // nothing is selected. In "#abc[de]fgh" the edges are 3 and 5: moving from 5 to 1 keeps anchor
    // 3 and selects tokens 2 and 3, giving "#a[bc]defgh". The markup holds no caret before or
    // after, because the function is handed both positions and changes just the selection.
    const struct {
        const char* before;
        int oldCaret;
        int newCaret;
        const char* after;
    } cases[] = {
        {"#abcdefgh", 4, 2, "#ab[cd]efgh"},
        {"#abcdefgh", 2, 4, "#ab[cd]efgh"},
        {"#abcdefgh", 3, 3, "#abcdefgh"},
        {"#abc[de]fgh", 3, 1, "#a[bcde]fgh"}, // caret on the left edge moves left
        {"#abc[de]fgh", 3, 3, "#abc[de]fgh"}, // not moved
        {"#abc[de]fgh", 5, 3, "#abcdefgh"},   // back onto the anchor
        {"#abc[de]fgh", 5, 1, "#a[bc]defgh"}, // past the anchor leftwards
        {"#abc[de]fgh", 3, 4, "#abcd[e]fgh"}, // inside, from the left
        {"#abc[def]gh", 6, 4, "#abc[d]efgh"}, // inside, from the right
        {"#abc[de]fgh", 5, 7, "#abc[defg]h"}, // right edge moves right
        {"#abc[de]fgh", 3, 5, "#abcdefgh"},   // onto the anchor
        {"#abc[de]fgh", 3, 7, "#abcde[fg]h"}, // past the anchor rightwards
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + std::to_string(c.oldCaret) + "->" +
                     std::to_string(c.newCaret));
        t.Set(QString::fromUtf8(c.before));
        ExtendTextSelection(t.layer, t.Token(c.oldCaret), t.Token(c.newCaret));
        EXPECT_EQ(t.Text(), QString::fromUtf8(c.after));
    }
}

TEST_F(TextEditingTest, DoubleClickSelectsTheWordUnderIt) {
    // Tokens count from the paragraph at 0, so in "#say hello now" the first space is 4, hello
    // spans 5 to 9 and the last w is 13. The caret ends up behind the selected word.
    const struct {
        int token;
        const char* after;
    } cases[] = {
        {6, "#say [hello]| now"},                            // inside the word
        {5, "#say [hello]| now"},                            // its first letter
        {9, "#say [hello ]|now"},                            // its last letter takes the space after it
        {4, "#say[ hello]| now"},                            // a space before a word
        {1, "#[say]| hello now"}, {13, "#say hello [now]|"}, // the last word of the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        t.Set("#say hello now|");
        SelectWordAt(t.layer, t.Token(c.token));
        EXPECT_EQ(t.Text(), QString::fromUtf8(c.after));
    }
}

// The first paragraph token is left out of the selection, and the caret moves to the start. A text
// made of that token alone therefore ends with no selection at all.
TEST_F(TextEditingTest, SelectAllTakesEveryTokenAfterTheFirst) {
    t.Set("#ab#c|");
    SelectAllText(t.layer);
    EXPECT_EQ(t.Text(), "#|[ab#c]");
    t.Set("#|");
    SelectAllText(t.layer);
    EXPECT_EQ(t.Text(), "#|");
    EXPECT_FALSE(HasTextSelection(t.layer));
}

TEST_F(TextEditingTest, ScopesNameTheGovernedParagraphsAndSelectedCharacters) {
    t.Set("#ab#c[d#e]|f");
    // The selection begins at d, inside the paragraph opened by token 3. That token governs d, so
    // it is in scope although it lies outside the brackets; token 6 is in scope because it is
    // selected.
    const TextTokenVector paragraphs = ParagraphTokensInScope(t.layer);
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0], t.Token(3));
    EXPECT_EQ(paragraphs[1], t.Token(6));
    EXPECT_EQ(CharacterTokensInScope(t.layer), (TextTokenVector{t.Token(5), t.Token(7)}));
    // A selection that starts on a paragraph counts it once.
    t.Set("#ab[#c]|");
    EXPECT_EQ(ParagraphTokensInScope(t.layer), (TextTokenVector{t.Token(3)}));
    t.Set("#ab#c|d");
    EXPECT_EQ(ParagraphTokensInScope(t.layer), (TextTokenVector{t.Token(3)}));
    // With a bare caret there is still a governing paragraph, but no character is in scope.
    EXPECT_TRUE(CharacterTokensInScope(t.layer).empty());
    // Counts from the given token to the end of the text: the paragraph, c and d make 3.
    EXPECT_EQ(CountTokens(t.Token(3)), 3);
    EXPECT_EQ(CountTokens(nullptr), 0);
}

TEST_F(TextEditingTest, FormatCommandGivesEachTokenItsOwnFormatBack) {
    t.Set("#[ab]|");
    const TextLayer::FormatPtr big =
        t.layer->TextFormat(L"DejaVu Sans", L"DejaVu Sans Book", 30, {1, 1, 1, 1}, {1, 0, 0, 1}, 0, 0, -1);
    t.SetFormat(2, big);
    const TextTokenVector tokens = CharacterTokensInScope(t.layer);
    // The previous formats run parallel to the tokens, one entry for each. Undo relies on that
    // pairing to give a its base format and b the bigger one.
    const TextFormatVector before{t.Token(1)->Format(), big};
    // Each way is a write of the layer's text, which the next snapshot (the viewer's lane) must see.
    std::uint64_t revision = t.layer->Revision();
    common::CommandProcessor::Instance().Push(
        new SetFormatTokenCmd(t.f.model, t.layer, tokens, before, TextFieldSize, QVariant(48)));
    EXPECT_GT(t.layer->Revision(), revision);
    revision = t.layer->Revision();
    EXPECT_EQ(Stack().text(0), "Set format Token");
    EXPECT_EQ(t.Token(1)->Format()->Size, 48);
    EXPECT_EQ(t.Token(2)->Format()->Size, 48);
    EXPECT_EQ(t.Token(1)->Format(), t.Token(2)->Format()); // one format of the layer for equal values
    EXPECT_EQ(t.TextNotices(), 1);
    Stack().undo();
    EXPECT_GT(t.layer->Revision(), revision);
    EXPECT_EQ(t.Token(1)->Format(), before[0]);
    EXPECT_EQ(t.Token(2)->Format(), big);
    EXPECT_EQ(t.TextNotices(), 1);

    // Every field by its code; an unknown code keeps the format's values.
    const struct {
        int code;
        QVariant value;
        std::function<bool(const TextLayer::Format&)> holds;
    } fields[] = {
        {TextFieldFamily, QStringLiteral("Serif"), [](auto& f) { return f.Family == L"Serif"; }},
        {TextFieldStyle, QStringLiteral("Serif Bold"), [](auto& f) { return f.Style == L"Serif Bold"; }},
        {TextFieldFillColor, QColor(Qt::blue),
         [](auto& f) { return f.FillColor.B == 1.0f && f.FillColor.R == 0; }},
        {TextFieldStrokeColor, QColor(Qt::green),
         [](auto& f) { return f.StrokeColor.G == 1.0f && f.StrokeColor.R == 0; }},
        {TextFieldStrokeWidth, 2.5f, [](auto& f) { return f.StrokeWidth == 2.5f; }},
        {TextFieldTracking, -10.0f, [](auto& f) { return f.Tracking == -10.0f; }},
        {TextFieldLeading, 14.0f, [](auto& f) { return f.Leading == 14.0f; }},
        {8, 99, [](auto& f) { return f.Size == 12 && f.Leading == -1.0f; }},
    };
    for (const auto& c : fields) {
        SCOPED_TRACE(c.code);
        // Starts each field from the base format again, so a value set by an earlier entry cannot
        // hide a failure. The size check in the loop then shows that changing one field leaves
        // another alone.
        t.SetFormat(1, t.baseFormat);
        ApplyTokenFormatField(t.f.model, t.layer, t.Token(1), c.code, c.value);
        EXPECT_TRUE(c.holds(*t.Token(1)->Format()));
        EXPECT_EQ(t.Token(1)->Format()->Size, 12);
    }
}

// Two tokens with a single previous format cannot be paired for undo, so the constructor throws
// and nothing reaches the stack.
TEST_F(TextEditingTest, FormatCommandRefusesPreviousFormatsOfAnotherCount) {
    t.Set("#[ab]|");
    const TextTokenVector tokens = CharacterTokensInScope(t.layer);
    EXPECT_THROW(SetFormatTokenCmd(t.f.model, t.layer, tokens, {t.baseFormat}, TextFieldSize, QVariant(48)),
                 std::logic_error);
    EXPECT_EQ(Stack().count(), 0);
}

// Unlike the format command, this one is not handed the old values and has to collect them itself.
// The three paragraphs start as Right, Left and Center, so an undo that restored one common value
// would be noticed.
TEST_F(TextEditingTest, JustificationCommandRestoresEachParagraph) {
    t.Set("#a[b#c#d]|");
    t.SetJustification(0, TextLayer::Right);
    t.SetJustification(5, TextLayer::Center);
    const TextTokenVector paragraphs = ParagraphTokensInScope(t.layer);
    ASSERT_EQ(paragraphs.size(), 3u);
    const int centre = TextLayer::Center;
    std::uint64_t revision = t.layer->Revision();
    common::CommandProcessor::Instance().Push(
        new SetJustificationTokenCmd(t.f.model, t.layer, paragraphs, centre));
    EXPECT_GT(t.layer->Revision(), revision);
    revision = t.layer->Revision();
    EXPECT_EQ(Stack().text(0), "Set Paragraph Justification");
    for (const TextLayer::TokenPtr& p : paragraphs)
        EXPECT_EQ(p->Justification(), TextLayer::Center);
    EXPECT_EQ(t.TextNotices(), 1);
    Stack().undo();
    EXPECT_GT(t.layer->Revision(), revision);
    EXPECT_EQ(t.Token(0)->Justification(), TextLayer::Right);
    EXPECT_EQ(t.Token(3)->Justification(), TextLayer::Left);
    // This paragraph was already centred before the command, so undo must leave it centred.
    EXPECT_EQ(t.Token(5)->Justification(), TextLayer::Center);
    EXPECT_EQ(t.TextNotices(), 1);
}

TEST_F(TextEditingTest, InsertedCharactersTakeTheLayersEqualFormat) {
    t.Set("#a|");
    // A format equal in every field but its identifier, as a paste brings it.
    auto foreign = std::make_shared<TextLayer::Format>(*t.baseFormat);
    // The new identifier makes this a different format object with equal values, so a match has to
    // be found by value and not by identifier.
    foreign->ID = KtID::Generate();
    const TextLayer::TokenPtr token =
        TextLayer::CreateCharToken('b', foreign, KtID(), t.layer->CursorPosition());
    // Taken after the token is created, so the comparison covers the insertion alone.
    const std::size_t formats = t.layer->Formats().Count();
    common::CommandProcessor::Instance().Push(new InsertTokenCmd(t.f.model, t.layer, {token}));
    EXPECT_EQ(t.Text(), "#ab|");
    // The command changes the very token it was given: its format now points to the layer's own
    // object, and the layer's list of formats does not grow.
    EXPECT_EQ(token->Format(), t.baseFormat);
    EXPECT_EQ(t.layer->Formats().Count(), formats);
}

TEST_F(TextEditingTest, TypedCharactersTakeTheModelsCurrentFormat) {
    CompositionTextFormat format;
    format.id = KtID::Generate();
    format.family = L"Serif";
    format.style = L"Serif Bold";
    format.size = 20;
    t.f.model->SetTextFormat(format);
    t.f.model->SetTextJustification(TextLayer::Right);
    t.Set("#|");
    Type("a");
    Key(Qt::Key_Return);
    EXPECT_EQ(t.Token(1)->Format()->Family, L"Serif");
    EXPECT_EQ(t.Token(1)->Format()->Size, 20);
    EXPECT_EQ(t.Token(2)->Justification(), TextLayer::Right);
    // The typing format follows the model's format by its identifier.
    format.id = KtID::Generate();
    format.size = 30;
    t.f.model->SetTextFormat(format);
    Type("b");
    // In "#a#b" the tokens are the paragraph, a, the paragraph from Return and b, so b is token 3
    // and carries the new size.
    EXPECT_EQ(t.Token(3)->Format()->Size, 30);
    EXPECT_EQ(t.Text(), "#a#b|");
}

} // namespace
} // namespace comptest

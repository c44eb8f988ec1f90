// The text clipboard: tokens copied from one text layer and pasted into another with their
// formats, plain text from other programs, cut, and payloads that are empty or cannot be read. It
// owns the X clipboard.

#include "TextTestKit.h"

#include "ScriptedPrompts.h"

#include <composition/CompositionClipboard.h>
#include <composition/CompositionPaste.h>
#include <composition/CompositionSelectionQueries.h>
#include <model/MetadataKeys.h>

#include <model/UserPrompts.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <functional>

namespace comptest {
namespace {

using namespace composition;

// Drives copy, cut and paste through the application clipboard and compares the text, caret and
// selection before and after. Layer state is written as markup: # is a paragraph token, a letter
// is a character token, | is the caret and square brackets enclose the selection. Tokens are
// numbered from 0, so in "#ab" the b is token 2. The tests put a payload on the clipboard or copy
// one from the fixture's layer, paste it, then check the markup and the undo stack. Scripted
// prompts stand in for the user prompts, so a warning becomes a recorded line that Warnings() can
// read back.
class TextClipboardTest : public testing::Test {
protected:
    void SetUp() override {
        common::UserPrompts::Replace(&prompts);
        // The clipboard outlives a single test, so it is emptied here and again in TearDown;
        // otherwise one test could paste what another left behind.
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        QApplication::clipboard()->clear();
        // The prompts object is a member of the fixture and dies with it, so it is unhooked before
        // the destructor runs.
        common::UserPrompts::Replace(nullptr);
    }
    // Places raw bytes under the token format without going through CopyText, which lets a test
    // offer damaged payloads. The clipboard takes ownership of the mime object, so it must not be
    // deleted here.
    void PutTokens(const QByteArray& bytes) {
        auto* mime = new QMimeData;
        mime->setData(TextTokensMimeType(), bytes);
        QApplication::clipboard()->setMimeData(mime);
    }
    // Keeps the recorded lines that begin with "warning|" and returns what follows their last bar,
    // so "warning|x|y" gives "y". A message that itself contained a bar would lose its front part.
    std::vector<std::string> Warnings() const {
        std::vector<std::string> lines;
        for (const std::string& line : prompts.Lines())
            if (line.rfind("warning|", 0) == 0)
                lines.push_back(line.substr(line.rfind('|') + 1));
        return lines;
    }

    TextShot t;
    apptest::ScriptedPrompts prompts;
};

TEST_F(TextClipboardTest, TokensGoFromOneLayerToAnotherWithNewIdentitiesAndItsFormats) {
    t.Set("#a[bc#d]|e");
    const TextLayer::FormatPtr bold =
        t.layer->TextFormat(L"DejaVu Sans", L"DejaVu Sans Bold", 20, {1, 1, 1, 1}, {0, 0, 0, 1}, 1, 0, -1);
    t.SetFormat(3, bold);
    CopyText(t.layer);
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(TextTokensMimeType()));
    // The token format must be the sole one offered: a copy puts no plain text beside it.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(), QStringList{TextTokensMimeType()});
    EXPECT_TRUE(TextTokensMimeType().startsWith("application/oxel-text-tokens-"));

    const project::TextLayerPtr other = TextLayer::Create(L"Other", 400, 200);
    other->SetEditingMode(true);
    t.f.AddLayer(other);
    t.Set(other, "#x|y");
    const std::size_t formatsBefore = other->Formats().Count();
    PasteText(t.f.model, other);
    EXPECT_EQ(TextShot::Text(other), "#xbc#d|y");
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Paste Text");
    // Characters equal to the target's base format reuse it; the bold one brings its own.
    EXPECT_EQ(other->Formats().Count(), formatsBefore + 1);
    // Two steps past the first paragraph token and x lies the pasted b. From there the four pasted
    // tokens pair up with source tokens 2 to 5, which are b, c, the paragraph and d.
    TextLayer::TokenPtr pasted = other->Text().First()->Next()->Next();
    for (int i = 0; i < 4; ++i, pasted = pasted->Next()) {
        SCOPED_TRACE(i);
        const TextLayer::TokenPtr source = t.Token(2 + i);
        EXPECT_NE(pasted->ID(), source->ID());
        if (pasted->Type() == TextLayer::Character) {
            EXPECT_TRUE(other->Formats().Contains(pasted->Format()));
            EXPECT_EQ(pasted->Format()->Size, source->Format()->Size);
        }
    }
    Stack().undo();
    EXPECT_EQ(TextShot::Text(other), "#x|y");
    Stack().redo();
    EXPECT_EQ(TextShot::Text(other), "#xbc#d|y");
    // The source text is untouched.
    EXPECT_EQ(t.Text(), "#a[bc#d]|e");
}

// A copy with nothing selected must not replace or clear what another program placed there.
TEST_F(TextClipboardTest, CopyWithoutSelectionLeavesTheClipboardAlone) {
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("kept"));
    QApplication::clipboard()->setMimeData(mime);
    t.Set("#ab|");
    CopyText(t.layer);
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(TextTokensMimeType()));
}

TEST_F(TextClipboardTest, PlainTextPastesOverTheSelectionAsOneStep) {
    // Set before the paste because the paragraph made from the line break takes the model's
    // current justification. In "#xa#b" that paragraph is token 3.
    t.f.model->SetTextJustification(TextLayer::Center);
    QApplication::clipboard()->setText(QStringLiteral("a\nb"));
    t.Set("#x[yz]|");
    PasteText(t.f.model, t.layer);
    EXPECT_EQ(t.Text(), "#xa#b|");
    EXPECT_EQ(t.Token(3)->Justification(), TextLayer::Center);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Paste Text");
    Stack().undo();
    EXPECT_EQ(t.Text(), "#x[yz]|");
}

TEST_F(TextClipboardTest, CutCopiesAndRemovesTheSelection) {
    t.Set("#a[bc]|d");
    CutText(t.f.model, t.layer);
    EXPECT_EQ(t.Text(), "#a|d");
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Cut Text");
    PasteText(t.f.model, t.layer);
    EXPECT_EQ(t.Text(), "#abc|d");
    // The first undo takes back the paste and the second the cut, which also brings back the
    // selection around bc.
    Stack().undo();
    Stack().undo();
    EXPECT_EQ(t.Text(), "#a[bc]|d");
}

TEST_F(TextClipboardTest, EmptyAndUnreadablePayloadsPasteNothing) {
    // Writes the XML through the clipboard's own stream, so the content is wrong while the framing
    // is right. The "cut short" case then keeps just the first six bytes, which breaks the framing
    // as well.
    const auto tokens = [](const QString& xml) {
        QByteArray bytes;
        ClipboardStream stream(&bytes);
        stream << xml;
        return bytes;
    };
    // Having nothing to paste is not an error: empty plain text and a well-formed token list
    // without tokens stay silent. A token payload that cannot be read warns, and that includes one
    // with zero bytes.
    const struct {
        const char* name;
        std::function<void()> put;
        bool warns;
    } cases[] = {
        {"empty plain text", [] { QApplication::clipboard()->setText(QString()); }, false},
        {"no tokens",
         [&] { PutTokens(tokens(QStringLiteral("<TextTokens><Formats/><Tokens/></TextTokens>"))); }, false},
        {"cut short", [&] { PutTokens(tokens(QStringLiteral("<TextTokens/>")).left(6)); }, true},
        {"not XML", [&] { PutTokens(tokens(QStringLiteral("<TextTokens"))); }, true},
        {"another element", [&] { PutTokens(tokens(QStringLiteral("<Layer/>"))); }, true},
        {"a huge length", [&] { PutTokens(QByteArray::fromHex("7ffffff0414243")); }, true},
        {"nothing at all", [&] { PutTokens(QByteArray()); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Recorded lines pile up, so they are dropped before each case; a warning from the
        // previous payload would otherwise be counted again.
        prompts.Clear();
        t.Set("#a[b]|c");
        c.put();
        PasteText(t.f.model, t.layer);
        EXPECT_EQ(t.Text(), "#a[b]|c");
        // The stack is not cleared between cases, so a step pushed by one payload would also fail
        // the cases after it.
        EXPECT_EQ(Stack().count(), 0);
        EXPECT_EQ(Warnings(), c.warns ? std::vector<std::string>{"The clipboard contents could not be read."}
                                      : std::vector<std::string>{});
    }
}

// The composition actions hand copy, cut and paste to the text while it is edited in the viewer.
TEST_F(TextClipboardTest, TheShotsClipboardActionsServeTheEditedText) {
    Select(t.f.model, {{common::DataTypeTextLayer, {t.layer->ID()}}});
    // Selecting the layer is not enough for this setup: the active panel is set too, and the
    // assertion below confirms that the layer counts as edited before the actions are tried.
    t.f.project->Metadata().SetIntegerValue(t.f.project->ID(), oxel::ui::common::MetadataKeyActivePanelType,
                                            32); // the viewer is active
    ASSERT_EQ(EditedTextLayer(t.f.model), t.layer);
    t.Set("#a[bc]|d");
    // The result is empty although the copy worked, because the text went to the clipboard as
    // tokens.
    EXPECT_TRUE(CopySelection(t.f.model).isEmpty());
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(TextTokensMimeType()));
    CutSelection(t.f.model);
    EXPECT_EQ(t.Text(), "#a|d");
    PasteClipboard(t.f.model);
    PasteClipboard(t.f.model);
    EXPECT_EQ(t.Text(), "#abcbc|d");
    // One cut and two pastes make three steps: the copy adds none and the two pastes do not merge.
    EXPECT_EQ(Stack().count(), 3);
}

} // namespace
} // namespace comptest

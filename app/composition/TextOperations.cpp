/*
 * Edits a text layer held as a chain of linked tokens. Typing, deleting and pasting build or
 * gather tokens and hand them as commands to the shared command processor, while caret and
 * selection moves write to the layer directly and then notify the model. A selection is its first
 * and last token, both included, and the caret is named by the token on its left, so going from
 * one caret to a later one selects from the token after the first up to the second. The typing
 * format is program-wide state that must be refreshed before characters are typed or plain text is
 * inserted.
 */
#include <composition/TextOperations.h>

#include <composition/CompositionClipboard.h>
#include <composition/CompositionSelectionQueries.h>

#include <common/formats/ClipboardRecords.h>
#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <model/UserPrompts.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QObject>

#include <cmath>
#include <exception>

namespace oxel::ui::composition {

using project::TextLayer;
using TokenPtr = TextLayer::TokenPtr;

namespace {

// Like the other predicates here, it answers false for an empty pointer, so the walks below can
// test a neighbour past either end of the text without a check of their own.
bool IsParagraph(const TokenPtr& token) {
    return token && token->Type() == TextLayer::Paragraph;
}

// Only code 32 separates words. A tab or a no-break space counts as a word character in the caret
// jumps and in word selection.
bool IsSpace(const TokenPtr& token) {
    return token && token->Type() == TextLayer::Character && token->Character() == 32;
}

bool IsWordCharacter(const TokenPtr& token) {
    return token && token->Type() == TextLayer::Character && token->Character() != 32;
}

// Two empty pointers do not match. The caret moves rely on this: with no selection, comparing
// against its start or end is simply false.
bool SameId(const TokenPtr& a, const TokenPtr& b) {
    return a && b && a->ID() == b->ID();
}

TokenPtr Before(const TokenPtr& token) {
    return token ? token->Previous() : TokenPtr();
}

TokenPtr After(const TokenPtr& token) {
    return token ? token->Next() : TokenPtr();
}

// Both ends belong to the selection, so callers pass the token after the left caret position as
// first and the token of the right caret position as last.
void SetSelection(TextLayer& layer, const TokenPtr& first, const TokenPtr& last) {
    layer.SetSelectionStart(first);
    layer.SetSelectionEnd(last);
}

void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

// A model value outside the range Left to Right falls back to Left, so the cast below never yields
// a value beyond that range.
TextLayer::JustificationType CurrentJustification(const CompositionModelPtr& model) {
    const int j = model->TextJustification();
    return j >= TextLayer::Left && j <= TextLayer::Right ? TextLayer::JustificationType(j) : TextLayer::Left;
}

// The seen flag tells "nothing looked up yet" from a format whose identifier happens to equal a
// default-built one; without it such a first format would be skipped and the pointer would stay
// empty.
struct TypingFormatState {
    kcore::KtID id;
    bool seen = false;
    TextLayer::FormatPtr format;
};

TypingFormatState& TypingState() {
    static TypingFormatState state;
    return state;
}

QString Tr(const char* text) {
    return QCoreApplication::translate("CompositionTools", text);
}

} // namespace

// --- queries ---------------------------------------------------------------------------------------

bool HasTextSelection(const project::TextLayerPtr& layer) {
    return bool(layer->SelectionStart());
}

// Walks from the start token until the token with the end's identifier has been handled, so a
// selection of one token yields that token. The end test comes after the kind filter and applies
// to skipped tokens too; otherwise a filtered-out last token would let the walk run on to the end
// of the text.
void CollectSelectedTokens(const project::TextLayerPtr& layer, TextTokenVector& tokens,
                           const QList<int>& kinds) {
    const TokenPtr& last = layer->SelectionEnd();
    for (TokenPtr token = layer->SelectionStart(); token; token = token->Next()) {
        if (kinds.isEmpty() || kinds.contains(int(token->Type())))
            tokens.push_back(token);
        if (SameId(token, last))
            break;
    }
}

// Walks backwards, since a paragraph token stands in front of the characters it governs. When none
// is found, the output argument keeps whatever it held, so callers pass in an empty pointer.
void ParagraphOfToken(const project::TextLayerPtr&, const TokenPtr& token, TokenPtr& paragraph) {
    for (TokenPtr t = token; t; t = t->Previous())
        if (IsParagraph(t)) {
            paragraph = t;
            return;
        }
}

TextTokenVector ParagraphTokensInScope(const project::TextLayerPtr& layer) {
    TextTokenVector paragraphs;
    if (HasTextSelection(layer)) {
        TokenPtr governing;
        ParagraphOfToken(layer, layer->SelectionStart(), governing);
        // A selection that begins inside a paragraph does not contain that paragraph's token, so
        // it is added here. When the selection begins on the paragraph token itself, the
        // collection below picks it up, and adding it here as well would list it twice.
        if (governing && governing != layer->SelectionStart())
            paragraphs.push_back(governing);
        CollectSelectedTokens(layer, paragraphs, {TextLayer::Paragraph});
    } else {
        TokenPtr governing;
        ParagraphOfToken(layer, layer->CursorPosition(), governing);
        if (governing)
            paragraphs.push_back(governing);
    }
    return paragraphs;
}

TextTokenVector CharacterTokensInScope(const project::TextLayerPtr& layer) {
    TextTokenVector characters;
    if (HasTextSelection(layer))
        CollectSelectedTokens(layer, characters, {TextLayer::Character});
    return characters;
}

// Follows the links from first to the end, so the cost grows with the text and an empty pointer
// gives 0.
int CountTokens(const TokenPtr& first) {
    int count = 0;
    for (TokenPtr t = first; t; t = t->Next())
        ++count;
    return count;
}

// --- typing and deleting ---------------------------------------------------------------------------

void InsertCharacter(const CompositionModelPtr& model, const project::TextLayerPtr& layer, QChar character,
                     const TextLayer::FormatPtr& format) {
    // The caret is read at the time of the call and becomes the new token's predecessor. A
    // deletion that belongs in front of the insertion therefore has to be pushed first.
    const TokenPtr token =
        TextLayer::CreateCharToken(character.unicode(), format, kcore::KtID(), layer->CursorPosition());
    Push(new InsertTokenCmd(model, layer, {token}));
}

void InsertParagraph(const CompositionModelPtr& model, const project::TextLayerPtr& layer) {
    const TokenPtr token =
        TextLayer::CreateParagraphToken(CurrentJustification(model), kcore::KtID(), layer->CursorPosition());
    Push(new InsertTokenCmd(model, layer, {token}));
}

// Each token names the one made before it, and only the first hangs on the caret: "a", line feed,
// "b" gives a character after the caret, a paragraph after that character and a character after
// that paragraph. All go into one command. The typing format is used as it stands, so
// UpdateTypingFormat has to run before this.
void InsertPlainText(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                     const QString& text) {
    if (text.isEmpty())
        return;
    TextTokenVector tokens;
    tokens.reserve(std::size_t(text.size()));
    TokenPtr previous = layer->CursorPosition();
    for (const QChar unit : text) {
        const TokenPtr token =
            unit.unicode() == 10
                ? TextLayer::CreateParagraphToken(CurrentJustification(model), kcore::KtID(), previous)
                : TextLayer::CreateCharToken(unit.unicode(), TypingFormat(), kcore::KtID(), previous);
        tokens.push_back(token);
        previous = token;
    }
    Push(new InsertTokenCmd(model, layer, tokens));
}

void InsertTokenChain(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                      const TextLayer::TokenList& chain) {
    if (!chain.First())
        return;
    // Copies with identities of their own, each naming the one before it: the same clipboard text
    // may be pasted again beside itself.
    TextTokenVector tokens;
    TokenPtr previous = layer->CursorPosition();
    // Walks the source by the address of each link and leaves that chain as it is; only previous
    // moves along the new copies. Paragraphs keep their own justification here, unlike typed ones,
    // which take the model's.
    for (const TokenPtr* t = &chain.First(); *t; t = &(*t)->Next()) {
        previous =
            IsParagraph(*t)
                ? TextLayer::CreateParagraphToken((*t)->Justification(), kcore::KtID(), previous)
                : TextLayer::CreateCharToken((*t)->Character(), (*t)->Format(), kcore::KtID(), previous);
        tokens.push_back(previous);
    }
    Push(new InsertTokenCmd(model, layer, tokens));
}

// Removes the selection, or else the token the caret stands after. The checks keep the paragraph
// token that opens the text: nothing happens when it is the only token or when the caret stands on
// it without a selection.
void BackspaceText(const CompositionModelPtr& model, const project::TextLayerPtr& layer) {
    const TokenPtr& first = layer->Text().First();
    if (!first || (!first->Next() && IsParagraph(first)))
        return;
    if (HasTextSelection(layer)) {
        TextTokenVector tokens;
        CollectSelectedTokens(layer, tokens);
        Push(new BackspaceTokenCmd(model, layer, tokens, layer->CursorPosition()));
        return;
    }
    const TokenPtr caret = layer->CursorPosition();
    if (!caret || (caret == first && IsParagraph(caret)))
        return;
    Push(new BackspaceTokenCmd(model, layer, {caret}, TokenPtr()));
}

// Without a selection this takes the token to the right of the caret, so at the end of the text,
// or with no caret, nothing is pushed.
void DeleteText(const CompositionModelPtr& model, const project::TextLayerPtr& layer) {
    if (HasTextSelection(layer)) {
        DeleteSelectedText(model, layer);
        return;
    }
    const TokenPtr caret = layer->CursorPosition();
    if (caret && caret->Next())
        Push(new DeleteTokenCmd(model, layer, {caret->Next()}, TokenPtr()));
}

// Does nothing without a selection, which lets cut and paste call it unconditionally.
void DeleteSelectedText(const CompositionModelPtr& model, const project::TextLayerPtr& layer) {
    if (!HasTextSelection(layer))
        return;
    TextTokenVector tokens;
    CollectSelectedTokens(layer, tokens);
    Push(new DeleteTokenCmd(model, layer, tokens, layer->CursorPosition()));
}

void UpdateTypingFormat(const CompositionModelPtr& model, const project::TextLayerPtr& layer) {
    const CompositionTextFormat& current = model->TextFormat();
    TypingFormatState& state = TypingState();
    if (state.seen && state.id == current.id)
        return;
    state.seen = true;
    state.id = current.id;
    state.format =
        layer->TextFormat(current.family, current.style, int(std::lround(current.size)), current.fillColor,
                          current.strokeColor, current.strokeWidth, current.tracking, current.leading);
}

// Empty until UpdateTypingFormat has run for the first time.
TextLayer::FormatPtr TypingFormat() {
    return TypingState().format;
}

// --- caret and selection ---------------------------------------------------------------------------

void ExtendTextSelection(const project::TextLayerPtr& layer, const TokenPtr& oldCaret,
                         const TokenPtr& newCaret) {
    TextLayer& l = *layer;
    const int o = l.GetTokenIndex(oldCaret);
    const int n = l.GetTokenIndex(newCaret);
    const TokenPtr start = l.SelectionStart();
    const TokenPtr end = l.SelectionEnd();
    // With nothing selected yet, the old caret is the fixed end. From index 5 to 2 the selection
    // is tokens 3 to 5; from 2 to 5 it is the same three tokens.
    if (!start) {
        if (n < o)
            SetSelection(l, After(newCaret), oldCaret);
        else if (o < n)
            SetSelection(l, After(oldCaret), newCaret);
        else
            l.ClearSelection();
        return;
    }
    // The old caret's side tells which end moves, the other end being the anchor. Take tokens 3 to
    // 6 selected with the caret on 6, so the anchor is caret position 2: moving to 8 gives 3 to 8,
    // to 4 gives 3 to 4, to 2 clears, and to 0 crosses over and gives 1 to 2. With the caret on 2
    // the anchor is 6: moving to 0 gives 1 to 6, to 4 gives 5 to 6, to 6 clears, and to 8 gives 7
    // to 8.
    const int s = l.GetTokenIndex(start);
    const int e = l.GetTokenIndex(end);
    if (n < s) {
        if (o < s) {
            if (n != o)
                SetSelection(l, After(newCaret), end);
        } else if (s == n + 1) {
            l.ClearSelection();
        } else {
            SetSelection(l, After(newCaret), Before(start));
        }
    } else if (n < e) {
        if (o < n)
            SetSelection(l, After(newCaret), end);
        else if (n < o)
            SetSelection(l, start, newCaret);
    } else if (o >= e) {
        if (n != o)
            SetSelection(l, start, newCaret);
    } else if (n == e) {
        l.ClearSelection();
    } else {
        SetSelection(l, After(end), newCaret);
    }
}

namespace {

// Home and End share everything but the Ctrl target.
void MoveCaretToLineEdge(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                         Qt::KeyboardModifiers modifiers, const TokenPtr& target,
                         TextLayer::CursorPositionType type, const TokenPtr& textEdge) {
    // The old caret has to be kept before the layer's caret is changed, because the selection is
    // worked out from both positions. With Ctrl the laid-out target and its position type are
    // ignored in favour of the edge of the whole text.
    const TokenPtr old = layer->CursorPosition();
    const bool shift = modifiers & Qt::ShiftModifier;
    if (modifiers & Qt::ControlModifier) {
        if (!shift)
            layer->ClearSelection();
        else if (old != textEdge)
            ExtendTextSelection(layer, old, textEdge);
        layer->SetCursorPosition(textEdge, TextLayer::AfterToken);
    } else {
        layer->SetCursorPosition(target, type);
        if (!shift)
            layer->ClearSelection();
        else if (old != target)
            ExtendTextSelection(layer, old, target);
    }
    NotifyTextChanged(model, layer);
}

// Up and Down differ only in which side of the selection is the anchor. Ctrl has no effect here;
// without Shift the selection is dropped even if the caret stays where it was.
void MoveCaretLine(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                   Qt::KeyboardModifiers modifiers, const TokenPtr& target,
                   TextLayer::CursorPositionType type, bool down) {
    const TokenPtr old = layer->CursorPosition();
    layer->SetCursorPosition(target, type);
    if (!(modifiers & Qt::ShiftModifier)) {
        layer->ClearSelection();
    } else if (target != old) {
        // Landing exactly on the fixed end leaves nothing selected. Going down, that end is the
        // selection's last token; going up, it is the token just before the selection's first one,
        // hence the comparison with the token after target.
        const bool backOnAnchor =
            down ? SameId(layer->SelectionEnd(), target) : SameId(layer->SelectionStart(), After(target));
        if (backOnAnchor)
            layer->ClearSelection();
        else if (!HasTextSelection(layer))
            down ? SetSelection(*layer, After(old), target) : SetSelection(*layer, After(target), old);
        else
            ExtendTextSelection(layer, old, target);
    }
    NotifyTextChanged(model, layer);
}

} // namespace

// With Ctrl the caret goes to the first token of the text, which leaves it before the first
// character because the caret stands after its token.
void MoveCaretHome(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                   Qt::KeyboardModifiers modifiers, const TokenPtr& target,
                   TextLayer::CursorPositionType type) {
    MoveCaretToLineEdge(model, layer, modifiers, target, type, layer->Text().First());
}

void MoveCaretEnd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                  Qt::KeyboardModifiers modifiers, const TokenPtr& target,
                  TextLayer::CursorPositionType type) {
    MoveCaretToLineEdge(model, layer, modifiers, target, type, layer->Text().Last());
}

void MoveCaretUp(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                 Qt::KeyboardModifiers modifiers, const TokenPtr& target,
                 TextLayer::CursorPositionType type) {
    MoveCaretLine(model, layer, modifiers, target, type, false);
}

void MoveCaretDown(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                   Qt::KeyboardModifiers modifiers, const TokenPtr& target,
                   TextLayer::CursorPositionType type) {
    MoveCaretLine(model, layer, modifiers, target, type, true);
}

// A plain step goes one token back. A Ctrl jump goes back to just after the preceding space or
// paragraph token: in "ab cd" with the caret after d it stops after the space, and the next jump
// stops at the start of the paragraph. With the caret directly on a paragraph token, Ctrl is
// ignored and the step crosses into the paragraph before.
void MoveCaretLeft(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                   Qt::KeyboardModifiers modifiers) {
    TextLayer& l = *layer;
    const TokenPtr caret = l.CursorPosition();
    TokenPtr p = Before(caret);
    TokenPtr flip;
    if ((modifiers & Qt::ControlModifier) && caret && !IsParagraph(caret)) {
        // This is the caret position at the left end of the selection, the anchor when the caret
        // stands at the right end. If the jump passes it, flip keeps that token, which becomes the
        // last one of the selection on the other side.
        const TokenPtr anchor = Before(l.SelectionStart());
        const auto checkFlip = [&] {
            if (anchor && p && p->Next() && SameId(anchor, p->Next()))
                flip = p->Next();
        };
        checkFlip();
        if (IsSpace(caret))
            p = Before(p);
        while (p) {
            checkFlip();
            if (IsParagraph(p))
                break;
            if (IsWordCharacter(p)) {
                p = Before(p);
                continue;
            }
            // A space: only a run of spaces is stepped over, so the caret lands after the space
            // that ends the word to the left.
            if (IsSpace(p->Next())) {
                p = Before(p);
                continue;
            }
            break;
        }
        // The walk can run off the front, for example from a space directly after the opening
        // paragraph token; the caret then goes to the first token.
        if (!p)
            p = l.Text().First();
    }
    if (!(modifiers & Qt::ShiftModifier)) {
        l.ClearSelection();
    } else if (p && p->Next()) {
        // The caret was at the right end, so the selection shrinks, vanishes or turns over. In
        // "abcd" with "bc" selected and the caret after c, a word jump lands before a: the anchor
        // after a was passed, so flip is a and the selection becomes "a" alone.
        if (SameId(l.SelectionEnd(), caret)) {
            if (SameId(l.SelectionStart(), p->Next()))
                l.ClearSelection();
            else if (flip)
                SetSelection(l, p->Next(), flip);
            else
                l.SetSelectionEnd(p);
        } else {
            // Here the caret was at the left end or nothing was selected. Whether an end existed
            // is noted first, since only a new selection takes the old caret token as its end.
            const bool hadEnd = bool(l.SelectionEnd());
            l.SetSelectionStart(p->Next());
            if (!hadEnd)
                l.SetSelectionEnd(caret);
        }
    }
    // At the very start there is no token to move to, so the caret stays, though a selection has
    // been cleared if Shift was not held.
    if (p)
        l.SetCursorPosition(p, TextLayer::AfterToken);
    NotifyTextChanged(model, layer);
}

// Mirrors the move to the left, but a Ctrl jump runs over the rest of the word and the spaces
// behind it: from the start of "ab cd" the caret lands after the space. When the next token is a
// paragraph, Ctrl is ignored and the caret steps onto it.
void MoveCaretRight(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                    Qt::KeyboardModifiers modifiers) {
    TextLayer& l = *layer;
    const TokenPtr caret = l.CursorPosition();
    TokenPtr p = After(caret);
    TokenPtr flip;
    if ((modifiers & Qt::ControlModifier) && p && !IsParagraph(p)) {
        TokenPtr passed;
        const TokenPtr selectionEnd = l.SelectionEnd();
        while (p) {
            if (IsWordCharacter(p)) {
                passed = p;
                // The caret stops before a paragraph break rather than after it.
                if (IsParagraph(p->Next()))
                    break;
                p = p->Next();
            } else if (IsSpace(p)) {
                passed = p;
                if (!IsSpace(p->Next()))
                    break;
                p = p->Next();
            } else {
                break;
            }
            // Once the old selection's last token has been passed, the token after it is the first
            // one on the far side of the anchor. A jump that ends exactly on that last token
            // leaves the loop before this test and is handled below as a cleared selection.
            if (SameId(selectionEnd, passed))
                flip = p;
        }
        // Running past the last token puts the caret after the last one passed, the end of the
        // text.
        if (!p)
            p = passed;
    }
    if (!(modifiers & Qt::ShiftModifier)) {
        l.ClearSelection();
    } else if (p && After(caret)) {
        // The caret was at the left end, so the selection shrinks from there. In "abcd " with "bc"
        // selected and the caret after a, a word jump ends after the space; flip is d, and the
        // selection becomes d and the space.
        if (HasTextSelection(layer) && SameId(Before(l.SelectionStart()), caret)) {
            if (SameId(l.SelectionEnd(), p))
                l.ClearSelection();
            else if (flip)
                SetSelection(l, flip, p);
            else
                l.SetSelectionStart(p->Next());
        } else {
            const bool hadStart = HasTextSelection(layer);
            l.SetSelectionEnd(p);
            if (!hadStart)
                l.SetSelectionStart(caret->Next());
        }
    }
    if (p)
        l.SetCursorPosition(p, TextLayer::AfterToken);
    NotifyTextChanged(model, layer);
}

void SelectAllText(const std::shared_ptr<project::TextLayer>& layer) {
    if (!layer)
        return;
    const TokenPtr first = layer->Text().First();
    if (!first)
        return;
    // The first token is left out of the selection, so deleting everything afterwards still leaves
    // the token that opens the text.
    if (!first->Next())
        layer->ClearSelection();
    else
        SetSelection(*layer, first->Next(), layer->Text().Last());
    layer->SetCursorPosition(first, TextLayer::AfterToken);
}

// Searches left for the token before the word and right for the token after it. In "ab cd", token
// a selects "ab", while token b, which ends the word, selects "ab" and the space.
void SelectWordAt(const project::TextLayerPtr& layer, const TokenPtr& token) {
    TokenPtr r = token;
    while (r && !IsParagraph(r)) {
        if (IsSpace(r)) {
            // When token is itself a space, the whole run of spaces to its left is passed, so the
            // selection starts with the first space of that run.
            if (r == token) {
                r = Before(r);
                while (IsSpace(r))
                    r = Before(r);
            }
            break;
        }
        r = Before(r);
    }
    const TokenPtr first = After(r);
    TokenPtr w = After(token);
    while (w && !IsParagraph(w) && !IsSpace(w))
        w = w->Next();
    if (w && IsSpace(After(token)))
        while (IsSpace(w))
            w = w->Next();
    const TokenPtr last = w ? Before(w) : layer->Text().Last();
    // There is nothing to the right of the start when token is a paragraph at the very end of the
    // text; only the caret is placed then.
    if (!first || !last) {
        layer->ClearSelection();
        layer->SetCursorPosition(token, TextLayer::AfterToken);
        return;
    }
    SetSelection(*layer, first, last);
    layer->SetCursorPosition(last, TextLayer::AfterToken);
}

// --- key handler -----------------------------------------------------------------------------------

void HandleTextKeyPress(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                        const QKeyEvent* event, const TokenPtr& target, TextLayer::CursorPositionType type) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QString text = event->text();
    // Keys such as Return and Backspace carry control characters as their text, which are not
    // printable, so they fall through to the switch. Only the first UTF-16 unit of the text is
    // typed.
    if (!text.isEmpty() && text.at(0).isPrint()) {
        UpdateTypingFormat(model, layer);
        if (HasTextSelection(layer)) {
            // The transaction joins deletion and insertion into one undo step. The deletion goes
            // first because the insertion reads the caret when it is called.
            common::ScopedTransaction transaction(QObject::tr("Replace character"));
            DeleteSelectedText(model, layer);
            InsertCharacter(model, layer, text.at(0), TypingFormat());
        } else {
            InsertCharacter(model, layer, text.at(0), TypingFormat());
        }
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        BackspaceText(model, layer);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        InsertParagraph(model, layer);
        break;
    case Qt::Key_Delete:
        DeleteText(model, layer);
        break;
    case Qt::Key_Home:
        MoveCaretHome(model, layer, modifiers, target, type);
        break;
    case Qt::Key_End:
        MoveCaretEnd(model, layer, modifiers, target, type);
        break;
    case Qt::Key_Left:
        MoveCaretLeft(model, layer, modifiers);
        break;
    case Qt::Key_Up:
        MoveCaretUp(model, layer, modifiers, target, type);
        break;
    case Qt::Key_Right:
        MoveCaretRight(model, layer, modifiers);
        break;
    case Qt::Key_Down:
        MoveCaretDown(model, layer, modifiers, target, type);
        break;
    default:
        break;
    }
}

// --- clipboard -------------------------------------------------------------------------------------

QString TextTokensMimeType() {
    return common::DragMimeType(common::DragKind::TextTokens);
}

void CopyText(const project::TextLayerPtr& layer) {
    if (!HasTextSelection(layer))
        return;
    QByteArray bytes;
    {
        // The stream lives in a block of its own, so it is finished with the byte array before
        // that is handed to the clipboard.
        ClipboardStream stream(&bytes);
        common::WriteTextTokens(layer, layer->SelectionStart(), layer->SelectionEnd(), stream);
    }
    auto* data = new QMimeData;
    data->setData(TextTokensMimeType(), bytes);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

// The copy has to come first, since it reads the selection that the deletion removes. It changes
// no text and so stays outside the transaction.
void CutText(const CompositionModelPtr& model, const project::TextLayerPtr& layer) {
    CopyText(layer);
    common::ScopedTransaction transaction(QStringLiteral("Cut Text"));
    DeleteSelectedText(model, layer);
}

void PasteText(const CompositionModelPtr& model, const project::TextLayerPtr& layer) {
    common::ScopedTransaction transaction(QStringLiteral("Paste Text"));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr)
        return;
    // The program's own token data is preferred over plain text, because only it carries formats
    // and justification.
    if (data->hasFormat(TextTokensMimeType())) {
        // The payload may come from another process: what cannot be read pastes nothing.
        TextLayer::TokenList tokens;
        TextLayer::FormatList formats;
        int code = common::kRecordUnreadable;
        ClipboardStream stream(data->data(TextTokensMimeType()));
        try {
            code = common::ReadTextTokens(layer, stream, tokens, formats);
        } catch (const std::exception& error) {
            qWarning("Text clipboard data left unread: %s", error.what());
            code = common::kRecordUnreadable;
        }
        // Both the reader's result and the stream's state must be good. The check stands before
        // any change, so data that cannot be read leaves the current selection in the text.
        if (code != common::kRecordOk || stream.status() != QDataStream::Ok) {
            common::ShowWarning(PromptParent(model), Tr("The clipboard contents could not be read."));
            return;
        }
        // An empty chain returns before the deletion; otherwise pasting nothing would still remove
        // the selected text.
        if (!tokens.First())
            return;
        DeleteSelectedText(model, layer);
        InsertTokenChain(model, layer, tokens);
    } else if (data->hasText()) {
        const QString text = data->text();
        if (text.isEmpty())
            return;
        // Plain text brings no format of its own, so the typing format is brought up to date
        // before the characters are made with it.
        UpdateTypingFormat(model, layer);
        DeleteSelectedText(model, layer);
        InsertPlainText(model, layer, text);
    }
}

} // namespace oxel::ui::composition

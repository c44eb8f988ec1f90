#pragma once
// Editing the text of a text layer in place, as the viewer and the text panel do it: the caret and
// selection queries, typing and deleting (through the text token commands, so that they undo),
// caret moves with word jumps and selection, the key handler, and the text clipboard. Caret and
// selection moves change the layer directly and are not undoable.
//
// The caret token is the token the caret stands after; a text always starts with a paragraph
// token, so the caret on that token is the very start. GUI thread only.

#include <composition/CompositionModel.h>
#include <composition/TextTokenCommands.h>
#include <settings/LorvexAppApi.h>

#include <project/TextLayer.h>

#include <QChar>
#include <QList>
#include <QString>

#include <memory>

class QKeyEvent;

namespace oxel::ui::composition {

// --- queries ---------------------------------------------------------------------------------------
LORVEX_APP_API bool HasTextSelection(const project::TextLayerPtr& layer);
// Appends the selected tokens in text order; kinds, when not empty, keeps only tokens of those kinds.
void CollectSelectedTokens(const project::TextLayerPtr& layer, TextTokenVector& tokens,
                           const QList<int>& kinds = {});
// The paragraph token that governs token (itself when it is one); empty when there is none.
void ParagraphOfToken(const project::TextLayerPtr& layer, const project::TextLayer::TokenPtr& token,
                      project::TextLayer::TokenPtr& paragraph);
// The paragraphs a justification change applies to: the selection's, or the caret's.
LORVEX_APP_API TextTokenVector ParagraphTokensInScope(const project::TextLayerPtr& layer);
// The characters a format change applies to: the selected ones, none without a selection.
LORVEX_APP_API TextTokenVector CharacterTokensInScope(const project::TextLayerPtr& layer);
LORVEX_APP_API int CountTokens(const project::TextLayer::TokenPtr& first);

// --- typing and deleting ---------------------------------------------------------------------------
void InsertCharacter(const CompositionModelPtr& model, const project::TextLayerPtr& layer, QChar character,
                     const project::TextLayer::FormatPtr& format);
void InsertParagraph(const CompositionModelPtr& model, const project::TextLayerPtr& layer);
// A line feed becomes a paragraph; every other UTF-16 unit a character in the typing format.
void InsertPlainText(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                     const QString& text);
// Inserts copies of the chain's tokens, with identities of their own, after the caret as one step.
void InsertTokenChain(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                      const project::TextLayer::TokenList& chain);
void BackspaceText(const CompositionModelPtr& model, const project::TextLayerPtr& layer);
void DeleteText(const CompositionModelPtr& model, const project::TextLayerPtr& layer);
void DeleteSelectedText(const CompositionModelPtr& model, const project::TextLayerPtr& layer);

// The format newly typed characters take: the layer's format equal to the model's current text
// format, looked up again only when that format's identifier changes. One for the whole program.
void UpdateTypingFormat(const CompositionModelPtr& model, const project::TextLayerPtr& layer);
project::TextLayer::FormatPtr TypingFormat();

// --- caret and selection ---------------------------------------------------------------------------
// The target of Home, End, Up and Down comes from the laid-out text, which the caller has.
void MoveCaretHome(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                   Qt::KeyboardModifiers modifiers, const project::TextLayer::TokenPtr& target,
                   project::TextLayer::CursorPositionType type);
void MoveCaretEnd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                  Qt::KeyboardModifiers modifiers, const project::TextLayer::TokenPtr& target,
                  project::TextLayer::CursorPositionType type);
void MoveCaretUp(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                 Qt::KeyboardModifiers modifiers, const project::TextLayer::TokenPtr& target,
                 project::TextLayer::CursorPositionType type);
void MoveCaretDown(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                   Qt::KeyboardModifiers modifiers, const project::TextLayer::TokenPtr& target,
                   project::TextLayer::CursorPositionType type);
// Ctrl jumps by words, Shift extends the selection.
void MoveCaretLeft(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                   Qt::KeyboardModifiers modifiers);
void MoveCaretRight(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                    Qt::KeyboardModifiers modifiers);

// The selection after the caret moved from oldCaret to newCaret with Shift held (also a mouse drag).
LORVEX_APP_API void ExtendTextSelection(const project::TextLayerPtr& layer,
                                        const project::TextLayer::TokenPtr& oldCaret,
                                        const project::TextLayer::TokenPtr& newCaret);
// The whole text becomes the selection and the caret goes to the first token; a text of one token
// gets the caret alone, an empty text nothing.
LORVEX_APP_API void SelectAllText(const std::shared_ptr<project::TextLayer>& layer);
// A double click: the word under token, with the spaces after it when token ends the word.
LORVEX_APP_API void SelectWordAt(const project::TextLayerPtr& layer,
                                 const project::TextLayer::TokenPtr& token);

// Types, deletes or moves the caret by the key; target and type go to Home, End, Up and Down.
LORVEX_APP_API void HandleTextKeyPress(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                                       const QKeyEvent* event, const project::TextLayer::TokenPtr& target,
                                       project::TextLayer::CursorPositionType type);

// --- clipboard -------------------------------------------------------------------------------------
LORVEX_APP_API QString TextTokensMimeType();
// Puts the selected tokens on the clipboard; without a selection the clipboard is left alone.
LORVEX_APP_API void CopyText(const project::TextLayerPtr& layer);
LORVEX_APP_API void CutText(const CompositionModelPtr& model, const project::TextLayerPtr& layer);
// Pastes copied tokens with their formats, else plain text, as one step. Tokens that cannot be
// read paste nothing and say so.
LORVEX_APP_API void PasteText(const CompositionModelPtr& model, const project::TextLayerPtr& layer);

} // namespace oxel::ui::composition

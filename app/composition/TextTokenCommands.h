#pragma once
// The undo commands that change the text of a text layer in place: the format of characters, the
// justification of paragraphs, and linking tokens into or out of the text. Typing, Backspace and
// Delete at one place merge into one undo step while the command processor lets commands merge.
// Every redo and undo tells the model that the layer's text changed (DataField 3400, mode 1).
//
// The callers hand over tokens of the layer: insertions with their previous links already naming
// where they go, removals in text order and contiguous.

#include <composition/CompositionCommand.h>
#include <settings/LorvexAppApi.h>

#include <project/TextLayer.h>

#include <QVariant>

#include <vector>

namespace oxel::ui::composition {

using TextTokenVector = std::vector<project::TextLayer::TokenPtr>;
using TextFormatVector = std::vector<project::TextLayer::FormatPtr>;

// Format field codes: 0 family, 1 style (QString), 2 size (int), 3 fill and 4 stroke colour
// (QColor), 5 stroke width, 6 tracking, 7 leading (float). Another code changes no field.
enum TextFormatField : int {
    TextFieldFamily = 0,
    TextFieldStyle = 1,
    TextFieldSize = 2,
    TextFieldFillColor = 3,
    TextFieldStrokeColor = 4,
    TextFieldStrokeWidth = 5,
    TextFieldTracking = 6,
    TextFieldLeading = 7,
};

// Gives the token the layer's format that equals its present one but for the field, as one edit
// of the layer's text. No notification: live edits post their own.
LORVEX_APP_API void ApplyTokenFormatField(const CompositionModelPtr& model,
                                          const project::TextLayerPtr& layer,
                                          const project::TextLayer::TokenPtr& token, int field,
                                          const QVariant& value);

// Tells the model that the layer's text, caret or selection changed.
LORVEX_APP_API void NotifyTextChanged(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                                      int mode = 1);

class SetFormatTokenCmd : public CompositionCommand {
public:
    // previousFormats holds one format per token (std::logic_error otherwise), recorded before
    // anything changed them.
    LORVEX_APP_API SetFormatTokenCmd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                                     const TextTokenVector& tokens, const TextFormatVector& previousFormats,
                                     int field, const QVariant& value, QUndoCommand* parent = nullptr);
    LORVEX_APP_API ~SetFormatTokenCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    project::TextLayerPtr m_layer;
    TextTokenVector m_tokens;
    TextFormatVector m_previousFormats;
    int m_field;
    QVariant m_value;
};

class SetJustificationTokenCmd : public CompositionCommand {
public:
    LORVEX_APP_API SetJustificationTokenCmd(const CompositionModelPtr& model,
                                            const project::TextLayerPtr& layer,
                                            const TextTokenVector& paragraphs, const int& justification,
                                            QUndoCommand* parent = nullptr);
    ~SetJustificationTokenCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    project::TextLayerPtr m_layer;
    TextTokenVector m_tokens;
    std::vector<int> m_previous;
    int m_justification;
};

class InsertTokenCmd : public CompositionCommand {
public:
    LORVEX_APP_API InsertTokenCmd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                                  const TextTokenVector& tokens, QUndoCommand* parent = nullptr);
    ~InsertTokenCmd() override;

    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    void Apply() override;
    void Revert() override;

private:
    project::TextLayerPtr m_layer;
    TextTokenVector m_tokens;
};

// What Backspace and Delete share: the removed tokens and, when a selection is removed, the caret
// and selection to restore on undo. A removal with a caret token never merges.
class RemoveTokensCmd : public CompositionCommand {
public:
    ~RemoveTokensCmd() override;

protected:
    RemoveTokensCmd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                    const TextTokenVector& tokens, const project::TextLayer::TokenPtr& caret,
                    QUndoCommand* parent);
    // The merge identifier while merging is on and no selection was removed, else -1.
    int MergeId(int id) const;
    // Appends the tokens of next, another removal of the same kind.
    void Absorb(const RemoveTokensCmd& next);
    void RestoreCaretAndSelection();

    project::TextLayerPtr m_layer;
    TextTokenVector m_tokens;
    project::TextLayer::TokenPtr m_caret;
    project::TextLayer::TokenPtr m_selectionStart;
    project::TextLayer::TokenPtr m_selectionEnd;
};

class BackspaceTokenCmd : public RemoveTokensCmd {
public:
    BackspaceTokenCmd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                      const TextTokenVector& tokens, const project::TextLayer::TokenPtr& caret,
                      QUndoCommand* parent = nullptr);
    ~BackspaceTokenCmd() override;

    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    void Apply() override;
    void Revert() override;
};

class DeleteTokenCmd : public RemoveTokensCmd {
public:
    DeleteTokenCmd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                   const TextTokenVector& tokens, const project::TextLayer::TokenPtr& caret,
                   QUndoCommand* parent = nullptr);
    ~DeleteTokenCmd() override;

    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    void Apply() override;
    void Revert() override;
};

} // namespace oxel::ui::composition

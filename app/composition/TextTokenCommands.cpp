#include <composition/TextTokenCommands.h>

#include <kit/Theme.h>
#include <model/CommandProcessor.h>
#include <model/DataType.h>

#include <QColor>
#include <QString>

#include <stdexcept>

namespace oxel::ui::composition {

using project::TextLayer;
using TokenPtr = TextLayer::TokenPtr;

namespace {

constexpr int kInsertMergeId = 1000;
constexpr int kDeleteMergeId = 1001;
constexpr int kBackspaceMergeId = 1002;

bool MergeEnabled() {
    return common::CommandProcessor::Instance().IsMergeEnabled();
}

// Characters that come back into the text use this layer's own copy of their format.
void AdoptFormat(TextLayer& layer, TextLayer::TextWriter& text, const TokenPtr& token) {
    if (token->Type() == TextLayer::Character)
        text.SetFormat(token, layer.GetOrAddFormat(token->Format()));
}

bool SameToken(const TokenPtr& a, const TokenPtr& b) {
    return a && b && a->ID() == b->ID();
}

} // namespace

// --- formats ---------------------------------------------------------------------------------------

namespace {

void SetFormatField(TextLayer& layer, TextLayer::TextWriter& text, const TokenPtr& token, int field,
                    const QVariant& value) {
    TextLayer::Format f = token->Format() ? *token->Format() : TextLayer::Format();
    switch (field) {
    case TextFieldFamily:
        f.Family = value.toString().toStdWString();
        break;
    case TextFieldStyle:
        f.Style = value.toString().toStdWString();
        break;
    case TextFieldSize:
        f.Size = value.toInt();
        break;
    case TextFieldFillColor:
        f.FillColor = common::ToKtColor(value.value<QColor>());
        break;
    case TextFieldStrokeColor:
        f.StrokeColor = common::ToKtColor(value.value<QColor>());
        break;
    case TextFieldStrokeWidth:
        f.StrokeWidth = value.toFloat();
        break;
    case TextFieldTracking:
        f.Tracking = value.toFloat();
        break;
    case TextFieldLeading:
        f.Leading = value.toFloat();
        break;
    default:
        break;
    }
    text.SetFormat(token, layer.TextFormat(f.Family, f.Style, f.Size, f.FillColor, f.StrokeColor,
                                           f.StrokeWidth, f.Tracking, f.Leading));
}

} // namespace

void ApplyTokenFormatField(const CompositionModelPtr&, const project::TextLayerPtr& layer,
                           const TokenPtr& token, int field, const QVariant& value) {
    layer->EditText([&](TextLayer::TextWriter& text) { SetFormatField(*layer, text, token, field, value); });
}

void NotifyTextChanged(const CompositionModelPtr& model, const project::TextLayerPtr& layer, int mode) {
    model->NotifyDataChanged(common::DataTypeTextLayer, layer->ID(), common::DataFieldTextEditing, mode,
                             QVariant());
}

// --- format and justification ----------------------------------------------------------------------

SetFormatTokenCmd::SetFormatTokenCmd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                                     const TextTokenVector& tokens, const TextFormatVector& previousFormats,
                                     int field, const QVariant& value, QUndoCommand* parent)
    : CompositionCommand(model, ValidatedParent(
                                    [&] {
                                        // Undo gives each token the format at its own position.
                                        if (previousFormats.size() != tokens.size())
                                            throw std::logic_error("one previous format per token expected");
                                    },
                                    parent)),
      m_layer(layer), m_tokens(tokens), m_previousFormats(previousFormats), m_field(field), m_value(value) {
    setText(AbstractCommand::tr("Set format Token"));
}

SetFormatTokenCmd::~SetFormatTokenCmd() = default;

void SetFormatTokenCmd::Apply() {
    m_layer->EditText([&](TextLayer::TextWriter& text) {
        for (const TokenPtr& token : m_tokens)
            SetFormatField(*m_layer, text, token, m_field, m_value);
    });
    NotifyTextChanged(Model(), m_layer);
}

void SetFormatTokenCmd::Revert() {
    m_layer->EditText([&](TextLayer::TextWriter& text) {
        for (std::size_t i = 0; i < m_tokens.size(); ++i)
            text.SetFormat(m_tokens[i], m_previousFormats[i]);
    });
    NotifyTextChanged(Model(), m_layer);
}

SetJustificationTokenCmd::SetJustificationTokenCmd(const CompositionModelPtr& model,
                                                   const project::TextLayerPtr& layer,
                                                   const TextTokenVector& paragraphs,
                                                   const int& justification, QUndoCommand* parent)
    : CompositionCommand(model, parent), m_layer(layer), m_tokens(paragraphs),
      m_justification(justification) {
    m_previous.reserve(m_tokens.size());
    for (const TokenPtr& token : m_tokens)
        m_previous.push_back(int(token->Justification()));
    setText(AbstractCommand::tr("Set Paragraph Justification"));
}

SetJustificationTokenCmd::~SetJustificationTokenCmd() = default;

void SetJustificationTokenCmd::Apply() {
    m_layer->EditText([&](TextLayer::TextWriter& text) {
        for (const TokenPtr& token : m_tokens)
            text.SetJustification(token, TextLayer::JustificationType(m_justification));
    });
    NotifyTextChanged(Model(), m_layer);
}

void SetJustificationTokenCmd::Revert() {
    m_layer->EditText([&](TextLayer::TextWriter& text) {
        for (std::size_t i = 0; i < m_tokens.size(); ++i)
            text.SetJustification(m_tokens[i], TextLayer::JustificationType(m_previous[i]));
    });
    NotifyTextChanged(Model(), m_layer);
}

// --- insertion -------------------------------------------------------------------------------------

InsertTokenCmd::InsertTokenCmd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                               const TextTokenVector& tokens, QUndoCommand* parent)
    : CompositionCommand(model, parent), m_layer(layer), m_tokens(tokens) {
    setText(AbstractCommand::tr("Insert Token"));
}

InsertTokenCmd::~InsertTokenCmd() = default;

int InsertTokenCmd::id() const {
    return MergeEnabled() ? kInsertMergeId : QUndoCommand::id();
}

bool InsertTokenCmd::mergeWith(const QUndoCommand* other) {
    if (other->id() != kInsertMergeId)
        return false;
    const auto* next = static_cast<const InsertTokenCmd*>(other);
    if (next->m_tokens.empty() || m_tokens.empty() ||
        !SameToken(next->m_tokens.front()->Previous(), m_tokens.back()))
        return false;
    m_tokens.insert(m_tokens.end(), next->m_tokens.begin(), next->m_tokens.end());
    return true;
}

void InsertTokenCmd::Apply() {
    m_layer->EditText([&](TextLayer::TextWriter& text) {
        for (const TokenPtr& token : m_tokens) {
            text.LinkAfter(token->Previous(), token);
            AdoptFormat(*m_layer, text, token);
        }
    });
    m_layer->SetCursorPosition(m_tokens.back(), TextLayer::AfterToken);
    m_layer->ClearSelection();
    NotifyTextChanged(Model(), m_layer);
}

void InsertTokenCmd::Revert() {
    m_layer->EditText([&](TextLayer::TextWriter& text) {
        for (auto it = m_tokens.rbegin(); it != m_tokens.rend(); ++it)
            text.Unlink(*it);
    });
    m_layer->SetCursorPosition(m_tokens.front()->Previous(), TextLayer::AfterToken);
    m_layer->ClearSelection();
    NotifyTextChanged(Model(), m_layer);
}

// --- removal ---------------------------------------------------------------------------------------

RemoveTokensCmd::RemoveTokensCmd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                                 const TextTokenVector& tokens, const TokenPtr& caret, QUndoCommand* parent)
    : CompositionCommand(model, parent), m_layer(layer), m_tokens(tokens), m_caret(caret) {
    if (m_caret) {
        m_selectionStart = layer->SelectionStart();
        m_selectionEnd = layer->SelectionEnd();
    }
}

RemoveTokensCmd::~RemoveTokensCmd() = default;

int RemoveTokensCmd::MergeId(int id) const {
    return MergeEnabled() && !m_caret ? id : QUndoCommand::id();
}

void RemoveTokensCmd::Absorb(const RemoveTokensCmd& next) {
    m_tokens.insert(m_tokens.end(), next.m_tokens.begin(), next.m_tokens.end());
}

void RemoveTokensCmd::RestoreCaretAndSelection() {
    m_layer->SetSelectionStart(m_selectionStart);
    m_layer->SetSelectionEnd(m_selectionEnd);
    m_layer->SetCursorPosition(m_caret, TextLayer::AfterToken);
}

BackspaceTokenCmd::BackspaceTokenCmd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                                     const TextTokenVector& tokens, const TokenPtr& caret,
                                     QUndoCommand* parent)
    : RemoveTokensCmd(model, layer, tokens, caret, parent) {
    setText(AbstractCommand::tr("Backspace Token"));
}

BackspaceTokenCmd::~BackspaceTokenCmd() = default;

int BackspaceTokenCmd::id() const {
    return MergeId(kBackspaceMergeId);
}

bool BackspaceTokenCmd::mergeWith(const QUndoCommand* other) {
    if (other->id() != kBackspaceMergeId)
        return false;
    const auto* next = static_cast<const BackspaceTokenCmd*>(other);
    if (next->m_tokens.empty() || m_tokens.empty())
        return false;
    const TokenPtr& a = next->m_tokens.front()->Next();
    const TokenPtr& b = m_tokens.back()->Next();
    if (bool(a) != bool(b) || (a && a->ID() != b->ID()))
        return false;
    Absorb(*next);
    return true;
}

void BackspaceTokenCmd::Apply() {
    m_layer->EditText([&](TextLayer::TextWriter& text) {
        for (const TokenPtr& token : m_tokens)
            text.Unlink(token);
    });
    m_layer->SetCursorPosition(m_tokens.back()->Previous(), TextLayer::AfterToken);
    m_layer->ClearSelection();
    NotifyTextChanged(Model(), m_layer);
}

void BackspaceTokenCmd::Revert() {
    m_layer->EditText([&](TextLayer::TextWriter& text) {
        for (auto it = m_tokens.rbegin(); it != m_tokens.rend(); ++it) {
            const TokenPtr& token = *it;
            if (!token->Next())
                text.Append(token);
            else
                text.LinkBefore(token->Next(), token);
            AdoptFormat(*m_layer, text, token);
        }
    });
    if (!m_caret)
        m_layer->SetCursorPosition(m_tokens.front(), TextLayer::AfterToken);
    else
        RestoreCaretAndSelection();
    NotifyTextChanged(Model(), m_layer);
}

DeleteTokenCmd::DeleteTokenCmd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                               const TextTokenVector& tokens, const TokenPtr& caret, QUndoCommand* parent)
    : RemoveTokensCmd(model, layer, tokens, caret, parent) {
    setText(AbstractCommand::tr("Delete Token"));
}

DeleteTokenCmd::~DeleteTokenCmd() = default;

int DeleteTokenCmd::id() const {
    return MergeId(kDeleteMergeId);
}

bool DeleteTokenCmd::mergeWith(const QUndoCommand* other) {
    if (other->id() != kDeleteMergeId)
        return false;
    const auto* next = static_cast<const DeleteTokenCmd*>(other);
    if (next->m_tokens.empty() || m_tokens.empty() ||
        !SameToken(next->m_tokens.front()->Previous(), m_tokens.back()->Previous()))
        return false;
    Absorb(*next);
    return true;
}

void DeleteTokenCmd::Apply() {
    m_layer->EditText([&](TextLayer::TextWriter& text) {
        for (const TokenPtr& token : m_tokens)
            text.Unlink(token);
    });
    m_layer->SetCursorPosition(m_tokens.front()->Previous(), TextLayer::AfterToken);
    m_layer->ClearSelection();
    NotifyTextChanged(Model(), m_layer);
}

void DeleteTokenCmd::Revert() {
    m_layer->EditText([&](TextLayer::TextWriter& text) {
        for (auto it = m_tokens.rbegin(); it != m_tokens.rend(); ++it) {
            text.LinkAfter((*it)->Previous(), *it);
            AdoptFormat(*m_layer, text, *it);
        }
    });
    if (!m_caret)
        m_layer->SetCursorPosition(m_tokens.front()->Previous(), TextLayer::AfterToken);
    else
        RestoreCaretAndSelection();
    NotifyTextChanged(Model(), m_layer);
}

} // namespace oxel::ui::composition

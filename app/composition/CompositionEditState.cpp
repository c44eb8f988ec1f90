/*
 * Plain accessors over state shared by the composition panels: setters store the value and notify
 * nobody, so a panel sees a change only when it next reads. The last key press is kept as separate
 * fields and rebuilt into an event on request.
 */
#include <composition/CompositionEditState.h>

namespace oxel::ui::composition {

const CompositionTextFormat& CompositionEditState::TextFormat() const {
    return m_textFormat;
}
void CompositionEditState::SetTextFormat(const CompositionTextFormat& format) {
    m_textFormat = format;
}
int CompositionEditState::TextJustification() const {
    return m_textJustification;
}
void CompositionEditState::SetTextJustification(int justification) {
    m_textJustification = justification;
}
// Each call builds a fresh event that the caller owns. Before any key press was stored it has type
// QEvent::None, key 0 and count 1.
std::unique_ptr<QKeyEvent> CompositionEditState::LastKeyEvent() const {
    const KeyEventFields& k = m_lastKeyEvent;
    return std::make_unique<QKeyEvent>(k.type, k.key, k.modifiers, k.text, k.autoRepeat, k.count);
}
void CompositionEditState::SetLastKeyEvent(const QKeyEvent& event) {
    // Brace initialisation rejects narrowing, hence the explicit cast of the count to quint16.
    m_lastKeyEvent = KeyEventFields{event.type(), event.key(),          event.modifiers(),
                                    event.text(), event.isAutoRepeat(), quint16(event.count())};
}
// Hands out the list itself, so callers change the selection in place.
QList<kcore::KtID>& CompositionEditState::SelectedPathPoints() {
    return m_selectedPathPoints;
}
bool CompositionEditState::IsMovingToEdit() const {
    return m_movingToEdit;
}
void CompositionEditState::SetMovingToEdit(bool moving) {
    m_movingToEdit = moving;
}
bool CompositionEditState::FollowsPlayhead() const {
    return m_followsPlayhead;
}
void CompositionEditState::SetFollowsPlayhead(bool follows) {
    m_followsPlayhead = follows;
}
bool CompositionEditState::SelectsOnTransactionEnd() const {
    return m_selectsOnTransactionEnd;
}
void CompositionEditState::SetSelectsOnTransactionEnd(bool selects) {
    m_selectsOnTransactionEnd = selects;
}

} // namespace oxel::ui::composition

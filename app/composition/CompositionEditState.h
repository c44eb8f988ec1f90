#pragma once
// The small editing state the composition panels share through their CompositionModel: the format
// and justification new text gets, the last key press the Text panel forwarded, the selected path
// points and the flags that steer edits, with scope guards of the flags. GUI thread only.

#include <model/CommonModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtColor.h>
#include <kcore/KtID.h>

#include <QKeyEvent>
#include <QList>
#include <QString>

#include <memory>
#include <string>

namespace oxel::ui::composition {

// The format that new text gets.
struct CompositionTextFormat {
    kcore::KtID id;
    std::wstring family;
    std::wstring style;
    float size = 0.0f;
    kcore::KtColorRGBA_32f strokeColor{0.0f, 0.0f, 0.0f, 0.0f};
    kcore::KtColorRGBA_32f fillColor{0.0f, 0.0f, 0.0f, 0.0f};
    float strokeWidth = 0.0f;
    float tracking = 0.0f;
    float leading = 0.0f;
};

class CompositionEditState {
public:
    LORVEX_APP_API const CompositionTextFormat& TextFormat() const;
    LORVEX_APP_API void SetTextFormat(const CompositionTextFormat& format);
    LORVEX_APP_API int TextJustification() const;
    LORVEX_APP_API void SetTextJustification(int justification);
    // A new event with the fields of the last key press that the Text panel forwarded.
    LORVEX_APP_API std::unique_ptr<QKeyEvent> LastKeyEvent() const;
    LORVEX_APP_API void SetLastKeyEvent(const QKeyEvent& event);
    LORVEX_APP_API QList<kcore::KtID>& SelectedPathPoints();
    LORVEX_APP_API bool IsMovingToEdit() const;
    LORVEX_APP_API void SetMovingToEdit(bool moving);
    // Set while navigation, playback or tracking move the current time: the timebar then scrolls
    // to the playhead.
    LORVEX_APP_API bool FollowsPlayhead() const;
    LORVEX_APP_API void SetFollowsPlayhead(bool follows);
    LORVEX_APP_API bool SelectsOnTransactionEnd() const;
    LORVEX_APP_API void SetSelectsOnTransactionEnd(bool selects);

private:
    // The fields of a key event: Qt 6 events cannot be copied.
    struct KeyEventFields {
        QEvent::Type type = QEvent::None;
        int key = 0;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        QString text;
        bool autoRepeat = false;
        quint16 count = 1;
    };

    CompositionTextFormat m_textFormat;
    int m_textJustification = 0;
    KeyEventFields m_lastKeyEvent;
    QList<kcore::KtID> m_selectedPathPoints;
    bool m_movingToEdit = false;
    bool m_followsPlayhead = false;
    bool m_selectsOnTransactionEnd = true;
};

// Scope guards of the flags.
class FollowPlayheadGuard
    : public common::ModelFlagGuard<CompositionEditState, &CompositionEditState::FollowsPlayhead,
                                    &CompositionEditState::SetFollowsPlayhead, true> {
public:
    using ModelFlagGuard::ModelFlagGuard;
};

class MovingToEditGuard
    : public common::ModelFlagGuard<CompositionEditState, &CompositionEditState::IsMovingToEdit,
                                    &CompositionEditState::SetMovingToEdit, true> {
public:
    using ModelFlagGuard::ModelFlagGuard;
};

class SelectsOnTransactionEndBlocker
    : public common::ModelFlagGuard<CompositionEditState, &CompositionEditState::SelectsOnTransactionEnd,
                                    &CompositionEditState::SetSelectsOnTransactionEnd, false> {
public:
    using ModelFlagGuard::ModelFlagGuard;
};

} // namespace oxel::ui::composition

#pragma once
// The sequence editor's user actions. Until their menus and slots are built here, it makes the
// tool and edit actions with their keyboard shortcuts on the widget that owns it, registered under
// the owner's shortcut context, and hands out the two lists whose shortcuts its owner switches; it
// never switches them itself.

#include <sequence/SequenceModel.h>

#include <kcore/KtID.h>

#include <QList>
#include <QObject>

class QAction;
class QWidget;

namespace oxel::ui::sequence {

class SequenceActions : public QObject {
    Q_OBJECT

public:
    SequenceActions(const SequenceModelPtr& model, QWidget* owner, const kcore::KtID& shortcutContext);
    ~SequenceActions() override;

    SequenceModelPtr Model() const { return m_model; }
    // The three tool modes and snapping.
    QList<QAction*> ToolShortcutActions() const { return m_toolActions; }
    // Cut, Copy, Paste, Duplicate, Rename, Reset, Remove and Select All.
    QList<QAction*> EditShortcutActions() const { return m_editActions; }

private:
    SequenceModelPtr m_model;
    QList<QAction*> m_toolActions;
    QList<QAction*> m_editActions;
};

} // namespace oxel::ui::sequence

#include <sequence/SequenceActions.h>

#include <common/ShortcutsController.h>

#include <QAction>
#include <QWidget>

#include <utility>

namespace oxel::ui::sequence {

SequenceActions::SequenceActions(const SequenceModelPtr& model, QWidget* owner,
                                 const kcore::KtID& shortcutContext)
    : QObject(owner), m_model(model) {
    const auto document = model ? model->GetDocument() : nullptr;
    const auto shortcuts = document ? document->GetShortcutsController() : nullptr;
    const auto make = [&](const char* text, int shortcut, QList<QAction*>& list) {
        auto* action = new QAction(tr(text), this);
        if (shortcuts)
            shortcuts->RegisterAction(shortcut, action, shortcutContext);
        if (owner != nullptr)
            owner->addAction(action);
        list.append(action);
    };
    const std::pair<const char*, int> tools[] = {{QT_TR_NOOP("Selection Tool"), 2005},
                                                 {QT_TR_NOOP("Hand Tool"), 2006},
                                                 {QT_TR_NOOP("Slice Tool"), 2008},
                                                 {QT_TR_NOOP("Toggle Snapping"), 2007}};
    for (const auto& [text, shortcut] : tools)
        make(text, shortcut, m_toolActions);
    const std::pair<const char*, int> edits[] = {{QT_TR_NOOP("Cut"), 11},    {QT_TR_NOOP("Copy"), 12},
                                                 {QT_TR_NOOP("Paste"), 13},  {QT_TR_NOOP("Duplicate"), 14},
                                                 {QT_TR_NOOP("Rename"), 10}, {QT_TR_NOOP("Reset"), 16},
                                                 {QT_TR_NOOP("Remove"), 9},  {QT_TR_NOOP("Select All"), 15}};
    for (const auto& [text, shortcut] : edits)
        make(text, shortcut, m_editActions);
}

SequenceActions::~SequenceActions() = default;

} // namespace oxel::ui::sequence

#pragma once
// The program's one store of keyboard shortcuts. The document makes it before any window exists
// and keeps it for the whole run. It reads the table of key sequences by shortcut identifier once,
// from the user's "shortcutsXml.xml" in the working folder or else the built-in table; the ribbon,
// the file menu and the panels register their actions with it under an identifier and an owner
// (the null identifier for program-wide actions, a panel's identifier for its own), and it gives
// them the identifier's keys. A panel's keys are on only while the panel is active, so one key can
// serve different panels. It does not own the actions: a destroyed action is forgotten. GUI
// thread only.

#include <kcore/KtID.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>

#include <cstdint>

class QAction;

namespace oxel::ui::common {

class ShortcutsController : public QObject {
    Q_OBJECT

public:
    LORVEX_APP_API ShortcutsController();
    LORVEX_APP_API ~ShortcutsController() override;
    LORVEX_APP_API ShortcutsController(const ShortcutsController&) = delete;
    ShortcutsController& operator=(const ShortcutsController&) = delete;

    // The key sequences stored for an identifier (empty for an unknown one).
    LORVEX_APP_API QList<QKeySequence> Sequences(std::int32_t shortcutId) const;
    // The first key sequence in its portable text ("Ctrl+Z"); empty without one.
    LORVEX_APP_API QString ShortcutText(std::int32_t shortcutId) const;

    // Gives the action the identifier's key sequences and the tooltip "text (key)" (the text alone
    // without a key), and remembers it under owner until it is destroyed. An earlier action of the
    // owner under the identifier is replaced and keeps the keys it has.
    LORVEX_APP_API void RegisterAction(std::int32_t shortcutId, QAction* action, const kcore::KtID& owner);
    // Off clears the action's shortcuts, registered or not; on gives back the keys of the
    // identifier it is registered under for owner, and leaves any other action as it is.
    LORVEX_APP_API void EnableShortcut(QAction* action, bool enable, const kcore::KtID& owner);
    LORVEX_APP_API void EnableShortcuts(const QList<QAction*>& actions, bool enable,
                                        const kcore::KtID& owner);
    // Forgets every registration made under owner; the actions keep the keys they carry.
    LORVEX_APP_API void UnregisterActions(const kcore::KtID& owner);
    // Forgets the registrations of every owner but the program-wide one.
    LORVEX_APP_API void ClearPanelActions();
    // Nothing to do: the keys follow the registrations as they are made.
    LORVEX_APP_API void Refresh();

    // Whether an action is registered under (owner, identifier).
    LORVEX_APP_API bool IsRegistered(const kcore::KtID& owner, std::int32_t shortcutId,
                                     const QAction* action) const;
    // The actions registered under the identifier, by every owner.
    LORVEX_APP_API QList<QAction*> Actions(std::int32_t shortcutId) const;
    // Every identifier the table gives keys or an empty entry.
    LORVEX_APP_API QList<std::int32_t> ShortcutIds() const;
    // The number of owners with registrations.
    LORVEX_APP_API int OwnerCount() const;

private slots:
    void SlotActionDestroyed(QObject* object);

private:
    // A user file that exists but is not well-formed leaves every identifier without keys: it is
    // not replaced by the built-in table. A shortcut whose id is not a whole decimal number is
    // skipped (and said on standard output); the others apply.
    void LoadSequences();
    void Forget(const QObject* action);

    struct Registration {
        kcore::KtID owner;
        std::int32_t shortcutId = 0;
    };
    QHash<std::int32_t, QList<QKeySequence>> m_sequences;
    QHash<kcore::KtID, QHash<std::int32_t, QAction*>> m_registrations;
    // Keyed by address: a destroyed action is no longer a QAction when it is forgotten.
    QHash<const QObject*, Registration> m_index;
};

// The identifiers of the built-in shortcut table (:/Data/XML/DefaultShortcuts.xml) that the
// program names; the table holds the others, and a user's table may hold any.
enum ShortcutId : std::int32_t {
    ShortcutTimelinePlayForwardsOrPause = 1007, // plays the viewer
    ShortcutPreviousFrame = 1100,
    ShortcutInOutToContents = 1106,
    ShortcutInOutToView = 1107,
    ShortcutNudgeRight = 1112, // moves the selected object right by one pixel
    ShortcutSequenceSelectionTool = 2005,
    ShortcutSequenceRippleTool = 2009,
    ShortcutSequenceRollTool = 2010,
    ShortcutSequenceTimeStretchTool = 2011,
    ShortcutViewerSelectionTool = 5000,
    ShortcutViewerHandTool = 5001,
    // The viewer's transport.
    ShortcutPlayForwardsOrPause = 5002,
    ShortcutPlayBackwards = 5003,
    ShortcutPause = 5004, // only ever pauses
    ShortcutPlayForwards = 5005,
    ShortcutViewerTextTool = 5006,
    ShortcutViewerRectangleMaskTool = 5007,
    ShortcutViewerEllipseMaskTool = 5008,
    ShortcutViewerFreehandMaskTool = 5009,
    ShortcutViewerOrbitTool = 5010,
    ShortcutMaskPointsLinear = 5024,
    ShortcutMaskPointsCurved = 5025,
};

} // namespace oxel::ui::common

#pragma once
// The five groups of a composite shot's actions, built once by its CompositionActions: each makes
// its actions under the actions object, gives the keyboard-reachable ones their shortcuts in the
// panel's scope, adds them to the panel, builds the submenus that belong to it and connects every
// action to the actions object. Only CompositionActions uses them.

#include <kcore/KtID.h>

#include <QAction>
#include <QActionGroup>
#include <QList>
#include <QMenu>

#include <memory>

namespace oxel::ui::common {
class ShortcutsController;
}

namespace oxel::ui::composition {

class CompositionActions;
class CompositionModel;

// What every set hands on: the actions made with the set.
struct ActionSetContext {
    std::shared_ptr<CompositionModel> model;
    QWidget* panel = nullptr;
    kcore::KtID scope;
    CompositionActions* owner = nullptr;
    common::ShortcutsController* shortcuts = nullptr;

    // An action under parent; registered under shortcutId (0: none) and added to the panel when asked.
    QAction* Make(const QString& text, const QIcon& icon, QObject* parent, int shortcutId,
                  bool toPanel) const;
    void Register(QAction* action, int shortcutId, bool toPanel) const;
};

struct AbstractActionSet {
    // The actions whose shortcuts are off while text is being edited.
    virtual QList<QAction*> SuspendedWhileTyping() const = 0;
    // The actions the panel reports and switches with its activity.
    virtual QList<QAction*> Actions() const = 0;

protected:
    ~AbstractActionSet() = default;
};

struct ToolActions : AbstractActionSet {
    explicit ToolActions(const ActionSetContext& context);
    QList<QAction*> SuspendedWhileTyping() const override { return {}; }
    QList<QAction*> Actions() const override { return {selection, hand, slice, snap}; }

    QActionGroup* group;
    QAction* selection;
    QAction* hand;
    QAction* slice;
    QAction* snap;
};

struct LayerActions : AbstractActionSet {
    explicit LayerActions(const ActionSetContext& context);
    ~LayerActions();
    QList<QAction*> SuspendedWhileTyping() const override;
    QList<QAction*> Actions() const override { return {makeCompositeShot, properties, openNewLayerMenu}; }
    // Offers "None" and the shot's layers (all but the one selected layer) as parents.
    void RebuildParentMenu(const std::shared_ptr<CompositionModel>& model,
                           const QList<kcore::KtID>& selected);

    QActionGroup* newLayerGroup;
    QAction* makeCompositeShot;
    QAction* properties;
    QAction* openNewLayerMenu;
    QAction* alignToPlayhead;
    QMenu newLayerMenu;
    QMenu dimensionMenu;
    QMenu transformMenu;
    QMenu optionsMenu;
    QMenu blendMenu;
    QMenu parentMenu;
    std::unique_ptr<QMenu> effectsMenu;
    QAction* noDimension;
    QAction* noBlend;
    QActionGroup* parentGroup;
    QAction* visible;
    QAction* motionBlur;
};

struct KeyFrameActions : AbstractActionSet {
    explicit KeyFrameActions(const ActionSetContext& context);
    QList<QAction*> SuspendedWhileTyping() const override { return {previous, next, toggle}; }
    QList<QAction*> Actions() const override;

    QAction* previous;
    QAction* next;
    QAction* toggle;
    QActionGroup* interpolationGroup;
    QMenu interpolationMenu;
};

struct OperationActions : AbstractActionSet {
    explicit OperationActions(const ActionSetContext& context);
    QList<QAction*> SuspendedWhileTyping() const override { return Actions(); }
    QList<QAction*> Actions() const override;

    QAction* cut;
    QAction* copy;
    QAction* paste;
    QAction* duplicate;
    QAction* rename;
    QAction* reset;
    QAction* remove;
    QAction* selectAll;
    QActionGroup* moveGroup;
};

struct PresetActions : AbstractActionSet {
    explicit PresetActions(const ActionSetContext& context);
    QList<QAction*> SuspendedWhileTyping() const override { return {}; }
    QList<QAction*> Actions() const override { return {createPreset, create3DPreset}; }

    QAction* createPreset;
    QAction* create3DPreset;
};

} // namespace oxel::ui::composition

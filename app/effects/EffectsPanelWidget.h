#pragma once
// The effects panel's content: a search field, the sort direction, the effects tree and a footer
// with the show filter and the count of what it lets through. The direction and the filter live in
// the open project's metadata (5400, 5401 under the project's identifier), so they are saved with
// it; a change travels as a panel-state notification of the effects model, which every observer of
// the model applies. Not undoable.

#include <effects/EffectsModel.h>
#include <settings/LorvexAppApi.h>

#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>

class QAction;
class QActionGroup;

namespace oxel::ui::common {
class Button;
class RoundedLabel;
class SearchLineEdit;
} // namespace oxel::ui::common

namespace oxel::ui::effects {

class EffectsTreeWidget;

class EffectsPanelWidget : public QWidget, public EffectsModelObserver {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::effects::EffectsModelObserver)

public:
    LORVEX_APP_API explicit EffectsPanelWidget(const EffectsModelPtr& model, QWidget* parent = nullptr);
    // Takes its own and its tree's registrations off the model, and nobody else's.
    ~EffectsPanelWidget() override;

    EffectsModelPtr GetModel() const;
    LORVEX_APP_API void SetPanelActive(bool active);
    LORVEX_APP_API bool IsPanelActive() const;
    // The tree's actions, then the panel's own.
    LORVEX_APP_API QList<QAction*> Actions() const;

    LORVEX_APP_API EffectsTreeWidget* Tree() const;
    LORVEX_APP_API common::SearchLineEdit* SearchField() const;
    LORVEX_APP_API common::Button* ArrangeByButton() const;
    LORVEX_APP_API common::Button* DirectionButton() const;
    LORVEX_APP_API common::Button* ShowButton() const;
    LORVEX_APP_API common::RoundedLabel* CountLabel() const;
    // By ResourceShow value, 0 to 7.
    LORVEX_APP_API QList<QAction*> ShowActions() const;

    using EffectsModelObserver::OnDataChanged;
    void OnDataChanged(const common::CommonModel::Notification& notification) override;

public slots:
    void SlotSearchTextChanged(const QString& text);
    void SlotArrangeDirectionClicked();
    void SlotResourceShowActionTriggered(QAction* action);
    void SlotPresetsReloaded();

private:
    void Notify(common::DataField field);
    void UpdateCount();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::effects

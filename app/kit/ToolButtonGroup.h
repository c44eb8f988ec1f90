#pragma once
// A row or column of tool buttons, one for each action of an action group, each mirroring its
// action's state and triggering it. Neighbouring buttons share their one-pixel edge when the
// spacing is 0. The mode selectors of the tool panels are made of it.

#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <memory>

class QAction;
class QActionGroup;

namespace oxel::ui::common {

class ToolButton;

class LORVEX_APP_API ToolButtonGroup : public QWidget {
    Q_OBJECT

public:
    // orientation: Qt::Horizontal (1) for a row, anything else a column. borderSides: the
    // ToolButton sides (1 left, 2 right, 4 top, 8 bottom) each button draws.
    ToolButtonGroup(int orientation, int borderSides, bool exclusive, int spacing, QWidget* parent = nullptr);
    ~ToolButtonGroup() override;

    void AddActions(QActionGroup* actions);
    // Every button off, and auto-exclusive afterwards.
    void UncheckAll();
    QList<ToolButton*> Buttons() const;

private:
    void AddAction(QAction* action);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common

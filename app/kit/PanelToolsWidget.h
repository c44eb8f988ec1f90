#pragma once
// A panel's row of tools, which collapses into one overflow button (whose menu the panel fills with
// the tools' actions) when the tab bar showing it runs out of room.

#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <memory>

class QMenu;

namespace oxel::ui::common {

class ToolButton;

class LORVEX_APP_API PanelToolsWidget : public QWidget {
    Q_OBJECT

public:
    explicit PanelToolsWidget(QWidget* parent = nullptr);
    ~PanelToolsWidget() override;

    void AddTool(QWidget* tool);
    // The width the tools need (their layout's size hint).
    int ToolsWidth() const;
    void SetOverflowMenu(QMenu* menu);
    // Shows the overflow button and hides the tools (true), or the reverse. False when the widget
    // already is in the asked state.
    bool ShowOverflow(bool overflow);

    QWidget* ToolsContainer() const;
    ToolButton* OverflowButton() const;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common

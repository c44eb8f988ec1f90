#pragma once
// The 55-pixel strip along the top of the main window: the logo, the quick buttons (file menu,
// save, undo, redo, workspace menu), the five screen tabs and the window buttons. It is also the
// window's title bar: dragging it or a tab moves the window, a double click maximises or restores
// it. A tab records the wanted screen in the window-system model; the main window switches.

#include <docking/WindowSystemModel.h>
#include <model/ScreenType.h>
#include <panels/EffectsPanelManager.h>
#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <memory>

class QAction;

namespace oxel::ui {

namespace common {
class WindowStateButton;
}
class RibbonButton;
class RibbonFileButton;

class LORVEX_APP_API RibbonBar : public QWidget, public WindowSystemModelObserver {
    Q_OBJECT

public:
    explicit RibbonBar(QWidget* parent);
    ~RibbonBar() override;

    // Checks the screen's tab; the workspace, undo and redo buttons and the undo and redo keys are
    // live on the effects screen only.
    void UpdateForScreen(common::ScreenType screen);
    void SetScreenEnabled(common::ScreenType screen, bool enabled);
    bool IsScreenEnabled(common::ScreenType screen) const;
    // The effects screen's panels, which the workspace menu lists; null clears it.
    void SetPanelManager(const EffectsPanelManagerPtr& manager);

    RibbonButton* Tab(common::ScreenType screen) const;
    RibbonFileButton* FileButton() const;
    RibbonFileButton* SaveButton() const;
    RibbonFileButton* UndoButton() const;
    RibbonFileButton* RedoButton() const;
    RibbonFileButton* WorkspaceButton() const;
    common::WindowStateButton* MinimizeButton() const;
    common::WindowStateButton* MaximizeButton() const;
    common::WindowStateButton* CloseButton() const;
    QAction* UndoAction() const;
    QAction* RedoAction() const;
    QAction* ScreenAction(common::ScreenType screen) const;

    void OnDataChanged(const common::CommonModel::Notification& notification) override;

signals:
    void SignalSaveProject();
    void SignalCloseApplication();

public slots:
    void SlotWindowStateChanged();
    void SlotSetScreen(common::ScreenType screen);
    void SlotActionScreen();
    void SlotShowFileMenu();
    void SlotShowWorkspaceMenu();
    void SlotUndoTextChanged(const QString& text);
    void SlotRedoTextChanged(const QString& text);
    void SlotLogoClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Puts a pop-up menu of the main window just inside the button's bottom-left corner.
    void PlaceMenu(QWidget* button, QWidget* menu);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui

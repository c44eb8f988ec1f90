#pragma once
// The application-wide event filter, installed on the application at start-up: it closes the main
// window's two pop-up menus when the user clicks elsewhere or presses Escape, asks for a panel to
// become active when the keyboard focus enters it, brings the media panel forward when files are
// dragged in over the effects screen, and tells the signal hub when the application is activated
// or deactivated.

#include <settings/LorvexAppApi.h>

#include <QObject>

class QWidget;

namespace oxel::ui {

class EventFilter : public QObject {
    Q_OBJECT

public:
    LORVEX_APP_API EventFilter();
    LORVEX_APP_API ~EventFilter() override;

    LORVEX_APP_API bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A press on the pop-up's own button closes it and is consumed; a press outside the pop-up
    // closes it.
    bool FilterPopupPress(QWidget* popup, const QString& buttonName, QObject* watched, QEvent* event);
};

} // namespace oxel::ui

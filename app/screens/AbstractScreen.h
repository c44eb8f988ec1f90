#pragma once
// The base of the five screens of the main window: what the window may ask of a screen (its type,
// the program's window messages, a call when it becomes visible, whether it may be left, and its
// part of the project file), and the identifier by which the window keys its stacked screens.

#include <docking/WindowSystemModel.h>
#include <model/KtIDMetaType.h>
#include <model/ScreenType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QString>
#include <QWidget>

#include <cstdint>

namespace oxel::ui {

// "home", "project", "effects", "export", "help"; empty for any other value.
LORVEX_APP_API QString ScreenTypeName(int screenType);

class LORVEX_APP_API AbstractScreen : public QWidget, public WindowSystemModelObserver {
    Q_OBJECT

public:
    explicit AbstractScreen(QWidget* parent);
    ~AbstractScreen() override;

    const kcore::KtID& ScreenId() const;

    virtual common::ScreenType GetScreenType() const = 0;
    // A program window message from 0x400 up (the effects and export screens hear them).
    virtual void HandleNotification(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // Called each time the screen is about to become the visible one.
    virtual void Activated();
    // False keeps the screen; the screen has told the user why.
    virtual bool CanLeave();
    virtual void LoadXml(const QString& xml);
    virtual QString SaveXml();

private:
    const kcore::KtID m_screenId;
};

} // namespace oxel::ui

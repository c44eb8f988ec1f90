#pragma once
// The action of shortcuts that are held down, such as the arrow-key nudges of the panels: while the
// key is down its auto-repeat keeps triggering the action, every other shortcut is blocked, and
// the action's widget holds the keyboard; when the key is let go SignalKeyReleased() is emitted
// once, on which the panel commits the whole change as one undo step. The hold also ends, with
// the signal, when the application or the widget's window is deactivated, the widget loses the
// focus, or the action or the widget goes away, so that a lost release never leaves the keyboard
// grabbed. The widget is the first one the action was added to. GUI thread only.

#include <settings/LorvexAppApi.h>

#include <QAction>
#include <QIcon>
#include <QPointer>
#include <QString>

class QWidget;

namespace oxel::ui::common {

class LORVEX_APP_API Action : public QAction {
    Q_OBJECT

public:
    explicit Action(QObject* parent = nullptr);
    Action(const QString& text, QObject* parent = nullptr);
    Action(const QIcon& icon, const QString& text, QObject* parent = nullptr);
    ~Action() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void SignalKeyReleased();

public slots:
    // Starts the hold unless it is under way; every trigger, auto-repeats included, comes here.
    void SlotTriggered();

private:
    QWidget* Widget() const;
    void EndHold();

    // The widget that holds the keyboard for the hold under way; null while idle.
    QPointer<QWidget> m_holder;
    bool m_holding = false;
};

} // namespace oxel::ui::common

#include <kit/Action.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QShortcutEvent>
#include <QWidget>

namespace oxel::ui::common {

namespace {

Q_LOGGING_CATEGORY(lcHeldKey, "lorvex.common.heldkey", QtWarningMsg)

} // namespace

Action::Action(QObject* parent) : QAction(parent) {
    connect(this, &QAction::triggered, this, &Action::SlotTriggered);
}

Action::Action(const QString& text, QObject* parent) : QAction(text, parent) {
    connect(this, &QAction::triggered, this, &Action::SlotTriggered);
}

Action::Action(const QIcon& icon, const QString& text, QObject* parent) : QAction(icon, text, parent) {
    connect(this, &QAction::triggered, this, &Action::SlotTriggered);
}

Action::~Action() {
    EndHold();
}

QWidget* Action::Widget() const {
    for (QObject* object : associatedObjects())
        if (auto* widget = qobject_cast<QWidget*>(object))
            return widget;
    return nullptr;
}

void Action::SlotTriggered() {
    if (shortcuts().isEmpty())
        return;
    QWidget* widget = Widget();
    if (widget == nullptr || QWidget::keyboardGrabber() == widget)
        return;
    if (!m_holding)
        qApp->installEventFilter(this);
    qCDebug(lcHeldKey) << "grabbing keyboard";
    m_holding = true;
    m_holder = widget;
    // A widget that goes away mid-hold takes its grab along; the panel still has to commit.
    connect(widget, &QObject::destroyed, this, &Action::EndHold, Qt::UniqueConnection);
    widget->grabKeyboard();
}

void Action::EndHold() {
    if (!m_holding)
        return;
    m_holding = false;
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    if (m_holder) {
        disconnect(m_holder.data(), &QObject::destroyed, this, &Action::EndHold);
        if (QWidget::keyboardGrabber() == m_holder)
            m_holder->releaseKeyboard();
    }
    m_holder = nullptr;
    emit SignalKeyReleased();
}

bool Action::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyRelease: {
        // Another grab (a menu, a drag) may hold the keyboard: the hold waits for a release that
        // reaches this action's widget again.
        QWidget* widget = Widget();
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && widget != nullptr &&
            QWidget::keyboardGrabber() == widget)
            EndHold();
        break;
    }
    case QEvent::Shortcut: {
        const QString pressed =
            static_cast<QShortcutEvent*>(event)->key().toString(QKeySequence::PortableText);
        for (const QKeySequence& own : shortcuts())
            if (own.toString(QKeySequence::PortableText) == pressed)
                return QAction::eventFilter(watched, event);
        qCDebug(lcHeldKey) << "Blocking";
        event->accept();
        return true;
    }
    // The release of the held key never arrives once the user is elsewhere.
    case QEvent::ApplicationDeactivate:
        EndHold();
        break;
    case QEvent::WindowDeactivate:
        if (m_holder && watched == m_holder->window())
            EndHold();
        break;
    case QEvent::FocusOut:
        if (m_holder && watched == m_holder)
            EndHold();
        break;
    default:
        break;
    }
    return QAction::eventFilter(watched, event);
}

} // namespace oxel::ui::common

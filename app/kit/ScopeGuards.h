#pragma once
// Scope guards that hold a widget's signals or repaints for the length of a block. Each puts back
// the state it found: a guard nested in another, or over an object that was already blocked,
// leaves it blocked when it ends, so that an inner update cannot re-enable signals that an outer
// one (a control setting its children, a tree applying the model's selection) still relies on.

#include <settings/LorvexAppApi.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <initializer_list>

namespace oxel::ui::common {

class SignalBlocker {
public:
    LORVEX_APP_API explicit SignalBlocker(QObject* object);
    LORVEX_APP_API SignalBlocker(std::initializer_list<QObject*> objects);
    // Restores the objects in the reverse order of their blocking; objects deleted meanwhile are
    // skipped.
    LORVEX_APP_API ~SignalBlocker();
    LORVEX_APP_API SignalBlocker(const SignalBlocker&) = delete;
    SignalBlocker& operator=(const SignalBlocker&) = delete;

private:
    void Add(QObject* object);

    struct Entry {
        QPointer<QObject> object;
        bool wasBlocked;
    };
    QList<Entry> m_entries;
};

class UpdatesBlocker {
public:
    LORVEX_APP_API explicit UpdatesBlocker(QWidget* widget);
    LORVEX_APP_API ~UpdatesBlocker();
    LORVEX_APP_API UpdatesBlocker(const UpdatesBlocker&) = delete;
    UpdatesBlocker& operator=(const UpdatesBlocker&) = delete;

private:
    QPointer<QWidget> m_widget;
    bool m_holds;
};

} // namespace oxel::ui::common

#pragma once
// What the tests of the settings dialogs share: a dialog shown on the X server and made active,
// typing into a field and leaving it (Tab) or pressing Return as the user would, choosing an entry
// of a list with the keyboard, and a recorder of the one SignalFinished a dialog may emit, which
// also notes whether the window had closed by then.

#include "WidgetTestSupport.h"

#include <kcore/KtID.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <vector>

namespace dialogtest {

// Shows the dialog where the test windows live and waits until the server has exposed it.
inline ::testing::AssertionResult Show(QWidget& dialog) {
    dialog.move(300, 200);
    return kittest::ShowExposed(dialog);
}

// Gives the field the focus, replaces its text by typing and ends with the key: Tab leaves the
// field (its editing finishes on focus-out), Return finishes it where it is. With an empty text
// the field is emptied with Backspace.
inline ::testing::AssertionResult Type(QWidget& window, QLineEdit* field, const QString& text,
                                       Qt::Key end = Qt::Key_Tab) {
    return kittest::WhileActive(window, [&]() -> ::testing::AssertionResult {
        field->setFocus(Qt::OtherFocusReason);
        if (!kittest::WaitFor([&] { return field->hasFocus(); }))
            return ::testing::AssertionFailure() << "the field never took the focus";
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        if (!text.isEmpty())
            QTest::keyClicks(field, text);
        if (end != Qt::Key_unknown)
            QTest::keyClick(field, end);
        if (end == Qt::Key_Tab && field->hasFocus())
            return ::testing::AssertionFailure() << "the focus stayed in the field";
        return ::testing::AssertionSuccess();
    });
}

// Types without finishing: what the field shows while the user is still typing.
inline ::testing::AssertionResult TypeOnly(QWidget& window, QLineEdit* field, const QString& text) {
    return Type(window, field, text, Qt::Key_unknown);
}

// Picks the entry of a list as a click on it in the popup would.
inline void Choose(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Records every emission of a dialog's SignalFinished together with whether the dialog was still
// visible when it came.
template <class Record> struct Finished {
    std::vector<Record> records;
    std::vector<kcore::KtID> ids; // for the signals that carry the asset's identifier
    std::vector<bool> dialogVisible;

    template <class Dialog, class... Args> void Watch(Dialog* dialog, void (Dialog::*signal)(Args...)) {
        QPointer<Dialog> watched(dialog);
        QObject::connect(dialog, signal, [this, watched](Args... args) {
            (Take(args), ...);
            dialogVisible.push_back(watched && watched->isVisible());
        });
    }
    template <class Arg> void Take(const Arg& arg) {
        if constexpr (std::is_same_v<std::decay_t<Arg>, kcore::KtID>)
            ids.push_back(arg);
        else
            records.push_back(arg);
    }
};

} // namespace dialogtest

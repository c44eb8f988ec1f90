#pragma once
// The one way the application core shows a message box: the display name as caption, one OK
// button, and the text also on standard error, prefixed by the display name, so that a start-up
// that ends before any window can be shown still says why. Before the application object exists
// (or without a widget application) only standard error gets it. Tests install a handler, which
// receives the same arguments and shows nothing.

#include <settings/LorvexAppApi.h>

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace oxel::ui::common {

using ApplicationMessageHandler =
    std::function<void(QMessageBox::Icon icon, QWidget* parent, const QString& text)>;

LORVEX_APP_API void ShowApplicationMessage(QMessageBox::Icon icon, QWidget* parent, const QString& text);

// Replaces the boxes (an empty handler brings them back).
LORVEX_APP_API void SetApplicationMessageHandler(ApplicationMessageHandler handler);

} // namespace oxel::ui::common

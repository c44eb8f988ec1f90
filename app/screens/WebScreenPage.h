#pragma once
// The one web page that fills the home and help screens: made with the application's web control,
// laid out alone without margins, and announced to the web control (and its end likewise).

#include <QString>

class QWidget;

namespace oxel::ui {

namespace common {
class WebViewWidget;
}

common::WebViewWidget* AddWebScreenPage(QWidget* screen, const QString& pageName);
void RemoveWebScreenPage(const QString& pageName);

} // namespace oxel::ui

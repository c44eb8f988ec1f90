/*
 * Writes each message to standard error first, then passes it to the installed handler or, without
 * one, to the current user prompts as a message box.
 */
#include <model/ApplicationMessage.h>

#include <model/UserPrompts.h>

#include <identity/ProgramIdentity.h>

#include <QApplication>

#include <cstdio>

namespace oxel::ui::common {
namespace {

// Built on first use, so it is ready even when a static initialiser elsewhere installs a handler
// or shows a message.
ApplicationMessageHandler& Handler() {
    static ApplicationMessageHandler handler;
    return handler;
}

} // namespace

void ShowApplicationMessage(QMessageBox::Icon icon, QWidget* parent, const QString& text) {
    const QByteArray line = QByteArray(identity::kDisplayName) + ": " + text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
    if (Handler()) {
        Handler()(icon, parent, text);
        return;
    }
    // Also true when no application object exists, since casting null gives null; the text is
    // already on standard error by then.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    MessageBoxRequest request;
    request.icon = icon;
    request.title = PromptTitle();
    request.text = text;
    UserPrompts::Current().MessageBox(parent, request);
}

void SetApplicationMessageHandler(ApplicationMessageHandler handler) {
    Handler() = std::move(handler);
}

} // namespace oxel::ui::common

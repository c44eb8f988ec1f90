#include <web/WebScriptObject.h>

#include <QEvent>

namespace oxel::ui::common {

WebScriptObject::WebScriptObject(QObject* parent) : QObject(parent) {}

WebScriptObject::~WebScriptObject() = default;

bool WebScriptObject::event(QEvent* event) {
    // deleteLater is the only road to a deferred delete, and the program never takes it for these.
    if (event->type() == QEvent::DeferredDelete) {
        event->accept();
        return true;
    }
    return QObject::event(event);
}

} // namespace oxel::ui::common

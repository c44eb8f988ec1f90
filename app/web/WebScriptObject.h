#pragma once
// The base of every object that web pages reach through the script channel. The channel shows a
// page every public slot, QObject's own deleteLater among them, and the page may come from the
// network: a request to delete such an object is ignored, so only the program ends its life (by
// deleting it or its parent).

#include <QObject>

namespace oxel::ui::common {

class WebScriptObject : public QObject {
    Q_OBJECT

public:
    explicit WebScriptObject(QObject* parent = nullptr);
    ~WebScriptObject() override;

protected:
    bool event(QEvent* event) override;
};

} // namespace oxel::ui::common

#pragma once
// The application-wide event filter, installed on the application at start-up: the one place that
// sees every event before its receiver. It lets every event pass.

#include <QObject>

namespace oxel::ui {

class EventFilter : public QObject {
    Q_OBJECT

public:
    EventFilter();
    ~EventFilter() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace oxel::ui

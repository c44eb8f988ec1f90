#include "EventFilter.h"

namespace oxel::ui {

EventFilter::EventFilter() : QObject(nullptr) {}

EventFilter::~EventFilter() = default;

bool EventFilter::eventFilter(QObject* watched, QEvent* event) {
    return QObject::eventFilter(watched, event);
}

} // namespace oxel::ui

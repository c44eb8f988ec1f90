#include <project/TrackingActiveObject.h>

#include "tracking/TrackingWorker.h"

#include <utility>

namespace oxel::project {

struct TrackingActiveObject::TrackingActiveObject_Impl {
    TrackingActiveObject_Impl(ProgressCallback progress, FinishCallback finish, ReportDelivery delivery)
        : worker(std::move(progress), std::move(finish), delivery) {}
    TrackingWorker worker;
};

TrackingActiveObject::TrackingActiveObject(ProgressCallback progress, FinishCallback finish,
                                           ReportDelivery delivery)
    : impl_(std::make_unique<TrackingActiveObject_Impl>(std::move(progress), std::move(finish), delivery)) {}

TrackingActiveObject::~TrackingActiveObject() = default;

void TrackingActiveObject::Stop() {
    impl_->worker.Stop();
}

} // namespace oxel::project

/*
 * Runs posted jobs on one thread until a stop reaches it. PostStop's job sets stopFlag_ after the
 * jobs queued before it, while RequestStop's event ends the loop ahead of whatever is still
 * queued.
 */
#include "Executor.h"

#include <QDebug>

#include <chrono>
#include <exception>

namespace oxel::vimra {

Executor::Executor() : thread_([this] { Run(); }) {}

Executor::~Executor() {
    if (thread_.joinable()) {
        PostStop();
        thread_.join();
    }
    queue_.clear();
}

void Executor::Post(Job job) {
    queue_.push(std::move(job));
    wake_.Set();
}

void Executor::PostStop() {
    Post([this] { stopFlag_ = true; });
}

void Executor::RequestStop() {
    stop_.Set();
    wake_.Set();
}

void Executor::Join() {
    RequestStop();
    if (thread_.joinable()) {
        PostStop();
        thread_.join();
    }
}

void Executor::RunGuarded(const Job& job) {
    try {
        job();
    } catch (const std::exception& e) {
        qWarning("Audio cache job failed: %s", e.what());
    } catch (...) {
        qWarning("Audio cache job failed");
    }
}

void Executor::Run() {
    while (!stopFlag_) {
        if (stop_.WaitFor(std::chrono::milliseconds(1)))
            break;
        Job job;
        if (queue_.try_pop(job)) {
            RunGuarded(job);
            continue;
        }
        // Post pushes before it sets the event, so a job arriving between the failed pop and this
        // wait leaves the event set and the wait returns at once.
        wake_.Wait();
    }
}

} // namespace oxel::vimra

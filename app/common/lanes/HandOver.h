#pragma once
// Work handed to the thread of a QObject, to run there later: what
// QMetaObject::invokeMethod(context, work, Qt::QueuedConnection) does, from any thread. Qt passes the
// work over through its own locks, inside its libraries, which ThreadSanitizer does not see: under
// the sanitizer the hand-over is stated here, so that the work's captures and its slot object,
// written before the post and read and freed after it, are not taken for a race, while anything
// the work and the poster touch without a hand-over still is. Nothing more in other builds.

#include <QMetaObject>
#include <QObject>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define LORVEX_HAND_OVER_STATED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LORVEX_HAND_OVER_STATED 1
#endif
#endif

#if defined(LORVEX_HAND_OVER_STATED)
#include <sanitizer/tsan_interface.h>
#endif

namespace oxel::ui::common {

#if defined(LORVEX_HAND_OVER_STATED)

namespace detail {

// Qt moves the work into the slot object it posts; each move releases on the new home's address
// once it is written, and the call acquires on its own address before it reads anything of it.
// The slot object is freed by whichever thread lets go of it last, the poster's among them (when the
// call has run before the post returns): the call releases once it is done with the captures, and
// the destruction acquires before it frees them.
template <typename Work> class StatedWork {
public:
    explicit StatedWork(Work work) : m_work(std::move(work)) { __tsan_release(this); }
    StatedWork(StatedWork&& other) : m_work(std::move(other.m_work)) { __tsan_release(this); }
    StatedWork(const StatedWork&) = delete;
    StatedWork& operator=(const StatedWork&) = delete;
    StatedWork& operator=(StatedWork&&) = delete;
    ~StatedWork() { __tsan_acquire(this); }

    void operator()() {
        __tsan_acquire(this);
        m_work();
        __tsan_release(this);
    }

private:
    Work m_work;
};

} // namespace detail

template <typename Work> void HandOver(QObject* context, Work work) {
    QMetaObject::invokeMethod(context, detail::StatedWork<Work>(std::move(work)), Qt::QueuedConnection);
}

#else

template <typename Work> void HandOver(QObject* context, Work work) {
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

#endif

} // namespace oxel::ui::common

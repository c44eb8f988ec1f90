#pragma once
// Locks of the document model and the media library.

#include <mutex>

namespace kcore::thread {

// An abstract lock; holders see only Lock and Unlock.
class KtLockTypeBase {
public:
    virtual ~KtLockTypeBase() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// A recursive lock: the holding thread may lock again and must unlock as often.
class KtCriticalSection final : public KtLockTypeBase {
public:
    KtCriticalSection() = default;
    KtCriticalSection(const KtCriticalSection&) = delete;
    KtCriticalSection& operator=(const KtCriticalSection&) = delete;

    void Lock() override { mutex_.lock(); }
    void Unlock() override { mutex_.unlock(); }
    bool TryLock() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a lock for the lifetime of a block, released on every way out, exceptions included.
class KtScopedLock {
public:
    explicit KtScopedLock(KtLockTypeBase& lock) : lock_(&lock) { lock_->Lock(); }
    explicit KtScopedLock(KtLockTypeBase* lock) : lock_(lock) { lock_->Lock(); }
    ~KtScopedLock() { lock_->Unlock(); }
    KtScopedLock(const KtScopedLock&) = delete;
    KtScopedLock& operator=(const KtScopedLock&) = delete;

private:
    KtLockTypeBase* lock_;
};

} // namespace kcore::thread

#pragma once
// One opened media reader, shared by the media manager's cache, every media asset made from its
// path and every stream read from it. The reader is released when the last holder lets go, and
// its lock keeps two threads (two assets, or an asset and the manager) out of it at once.
// Lock order: a media asset's own lock first, then this one.

#include <kcore/thread/KtCriticalSection.h>
#include <media/KtAbstractMediaFile.h>

#include <functional>
#include <memory>

namespace oxel::project {

class SharedMediaFile {
public:
    using Release = std::function<int(kstw::media::KtAbstractMediaFile*)>;
    using Reopen = std::function<std::shared_ptr<SharedMediaFile>()>;

    SharedMediaFile(kstw::media::KtAbstractMediaFile* file, Release release)
        : file_(file), release_(std::move(release)) {}
    ~SharedMediaFile() { release_(file_); }
    SharedMediaFile(const SharedMediaFile&) = delete;
    SharedMediaFile& operator=(const SharedMediaFile&) = delete;

    // How to open the same file again as a reader of its own; set by whoever opened this one.
    void SetReopen(Reopen reopen) { reopen_ = std::move(reopen); }
    // A fresh reader of the same file, opened; null when it cannot be opened or none was set.
    std::shared_ptr<SharedMediaFile> OpenAgain() const { return reopen_ ? reopen_() : nullptr; }

    // Use only while holding Lock().
    kstw::media::KtAbstractMediaFile* File() const { return file_; }
    kcore::thread::KtCriticalSection& Lock() const { return lock_; }

    // The first stream of that type (0 audio, 1 video), taken under the lock.
    template <typename Stream> std::shared_ptr<Stream> Find(int type) const {
        kcore::thread::KtScopedLock guard(lock_);
        return std::dynamic_pointer_cast<Stream>(file_->FindStream(type));
    }

    // The assets sharing a reader each keep it awake: it sleeps when the last awake one sleeps, so
    // one asset's sleep never takes the frames away from another that is still in use.
    void Attach() {
        kcore::thread::KtScopedLock guard(lock_);
        ++awakeUsers_;
    }
    // An awake asset that lets go of the reader without sleeping it (destroyed or relinked).
    void Detach() {
        kcore::thread::KtScopedLock guard(lock_);
        --awakeUsers_;
    }
    void SleepUser() {
        kcore::thread::KtScopedLock guard(lock_);
        if (--awakeUsers_ <= 0) {
            awakeUsers_ = 0;
            file_->Sleep();
        }
    }
    // The reader's Wake result: kMediaNotSleeping when another user kept it awake.
    int WakeUser(bool wasAsleep) {
        kcore::thread::KtScopedLock guard(lock_);
        if (wasAsleep)
            ++awakeUsers_;
        return file_->Wake();
    }

private:
    kstw::media::KtAbstractMediaFile* file_;
    Release release_;
    Reopen reopen_;
    mutable kcore::thread::KtCriticalSection lock_;
    int awakeUsers_ = 0;
};

using SharedMediaFilePtr = std::shared_ptr<SharedMediaFile>;

} // namespace oxel::project

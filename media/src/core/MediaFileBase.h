#pragma once
// The state every file reader shares: status, sleeping mark, stream list and path, with the
// operations that need nothing else. A reader implements Open and Close (Close calls ResetState);
// Sleep and Wake follow from them unless the reader has rules of its own.

#include <media/KtAbstractMediaFile.h>
#include <media/KtMediaResult.h>

#include <string>

namespace kstw::media {

class MediaFileBase : public KtAbstractMediaFile {
public:
    const std::wstring& FileName() const override { return path_; }
    KtMediaStreamList& Streams() override { return streams_; }
    const KtMediaStreamList& Streams() const override { return streams_; }
    KtMediaStreamPtr FindStream(int type) const override;
    int Status() const override { return status_; }

    // When not sleeping: Close, then mark the reader sleeping.
    void Sleep() override;
    // kMediaNotSleeping when not sleeping; otherwise Open, clear the mark and return Status.
    int Wake() override;

    bool IsSleeping() const { return sleeping_; }

protected:
    explicit MediaFileBase(std::wstring path) : path_(std::move(path)) {}

    // What Close does to the shared state: empty stream list, not sleeping, status kMediaClosed.
    void ResetState();
    void SetStatus(int status) { status_ = status; }
    void SetSleeping(bool sleeping) { sleeping_ = sleeping; }
    void AddStream(KtMediaStreamPtr stream) { streams_.push_back(std::move(stream)); }

private:
    std::wstring path_;
    int status_ = kMediaClosed;
    bool sleeping_ = false;
    KtMediaStreamList streams_;
};

} // namespace kstw::media

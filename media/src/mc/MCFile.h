#pragma once
// The reader of MPEG program and transport streams, MP4, MXF and the other files of the codec-SDK
// group of names, and the first choice for .mov and .dv names. It offers at most one video and one
// audio stream. One demultiplexer/decoder instance is shared by the file and its streams and used
// under one lock, which the streams share as well (the idle release runs on a timer thread).

#include "core/MediaFileBase.h"
#include <codecsdk/MCImporter.h>

#include <kcore/thread/KtCriticalSection.h>

#include <memory>
#include <string>

namespace kstw::media {

using codecsdk::MCContainer;
using codecsdk::MCImporter;

class MCFile final : public MediaFileBase {
public:
    // Records the path and fixes, from the library's importer mode, whether the input is treated
    // as a transport stream: mode 1 always; mode 3 for .mts and .m2ts names; otherwise never.
    explicit MCFile(const std::wstring& path);
    ~MCFile() override;

    // Under the lock: 0 while no file is open; else the kind of container Open found (4 to 10).
    int Type() const override;
    void Open() override;
    void Close() override;
    void Sleep() override;
    int Wake() override;

    bool TransportStreamInput() const { return transportStream_; }

    // The reader's Type for a container kind of the importer.
    static int TypeOfContainer(MCContainer container);

    // The lock the file shares with its streams and their idle release.
    const std::shared_ptr<kcore::thread::KtCriticalSection>& SharedLock() const { return lock_; }

private:
    std::shared_ptr<kcore::thread::KtCriticalSection> lock_;
    // Made afresh by each Open, so that streams kept from an earlier Open stay closed.
    std::shared_ptr<MCImporter> importer_;
    bool transportStream_;
    bool opened_ = false;
    int containerType_ = FileTypeNone;
};

} // namespace kstw::media

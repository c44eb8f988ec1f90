#include "mc/MCFile.h"

#include "core/LibrarySettings.h"
#include "shim/MediaPaths.h"

namespace kstw::media {

using kcore::thread::KtScopedLock;

namespace {

bool TreatAsTransportStream(const std::wstring& path) {
    switch (settings::ImporterMode()) {
    case 1:
        return true;
    case 3: {
        if (path.find(L'.') == std::wstring::npos)
            return false;
        const std::wstring_view extension = shim::PathExtension(path);
        return shim::EqualsIgnoreCase(extension, "MTS") || shim::EqualsIgnoreCase(extension, "M2TS");
    }
    default:
        return false;
    }
}

} // namespace

MCFile::MCFile(const std::wstring& path)
    : MediaFileBase(path), lock_(std::make_shared<kcore::thread::KtCriticalSection>()),
      transportStream_(TreatAsTransportStream(path)) {}

MCFile::~MCFile() {
    Close();
}

int MCFile::Type() const {
    KtScopedLock hold(*lock_);
    return opened_ ? containerType_ : FileTypeNone;
}

void MCFile::Open() {
    KtScopedLock hold(*lock_);
    Close();
    // Reading through the demultiplexer is not part of this build yet: no stream can be made.
    SetStatus(kMediaUnsupported);
}

void MCFile::Close() {
    KtScopedLock hold(*lock_);
    opened_ = false;
    ResetState();
}

void MCFile::Sleep() {
    KtScopedLock hold(*lock_);
    MediaFileBase::Sleep();
}

int MCFile::Wake() {
    KtScopedLock hold(*lock_);
    return MediaFileBase::Wake();
}

} // namespace kstw::media

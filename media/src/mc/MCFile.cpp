/*
 * Opens a path with a fresh importer and wraps the video and audio it describes in stream objects
 * that share that importer and one lock. Open closes the previous state first and reports its
 * outcome through SetStatus, also when a standard exception is thrown. Close shuts the importer
 * itself, not just this object's reference, which is how streams still held elsewhere learn of it.
 */
#include "mc/MCFile.h"

#include "core/LibrarySettings.h"
#include "mc/MCAudioStream.h"
#include "mc/MCVideoStream.h"
#include "shim/MediaPaths.h"

namespace kstw::media {

using namespace codecsdk;

using kcore::thread::KtScopedLock;

namespace {

bool TreatAsTransportStream(const std::wstring& path) {
    switch (settings::ImporterMode()) {
    case 1:
        return true;
    // The name alone decides, without regard to case: clip.m2ts and clip.TS give true, clip.mpg
    // gives false.
    case 3: {
        if (path.find(L'.') == std::wstring::npos)
            return false;
        const std::wstring_view extension = shim::PathExtension(path);
        return shim::EqualsIgnoreCase(extension, "MTS") || shim::EqualsIgnoreCase(extension, "M2TS") ||
               shim::EqualsIgnoreCase(extension, "TS");
    }
    default:
        return false;
    }
}

} // namespace

// The importer mode is read once here; changing it later does not affect this object, even when it
// is opened again.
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

int MCFile::TypeOfContainer(MCContainer container) {
    switch (container) {
    case MCContainer::Elementary:
        return 5;
    case MCContainer::MPEG1System:
        return 6;
    case MCContainer::MPEG2Program:
        return 7;
    case MCContainer::Transport:
        return 8;
    case MCContainer::ISOMedia:
        return 4;
    // Both DV kinds share one number; the video stream tells them apart by asking the importer for
    // its container.
    case MCContainer::DV:
    case MCContainer::DVCPRO:
        return 9;
    case MCContainer::MXF:
        return 10;
    case MCContainer::Unknown:
        break;
    }
    return FileTypeNone;
}

void MCFile::Open() {
    KtScopedLock hold(*lock_);
    // Close takes the lock that is already held here, so the critical section must stay
    // re-entrant.
    Close();
    try {
        const auto fsPath = shim::FsPath(FileName());
        if (!fsPath) {
            SetStatus(kMediaCannotOpen);
            return;
        }
        auto importer = std::make_shared<MCImporter>();
        switch (importer->Open(*fsPath, transportStream_)) {
        case MCImporter::OpenResult::CannotOpen:
            SetStatus(kMediaCannotOpen);
            return;
        case MCImporter::OpenResult::Unsupported:
            SetStatus(kMediaUnsupported);
            return;
        case MCImporter::OpenResult::Opened:
            break;
        }
        // Stored only after a successful open: the refusals above return with importer_ null and
        // Type still FileTypeNone.
        importer_ = importer;
        opened_ = true;
        containerType_ = TypeOfContainer(importer_->Container());
        // A movie whose pictures cannot be read is refused, not offered as its sound alone.
        if (!importer_->HasUnreadVideo()) {
            if (importer_->Video().kind != MCVideoKind::None)
                AddStream(std::make_shared<MCVideoStream>(importer_, lock_));
            if (importer_->Audio().type != MCAudioNone)
                AddStream(std::make_shared<MCAudioStream>(importer_, lock_));
        }
        // An importer that opened but yielded no stream, unread video included, ends as
        // unsupported.
        SetStatus(Streams().empty() ? kMediaUnsupported : kMediaOk);
    } catch (const std::exception&) {
        SetStatus(kMediaCannotOpen);
    }
}

void MCFile::Close() {
    KtScopedLock hold(*lock_);
    // Streams the caller still holds share the importer: closing it makes their reads answer 11.
    if (importer_)
        importer_->Close();
    // Drops this reference only; the importer object lives on until the last stream holding it is
    // gone.
    importer_.reset();
    opened_ = false;
    containerType_ = FileTypeNone;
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

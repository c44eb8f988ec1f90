/*
 * Brings a Windows Media file from a path to a set of streams and turns each failure on the way
 * into a status. Opening closes what was open, builds the frame index if there is none yet, opens
 * the reader with that index and then makes the streams. The reader object outlives each opening,
 * so closing releases the file but leaves the object ready to open again.
 */
#include "wm/WindowsMediaFile.h"

#include "wm/WindowsMediaAudioStream.h"
#include "wm/WindowsMediaVideoStream.h"
#include <windowsmedia/WMIndexer.h>
#include <windowsmedia/WMSyncReader.h>

#include <wintypes/WideText.h>

#include <stdexcept>

namespace kstw::media {

using namespace windowsmedia;

WindowsMediaFile::WindowsMediaFile(const std::wstring& path, const std::wstring& tempFolder)
    : MediaFileBase(path), tempFolder_(tempFolder) {
    try {
        reader_ = std::make_shared<WMSyncReader>();
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot create WM sync reader");
    }
}

WindowsMediaFile::~WindowsMediaFile() {
    Close();
}

void WindowsMediaFile::Open() {
    Close();
    const std::optional<std::string> path = wintypes::Utf8FromWide(FileName());
    if (!path) {
        SetStatus(kMediaCannotOpen);
        return;
    }
    try {
        // Set only after indexing succeeds, so a failed attempt is repeated at the next Open while
        // a finished index is reused.
        if (!indexed_) {
            auto index = std::make_shared<WMFrameIndex>();
            if (wintypes::Failed(IndexWMFile(*path, *index))) {
                SetStatus(kMediaCannotOpen);
                return;
            }
            index_ = std::move(index);
            indexed_ = true;
        }
        if (wintypes::Failed(reader_->Open(*path, index_))) {
            SetStatus(kMediaCannotOpen);
            return;
        }
        std::uint32_t outputs = 0;
        if (wintypes::Failed(reader_->GetOutputCount(&outputs))) {
            reader_->Close();
            SetStatus(kMediaUnsupported);
            return;
        }
        MakeStreams();
        // A file whose selected streams are neither audio nor video opens without error but offers
        // nothing, hence unsupported.
        SetStatus(Streams().empty() ? kMediaUnsupported : kMediaOk);
    } catch (const std::exception&) {
        // Nothing half made is handed out: the caller sees no streams and status 14.
        ResetState();
        reader_->Close();
        SetStatus(kMediaCannotOpen);
    }
}

// One stream that cannot be made fails the whole file: the exception leaves this loop, and Open
// drops the streams already added.
void WindowsMediaFile::MakeStreams() {
    std::uint32_t count = 0;
    if (wintypes::Failed(reader_->GetStreamCount(&count)))
        throw std::runtime_error("Cannot get stream");
    for (std::uint32_t i = 0; i < count; ++i) {
        WMStreamConfig config;
        if (wintypes::Failed(reader_->GetStream(i, &config)))
            throw std::runtime_error("Cannot get stream");
        bool selected = false;
        if (wintypes::Failed(reader_->GetStreamSelected(config.streamNumber, &selected)))
            throw std::runtime_error("Cannot determine stream selection state");
        if (!selected)
            continue;
        if (config.streamType == WMMajorType::Video) {
            // A video stream shares ownership of the reader because it fetches frames later; an
            // audio stream gets a mere reference, being done with the reader when its constructor
            // returns.
            AddStream(std::make_shared<WindowsMediaVideoStream>(reader_, config.streamNumber,
                                                                config.mediaType, config.bitrate));
        } else if (config.streamType == WMMajorType::Audio) {
            AddStream(std::make_shared<WindowsMediaAudioStream>(
                *reader_, config.streamNumber, config.mediaType, config.bitrate, tempFolder_));
        }
    }
}

void WindowsMediaFile::Close() {
    ResetState();
    if (reader_)
        reader_->Close();
}

} // namespace kstw::media

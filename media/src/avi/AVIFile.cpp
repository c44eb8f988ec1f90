/*
 * Turns an AVI file into a list of streams. Open reads the video and audio formats first, decides
 * from them whether a DShowReader session is needed, and only then builds the streams. Exceptions
 * thrown on the way end as a status, not in the caller. Close also reaches streams that callers
 * still hold, through the reader and session they share.
 */
#include "avi/AVIFile.h"

#include "avi/AVIAudioStream.h"
#include "avi/AVIDirectShow.h"
#include "avi/AVIMuxedAudioStream.h"
#include "avi/AVIRiffReader.h"
#include "avi/AVIVideoStream.h"
#include "core/MediaExceptions.h"

#include <wintypes/MediaRecords.h>

namespace kstw::media {

using namespace wintypes;

AVIFile::AVIFile(const std::wstring& path, const std::wstring& tempFolder)
    : MediaFileBase(path), tempFolder_(tempFolder) {}

AVIFile::~AVIFile() {
    Close();
}

void AVIFile::Open() {
    // Opening again starts from an empty stream list and drops the previous reader and session.
    Close();
    try {
        auto riff = std::make_shared<AVIRiffReader>();
        if (Failed(riff->Open(FileName()))) {
            SetStatus(kMediaCannotOpen);
            return;
        }
        // Stored before the steps that can throw, so that Close can still shut the reader after a
        // failed Open.
        riff_ = riff;
        // Chunks count here, not headers: a stream that is announced but has no data is passed
        // over.
        const bool hasVideo = riff->VideoPositionCount() > 0;
        const bool hasAudio = riff->AudioPositionCount() > 0;

        bool videoNeedsDirectShow = false;
        if (hasVideo) {
            std::vector<std::uint8_t> format;
            std::uint32_t suggested = 0;
            if (Failed(riff->VideoFormat(format, suggested)))
                throw ReadVideoHeaderException();
            const auto bitmap = LoadRecord<BITMAPINFOHEADER>(format.data(), format.size());
            videoNeedsDirectShow = AVIVideoStream::NeedsDirectShow(bitmap.biCompression);
        }
        bool audioNeedsDirectShow = false;
        // The 30 bytes required below are the 18 of WAVEFORMATEX and 12 extra ones.
        bool mp3 = false;
        if (hasAudio) {
            std::vector<std::uint8_t> format;
            std::uint32_t suggested = 0;
            if (Failed(riff->AudioFormat(format, suggested)))
                throw ReadAudioHeaderException();
            const auto wave = LoadRecord<WAVEFORMATEX>(format.data(), format.size());
            audioNeedsDirectShow = wave.wFormatTag != WAVE_FORMAT_PCM;
            // An MPEG layer-3 format with its extra fields, which must really be there (30 bytes).
            mp3 = wave.wFormatTag == WAVE_FORMAT_MPEGLAYER3 && wave.cbSize >= 12 && format.size() >= 30;
        }

        // Decoded early but added late, which keeps the video stream first in the list.
        KtAudioStreamPtr decodedAudio;
        if (videoNeedsDirectShow || audioNeedsDirectShow) {
            directShow_ = std::make_shared<AVIDirectShow>(FileName());
            // Decoded whole before any video stream of the session is enabled to queue pictures.
            if (hasAudio && audioNeedsDirectShow)
                decodedAudio = directShow_->MakeAudioStream(tempFolder_, mp3);
        }

        if (hasVideo) {
            // When only the sound needs the session, the video stream gets null and reads through
            // the RIFF reader.
            auto video = std::make_shared<AVIVideoStream>(riff, videoNeedsDirectShow ? directShow_ : nullptr);
            AddStream(video);
            // The sound inside the DV frames is copied to a temporary file during construction, so
            // this step reads every frame.
            if (video->DVType() == DVAVIType1 && video->EmbeddedAudio())
                AddStream(std::make_shared<AVIMuxedAudioStream>(*riff, video->FrameCount(),
                                                                *video->EmbeddedAudio(), tempFolder_));
        }
        // Without decoded audio the format tag was PCM, the one AVIAudioStream accepts.
        if (decodedAudio)
            AddStream(decodedAudio);
        else if (hasAudio)
            AddStream(std::make_shared<AVIAudioStream>(riff));
        SetStatus(Streams().empty() ? kMediaUnsupported : kMediaOk);
    } catch (...) {
        // Streams made so far stay in the list; the status says the file cannot be used.
        SetStatus(kMediaCannotOpen);
    }
}

void AVIFile::Close() {
    // Dropping the pointer would not be enough: streams share the reader, and an explicit close is
    // what makes their reads answer kMediaNotOpen.
    if (riff_)
        riff_->Close();
    riff_.reset();
    // A closed reader holds no decoding session, even when a caller still holds a stream.
    if (directShow_)
        directShow_->Close();
    directShow_.reset();
    ResetState();
}

} // namespace kstw::media

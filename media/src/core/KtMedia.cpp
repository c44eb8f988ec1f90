#include <media/KtMedia.h>

#include "avi/AVIFile.h"
#include "core/LibrarySettings.h"
#include "core/MediaExceptions.h"
#include "core/ReaderDispatch.h"
#include "dsaudio/DSAudioFile.h"
#include "imageseq/ImageSequenceFile.h"
#include "mc/MCFile.h"
#include "quicktime/QuickTimeServer.h"
#include "shim/MediaPaths.h"
#include "wav/WAVFile.h"
#include "wm/WindowsMediaFile.h"

#include <codec/FFmpegHandles.h>

extern "C" {
#include <libavutil/avstring.h>
}

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace kstw::media {

namespace {

bool ExtensionIn(std::wstring_view extension, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
        if (shim::EqualsIgnoreCase(extension, name))
            return true;
    return false;
}

// Runs a reader constructor and maps what it throws to the opener's codes. InvalidFileFormat is
// "unsupported" only for the codec-SDK reader, which decides on the format when it is created.
template <typename Make>
int CreateReader(Make make, bool formatRefusalIsUnsupported, KtAbstractMediaFile** file) {
    try {
        *file = make();
        return kMediaOk;
    } catch (const FileOpenException&) {
        return kMediaCannotOpen;
    } catch (const InvalidFileFormatException&) {
        return formatRefusalIsUnsupported ? kMediaUnsupported : kMediaUnexpected;
    } catch (...) {
        return kMediaUnexpected;
    }
}

// Opens the file with the codec-SDK reader and keeps it only when it finds both picture and
// sound; the probe always leaves the reader closed. Null when the probe does not take the file.
KtAbstractMediaFile* ProbeCodecSDK(const std::wstring& path) {
    std::unique_ptr<MCFile> probe;
    try {
        probe = std::make_unique<MCFile>(path);
        probe->Open();
        bool both = false;
        if (probe->Status() == kMediaOk)
            both = probe->FindStream(StreamVideo) != nullptr && probe->FindStream(StreamAudio) != nullptr;
        probe->Close();
        if (both)
            return probe.release();
    } catch (...) {
        // Any failure of the probe sends the file down the movie-server route.
    }
    return nullptr;
}

// Makes the reader of a group that needs no probe (every group but QuickTime and None).
int CreateGroupReader(ReaderGroup group, const std::wstring& name, const std::wstring& temp,
                      KtAbstractMediaFile** file) {
    switch (group) {
    case ReaderGroup::AVI:
        return CreateReader([&] { return new AVIFile(name, temp); }, false, file);
    case ReaderGroup::WAV:
        return CreateReader([&] { return new WAVFile(name); }, false, file);
    case ReaderGroup::MP3:
        return CreateReader([&] { return new DSAudioFile(name, temp); }, false, file);
    case ReaderGroup::WindowsMedia:
        return CreateReader([&] { return new WindowsMediaFile(name, temp); }, false, file);
    case ReaderGroup::CodecSDK:
        return CreateReader([&] { return new MCFile(name); }, true, file);
    case ReaderGroup::QuickTime:
    case ReaderGroup::None:
        break;
    }
    return kMediaUnsupported;
}

// Whether the reader opens the file; it is left closed either way.
bool TrialOpens(KtAbstractMediaFile& reader) {
    try {
        reader.Open();
        const bool opened = reader.Status() == kMediaOk;
        reader.Close();
        return opened;
    } catch (...) {
        return false;
    }
}

// The reader of the file's name, or, when the file's bytes name another reader and the name's
// reader cannot open them, that other reader: a transport stream named .mpg or a sound file
// renamed by hand is still read. When neither opens the file, the name's reader is kept, so that
// its own Open says why.
int CreateNamedOrContentReader(ReaderGroup byName, const std::wstring& name, const std::wstring& temp,
                               KtAbstractMediaFile** file) {
    KtAbstractMediaFile* named = nullptr;
    const int result = CreateGroupReader(byName, name, temp, &named);
    const ReaderGroup byContent = ClassifyContent(name);
    if (byContent == ReaderGroup::None || byContent == byName) {
        if (result == kMediaOk)
            *file = named;
        return result;
    }
    if (result == kMediaOk && TrialOpens(*named)) {
        *file = named;
        return kMediaOk;
    }
    KtAbstractMediaFile* other = nullptr;
    if (CreateGroupReader(byContent, name, temp, &other) == kMediaOk) {
        if (TrialOpens(*other)) {
            KtMediaFileRelease(named);
            *file = other;
            return kMediaOk;
        }
        KtMediaFileRelease(other);
    }
    if (result == kMediaOk)
        *file = named;
    return result;
}

} // namespace

ReaderGroup ClassifyPath(std::wstring_view path) {
    const std::wstring_view extension = shim::PathExtension(path);
    if (ExtensionIn(extension, {"AVI"}))
        return ReaderGroup::AVI;
    if (ExtensionIn(extension, {"WAV"}))
        return ReaderGroup::WAV;
    if (ExtensionIn(extension, {"MP3"}))
        return ReaderGroup::MP3;
    if (ExtensionIn(extension, {"MOV", "DV", "3GP"}))
        return ReaderGroup::QuickTime;
    if (ExtensionIn(extension, {"WMV", "WMA", "ASF"}))
        return ReaderGroup::WindowsMedia;
    if (ExtensionIn(extension, {"MPG", "MPEG", "MPE", "MPA", "MP4", "M4A", "AAC", "AC3", "M2V", "M2T", "MTS",
                                "M2TS", "TS", "MXF"}))
        return ReaderGroup::CodecSDK;
    return ReaderGroup::None;
}

ReaderGroup ClassifyContent(const std::wstring& path) {
    try {
        const auto fsPath = shim::FsPath(path);
        if (!fsPath)
            return ReaderGroup::None;
        const codec::FormatContextPtr context = codec::OpenLocalInput(fsPath->string());
        if (!context || context->iformat == nullptr || context->iformat->name == nullptr)
            return ReaderGroup::None;
        const char* names = context->iformat->name;
        if (av_match_name("avi", names))
            return ReaderGroup::AVI;
        if (av_match_name("wav", names))
            return ReaderGroup::WAV;
        if (av_match_name("mp3", names))
            return ReaderGroup::MP3;
        if (av_match_name("asf", names))
            return ReaderGroup::WindowsMedia;
        for (const char* codecSDK :
             {"mov", "mp4", "mpegts", "mpeg", "mxf", "mpegvideo", "aac", "loas", "ac3"})
            if (av_match_name(codecSDK, names))
                return ReaderGroup::CodecSDK;
    } catch (...) {
        // A probe that fails names no reader.
    }
    return ReaderGroup::None;
}

bool ProbesCodecSDK(std::wstring_view path) {
    return ExtensionIn(shim::PathExtension(path), {"MOV", "DV"});
}

int KtMediaStartup(const KtMediaStartupOptions* options) {
    if (options != nullptr) {
        settings::SetAC3Enabled((options->EnableAC3 & 0xFF) != 0);
        settings::SetImporterMode(options->ImporterMode);
    }
    return QuickTimeServerStart();
}

void KtMediaShutdown() {
    QuickTimeServerStop();
}

void KtMediaSetAC3Enabled(bool enabled) {
    settings::SetAC3Enabled(enabled);
}

int KtMediaFileCreate(const wchar_t* path, KtAbstractMediaFile** file, const wchar_t* tempFolder) {
    if (file == nullptr)
        return kMediaInvalidArgument;
    try {
        const std::optional<std::wstring> canonical = shim::CanonicalizePath(path);
        if (!canonical)
            return kMediaInvalidArgument;
        if (!shim::PathExists(*canonical))
            return kMediaFileNotFound;

        const std::wstring& name = *canonical;
        const std::wstring temp = tempFolder != nullptr ? std::wstring(tempFolder) : std::wstring();
        const ReaderGroup group = ClassifyPath(name);
        switch (group) {
        case ReaderGroup::AVI:
        case ReaderGroup::WAV:
        case ReaderGroup::MP3:
        case ReaderGroup::WindowsMedia:
        case ReaderGroup::CodecSDK:
            return CreateNamedOrContentReader(group, name, temp, file);
        case ReaderGroup::QuickTime:
            if (ProbesCodecSDK(name)) {
                if (KtAbstractMediaFile* probed = ProbeCodecSDK(name)) {
                    *file = probed;
                    return kMediaOk;
                }
            }
            if (!QuickTimeServerRunning())
                return kMediaCannotOpen;
            return CreateReader([&] { return CreateQuickTimeFile(name, temp); }, false, file);
        case ReaderGroup::None:
            break;
        }
        return kMediaUnsupported;
    } catch (...) {
        return kMediaUnexpected;
    }
}

int KtMediaFileCreate(const wchar_t* path, KtAbstractMediaFile** file) {
    return KtMediaFileCreate(path, file, nullptr);
}

int KtImageSequenceCreate(const wchar_t* folder, double frameRate, KtAbstractMediaFile** file) {
    if (file == nullptr)
        return kMediaInvalidArgument;
    try {
        const std::wstring name = folder != nullptr ? std::wstring(folder) : std::wstring();
        const auto fsPath = shim::FsPath(name);
        std::error_code error;
        if (name.empty() || !fsPath || !std::filesystem::is_directory(*fsPath, error))
            return kMediaNotAFolder;
        if (std::filesystem::directory_iterator(*fsPath, error) == std::filesystem::directory_iterator()) {
            // An unreadable folder lists nothing either; the reader's Open reports it then.
            if (!error)
                return kMediaFolderEmpty;
        }
        return CreateReader([&] { return new ImageSequenceFile(name, frameRate); }, false, file);
    } catch (...) {
        return kMediaUnexpected;
    }
}

int KtMediaFileRelease(KtAbstractMediaFile* file) {
    if (file == nullptr)
        return kMediaOk;
    int result = kMediaOk;
    try {
        file->Close();
    } catch (...) {
        result = kMediaUnexpected;
    }
    delete file;
    return result;
}

} // namespace kstw::media

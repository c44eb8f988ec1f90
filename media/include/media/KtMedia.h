#pragma once
// The entry points of the media library: start-up and shutdown, and turning a path into a media
// file reader. Every failure is a media result code (KtMediaResult.h); nothing throws.

#include <media/KtAbstractMediaFile.h>
#include <media/KtMediaApi.h>
#include <media/KtMediaResult.h>

#include <cstdint>

namespace kstw::media {

struct KtMediaStartupOptions {
    // Whether Dolby Digital (AC-3) audio may be decoded; only the lowest byte is read.
    std::int32_t EnableAC3 = 0;
    // How the codec-SDK reader configures its demultiplexer: 1 always treats input as a transport
    // stream, 3 does so for .mts and .m2ts names only, any other value never.
    std::int32_t ImporterMode = 0;
};

// Copies the options (when given) into the library-wide settings, then starts the movie-reading
// server and returns its start code (KtMediaStartResult, or 0). KtMedia stays usable for every
// other format whatever the code. Call before any other entry point.
KTMEDIA_API int KtMediaStartup(const KtMediaStartupOptions* options);
// Stops the movie-reading server. Call once, after every reader has been released.
KTMEDIA_API void KtMediaShutdown();
KTMEDIA_API void KtMediaSetAC3Enabled(bool enabled);

// Creates (but does not open) the reader for path, chosen by the file name's extension, and stores
// it in *file. tempFolder names the folder for the readers' temporary files; null or empty means
// the system's temporary folder. Results: kMediaOk; kMediaInvalidArgument when the path cannot be
// canonicalised (or file is null); kMediaFileNotFound when there is no such file or folder;
// kMediaUnsupported when no reader takes the extension or the format is refused; kMediaCannotOpen
// when the file cannot be opened; kMediaUnexpected on any other failure. *file is written only on
// success.
KTMEDIA_API int KtMediaFileCreate(const wchar_t* path, KtAbstractMediaFile** file, const wchar_t* tempFolder);
KTMEDIA_API int KtMediaFileCreate(const wchar_t* path, KtAbstractMediaFile** file);

// Creates the image-sequence reader for the files of folder, played at frameRate frames per
// second. Results: kMediaOk; kMediaNotAFolder; kMediaFolderEmpty; kMediaInvalidArgument when file
// is null; kMediaUnexpected on any other failure.
KTMEDIA_API int KtImageSequenceCreate(const wchar_t* folder, double frameRate, KtAbstractMediaFile** file);

// Destroys a reader made by the creation functions; null is allowed. Returns kMediaOk, or
// kMediaUnexpected when releasing the reader's resources failed (it is destroyed all the same).
KTMEDIA_API int KtMediaFileRelease(KtAbstractMediaFile* file);

} // namespace kstw::media

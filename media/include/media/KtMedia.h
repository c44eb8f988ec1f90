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
// the system's temporary folder. Results: 0; 7 path cannot be canonicalised (or file is null);
// 9 no such file or folder; 10 no reader for the extension, or the format is refused; 14 the file
// cannot be opened; 2 any other failure. *file is written only on success.
KTMEDIA_API int KtMediaFileCreate(const wchar_t* path, KtAbstractMediaFile** file, const wchar_t* tempFolder);
KTMEDIA_API int KtMediaFileCreate(const wchar_t* path, KtAbstractMediaFile** file);

// Creates the image-sequence reader for the files of folder, played at frameRate frames per
// second. Results: 0; 20 not a folder; 21 an empty folder; 7 file is null; 2 any other failure.
KTMEDIA_API int KtImageSequenceCreate(const wchar_t* folder, double frameRate, KtAbstractMediaFile** file);

// Destroys a reader made by the creation functions; null is allowed. Returns 0, or 2 when
// releasing the reader's resources failed (the reader is destroyed all the same).
KTMEDIA_API int KtMediaFileRelease(KtAbstractMediaFile* file);

} // namespace kstw::media

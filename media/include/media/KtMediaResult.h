#pragma once
// Media result codes: one table of 32-bit integers shared by every KtMedia entry point, reader,
// stream, converter, encoder and writer. Callers compare against the numbers, so they never change.
// 27 is not used.

#include <cstdint>

namespace kstw::media {

enum KtMediaResult : std::int32_t {
    kMediaOk = 0,
    // An exception caught by an entry point, or a frame layout the reader or encoder cannot handle.
    kMediaUnexpected = 2,
    // Null buffer, negative start, count below 1, a refused frame; a path that cannot be canonicalised.
    kMediaInvalidArgument = 7,
    kMediaOutOfRange = 8,
    kMediaFileNotFound = 9,
    // Unknown extension, no usable stream, format refused.
    kMediaUnsupported = 10,
    kMediaNotOpen = 11,
    kMediaBufferTooSmall = 12,
    // Audio conversion of a mono source that is neither 8 nor 16 bits.
    kMediaUnsupportedSampleLayout = 13,
    // The file cannot be opened or created (also: the out-of-process movie reader is not available).
    kMediaCannotOpen = 14,
    kMediaFrameUnreadable = 15,
    kMediaFrameUndecodable = 16,
    kMediaAudioUnreadable = 17,
    kMediaNotSleeping = 18,
    // Status of a reader that is closed or not yet opened.
    kMediaClosed = 19,
    kMediaNotAFolder = 20,
    kMediaFolderEmpty = 21,
    kMediaOutputExists = 22,
    kMediaNotInitialised = 23,
    kMediaAlreadyInitialised = 24,
    kMediaAlreadyFinished = 25,
    kMediaNoEncoder = 26,
    kMediaMuxerFailed = 28,
    kMediaEncoderCreateFailed = 29,
    kMediaWrongEncoderKind = 30,
    kMediaMuxerSettingsRefused = 31,
    kMediaSettingsRefused = 32,
    kMediaBitRateOutOfRange = 33,
    kMediaInterlacedProfile = 34,
    kMediaDVFrameSizeWrong = 35,
    kMediaVideoWriteFailed = 36,
    kMediaAudioWriteFailed = 37,
    kMediaConverterCreateFailed = 38,
    kMediaConverterSettingsRefused = 39,
    kMediaConversionFailed = 40,
};

// Results of starting the movie-reading server inside KtMediaStartup. 5, 12 and 14 are reused
// there with the meanings given here; 0 is success.
enum KtMediaStartResult : std::int32_t {
    kStartSharedBlockFailed = 5,
    kStartCommandLineTooLong = 12,
    kStartPipeFailed = 14,
    kStartProcessFailed = 41,
    kStartServerNotReady = 42,
    kStartServerUnavailable = 43,
};

} // namespace kstw::media

#pragma once
// A media file reader. Made by KtMediaFileCreate or KtImageSequenceCreate (KtMedia.h), owned by
// the caller through a plain pointer and destroyed only by KtMediaFileRelease.
//
// Calling order: create -> Open -> Status (0 means usable) -> Streams or FindStream -> reads ->
// optionally Sleep and later Wake (to give back file handles) -> Close or KtMediaFileRelease.
// Status is kMediaClosed from creation until the first Open and after Close or Sleep. No operation
// throws.

#include <media/KtAbstractMediaStream.h>
#include <media/KtMediaApi.h>

#include <string>

namespace kstw::media {

// File reader kinds returned by Type. The codec-SDK reader answers 4 to 10 by container, or 0.
enum KtMediaFileType : int {
    FileTypeNone = 0,
    FileTypeImageSequence = 1,
    FileTypeAVI = 2,
    FileTypeQuickTime = 3,
    FileTypeWindowsMedia = 10,
    FileTypeWAV = 11,
    FileTypeMP3 = 12,
};

class KTMEDIA_API KtAbstractMediaFile {
public:
    KtAbstractMediaFile() = default;
    KtAbstractMediaFile(const KtAbstractMediaFile&) = default;
    KtAbstractMediaFile& operator=(const KtAbstractMediaFile&) { return *this; }
    // Closes the reader and frees it.
    virtual ~KtAbstractMediaFile() = default;

    // The path given at creation (for an image sequence, the folder).
    virtual const std::wstring& FileName() const = 0;
    virtual int Type() const = 0;
    virtual KtMediaStreamList& Streams() = 0;
    virtual const KtMediaStreamList& Streams() const = 0;
    // The first stream of the list whose Type equals type; empty when there is none.
    virtual KtMediaStreamPtr FindStream(int type) const = 0;
    // Opens the file and builds a fresh stream list (releasing everything first, as Close does);
    // the outcome is in Status.
    virtual void Open() = 0;
    // Media result code of the last Open; kMediaClosed while closed.
    virtual int Status() const = 0;
    // Releases the file, its decoders and its streams; Status becomes kMediaClosed.
    virtual void Close() = 0;
    // Reopens a sleeping reader and returns the new Status; kMediaNotSleeping when it is not sleeping.
    virtual int Wake() = 0;
    // When not already sleeping: does what Close does and marks the reader sleeping.
    virtual void Sleep() = 0;
};

} // namespace kstw::media

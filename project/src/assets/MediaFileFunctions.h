#pragma once
// The media library calls the media manager makes, gathered so that a test can stand in for the
// library and script what each open returns.

#include <media/KtAbstractMediaFile.h>

#include <functional>
#include <string>

namespace oxel::project {

struct MediaFileFunctions {
    // KtMediaFileCreate: a media result code; the reader only on 0.
    std::function<int(const std::wstring& path, kstw::media::KtAbstractMediaFile** file)> createFile;
    // KtImageSequenceCreate.
    std::function<int(const std::wstring& folder, double frameRate, kstw::media::KtAbstractMediaFile** file)>
        createSequence;
    // KtMediaFileRelease.
    std::function<int(kstw::media::KtAbstractMediaFile* file)> release;

    // The media library's own functions.
    static MediaFileFunctions Library();
};

} // namespace oxel::project

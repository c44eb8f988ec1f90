#pragma once
// The conformed sound files the playback library made for the media of a project, each opened once
// more, for a copy of the project that mixes on another thread: a copy assembled from a snapshot or
// read from the project's text has none of them, and the mixer of a media file that is not stereo
// 16-bit at the rate mixed reads only these. Taken on the thread that owns the project, given to a
// copy on the thread that uses it.

#include <kcore/KtID.h>
#include <project/Project.h>
#include <vimra/VimraApi.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace oxel::vimra {

struct ConformedSound {
    kcore::KtID asset;
    std::shared_ptr<std::FILE> file;
    std::int64_t length = 0;
    std::wstring sourceKey;
};
using ConformedSounds = std::vector<ConformedSound>;

VIMRA_API ConformedSounds TakeConformedSounds(const project::Project& project);
// Each stream of the copy that does not hold the sound given for its asset gets a file of its own
// onto it; a stream that holds it already is left as it is.
VIMRA_API void GiveConformedSounds(project::Project& copy, const ConformedSounds& sounds);

} // namespace oxel::vimra

/*
 * Carries conformed sound from a project to a copy of it without converting again.
 * TakeConformedSounds opens each stream's file a second time and keeps it with its length and
 * source key; GiveConformedSounds matches those entries to the copy's assets by ID and opens a
 * further handle for each stream that lacks the same sound.
 */
#include <vimra/ConformedSounds.h>

#include <project/AssetList.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>

#include <string>

namespace oxel::vimra {

ConformedSounds TakeConformedSounds(const project::Project& project) {
    ConformedSounds sounds;
    for (const project::AssetPtr& asset : project.Assets().All()) {
        const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
        const project::MediaAudioStreamPtr stream = media ? media->AudioStream() : nullptr;
        if (!stream)
            continue;
        // Null leaves the asset out, so each entry taken holds an open file.
        std::FILE* again = stream->OpenConformedFileAgain();
        if (!again)
            continue;
        sounds.push_back({media->ID(), std::shared_ptr<std::FILE>(again, &std::fclose),
                          stream->ConformedLength(), stream->ConformedSourceKey()});
    }
    return sounds;
}

void GiveConformedSounds(project::Project& copy, const ConformedSounds& sounds) {
    for (const ConformedSound& sound : sounds) {
        const auto media = std::dynamic_pointer_cast<project::MediaAsset>(copy.Assets().GetByID(sound.asset));
        const project::MediaAudioStreamPtr stream = media ? media->AudioStream() : nullptr;
        if (!stream || !sound.file)
            continue;
        // A copy that follows snapshots keeps most of its assets: theirs are not opened again.
        if (stream->ConformedLength() == sound.length && stream->ConformedSourceKey() == sound.sourceKey)
            continue;
        // The stream closes what it is given; the taken file stays with whoever else holds it.
        const std::string path = "/proc/self/fd/" + std::to_string(fileno(sound.file.get()));
        // Opening through /proc gives a new file position, which a duplicated descriptor would
        // share, and works even when the file's name has been deleted. If it fails, the stream
        // stays as it was.
        if (std::FILE* own = std::fopen(path.c_str(), "rb")) {
            stream->SetConformedFile(own, sound.length, sound.sourceKey);
            stream->SetReadyToPreview(true);
        }
    }
}

} // namespace oxel::vimra

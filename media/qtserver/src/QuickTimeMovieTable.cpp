/*
 * Keeps one shared entry per path and counts its uses, so that repeated opens reuse one movie and
 * its frame times.
 */
#include "QuickTimeMovieTable.h"

namespace qtserver {

using namespace qtprotocol;

std::int32_t QuickTimeMovieTable::Open(const std::string& path) {
    if (QuickTimeMovieEntry* entry = Find(path)) {
        ++entry->useCount;
        return StatusSuccess;
    }
    // The entry starts with a count of 1 for this open and joins the table only once the movie has
    // opened.
    auto entry = std::make_unique<QuickTimeMovieEntry>();
    entry->movie = QuickTimeMovie::Open(path);
    if (!entry->movie)
        return StatusOpenFailed;
    entries_.emplace(path, std::move(entry));
    return StatusSuccess;
}

std::int32_t QuickTimeMovieTable::Close(const std::string& path) {
    const auto found = entries_.find(path);
    if (found == entries_.end())
        return StatusNotOpen;
    // After two opens the first close leaves 1; the second reaches 0 and destroys the entry,
    // ending pointers from Find.
    if (--found->second->useCount <= 0)
        entries_.erase(found);
    return StatusSuccess;
}

QuickTimeMovieEntry* QuickTimeMovieTable::Find(const std::string& path) {
    const auto found = entries_.find(path);
    return found == entries_.end() ? nullptr : found->second.get();
}

} // namespace qtserver

#pragma once
// Finding a stream by type in a reader's stream list.

#include <media/KtAbstractMediaStream.h>

#include <algorithm>

namespace kstw::media {

// Holds the wanted stream type; true for a stream whose Type equals it.
class StreamFinder {
public:
    explicit StreamFinder(int type) : type_(type) {}
    bool operator()(const KtMediaStreamPtr& stream) const { return stream && stream->Type() == type_; }

private:
    int type_;
};

// The first stream of the list, in list order, of that type; empty when there is none.
inline KtMediaStreamPtr FindStream(const KtMediaStreamList& streams, int type) {
    const auto it = std::find_if(streams.begin(), streams.end(), StreamFinder(type));
    return it == streams.end() ? KtMediaStreamPtr() : *it;
}

} // namespace kstw::media

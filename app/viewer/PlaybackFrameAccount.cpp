/*
 * Keeps one record per frame of a playback and sorts the frames by fate when asked. Begin resets
 * everything. Reached, Asked, Dropped and Shown then feed in what happens, and Tally reads the
 * records without changing them, so it may be called while playback runs. Records are indexed from
 * the first frame and made on demand.
 */
#include <viewer/PlaybackFrameAccount.h>

#include <algorithm>

namespace oxel::ui::viewer {

namespace {

// Leans on the order of the enum: the dropped fates must stay side by side from Late to
// Unfinished. Dropped() sums over the same range.
bool IsDropped(PlaybackFrames::Fate fate) {
    return fate >= PlaybackFrames::Late && fate <= PlaybackFrames::Unfinished;
}

} // namespace

std::int64_t PlaybackFrames::Dropped() const {
    std::int64_t sum = 0;
    for (int fate = Late; fate <= Unfinished; ++fate)
        sum += count[fate];
    return sum;
}

std::int64_t PlaybackFrames::NeverAsked() const {
    return count[PassedFirst] + count[EndedFirst];
}

std::int64_t PlaybackFrames::Total() const {
    return count[Shown] + Dropped() + NeverAsked();
}

const char* PlaybackFrames::Name(Fate fate) {
    switch (fate) {
    case Shown:
        return "shown";
    case Late:
        return "late before its render";
    case Superseded:
        return "superseded by a newer picture";
    case RenderFailed:
        return "render failed";
    case Discarded:
        return "discarded for a change";
    case Unfinished:
        return "not on screen by the end";
    case PassedFirst:
        return "the clock passed it first";
    case EndedFirst:
        return "playback ended first";
    case kFates:
        break;
    }
    return "?";
}

void PlaybackFrameAccount::Begin(int first, int end) {
    *this = PlaybackFrameAccount();
    m_first = first;
    m_end = end;
    // One before the first frame means nothing is reached yet. With an unknown end, Tally then
    // covers no frames.
    m_reached = first - 1;
    m_nextUnshown = first;
}

PlaybackFrameAccount::Frame* PlaybackFrameAccount::At(int frame) {
    // The render may be asked for frames past the end: they are not played.
    if (frame < m_first || (m_end > m_first && frame >= m_end))
        return nullptr;
    const std::size_t index = std::size_t(frame - m_first);
    // Growing may move the records, so a pointer from At holds only until the next call. With
    // first 100, frame 103 has index 3 and needs four records.
    if (index >= m_frames.size())
        m_frames.resize(index + 1);
    return &m_frames[index];
}

void PlaybackFrameAccount::Reached(int frame, double at) {
    if (frame < m_first)
        return;
    m_reached = std::max(m_reached, frame);
    // An entry already there is kept, so a frame seen by several polls keeps its earliest time.
    m_reachedAt.emplace(frame, at);
}

void PlaybackFrameAccount::Asked(int frame) {
    if (Frame* f = At(frame)) {
        f->asked = true;
        f->dropped = PlaybackFrames::kFates;
    }
}

void PlaybackFrameAccount::Dropped(int frame, PlaybackFrames::Fate reason) {
    if (Frame* f = At(frame); f && !f->shown && IsDropped(reason))
        f->dropped = reason;
}

void PlaybackFrameAccount::DiscardAsked() {
    for (Frame& f : m_frames)
        if (f.asked && !f.shown && f.dropped == PlaybackFrames::kFates)
            f.dropped = PlaybackFrames::Discarded;
}

void PlaybackFrameAccount::Shown(int frame, double at) {
    if (frame < m_nextUnshown)
        return;
    // If frame 10 is next and 13 comes on screen, 10, 11 and 12 count as skipped.
    m_skipped += frame - m_nextUnshown;
    ++m_shown;
    m_nextUnshown = frame + 1;
    if (Frame* f = At(frame)) {
        f->shown = true;
        f->dropped = PlaybackFrames::kFates;
    }
    // The first frame the poll saw at or after this one: a frame the clock passed between two polls
    // was reached no later than the next poll.
    const auto seen = m_reachedAt.lower_bound(frame);
    // Say the poll saw 10 at 0.40 s and 13 at 0.52 s: frame 12 shown at 0.55 s is measured from
    // 0.52, 30 ms late. With no time at all recorded, the lateness is 0.
    const double reachedAt =
        seen != m_reachedAt.end() ? seen->second : (m_reachedAt.empty() ? at : m_reachedAt.rbegin()->second);
    m_reachedAt.erase(m_reachedAt.begin(), m_reachedAt.upper_bound(frame));
    m_worstLatenessMs = std::max(m_worstLatenessMs, (at - reachedAt) * 1000.0);
}

PlaybackFrames PlaybackFrameAccount::Tally() const {
    PlaybackFrames tally;
    tally.first = m_first;
    tally.end = m_end > m_first ? m_end : m_reached + 1;
    for (int frame = m_first; frame < tally.end; ++frame) {
        const std::size_t index = std::size_t(frame - m_first);
        const Frame f = index < m_frames.size() ? m_frames[index] : Frame{};
        PlaybackFrames::Fate fate;
        // The order decides: a shown frame stays shown whatever else befell it, and one the clock
        // never reached counts as EndedFirst even if it was dropped.
        if (f.shown)
            fate = PlaybackFrames::Shown;
        else if (frame > m_reached) // never due, whatever was rendered of it ahead
            fate = PlaybackFrames::EndedFirst;
        else if (f.dropped != PlaybackFrames::kFates)
            fate = f.dropped;
        else if (f.asked)
            fate = PlaybackFrames::Unfinished;
        else
            fate = PlaybackFrames::PassedFirst;
        ++tally.count[fate];
    }
    return tally;
}

} // namespace oxel::ui::viewer

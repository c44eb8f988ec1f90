#pragma once
// While playback mode is on, the pictures of every video clip or layer being played are decoded
// ahead of the playhead on a worker thread of their own, into a small bounded queue, already in the
// layout the texture upload takes (8-bit B, G, R, A rows at the size the renderer reads). The render
// takes the picture it needs from the queue instead of decoding it; a picture it skips is dropped
// and never decoded again, and the worker only goes forward. One lane per clip (and per placement
// of its source on the timeline), made on its first use in a render; a lane that a render no longer
// uses is ended after that render, so a clip that ends or is deleted gives its frames back at once.
// A worker reads on through the stream's decoder, which is where the still before Play left it;
// a second placement of a file already being read gets a decoder of its own, so that the two do
// not move each other's decoder. An export on one engine reads in step instead: no worker, each picture
// decoded when the render takes it, through a reader of the clip's own, so that no picture is dropped. An
// export on several engines at once shares one read-ahead between them: each clip is decoded forward
// once by its worker, and the pictures stay until the engines' renders have moved past them.
//
// Lane, Prime and Clear may be called from any thread; BeginRender and EndRender from the render's.

#include <core/RenderSettings.h>
#include <prefetch/VideoFrameSource.h>

#include <kcore/KtID.h>

#include <boost/shared_array.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace oxel::glaro::lib {

class KeptReaders;

// One clip's pictures decoded ahead. The worker keeps at most AheadFrames pictures ready beyond the
// last one taken, so it runs at the pace of whoever takes them.
class ReadAheadLane {
public:
    static constexpr int AheadFrames = 5;
    // Shared: beyond the latest frame asked for. The export's engines ask for frames at the job's
    // pace, far below the decoder's, and the pictures behind that frame are kept for them already: a
    // picture decoded further ahead only waits, a full frame's memory in each placement being read.
    static constexpr int SharedAheadFrames = 2;

    enum class Mode : std::uint8_t {
        // A worker decodes ahead of the takes (playback).
        Ahead,
        // Take decodes the frame on the caller's thread, through the stream's own reader where it
        // has one (export).
        InStep,
        // A worker decodes ahead for several takers at once, each on a thread of its own, whose
        // frames arrive a little out of order: a picture is kept until it lies more than keptBehind
        // frames behind the latest frame asked for (an export on several engines).
        Shared,
    };

    // A picture ready to upload, valid until the next Take of the lane: packed rows, or (where the
    // lane reads planes and the stream gave them) the decoder's planes, held as long as planes is.
    struct Picture {
        const std::uint8_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        // 0, or the stream's failure for that frame.
        int result = 0;
        std::shared_ptr<const kstw::media::KtFramePlanes> planes;
        // Shared: holds the pixels for the taker however the lane moves on.
        boost::shared_array<std::uint8_t> keep;
        // Shared: the frame lies behind what the lane keeps; the taker reads it another way.
        bool elsewhere = false;
    };

    // Frames of the stream at rate, scaled down to fit maxWidth x maxHeight; the worker starts on
    // the first Take or Prime. With planes, each frame is asked for as the decoder's planes first.
    // Ahead, the worker reads through the stream's own reader only with ownReader; the other modes
    // always do. In step or shared, with kept, the lane takes its own reader from there when one
    // reads as the stream does, and leaves it there when it ends.
    ReadAheadLane(VideoFrameSourcePtr stream, double rate, int maxWidth, int maxHeight,
                  Mode mode = Mode::Ahead, int keptBehind = 0, bool planes = false, bool ownReader = true,
                  std::shared_ptr<KeptReaders> kept = nullptr);
    // Ends the worker (after the decode it is in) and frees every picture.
    ~ReadAheadLane();
    ReadAheadLane(const ReadAheadLane&) = delete;
    ReadAheadLane& operator=(const ReadAheadLane&) = delete;

    // The picture of frame, waiting for the worker when it is not ready yet. Pictures before it
    // are dropped undecoded or unused; a frame behind the worker, or far beyond what it holds,
    // moves the worker there. The same frame again costs nothing. In step, the frame is decoded
    // now; a reader that throws lets the exception through and the lane holds no picture. Shared,
    // any thread may take, the picture is the taker's for as long as it holds `keep`, and a frame
    // behind what the lane keeps comes back `elsewhere` (nothing is decoded backward).
    Picture Take(int frame);
    // Starts the worker on frame without waiting, unless it already reads at or before it. Shared,
    // only before the first Take: the worker decodes the first pictures a taker will ask for. In step,
    // only before the first Take and where the lane gets a reader of its own: a thread of the lane's
    // opens that reader and decodes frame, which the first Take of it then hands on as it is (a
    // decode that fails is not kept: that Take reads the frame again and fails as it would have).
    void Prime(int frame);
    // Shared: the last frame the placement shows, past which the worker decodes nothing ahead (two
    // pictures past each clip's end otherwise, decoded for no taker); a frame asked for beyond it
    // is still decoded, so a placement shown longer than told (a dissolve past its cut) only loses
    // the read-ahead there.
    void SetLastFrame(int frame);
    // The frames of the decoded pictures the lane holds: the one last taken, then the ready ones.
    std::vector<int> HeldFrames() const;

private:
    struct State;
    Picture TakeShared(std::unique_lock<std::mutex>& lock, int frame);

    std::shared_ptr<State> state_;
    // Started by the first Take or Prime, under the state's lock.
    std::thread worker_;
};

class PlaybackReadAhead {
public:
    // A lane is named by the clip or layer and by where its source frame 0 lies on the timeline
    // rendered (render frame minus source frame): a trim or a move makes a new lane.
    using LaneKey = std::pair<kcore::KtID, std::int32_t>;

    // renderers: the engines rendering through it at once. With more than one, a lane lives on
    // through a few renders without it, since their frames come a little out of order.
    explicit PlaybackReadAhead(int renderers = 1);
    ~PlaybackReadAhead();
    PlaybackReadAhead(const PlaybackReadAhead&) = delete;
    PlaybackReadAhead& operator=(const PlaybackReadAhead&) = delete;

    // The lane of the key, made when missing (or when it reads another rate, size or mode), marked
    // as used by the render under way.
    std::shared_ptr<ReadAheadLane> Lane(const LaneKey& key, const VideoFrameSourcePtr& stream, double rate,
                                        int maxWidth, int maxHeight,
                                        ReadAheadLane::Mode mode = ReadAheadLane::Mode::Ahead,
                                        int keptBehind = 0, bool planes = PlaneVideoFramesWanted());
    // Starts a lane for a clip that is about to start, so that its first pictures are ready at the
    // cut: the lane that Lane gives for the same key, rate, size, mode and planes. A primed lane lives
    // until a render has used it and a later one does not, or until Clear.
    void Prime(const LaneKey& key, const VideoFrameSourcePtr& stream, double rate, int maxWidth,
               int maxHeight, int frame, ReadAheadLane::Mode mode = ReadAheadLane::Mode::Ahead,
               int keptBehind = 0, bool planes = PlaneVideoFramesWanted());
    void BeginRender();
    // Ends the lanes used before but not by the render just done (with several renderers: by none
    // of the last few renders, and then gives what they held back to the system).
    void EndRender();
    // Ends every lane and closes the readers kept.
    void Clear();

    std::size_t LaneCount() const;
    // Decoded pictures held over all lanes.
    std::size_t HeldPictures() const;
    // The frames the lane of the key holds (ReadAheadLane::HeldFrames); empty without one.
    std::vector<int> HeldFrames(const LaneKey& key) const;
    // The picture buffers the export's lanes (in step or shared) have allocated: those an ended lane
    // leaves are handed to the next ones.
    std::size_t BuffersMade() const;

private:
    struct Entry {
        std::shared_ptr<ReadAheadLane> lane;
        VideoFrameSourcePtr source;
        double rate = 0.0;
        int maxWidth = 0;
        int maxHeight = 0;
        ReadAheadLane::Mode mode = ReadAheadLane::Mode::Ahead;
        bool planes = false;
        int keptBehind = 0;
        // Asked for by a render (not only primed), and by which one last.
        bool rendered = false;
        std::uint64_t usedInRender = 0;
    };
    std::shared_ptr<ReadAheadLane> Find(const LaneKey& key, const VideoFrameSourcePtr& stream, double rate,
                                        int maxWidth, int maxHeight, ReadAheadLane::Mode mode, int keptBehind,
                                        bool planes);

    // Renders a lane may miss before it ends.
    const std::uint64_t unusedRenders_;
    // An export's readers of the placements that ended, for the next placements of their files. An
    // export's clips of one file follow each other; a placement that starts would otherwise open the
    // file again (and start its decoder's threads) while the render waits for its first picture.
    const std::shared_ptr<KeptReaders> kept_;
    mutable std::mutex mutex_;
    std::map<LaneKey, Entry> lanes_;
    std::uint64_t render_ = 0;
};

} // namespace oxel::glaro::lib

#include <prefetch/PlaybackReadAhead.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include <kcore/memory/GiveBackFreedMemory.h>

#include <pthread.h>

namespace oxel::glaro::lib {

namespace {
// The result of a frame outside the stream, as the material treats any failure.
constexpr int kNoFrame = 1;
// Buffers kept for reuse beyond the ones in the queue: a frame-sized allocation per picture would
// fault its pages in anew every time.
constexpr std::size_t kSpareBuffers = 2;
// Shared: how far past the frame it reads next the worker decodes on rather than seek (about
// two seconds: farther, a seek and the decode from a key frame cost less).
constexpr int kFarAhead = 50;

// Readers kept for the next placements: one for each side of a dissolve between clips of one file.
constexpr std::size_t kKeptReaders = 2;
// Picture buffers kept for the next placements, at most: as many as a shared lane holds (the pictures
// behind and ahead of the latest frame asked for, and its spares) when several engines share it.
constexpr std::size_t kKeptBuffers = 24;

ReadAheadLane::Picture NoFrame() {
    ReadAheadLane::Picture picture;
    picture.result = kNoFrame;
    return picture;
}
} // namespace

// The decoders of ended placements, each with the stream it was opened for, and their picture
// buffers. A reader is used by one worker at a time: the lock hands it from the worker that ends to
// the one that starts. A placement that starts would otherwise fault a frame's pages in anew for each
// picture it holds (a 1080p picture is about 2000 pages) while the one that ended gives the same
// amount back to the system.
class KeptReaders : public std::enable_shared_from_this<KeptReaders> {
public:
    // A picture buffer of size bytes: one a picture of that size left, or a new one. It comes back
    // here when its last holder drops it, whichever thread that is (a shared lane's picture may stay
    // with its taker after the lane ends), unless enough are kept.
    boost::shared_array<std::uint8_t> Buffer(unsigned size) {
        std::vector<std::unique_ptr<std::uint8_t[]>> freed;
        std::unique_ptr<std::uint8_t[]> buffer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (size != bufferSize_) {
                freed.swap(buffers_);
                bufferSize_ = size;
            }
            if (!buffers_.empty()) {
                buffer = std::move(buffers_.back());
                buffers_.pop_back();
            } else {
                ++buffersMade_;
            }
        }
        if (!buffer)
            buffer.reset(new std::uint8_t[size]);
        return boost::shared_array<std::uint8_t>(buffer.release(), GiveBack{weak_from_this(), size});
    }
    std::size_t BuffersMade() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return buffersMade_;
    }
    VideoFrameSourcePtr Take(const VideoFrameSource& stream) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = readers_.begin(); it != readers_.end(); ++it) {
            if (stream.ReadsAs(*it->first)) {
                VideoFrameSourcePtr reader = std::move(it->second);
                readers_.erase(it);
                return reader;
            }
        }
        return nullptr;
    }
    void Put(VideoFrameSourcePtr stream, VideoFrameSourcePtr reader) {
        std::vector<Entry> closed;
        std::lock_guard<std::mutex> lock(mutex_);
        readers_.emplace_back(std::move(stream), std::move(reader));
        while (readers_.size() > kKeptReaders) {
            closed.push_back(std::move(readers_.front()));
            readers_.erase(readers_.begin());
        }
    }
    // Closed outside the lock, by whoever holds the last reference.
    std::vector<std::pair<VideoFrameSourcePtr, VideoFrameSourcePtr>> TakeAll() {
        std::vector<std::unique_ptr<std::uint8_t[]>> freed;
        std::lock_guard<std::mutex> lock(mutex_);
        freed.swap(buffers_);
        return std::move(readers_);
    }

private:
    struct GiveBack {
        std::weak_ptr<KeptReaders> kept;
        unsigned size;
        void operator()(std::uint8_t* buffer) const {
            std::unique_ptr<std::uint8_t[]> owned(buffer);
            if (const std::shared_ptr<KeptReaders> to = kept.lock()) {
                std::lock_guard<std::mutex> lock(to->mutex_);
                if (size == to->bufferSize_ && to->buffers_.size() < kKeptBuffers)
                    to->buffers_.push_back(std::move(owned));
            }
        }
    };
    using Entry = std::pair<VideoFrameSourcePtr, VideoFrameSourcePtr>;
    mutable std::mutex mutex_;
    std::vector<Entry> readers_;
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;
    unsigned bufferSize_ = 0;
    std::size_t buffersMade_ = 0;
};

struct ReadAheadLane::State {
    struct Slot {
        int frame = -1;
        boost::shared_array<std::uint8_t> pixels;
        int width = 0;
        int height = 0;
        int result = 0;
        std::shared_ptr<const kstw::media::KtFramePlanes> planes;

        bool Held() const { return pixels || planes; }
    };

    VideoFrameSourcePtr stream;
    double rate = 0.0;
    int maxWidth = 0;
    int maxHeight = 0;
    int frameCount = 0;
    unsigned bufferSize = 0;
    Mode mode = Mode::Ahead;
    bool planes = false;
    // The worker reads through a decoder of its own rather than the stream's.
    bool ownReader = true;
    // Where a reader of the lane's own comes from and goes back to; in step, the stream the lane was
    // given, when the one it reads through is its own.
    std::shared_ptr<KeptReaders> kept;
    VideoFrameSourcePtr given;
    // In step: the reader was chosen (on the first Take, or by the thread that primes the lane).
    bool chosen = false;
    // In step: a thread of the lane's decodes the frame primed; the lane's reader, scratch and
    // picture are that thread's until it clears this.
    bool priming = false;
    // Shared: how far behind the latest frame asked for pictures are kept, and that frame.
    int keptBehind = 0;
    int latest = -1;
    int lastFrame = std::numeric_limits<int>::max();
    // The in-step decodes' full-size frames, kept for the next.
    boost::shared_array<std::uint8_t> scratch;
    unsigned scratchSize = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Slot> ready;
    std::vector<boost::shared_array<std::uint8_t>> spare;
    Slot current;
    // The frame the worker decodes next; -1 before the first Take or Prime.
    int next = -1;
    // Bumped whenever the worker is moved: a decode begun before is not wanted any more.
    std::uint64_t epoch = 0;
    bool quit = false;

    // Reads frame into slot: as planes where the lane reads them and the reader gives them, else as
    // packed rows into pixels (made when there is none), which the slot then holds.
    void Read(const VideoFrameSource& reader, int frame, Slot& slot,
              boost::shared_array<std::uint8_t>& pixels, boost::shared_array<std::uint8_t>& fullSize,
              unsigned& fullSizeBytes) const {
        slot.planes.reset();
        if (planes) {
            auto decoded = std::make_shared<kstw::media::KtFramePlanes>();
            slot.result = reader.GetFramePlanes(rate, frame, maxWidth, maxHeight, *decoded, 0);
            if (slot.result == 0) {
                slot.width = decoded->width;
                slot.height = decoded->height;
                slot.planes = std::move(decoded);
                return;
            }
            if (slot.result != kstw::media::kMediaUnsupported)
                return;
        }
        if (!pixels)
            pixels = kept ? kept->Buffer(bufferSize)
                          : boost::shared_array<std::uint8_t>(new std::uint8_t[bufferSize]);
        slot.result = reader.GetFrame(rate, frame, maxWidth, maxHeight, fullSize, fullSizeBytes, pixels,
                                      bufferSize, &slot.width, &slot.height, 0);
        slot.pixels = pixels;
    }
    // In step: the clip's own decoder (or the one an ended clip of the file read through), left for
    // the next clip when the lane ends; without one the shared stream still gives the same pictures,
    // only with more seeking.
    void ChooseReader() {
        if (chosen)
            return;
        VideoFrameSourcePtr own = kept ? kept->Take(*stream) : nullptr;
        if (!own)
            own = stream->OwnReader();
        chosen = true;
        if (own) {
            given = std::move(stream);
            stream = std::move(own);
        }
    }
    // In step, on the lane's thread: opens the reader and decodes frame off the render's path. The
    // shared stream is never read here, since the render reads it on its own thread.
    void PrimeInStep(int frame) {
        Slot slot;
        boost::shared_array<std::uint8_t> pixels;
        boost::shared_array<std::uint8_t> fullSize;
        unsigned fullSizeBytes = 0;
        bool read = false;
        try {
            ChooseReader();
            if (given) {
                slot.frame = frame;
                Read(*stream, frame, slot, pixels, fullSize, fullSizeBytes);
                read = slot.result == 0 && slot.Held();
            }
        } catch (const std::exception&) {
            // The Take of the frame reads it again and lets the failure through as it would have.
            read = false;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (read) {
            current = std::move(slot);
            if (!current.pixels)
                current.pixels = std::move(pixels);
            scratch = std::move(fullSize);
            scratchSize = fullSizeBytes;
        }
        priming = false;
        changed.notify_all();
    }
    void Recycle(boost::shared_array<std::uint8_t> pixels) {
        // A shared lane's picture may still be with a taker, who frees it when done.
        if (pixels && pixels.use_count() == 1 && spare.size() < kSpareBuffers)
            spare.push_back(std::move(pixels));
    }
    // Shared: drops what no taker can ask for any more.
    void DropBehind() {
        while (!ready.empty() && ready.front().frame < latest - keptBehind) {
            Recycle(std::move(ready.front().pixels));
            ready.pop_front();
        }
    }
    bool WaitsForTakers() const {
        if (mode == Mode::Shared)
            return next > std::max(latest, std::min(latest + SharedAheadFrames, lastFrame));
        return ready.size() >= static_cast<std::size_t>(AheadFrames);
    }
    void MoveWorker(int frame) {
        while (!ready.empty()) {
            Recycle(std::move(ready.front().pixels));
            ready.pop_front();
        }
        next = frame;
        ++epoch;
        changed.notify_all();
    }
    void Run() {
        // Named for a profile of playback to tell its decoding and conversion from the render's.
        pthread_setname_np(pthread_self(), "read ahead");
        boost::shared_array<std::uint8_t> scratch;
        unsigned scratchSize = 0;
        // A decoder of its own, where the lane has to have one, is opened here rather than by the
        // render that made the lane.
        VideoFrameSourcePtr own = ownReader && kept ? kept->Take(*stream) : nullptr;
        if (!own && ownReader)
            own = stream->OwnReader();
        const VideoFrameSource& reader = own ? *own : *stream;
        std::unique_lock<std::mutex> lock(mutex);
        while (!quit) {
            if (next < 0 || next >= frameCount || WaitsForTakers()) {
                changed.wait(lock);
                continue;
            }
            const int frame = next;
            const std::uint64_t started = epoch;
            boost::shared_array<std::uint8_t> pixels;
            if (!spare.empty()) {
                pixels = std::move(spare.back());
                spare.pop_back();
            }
            lock.unlock();
            Slot slot;
            slot.frame = frame;
            try {
                Read(reader, frame, slot, pixels, scratch, scratchSize);
            } catch (const std::exception&) {
                // Out of memory or a reader that threw: the frame is delivered as not read.
                slot.result = kNoFrame;
                slot.planes.reset();
                slot.pixels.reset();
            }
            lock.lock();
            // A buffer the frame did not need (it came as planes) stays for the next.
            if (pixels && slot.pixels != pixels)
                Recycle(std::move(pixels));
            pixels.reset();
            if (quit)
                break;
            if (started != epoch) {
                Recycle(std::move(slot.pixels));
                continue;
            }
            ready.push_back(std::move(slot));
            next = frame + 1;
            if (mode == Mode::Shared)
                DropBehind();
            changed.notify_all();
        }
        lock.unlock();
        if (kept && own)
            kept->Put(stream, std::move(own));
    }
};

ReadAheadLane::ReadAheadLane(VideoFrameSourcePtr stream, double rate, int maxWidth, int maxHeight, Mode mode,
                             int keptBehind, bool planes, bool ownReader, std::shared_ptr<KeptReaders> kept)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.mode = mode;
    if (mode != Mode::Ahead)
        s.kept = std::move(kept);
    s.ownReader = ownReader || mode != Mode::Ahead;
    s.keptBehind = std::max(keptBehind, 0);
    // A shared lane's pictures go to several engines at once, each uploading from the slot's own
    // buffer (its planes or its rows), which the slot keeps while any of them holds it.
    s.planes = planes;
    // In step, the reader is chosen on the first Take or Prime, so that a lane primed ahead of its
    // clip opens its file on a thread of its own rather than on the render's.
    s.chosen = mode != Mode::InStep || !stream;
    s.stream = std::move(stream);
    s.rate = rate;
    s.maxWidth = maxWidth;
    s.maxHeight = maxHeight;
    s.frameCount = s.stream ? s.stream->FrameCount(rate) : 0;
    // A picture that fits is delivered at its own size; a larger one is scaled down to fit the limit.
    const bool fits = s.stream && s.stream->Width() > 0 && s.stream->Height() > 0 &&
                      s.stream->Width() <= maxWidth && s.stream->Height() <= maxHeight;
    s.bufferSize =
        fits ? static_cast<unsigned>(s.stream->Width()) * static_cast<unsigned>(s.stream->Height()) * 4u
             : static_cast<unsigned>(maxWidth) * static_cast<unsigned>(maxHeight) * 4u;
}

ReadAheadLane::~ReadAheadLane() {
    State& s = *state_;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.quit = true;
        s.changed.notify_all();
    }
    if (worker_.joinable())
        worker_.join();
    if (s.kept && s.given && s.stream)
        s.kept->Put(std::move(s.given), std::move(s.stream));
}

ReadAheadLane::Picture ReadAheadLane::Take(int frame) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&s] { return !s.priming; });
    const auto picture = [](const State::Slot& slot) {
        Picture picture;
        picture.pixels = slot.planes ? nullptr : slot.pixels.get();
        picture.width = slot.width;
        picture.height = slot.height;
        picture.result = slot.result;
        picture.planes = slot.planes;
        return picture;
    };
    if (s.current.frame == frame && s.current.Held())
        return picture(s.current);
    if (frame < 0 || frame >= s.frameCount)
        return NoFrame();
    if (s.mode == Mode::Shared)
        return TakeShared(lock, frame);
    if (s.mode == Mode::InStep) {
        s.ChooseReader();
        s.next = frame + 1;
        State::Slot& slot = s.current;
        slot.frame = -1;
        // The packed buffer stays with the lane for a frame that needs it, planes or not.
        boost::shared_array<std::uint8_t> pixels = std::move(slot.pixels);
        s.Read(*s.stream, frame, slot, pixels, s.scratch, s.scratchSize);
        slot.pixels = std::move(pixels);
        slot.frame = frame;
        return picture(slot);
    }
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([state = state_] { state->Run(); });
        } catch (const std::system_error&) {
            return NoFrame();
        }
    }
    for (;;) {
        while (!s.ready.empty() && s.ready.front().frame < frame) {
            s.Recycle(std::move(s.ready.front().pixels));
            s.ready.pop_front();
            s.changed.notify_all();
        }
        if (!s.ready.empty() && s.ready.front().frame == frame) {
            s.Recycle(std::move(s.current.pixels));
            s.current = std::move(s.ready.front());
            s.ready.pop_front();
            s.changed.notify_all();
            return picture(s.current);
        }
        // Nothing at or before frame is coming: the worker is past it, or not there yet.
        if (!s.ready.empty() || s.next != frame)
            s.MoveWorker(frame);
        s.changed.wait(lock);
    }
}

ReadAheadLane::Picture ReadAheadLane::TakeShared(std::unique_lock<std::mutex>& lock, int frame) {
    State& s = *state_;
    Picture elsewhere;
    elsewhere.elsewhere = true;
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([state = state_] { state->Run(); });
        } catch (const std::system_error&) {
            return elsewhere;
        }
    }
    if (frame > s.latest) {
        s.latest = frame;
        s.DropBehind();
        // The first take may come from a taker ahead of the others (they start at the same time):
        // the worker starts as far back as they may lie, or they would each read their frames
        // elsewhere, through a decoder of their own.
        if (s.next < 0)
            s.MoveWorker(std::max(frame - s.keptBehind, 0));
        // Far beyond what the worker reads next (a layer of a composition shown twice at times far
        // apart), the worker moves there rather than decode every picture between; a little beyond
        // (a clip played faster) it decodes on, since a move would leave the frames that other
        // takers are about to ask for to be read elsewhere.
        else if (frame > s.next + s.keptBehind + kFarAhead)
            s.MoveWorker(frame);
        s.changed.notify_all();
    }
    for (;;) {
        const int first = s.ready.empty() ? s.next : s.ready.front().frame;
        if (frame < first)
            return elsewhere;
        // The ready pictures are consecutive frames.
        const std::size_t at = static_cast<std::size_t>(frame - first);
        if (at < s.ready.size()) {
            const State::Slot& slot = s.ready[at];
            Picture picture;
            picture.pixels = slot.planes ? nullptr : slot.pixels.get();
            picture.planes = slot.planes;
            picture.width = slot.width;
            picture.height = slot.height;
            picture.result = slot.result;
            picture.keep = slot.pixels;
            return picture;
        }
        s.changed.wait(lock);
    }
}

void ReadAheadLane::Prime(int frame) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (frame < 0 || frame >= s.frameCount)
        return;
    if (s.mode == Mode::InStep) {
        // Once only, before any Take; and not through the shared stream, which is the render's.
        if (s.next >= 0 || worker_.joinable() || (s.chosen && !s.given))
            return;
        s.next = frame;
        s.priming = true;
        try {
            worker_ = std::thread([state = state_, frame] { state->PrimeInStep(frame); });
        } catch (const std::system_error&) {
            s.priming = false;
        }
        return;
    }
    if (s.mode == Mode::Shared && s.next >= 0)
        return;
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([state = state_] { state->Run(); });
        } catch (const std::system_error&) {
            return;
        }
    }
    if (s.mode == Mode::Shared) {
        // The worker decodes as far ahead of the latest frame asked for as it does for the takers:
        // the first pictures, waiting for the first taker of frame.
        s.latest = std::max(s.latest, frame - 1);
        s.MoveWorker(frame);
        return;
    }
    if (s.next < 0 || s.next > frame)
        s.MoveWorker(frame);
}

void ReadAheadLane::SetLastFrame(int frame) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.lastFrame == frame)
        return;
    s.lastFrame = frame;
    s.changed.notify_all();
}

std::vector<int> ReadAheadLane::HeldFrames() const {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<int> frames;
    if (s.current.Held())
        frames.push_back(s.current.frame);
    for (const State::Slot& slot : s.ready)
        frames.push_back(slot.frame);
    return frames;
}

PlaybackReadAhead::PlaybackReadAhead(int renderers)
    : unusedRenders_(renderers > 1 ? 3u * static_cast<std::uint64_t>(renderers - 1) : 0u),
      kept_(std::make_shared<KeptReaders>()) {}

PlaybackReadAhead::~PlaybackReadAhead() {
    Clear();
}

std::shared_ptr<ReadAheadLane> PlaybackReadAhead::Find(const LaneKey& key, const VideoFrameSourcePtr& stream,
                                                       double rate, int maxWidth, int maxHeight,
                                                       ReadAheadLane::Mode mode, int keptBehind,
                                                       bool planes) {
    std::shared_ptr<ReadAheadLane> replaced;
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = lanes_[key];
    if (!entry.lane || entry.rate != rate || entry.maxWidth != maxWidth || entry.maxHeight != maxHeight ||
        entry.mode != mode || entry.keptBehind != keptBehind || entry.planes != planes) {
        // The old lane is ended outside the lock, by whoever drops the last reference.
        replaced = std::move(entry.lane);
        // While playing, a decoder of its own costs the clip's first pictures its opening and a
        // decode from the key frame before them (about a second on a 2160-line clip), where the
        // stream's decoder, which showed the still before Play, reads on from where it is. Only a
        // second placement of the same file (the other side of a same-file dissolve) needs one,
        // since the two would otherwise seek that decoder back and forth between their frames.
        bool ownReader = false;
        const std::wstring path = stream ? stream->SourcePath() : std::wstring();
        for (const auto& [otherKey, other] : lanes_)
            if (otherKey != key && other.lane && other.mode == ReadAheadLane::Mode::Ahead &&
                (other.source == stream ||
                 (!path.empty() && other.source && other.source->SourcePath() == path)))
                ownReader = true;
        entry.lane = std::make_shared<ReadAheadLane>(stream, rate, maxWidth, maxHeight, mode, keptBehind,
                                                     planes, ownReader, kept_);
        entry.source = stream;
        entry.rate = rate;
        entry.maxWidth = maxWidth;
        entry.maxHeight = maxHeight;
        entry.mode = mode;
        entry.planes = planes;
        entry.keptBehind = keptBehind;
    }
    return entry.lane;
}

std::shared_ptr<ReadAheadLane> PlaybackReadAhead::Lane(const LaneKey& key, const VideoFrameSourcePtr& stream,
                                                       double rate, int maxWidth, int maxHeight,
                                                       ReadAheadLane::Mode mode, int keptBehind,
                                                       bool planes) {
    std::shared_ptr<ReadAheadLane> lane =
        Find(key, stream, rate, maxWidth, maxHeight, mode, keptBehind, planes);
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = lanes_[key];
    entry.rendered = true;
    entry.usedInRender = render_;
    return lane;
}

void PlaybackReadAhead::Prime(const LaneKey& key, const VideoFrameSourcePtr& stream, double rate,
                              int maxWidth, int maxHeight, int frame, ReadAheadLane::Mode mode,
                              int keptBehind, bool planes) {
    Find(key, stream, rate, maxWidth, maxHeight, mode, keptBehind, planes)->Prime(frame);
}

void PlaybackReadAhead::BeginRender() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++render_;
}

void PlaybackReadAhead::EndRender() {
    std::vector<std::shared_ptr<ReadAheadLane>> ended;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = lanes_.begin(); it != lanes_.end();) {
            if (it->second.rendered && render_ - it->second.usedInRender > unusedRenders_) {
                ended.push_back(std::move(it->second.lane));
                it = lanes_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The reads an export's engines share: a placement's ring and decoder went with its lane, freed
    // on the threads that held them, whose heaps keep the pages resident until they are given back;
    // the next placements' pictures are decoded by other threads, so the export would hold the
    // pictures of the placements it is done with beside those of the ones it reads.
    if (!ended.empty() && unusedRenders_ > 0) {
        ended.clear();
        kcore::memory::GiveBackFreedMemory();
    }
}

void PlaybackReadAhead::Clear() {
    std::map<LaneKey, Entry> ended;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended.swap(lanes_);
    }
    // The lanes' workers leave their readers as they end.
    ended.clear();
    kept_->TakeAll();
}

std::size_t PlaybackReadAhead::LaneCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lanes_.size();
}

std::size_t PlaybackReadAhead::HeldPictures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t held = 0;
    for (const auto& [key, entry] : lanes_)
        held += entry.lane->HeldFrames().size();
    return held;
}

std::size_t PlaybackReadAhead::BuffersMade() const {
    return kept_->BuffersMade();
}

std::vector<int> PlaybackReadAhead::HeldFrames(const LaneKey& key) const {
    std::shared_ptr<ReadAheadLane> lane;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = lanes_.find(key);
        if (found != lanes_.end())
            lane = found->second.lane;
    }
    return lane ? lane->HeldFrames() : std::vector<int>{};
}

} // namespace oxel::glaro::lib

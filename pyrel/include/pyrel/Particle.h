#pragma once
// The record of one simulated particle. Fixed emitters and free emitters are particles too: they
// carry an Emitter. Fields are public; generation fills them at birth, the update and the solver
// change them at every step, and layer building reads them.

#include <kcore/KtColor.h>
#include <kcore/matl/KtPoint.h>
#include <pyrel/PyrelApi.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::pyrel {

class Emitter;
class ParticleSystem;

// The drawn state of a particle at the opening of a motion-blur shutter.
struct ParticleMotionBlurState {
    double Life = 0.0;
    float Scale = 0.0f;
    kcore::matl::KtPoint3_32f Position;
    kcore::matl::KtVector3_32f CenterOfMass;
    kcore::matl::KtVector3_32f Orientation;
    kcore::matl::KtVector3_32f Direction;
    float Angle = 0.0f;
};

// Exactly what one update and one age update change, so that a caller can simulate ahead and put
// the particle back.
struct ParticleSimulationState {
    double Life = 0.0;
    double PreviousLife = 0.0;
    double Time = 0.0;
    double PreviousTime = 0.0;
    double TimeStep = 0.0;
    double PropertyTime = 0.0;
    double PreviousPropertyTime = 0.0;
    kcore::matl::KtVector3_32f Velocity;
    kcore::matl::KtPoint3_32f Position;
    kcore::matl::KtPoint3_32f PreviousPosition;
    kcore::matl::KtVector3_32f CenterOfMass;
    kcore::matl::KtVector3_32f PreviousCenterOfMass;
    kcore::matl::KtVector3_32f Orientation;
    kcore::matl::KtVector3_32f PreviousOrientation;
    float Angle = 0.0f;
};

// A text shared by every holder of the same value: the texture path of a particle points at its
// texture's path and is copied only into the render record.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::wstring text) : text_(std::make_shared<const std::wstring>(std::move(text))) {}
    explicit SharedText(std::shared_ptr<const std::wstring> text) : text_(std::move(text)) {}

    bool empty() const { return !text_ || text_->empty(); }
    const std::wstring& str() const { return text_ ? *text_ : Empty(); }
    const std::shared_ptr<const std::wstring>& Shared() const { return text_; }

private:
    static const std::wstring& Empty() {
        static const std::wstring empty;
        return empty;
    }
    std::shared_ptr<const std::wstring> text_;
};

// The motion-blur snapshots of one particle, oldest first: a ring that never holds more than the
// limit given with each append, dropping the oldest entry when full.
class MotionBlurRing {
public:
    struct Entry {
        std::int32_t Frame = 0;
        ParticleMotionBlurState State;
    };

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    const Entry& front() const { return entries_[head_]; }
    // Entry i counted from the oldest.
    const Entry& operator[](std::size_t i) const { return entries_[(head_ + i) % entries_.size()]; }

    // Appends the entry; a ring already holding limit entries drops its oldest. The storage grows with
    // the entries actually held, not with the limit: a long shutter keeps only what was recorded.
    void Append(std::int32_t frame, const ParticleMotionBlurState& state, std::int32_t limit) {
        if (limit <= 0) {
            clear();
            return;
        }
        const std::size_t capacity = static_cast<std::size_t>(limit);
        if (count_ > capacity || (count_ < capacity && head_ != 0))
            Keep(capacity);
        if (count_ < capacity) {
            entries_.push_back(Entry{frame, state});
            ++count_;
        } else {
            entries_[head_] = Entry{frame, state};
            head_ = (head_ + 1) % count_;
        }
    }
    void clear() {
        entries_.clear();
        head_ = count_ = 0;
    }
    // The entries the storage has room for.
    std::size_t Reserved() const { return entries_.capacity(); }

private:
    // Keeps the newest entries up to the limit, oldest first from index 0.
    void Keep(std::size_t limit) {
        std::vector<Entry> kept;
        const std::size_t drop = count_ > limit ? count_ - limit : 0;
        kept.reserve(count_ - drop);
        for (std::size_t i = drop; i < count_; ++i)
            kept.push_back((*this)[i]);
        count_ = kept.size();
        entries_ = std::move(kept);
        head_ = 0;
    }

    std::vector<Entry> entries_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

struct Particle;

// What a particle holds besides its motion: who made it, how it looks, its motion-blur snapshots.
// The update never reads these fields, so they live in a block of their own, away from the motion
// that every step sweeps through.
struct PYREL_API ParticleDetails {
    struct Identifier {
        std::uint64_t RenderID = 0; // the render number of the particle's system
        std::uint64_t Serial = 0;   // the running birth number of its factory
    };

    // The particle carrying the emitter that generated this one; followed for "attachStrength".
    std::weak_ptr<Particle> Parent;
    // The emitter riding on this particle (fixed and free emitters only).
    std::shared_ptr<oxel::pyrel::Emitter> Emitter;
    Identifier ID;
    float Scale = 0.0f;    // 1 is 100 %
    float Bounce = 0.0f;   // read when the particle meets a deflector
    float Friction = 0.0f; // read when the particle meets a deflector
    std::int32_t ColorMode = 2;
    kcore::KtColorRGBA_32f Color;
    SharedText TexturePath;
    float TextureElementWidth = 0.0f;
    float TextureElementHeight = 0.0f;
    kcore::matl::KtPoint2_32f TextureCoordinateMin;
    kcore::matl::KtPoint2_32f TextureCoordinateMax;
    ParticleMotionBlurState MotionBlurState;
    MotionBlurRing MotionBlurHistory;
    // The first four outputs of the particle's attribute stream (MT19937 seeded with Seed + 2), kept
    // from its birth: its colour variations draw them again at every frame.
    std::uint32_t AttributeDraws[4] = {};
    bool HasAttributeDraws = false;
};

// The details block of one particle, owned by it and copied with it. Blocks come from a pool of
// their own rather than from the heap the particles are made on: interleaved with the details, the
// particles of a population would lie twice as far apart.
class PYREL_API ParticleDetailsBlock {
public:
    ParticleDetailsBlock();
    ParticleDetailsBlock(const ParticleDetailsBlock& other);
    ParticleDetailsBlock& operator=(const ParticleDetailsBlock& other);
    ~ParticleDetailsBlock();

    ParticleDetails& operator*() const { return *details_; }

private:
    ParticleDetails* details_;
};

// Only the fields that ageing, the update and the direction update read and write at every step,
// in the order they touch them, so that the update of a large population sweeps as little memory
// per particle as it can; everything else is in Details().
struct PYREL_API Particle {
    using Identifier = ParticleDetails::Identifier;

    // Every field as the table of defaults gives it: zero, empty, ColorMode 2.
    Particle() = default;

    ParticleDetails& Details() { return *details_; }
    const ParticleDetails& Details() const { return *details_; }

    // Copies Life, Scale, Position, CenterOfMass, Orientation, Direction and Angle into
    // MotionBlurState.
    void StoreMotionBlurState();
    ParticleSimulationState SimulationState() const;
    void SetSimulationState(const ParticleSimulationState& state);
    // Appends (frame, snapshot of the drawn state) to the history, which keeps at most
    // historyLength entries (none for 0).
    void RecordMotionBlurState(std::int32_t historyLength, std::int32_t frame);
    // Copies the oldest snapshot into MotionBlurState when it was recorded at firstFrame; otherwise
    // MotionBlurState stays as it is.
    void RestoreMotionBlurState(std::int32_t firstFrame);

    // Ageing reads and writes these four alone: first, so that they share one cache line.
    double Life = 0.0; // life fraction: 0 at birth, 1 at the end
    double PreviousLife = 0.0;
    double BirthTime = 0.0; // simulation ms
    double LifeSpan = 0.0;  // ms
    // The particle system that generated the particle: its properties and over-life curves.
    std::shared_ptr<ParticleSystem> System;
    double Time = 0.0; // simulation time of the last update, ms
    double PreviousTime = 0.0;
    double TimeStep = 0.0;
    double PropertyTime = 0.0; // layer time at which the properties are sampled for it, ms
    double PreviousPropertyTime = 0.0;
    kcore::matl::KtVector3_32f Acceleration;
    kcore::matl::KtVector3_32f Velocity;
    kcore::matl::KtPoint3_32f Position;
    kcore::matl::KtPoint3_32f PreviousPosition;
    kcore::matl::KtVector3_32f CenterOfMass;
    kcore::matl::KtVector3_32f PreviousCenterOfMass;
    kcore::matl::KtVector3_32f Orientation; // radians about x, y, z
    kcore::matl::KtVector3_32f PreviousOrientation;
    kcore::matl::KtVector3_32f OrientationSpeed; // radians per second
    float Angle = 0.0f;                          // radians
    float Spin = 0.0f;                           // radians per second
    kcore::matl::KtVector3_32f Direction;        // unit direction of motion
    kcore::matl::KtVector3_32f PreviousDirection;
    // Where the origin of the particle's frame was at the last update of its direction that had to
    // work it out, with the values the frame was made of (position, orientation and centre of mass
    // as the over-life curves scaled them): the next step's previous frame is usually that same one.
    struct FrameOrigin {
        kcore::matl::KtPoint3_32f Position;
        kcore::matl::KtVector3_32f Orientation;
        kcore::matl::KtVector3_32f CenterOfMass;
        kcore::matl::KtPoint3_32f Translation;
        bool Valid = false;
    } LastFrame;
    float Mass = 0.0f;      // divides force vectors
    std::uint32_t Seed = 0; // each random use adds its own offset to it

private:
    ParticleDetailsBlock details_;
};

using ParticlePtr = std::shared_ptr<Particle>;

} // namespace oxel::pyrel

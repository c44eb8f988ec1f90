#pragma once
// Frame strategies: which frame of a layer a particle shows, counted from the layer's first frame.
// Two kinds: a specific frame number, or a frame drawn at random from the particle's own "seed"
// value. Every value is a property; the choice keeps no state.

#include <pyrel/Part.h>
#include <pyrel/PyrelApi.h>

#include <cstdint>
#include <memory>

namespace oxel::project {
class AbstractLayer;
}

namespace oxel::pyrel {

struct Particle;
class FrameStrategy;
using FrameStrategyPtr = std::shared_ptr<FrameStrategy>;

class PYREL_API FrameStrategy : public Part {
public:
    enum StrategyType : std::int32_t {
        Specific = 0,
        Random = 1,
    };

    // A new strategy of that kind with its default property; an empty pointer for any other value.
    static FrameStrategyPtr Create(StrategyType type);
    // Reads the holder's "FrameStrategy" wrapper (a const QDomElement*): a new strategy of the kind
    // that its first child element names exactly, read from that element; an empty pointer when the
    // wrapper has no child element or the tag names no kind.
    static FrameStrategyPtr CreateFromXmlElement(const void* wrapper);

    ~FrameStrategy() override;

    virtual StrategyType Type() const = 0;
    // Appends the kind's element with "BaseFrameStrategy" inside. doc is a QDomDocument*, parent a
    // QDomNode* (the holder's "FrameStrategy" wrapper).
    virtual void Serialize(void* doc, void* parent) const = 0;
    // A strategy of the same kind: fresh identity, same holder, copied properties.
    virtual FrameStrategyPtr Clone() const = 0;

    // The frame of the layer for the particle: the kind's choice for index + 5 (wrapping). 0 for an
    // empty layer pointer. Properties are read at the particle's property time.
    std::int32_t Frame(const std::shared_ptr<Particle>& particle, std::uint32_t index,
                       const std::shared_ptr<project::AbstractLayer>& layer) const;

protected:
    FrameStrategy() = default;
    FrameStrategy(const FrameStrategy&) = default;

private:
    friend struct PyrelTestAccess;
    // Reads the kind's element (a const QDomElement*) into this strategy.
    virtual void Deserialize(const void* element);
    virtual std::int32_t StrategyFrame(const std::shared_ptr<Particle>& particle, std::uint32_t index,
                                       const std::shared_ptr<project::AbstractLayer>& layer) const = 0;
};

#define PYREL_FRAME_KIND(Kind, Value)                                                                        \
    class PYREL_API Kind final : public FrameStrategy {                                                      \
    public:                                                                                                  \
        static constexpr unsigned SERIALIZE_VERSION = 0;                                                     \
        StrategyType Type() const override { return Value; }                                                 \
        void Serialize(void* doc, void* parent) const override;                                              \
        FrameStrategyPtr Clone() const override;                                                             \
                                                                                                             \
    private:                                                                                                 \
        friend class FrameStrategy;                                                                          \
        Kind();                                                                                              \
        Kind(const Kind&) = default;                                                                         \
        std::int32_t StrategyFrame(const std::shared_ptr<Particle>& particle, std::uint32_t index,           \
                                   const std::shared_ptr<project::AbstractLayer>& layer) const override;     \
    };

// "frameNumber", at most the layer's last frame (no lower bound).
PYREL_FRAME_KIND(SpecificFrameStrategy, Specific)
// A frame drawn with "seed" plus the index, each frame equally likely.
PYREL_FRAME_KIND(RandomFrameStrategy, Random)
#undef PYREL_FRAME_KIND

} // namespace oxel::pyrel

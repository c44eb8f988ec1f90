#pragma once
// The byte streams between the codec layer's encoders and its multiplexer. An encoder writes each
// compressed unit (an access unit of video, a frame of audio) into a ByteSink and then tells the
// sink that the unit is complete, with its timing; a multiplexer reads from the matching
// ByteSource, which forwards those notices to the handler the multiplexer installed. Whoever
// provides the streams (an in-memory queue, usually) decides how the bytes are held.

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/rational.h>
}

#include <cstddef>
#include <cstdint>
#include <functional>

namespace encode {

// Identifiers of AuxiliaryInfo calls.
enum : std::uint32_t {
    // info: StreamFormat*. On a sink the encoder describes its stream (the sink keeps a copy); on a
    // source the multiplexer asks for that description.
    kInfoStreamFormat = 0xA0001,
    // No info. The sink is full: its consumer should take what the source holds.
    kInfoDataPending = 0xA0002,
    // info: UnitInfo*. The unit's last bytes have been written.
    kInfoUnitComplete = 0xA0003,
    // No info. Sent to a source's handler when the stream is destroyed: forget the source.
    kInfoStreamClosed = 0xA0004,
};

// Results of AuxiliaryInfo besides 0 (done) and the consumer's own negative codes.
inline constexpr int kStreamNoConsumer = -0xA01; // nobody reads the stream
inline constexpr int kStreamFull = -0xA02;       // the consumer took nothing and there is no room
inline constexpr int kStreamUnknownInfo = -0xA03;

// Timing of one completed unit, in the time base of its stream's format.
struct UnitInfo {
    std::int64_t size = 0;
    std::int64_t pts = 0;
    std::int64_t dts = 0;
    std::int64_t duration = 0;
    bool key = false;
};

// What a multiplexer needs to set up a stream before its first unit. parameters stays owned by
// whoever filled the record.
struct StreamFormat {
    const AVCodecParameters* parameters = nullptr;
    AVRational timeBase{0, 1};
};

// A consumer's handler of the notices a source forwards: (identifier, info, info size) -> result.
using AuxiliaryHandler = std::function<int(std::uint32_t, void*, std::size_t)>;

// The writing side of a stream.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Bytes that can be written now.
    virtual std::size_t Usable() const = 0;
    // Contiguous room for n bytes, or null; the bytes count once confirmed.
    virtual std::uint8_t* Request(std::size_t n) = 0;
    virtual void Confirm(std::size_t n) = 0;
    // Copies up to n bytes in; returns how many were taken.
    virtual std::size_t Write(const std::uint8_t* bytes, std::size_t n) = 0;
    virtual int AuxiliaryInfo(std::uint32_t id, void* info, std::size_t size) = 0;
};

// The reading side of a stream.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Bytes that can be read now.
    virtual std::size_t Usable() const = 0;
    // n contiguous bytes, or null; they are consumed once confirmed.
    virtual const std::uint8_t* Request(std::size_t n) = 0;
    virtual void Confirm(std::size_t n) = 0;
    // Copies exactly n bytes out, or nothing; returns n or 0.
    virtual std::size_t Read(std::uint8_t* bytes, std::size_t n) = 0;
    virtual int AuxiliaryInfo(std::uint32_t id, void* info, std::size_t size) = 0;
    // Installs (or, with an empty handler, removes) the consumer's handler of forwarded notices.
    virtual void SetAuxiliaryHandler(AuxiliaryHandler handler) = 0;
};

// Writes one whole unit into sink and announces it. Whenever the sink is full, its consumer is asked
// to take what it holds. Returns 0, or the negative code of the sink or of its consumer.
int WriteUnit(ByteSink& sink, const std::uint8_t* data, std::size_t size, const UnitInfo& info);

} // namespace encode

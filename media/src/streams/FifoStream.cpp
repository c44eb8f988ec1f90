/*
 * Passes bytes from a writer to a reader through a ring buffer, either by copying (Write, Read) or
 * in place (Request, then Confirm). Both sides work on the same read and write positions, and
 * Normalise runs after each advance to bring positions at the end back to the start. The staging
 * area in front of the ring makes a wrapped stretch contiguous: the writer fills it and Confirm
 * copies the tail back, while the reader moves the tail there and reads on from it. Format details
 * are stored for the reader to fetch; other notices go straight to the installed handler.
 */
#include "streams/FifoStream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kstw::media {

using namespace encode;

std::unique_ptr<FifoStream> FifoStream::Create(std::size_t totalBytes) {
    // The ring needs at least two bytes, because one may have to stay free.
    if (totalBytes <= kStagingBytes + 1)
        return nullptr;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[totalBytes]);
    if (!buffer)
        return nullptr;
    return std::unique_ptr<FifoStream>(new (std::nothrow) FifoStream(std::move(buffer), totalBytes));
}

FifoStream::FifoStream(std::unique_ptr<std::uint8_t[]> buffer, std::size_t totalBytes)
    : buffer_(std::move(buffer)), end_(totalBytes) {}

FifoStream::~FifoStream() {
    if (handler_) {
        const AuxiliaryHandler handler = std::move(handler_);
        handler(kInfoStreamClosed, nullptr, 0);
    }
}

// With the read position at the start, a write position at the end must stay: moving it would make
// both equal, and a full ring would look empty.
void FifoStream::Normalise() {
    if (read_ == end_) {
        read_ = start_;
        if (write_ == end_)
            write_ = start_;
    }
    if (write_ == end_ && read_ > start_)
        write_ = start_;
}

// Writing side. One byte before the read position always stays free, so that equal positions
// always mean an empty ring.

std::size_t FifoStream::Writer::Usable() const {
    const FifoStream& f = fifo_;
    if (f.write_ < f.read_)
        return f.read_ - f.write_ - 1;
    // Room at the end plus room in front of the reader, less the free byte. In a ring of 4096 to
    // 4196 with read 4126 and write 4176, that is 20 + 29 = 49.
    return (f.end_ - f.write_) + (f.read_ > f.start_ ? f.read_ - f.start_ - 1 : 0);
}

std::uint8_t* FifoStream::Writer::Request(std::size_t n) {
    FifoStream& f = fifo_;
    std::size_t place = 0;
    if (f.write_ < f.read_) {
        if (f.read_ - f.write_ <= n)
            return nullptr;
        place = f.write_;
    } else if (f.end_ - f.write_ >= n) {
        place = f.write_;
    } else {
        // The first bytes go into the staging area, so that the room is contiguous; Confirm moves
        // them to the end of the ring.
        const std::size_t tail = f.end_ - f.write_;
        // The staging area may still hold the reader's moved tail when the read position is at or
        // below the start, so the wrapped placement is refused then. Otherwise the room must end
        // short of the read position, which keeps one byte free.
        if (tail >= kStagingBytes || f.read_ <= f.start_ || tail + (f.read_ - f.start_) <= n)
            return nullptr;
        place = f.start_ - tail;
    }
    f.lastRequest_ = place;
    f.requested_ = n;
    f.requestOpen_ = true;
    return f.buffer_.get() + place;
}

// Only the first Confirm after a Request counts, and it may take fewer bytes than requested, never
// more.
void FifoStream::Writer::Confirm(std::size_t n) {
    FifoStream& f = fifo_;
    if (!f.requestOpen_)
        return;
    f.requestOpen_ = false;
    n = std::min(n, f.requested_);
    if (f.lastRequest_ == f.write_) {
        f.write_ += n;
    } else {
        const std::size_t tail = f.start_ - f.lastRequest_;
        std::memcpy(f.buffer_.get() + f.write_, f.buffer_.get() + f.lastRequest_, std::min(tail, n));
        // With write at 4176, the end at 4196 and 30 bytes requested, the place is 4076.
        // Confirming 30 copies 20 bytes to the end and sets write to 4106; confirming 12 copies
        // only those and sets it to 4188.
        f.write_ = n >= tail ? f.lastRequest_ + n : f.write_ + n;
    }
    f.Normalise();
}

// Takes as much as fits and returns that count, which may be less than n. Writing also cancels an
// open request, whose place may now be overwritten.
std::size_t FifoStream::Writer::Write(const std::uint8_t* bytes, std::size_t n) {
    FifoStream& f = fifo_;
    n = std::min(n, Usable());
    if (n == 0 || bytes == nullptr)
        return 0;
    f.requestOpen_ = false;
    const std::size_t first = std::min(n, f.end_ - f.write_);
    std::memcpy(f.buffer_.get() + f.write_, bytes, first);
    if (first < n) {
        std::memcpy(f.buffer_.get() + f.start_, bytes + first, n - first);
        f.write_ = f.start_ + (n - first);
    } else {
        f.write_ += first;
    }
    f.Normalise();
    return n;
}

int FifoStream::Writer::AuxiliaryInfo(std::uint32_t id, void* info, std::size_t size) {
    FifoStream& f = fifo_;
    if (id == kInfoStreamFormat) {
        const auto* format = static_cast<const StreamFormat*>(info);
        if (format == nullptr || size != sizeof(StreamFormat) || format->parameters == nullptr)
            return AVERROR(EINVAL);
        // The parameters are copied in full before the stored ones are replaced, so a failure
        // leaves the earlier format in place.
        codec::CodecParametersPtr copy(avcodec_parameters_alloc());
        if (!copy)
            return AVERROR(ENOMEM);
        if (const int result = avcodec_parameters_copy(copy.get(), format->parameters); result < 0)
            return result;
        f.format_ = std::move(copy);
        f.timeBase_ = format->timeBase;
        return 0;
    }
    // Whatever the encoder announces goes to the consumer of the reading side, as it happens.
    if (!f.handler_)
        return kStreamNoConsumer;
    return f.handler_(id, info, size);
}

// Reading side.

std::size_t FifoStream::Reader::Usable() const {
    const FifoStream& f = fifo_;
    if (f.write_ >= f.read_)
        return f.write_ - f.read_;
    // With read at 4176 and write at 4106 in a ring of 100 bytes, this gives 30; the unsigned
    // steps may wrap on the way, but the sum comes out right.
    return (f.end_ - f.start_) - f.read_ + f.write_;
}

const std::uint8_t* FifoStream::Reader::Request(std::size_t n) {
    FifoStream& f = fifo_;
    if (f.write_ >= f.read_)
        return f.read_ + n <= f.write_ ? f.buffer_.get() + f.read_ : nullptr;
    const std::size_t tail = f.end_ - f.read_;
    if (tail >= n)
        return f.buffer_.get() + f.read_;
    if (tail > kStagingBytes)
        return nullptr;
    // The data wraps: its tail moves into the staging area, just before the rest of it.
    std::memmove(f.buffer_.get() + f.start_ - tail, f.buffer_.get() + f.read_, tail);
    // The read position now lies in the staging area, below the write position, so the data counts
    // as unwrapped. This holds even if the request then fails for want of data: no byte is lost.
    f.read_ = f.start_ - tail;
    return f.read_ + n <= f.write_ ? f.buffer_.get() + f.read_ : nullptr;
}

void FifoStream::Reader::Confirm(std::size_t n) {
    FifoStream& f = fifo_;
    n = std::min(n, Usable());
    if (f.write_ >= f.read_ || f.end_ - f.read_ > n)
        f.read_ += n;
    else
        f.read_ = f.start_ + (n - (f.end_ - f.read_));
    f.Normalise();
}

// All or nothing, unlike Write: when fewer than n bytes are held, nothing is copied or consumed.
std::size_t FifoStream::Reader::Read(std::uint8_t* bytes, std::size_t n) {
    FifoStream& f = fifo_;
    if (n == 0 || bytes == nullptr || n > Usable())
        return 0;
    // Copied in two parts when the data wraps, whatever the length of its tail.
    const std::size_t first = f.write_ >= f.read_ ? n : std::min(n, f.end_ - f.read_);
    std::memcpy(bytes, f.buffer_.get() + f.read_, first);
    if (first < n)
        std::memcpy(bytes + first, f.buffer_.get() + f.start_, n - first);
    Confirm(n);
    return n;
}

int FifoStream::Reader::AuxiliaryInfo(std::uint32_t id, void* info, std::size_t size) {
    const FifoStream& f = fifo_;
    if (id != kInfoStreamFormat)
        return 0;
    auto* format = static_cast<StreamFormat*>(info);
    if (format == nullptr || size != sizeof(StreamFormat) || !f.format_)
        return AVERROR(EINVAL);
    // The pointer stays owned by the FIFO and is valid only until the next format is announced or
    // the FIFO is destroyed.
    format->parameters = f.format_.get();
    format->timeBase = f.timeBase_;
    return 0;
}

void FifoStream::Reader::SetAuxiliaryHandler(AuxiliaryHandler handler) {
    fifo_.handler_ = std::move(handler);
}

} // namespace kstw::media

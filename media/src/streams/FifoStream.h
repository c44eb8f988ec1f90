#pragma once
// The in-memory FIFO between an MP4 encoder and the MP4 multiplexer: a ring of 2 MiB with a 4 KiB
// staging area in front of it, so that requests of up to 4 KiB across the wrap still get one
// contiguous place. The encoder writes into the writing side; the multiplexer reads the reading
// side, and hears of every completed unit through the handler it installs there (the writing side
// forwards its notices to it). Both sides are used on one thread.

#include <encode/ByteStream.h>

#include <codec/FFmpegHandles.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kstw::media {

class FifoStream {
public:
    static constexpr std::size_t kStagingBytes = 4096;
    static constexpr std::size_t kTotalBytes = 2101248; // the staging area and a 2 MiB ring

    // Null when memory runs out. totalBytes (staging area included) must exceed the staging area.
    static std::unique_ptr<FifoStream> Create(std::size_t totalBytes = kTotalBytes);
    // Tells the reading side's consumer that the stream is gone.
    ~FifoStream();
    FifoStream(const FifoStream&) = delete;
    FifoStream& operator=(const FifoStream&) = delete;

    encode::ByteSink& WritingSide() { return writer_; }
    encode::ByteSource& ReadingSide() { return reader_; }

    // Ring positions, for tests of the wrap rules: the ring is [Start, End), the staging area
    // [0, Start).
    std::size_t Start() const { return start_; }
    std::size_t End() const { return end_; }
    std::size_t ReadPosition() const { return read_; }
    std::size_t WritePosition() const { return write_; }
    const std::uint8_t* Buffer() const { return buffer_.get(); }

private:
    class Writer final : public encode::ByteSink {
    public:
        explicit Writer(FifoStream& fifo) : fifo_(fifo) {}
        std::size_t Usable() const override;
        std::uint8_t* Request(std::size_t n) override;
        void Confirm(std::size_t n) override;
        std::size_t Write(const std::uint8_t* bytes, std::size_t n) override;
        int AuxiliaryInfo(std::uint32_t id, void* info, std::size_t size) override;

    private:
        FifoStream& fifo_;
    };
    class Reader final : public encode::ByteSource {
    public:
        explicit Reader(FifoStream& fifo) : fifo_(fifo) {}
        std::size_t Usable() const override;
        const std::uint8_t* Request(std::size_t n) override;
        void Confirm(std::size_t n) override;
        std::size_t Read(std::uint8_t* bytes, std::size_t n) override;
        int AuxiliaryInfo(std::uint32_t id, void* info, std::size_t size) override;
        void SetAuxiliaryHandler(encode::AuxiliaryHandler handler) override;

    private:
        FifoStream& fifo_;
    };

    FifoStream(std::unique_ptr<std::uint8_t[]> buffer, std::size_t totalBytes);
    // Keeps a position at End only where it cannot be told from Start: a full ring.
    void Normalise();

    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t start_ = kStagingBytes;
    std::size_t end_;
    std::size_t read_ = kStagingBytes;
    std::size_t write_ = kStagingBytes;
    // Where the open writing request placed its room, and how large it was.
    std::size_t lastRequest_ = 0;
    std::size_t requested_ = 0;
    bool requestOpen_ = false;

    encode::AuxiliaryHandler handler_;
    codec::CodecParametersPtr format_;
    AVRational timeBase_{0, 1};

    Writer writer_{*this};
    Reader reader_{*this};
};

} // namespace kstw::media

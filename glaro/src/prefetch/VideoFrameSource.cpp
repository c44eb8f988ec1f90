/*
 * Adapts a project video stream to the frame-reading interface by forwarding each read unchanged,
 * result codes included. StreamFrameSource makes the adapter, and OwnReader wraps a second stream
 * in another one. ReadsAs alone adds logic of its own, deciding whether two adapters are
 * interchangeable.
 */
#include <prefetch/VideoFrameSource.h>

#include <utility>

namespace oxel::glaro::lib {

namespace {

class StreamSource : public VideoFrameSource {
public:
    explicit StreamSource(oxel::project::MediaVideoStreamPtr stream) : stream_(std::move(stream)) {}
    std::int32_t Width() const override { return stream_->Width(); }
    std::int32_t Height() const override { return stream_->Height(); }
    std::int32_t FrameCount(double rate) const override { return stream_->FrameCount(rate); }
    std::int32_t PixelBitCount() const override { return stream_->PixelBitCount(); }
    int GetFrame(double rate, int frame, int maxWidth, int maxHeight,
                 boost::shared_array<std::uint8_t>& scratch, unsigned& scratchSize,
                 const boost::shared_array<std::uint8_t>& destination, unsigned destinationSize, int* width,
                 int* height, int singleFrame) const override {
        return stream_->GetFrame(rate, frame, maxWidth, maxHeight, scratch, scratchSize, destination,
                                 destinationSize, width, height, singleFrame);
    }
    int GetFramePlanes(double rate, int frame, int maxWidth, int maxHeight,
                       kstw::media::KtFramePlanes& planes, int singleFrame) const override {
        return stream_->GetFramePlanes(rate, frame, maxWidth, maxHeight, planes, singleFrame);
    }
    VideoFrameSourcePtr OwnReader() const override {
        oxel::project::MediaVideoStreamPtr own = stream_->OwnReader();
        // A null from the stream stays null instead of becoming an adapter around nothing, so
        // callers can test the result.
        return own ? std::make_shared<StreamSource>(std::move(own)) : nullptr;
    }
    bool ReadsAs(const VideoFrameSource& other) const override {
        // Another implementation of the interface never matches, since its stream cannot be
        // compared.
        const auto* that = dynamic_cast<const StreamSource*>(&other);
        if (that == nullptr)
            return false;
        const oxel::project::MediaVideoStream& a = *stream_;
        const oxel::project::MediaVideoStream& b = *that->stream_;
        // Two distinct streams without a file name never match, even if both are 1920x1080 at 25.
        // Rates are compared exactly, so 29.97 and 30000/1001 differ.
        return &a == &b ||
               (a.FileName() == b.FileName() && !a.FileName().empty() && a.FrameRate() == b.FrameRate() &&
                a.FrameCount() == b.FrameCount() && a.FieldsType() == b.FieldsType() &&
                a.AspectRatio() == b.AspectRatio() && a.Width() == b.Width() && a.Height() == b.Height());
    }
    std::wstring SourcePath() const override { return stream_->FileName(); }

private:
    // Never null: both places that build an adapter test the pointer first, and the methods
    // dereference it unchecked.
    oxel::project::MediaVideoStreamPtr stream_;
};

} // namespace

// Each call makes a new adapter, so two sources of one stream differ as pointers; compare them
// with ReadsAs.
VideoFrameSourcePtr StreamFrameSource(const oxel::project::MediaVideoStreamPtr& stream) {
    return stream ? std::make_shared<StreamSource>(stream) : nullptr;
}

} // namespace oxel::glaro::lib

#include "mc/MCVideoStream.h"

#include "core/CodecInfo.h"

#include <kcore/memory/GiveBackFreedMemory.h>

#include <condition_variable>
#include <mutex>

namespace kstw::media {

using namespace codecsdk;

using kcore::thread::KtScopedLock;

struct MCVideoStream::Alive {
    std::mutex mutex;
    std::condition_variable signal;
    bool destroyed = false;

    void Destroy() {
        {
            std::lock_guard<std::mutex> hold(mutex);
            destroyed = true;
        }
        signal.notify_all();
    }
    // True when the stream is being destroyed (at once or within timeout).
    bool WaitDestroyed(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> hold(mutex);
        return signal.wait_for(hold, timeout, [this] { return destroyed; });
    }
};

double MCVideoStream::SnapFrameRate(double rate) {
    if (rate > 29.9 && rate < 29.98)
        return 30000.0 / 1001.0;
    if (rate > 23.966 && rate < 23.986)
        return 24000.0 / 1001.0;
    return rate;
}

MCVideoStream::MCVideoStream(std::shared_ptr<MCImporter> importer,
                             std::shared_ptr<kcore::thread::KtCriticalSection> lock)
    : importer_(std::move(importer)), lock_(std::move(lock)), alive_(std::make_shared<Alive>()) {
    const MCVideoDescription& video = importer_->Video();
    width_ = video.width;
    height_ = video.height;
    frameCount_ = video.frameCount;
    frameRate_ = SnapFrameRate(video.frameRate);
    fields_ =
        video.progressive ? FieldsProgressive : (video.topFieldFirst ? FieldsUpperFirst : FieldsLowerFirst);
    pixelAspect_ = video.sampleAspect > 0.0 ? video.sampleAspect : 1.0;
    displayAspect_ = {video.displayAspect.x, video.displayAspect.y};
    pixelBitCount_ = 24;
    channelOrder_ = BGR;
    switch (video.kind) {
    case MCVideoKind::H264:
        codec_ = VideoH264;
        codecInfo_ = std::make_shared<H264CodecInfo>(video.bitRate);
        break;
    case MCVideoKind::MPEG4:
        codec_ = VideoMPEG4;
        codecInfo_ = std::make_shared<GenericCodecInfo>("MPEG-4 Video", video.bitRate);
        break;
    case MCVideoKind::VC1:
        codec_ = VideoVC1;
        codecInfo_ = std::make_shared<GenericCodecInfo>("VC-1", video.bitRate);
        break;
    case MCVideoKind::DV:
        codec_ = VideoDV;
        codecInfo_ = std::make_shared<GenericCodecInfo>(
            importer_->Container() == MCContainer::DVCPRO ? "DVCPRO" : "DV", video.bitRate);
        break;
    case MCVideoKind::MPEG:
        codec_ = VideoMPEG;
        codecInfo_ = std::make_shared<MPEGCodecInfo>(video.mpegType, video.bitRate);
        break;
    case MCVideoKind::None:
        codec_ = VideoUnknown;
        codecInfo_ = std::make_shared<UnknownCodecInfo>("Unknown");
        break;
    }
}

MCVideoStream::~MCVideoStream() {
    alive_->Destroy();
    TimerService::Instance().Cancel(timer_, true);
}

MCDecodeStatistics MCVideoStream::DecodeStatistics() const {
    KtScopedLock hold(*lock_);
    return importer_->Statistics();
}

int MCVideoStream::GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferBytes,
                            int* bytesWritten, int alpha) {
    KtScopedLock hold(*lock_);
    if (!importer_->IsOpen())
        return kMediaNotOpen;
    if (const int refused = CheckFrameRequest(frame, channels, buffer, bufferBytes); refused != kMediaOk)
        return refused;
    const bool four = channels == FourChannels;
    const int decoded =
        Decode(frame,
               MCFrameRequest{width_, height_, four ? MCPixelFormat::BGRA : MCPixelFormat::BGR3, buffer,
                              (four ? 4 : 3) * width_},
               alpha);
    if (decoded == kMediaOk && bytesWritten != nullptr)
        *bytesWritten = FrameBufferSize(channels);
    return decoded;
}

int MCVideoStream::GetFrameInto(int frame, const KtFrameTarget& target, int alpha) {
    KtScopedLock hold(*lock_);
    if (!importer_->IsOpen())
        return kMediaNotOpen;
    if (frame < 0 || frame >= frameCount_)
        return kMediaOutOfRange;
    return Decode(frame,
                  MCFrameRequest{target.width, target.height,
                                 target.channels == FourChannels ? MCPixelFormat::BGRA : MCPixelFormat::BGR3,
                                 target.data, target.stride},
                  alpha);
}

void MCVideoStream::BeforeDecode() {
    decoderActive_ = false;
    TimerService::Instance().Cancel(timer_, false);
    timer_ = 0;
    ++timerGeneration_;
}

void MCVideoStream::AfterDecode(int alpha) {
    // The decoder is live from here on, also after a failure: the idle release gives it back. It
    // counts from the last request, served from the kept picture or not.
    decoderActive_ = true;
    StartIdleTimer((alpha & 1) != 0);
}

int MCVideoStream::Decode(int frame, const MCFrameRequest& request, int alpha) {
    BeforeDecode();
    // The importer decodes on from where its decoder stands, or serves the frame it holds again.
    const int decoded = importer_->DecodeFrame(frame, request);
    AfterDecode(alpha);
    return decoded == 0 ? kMediaOk : kMediaFrameUnreadable;
}

int MCVideoStream::GetFramePlanes(int frame, KtFramePlanes& planes, int alpha) {
    KtScopedLock hold(*lock_);
    if (!importer_->IsOpen())
        return kMediaNotOpen;
    if (frame < 0 || frame >= frameCount_)
        return kMediaOutOfRange;
    BeforeDecode();
    codec::PicturePlanes decoded;
    const int result = importer_->DecodeFramePlanes(frame, decoded);
    AfterDecode(alpha);
    if (result < 0)
        return kMediaFrameUnreadable;
    // A picture of another size than the stream's is scaled to it by GetFrame.
    if (result > 0 || decoded.width != width_ || decoded.height != height_)
        return kMediaUnsupported;
    planes.width = decoded.width;
    planes.height = decoded.height;
    planes.chromaShiftX = decoded.chromaShiftX;
    planes.chromaShiftY = decoded.chromaShiftY;
    planes.data = decoded.data;
    planes.stride = decoded.stride;
    planes.weights = decoded.weights;
    planes.owner = std::move(decoded.owner);
    return kMediaOk;
}

void MCVideoStream::StartIdleTimer(bool shortDelay) {
    const std::uint64_t generation = ++timerGeneration_;
    try {
        timer_ = TimerService::Instance().Schedule(shortDelay ? kShortIdleDelay : kIdleDelay,
                                                   [this, generation] { OnIdle(generation); });
    } catch (const std::exception&) {
        // Without a timer the decoder stays until the next request or Close; nothing is lost.
        timer_ = 0;
    }
}

void MCVideoStream::OnIdle(std::uint64_t generation) {
    // The lock may be held for a long decode, or by a thread that is destroying this stream: poll,
    // and give up as soon as the destructor has started.
    const std::shared_ptr<Alive> alive = alive_;
    while (!lock_->TryLock()) {
        if (alive->WaitDestroyed(kShortIdleDelay))
            return;
    }
    // A request that came in while this callback waited has started a timer of its own.
    bool released = false;
    if (generation == timerGeneration_) {
        if (decoderActive_ && importer_->IsOpen())
            released = importer_->ReleaseVideoDecoder();
        decoderActive_ = false;
    }
    lock_->Unlock();
    // The decoder's frame threads freed its pictures and contexts into heaps of their own: left
    // there, the few decoders of a shot, opened again at each drag after a pause, kept a hundred
    // megabytes more resident, more or less from one run to the next. Outside the lock: the walk of
    // every heap (a few milliseconds) is no reason to hold up a frame request.
    if (released)
        kcore::memory::GiveBackFreedMemory();
}

} // namespace kstw::media

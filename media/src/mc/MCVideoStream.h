#pragma once
// The video stream of MCFile. The importer keeps the last decoded picture and decodes frames that
// follow on without repositioning; the stream gives the decoder back after a while without frame
// requests (5 s, or 100 ms when bit 0 of GetFrame's flag is set) from a timer thread.
//
// The kept frame is the decoder's own picture (shared, not copied); a repeated request converts it
// into the caller's buffer again without decoding, whichever channels it asks for.

#include "core/FramePlanesReader.h"
#include "core/FrameTargetReader.h"
#include "core/StreamBase.h"
#include "mc/TimerService.h"
#include <codecsdk/MCImporter.h>

#include <kcore/thread/KtCriticalSection.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace kstw::media {

using codecsdk::MCDecodeStatistics;
using codecsdk::MCFrameRequest;
using codecsdk::MCImporter;

class MCVideoStream final : public VideoStreamBase, public FrameTargetReader, public FramePlanesReader {
public:
    static constexpr std::chrono::milliseconds kIdleDelay{5000};
    static constexpr std::chrono::milliseconds kShortIdleDelay{100};

    // Takes its description from the importer's video; the DV flavour of the codec name follows
    // the container.
    MCVideoStream(std::shared_ptr<MCImporter> importer,
                  std::shared_ptr<kcore::thread::KtCriticalSection> lock);
    ~MCVideoStream() override;

    int GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferBytes,
                 int* bytesWritten, int alpha) override;
    // The importer converts the decoded picture straight into the target, scaled to its size.
    int GetFrameInto(int frame, const KtFrameTarget& target, int alpha) override;
    // The importer's decoded picture itself, referenced; the decoder keeps decoding into pictures
    // of its own while the caller holds it.
    int GetFramePlanes(int frame, KtFramePlanes& planes, int alpha) override;

    // The frame rate a stream reports for the rate its container states: rates just below 30 and
    // 24 are the NTSC rates 30000/1001 and 24000/1001.
    static double SnapFrameRate(double rate);

    // What the decoder has done so far (under the lock), for tests and measurements.
    MCDecodeStatistics DecodeStatistics() const;

private:
    struct Alive;

    // Decodes frame into the request and (re)starts the idle release; under the lock.
    int Decode(int frame, const MCFrameRequest& request, int alpha);
    // Cancels the idle release before a decode, and starts it again after.
    void BeforeDecode();
    void AfterDecode(int alpha);

    void StartIdleTimer(bool shortDelay);
    void OnIdle(std::uint64_t generation);

    std::shared_ptr<MCImporter> importer_;
    std::shared_ptr<kcore::thread::KtCriticalSection> lock_;
    bool decoderActive_ = false;
    TimerService::TimerId timer_ = 0;
    std::uint64_t timerGeneration_ = 0;
    // Signalled by the destructor, so that an idle callback waiting for the lock gives up.
    std::shared_ptr<Alive> alive_;
};

} // namespace kstw::media

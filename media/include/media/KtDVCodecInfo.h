#pragma once
// Codec information of DV video in AVI files. Callers that know they hold DV video may read the
// DV fields through the accessors; BitRate is always 0.0.

#include <media/KtAbstractCodecInfo.h>
#include <media/KtMediaApi.h>
#include <media/KtMediaTypes.h>

#include <string>

namespace kstw::media {

class KTMEDIA_API KtDVCodecInfo : public KtAbstractCodecInfo {
public:
    KtDVCodecInfo(const std::string& name, KtDVAVIType aviType, KtDVMode mode, int difFrameSize,
                  bool muxedAudio);
    KtDVCodecInfo(const KtDVCodecInfo& other);
    KtDVCodecInfo& operator=(const KtDVCodecInfo& other);
    ~KtDVCodecInfo() override;

    const std::string& Name() const override;
    double BitRate() const override;

    KtDVAVIType DVAVIType() const { return aviType_; }
    KtDVMode CompressionMode() const { return mode_; }
    // The frame size the DV decoder reports for frame 0.
    int DIFFrameSize() const { return difFrameSize_; }
    // True when the DV frames carry audio that the reader offers as a stream of its own.
    bool HasMuxedAudio() const { return muxedAudio_; }

private:
    std::string name_;
    KtDVAVIType aviType_;
    KtDVMode mode_;
    int difFrameSize_;
    bool muxedAudio_;
};

} // namespace kstw::media

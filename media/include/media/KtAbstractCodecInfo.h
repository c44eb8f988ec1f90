#pragma once
// The description of a stream's codec: a display name and a bit rate. Streams hold it by shared
// reference and hand out copies of that reference.

#include <media/KtMediaApi.h>

#include <memory>
#include <string>

namespace kstw::media {

class KTMEDIA_API KtAbstractCodecInfo {
public:
    KtAbstractCodecInfo() = default;
    KtAbstractCodecInfo(const KtAbstractCodecInfo&) = default;
    // The interface holds no data, so there is nothing to copy.
    KtAbstractCodecInfo& operator=(const KtAbstractCodecInfo&) { return *this; }
    virtual ~KtAbstractCodecInfo() = default;

    virtual const std::string& Name() const = 0;
    // Bits per second as the source describes it; 0.0 where the reader knows none.
    virtual double BitRate() const = 0;
};

using KtCodecInfoPtr = std::shared_ptr<KtAbstractCodecInfo>;

} // namespace kstw::media

#pragma once
// The codec-information classes the readers make for their streams (besides the exported
// KtDVCodecInfo). Each holds a name and a bit rate fixed at construction.

#include <media/KtAbstractCodecInfo.h>

#include <string>

namespace kstw::media {

class NamedCodecInfo : public KtAbstractCodecInfo {
public:
    const std::string& Name() const override { return name_; }
    double BitRate() const override { return bitRate_; }

protected:
    NamedCodecInfo(std::string name, double bitRate) : name_(std::move(name)), bitRate_(bitRate) {}

private:
    std::string name_;
    double bitRate_;
};

// Uncompressed video ("Uncompressed") and PCM audio ("Uncompressed PCM"); bit rate 0.0.
class UncompressedCodecInfo final : public NamedCodecInfo {
public:
    explicit UncompressedCodecInfo(std::string name) : NamedCodecInfo(std::move(name), 0.0) {}
};

// A compression KtMedia does not know by name, such as one named by its FourCC; bit rate 0.0.
class UnknownCodecInfo final : public NamedCodecInfo {
public:
    explicit UnknownCodecInfo(std::string name) : NamedCodecInfo(std::move(name), 0.0) {}
};

class GenericCodecInfo final : public NamedCodecInfo {
public:
    GenericCodecInfo(std::string name, double bitRate) : NamedCodecInfo(std::move(name), bitRate) {}
};

class H264CodecInfo final : public NamedCodecInfo {
public:
    explicit H264CodecInfo(double bitRate) : NamedCodecInfo("AVC / H.264", bitRate) {}
};

// MPEG-1 and MPEG-2 video, named from the demultiplexer's MPEG video type code.
class MPEGCodecInfo final : public NamedCodecInfo {
public:
    // Type codes: 0 MPEG-1, 2 MPEG-2, 4 DVD video, 18 and 19 HDV; 7 means "no MPEG video".
    enum TypeCode : int {
        MPEG1 = 0,
        MPEG2 = 2,
        MPEG2DVD = 4,
        NoMPEGVideo = 7,
        HDV1 = 18,
        HDV2 = 19,
    };

    MPEGCodecInfo(int typeCode, double bitRate) : NamedCodecInfo(NameForType(typeCode), bitRate) {}

    static std::string NameForType(int typeCode);
};

} // namespace kstw::media

#pragma once
// The records that describe one export job, the codes they carry, and the file naming and pixel
// layout rules shared by the export worker and the settings forms.

#include <settings/LorvexAppApi.h>

#include <glaro/Glaro.h>
#include <media/KtMediaTypes.h>

#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

namespace oxel::ui::exportscreen {

// Any other value exports the entire timeline.
enum ExportArea : int {
    EntireTimeline = 1000,
    WorkArea = 1001,    // from the in point up to, not including, the out point
    ContentArea = 1002, // from the first to the last object of the timeline
};

// How frames lie in memory: 1000 R,G,B bytes; 1001 B,G,R bytes; 1002 B,G,R,A bytes; any other
// code B,G,R.
enum ColorDepthCode : int {
    ColorDepthRGB24 = 1000,
    ColorDepthBGR24 = 1001,
    ColorDepthBGRA32 = 1002,
};

// The export formats: the format lists' entries and the key under which the settings of each
// are stored.
enum ExportFormatCode : int {
    ExportFormatMP4 = 1000,
    ExportFormatAVI = 1001,
    ExportFormatQuickTime = 1002,
    ExportFormatImageSequence = 1003,
};

// The AVI form's codecs.
enum AviCodecCode : int {
    AviCodecDVPAL = 1000,
    AviCodecDVNTSC = 1001,
    AviCodecUncompressed = 1002,
};

// The colour depths the AVI and image-sequence forms offer.
enum FormColorDepth : int {
    FormColorDepth24 = 1000, // RGB
    FormColorDepth32 = 1001, // RGBA
};

enum ImageFormatCode : int {
    ImageFormatPNG = 1003,
    ImageFormatJPEG = 1004,
    ImageFormatBMP = 1005,
    ImageFormatEXR = 1006, // float rendering, written through OpenEXR
};

struct VideoFrameData {
    int width = 0;
    int height = 0;
    glaro::ScaleMode scaleMode = glaro::ScaleFit;
    glaro::AspectMode aspectMode = glaro::AspectSquare;
    int colorDepth = ColorDepthBGR24;
    // How much wider an output pixel is on screen than a timeline pixel. Files whose pixels are
    // not the timeline's shape (DV, an MP4 of another pixel aspect) are placed by it, so that the
    // picture plays in its own proportions; 1 leaves the placement to the render engine.
    double pixelAspect = 1.0;
};

struct AudioFrameData {
    int sampleRate = 48000; // Hz
};

struct ImageSequenceData {
    int width = 0;
    int height = 0;
    glaro::ScaleMode scaleMode = glaro::ScaleFit;
    QString prefix;
    int imageFormat = ImageFormatPNG;
    int colorDepth = ColorDepthRGB24;
    int exrCompression = 1004; // 1000 to 1007, OpenEXR's methods in its own order
};

LORVEX_APP_API kstw::media::KtChannelOrder ChannelOrderForColorDepth(int colorDepth);
// 32 for 1002, 24 otherwise.
int BitsPerPixelForColorDepth(int colorDepth);
// Without the dot: "png", "jpg", "bmp", "exr"; "png" for any other code.
LORVEX_APP_API QString ExtensionForImageFormat(int imageFormat);
// The rectangle of the output, in its pixels, that a source of the given size fills in the scale
// mode when each output pixel is pixelAspect times as wide as a source pixel: centred, and larger
// than the output where the mode crops. Stretch fills the output.
LORVEX_APP_API QRect OutputPlacement(glaro::ScaleMode mode, const QSize& source, double pixelAspect,
                                     const QSize& output);
// The pixel shape a DV frame declares, as players show it: the full 720 columns span 4:3 or 16:9.
// type 0 PAL, 1 NTSC; aspect 0 normal, 1 wide.
double DVPixelAspect(int type, int aspect);
// pixelAspect of VideoFrameData for an output whose pixels have the shape outputShape and carry the
// pixel-aspect code outputCode, over a timeline with the code timelineCode and the ratio
// timelineShape. The same code is the same shape, whatever the two ratios say.
LORVEX_APP_API double RelativePixelAspect(int timelineCode, double timelineShape, int outputCode,
                                          double outputShape);

// Decimal digits of |n|; 0 has one.
LORVEX_APP_API int DigitCount(std::int64_t n);
// prefix, number padded with zeros to the digits of total, ".", extension.
LORVEX_APP_API QString ImageFileName(const QString& prefix, const QString& extension, int number, int total);

} // namespace oxel::ui::exportscreen

/*
 * Builds each writer and encoder in the same steps: make the object in a shared pointer, cast the
 * plain numbers to KtMedia's enums, initialise it, pass the code on through Store and return the
 * object. Callers must judge success by result, since the pointer is set after a failure too.
 * Nothing is kept between calls. The AVI encoders are handed the writer's bare pointer, while the
 * upload encoder takes its numbers from a fixed ladder of sizes instead of a settings form.
 */
#include <exportscreen/EncoderCreation.h>

#include <exportscreen/AVIVideoProperty.h>
#include <exportscreen/AudioProperties.h>
#include <exportscreen/MP4VideoProperty.h>

#include <media/KtEncoderAAC.h>
#include <media/KtEncoderAVI_DV.h>
#include <media/KtEncoderAVI_PCM.h>
#include <media/KtEncoderAVI_Uncompressed.h>
#include <media/KtEncoderH264.h>
#include <media/KtMediaFileWriterAVI.h>

namespace oxel::ui::exportscreen {

namespace {

using kstw::media::KtEncoderAAC;
using kstw::media::KtEncoderH264;

// A caller that passes null for result gives up the code, and with it the means here to tell a
// failed initialisation from a good one.
void Store(int* result, int code) {
    if (result != nullptr)
        *result = code;
}

} // namespace

AbstractWriterAdapterPtr CreateMP4WriterAdapter(const QString& path, int* result) {
    AbstractWriterAdapterPtr adapter = std::make_shared<MP4WriterAdapter>();
    // Initialize takes a QVariant, so the struct wrapped here has to be the one this adapter
    // expects; the compiler does not check the pairing.
    Store(result, adapter->Initialize(QVariant::fromValue(MP4WriterData{path.toStdWString(), 0, 0})));
    return adapter;
}

AbstractWriterAdapterPtr CreateAVIWriterAdapter(const QString& path, int* result) {
    AbstractWriterAdapterPtr adapter = std::make_shared<AVIWriterAdapter>();
    Store(result, adapter->Initialize(QVariant::fromValue(AVIWriterData{path.toStdWString(), 0})));
    return adapter;
}

// The form supplies every value. Its profile, level, bit rate mode, field type and aspect ratio
// are plain integers cast without a range check, so the form's numbers must follow KtMedia's
// enums.
std::shared_ptr<KtEncoderH264> CreateH264Encoder(const MP4VideoProperty& settings, int* result) {
    auto encoder = std::make_shared<KtEncoderH264>();
    Store(result, encoder->Initialize(static_cast<KtEncoderH264::Profile>(settings.Profile()),
                                      static_cast<KtEncoderH264::Level>(settings.Level()),
                                      static_cast<KtEncoderH264::BitrateMode>(settings.BitrateMode()),
                                      settings.Bitrate(), settings.MaxBitrate(), settings.Width(),
                                      settings.Height(), settings.FrameRate(),
                                      static_cast<kstw::media::KtVideoFields>(settings.FieldType()),
                                      static_cast<kstw::media::KtPixelAspectRatio>(settings.AspectRatio())));
    return encoder;
}

std::shared_ptr<kstw::media::KtEncoderAVI_Uncompressed>
CreateAVIUncompressedEncoder(const std::shared_ptr<kstw::media::KtMediaFileWriterAVI>& writer,
                             const AVIVideoProperty& settings, int* result) {
    auto encoder = std::make_shared<kstw::media::KtEncoderAVI_Uncompressed>();
    // The encoder gets a bare pointer, so nothing here prolongs the writer's life; the caller's
    // shared pointer has to do that. The same holds for the DV and PCM encoders below.
    Store(result, encoder->Initialize(writer.get(), settings.Width(), settings.Height(), settings.FrameRate(),
                                      static_cast<kstw::media::KtEncoderAVI_Uncompressed::BitDepth>(
                                          settings.BitsPerPixel())));
    return encoder;
}

std::shared_ptr<kstw::media::KtEncoderAVI_DV>
CreateAVIDVEncoder(const std::shared_ptr<kstw::media::KtMediaFileWriterAVI>& writer,
                   const AVIVideoProperty& settings, int* result) {
    auto encoder = std::make_shared<kstw::media::KtEncoderAVI_DV>();
    // Unlike the uncompressed encoder, this one is given no size or frame rate: the DV type and
    // the frame's aspect ratio are all that is taken from the form.
    Store(result, encoder->Initialize(
                      writer.get(), static_cast<kstw::media::KtEncoderAVI_DV::Type>(settings.DVType()),
                      static_cast<kstw::media::KtEncoderAVI_DV::FrameAspectRatio>(settings.DVAspectRatio())));
    return encoder;
}

std::shared_ptr<kstw::media::KtEncoderAVI_PCM>
CreatePCMEncoder(const std::shared_ptr<kstw::media::KtMediaFileWriterAVI>& writer,
                 const AVIAudioProperty& settings, int* result) {
    auto encoder = std::make_shared<kstw::media::KtEncoderAVI_PCM>();
    Store(result, encoder->Initialize(
                      writer.get(), kstw::media::KtEncoderAVI_PCM::Stereo,
                      static_cast<kstw::media::KtEncoderAVI_PCM::SampleRate>(settings.SampleRateCode())));
    return encoder;
}

std::shared_ptr<KtEncoderAAC> CreateAACEncoder(const MP4AudioProperty& settings, int* result) {
    auto encoder = std::make_shared<KtEncoderAAC>();
    // Rate and bit rate arrive as the form's codes for these enums, not as hertz or bits per
    // second.
    Store(result, encoder->Initialize(KtEncoderAAC::ProfileLC, KtEncoderAAC::Stereo,
                                      static_cast<KtEncoderAAC::SampleRate>(settings.SampleRateCode()),
                                      static_cast<KtEncoderAAC::Bitrate>(settings.BitrateCode())));
    return encoder;
}

UploadVideoSettings UploadH264Settings(int resolution, const QSize& sourceSize, double pixelAspectRatio,
                                       double frameRate, const QSize& callerSize) {
    // Widening comes first because the rungs are square-pixel sizes: a 960 x 720 timeline with a
    // pixel ratio of 1.5 counts as 1440 wide and so fills 1280 x 720.
    const double width = sourceSize.width() * pixelAspectRatio;
    const int height = sourceSize.height();
    // Both sides must reach the rung, and an equal size counts. A 1920 x 800 timeline with square
    // pixels misses 1920 x 1080 on its height and lands on 1280 x 720.
    const auto fills = [&](int w, int h) { return width >= w && height >= h; };
    if (resolution == 0) {
        // The rungs are tried from the largest down, so the order of the tests matters: a timeline
        // that fills 640 x 480 fills the smaller sizes as well.
        if (fills(640, 480))
            return {QSize(640, 480), 1, 8, 3000000, 6000000};
        if (fills(480, 360))
            return {QSize(480, 360), 1, frameRate > 30.0 ? 8 : 7, 2000000, 4000000};
        // The floor of this ladder, taken without a test, so a timeline smaller than 320 x 240
        // gets this size too.
        return {QSize(320, 240), 1, 6, 1000000, 2000000};
    }
    if (fills(1920, 1080))
        return {QSize(1920, 1080), 2, frameRate > 30.0 ? 12 : 10, 9000000, 12000000};
    if (fills(1280, 720))
        return {QSize(1280, 720), 2, 9, 6000000, 9000000};
    return {callerSize, 1, 8, 3000000, 7000000};
}

std::shared_ptr<KtEncoderH264> CreateUploadH264Encoder(int resolution, const QSize& sourceSize,
                                                       double pixelAspectRatio, double frameRate,
                                                       QSize* chosenSize, int* result) {
    // chosenSize is read before it is written: it brings in the caller's fallback size and takes
    // out the size chosen. The fallback matters on the high ladder below 1280 x 720.
    const UploadVideoSettings chosen = UploadH264Settings(resolution, sourceSize, pixelAspectRatio, frameRate,
                                                          chosenSize != nullptr ? *chosenSize : QSize());
    // Stored before the encoder is initialised, so the caller has the size even when result
    // reports a failure.
    if (chosenSize != nullptr)
        *chosenSize = chosen.size;
    auto encoder = std::make_shared<KtEncoderH264>();
    Store(result,
          encoder->Initialize(static_cast<KtEncoderH264::Profile>(chosen.profile),
                              static_cast<KtEncoderH264::Level>(chosen.level), KtEncoderH264::VariableBitrate,
                              chosen.bitrate, chosen.maxBitrate, chosen.size.width(), chosen.size.height(),
                              frameRate, kstw::media::FieldsProgressive, kstw::media::PixelAspectSquare));
    return encoder;
}

std::shared_ptr<KtEncoderAAC> CreateUploadAACEncoder(int sampleRateCode, int* result) {
    auto encoder = std::make_shared<KtEncoderAAC>();
    Store(result, encoder->Initialize(KtEncoderAAC::ProfileLC, KtEncoderAAC::Stereo,
                                      static_cast<KtEncoderAAC::SampleRate>(sampleRateCode),
                                      KtEncoderAAC::Bitrate64k));
    return encoder;
}

} // namespace oxel::ui::exportscreen

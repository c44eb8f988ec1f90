#pragma once
// One creation function for every writer and encoder the export panes ask for: each builds the
// KtMedia object, initialises it once from the settings forms (or, for the upload, from fixed
// values), hands KtMedia's code back through result and returns the object also when that code
// is a failure. The AVI encoders are made against the AVI writer, which must be initialised first.

#include <exportscreen/WriterAdapters.h>
#include <settings/LorvexAppApi.h>

#include <QSize>
#include <QString>

#include <memory>

namespace kstw::media {
class KtEncoderAAC;
class KtEncoderAVI_DV;
class KtEncoderAVI_PCM;
class KtEncoderAVI_Uncompressed;
class KtEncoderH264;
class KtMediaFileWriterAVI;
} // namespace kstw::media

namespace oxel::ui::exportscreen {

class AVIAudioProperty;
class AVIVideoProperty;
class MP4AudioProperty;
class MP4VideoProperty;

// Existing files are replaced.
LORVEX_APP_API AbstractWriterAdapterPtr CreateMP4WriterAdapter(const QString& path, int* result);
LORVEX_APP_API AbstractWriterAdapterPtr CreateAVIWriterAdapter(const QString& path, int* result);

LORVEX_APP_API std::shared_ptr<kstw::media::KtEncoderH264> CreateH264Encoder(const MP4VideoProperty& settings,
                                                                             int* result);
LORVEX_APP_API std::shared_ptr<kstw::media::KtEncoderAVI_Uncompressed>
CreateAVIUncompressedEncoder(const std::shared_ptr<kstw::media::KtMediaFileWriterAVI>& writer,
                             const AVIVideoProperty& settings, int* result);
std::shared_ptr<kstw::media::KtEncoderAVI_DV>
CreateAVIDVEncoder(const std::shared_ptr<kstw::media::KtMediaFileWriterAVI>& writer,
                   const AVIVideoProperty& settings, int* result);
// Two 16-bit channels at the form's rate.
LORVEX_APP_API std::shared_ptr<kstw::media::KtEncoderAVI_PCM>
CreatePCMEncoder(const std::shared_ptr<kstw::media::KtMediaFileWriterAVI>& writer,
                 const AVIAudioProperty& settings, int* result);
// Two channels, AAC-LC, at the form's rate and bit rate.
LORVEX_APP_API std::shared_ptr<kstw::media::KtEncoderAAC> CreateAACEncoder(const MP4AudioProperty& settings,
                                                                           int* result);

// The video-sharing upload's H.264 settings: the first rung of the chosen ladder (0 standard
// definition, anything else high definition) that the timeline fills, its width widened by the
// pixel aspect ratio. Square-pixel, progressive, variable bit rate.
struct UploadVideoSettings {
    QSize size;
    int profile = 1;
    int level = 8;
    int bitrate = 3000000;
    int maxBitrate = 7000000;
};
// The high ladder below 1280 x 720 keeps the caller's size.
LORVEX_APP_API UploadVideoSettings UploadH264Settings(int resolution, const QSize& sourceSize,
                                                      double pixelAspectRatio, double frameRate,
                                                      const QSize& callerSize);
// Writes the chosen size to chosenSize.
LORVEX_APP_API std::shared_ptr<kstw::media::KtEncoderH264>
CreateUploadH264Encoder(int resolution, const QSize& sourceSize, double pixelAspectRatio, double frameRate,
                        QSize* chosenSize, int* result);
// Two channels at the given sample-rate code, 64 kb/s.
LORVEX_APP_API std::shared_ptr<kstw::media::KtEncoderAAC> CreateUploadAACEncoder(int sampleRateCode,
                                                                                 int* result);

} // namespace oxel::ui::exportscreen

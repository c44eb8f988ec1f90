/*
 * Translates between hertz, sample-rate codes and AAC bit rates by lookup, answering unknown input
 * with a fallback value instead of an error.
 */
#include <exportscreen/AbstractAudioProperty.h>

namespace oxel::ui::exportscreen {

namespace {

constexpr int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
constexpr int kAacKbps[] = {32,  64,  96,  112, 128, 160, 192, 224, 256,
                            320, 384, 448, 512, 640, 768, 896, 1024};

} // namespace

AbstractAudioProperty::AbstractAudioProperty(QWidget* parent) : QWidget(parent) {}

AbstractAudioProperty::~AbstractAudioProperty() = default;

int SampleRateCodeFromHz(int hertz) {
    // Codes 1, 4 and 9 (11025, 22050 and 64000 Hz) are never returned: those rates take the
    // default, so 22050 gives 7, which SampleRateFromCode turns into 44100.
    switch (hertz) {
    case 8000:
        return 0;
    case 12000:
        return 2;
    case 16000:
        return 3;
    case 24000:
        return 5;
    case 32000:
        return 6;
    case 44100:
        return 7;
    case 48000:
        return 8;
    case 88200:
        return 10;
    case 96000:
        return 11;
    default:
        return 7;
    }
}

int SampleRateFromCode(int code) {
    if (code < 0 || code >= static_cast<int>(std::size(kRates)))
        return 48000;
    return kRates[code];
}

int AacBitrateFromCode(int code) {
    if (code < 0 || code >= static_cast<int>(std::size(kAacKbps)))
        return 0;
    // The table holds kilobits, so code 6 finds 192 and returns 192000.
    return kAacKbps[code] * 1000;
}

} // namespace oxel::ui::exportscreen

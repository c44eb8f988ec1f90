#include <window/EditorDefaults.h>

#include <settings/ApplicationSettings.h>

#include <array>
#include <cmath>

namespace oxel::ui {
namespace {

const QString kEditor = QStringLiteral("Editor");

int IntInRange(const QString& key, int low, int high, int fallback) {
    if (!SettingsContains(kEditor, key))
        return fallback;
    const int value = SettingsInt(kEditor, key);
    return value >= low && value <= high ? value : fallback;
}

} // namespace

int EditorDefaultWidth() {
    return IntInRange(QStringLiteral("Width"), 1, 4096, 1280);
}

int EditorDefaultHeight() {
    return IntInRange(QStringLiteral("Height"), 1, 3112, 720);
}

double EditorDefaultFrameRateFrom(double x) {
    if (x < 1.0)
        return 1.0;
    if (x > 100.0)
        return 100.0;
    const double n = std::round(x); // halves away from zero
    double d = 0.0;
    if (n == 24.0)
        d = 23.976;
    else if (n == 30.0)
        d = 29.97;
    else if (n == 60.0)
        d = 59.94;
    if (d != 0.0 && std::abs(d - x) <= std::abs(n - x))
        return d;
    return n;
}

double EditorDefaultFrameRate() {
    const QString key = QStringLiteral("FrameRate");
    if (!SettingsContains(kEditor, key))
        return 25.0;
    return EditorDefaultFrameRateFrom(SettingsDouble(kEditor, key));
}

int EditorDefaultPixelAspectRatio() {
    return IntInRange(QStringLiteral("PixelAspectRatio"), 0, 7, 0);
}

int EditorDefaultAudioSampleRate() {
    static constexpr std::array<int, 9> kRates{8000, 12000, 16000, 24000, 32000, 44100, 48000, 88200, 96000};
    const QString key = QStringLiteral("AudioSampleRate");
    if (!SettingsContains(kEditor, key))
        return 48000;
    const int value = SettingsInt(kEditor, key);
    for (const int rate : kRates)
        if (value == rate)
            return value;
    return 48000;
}

} // namespace oxel::ui

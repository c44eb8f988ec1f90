#pragma once
// The display names of the sequence settings that every settings form lists (frame rates, pixel
// aspect ratios, field orders, sample rates), and the pattern whose removal leaves the number of
// a frame-rate name. Translated in the QObject context; unknown codes give an empty text.

#include <settings/LorvexAppApi.h>

#include <QRegularExpression>
#include <QString>

namespace oxel::ui::projectscreen {

LORVEX_APP_API QString FrameRateName(int videoFrameRate);
LORVEX_APP_API QString PixelAspectRatioName(int par);
LORVEX_APP_API QString FieldOrderName(int fieldOrder);
// "<rate> Hz" for the nine standard rates from 8000 to 96000.
LORVEX_APP_API QString SampleRateName(int hertz);
// One white-space character, "(", a run of capitals, a run of small letters or ")".
LORVEX_APP_API QRegularExpression NameTokenRegExp();

// The frame rates every settings form accepts: 1 to 100, whole or one of 23.976, 29.97 and 59.94
// (equal as qFuzzyCompare has it).
LORVEX_APP_API bool IsUsualFrameRate(double rate);
// What a finished frame-rate entry becomes: "1" for text that is no number or below 1, "100"
// above 100, otherwise the nearest whole number, or its NTSC rate (23.976, 29.97, 59.94) when the
// entry is at least as close to that.
LORVEX_APP_API QString SnappedFrameRateText(const QString& text);

} // namespace oxel::ui::projectscreen

#pragma once
// The display names of the sequence settings that every settings form lists (frame rates, pixel
// aspect ratios, field orders, sample rates), and the pattern whose removal leaves the number of
// a frame-rate name. Translated in the QObject context; unknown codes give an empty text.

#include <QRegularExpression>
#include <QString>

namespace oxel::ui::projectscreen {

QString FrameRateName(int videoFrameRate);
QString PixelAspectRatioName(int par);
QString FieldOrderName(int fieldOrder);
// "<rate> Hz" for the nine standard rates from 8000 to 96000.
QString SampleRateName(int hertz);
// One white-space character, "(", a run of capitals, a run of small letters or ")".
QRegularExpression NameTokenRegExp();

} // namespace oxel::ui::projectscreen

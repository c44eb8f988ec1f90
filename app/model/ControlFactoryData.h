#pragma once
// The settings a property row's value control is built from, beyond its value: ranges, decimals,
// texts around a number, list entries and the property keys of the controls that edit several
// properties at once. The tree builders store one record as the QVariant data of a row; the row
// takes it out with qvariant_cast, which gives the record's defaults when the variant holds
// anything else. Each record is registered under its full name when first made.

#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <string>

namespace oxel::ui::common {

// Point rows (2D and 3D).
struct Point3DControlFactoryData {
    LORVEX_APP_API Point3DControlFactoryData();
    LORVEX_APP_API Point3DControlFactoryData(double minimum, double maximum);
    double minimum = -2147483648.0;
    double maximum = 2147483647.0;
};

// Vector rows: the single-precision range of every component.
struct Vector3DControlFactoryData {
    LORVEX_APP_API Vector3DControlFactoryData();
    LORVEX_APP_API Vector3DControlFactoryData(float minimum, float maximum);
    float minimum = -2147483648.0f;
    // 2^31, the float nearest to the largest int.
    float maximum = 2147483648.0f;
};

// Angle rows.
struct RotationControlFactoryData {
    enum Option : std::uint32_t {
        ShowTurns = 1, // whole revolutions beside the degrees
    };
    LORVEX_APP_API RotationControlFactoryData();
    // A range within one revolution (maximum 359 or less) never shows turns: the options are
    // cleared.
    LORVEX_APP_API RotationControlFactoryData(float minimum, float maximum, std::uint32_t options);
    float minimum = -10000000.0f;
    float maximum = 10000000.0f;
    std::uint32_t options = ShowTurns;
};

// The colour-correction row: hue, saturation and lightness keys of the highlights, midtones and
// shadows, in that order.
struct ColorCorrectionControlFactoryData {
    LORVEX_APP_API ColorCorrectionControlFactoryData();
    LORVEX_APP_API explicit ColorCorrectionControlFactoryData(const std::array<std::string, 9>& keys);
    std::array<std::string, 9> keys;
};

// Choice rows: one item per entry, its text and its data.
struct ListBoxFactoryData {
    LORVEX_APP_API ListBoxFactoryData();
    LORVEX_APP_API explicit ListBoxFactoryData(const QList<QPair<QString, QVariant>>& entries);
    QList<QPair<QString, QVariant>> entries;
};

// The levels row: five groups (composite RGB, red, green, blue, alpha) of five keys (input black,
// input white, gamma, output black, output white).
struct HistogramFactoryData {
    LORVEX_APP_API HistogramFactoryData();
    LORVEX_APP_API explicit HistogramFactoryData(const std::array<std::string, 25>& keys);
    std::array<std::string, 25> keys;
};

// Number rows with a slider.
struct LabelScrubberFactoryData {
    LORVEX_APP_API LabelScrubberFactoryData();
    LORVEX_APP_API LabelScrubberFactoryData(double minimum, double maximum, int decimals,
                                            const QString& leadingText, const QString& trailingText,
                                            const QList<double>& ticks, const QColor& gradientStart,
                                            const QColor& gradientEnd);
    double minimum = -2147483648.0;
    double maximum = 2147483647.0;
    // Forced to 0 by the scrubber in the whole-number modes.
    int decimals = 1;
    QString leadingText;
    QString trailingText;
    // Fractions 0 to 1 of the slider's groove.
    QList<double> ticks{0.0, 0.5, 1.0};
    // The groove is a gradient only when both are valid.
    QColor gradientStart;
    QColor gradientEnd;
};

// Registers the seven names; the records' constructors call it, so it runs before any record can
// be put into a variant.
void RegisterControlFactoryDataTypes();

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::Point3DControlFactoryData)
Q_DECLARE_METATYPE(oxel::ui::common::Vector3DControlFactoryData)
Q_DECLARE_METATYPE(oxel::ui::common::RotationControlFactoryData)
Q_DECLARE_METATYPE(oxel::ui::common::ColorCorrectionControlFactoryData)
Q_DECLARE_METATYPE(oxel::ui::common::ListBoxFactoryData)
Q_DECLARE_METATYPE(oxel::ui::common::HistogramFactoryData)
Q_DECLARE_METATYPE(oxel::ui::common::LabelScrubberFactoryData)

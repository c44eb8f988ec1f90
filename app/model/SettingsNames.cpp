/*
 * Turns stored settings numbers into display names, and checks or corrects frame rates. The name
 * functions for frame rate, pixel aspect and field order use the number as an index into a table,
 * while the sample rate is matched by its value in hertz; a number they do not know gives an empty
 * string. IsUsualFrameRate only judges a rate, whereas SnappedFrameRateText always answers a
 * usable one.
 */
#include <model/SettingsNames.h>

#include <QHash>
#include <QLocale>
#include <QObject>

#include <cmath>

#include <array>

namespace oxel::ui::projectscreen {

QString FrameRateName(int videoFrameRate) {
    // The position in the table is the stored number, so rows must not be reordered: 3 gives "25
    // (PAL)".
    static constexpr std::array<const char*, 9> names = {QT_TRANSLATE_NOOP("QObject", "15 (Multimedia)"),
                                                         QT_TRANSLATE_NOOP("QObject", "23.976"),
                                                         QT_TRANSLATE_NOOP("QObject", "24"),
                                                         QT_TRANSLATE_NOOP("QObject", "25 (PAL)"),
                                                         QT_TRANSLATE_NOOP("QObject", "29.97 (NTSC)"),
                                                         QT_TRANSLATE_NOOP("QObject", "30"),
                                                         QT_TRANSLATE_NOOP("QObject", "50"),
                                                         QT_TRANSLATE_NOOP("QObject", "59.94"),
                                                         QT_TRANSLATE_NOOP("QObject", "60")};
    if (videoFrameRate < 0 || videoFrameRate >= static_cast<int>(names.size()))
        return QString();
    // The table holds source texts only; translating at each call lets the name follow the
    // language then installed.
    return QObject::tr(names[static_cast<std::size_t>(videoFrameRate)]);
}

QString PixelAspectRatioName(int par) {
    static constexpr std::array<const char*, 8> names = {
        QT_TRANSLATE_NOOP("QObject", "Square Pixels (1.0)"),
        QT_TRANSLATE_NOOP("QObject", "DV NTSC (0.91)"),
        QT_TRANSLATE_NOOP("QObject", "DV NTSC Wide (1.21)"),
        QT_TRANSLATE_NOOP("QObject", "DV PAL (1.09)"),
        QT_TRANSLATE_NOOP("QObject", "DV PAL Wide (1.46)"),
        QT_TRANSLATE_NOOP("QObject", "HD Anamorphic 1080 (1.33)"),
        QT_TRANSLATE_NOOP("QObject", "DVCPro HD (1.5)"),
        QT_TRANSLATE_NOOP("QObject", "Anamorphic 2:1 (2.0)")};
    if (par < 0 || par >= static_cast<int>(names.size()))
        return QString();
    return QObject::tr(names[static_cast<std::size_t>(par)]);
}

QString FieldOrderName(int fieldOrder) {
    static constexpr std::array<const char*, 3> names = {
        QT_TRANSLATE_NOOP("QObject", "Non-interlaced (Progressive)"),
        QT_TRANSLATE_NOOP("QObject", "Interlaced (Lower Field First)"),
        QT_TRANSLATE_NOOP("QObject", "Interlaced (Upper Field First)")};
    if (fieldOrder < 0 || fieldOrder >= static_cast<int>(names.size()))
        return QString();
    return QObject::tr(names[static_cast<std::size_t>(fieldOrder)]);
}

QString SampleRateName(int hertz) {
    switch (hertz) {
    case 8000:
    case 12000:
    case 16000:
    case 24000:
    case 32000:
    case 44100:
    case 48000:
    case 88200:
    case 96000:
        return QObject::tr("%1 Hz").arg(hertz);
    default:
        return QString();
    }
}

QRegularExpression NameTokenRegExp() {
    return QRegularExpression(QStringLiteral("(\\s|\\(|[A-Z]*|[a-z]*|\\))"));
}

bool IsUsualFrameRate(double rate) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(rate >= 1.0 && rate <= 100.0))
        return false;
    return qFuzzyCompare(rate, double(qRound(rate))) || qFuzzyCompare(rate, 29.97) ||
           qFuzzyCompare(rate, 59.94) || qFuzzyCompare(rate, 23.976);
}

QString SnappedFrameRateText(const QString& text) {
    // Keyed by the whole rate that each NTSC rate rounds to.
    static const QHash<int, double> ntsc = {{24, 23.976}, {30, 29.97}, {60, 59.94}};
    bool ok = false;
    // The C locale reads a decimal point whatever the user's own locale is.
    const double rate = QLocale::c().toDouble(text, &ok);
    if (!ok || !(rate >= 1.0))
        return QStringLiteral("1");
    if (rate > 100.0)
        return QStringLiteral("100");
    const int whole = qRound(rate);
    const auto broadcast = ntsc.constFind(whole);
    // The nearer rate wins, and a tie goes to the NTSC one: "29.98" gives 29.97, "29.99" gives 30.
    // "25.4" has no NTSC neighbour and gives 25.
    if (broadcast == ntsc.constEnd() || std::abs(whole - rate) < std::abs(broadcast.value() - rate))
        return QString::number(whole);
    // Six significant digits are enough to write 23.976 in full.
    return QString::number(broadcast.value(), 'g', 6);
}

} // namespace oxel::ui::projectscreen

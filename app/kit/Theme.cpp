/*
 * Builds the theme's colours, pens, brushes and fonts from fixed numbers on each call, next to a
 * few helpers for colours, number comparison and the cursor. Nothing is stored here, but the
 * cursor functions act on the application's single cursor stack, which all callers share.
 */
#include <kit/Theme.h>

#include <QApplication>
#include <QLinearGradient>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace oxel::ui::common {
namespace {

QFont TrebuchetFont(QFont::Weight weight, int pixelSize) {
    QFont font(QStringLiteral("Trebuchet MS"));
    font.setWeight(weight);
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// NaN is caught first, since clamp would let it through and its conversion to int is undefined.
// 0.5 gives 127 and 1.7 gives 255.
int ToByte(float channel) {
    if (std::isnan(channel))
        return 0;
    return static_cast<int>(std::clamp(channel, 0.0f, 1.0f) * 255.0f);
}

} // namespace

QColor BorderGreyColor() {
    return QColor(64, 64, 64, 255);
}

QPen BorderGreyPen() {
    // A pen of width 0 is cosmetic: it stays one pixel wide under any painter scaling.
    return QPen(BorderGreyColor(), 0, Qt::SolidLine);
}

QBrush SunkenGradientBrush(const QPointF& start, const QPointF& end) {
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0.0, QColor(57, 57, 57, 255));
    gradient.setColorAt(1.0, QColor(68, 68, 68, 255));
    return QBrush(gradient);
}

QColor HighlightBlueColor() {
    return QColor(64, 128, 255, 255);
}

QColor MidGreyColor() {
    return QColor(122, 122, 122, 255);
}

QColor TranslucentWhiteColor() {
    return QColor(255, 255, 255, 127);
}

QColor ShadowTintColor() {
    return QColor(0, 0, 0, 63);
}

QBrush PanelBackgroundBrush() {
    return QBrush(QColor(77, 77, 77, 255));
}

QColor WhiteColor() {
    return QColor(255, 255, 255, 255);
}

QBrush FaintShadeBrush() {
    return QBrush(QColor(0, 0, 0, 12));
}

QFont SmallBoldFont() {
    return TrebuchetFont(QFont::Bold, 10);
}

QFont CaptionFont() {
    return TrebuchetFont(QFont::DemiBold, 12);
}

QFont NormalFont(int pixelSize) {
    // The -1 arguments leave size and weight at their defaults, and the pixel size set next
    // replaces the point size.
    QFont font(QStringLiteral("Trebuchet MS"), -1, -1, false);
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

kcore::KtColorRGBA_32f ToKtColor(const QColor& color) {
    return {static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
            static_cast<float>(color.blueF()), static_cast<float>(color.alphaF())};
}

QColor ToQColor(const kcore::KtColorRGBA_32f& color) {
    return QColor(ToByte(color.R), ToByte(color.G), ToByte(color.B), ToByte(color.A));
}

// Compares the printed texts, not the distance: with one decimal 0.14 and 0.06 are equal, both
// "0.1", while 0.14 and 0.16 are not. A printed minus sign counts too.
bool EqualAtPrecision(double a, double b, int decimals) {
    if (decimals < 0 || decimals > 9)
        return false;
    // Room for the widest double in fixed notation, so that no text is cut short and two values
    // are never judged by a prefix.
    std::array<char, 400> first{};
    std::array<char, 400> second{};
    const auto printedA =
        std::to_chars(first.data(), first.data() + first.size(), a, std::chars_format::fixed, decimals);
    const auto printedB =
        std::to_chars(second.data(), second.data() + second.size(), b, std::chars_format::fixed, decimals);
    return std::string_view(first.data(), printedA.ptr - first.data()) ==
           std::string_view(second.data(), printedB.ptr - second.data());
}

// Because the stack never grows past one level through this function, one RestoreOverrideCursor
// undoes any number of calls to it.
void SetOverrideCursor(const QCursor& cursor) {
    if (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
}

void SetOverrideCursorShape(Qt::CursorShape shape) {
    SetOverrideCursor(QCursor(shape));
}

// Does nothing when no override cursor is set.
void RestoreOverrideCursor() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace oxel::ui::common

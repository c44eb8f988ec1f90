#include <model/ControlFactoryData.h>

namespace oxel::ui::common {

void RegisterControlFactoryDataTypes() {
    static const bool registered = [] {
        qRegisterMetaType<Point3DControlFactoryData>("oxel::ui::common::Point3DControlFactoryData");
        qRegisterMetaType<Vector3DControlFactoryData>("oxel::ui::common::Vector3DControlFactoryData");
        qRegisterMetaType<RotationControlFactoryData>("oxel::ui::common::RotationControlFactoryData");
        qRegisterMetaType<ColorCorrectionControlFactoryData>(
            "oxel::ui::common::ColorCorrectionControlFactoryData");
        qRegisterMetaType<ListBoxFactoryData>("oxel::ui::common::ListBoxFactoryData");
        qRegisterMetaType<HistogramFactoryData>("oxel::ui::common::HistogramFactoryData");
        qRegisterMetaType<LabelScrubberFactoryData>("oxel::ui::common::LabelScrubberFactoryData");
        return true;
    }();
    (void)registered;
}

Point3DControlFactoryData::Point3DControlFactoryData() {
    RegisterControlFactoryDataTypes();
}

Point3DControlFactoryData::Point3DControlFactoryData(double minimum_, double maximum_)
    : minimum(minimum_), maximum(maximum_) {
    RegisterControlFactoryDataTypes();
}

Vector3DControlFactoryData::Vector3DControlFactoryData() {
    RegisterControlFactoryDataTypes();
}

Vector3DControlFactoryData::Vector3DControlFactoryData(float minimum_, float maximum_)
    : minimum(minimum_), maximum(maximum_) {
    RegisterControlFactoryDataTypes();
}

RotationControlFactoryData::RotationControlFactoryData() {
    RegisterControlFactoryDataTypes();
}

RotationControlFactoryData::RotationControlFactoryData(float minimum_, float maximum_, std::uint32_t options_)
    : minimum(minimum_), maximum(maximum_), options(maximum_ <= 359.0f ? 0u : options_) {
    RegisterControlFactoryDataTypes();
}

ColorCorrectionControlFactoryData::ColorCorrectionControlFactoryData() {
    RegisterControlFactoryDataTypes();
}

ColorCorrectionControlFactoryData::ColorCorrectionControlFactoryData(const std::array<std::string, 9>& keys_)
    : keys(keys_) {
    RegisterControlFactoryDataTypes();
}

ListBoxFactoryData::ListBoxFactoryData() {
    RegisterControlFactoryDataTypes();
}

ListBoxFactoryData::ListBoxFactoryData(const QList<QPair<QString, QVariant>>& entries_) : entries(entries_) {
    RegisterControlFactoryDataTypes();
}

HistogramFactoryData::HistogramFactoryData() {
    RegisterControlFactoryDataTypes();
}

HistogramFactoryData::HistogramFactoryData(const std::array<std::string, 25>& keys_) : keys(keys_) {
    RegisterControlFactoryDataTypes();
}

LabelScrubberFactoryData::LabelScrubberFactoryData() {
    RegisterControlFactoryDataTypes();
}

LabelScrubberFactoryData::LabelScrubberFactoryData(double minimum_, double maximum_, int decimals_,
                                                   const QString& leadingText_, const QString& trailingText_,
                                                   const QList<double>& ticks_, const QColor& gradientStart_,
                                                   const QColor& gradientEnd_)
    : minimum(minimum_), maximum(maximum_), decimals(decimals_), leadingText(leadingText_),
      trailingText(trailingText_), ticks(ticks_), gradientStart(gradientStart_), gradientEnd(gradientEnd_) {
    RegisterControlFactoryDataTypes();
}

} // namespace oxel::ui::common

#include <propertytree/PluginParameterRows.h>

#include <model/ControlFactoryData.h>

#include <project/PluginUITree.h>

#include <QColor>
#include <QString>

namespace oxel::ui::common {

namespace {

using project::AbstractPluginUITreeNode;

constexpr std::uint32_t kShownInBothTrees = TreeItem::ShownInListTree | TreeItem::ShownInControlsTree;
// The multi-property controls live only in the control panels and never key-frame as one.
constexpr std::uint32_t kControlsPanelOnly = TreeItem::ShownInControlsTree | TreeItem::NoKeyFrameToggle;

QString NameOf(const AbstractPluginUITreeNode& node) {
    return QString::fromStdWString(node.Name());
}

LabelScrubberFactoryData ScrubberData(double minimum, double maximum, int decimals,
                                      const std::wstring& suffix) {
    return LabelScrubberFactoryData(minimum, maximum, decimals, QString(), QString::fromStdWString(suffix),
                                    {0.0, 0.5, 1.0}, QColor(), QColor());
}

void AppendHistogramKeys(std::array<std::string, 25>& keys, std::size_t at,
                         const project::PluginUIHistogram::PropertyNames& names) {
    keys[at] = names.inputBlackPoint;
    keys[at + 1] = names.inputWhitePoint;
    keys[at + 2] = names.inputGamma;
    keys[at + 3] = names.outputBlackPoint;
    keys[at + 4] = names.outputWhitePoint;
}

} // namespace

void BuildPluginParameterRows(const TreeItemPtr& parent, const kcore::KtID& owner,
                              const project::PluginUITreeNodePtr& node, bool animatable) {
    if (!node)
        return;
    const std::uint32_t keyFramed =
        (animatable && (node->Options() & AbstractPluginUITreeNode::OptionAnimatable))
            ? std::uint32_t(TreeItem::CanKeyFrame)
            : 0;
    const std::string key = node->PropertyManagerName();
    const auto addProperty = [&](TreeItem::Control control, const QVariant& data, std::uint32_t options,
                                 const std::string& rowKey) {
        parent->AppendChild(TreeItem::CreatePropertyItem(owner, NameOf(*node), rowKey, control, options, data,
                                                         kcore::KtID::Generate()));
    };
    const auto addParameter = [&](TreeItem::Control control, const QVariant& data = QVariant()) {
        addProperty(control, data, kShownInBothTrees | keyFramed, key);
    };

    switch (node->Type()) {
    case AbstractPluginUITreeNode::Root:
        for (const auto& child : node->ChildNodes())
            BuildPluginParameterRows(parent, owner, child, animatable);
        break;
    case AbstractPluginUITreeNode::PropertyGroup: {
        const TreeItemPtr group = TreeItem::CreateObjectItem(
            DataTypePropertyGroup, NameOf(*node), kShownInBothTrees, kcore::KtID::Generate(), owner);
        parent->AppendChild(group);
        for (const auto& child : node->ChildNodes())
            BuildPluginParameterRows(group, owner, child, animatable);
        break;
    }
    case AbstractPluginUITreeNode::SliderInt: {
        auto& slider = static_cast<project::PluginUISliderInt&>(*node);
        int minimum = 0;
        int maximum = 0;
        slider.MinMaxRange(minimum, maximum);
        addParameter(TreeItem::ControlInteger,
                     QVariant::fromValue(ScrubberData(minimum, maximum, 0, slider.Suffix())));
        break;
    }
    case AbstractPluginUITreeNode::SliderFloat: {
        auto& slider = static_cast<project::PluginUISliderFloat&>(*node);
        float minimum = 0;
        float maximum = 0;
        slider.MinMaxRange(minimum, maximum);
        addParameter(TreeItem::ControlFloat, QVariant::fromValue(ScrubberData(
                                                 minimum, maximum, slider.DecimalPlaces(), slider.Suffix())));
        break;
    }
    case AbstractPluginUITreeNode::CheckBox:
        addParameter(TreeItem::ControlSwitch);
        break;
    case AbstractPluginUITreeNode::ComboBox: {
        QList<QPair<QString, QVariant>> entries;
        for (const auto& item : static_cast<const project::PluginUIComboBox&>(*node).MenuItems())
            entries.append({QString::fromStdWString(item.text), QVariant(item.value)});
        addParameter(TreeItem::ControlChoice, QVariant::fromValue(ListBoxFactoryData(entries)));
        break;
    }
    case AbstractPluginUITreeNode::Point:
        addParameter(TreeItem::ControlPoint2D);
        break;
    case AbstractPluginUITreeNode::Angle:
        if (static_cast<const project::PluginUIAngle&>(*node).AllowTurns())
            addParameter(TreeItem::ControlAngle);
        else
            addParameter(TreeItem::ControlAngle,
                         QVariant::fromValue(RotationControlFactoryData(0.0f, 359.9f, 0)));
        break;
    case AbstractPluginUITreeNode::ColorPicker:
        addParameter(TreeItem::ControlColor);
        break;
    case AbstractPluginUITreeNode::LayerPicker:
        addParameter(TreeItem::ControlPluginLayer);
        break;
    case AbstractPluginUITreeNode::ColorWheels: {
        const auto& names = static_cast<const project::PluginUIColorWheels&>(*node).Names();
        const std::array<std::string, 9> keys{names.wheel1Hue, names.wheel1Saturation, names.wheel1Lightness,
                                              names.wheel2Hue, names.wheel2Saturation, names.wheel2Lightness,
                                              names.wheel3Hue, names.wheel3Saturation, names.wheel3Lightness};
        addProperty(TreeItem::ControlColorCorrection,
                    QVariant::fromValue(ColorCorrectionControlFactoryData(keys)), kControlsPanelOnly,
                    std::string());
        break;
    }
    case AbstractPluginUITreeNode::Histogram: {
        const auto& histogram = static_cast<const project::PluginUIHistogram&>(*node);
        std::array<std::string, 25> keys;
        AppendHistogramKeys(keys, 0, histogram.RGBPropertyNames());
        AppendHistogramKeys(keys, 5, histogram.RedPropertyNames());
        AppendHistogramKeys(keys, 10, histogram.GreenPropertyNames());
        AppendHistogramKeys(keys, 15, histogram.BluePropertyNames());
        AppendHistogramKeys(keys, 20, histogram.AlphaPropertyNames());
        addProperty(TreeItem::ControlHistogramLevels, QVariant::fromValue(HistogramFactoryData(keys)),
                    kControlsPanelOnly, key);
        break;
    }
    }
}

} // namespace oxel::ui::common

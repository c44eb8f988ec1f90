#include <kit/ApplicationConstants.h>

#include <kit/Theme.h>
#include <kit/UiTheme.h>

#include <QCoreApplication>

namespace oxel::ui::common {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("ApplicationConstants", text);
}

} // namespace

QString Effects3DCategory() {
    return Tr("3D");
}
QString VideoTransitionsCategory() {
    return Tr("Transitions - Video");
}
QString AudioTransitionsCategory() {
    return Tr("Transitions - Audio");
}
QString PresetsCategory() {
    return Tr("Presets");
}
QString DefaultPlaneName() {
    return Tr("New Plane");
}
QString DefaultCompositionName() {
    return Tr("Composite Shot");
}
QString DefaultPresetName() {
    return Tr("New Preset");
}
QString DefaultTemplateName() {
    return Tr("My Template");
}
QString DefaultImageSequencePrefix() {
    return Tr("image");
}
QString NoCategoryText() {
    return Tr("None");
}
QString FieldRequiredMessage() {
    return Tr("This field must be filled out in order to export.");
}
QString FieldTooLongMessage() {
    return Tr("This field has exceeded its maximum length allowed.");
}

QFont OptionsDialogFont() {
    return HeadingFont(12);
}
QFont ProgressDialogFont() {
    return HeadingFont(12);
}
QFont WarningWidgetFont() {
    return NormalFont(12);
}
QFont OptionsPaneFont() {
    return HeadingFont(12);
}
QFont CustomTooltipFont() {
    return NormalFont(12);
}
QFont FileMenuItemFont() {
    return HeadingFont(11);
}
QFont LabelScrubberFont() {
    return HeadingFont(11);
}
QFont ColorCorrectionFont() {
    return HeadingFont(12);
}
QFont EffectsPanelFont() {
    return HeadingFont(12);
}
QFont InformationWidgetFont() {
    return HeadingFont(12);
}
QFont ProjectSettingsPaneFont() {
    return HeadingFont(12);
}
QFont VideoSharingPaneFont() {
    return HeadingFont(12);
}
QFont FileExportPaneFont() {
    return HeadingFont(12);
}
QFont ExportPropertyPaneFont() {
    return HeadingFont(12);
}
QFont ExportProgressFont() {
    return HeadingFont(12);
}
QFont ExportProgressLargeFont() {
    return HeadingFont(14);
}
QFont LifeTimeEditorFont() {
    return HeadingFont(11);
}
QFont TextFormattingPanelFont() {
    return HeadingFont(12);
}
QFont OverLifeFont() {
    return HeadingFont(11);
}
QFont SettingsDialogFont() {
    return HeadingFont(12);
}
QFont HyperlinkButtonFont() {
    return HeadingFont(12);
}
QFont CommandLinkHeadingFont() {
    return HeadingFont(14);
}
QFont CommandLinkDescriptionFont() {
    return NormalFont(11);
}

QBrush DockTabBarDarkBrush() {
    return QBrush(QColor(64, 64, 64));
}
QBrush DockTabBarHighlightBrush() {
    return QBrush(QColor(64, 127, 255));
}
QBrush TabBarOverlayBrush() {
    return QBrush(QColor(29, 206, 29));
}
QBrush PanelDropOverlayBlueBrush() {
    return QBrush(QColor(64, 128, 255));
}
QBrush PanelDropOverlayGreenBrush() {
    return QBrush(QColor(29, 206, 29));
}
QColor DefaultPlaneColor() {
    return QColor(0, 0, 0);
}
QColor PlacardGradientColor() {
    return QColor(Qt::transparent);
}
QColor PlacardOuterBorderColor() {
    return QColor(151, 151, 151);
}
QColor PlacardInnerBorderColor() {
    return QColor(248, 248, 248);
}
QColor PushButtonColor() {
    return QColor();
}
QColor InformationWidgetTextColor() {
    return QColor(255, 255, 255);
}
QBrush InformationWidgetBackgroundBrush() {
    return QBrush(QColor(153, 153, 153));
}
QColor NoteTextColor() {
    return QColor(0, 0, 0);
}
QPen NoteBorderPen() {
    return QPen(QColor(170, 153, 51));
}
QColor NoteFillColor() {
    return QColor(255, 247, 190);
}
QList<QColor> PlaneColorChoices() {
    return {QColor(255, 255, 255), QColor(128, 128, 128), QColor(0, 0, 0)};
}
QColor DefaultBackgroundColor() {
    return QColor(0, 0, 0);
}
QColor HyperlinkTextColor(int alpha) {
    return QColor(255, 255, 255, alpha);
}
QBrush ColoredCheckBoxBrush() {
    return QBrush(QColor(77, 77, 77));
}
QPen CommandLinkHeadingPen() {
    return QPen(QColor(255, 255, 255));
}
QPen CommandLinkDescriptionPen() {
    return QPen(QColor(191, 191, 191));
}
QColor DefaultGradientStopColor() {
    return QColor(0, 0, 0);
}

} // namespace oxel::ui::common

#pragma once
// The values that the program's screens, panels, dialogs and widgets share, grouped by the feature
// that uses them. Plain values are constants; fonts, colours and translated texts are made afresh on
// each call (translations follow the installed translator).

#include <settings/FrameLimits.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtColor.h>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPen>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>

namespace oxel::ui::common {

// The largest frame of an editor sequence or a composite shot, in pixels.
inline constexpr int MaxFrameWidth = 4096;
inline constexpr int MaxFrameHeight = 3112;

// ---- Class names tested against the meta-object's class name -------------------------------------

inline constexpr char kContainerClassName[] = "oxel::ui::Container";
inline constexpr char kContainerGroupClassName[] = "oxel::ui::ContainerGroup";
inline constexpr char kContainerSplitterClassName[] = "oxel::ui::ContainerSplitter";
inline constexpr char kTabClassName[] = "oxel::ui::Tab";
inline constexpr char kTabSpacerClassName[] = "oxel::ui::TabSpacer";
inline constexpr char kAbstractPanelClassName[] = "oxel::ui::AbstractPanel";
inline constexpr char kFloatingWindowClassName[] = "oxel::ui::common::FloatingWindow";
inline constexpr char kPropertyTreeTitleWidgetClassName[] = "oxel::ui::common::PropertyTreeTitleWidget";

// ---- The embedded web pages ----------------------------------------------------------------------

// The names of the web views of the home, project, help and export screens.
inline constexpr char kHomeWebViewName[] = "home";
inline constexpr char kProjectWebViewName[] = "project";
inline constexpr char kHelpWebViewName[] = "help";
inline constexpr char kExportWebViewName[] = "export";
// The export destination reported to them: the video-sharing pane (export kind 1000) and the file
// pane (1001).
inline constexpr char kVideoSharingExportDestination[] = "export-youtube";
inline constexpr char kFileExportDestination[] = "export-computer";

// ---- Texts ---------------------------------------------------------------------------------------

// The effects browser's categories: "3D", "Transitions - Video", "Transitions - Audio", "Presets".
LORVEX_APP_API QString Effects3DCategory();
LORVEX_APP_API QString VideoTransitionsCategory();
LORVEX_APP_API QString AudioTransitionsCategory();
LORVEX_APP_API QString PresetsCategory();
// Default names: "New Plane" (numbered "%1 %2" by the plane dialog), "Composite Shot", "New Preset",
// "My Template"; the image-sequence file prefix "image".
LORVEX_APP_API QString DefaultPlaneName();
LORVEX_APP_API QString DefaultCompositionName();
LORVEX_APP_API QString DefaultPresetName();
QString DefaultTemplateName();
QString DefaultImageSequencePrefix();
// The video-sharing pane: no category chosen, and its two field messages.
QString NoCategoryText();
QString FieldRequiredMessage();
QString FieldTooLongMessage();

inline constexpr char kWorkspaceFileExtension[] = "lvdn";
inline constexpr char kColorOverLifeKey[] = "colorOverlife";
inline constexpr char kAlphaOverLifeKey[] = "alphaOverlife";
inline constexpr char kSnapshotImageFormat[] = "png";

// The feature-tracking options: their settings group, keys and defaults (each used when its key is
// absent or does not parse). The error tolerance is shown as a percentage.
inline constexpr char kTrackingOptionsGroup[] = "TrackingOptions";
inline constexpr char kErrorToleranceKey[] = "ErrorTolerance";
inline constexpr char kIterationsKey[] = "Iterations";
inline constexpr char kTrackImageChannelsKey[] = "TrackImageChannels";
inline constexpr char kComparisonMethodKey[] = "ComparisonMethod";
inline constexpr double kDefaultErrorTolerance = 0.25;
inline constexpr int kDefaultIterations = 15;
inline constexpr std::int32_t kDefaultTrackImageChannels = 0;
inline constexpr std::int32_t kDefaultComparisonMethod = 5;

// The over-life curve editor: the key frame that means "no key", and the default incoming and
// outgoing handles of a curve key and the origin.
inline constexpr int kOverLifeNoKeyTime = -1;
inline constexpr float kOverLifeNoKeyValue = 0.0f;
inline constexpr QPoint kOverLifeDefaultInHandle{-100, 0};
inline constexpr QPoint kOverLifeDefaultOutHandle{100, 0};
inline constexpr QPoint kOverLifeOrigin{0, 0};

// ---- Sizes and points ----------------------------------------------------------------------------

// The check box's indicator; its text starts at the indicator's width + 6.
inline constexpr QSize kCheckBoxIndicatorSize{13, 13};
inline constexpr QSize kFileMenuCheckBoxIndicatorSize{16, 16};
inline constexpr int kIndicatorTextGap = 6;
// The centre of the colour correction wheel, where every hue line starts.
inline constexpr QPoint kColorWheelCentre{61, 61};
inline constexpr QSize kDefaultExportSize{1280, 720};
inline constexpr std::array<QSize, 3> kVideoSharingExportSizes{QSize(480, 360), QSize(640, 360),
                                                               QSize(1280, 720)};
inline constexpr QSize kExportProgressIconSize{48, 48};
inline constexpr int kMaxParticleTextureSize = 4096;
inline constexpr QSize kViewerToolButtonSize{30, 30};
// Where a hidden snap indicator is parked.
inline constexpr QPoint kSnapIndicatorParking{-10, 0};

// ---- Fonts of the features -----------------------------------------------------------------------

QFont OptionsDialogFont();                // tab captions and their measurement
QFont ProgressDialogFont();               // the message
QFont WarningWidgetFont();                // the message, normal weight
QFont OptionsPaneFont();                  // labels of the cache and general options panes
QFont CustomTooltipFont();                // the text and its measurement, normal weight
QFont FileMenuItemFont();                 // 11 pixels
LORVEX_APP_API QFont LabelScrubberFont(); // captions and the inline editor, 11 pixels
QFont ColorCorrectionFont();              // labels
QFont EffectsPanelFont();                 // measurement of item texts
QFont InformationWidgetFont();            // the lines, in white
QFont ProjectSettingsPaneFont();          // labels and measurement
QFont VideoSharingPaneFont();             // labels
QFont FileExportPaneFont();               // labels
QFont ExportPropertyPaneFont();           // labels of the image-sequence, AVI and MP4 panes
QFont ExportProgressFont();               // labels
QFont ExportProgressLargeFont();          // the large labels, 14 pixels
QFont LifeTimeEditorFont();               // 11 pixels
QFont TextFormattingPanelFont();          // labels
QFont OverLifeFont();                     // labels and measurement, 11 pixels
QFont SettingsDialogFont();               // measurement of the settings dialogs' labels
QFont HyperlinkButtonFont();              // the button text
QFont CommandLinkHeadingFont();           // 14 pixels
QFont CommandLinkDescriptionFont();       // normal weight, 11 pixels

// ---- Colours of the features ---------------------------------------------------------------------

QBrush DockTabBarDarkBrush();              // 64, 64, 64
QBrush DockTabBarHighlightBrush();         // 64, 127, 255
QBrush TabBarOverlayBrush();               // green 29, 206, 29
QBrush PanelDropOverlayBlueBrush();        // 64, 128, 255
QBrush PanelDropOverlayGreenBrush();       // 29, 206, 29
QColor DefaultPlaneColor();                // black, the default of the plane colour setting
QColor PlacardGradientColor();             // transparent, both ends of the file menu's placards
QColor PlacardOuterBorderColor();          // 151, 151, 151
QColor PlacardInnerBorderColor();          // 248, 248, 248
QColor PushButtonColor();                  // invalid: the style's colour is used
QColor InformationWidgetTextColor();       // white
QBrush InformationWidgetBackgroundBrush(); // 153, 153, 153
// The warning widget and the custom tooltip: black text, a dark yellow border, a pale yellow fill.
QColor NoteTextColor();
QPen NoteBorderPen();
QColor NoteFillColor();
// The colour choices of the plane settings dialog: white, 128 grey and black.
LORVEX_APP_API QList<QColor> PlaneColorChoices();
QColor DefaultBackgroundColor(); // black, the image and composition settings dialogs
// The hyperlink button's text: white at alpha 64 (disabled), 128 (normal) or 255 (hovered).
QColor HyperlinkTextColor(int alpha);
QBrush ColoredCheckBoxBrush();     // 77, 77, 77
QPen CommandLinkHeadingPen();      // white
QPen CommandLinkDescriptionPen();  // 191, 191, 191
QColor DefaultGradientStopColor(); // black

// ---- The viewer's on-screen controls -------------------------------------------------------------

// Each control animation is built with one of these; the text edit control draws its caret marks in
// the red and the green one.
inline constexpr kcore::KtColorRGBA_32f kControlWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr kcore::KtColorRGBA_32f kControlRed{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr kcore::KtColorRGBA_32f kControlGreen{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr kcore::KtColorRGBA_32f kControlBlue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr kcore::KtColorRGBA_32f kControlHighlight{0.25f, 0.5f, 1.0f, 1.0f};
inline constexpr kcore::KtColorRGBA_32f kControlTranslucentWhite{1.0f, 1.0f, 1.0f, 0.75f};
inline constexpr kcore::KtColorRGBA_32f kControlLightRed{1.0f, 0.5f, 0.5f, 1.0f};
inline constexpr kcore::KtColorRGBA_32f kControlLightGreen{0.5f, 1.0f, 0.5f, 1.0f};
inline constexpr kcore::KtColorRGBA_32f kControlSelected{0.25f, 0.5f, 1.0f, 1.0f};

// ---- The video-sharing upload --------------------------------------------------------------------
// The hosts of the account and video services and the developer key are deployment settings: no
// value is built in.

inline constexpr char kClientLoginPath[] = "/accounts/ClientLogin";
inline constexpr char kLoginServiceCode[] = "youtube";
inline constexpr char kLoginContentType[] = "application/x-www-form-urlencoded";
inline constexpr char kUploadPath[] = "/feeds/api/users/default/uploads";
// The upload body is multipart/related with this boundary; each part starts with "--" and it.
inline constexpr char kUploadBoundary[] = "f93dcbA3";
inline constexpr char kVideoContentType[] = "video/mp4";
// The watch page of an uploaded video: this path, with the video's identifier under the query key.
inline constexpr char kWatchPagePath[] = "/watch";
inline constexpr char kWatchPageQueryKey[] = "v";
inline constexpr wchar_t kUploadApplicationName[] = L"Lorvex";

} // namespace oxel::ui::common

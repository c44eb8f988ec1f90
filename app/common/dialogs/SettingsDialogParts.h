#pragma once
// What the settings dialogs of the media bin, the composite shots and the trackers share: their
// window flags, the row labels and the width of the label column, the green bar at the bottom that
// holds the buttons, validators that read numbers the same way in every locale, the rules of the
// editable frame-rate lists, the file-size text, the values a dialog remembers in the project's
// metadata, and which timeline the user worked in last.

#include <model/MetadataKeys.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <optional>

class QDoubleValidator;
class QGridLayout;
class QVBoxLayout;
class QHBoxLayout;
class QIntValidator;
class QObject;
class QWidget;

namespace oxel::ui::common {

class Button;
class ComboBox;
class Label;
class LineEdit;

// Frameless; title bar of the dialog look, no resize borders, no dock button.
inline constexpr Qt::WindowFlags kSettingsDialogFlags = Qt::FramelessWindowHint;

// Metadata keys of the dialogs. Under the project's identifier: the kind of timeline activated
// last (a DataType: the editor sequence or a composite shot) and that composite shot.
inline constexpr std::uint32_t kCurrentTimelineKindKey = MetadataKeyTimelineKind;
inline constexpr std::uint32_t kCurrentCompositionKey = common::MetadataKeyTimelineId;

// Registers the names of the dialogs' records for queued signals and name look-ups; every dialog
// calls it before its first connection. Later calls do nothing.
LORVEX_APP_API void RegisterSettingsDialogTypes();

// A right-aligned row label in the 12-pixel heading font.
LORVEX_APP_API Label* MakeRowLabel(const QString& text, QWidget* parent);
// A value text beside a row label: left-aligned, light grey, in the 12-pixel heading font; the
// values of a group are indented by 9 pixels.
LORVEX_APP_API Label* MakeValueLabel(const QString& text, QWidget* parent, bool indented);
// The grid of a titled group: margins 10, 10, 30, 10, spacing 10 across and 4 down.
LORVEX_APP_API QGridLayout* MakeGroupGrid(QWidget* content);
// The column of a dialog's content widget: no margins, no spacing.
LORVEX_APP_API QVBoxLayout* MakeContentColumn(QWidget* content);
// A form grid with the margins, spacing 10 across and 4 down, column 0 at least labelWidth wide.
LORVEX_APP_API QGridLayout* MakeFormGrid(int left, int top, int right, int bottom, int labelWidth);
// A right-aligned row label in column 0 and its field from column 1; the label is the buddy of a
// field that takes the focus.
LORVEX_APP_API Label* AddFormRow(QGridLayout* grid, int row, const QString& text, QWidget* field,
                                 int columnSpan = 1, Qt::Alignment fieldAlignment = {});
// The grid of the small layer groups: margins 10, spacing 4 down, the labels in column 0, a gap
// of at least 10 in column 1, the fields in column 2, a stretching column 3 and 50 pixels of room
// in column 4. Rows go in with AddFieldRow.
LORVEX_APP_API QGridLayout* MakeFieldGrid(QWidget* content, int labelWidth, int horizontalSpacing);
LORVEX_APP_API Label* AddFieldRow(QGridLayout* grid, int row, const QString& text, QWidget* field);
// The group, inset 20 pixels left and right, at the end of the column.
LORVEX_APP_API void AddInsetGroup(QVBoxLayout* column, QWidget* group);
// The override a "From File" box's state stands for (unchecked: override); none for partly
// checked.
std::optional<bool> OverrideOfFromFileState(int state);

// The widest of the texts in the 12-pixel heading font, plus 20.
LORVEX_APP_API int LabelColumnWidth(const QStringList& texts);
// The widest of the texts in the 12-pixel heading font (no margin).
LORVEX_APP_API int WidestText(const QStringList& texts);

// The bottom strip filled with the dialogs' green, with margins 20 and the given spacing; the
// layout is handed back for the buttons.
LORVEX_APP_API QWidget* MakeButtonBar(QWidget* parent, QHBoxLayout*& layout, int spacing);
// A large, bright, green bar button; with the arrow picture when asked.
LORVEX_APP_API Button* MakeBarButton(const QString& text, bool withArrow, QWidget* parent);

// The form of an asset whose file is missing or cannot be read, on the dialog's content: the name
// and path rows, the message and the bar with Relink (hidden unless the file is missing) and OK.
struct RelinkFormParts {
    Label* message = nullptr;
    Button* relink = nullptr;
    Button* ok = nullptr;
};
// reason, when given, is the message: why the file is offline.
RelinkFormParts BuildRelinkForm(QWidget* content, LineEdit* name, LineEdit* path, const QString& nameLabel,
                                const QString& pathLabel, bool missing, const QString& reason = QString());

// Validators in the C locale without group separators; the double ones in standard notation.
LORVEX_APP_API QDoubleValidator* MakeDoubleValidator(double bottom, double top, int decimals,
                                                     QObject* parent);
LORVEX_APP_API QIntValidator* MakeIntValidator(int bottom, int top, QObject* parent);

// The text of an editable frame-rate list with the name tokens (white space, parentheses, runs of
// letters) removed: "25 (PAL)" gives "25".
LORVEX_APP_API QString CleanFrameRateText(const QString& text);
// The text-changed rule of an editable frame-rate list, which must have the list's own edit: marks
// the list unless the cleaned text is an acceptable rate, writes the cleaned text back and gives
// the number read (none for empty text or text that is not a number).
LORVEX_APP_API std::optional<double> ReadFrameRateText(ComboBox* list, const QString& text);
// Finishes an editable frame-rate list as leaving it would, also when its text was emptied or is
// not a number: then the last rate read is finished instead.
LORVEX_APP_API void FinishFrameRateEntry(ComboBox* list, double lastRate);
// "%1" of a rate with six significant digits.
LORVEX_APP_API QString FrameRateText(double rate);

// 1500 bytes give "1.46KB": divided by 1024 while above 1000, two decimals, the unit appended.
LORVEX_APP_API QString FormatFileSize(double bytes);

// A value remembered under owner and key when the metadata holds one of that kind, else the
// default. Never adds an entry.
LORVEX_APP_API int RememberedInt(const project::ProjectMetadata& metadata, const kcore::KtID& owner,
                                 std::uint32_t key, int defaultValue);
LORVEX_APP_API float RememberedFloat(const project::ProjectMetadata& metadata, const kcore::KtID& owner,
                                     std::uint32_t key, float defaultValue);
LORVEX_APP_API bool RememberedBool(const project::ProjectMetadata& metadata, const kcore::KtID& owner,
                                   std::uint32_t key, bool defaultValue);

// The timeline the user activated last, as the main window records it in the project's metadata.
struct CurrentTimeline {
    // False when the metadata holds no kind at all.
    bool known = false;
    int kind = 0;
    // Set only when the kind is the editor sequence and the project has one, or a composite shot
    // that is still in the project.
    std::shared_ptr<const project::EditorSequence> editor;
    project::CompositionAssetPtr composition;

    // The identifier the dialogs remember their values under: null without a timeline object.
    LORVEX_APP_API kcore::KtID OwnerID() const;
    // The timeline object's settings; null without one.
    LORVEX_APP_API const project::AudioVideoSettings* Settings() const;
};
LORVEX_APP_API CurrentTimeline FindCurrentTimeline(const project::Project& project);
// The match button of a window that proposes the timeline's values: hidden without a known
// timeline, "Match Editor" for the editor sequence, "Match Composite Shot" otherwise.
LORVEX_APP_API void PrepareMatchButton(Button* button, const CurrentTimeline& timeline);

} // namespace oxel::ui::common

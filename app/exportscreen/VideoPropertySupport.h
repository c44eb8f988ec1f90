#pragma once
// What the export settings forms share: the timeline rule, the page layout, the kit controls made
// the same way, selecting list entries by their code, and the width and height editing rule.

#include <kcore/KtID.h>
#include <project/AudioVideoSettings.h>
#include <project/Project.h>

#include <QString>

class QGridLayout;
class QVBoxLayout;
class QWidget;

namespace oxel::ui::common {
class ComboBox;
class Label;
class LineEdit;
class ToolButton;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

// The largest width or height a form accepts: typing more is marked, finishing replaces it.
constexpr int kMaximumFrameSide = 16384;

// The settings of the composite shot sourceId when sourceType is 1404 and the project holds one;
// in every other case those of the editor sequence.
const project::AudioVideoSettings& TimelineSettings(const project::Project& project, int sourceType,
                                                    const kcore::KtID& sourceId);

// A scroll area filling owner, showing a page in the forms' grey with the forms' grid: margins 10,
// spacing 0 across and 4 down, columns 0 and 1 at least 100 and 10 wide.
struct SettingsPage {
    QWidget* content = nullptr;
    QGridLayout* grid = nullptr;
};
SettingsPage BuildSettingsPage(QWidget* owner);
// The caption right-aligned in column 0, the control left-aligned in column 2 (no alignment when
// alignControl is false), the warning right-aligned in column 4.
void AddSettingsRow(QGridLayout* grid, int row, QWidget* caption, QWidget* control, QWidget* warning = nullptr,
                    bool alignControl = true);
// The 50 x 1 spacer at (row, 4); the last row and column 3 take the stretch.
void FinishSettingsGrid(QGridLayout* grid, int spacerRow, int stretchRow);

common::Label* MakeCaption(const QString& text, QWidget* parent);
// A compact list 220 wide holding integer codes; editable ones get a kit line edit.
common::ComboBox* MakeCodeList(QWidget* parent, bool editable = false);
// 70 wide, digits only (0 to 2147483647).
common::LineEdit* MakeSizeEdit(QWidget* parent);
// The warning marker beside a field, with its tooltip.
common::ToolButton* MakeWarningButton(const QString& tooltip, QWidget* parent);

// With the list's signals blocked; a code no entry has changes nothing.
void SelectCode(common::ComboBox* list, int code);
// The current entry's code; -1 without one.
int CurrentCode(const common::ComboBox* list);
bool HasCode(const common::ComboBox* list, int code);
void AddCodeEntry(common::ComboBox* list, const QString& text, int code);

// A field's text as a decimal integer; 0 when it is not one.
int FieldInteger(const common::LineEdit* field);
// While typing: the red frame unless the text is a whole number from 1 to the cap.
void MarkSizeText(common::LineEdit* field, const QString& text);
// On finishing: no number or below 1 becomes "1", above the cap the cap; the frame is cleared.
void FinishSizeText(common::LineEdit* field);

// The frame-rate box's text as a number; 0 when it is not one.
double FrameRateValue(const common::ComboBox* box);
// While typing in a frame-rate box: strips names ("25 (PAL)" leaves "25") and marks rates the forms
// do not accept. The stripped text goes back into the box when it held a number.
void MarkFrameRateText(common::ComboBox* box, const QString& text);

} // namespace oxel::ui::exportscreen

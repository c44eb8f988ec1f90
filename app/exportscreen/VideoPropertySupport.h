#pragma once
// What the export settings forms share: the timeline rule, the page layout, the kit controls made
// the same way, selecting list entries by their code, the frame size and scale mode with their
// editing rule, the frame rate's editing rule, and the connections of those fields to the forms.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AudioVideoSettings.h>
#include <project/Project.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSize>
#include <QString>

class QGridLayout;
class QXmlStreamReader;
class QXmlStreamWriter;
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
LORVEX_APP_API SettingsPage BuildSettingsPage(QWidget* owner);
// The caption right-aligned in column 0, the control left-aligned in column 2 (no alignment when
// alignControl is false), the warning right-aligned in column 4.
LORVEX_APP_API void AddSettingsRow(QGridLayout* grid, int row, QWidget* caption, QWidget* control,
                                   QWidget* warning = nullptr, bool alignControl = true);
// The 50 x 1 spacer at (row, 4); the last row and column 3 take the stretch.
void FinishSettingsGrid(QGridLayout* grid, int spacerRow, int stretchRow);

LORVEX_APP_API common::Label* MakeCaption(const QString& text, QWidget* parent);
// A compact list 220 wide holding integer codes; editable ones get a kit line edit.
LORVEX_APP_API common::ComboBox* MakeCodeList(QWidget* parent, bool editable = false);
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

// An editable list of the usual frame rates, each entry's rate as its data, that takes numbers in
// the C locale with up to three decimals.
common::ComboBox* MakeFrameRateBox(QWidget* parent);
// The frame-rate box's text as a number; 0 when it is not one.
double FrameRateValue(const common::ComboBox* box);

// What every video form has: the timeline it is bound to, the frame size and the scale mode, which
// is offered only while the size differs from the timeline's. The width and height fields are
// marked while typed and corrected when finished, except while the form is loading.
class FrameFields {
public:
    FrameFields(int sourceType, const kcore::KtID& sourceId);
    // Makes the fields and the scale-mode list (its four modes, none chosen) on the page.
    void Make(QWidget* content);

    // The bound timeline's settings, whose size the scale mode is compared with from now on; null
    // without a project.
    const project::AudioVideoSettings* Bind(const project::ProjectPtr& project);
    void Rebind(int sourceType, const kcore::KtID& sourceId);
    // With the fields' signals blocked.
    void ShowSize(int width, int height);
    void UpdateScaleModeEnabled();
    // The fields' text-changed and editing-finished rules; false when the form is loading.
    void SizeTyped(common::LineEdit* field, const QString& text) const;
    bool SizeFinished(common::LineEdit* field);
    // The same pair for a frame-rate box (MakeFrameRateBox): read and marked while typed, snapped
    // to a usual rate and its frame cleared when finished.
    void FrameRateTyped(common::ComboBox* box, const QString& text) const;
    bool FrameRateFinished(common::ComboBox* box) const;

    // The "Width" and "Height" attributes of the element the reader stands on.
    void ReadSize(const QXmlStreamReader& reader);
    // "Width", "Height" and "ScaleMode".
    void WriteSize(QXmlStreamWriter& writer) const;

    int Width() const;
    int Height() const;
    int ScaleMode() const;

    const kcore::KtID id;
    int sourceType;
    kcore::KtID sourceId;
    bool loading = false;
    common::LineEdit* width = nullptr;
    common::LineEdit* height = nullptr;
    common::ComboBox* scaleMode = nullptr;

private:
    QSize m_sourceSize{0, 0};
};

// Every video form answers its width, height and scale-mode fields with slots of the same names;
// the forms with a frame rate also answer its box (MakeFrameRateBox) the same way.
template <typename Form> void ConnectFrameFields(Form* form, const FrameFields& frame) {
    QObject::connect(frame.width, &QLineEdit::textChanged, form, &Form::SlotWidthTextChanged);
    QObject::connect(frame.height, &QLineEdit::textChanged, form, &Form::SlotHeightTextChanged);
    QObject::connect(frame.width, &QLineEdit::editingFinished, form, &Form::SlotWidthEditingFinished);
    QObject::connect(frame.height, &QLineEdit::editingFinished, form, &Form::SlotHeightEditingFinished);
    QObject::connect(frame.scaleMode, &QComboBox::currentIndexChanged, form, &Form::SlotScaleModeChanged);
}
template <typename Form> void ConnectFrameRateBox(Form* form, QComboBox* box) {
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, form, &Form::SlotFrameRateEditingFinished);
    QObject::connect(box, &QComboBox::editTextChanged, form, &Form::SlotFrameRateTextChanged);
}

} // namespace oxel::ui::exportscreen

/*
 * Edits a width and a height in two fields that share the same three steps. While the user types,
 * MarkSize only colours the field; when editing ends, FinishSize rewrites a number outside the
 * limits; on acceptance done() runs that step once more, reads both values and closes. The
 * constructor fills the fields from the layer if there is one, otherwise from the project's
 * metadata, which done() updates before it emits the result.
 */
#include <common/dialogs/TextSettingsDialog.h>

#include <common/dialogs/SettingsDialogParts.h>
#include <kit/ApplicationConstants.h>
#include <kit/Button.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/PropertyContainerWidget.h>

#include <project/ProjectMetadata.h>

#include <QDoubleValidator>
#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace oxel::ui::common {

namespace {

// Remembered under the project's identifier: the size of the next new text box.
constexpr std::uint32_t kWidthKey = 5100;
constexpr std::uint32_t kHeightKey = 5101;
// Used twice: as the starting size when none is remembered, and by SizeOf for a field whose text
// is not a number.
constexpr float kDefaultSize = 400.0f;

QString SizeText(double value) {
    return QString::number(value, 'f', 1);
}

// Changes the colour but not the text, so that the user can pass through unfinished entries. An
// empty field or "0.5" is marked; "1" and the limit itself are not.
void MarkSize(LineEdit* edit, const QString& text, int limit) {
    edit->SetDisplayMode(LineEdit::NormalDisplay);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < 1.0 || value > limit)
        edit->SetDisplayMode(LineEdit::AlertDisplay);
}

// Pulls a number into the range from 1 to limit: "0.5" becomes "1", and a number above the limit
// becomes the limit. Text that does not parse stays as it is, and SizeOf replaces its value later.
void FinishSize(LineEdit* edit, int limit) {
    bool ok = false;
    const double value = edit->text().toDouble(&ok);
    if (ok && value < 1.0)
        edit->setText(QStringLiteral("1"));
    else if (ok && value > limit)
        edit->setText(QString::number(limit));
    // Needed for the text left alone above, which would otherwise keep its alert colour after
    // editing has ended.
    edit->SetDisplayMode(LineEdit::NormalDisplay);
}

// Makes no range check; done() runs FinishSize on both fields before an accepted value is read
// here.
float SizeOf(LineEdit* edit) {
    bool ok = false;
    const float value = edit->text().toFloat(&ok);
    return ok ? value : kDefaultSize;
}

} // namespace

struct TextSettingsDialog::Private {
    project::ProjectPtr project;
    LineEdit* width = nullptr;
    LineEdit* height = nullptr;
    Button* ok = nullptr;
    int x = 0;
    int y = 0;
};

TextSettingsDialog::TextSettingsDialog(const project::ProjectPtr& project, const project::TextLayerPtr& layer,
                                       QWidget* parent, int x, int y)
    : FloatingWindow(kSettingsDialogFlags, tr("TEXT PROPERTIES"), parent, FloatingTitleBar::BlueLook, false,
                     false),
      m_d(std::make_unique<Private>()) {
    RegisterSettingsDialogTypes();
    Private& d = *m_d;
    d.project = project;
    d.x = x;
    d.y = y;
    const QStringList labels = {tr("Width:"), tr("Height:")};

    QWidget* content = ContentWidget();
    auto* group = new PropertyContainerWidget(tr("SIZE"), 15, 7, content);
    QWidget* inner = group->ContentWidget();
    d.width = new LineEdit(inner);
    d.height = new LineEdit(inner);
    // One validator serves both fields, so it cannot know their separate limits; MarkSize and
    // FinishSize apply those.
    auto* validator = MakeDoubleValidator(0, 2147483647, 1, this);
    for (LineEdit* edit : {d.width, d.height}) {
        edit->setFixedWidth(60);
        edit->setValidator(validator);
    }
    d.ok = MakeBarButton(tr("OK"), true, content);

    QVBoxLayout* column = MakeContentColumn(content);
    column->addSpacing(20);
    AddInsetGroup(column, group);
    QGridLayout* grid = MakeFieldGrid(inner, LabelColumnWidth(labels), 10);
    AddFieldRow(grid, 0, labels.at(0), d.width);
    AddFieldRow(grid, 1, labels.at(1), d.height);
    column->addSpacing(20);
    QHBoxLayout* barRow = nullptr;
    column->addWidget(MakeButtonBar(content, barRow, 0));
    barRow->addStretch();
    barRow->addWidget(d.ok, 0, Qt::AlignRight);

    // Connected before the fields are filled, so the first setText() already passes through
    // MarkSize and a remembered size outside the limits shows up marked.
    connect(d.width, &QLineEdit::textChanged, this, &TextSettingsDialog::SlotWidthTextChanged);
    connect(d.height, &QLineEdit::textChanged, this, &TextSettingsDialog::SlotHeightTextChanged);
    connect(d.width, &QLineEdit::editingFinished, this, &TextSettingsDialog::SlotWidthEditingFinished);
    connect(d.height, &QLineEdit::editingFinished, this, &TextSettingsDialog::SlotHeightEditingFinished);
    connect(d.ok, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(d.width, d.height);
    setTabOrder(d.height, d.ok);
    d.ok->setDefault(true);

    if (layer) {
        // A layer's size is brought into the permitted range before it is shown: a width of 0.2
        // appears as "1.0".
        d.width->setText(SizeText(std::clamp(double(layer->Width()), 1.0, double(MaxFrameWidth))));
        d.height->setText(SizeText(std::clamp(double(layer->Height()), 1.0, double(MaxFrameHeight))));
    } else {
        // The project must not be null here, nor in done() when the dialog is accepted.
        const project::ProjectMetadata& metadata = project->Metadata();
        d.width->setText(SizeText(RememberedFloat(metadata, project->ID(), kWidthKey, kDefaultSize)));
        d.height->setText(SizeText(RememberedFloat(metadata, project->ID(), kHeightKey, kDefaultSize)));
    }
    d.width->setFocus();
}

TextSettingsDialog::~TextSettingsDialog() {
    // Hidden while the fields' slots can still run: a focused field reports the end of its editing.
    hide();
}

void TextSettingsDialog::SlotWidthTextChanged(const QString& text) {
    MarkSize(m_d->width, text, MaxFrameWidth);
}

void TextSettingsDialog::SlotHeightTextChanged(const QString& text) {
    MarkSize(m_d->height, text, MaxFrameHeight);
}

void TextSettingsDialog::SlotWidthEditingFinished() {
    FinishSize(m_d->width, MaxFrameWidth);
}

void TextSettingsDialog::SlotHeightEditingFinished() {
    FinishSize(m_d->height, MaxFrameHeight);
}

void TextSettingsDialog::done(int result) {
    Private& d = *m_d;
    if (result == QDialog::Accepted) {
        // Run explicitly so that acceptance does not depend on a field having lost the focus. An
        // entry of "0.5" thus yields 1, and an empty one 400.
        SlotWidthEditingFinished();
        SlotHeightEditingFinished();
    }
    // Read before the window closes: a field that loses the focus puts back a refused entry.
    TextLayerInfo info;
    info.x = d.x;
    info.y = d.y;
    info.width = SizeOf(d.width);
    info.height = SizeOf(d.height);
    FloatingWindow::done(result);
    if (result != QDialog::Accepted)
        return;
    // Reached only on acceptance, so cancelling leaves the remembered size alone. It is stored
    // before the signal, and a receiver that reads the metadata finds the new values.
    project::ProjectMetadata& metadata = d.project->Metadata();
    metadata.SetFloatValue(d.project->ID(), kWidthKey, info.width);
    metadata.SetFloatValue(d.project->ID(), kHeightKey, info.height);
    emit SignalFinished(info);
}

LineEdit* TextSettingsDialog::WidthEdit() const {
    return m_d->width;
}
LineEdit* TextSettingsDialog::HeightEdit() const {
    return m_d->height;
}
Button* TextSettingsDialog::OkButton() const {
    return m_d->ok;
}

} // namespace oxel::ui::common

/*
 * Builds the camera properties window, checks its two distances while they are edited and hands
 * the result back on acceptance. The constructor creates and lays out the fields, connects them
 * and only then fills them from the layer. Each change of a distance runs SlotClipValueChanged,
 * which rereads both fields and sets the warnings and the OK button together. OK goes through
 * QDialog::accept to done(), which collects the values, closes the window and emits
 * SignalFinished.
 */
#include <composition/CameraSettingsDialog.h>

#include <common/dialogs/SettingsDialogParts.h>
#include <kit/Button.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/PropertyContainerWidget.h>
#include <kit/ToolButton.h>

#include <QDoubleValidator>
#include <QGridLayout>
#include <QVBoxLayout>

namespace oxel::ui::common {

namespace {

// QString's toFloat reads the C locale, the same one QString::number writes in the constructor, so
// the initial texts can be read back. Empty or unreadable text gives false and a value of 0.
bool ReadDistance(const LineEdit* edit, float& value) {
    bool ok = false;
    value = edit->text().toFloat(&ok);
    if (!ok)
        value = 0.0f;
    return ok;
}

} // namespace

// Plain pointers to widgets that belong to their Qt parents. This struct is freed before the base
// class deletes those widgets, so a slot that runs after that must not touch it.
struct CameraSettingsDialog::Private {
    LineEdit* name = nullptr;
    LineEdit* nearClip = nullptr;
    LineEdit* farClip = nullptr;
    ToolButton* nearWarning = nullptr;
    ToolButton* farWarning = nullptr;
    Button* ok = nullptr;
};

CameraSettingsDialog::CameraSettingsDialog(const project::CameraLayerPtr& layer, QWidget* parent)
    : FloatingWindow(kSettingsDialogFlags, tr("CAMERA PROPERTIES"), parent, FloatingTitleBar::BlueLook, false,
                     false),
      m_d(std::make_unique<Private>()) {
    RegisterSettingsDialogTypes();
    Private& d = *m_d;
    // The column width and the rows are both taken from this list, so its order has to match the
    // indexes used below.
    const QStringList labels = {tr("Name:"), tr("Near Clip Distance:"), tr("Far Clip Distance:")};
    const int labelWidth = LabelColumnWidth(labels);
    QWidget* content = ContentWidget();
    d.name = new LineEdit(content);
    auto* group = new PropertyContainerWidget(tr("CLIPPING"), 15, 7, content);
    QWidget* inner = group->ContentWidget();
    d.nearClip = new LineEdit(inner);
    d.farClip = new LineEdit(inner);
    // One validator serves both fields. It lets unfinished text such as an empty field stand
    // during typing, so SlotClipValueChanged has to check the text again.
    auto* validator = MakeDoubleValidator(0.1, 100000, 3, this);
    const QString warning = tr("You cannot have a near clip value bigger than a far clip value.");
    const QPixmap warningPicture(QStringLiteral(":/Icons/Special/exclamation_large.png"));
    for (LineEdit* edit : {d.nearClip, d.farClip}) {
        edit->setFixedWidth(60);
        edit->setValidator(validator);
    }
    // Loops over the addresses of the members, because the buttons are created here and stored
    // through them.
    for (ToolButton** button : {&d.nearWarning, &d.farWarning}) {
        *button = new ToolButton(QIcon(QPixmap(QStringLiteral(":/Icons/16/exclamation.png"))), 0, inner);
        (*button)->SetTooltipContent(warning, warningPicture);
    }
    d.ok = MakeBarButton(tr("OK"), true, content);

    QVBoxLayout* column = MakeContentColumn(content);
    QGridLayout* top = MakeFormGrid(20, 20, 20, 0, labelWidth);
    AddFormRow(top, 0, labels.at(0), d.name);
    column->addLayout(top);
    column->addSpacing(14);
    AddInsetGroup(column, group);
    // Uses the same label width as the name's grid, so the fields of both grids line up.
    QGridLayout* grid = MakeFieldGrid(inner, labelWidth, 0);
    AddFieldRow(grid, 0, labels.at(1), d.nearClip);
    grid->addWidget(d.nearWarning, 0, 4, Qt::AlignRight);
    AddFieldRow(grid, 1, labels.at(2), d.farClip);
    grid->addWidget(d.farWarning, 1, 4, Qt::AlignRight);
    column->addSpacing(20);
    QHBoxLayout* barRow = nullptr;
    column->addWidget(MakeButtonBar(content, barRow, 0));
    barRow->addStretch();
    barRow->addWidget(d.ok, 0, Qt::AlignRight);

    connect(d.nearClip, &QLineEdit::textChanged, this, &CameraSettingsDialog::SlotClipValueChanged);
    connect(d.farClip, &QLineEdit::textChanged, this, &CameraSettingsDialog::SlotClipValueChanged);
    connect(d.ok, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(d.name, d.nearClip);
    setTabOrder(d.nearClip, d.farClip);
    setTabOrder(d.farClip, d.ok);
    // Enter then presses OK, but not while SlotClipValueChanged has it disabled.
    d.ok->setDefault(true);

    d.name->setText(QString::fromStdWString(layer->Name()));
    // Six significant digits: a distance of 12345.678 is shown as 12345.7. Filling this field
    // already runs the slot, while the far field is still empty, so the alert it sets at that
    // moment is only passing.
    d.nearClip->setText(QString::number(layer->NearClip(), 'g', 6));
    d.farClip->setText(QString::number(layer->FarClip(), 'g', 6));
    // textChanged is emitted only when a text really changes, so the first state of the warnings
    // and of OK is set explicitly.
    SlotClipValueChanged(QString());
    d.name->setFocus();
    d.name->selectAll();
}

CameraSettingsDialog::~CameraSettingsDialog() {
    // Hidden while the fields' slots can still run: a focused field reports the end of its editing.
    hide();
}

// The text passed in is ignored, since either field can be the sender and the verdict depends on
// both. Near 10 with far 5 is wrong, and so is 10 with 10; both fields then show the alert, even
// if only one is unreadable.
void CameraSettingsDialog::SlotClipValueChanged(const QString&) {
    Private& d = *m_d;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    const bool nearRead = ReadDistance(d.nearClip, nearClip);
    const bool farRead = ReadDistance(d.farClip, farClip);
    // A distance that is not a number is as wrong as a far plane in front of the near one.
    const bool wrong = !nearRead || !farRead || farClip <= nearClip;
    const int mode = wrong ? LineEdit::AlertDisplay : LineEdit::NormalDisplay;
    d.nearClip->SetDisplayMode(mode);
    d.farClip->SetDisplayMode(mode);
    d.nearWarning->setVisible(wrong);
    d.farWarning->setVisible(wrong);
    d.ok->setEnabled(!wrong);
}

void CameraSettingsDialog::done(int result) {
    Private& d = *m_d;
    // Read before the window closes: a field that loses the focus puts back a refused entry.
    CameraLayerInfo info;
    info.name = d.name->text().toStdWString();
    // The result is not needed here: an unreadable field yields 0, and OK is disabled while there
    // is one.
    ReadDistance(d.nearClip, info.nearClip);
    ReadDistance(d.farClip, info.farClip);
    FloatingWindow::done(result);
    // The info is filled for a cancelled window too, but only an accepted one reports it.
    if (result == QDialog::Accepted)
        emit SignalFinished(info);
}

LineEdit* CameraSettingsDialog::NameField() const {
    return m_d->name;
}
LineEdit* CameraSettingsDialog::NearEdit() const {
    return m_d->nearClip;
}
LineEdit* CameraSettingsDialog::FarEdit() const {
    return m_d->farClip;
}
ToolButton* CameraSettingsDialog::NearWarning() const {
    return m_d->nearWarning;
}
ToolButton* CameraSettingsDialog::FarWarning() const {
    return m_d->farWarning;
}
Button* CameraSettingsDialog::OkButton() const {
    return m_d->ok;
}

} // namespace oxel::ui::common

/*
 * Asks how to import a camera-tracking scene and reports the answers as a new FileInfo. The
 * constructor builds the fields, connects them and only then fills them, so the slots already run
 * on the initial values. While the user types, the text slots store a readable rate or mark a bad
 * point count; the editing-finished slots then correct the text. done settles pending entries,
 * reads the fields, closes the window and emits SignalFinished only when the dialog was accepted.
 */
#include <media/CameraTrackingDialog.h>

#include <common/dialogs/SettingsDialogParts.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ComboBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/PropertyContainerWidget.h>

#include <kit/UiTheme.h>
#include <model/SettingsNames.h>

#include <project/AudioVideoSettings.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

#include <algorithm>

namespace oxel::ui::common {

namespace {

// The number field shows at most this many points; more may be typed up to the limit.
constexpr int kShownPoints = 50;
constexpr int kPointsLimit = CameraTrackingFactory::kMaxImportedPoints;

} // namespace

struct CameraTrackingDialog::Private {
    CameraTrackingFactory::FileInfo info;
    LineEdit* name = nullptr;
    LineEdit* points = nullptr;
    Label* videoPathLabel = nullptr;
    Button* create = nullptr;
    Button* cancel = nullptr;
    ComboBox* frameRates = nullptr;
    CheckBox* importVideo = nullptr;

    QString videoPath;
    // Nothing in the dialog changes this, so done reports Y-up whatever the given file information
    // held.
    std::int32_t coordinateSystem = CameraTrackingFactory::YUp;
    // The last rate that could be read, not necessarily the text now in the field. The constructor
    // replaces this default with the scene's rate.
    double frameRate = project::AudioVideoSettings::FrameRateFromEnum(project::FrameRate_25);
    // Stays 0 until the constructor has the scene's count; until then any positive entry would
    // count as too high.
    int pointsLimit = 0;

    QHash<int, QString> labels;
    QHash<int, QString> coordinateSystems;
    QHash<int, QString> frameRateNames;
};

CameraTrackingDialog::CameraTrackingDialog(const CameraTrackingFactory::FileInfo& info, QWidget* parent)
    : FloatingWindow(kSettingsDialogFlags, tr("CAMERA TRACKING IMPORT"), parent, FloatingTitleBar::BlueLook,
                     false, false),
      m_d(std::make_unique<Private>()) {
    RegisterSettingsDialogTypes();
    // Its finished signal carries the scene's file information.
    CameraTrackingFactory::RegisterMetaTypes();
    Private& d = *m_d;
    d.info = info;
    // The keys only tie a label to its form row. All the texts together, the hidden coordinate
    // label included, set the width of the label column.
    d.labels = {{1000, tr("Name:")},
                {1001, tr("Frame Rate:")},
                {1002, tr("Coordinate System:")},
                {1003, tr("Number of Points:")},
                {1004, tr("Import Video:")}};
    d.coordinateSystems = {{CameraTrackingFactory::YUp, tr("Y-Up")},
                           {CameraTrackingFactory::ZUp, tr("Z-Up")}};
    for (int code = 0; code <= 8; ++code)
        d.frameRateNames.insert(code, projectscreen::FrameRateName(code));

    QWidget* content = ContentWidget();
    d.name = new LineEdit(content);
    d.frameRates = new ComboBox(ComboBox::IntegerData, ComboBox::Editable, content);
    d.frameRates->SetCompact(true);
    // The width is taken from the coordinate system names, not from the rates listed in this box.
    d.frameRates->setFixedWidth(WidestText(d.coordinateSystems.values()) + 50);
    // An editable combo box completes typed text from its list by default, which could turn a
    // custom rate into a listed one. NoInsert likewise keeps typed rates from being added as
    // entries.
    d.frameRates->setCompleter(nullptr);
    d.frameRates->setInsertPolicy(QComboBox::NoInsert);
    d.frameRates->lineEdit()->setTextMargins(6, 0, 0, 0);
    for (int code = 0; code <= 8; ++code)
        d.frameRates->addItem(d.frameRateNames.value(code));
    d.frameRates->lineEdit()->setValidator(MakeDoubleValidator(0, 2147483647, 3, d.frameRates));
    d.points = new LineEdit(content);
    d.points->setFixedWidth(60);
    // The upper bound is the largest int and not the point limit, so a count that is too high can
    // be typed, gets the alert look, and is lowered when editing ends.
    d.points->setValidator(MakeIntValidator(0, 2147483647, d.points));
    d.importVideo = new CheckBox(content);
    d.videoPathLabel = new Label(tr("No video path found"), projectscreen::SectionHeadingFont(), content);
    d.videoPathLabel->SetElidedMaximumWidth(300);
    d.cancel = MakeBarButton(tr("Cancel"), false, content);
    d.create = MakeBarButton(tr("Create"), true, content);
    // The coordinate system is fixed: its label exists for the texts, not for the window.
    auto* coordinateLabel = MakeRowLabel(d.labels.value(1002), content);
    coordinateLabel->hide();

    QVBoxLayout* column = MakeContentColumn(content);
    QGridLayout* top = MakeFormGrid(30, 20, 20, 0, 0);
    AddFormRow(top, 0, d.labels.value(1000), d.name);
    column->addLayout(top);
    column->addSpacing(14);

    auto* group = new PropertyContainerWidget(tr("FILE INFORMATION"), 15, 7, content);
    QWidget* inner = group->ContentWidget();
    QGridLayout* grid = MakeGroupGrid(inner);
    grid->setColumnMinimumWidth(0, LabelColumnWidth(d.labels.values()));
    AddFormRow(grid, 0, d.labels.value(1001), d.frameRates, 1, Qt::AlignLeft);
    AddFormRow(grid, 1, d.labels.value(1003), d.points, 1, Qt::AlignLeft);
    // Without a video the box gets no row. It is already a child of the content widget, so it has
    // to be hidden or it would appear outside the layout.
    if (!info.videoPath.isEmpty())
        AddFormRow(grid, 2, d.labels.value(1004), d.importVideo, 1, Qt::AlignLeft);
    else
        d.importVideo->hide();
    grid->addWidget(d.videoPathLabel, 3, 0, 1, 2, Qt::AlignCenter);
    AddInsetGroup(column, group);
    column->addSpacing(20);
    QHBoxLayout* barRow = nullptr;
    column->addWidget(MakeButtonBar(content, barRow, 0));
    barRow->addWidget(d.cancel);
    barRow->addStretch();
    barRow->addWidget(d.create, 0, Qt::AlignRight);

    connect(d.frameRates, &QComboBox::editTextChanged, this, &CameraTrackingDialog::SlotFrameRateTextChanged);
    connect(d.points, &QLineEdit::textChanged, this, &CameraTrackingDialog::SlotNumberPointsTextChanged);
    connect(d.frameRates->lineEdit(), &QLineEdit::editingFinished, this,
            &CameraTrackingDialog::SlotFrameRateEditingFinished);
    connect(d.points, &QLineEdit::editingFinished, this,
            &CameraTrackingDialog::SlotNumberPointsEditingFinished);
    connect(d.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(d.create, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(d.name, d.frameRates);
    setTabOrder(d.frameRates, d.points);
    setTabOrder(d.points, d.importVideo);
    setTabOrder(d.importVideo, d.cancel);
    setTabOrder(d.cancel, d.create);
    d.name->setFocus();
    d.name->selectAll();
    d.create->setDefault(true);

    d.name->setText(info.name);
    // setText drops the selection, so the name is selected again and typing replaces it.
    d.name->selectAll();
    d.frameRate = info.frameRate;
    // Has to be set before the points text, whose change runs SlotNumberPointsTextChanged against
    // this limit. If kPointsLimit is at least 400, a scene of 400 points gets the limit 400 and
    // shows 50; a scene of 30 gets 30 for both.
    d.pointsLimit = std::min(info.numberOfPoints, kPointsLimit);
    d.points->setText(QString::number(std::min(info.numberOfPoints, kShownPoints)));
    d.videoPath = info.videoPath;
    if (d.videoPath.isEmpty()) {
        d.importVideo->setEnabled(false);
    } else {
        d.videoPathLabel->setText(d.videoPath);
        d.importVideo->setChecked(true);
    }
    // Comes after frameRate is set, because the edit signal sends this text through
    // SlotFrameRateTextChanged, which may store the rate as read back from it.
    d.frameRates->setEditText(FrameRateText(d.frameRate));
}

// The order matters: m_d is destroyed right after this body, while the child fields live on until
// the base class is torn down. A slot run in between would reach for fields through a Private that
// is gone.
CameraTrackingDialog::~CameraTrackingDialog() {
    // Hidden while the fields' slots can still run: a focused field reports the end of its editing.
    hide();
}

// Text that cannot be read leaves the last good rate in place, so a half-typed entry does not
// disturb it.
void CameraTrackingDialog::SlotFrameRateTextChanged(const QString& text) {
    if (const std::optional<double> rate = ReadFrameRateText(m_d->frameRates, text))
        m_d->frameRate = *rate;
}

// Only the text is set here. When snapping changes it, editTextChanged runs
// SlotFrameRateTextChanged, and that stores the snapped rate.
void CameraTrackingDialog::SlotFrameRateEditingFinished() {
    m_d->frameRates->setEditText(
        projectscreen::SnappedFrameRateText(CleanFrameRateText(m_d->frameRates->currentText())));
    m_d->frameRates->SetDisplayMode(LineEdit::NormalDisplay);
}

// Only marks the entry and leaves the text alone, so the user can type through an invalid stage.
// Empty text is no number and gets the alert too.
void CameraTrackingDialog::SlotNumberPointsTextChanged(const QString& text) {
    Private& d = *m_d;
    d.points->SetDisplayMode(LineEdit::NormalDisplay);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > d.pointsLimit)
        d.points->SetDisplayMode(LineEdit::AlertDisplay);
}

// Pulls a readable number into 0 to pointsLimit: with a limit of 400, 900 becomes 400. Empty or
// unreadable text is left as it is, and done later counts it as 0.
void CameraTrackingDialog::SlotNumberPointsEditingFinished() {
    Private& d = *m_d;
    bool ok = false;
    const int value = d.points->text().toInt(&ok);
    if (ok && value < 0)
        d.points->setText(QStringLiteral("0"));
    else if (ok && value > d.pointsLimit)
        d.points->setText(QString::number(d.pointsLimit));
    d.points->SetDisplayMode(LineEdit::NormalDisplay);
}

void CameraTrackingDialog::done(int result) {
    Private& d = *m_d;
    // An entry may still be pending here, since QLineEdit does not report the end of editing for
    // text its validator refuses. The entries are settled before the fields are read, and a
    // cancelled dialog skips this.
    if (result == QDialog::Accepted) {
        FinishFrameRateEntry(d.frameRates, d.frameRate);
        SlotNumberPointsEditingFinished();
    }
    // Read before the window closes: a field that loses the focus puts back a refused entry.
    CameraTrackingFactory::FileInfo info(QString(), 0.0, 0, CameraTrackingFactory::YUp, QString());
    // Collected in a local object, so the values sent are those from before the close. The file
    // path comes from the original information because no field edits it, and an unticked video
    // box is reported as an empty path.
    info.name = d.name->text();
    info.frameRate = d.frameRate;
    bool ok = false;
    const int points = d.points->text().toInt(&ok);
    info.numberOfPoints = ok ? points : 0;
    info.videoPath = d.importVideo->isChecked() ? d.videoPath : QString();
    info.filePath = d.info.filePath;
    info.coordinateSystem = d.coordinateSystem;
    FloatingWindow::done(result);
    if (result == QDialog::Accepted)
        emit SignalFinished(info);
}

// The fields returned here and below belong to the dialog's content widget, so the pointers are
// good only while the dialog lives.
LineEdit* CameraTrackingDialog::NameField() const {
    return m_d->name;
}
ComboBox* CameraTrackingDialog::FrameRateList() const {
    return m_d->frameRates;
}
LineEdit* CameraTrackingDialog::PointsField() const {
    return m_d->points;
}
CheckBox* CameraTrackingDialog::ImportVideoBox() const {
    return m_d->importVideo;
}
Label* CameraTrackingDialog::VideoPathLabel() const {
    return m_d->videoPathLabel;
}
Button* CameraTrackingDialog::CreateButton() const {
    return m_d->create;
}
Button* CameraTrackingDialog::CancelButton() const {
    return m_d->cancel;
}
// While a refused text stands in the list, this still returns the last rate that could be read.
double CameraTrackingDialog::CurrentFrameRate() const {
    return m_d->frameRate;
}
int CameraTrackingDialog::PointsLimit() const {
    return m_d->pointsLimit;
}

} // namespace oxel::ui::common

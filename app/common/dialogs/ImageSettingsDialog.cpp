/*
 * Builds the property window of one still image in one of two forms, full or relink, and collects
 * the edits into a record. The constructor picks the form from the two load codes and keeps the
 * widgets in Private, where a null pointer means that the window has no such widget. In the full
 * form the aspect list and the From File box both work on one shared pixelAspectRatio, through
 * ApplyAspectRatio and the two aspect slots. OK and a successful relink both go through accept()
 * to done(), which reads the fields first, then closes the window, then emits the record.
 */
#include <common/dialogs/ImageSettingsDialog.h>

#include <common/dialogs/SettingsDialogParts.h>
#include <common/document/RelinkAsset.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ComboBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/PropertyContainerWidget.h>

#include <model/SettingsNames.h>

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

namespace oxel::ui::common {

struct ImageSettingsDialog::Private {
    project::ImageAssetPtr asset;
    project::ProjectPtr project;
    OxelDocumentPtr document;
    // Stays true unless the load codes allow the full form; done() tests it before it touches
    // fromFile, which the relink form leaves null.
    bool relinkForm = true;

    LineEdit* name = nullptr;
    LineEdit* path = nullptr;
    Label* message = nullptr;
    Label* resolution = nullptr;
    Label* bitDepth = nullptr;
    Label* fileSize = nullptr;
    CheckBox* fromFile = nullptr;
    ComboBox* aspects = nullptr;
    Button* relink = nullptr;
    Button* ok = nullptr;

    // The ratio that done() sends. It follows the aspect list, so the record does not depend on
    // reading the list again.
    int pixelAspectRatio = project::PAR_Square;

    // Label texts by key. The keys belong to this dialog alone: 1005 is the resolution here but
    // the frame rate in MediaSettingsDialog.
    QHash<int, QString> firstColumn;
    QHash<int, QString> secondColumn;
    QHash<int, QString> alphaTypeNames;
    QHash<int, QString> aspectNames;
};

ImageSettingsDialog::ImageSettingsDialog(const project::ImageAssetPtr& asset,
                                         const project::ProjectPtr& project, const OxelDocumentPtr& document,
                                         int loadStatus, int loadProblem, QWidget* parent)
    : FloatingWindow(kSettingsDialogFlags, tr("IMAGE PROPERTIES"), parent, FloatingTitleBar::BlueLook, false,
                     false),
      m_d(std::make_unique<Private>()) {
    RegisterSettingsDialogTypes();
    Private& d = *m_d;
    d.asset = asset;
    d.project = project;
    d.document = document;
    // Keys 1001 to 1003 have no row in this window, yet their texts still go into LabelColumnWidth
    // with the others, so removing one can change the column's width.
    d.firstColumn = {{1000, tr("Name:")},         {1001, tr("Type:")},   {1002, tr("Color:")},
                     {1003, tr("Invert Alpha:")}, {1004, tr("Aspect:")}, {1005, tr("Resolution:")},
                     {1007, tr("File Size:")},    {1008, tr("Path:")}};
    d.secondColumn = {{1006, tr("Color:")}};
    d.alphaTypeNames = {{0, tr("None / Ignore")}};
    for (int code = 0; code <= 7; ++code)
        d.aspectNames.insert(code, projectscreen::PixelAspectRatioName(code));

    if (loadStatus == 0 || loadStatus == 10)
        d.relinkForm = false;
    // Tested last so that a problem wins over a good status: status 10 with problem 0 gives the
    // full form, status 10 with problem 3 the relink form.
    if (loadProblem != 0)
        d.relinkForm = true;

    d.name = new LineEdit(ContentWidget());
    d.path = new LineEdit(ContentWidget());
    d.name->setText(QString::fromStdWString(asset->Name()));
    d.path->setText(QString::fromStdWString(asset->Filename()));
    d.path->setReadOnly(true);
    // Setting the text leaves the cursor at its end; moving it to 0 makes a path too long for the
    // field show its beginning.
    d.path->setCursorPosition(0);

    if (d.relinkForm) {
        const RelinkFormParts parts =
            BuildRelinkForm(ContentWidget(), d.name, d.path, d.firstColumn.value(1000),
                            d.firstColumn.value(1008), asset->Status() == project::ImageAsset::Missing);
        d.message = parts.message;
        d.relink = parts.relink;
        d.ok = parts.ok;
        connect(d.relink, &QPushButton::clicked, this, &ImageSettingsDialog::SlotRelinkAsset);
        connect(d.ok, &QPushButton::clicked, this, &QDialog::accept);
    } else {
        BuildFullForm();
    }
}

// The hide has to happen in the destructor's body, where m_d is still alive. The child widgets are
// destroyed later, by the QWidget base, when a slot that reads m_d would find it gone.
ImageSettingsDialog::~ImageSettingsDialog() {
    // Hidden while the fields' slots can still run: a focused field reports the end of its editing.
    hide();
}

void ImageSettingsDialog::BuildFullForm() {
    Private& d = *m_d;
    QWidget* content = ContentWidget();
    // One label width serves the top grid, the group's grid and the information grid.
    const int firstWidth = LabelColumnWidth(d.firstColumn.values());
    const int secondWidth = LabelColumnWidth(d.secondColumn.values());

    d.fromFile = new CheckBox(tr("From File"), content);
    d.aspects = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable, content);
    d.aspects->SetCompact(true);
    // Each item carries its code as data, because ApplyAspectRatio finds the row by code and
    // SlotAspectRatioChanged reads the code back from the row.
    for (int code = 0; code <= 7; ++code)
        d.aspects->addItem(d.aspectNames.value(code), code);
    d.aspects->setFixedWidth(WidestText(d.alphaTypeNames.values() + d.aspectNames.values()) + 50);
    d.ok = MakeBarButton(tr("OK"), true, content);

    QVBoxLayout* column = MakeContentColumn(content);
    QGridLayout* top = MakeFormGrid(30, 20, 20, 0, firstWidth);
    AddFormRow(top, 0, d.firstColumn.value(1000), d.name);
    AddFormRow(top, 1, d.firstColumn.value(1008), d.path);
    column->addLayout(top);
    column->addSpacing(14);

    auto* groups = new QVBoxLayout;
    groups->setSpacing(10);
    groups->setContentsMargins(20, 0, 20, 0);
    auto* group = new PropertyContainerWidget(QStringLiteral("IMAGE"), 15, 7, content);
    group->setObjectName(QStringLiteral("IMAGE"));
    QWidget* inner = group->ContentWidget();
    QGridLayout* grid = MakeGroupGrid(inner);
    grid->setColumnMinimumWidth(0, firstWidth);
    grid->setColumnMinimumWidth(1, 120);
    grid->setColumnMinimumWidth(2, secondWidth);
    grid->setColumnStretch(2, 1);
    // Column 3 takes a hundred times as much of the spare width as column 2, which keeps the
    // second label close to its value.
    grid->setColumnStretch(3, 100);
    Label* aspectLabel = MakeRowLabel(d.firstColumn.value(1004), inner);
    aspectLabel->setBuddy(d.aspects);
    auto* aspectRow = new QHBoxLayout;
    aspectRow->setSpacing(10);
    aspectRow->setContentsMargins(0, 0, 20, 0);
    aspectRow->addWidget(d.aspects);
    aspectRow->addWidget(d.fromFile);
    aspectRow->addStretch();
    grid->addWidget(aspectLabel, 0, 0);
    grid->addLayout(aspectRow, 0, 1, 1, 3);
    d.resolution =
        MakeValueLabel(QStringLiteral("%1 x %2").arg(d.asset->Width()).arg(d.asset->Height()), inner, true);
    d.bitDepth = MakeValueLabel(QStringLiteral("%1-bit").arg(d.asset->PixelBitCount()), inner, true);
    AddFormRow(grid, 1, d.firstColumn.value(1005), d.resolution);
    grid->addWidget(MakeRowLabel(d.secondColumn.value(1006), inner), 1, 2);
    grid->addWidget(d.bitDepth, 1, 3);
    groups->addWidget(group);
    column->addLayout(groups);
    column->addSpacing(14);

    QGridLayout* information = MakeFormGrid(30, 0, 20, 0, firstWidth);
    information->setHorizontalSpacing(19);
    information->setColumnStretch(2, 1);
    // The disk is asked again here, since the file may have gone after the image was loaded.
    // Without it the row is left out and fileSize stays null.
    const QFileInfo onDisk(QString::fromStdWString(d.asset->Filename()));
    if (onDisk.exists()) {
        d.fileSize = MakeValueLabel(FormatFileSize(double(onDisk.size())), content, false);
        AddFormRow(information, 0, d.firstColumn.value(1007), d.fileSize);
    }
    column->addLayout(information);
    column->addSpacing(20);
    QHBoxLayout* barRow = nullptr;
    column->addWidget(MakeButtonBar(content, barRow, 0));
    barRow->addStretch();
    barRow->addWidget(d.ok, 0, Qt::AlignRight);

    // Connected after the list was filled, so the row that the combo box selects by itself on the
    // first addItem does not reach the slot.
    connect(d.aspects, &QComboBox::currentIndexChanged, this, &ImageSettingsDialog::SlotAspectRatioChanged);
    connect(d.fromFile, &QCheckBox::stateChanged, this, &ImageSettingsDialog::SlotAspectRatioCheckBoxChanged);
    connect(d.ok, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(d.name, d.path);
    setTabOrder(d.path, d.aspects);
    setTabOrder(d.aspects, d.ok);
    d.ok->setDefault(true);
    // Must follow the connections and the filling of the list. A ratio other than square counts as
    // an override, so such an image opens with the list enabled and From File unticked.
    ApplyAspectRatio(d.asset->PixelAspectRatio() != project::PAR_Square);
}

// Puts the list, the box and pixelAspectRatio into one of two states: the asset's own ratio, or
// square with the list locked. A choice made in the list is not remembered: pick code 3, tick From
// File and untick it, and the asset's ratio is back, not 3. When setChecked really changes the
// box, SlotAspectRatioCheckBoxChanged calls this method again; that inner call finds the box
// already set, so it goes no deeper.
void ImageSettingsDialog::ApplyAspectRatio(bool override) {
    Private& d = *m_d;
    if (override) {
        d.aspects->setEnabled(true);
        d.pixelAspectRatio = d.asset->PixelAspectRatio();
        d.fromFile->setChecked(false);
    } else {
        d.pixelAspectRatio = project::PAR_Square;
        d.aspects->setEnabled(false);
        d.fromFile->setChecked(true);
    }
    // pixelAspectRatio has to be set before this line, which uses it to find the row.
    d.aspects->setCurrentIndex(d.aspects->FindData(d.pixelAspectRatio));
}

void ImageSettingsDialog::SlotAspectRatioChanged(int index) {
    m_d->pixelAspectRatio = m_d->aspects->itemData(index).toInt();
}

// A state for which OverrideOfFromFileState gives no answer changes nothing.
void ImageSettingsDialog::SlotAspectRatioCheckBoxChanged(int state) {
    if (const std::optional<bool> override = OverrideOfFromFileState(state))
        ApplyAspectRatio(*override);
}

// Does nothing unless the file is missing and there is a document to relink in. A relink that
// returns false leaves the window open for another try; a successful one ends in done(), so a name
// typed before it is sent as well.
void ImageSettingsDialog::SlotRelinkAsset() {
    Private& d = *m_d;
    if (d.asset->Status() != project::ImageAsset::Missing || !d.document)
        return;
    if (RelinkAsset(d.asset, *d.document, this))
        accept();
}

// QDialog's accept() and reject() both end here, which makes this the one place where the record
// is filled. In the relink form the aspect members keep the defaults of ImageAssetInfo.
void ImageSettingsDialog::done(int result) {
    Private& d = *m_d;
    // Read before the window closes: a field that loses the focus puts back a refused entry.
    ImageAssetInfo info;
    info.name = d.name->text().toStdWString();
    if (!d.relinkForm) {
        info.overridePixelAspectRatio = !d.fromFile->isChecked();
        info.pixelAspectRatio = static_cast<project::PAR>(d.pixelAspectRatio);
    }
    FloatingWindow::done(result);
    // Only an accepted window emits; a cancelled one drops the record. The asset is still read
    // through m_d here, so closing must not destroy the window before this function returns.
    if (result == QDialog::Accepted)
        emit SignalFinished(d.asset->ID(), info);
}

bool ImageSettingsDialog::IsRelinkForm() const {
    return m_d->relinkForm;
}
LineEdit* ImageSettingsDialog::NameField() const {
    return m_d->name;
}
LineEdit* ImageSettingsDialog::PathEdit() const {
    return m_d->path;
}
// Set in both forms, by BuildRelinkForm or by BuildFullForm, and connected to accept() in each.
Button* ImageSettingsDialog::OkButton() const {
    return m_d->ok;
}
Button* ImageSettingsDialog::RelinkButton() const {
    return m_d->relink;
}
Label* ImageSettingsDialog::MessageLabel() const {
    return m_d->message;
}
ComboBox* ImageSettingsDialog::AspectList() const {
    return m_d->aspects;
}
CheckBox* ImageSettingsDialog::AspectFromFile() const {
    return m_d->fromFile;
}
Label* ImageSettingsDialog::ResolutionLabel() const {
    return m_d->resolution;
}
Label* ImageSettingsDialog::BitDepthLabel() const {
    return m_d->bitDepth;
}
Label* ImageSettingsDialog::FileSizeLabel() const {
    return m_d->fileSize;
}

} // namespace oxel::ui::common

/*
 * Gives the bin's rows for solid and composition assets their content and behaviour. Each row
 * builds its AssetRowParts, fills them from the asset through Refresh and then connects its
 * signals; later, RefreshField updates just the part that a changed field affects. User input goes
 * the other way: a finished name edit is handed to ApplyRowName, and the properties button makes
 * the row emit its asset's identifier to the receiver. A composition row can also ask for its
 * composition to be opened.
 */
#include <media/AssetTreeWidgets.h>

#include <media/RowRenaming.h>

#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <model/SignalSlotController.h>
#include <propertytree/InLineEdit.h>

#include <project/EditorSequence.h>
#include <project/TimeCode.h>

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

namespace oxel::ui::media {

using namespace oxel::ui::common;

// Format g with the default precision keeps at most six significant digits and drops trailing
// zeros: 25.0 shows as 25fps and 30000/1001 as 29.97fps.
QString VideoInfoText(int width, int height, int frames, double rate) {
    const QString duration = QString::fromStdString(project::TimeCode::FromFrame(frames, rate).ToString());
    return QStringLiteral("%1 x %2 pixels\n%3 @ %4fps")
        .arg(width)
        .arg(height)
        .arg(duration)
        .arg(rate, 0, 'g', -1);
}

namespace {

// These connections are matched by text at run time, so the row must declare both slots and the
// signal with exactly these signatures; a mismatch still compiles and only prints a warning. With
// a null receiver the properties signal is left unconnected.
void ConnectRow(QObject* row, QObject* receiver, const AssetRowParts& parts) {
    QObject::connect(parts.nameEditor, SIGNAL(editingFinished()), row, SLOT(SlotNameChanged()));
    QObject::connect(parts.propertiesButton, SIGNAL(clicked()), row, SLOT(SlotMediaPropertiesClicked()));
    if (receiver != nullptr)
        QObject::connect(row, SIGNAL(SignalShowProperties(kcore::KtID)), receiver,
                         SLOT(SlotShowAssetProperties(kcore::KtID)));
}

} // namespace

// --- plane ---------------------------------------------------------------------------------------

SolidAssetTreeWidget::SolidAssetTreeWidget(const MediaModelPtr& model, const project::SolidAssetPtr& asset,
                                           QObject* receiver)
    : AbstractMediaWidget(qobject_cast<QWidget*>(receiver)), SolidAssetFlyweight(asset, model) {
    // The parts must exist before Refresh writes to them, and connecting last keeps the first fill
    // of the editor from reaching SlotNameChanged. The receiver is also the parent if it is a
    // QWidget; otherwise the row starts without one.
    m_parts.Build(this, new QLabel, false);
    m_parts.typeIcon->setPixmap(QPixmap(QStringLiteral(":/Icons/Special/solid_large.png")));
    Refresh();
    ConnectRow(this, receiver, m_parts);
}

SolidAssetTreeWidget::~SolidAssetTreeWidget() = default;

kcore::KtID SolidAssetTreeWidget::ID() const {
    return Data()->ID();
}
void SolidAssetTreeWidget::SetViewMode(int mode) {
    m_parts.SetViewMode(this, mode);
}
void SolidAssetTreeWidget::CancelRename() {
    m_parts.nameEditor->RevertEdit();
}
void SolidAssetTreeWidget::SetRenaming(bool) {
    m_parts.nameEditor->StartEditing(InLineEdit::Edit | InLineEdit::SelectAll);
}
// The height comes from the view mode, not from the layout, so the hint agrees with the fixed
// height that SetViewMode sets.
QSize SolidAssetTreeWidget::sizeHint() const {
    return QSize(layout()->sizeHint().width(), m_parts.RowHeight());
}
DataType SolidAssetTreeWidget::Type() const {
    return DataTypeSolidAsset;
}

void SolidAssetTreeWidget::Refresh() {
    m_parts.nameEditor->SetText(QString::fromStdWString(Data()->Name()));
    RefreshSwatch();
    RefreshInfo();
}

void SolidAssetTreeWidget::RefreshField(DataField field) {
    switch (field) {
    case DataFieldPlaneName:
        m_parts.nameEditor->SetText(QString::fromStdWString(Data()->Name()));
        break;
    case DataFieldPlaneColor:
        RefreshSwatch();
        break;
    // Both sizes share one text, so a change of either rebuilds it.
    case DataFieldPlaneWidth:
    case DataFieldPlaneHeight:
        RefreshInfo();
        break;
    default:
        break;
    }
}

void SolidAssetTreeWidget::RefreshSwatch() {
    QPixmap swatch(60, 60);
    // A new QPixmap has undefined content; without this, a colour with alpha would blend with
    // leftovers.
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setPen(BorderGreyColor());
    painter.setBrush(ToQColor(Data()->Color()));
    // The one-pixel outline reaches one pixel past the rectangle's size, so 59 by 59 exactly
    // covers the 60 by 60 pixmap; unadjusted, the right and bottom edges would be cut off.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    painter.end();
    m_parts.thumbnail->setPixmap(swatch);
}

void SolidAssetTreeWidget::RefreshInfo() {
    m_parts.infoLabel->setText(QStringLiteral("%1 x %2 pixels").arg(Data()->Width()).arg(Data()->Height()));
}

void SolidAssetTreeWidget::SlotNameChanged() {
    ApplyRowName(Model(), DataTypeSolidAsset, ID(), DataFieldPlaneName, *m_parts.nameEditor,
                 QString::fromStdWString(Data()->Name()), false);
}

void SolidAssetTreeWidget::SlotMediaPropertiesClicked() {
    emit SignalShowProperties(ID());
}

void SolidAssetTreeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    AbstractMediaWidget::mouseDoubleClickEvent(event);
}

// --- composite shot ------------------------------------------------------------------------------

CompositionAssetTreeWidget::CompositionAssetTreeWidget(const MediaModelPtr& model,
                                                       const project::CompositionAssetPtr& asset,
                                                       QObject* receiver)
    : AbstractMediaWidget(qobject_cast<QWidget*>(receiver)), CompositionAssetFlyweight(asset, model) {
    m_parts.Build(this, new QLabel, false);
    m_parts.typeIcon->setPixmap(QPixmap(QStringLiteral(":/Icons/Special/composition_asset_large.png")));
    Refresh();
    ConnectRow(this, receiver, m_parts);
    // Chains the row's signal to the controller's signal of the same name, so listeners can
    // connect to the document's controller without knowing the row. Without a model or document
    // this link is left out.
    if (model && model->Document())
        connect(this, SIGNAL(SignalOpenComposition(kcore::KtID)),
                model->Document()->GetSignalSlotController().get(),
                SIGNAL(SignalOpenComposition(kcore::KtID)));
}

CompositionAssetTreeWidget::~CompositionAssetTreeWidget() = default;

kcore::KtID CompositionAssetTreeWidget::ID() const {
    return Data()->ID();
}
void CompositionAssetTreeWidget::SetViewMode(int mode) {
    m_parts.SetViewMode(this, mode);
}
void CompositionAssetTreeWidget::CancelRename() {
    m_parts.nameEditor->RevertEdit();
}
void CompositionAssetTreeWidget::SetRenaming(bool) {
    m_parts.nameEditor->StartEditing(InLineEdit::Edit | InLineEdit::SelectAll);
}
QSize CompositionAssetTreeWidget::sizeHint() const {
    return QSize(layout()->sizeHint().width(), m_parts.RowHeight());
}
DataType CompositionAssetTreeWidget::Type() const {
    return DataTypeCompositionAsset;
}

void CompositionAssetTreeWidget::Refresh() {
    m_parts.nameEditor->SetText(QString::fromStdWString(Data()->Name()));
    RefreshThumbnail();
    RefreshInfo();
}

void CompositionAssetTreeWidget::RefreshField(DataField field) {
    // The range test relies on the order of the DataField enumerators: one inserted between
    // duration and audio sample rate would refresh the info text too, and one moved out of the
    // range would stop doing so.
    if (field == DataFieldCompositionName)
        m_parts.nameEditor->SetText(QString::fromStdWString(Data()->Name()));
    else if (field >= DataFieldCompositionDuration && field <= DataFieldCompositionAudioSampleRate)
        RefreshInfo();
}

void CompositionAssetTreeWidget::RefreshThumbnail() {
    QPixmap picture(60, 60);
    QPainter painter(&picture);
    painter.setPen(BorderGreyColor());
    painter.setBrush(QColor(0, 0, 0, 255));
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    painter.drawPixmap(0, 6, QPixmap(QStringLiteral(":/Icons/Special/composition_large.png")));
    painter.end();
    m_parts.thumbnail->setPixmap(picture);
}

void CompositionAssetTreeWidget::RefreshInfo() {
    const project::AudioVideoSettings& settings = Data()->Settings();
    // The rate shown is that of the project's sequence, not of the composition's own settings.
    // Without a model, project or sequence it stays 0 and the text ends in "stereo @ 0Hz"; the
    // word stereo is fixed.
    int sampleRate = 0;
    const project::ProjectPtr project = Model() ? Model()->Project() : project::ProjectPtr();
    if (project && project->Sequence())
        sampleRate = project::AudioVideoSettings::AudioSampleRateValue(
            project->Sequence()->Settings().AudioSampleRate());
    m_parts.infoLabel->setText(
        VideoInfoText(settings.Width(), settings.Height(), settings.FrameCount(), settings.FrameRate()) +
        QStringLiteral(", stereo @ %1Hz").arg(sampleRate));
}

void CompositionAssetTreeWidget::SlotNameChanged() {
    ApplyRowName(Model(), DataTypeCompositionAsset, ID(), DataFieldCompositionName, *m_parts.nameEditor,
                 QString::fromStdWString(Data()->Name()), false);
}

void CompositionAssetTreeWidget::SlotMediaPropertiesClicked() {
    emit SignalShowProperties(ID());
}

// Only the left button asks to open the composition, and the signal goes out before the base class
// handles the event; the base class gets double clicks of the other buttons too.
void CompositionAssetTreeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit SignalOpenComposition(ID());
    AbstractMediaWidget::mouseDoubleClickEvent(event);
}

} // namespace oxel::ui::media

/*
 * Builds and updates the rows of media files and still images, which both follow one pattern. The
 * constructor makes the parts, takes a first file status and shows a loading look or an error
 * look; the real description appears only once SetPreview has delivered a good result. The row's
 * state lives in the file status, the preview status and the waiting flag, plus a preview kind for
 * media files. Setters store that state first and then call the Show and Refresh methods, which
 * only read it. User actions arrive through three slots: rename, show properties and relink.
 */
#include <media/FileAssetTreeWidgets.h>

#include <media/AssetTreeWidgets.h>
#include <media/RowRenaming.h>

#include <common/document/RelinkAsset.h>
#include <kit/AnimatedThumbnail.h>
#include <kit/Label.h>
#include <kit/ToolButton.h>
#include <model/AssetQueries.h>
#include <propertytree/InLineEdit.h>

#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>

#include <QFile>
#include <QLabel>
#include <QLayout>

namespace oxel::ui::media {

using namespace oxel::ui::common;

namespace {

// Wires a row of either class by slot name, so both must keep the same three slots. The string
// form is resolved at run time: after renaming a slot this still compiles, but the slot is no
// longer called. Without a receiver the properties signal is left unconnected.
void ConnectFileRow(QObject* row, QObject* receiver, const AssetRowParts& parts) {
    QObject::connect(parts.nameEditor, SIGNAL(editingFinished()), row, SLOT(SlotNameChanged()));
    QObject::connect(parts.propertiesButton, SIGNAL(clicked()), row, SLOT(SlotMediaPropertiesClicked()));
    QObject::connect(parts.thumbnail, SIGNAL(SignalClicked()), row, SLOT(SlotCheckStatusAndRelinkAsset()));
    if (receiver != nullptr)
        QObject::connect(row, SIGNAL(SignalShowProperties(kcore::KtID)), receiver,
                         SLOT(SlotShowAssetProperties(kcore::KtID)));
}

// Italic marks a row that is still loading, bold one whose preview has been answered, whether with
// a picture or a failure.
void SetNameLook(InLineEdit* editor, bool loading) {
    QFont font = editor->font();
    font.setItalic(loading);
    font.setBold(!loading);
    editor->setFont(font);
}

} // namespace

// --- media file ----------------------------------------------------------------------------------

MediaAssetTreeWidget::MediaAssetTreeWidget(const MediaModelPtr& model, const project::MediaAssetPtr& asset,
                                           QObject* receiver)
    : AbstractMediaWidget(qobject_cast<QWidget*>(receiver)), MediaAssetFlyweight(asset, model),
      m_film(QStringLiteral(":/Icons/Special/film_large.png")),
      m_filmOffline(QStringLiteral(":/Icons/Special/film_large_offline.png")),
      m_filmError(QStringLiteral(":/Icons/Special/film_large_error.png")),
      m_audio(QStringLiteral(":/Icons/Special/audio_file.png")),
      m_offline(QStringLiteral(":/Icons/Special/offline_file_large.png")) {
    m_parts.Build(this, new AnimatedThumbnail(QSize(60, 60)), true);
    m_fileStatus = asset->MediaFileStatus();
    // The icon goes before the status: for a missing file ShowTypeIcon sets the offline film,
    // which ShowErrorLook then replaces with the error film. In the other order the offline film
    // would stay.
    ShowTypeIcon();
    ShowStatus();
    Refresh();
    ConnectFileRow(this, receiver, m_parts);
}

MediaAssetTreeWidget::~MediaAssetTreeWidget() = default;

kcore::KtID MediaAssetTreeWidget::ID() const {
    return Data()->ID();
}
void MediaAssetTreeWidget::SetViewMode(int mode) {
    m_parts.SetViewMode(this, mode);
}
void MediaAssetTreeWidget::CancelRename() {
    m_parts.nameEditor->RevertEdit();
}
void MediaAssetTreeWidget::SetRenaming(bool) {
    // The argument is ignored: new and existing assets alike start with the whole name selected.
    m_parts.nameEditor->StartEditing(InLineEdit::Edit | InLineEdit::SelectAll);
}
QSize MediaAssetTreeWidget::sizeHint() const {
    return QSize(layout()->sizeHint().width(), m_parts.RowHeight());
}
DataType MediaAssetTreeWidget::Type() const {
    return DataTypeMediaAsset;
}
AnimatedThumbnail* MediaAssetTreeWidget::Thumbnail() const {
    // The cast relies on the constructor handing an AnimatedThumbnail to Build; another kind of
    // thumbnail there would make it invalid.
    return static_cast<AnimatedThumbnail*>(m_parts.thumbnail);
}

void MediaAssetTreeWidget::Refresh() {
    m_parts.nameEditor->SetText(QString::fromStdWString(Data()->Name()));
    RefreshInfo();
}

void MediaAssetTreeWidget::RefreshField(DataField field) {
    if (field == DataFieldMediaName)
        m_parts.nameEditor->SetText(QString::fromStdWString(Data()->Name()));
    else
        RefreshInfo();
}

void MediaAssetTreeWidget::ShowTypeIcon() {
    m_parts.typeIcon->setPixmap(m_fileStatus == project::MediaAsset::Missing ? m_filmOffline : m_film);
}

// Leaves the "Offline" mark alone; RefreshInfo and SetPreview decide on that.
void MediaAssetTreeWidget::ShowErrorLook() {
    m_parts.infoLabel->setText(OfflineReasonText());
    Thumbnail()->SetStaticPixmap(m_offline);
    m_parts.typeIcon->setPixmap(m_filmError);
}

// A good file gets the loading look, since its preview is still to come, and hides the properties
// button meanwhile. The test for bad files is a range and so depends on the order of the
// enumerators from Missing to Failed; a status outside it changes nothing.
void MediaAssetTreeWidget::ShowStatus() {
    if (m_fileStatus == project::MediaAsset::Ok) {
        SetNameLook(m_parts.nameEditor, true);
        m_parts.infoLabel->setText(tr("Loading..."));
        m_parts.propertiesButton->hide();
    } else if (m_fileStatus >= project::MediaAsset::Missing && m_fileStatus <= project::MediaAsset::Failed) {
        ShowErrorLook();
    }
}

QString MediaAssetTreeWidget::OfflineReasonText() const {
    // Every refusal says why, whatever the reader answered: the file itself tells which reason.
    if (m_fileStatus == project::MediaAsset::Ok)
        return QString();
    return OfflineReasonWords(OfflineReasonOf(QString::fromStdWString(Data()->Filename())));
}

void MediaAssetTreeWidget::RefreshInfo() {
    const bool offline = m_fileStatus == project::MediaAsset::Missing;
    m_parts.offlineLabel->setVisible(offline);
    // The readers answer a moved file and a damaged one alike: the file itself tells which.
    m_parts.offlineLabel->setToolTip(
        offline ? OfflineReasonSentence(OfflineReasonOf(QString::fromStdWString(Data()->Filename())))
                : QString());
    // Fills in the reason only where the label is empty, so a text set earlier is kept.
    if (offline && m_parts.infoLabel->text().isEmpty())
        m_parts.infoLabel->setText(OfflineReasonText());
    // Until a preview has arrived, both statuses are 0 and the kind is 0 or 1, the label keeps
    // what it has, such as "Loading..." or an offline reason. Past this point the text is rebuilt
    // from the streams.
    if (m_awaitingPreview || m_fileStatus != 0 || m_previewStatus != 0 ||
        (m_previewKind != 0 && m_previewKind != 1))
        return;
    const project::MediaAssetPtr& asset = Data();
    QString text;
    if (asset->HasVideo()) {
        if (const project::MediaVideoStreamPtr video = asset->VideoStream())
            text = VideoInfoText(video->Width(), video->Height(), video->FrameCount(), video->FrameRate());
    }
    // Sound is described after the picture. A file with sound alone starts with its duration
    // instead and swaps the thumbnail for the audio icon. Two channels at 48000 Hz add "Stereo @
    // 48000Hz", six channels begin with "6 channels".
    if (asset->HasAudio()) {
        if (const project::MediaAudioStreamPtr audio = asset->AudioStream()) {
            if (!asset->HasVideo()) {
                Thumbnail()->SetStaticPixmap(m_audio);
                text = QString::fromStdString(audio->DurationTimeCode());
            }
            if (!text.isEmpty())
                text += QStringLiteral(", ");
            const int channels = audio->ChannelCount();
            text += channels == 1   ? QStringLiteral("Mono")
                    : channels == 2 ? QStringLiteral("Stereo")
                                    : QStringLiteral("%1 channels").arg(channels);
            text += QStringLiteral(" @ %1Hz").arg(audio->SampleRate());
        }
    }
    m_parts.infoLabel->setText(text);
}

void MediaAssetTreeWidget::SetFileStatus(int status) {
    m_fileStatus = status;
    // Shown before ShowStatus, which hides the button again when the new status is Ok. The preview
    // fields are not touched here.
    m_parts.propertiesButton->show();
    ShowStatus();
    Refresh();
}

void MediaAssetTreeWidget::SetPreview(int fileStatus, int previewStatus, int previewKind,
                                      const QImage& picture) {
    m_fileStatus = fileStatus;
    m_previewStatus = previewStatus;
    m_previewKind = previewKind;
    // Must be cleared before Refresh, or RefreshInfo would return early and "Loading..." would
    // stay on the row.
    m_awaitingPreview = false;
    SetNameLook(m_parts.nameEditor, false);
    m_parts.propertiesButton->show();
    if (previewStatus == 0) {
        // Kind 0 brings a picture and kind 1 keeps the current thumbnail. For other kinds
        // RefreshInfo writes no description, so the label is cleared here to remove "Loading...";
        // if the file is missing, the empty label then receives the offline reason.
        if (previewKind == 0) {
            Thumbnail()->SetStaticPixmap(QPixmap::fromImage(picture));
        } else if (previewKind != 1) {
            m_parts.infoLabel->clear();
            Thumbnail()->SetStaticPixmap(m_offline);
        }
        ShowTypeIcon();
        Refresh();
        return;
    }
    // The failure path ends without Refresh, which would set the mark again from the file status.
    if (previewStatus == 14)
        m_parts.offlineLabel->hide();
    ShowErrorLook();
}

void MediaAssetTreeWidget::SlotNameChanged() {
    ApplyRowName(Model(), DataTypeMediaAsset, ID(), DataFieldMediaName, *m_parts.nameEditor,
                 QString::fromStdWString(Data()->Name()), false);
}

void MediaAssetTreeWidget::SlotMediaPropertiesClicked() {
    emit SignalShowProperties(ID());
}

void MediaAssetTreeWidget::SlotCheckStatusAndRelinkAsset() {
    // Asks the asset and not m_fileStatus, which is only the row's copy from the last update. The
    // model and document are checked because the document is dereferenced below.
    if (Data()->MediaFileStatus() != project::MediaAsset::Missing || !Model() || !Model()->Document())
        return;
    RelinkAsset(Data(), *Model()->Document(), this);
}

// --- still image ---------------------------------------------------------------------------------

ImageAssetTreeWidget::ImageAssetTreeWidget(const MediaModelPtr& model, const project::ImageAssetPtr& asset,
                                           QObject* receiver)
    : AbstractMediaWidget(qobject_cast<QWidget*>(receiver)), ImageAssetFlyweight(asset, model),
      m_image(QStringLiteral(":/Icons/Special/image_large.png")),
      m_imageOffline(QStringLiteral(":/Icons/Special/image_large_offline.png")),
      m_imageError(QStringLiteral(":/Icons/Special/image_large_error.png")),
      m_offline(QStringLiteral(":/Icons/Special/offline_file_large.png")) {
    m_parts.Build(this, new AnimatedThumbnail(QSize(60, 60)), true);
    // The disk is asked directly: 0 for a file that exists, 9 for one that does not. ShowTypeIcon
    // and RefreshInfo compare with the same 9, so all three have to change together.
    m_fileStatus = QFile::exists(QString::fromStdWString(asset->Filename())) ? 0 : 9;
    ShowTypeIcon();
    ShowStatus();
    Refresh();
    ConnectFileRow(this, receiver, m_parts);
}

ImageAssetTreeWidget::~ImageAssetTreeWidget() = default;

kcore::KtID ImageAssetTreeWidget::ID() const {
    return Data()->ID();
}
void ImageAssetTreeWidget::SetViewMode(int mode) {
    m_parts.SetViewMode(this, mode);
}
void ImageAssetTreeWidget::CancelRename() {
    m_parts.nameEditor->RevertEdit();
}
void ImageAssetTreeWidget::SetRenaming(bool) {
    m_parts.nameEditor->StartEditing(InLineEdit::Edit | InLineEdit::SelectAll);
}
QSize ImageAssetTreeWidget::sizeHint() const {
    return QSize(layout()->sizeHint().width(), m_parts.RowHeight());
}
DataType ImageAssetTreeWidget::Type() const {
    return DataTypeImageAsset;
}
AnimatedThumbnail* ImageAssetTreeWidget::Thumbnail() const {
    return static_cast<AnimatedThumbnail*>(m_parts.thumbnail);
}

void ImageAssetTreeWidget::Refresh() {
    m_parts.nameEditor->SetText(QString::fromStdWString(Data()->Name()));
    RefreshInfo();
}

// The info text shows only width and height, so the two pixel aspect fields need no update.
void ImageAssetTreeWidget::RefreshField(DataField field) {
    if (field == DataFieldImageName)
        m_parts.nameEditor->SetText(QString::fromStdWString(Data()->Name()));
    else if (field != DataFieldImagePixelAspectRatio && field != DataFieldImageNonSquarePixels)
        RefreshInfo();
}

void ImageAssetTreeWidget::ShowTypeIcon() {
    m_parts.typeIcon->setPixmap(m_fileStatus == 9 ? m_imageOffline : m_image);
}

void ImageAssetTreeWidget::ShowErrorLook() {
    m_parts.infoLabel->setText(
        OfflineReasonWords(OfflineReasonOf(QString::fromStdWString(Data()->Filename()))));
    Thumbnail()->SetStaticPixmap(m_offline);
    m_parts.typeIcon->setPixmap(m_imageError);
}

// Any status other than 0 gets the error look, while the "Offline" mark in RefreshInfo is kept for
// 9.
void ImageAssetTreeWidget::ShowStatus() {
    if (m_fileStatus == 0) {
        SetNameLook(m_parts.nameEditor, true);
        m_parts.infoLabel->setText(tr("Loading..."));
        m_parts.propertiesButton->hide();
    } else {
        ShowErrorLook();
    }
}

void ImageAssetTreeWidget::RefreshInfo() {
    m_parts.offlineLabel->setVisible(m_fileStatus == 9);
    // The size comes from the asset and not from the preview picture: a 1920 by 1080 image reads
    // "1920 x 1080 pixels" whatever the thumbnail's size. In other states the label keeps its
    // text.
    if (!m_awaitingPreview && m_fileStatus == 0 && m_previewStatus == 0)
        m_parts.infoLabel->setText(
            QStringLiteral("%1 x %2 pixels").arg(Data()->Width()).arg(Data()->Height()));
}

void ImageAssetTreeWidget::SetFileStatus(int status) {
    m_fileStatus = status;
    m_parts.propertiesButton->show();
    ShowStatus();
    Refresh();
}

void ImageAssetTreeWidget::SetPreview(int fileStatus, int previewStatus, const QImage& picture) {
    m_fileStatus = fileStatus;
    m_previewStatus = previewStatus;
    // Any answer ends the waiting, a failed one too. It has to happen before Refresh so that the
    // size can replace "Loading...".
    m_awaitingPreview = false;
    SetNameLook(m_parts.nameEditor, false);
    m_parts.propertiesButton->show();
    if (previewStatus == 0) {
        Thumbnail()->SetStaticPixmap(QPixmap::fromImage(picture));
        ShowTypeIcon();
        Refresh();
        return;
    }
    ShowErrorLook();
}

void ImageAssetTreeWidget::SlotNameChanged() {
    ApplyRowName(Model(), DataTypeImageAsset, ID(), DataFieldImageName, *m_parts.nameEditor,
                 QString::fromStdWString(Data()->Name()), false);
}

void ImageAssetTreeWidget::SlotMediaPropertiesClicked() {
    emit SignalShowProperties(ID());
}

void ImageAssetTreeWidget::SlotCheckStatusAndRelinkAsset() {
    if (Data()->Status() != project::ImageAsset::Missing || !Model() || !Model()->Document())
        return;
    RelinkAsset(Data(), *Model()->Document(), this);
}

void ImageAssetTreeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    AbstractMediaWidget::mouseDoubleClickEvent(event);
}

} // namespace oxel::ui::media

#pragma once
// The media-bin rows of assets read from files: a media file (video, sound, image sequence) and a
// still image. Beside the common row parts they show the state of the file (good, offline,
// unreadable) by icon, "Offline" mark and picture, wait for the tree's preview worker with a
// loading animation, describe the file in a short info text, and relink a missing file when its
// picture is clicked.

#include <media/AbstractMediaFlyweight.h>
#include <media/AbstractMediaWidget.h>
#include <media/AssetRowParts.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <QImage>
#include <QPixmap>

namespace oxel::ui::common {
class AnimatedThumbnail;
}

namespace oxel::ui::media {

class LORVEX_APP_API MediaAssetTreeWidget : public AbstractMediaWidget, public common::MediaAssetFlyweight {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::MediaAssetFlyweight)

public:
    MediaAssetTreeWidget(const MediaModelPtr& model, const project::MediaAssetPtr& asset, QObject* receiver);
    ~MediaAssetTreeWidget() override;

    kcore::KtID ID() const override;
    void SetViewMode(int mode) override;
    void CancelRename() override;
    void SetRenaming(bool newObject) override;
    QSize sizeHint() const override;

    common::DataType Type() const override;
    void Refresh() override;
    void RefreshField(common::DataField field) override;

    void SetFileStatus(int status);
    void SetPreview(int fileStatus, int previewStatus, int previewKind, const QImage& picture);
    int FileStatus() const { return m_fileStatus; }
    int PreviewStatus() const { return m_previewStatus; }
    int PreviewKind() const { return m_previewKind; }
    bool IsAwaitingPreview() const { return m_awaitingPreview; }

    const AssetRowParts& Parts() const { return m_parts; }
    common::AnimatedThumbnail* Thumbnail() const;

signals:
    void SignalShowProperties(const kcore::KtID&);

public slots:
    void SlotNameChanged();
    void SlotMediaPropertiesClicked();
    void SlotCheckStatusAndRelinkAsset();

private:
    void ShowStatus();
    void ShowErrorLook();
    void ShowTypeIcon();
    void RefreshInfo();
    // Why an offline file is offline, in a few words; empty for any other status.
    QString OfflineReasonText() const;

    AssetRowParts m_parts;
    bool m_awaitingPreview = true;
    int m_fileStatus = 0;
    int m_previewStatus = 0;
    int m_previewKind = 0;
    QPixmap m_film, m_filmOffline, m_filmError, m_audio, m_offline;
};

class LORVEX_APP_API ImageAssetTreeWidget : public AbstractMediaWidget, public common::ImageAssetFlyweight {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::ImageAssetFlyweight)

public:
    ImageAssetTreeWidget(const MediaModelPtr& model, const project::ImageAssetPtr& asset, QObject* receiver);
    ~ImageAssetTreeWidget() override;

    kcore::KtID ID() const override;
    void SetViewMode(int mode) override;
    void CancelRename() override;
    void SetRenaming(bool newObject) override;
    QSize sizeHint() const override;

    common::DataType Type() const override;
    void Refresh() override;
    void RefreshField(common::DataField field) override;

    void SetFileStatus(int status);
    void SetPreview(int fileStatus, int previewStatus, const QImage& picture);
    int FileStatus() const { return m_fileStatus; }
    int PreviewStatus() const { return m_previewStatus; }
    bool IsAwaitingPreview() const { return m_awaitingPreview; }

    const AssetRowParts& Parts() const { return m_parts; }
    common::AnimatedThumbnail* Thumbnail() const;

signals:
    void SignalShowProperties(const kcore::KtID&);

public slots:
    void SlotNameChanged();
    void SlotMediaPropertiesClicked();
    void SlotCheckStatusAndRelinkAsset();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ShowStatus();
    void ShowErrorLook();
    void ShowTypeIcon();
    void RefreshInfo();

    AssetRowParts m_parts;
    bool m_awaitingPreview = true;
    int m_fileStatus = 0;
    int m_previewStatus = 0;
    QPixmap m_image, m_imageOffline, m_imageError, m_offline;
};

} // namespace oxel::ui::media

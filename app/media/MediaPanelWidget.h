#pragma once
// The media bin's panel content. Until the bin's tree and preview are built here, it is an empty
// page on the panel's background that keeps what the panel tells it.

#include <media/MediaModel.h>

#include <common/KtIDMetaType.h>

#include <kcore/KtID.h>

#include <QList>
#include <QWidget>

class QAction;

namespace oxel::ui::media {

class MediaPanelWidget : public QWidget {
    Q_OBJECT

public:
    MediaPanelWidget(const MediaModelPtr& model, const kcore::KtID& panelId, QWidget* parent = nullptr);
    ~MediaPanelWidget() override;

    MediaModelPtr Model() const { return m_model; }
    const kcore::KtID& PanelId() const { return m_panelId; }
    // The actions whose shortcuts follow the panel's activation.
    QList<QAction*> Actions() const;
    bool IsActive() const { return m_active; }
    void SetActive(bool active);
    // Stops the asset preview's playback; the bin has no preview yet, so it only counts the asks.
    void StopPreviewPlayback();
    int PreviewStops() const { return m_previewStops; }

signals:
    // A composite shot of the bin got a new name.
    void SignalRenameCompositionPanel(kcore::KtID compositionId);

private:
    MediaModelPtr m_model;
    kcore::KtID m_panelId;
    bool m_active = false;
    int m_previewStops = 0;
};

} // namespace oxel::ui::media

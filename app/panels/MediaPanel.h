#pragma once
// The dock of the media bin. It tells the window system when a composite shot of the bin got a
// new name, so that its timeline tab follows.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <docking/AbstractPanel.h>

#include <media/MediaModel.h>

namespace oxel::ui {

namespace media {
class MediaPanelWidget;
}

class LORVEX_APP_API MediaPanel : public AbstractPanel {
    Q_OBJECT

public:
    MediaPanel(const media::MediaModelPtr& model, QWidget* parent);
    ~MediaPanel() override;

    QString PanelTitle() const override;
    QList<QAction*> PanelActions() const override;
    void SetActive(bool active, AbstractPanel* activePanel) override;
    media::MediaPanelWidget* Widget() const;

public slots:
    void SlotNotifyRenameCompositionPanel(kcore::KtID compositionId);

private:
    media::MediaPanelWidget* m_widget;
};

} // namespace oxel::ui

#include <media/MediaPanelWidget.h>

namespace oxel::ui::media {

MediaPanelWidget::MediaPanelWidget(const MediaModelPtr& model, const kcore::KtID& panelId, QWidget* parent)
    : QWidget(parent), m_model(model), m_panelId(panelId) {}

MediaPanelWidget::~MediaPanelWidget() = default;

QList<QAction*> MediaPanelWidget::Actions() const {
    return actions();
}

void MediaPanelWidget::SetActive(bool active) {
    m_active = active;
}

void MediaPanelWidget::StopPreviewPlayback() {
    ++m_previewStops;
}

} // namespace oxel::ui::media

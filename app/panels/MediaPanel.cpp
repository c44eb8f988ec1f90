/*
 * Hosts the media bin and turns the widget's rename signal into a window-system message, so the
 * bin needs no knowledge of the timeline panels.
 */
#include <panels/MediaPanel.h>

#include <media/MediaPanelWidget.h>

namespace oxel::ui {

MediaPanel::MediaPanel(const media::MediaModelPtr& model, QWidget* parent)
    : AbstractPanel(kcore::KtID::Generate(), common::PanelTypeMedia, parent),
      m_widget(new media::MediaPanelWidget(model, GetPanelID(), this)) {
    // The members above may use GetPanelID() because the base class, which holds the generated ID,
    // is constructed before them.
    SetFloatable(true);
    SetMovable(true);
    SetClosable(false);
    HostWidget(m_widget);
    connect(m_widget, &media::MediaPanelWidget::SignalRenameCompositionPanel, this,
            &MediaPanel::SlotNotifyRenameCompositionPanel);
}

MediaPanel::~MediaPanel() = default;

QString MediaPanel::PanelTitle() const {
    return tr("Media");
}

QList<QAction*> MediaPanel::PanelActions() const {
    return m_widget->Actions();
}

void MediaPanel::SetActive(bool active, AbstractPanel*) {
    m_widget->SetActive(active);
}

media::MediaPanelWidget* MediaPanel::Widget() const {
    return m_widget;
}

void MediaPanel::SlotNotifyRenameCompositionPanel(kcore::KtID compositionId) {
    // Carries only the shot's ID, not the new name, so a receiver has to look the name up itself.
    PostWindowSystem(DataTypeTimeline, FieldCompositionRenamed, compositionId, 1);
}

} // namespace oxel::ui

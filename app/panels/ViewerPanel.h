#pragma once
// The dock of the viewer, which shows the editor sequence or one composite shot. It can be neither
// floated, dragged nor closed. It saves snapshots of the current frame ("Export Frame"), tells the
// composite-shot timelines when in-place text editing starts or ends as the active panel changes,
// and remembers in the project that it was last in front of its container.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <docking/AbstractPanel.h>

#include <composition/CompositionModel.h>
#include <sequence/SequenceModel.h>

namespace oxel::ui {

namespace viewer {
class ViewerPanelTools;
class ViewerPanelWidget;
} // namespace viewer

class LORVEX_APP_API ViewerPanel : public AbstractPanel {
    Q_OBJECT

public:
    explicit ViewerPanel(QWidget* parent);
    ~ViewerPanel() override;

    QString PanelTitle() const override;
    QList<QAction*> PanelActions() const override;
    QWidget* ToolsWidget() const override;
    void SetActive(bool active, AbstractPanel* activePanel) override;
    void StoreActiveState(bool current) override;

    // Each hands the model on only when it shows another object than the one shown.
    void SetSequenceModel(const sequence::SequenceModelPtr& model);
    void SetCompositionModel(const composition::CompositionModelPtr& model);

    viewer::ViewerPanelWidget* Widget() const { return m_widget; }
    viewer::ViewerPanelTools* Tools() const { return m_tools; }
    const kcore::KtID& ShownId() const { return m_shownId; }

public slots:
    void SlotTakeSnapshot();
    void SlotPlayForwardsPauseViewer();

private:
    bool RenderSnapshot(const QString& fileName) const;

    viewer::ViewerPanelTools* m_tools;
    viewer::ViewerPanelWidget* m_widget;
    kcore::KtID m_shownId;
};

} // namespace oxel::ui

#pragma once
// The timeline of one composite shot, the content of its dock panel: the current-time field and the
// property tree of the layers on the left, the layer buttons, the time ruler and the layer timeline
// on the right, the tool column, the zoom strip, the playhead over both timelines and the two drop
// bars. It makes the shot's actions object (the model keeps it for the panel's life), attaches its
// editors to the model before starting it, and keeps the shot's splitter position and zoom.

#include <composition/CompositionModel.h>
#include <composition/CompositionPropertyTree.h>
#include <settings/LorvexAppApi.h>

#include <common/timeline/AbstractTimelinePanel.h>
#include <model/KtIDMetaType.h>
#include <propertytree/DropManager.h>

#include <kcore/KtID.h>

#include <QPoint>

#include <memory>

namespace oxel::ui::common {
class Button;
class CheckBox;
class HyperlinkButton;
class KeyframeControlWidget;
class MiniSplitter;
class PlayheadOverlayWidget;
class ToolButton;
class ToolButtonGroup;
} // namespace oxel::ui::common

namespace oxel::ui::composition {

class CompositionFrameTimeEdit;
class CompositionScaleControlWidget;
class CompositionTimebarGpxView;
class LayerTimelineGpxView;
class LayerTimelinePropertyTree;
struct CompositionPanel_Impl;

// A bar that shows where a drag will land: a transparent frame over the rows it may cross and the
// bar inside it, both letting the mouse through to the views below.
class DropIndicator {
public:
    DropIndicator(QWidget* panel, const QString& lineName);

    // The frame spans the rectangle of the two global points, in the panel's coordinates.
    void SetArea(const QPoint& globalTopLeft, const QPoint& globalBottomRight);
    // A horizontal (vertical) bar 11 pixels thick centred on the global point.
    void ShowAtY(const QPoint& globalPoint);
    void ShowAtX(const QPoint& globalPoint);
    void Hide();

    QWidget* Frame() const { return m_frame; }
    QWidget* Line() const { return m_line; }

private:
    QWidget* m_panel;
    QWidget* m_frame;
    QWidget* m_line;
};

class CompositionPanel : public common::AbstractTimelinePanel, public CompositionModelObserver {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::CompositionModelObserver)

public:
    LORVEX_APP_API CompositionPanel(const CompositionModelPtr& model, const kcore::KtID& panelId,
                                    QWidget* parent = nullptr);
    // The actions go first, then the observers, then the widgets.
    LORVEX_APP_API ~CompositionPanel() override;

    LORVEX_APP_API CompositionModelPtr Model() const;
    const kcore::KtID& PanelId() const;
    // Passed to the property tree and the two views.
    LORVEX_APP_API void SetActive(bool active);
    bool IsActive() const;

    LORVEX_APP_API LayerTimelinePropertyTree* LayerTree() const;
    LORVEX_APP_API LayerTimelineGpxView* LayerTimeline() const;
    LORVEX_APP_API CompositionTimebarGpxView* TimeBar() const;
    LORVEX_APP_API CompositionFrameTimeEdit* FrameTimeEdit() const;
    LORVEX_APP_API CompositionScaleControlWidget* ScaleControlWidget() const;
    LORVEX_APP_API common::PlayheadOverlayWidget* PlayheadOverlay() const;
    LORVEX_APP_API common::Button* NewLayerButton() const;
    LORVEX_APP_API common::KeyframeControlWidget* KeyFrameControl() const;
    LORVEX_APP_API common::HyperlinkButton* MakeCompositeShotButton() const;
    LORVEX_APP_API common::HyperlinkButton* LayerPropertiesButton() const;
    LORVEX_APP_API common::CheckBox* MotionBlurCheckBox() const;
    LORVEX_APP_API common::HyperlinkButton* PropertiesButton() const;
    LORVEX_APP_API common::HyperlinkButton* ExportButton() const;
    LORVEX_APP_API common::MiniSplitter* MainSplitter() const;
    LORVEX_APP_API QWidget* LeftPane() const;
    LORVEX_APP_API QWidget* RightPane() const;
    LORVEX_APP_API QWidget* ScaleStrip() const;
    LORVEX_APP_API common::ToolButtonGroup* ToolButtons() const;
    LORVEX_APP_API common::ToolButton* SnappingButton() const;
    LORVEX_APP_API DropIndicator& TreeDropIndicator() const;
    LORVEX_APP_API DropIndicator& TimelineDropIndicator() const;

    void GoToNextEditPoint() override;
    void GoToPreviousEditPoint() override;

    using CompositionModelObserver::OnDataChanged;
    using CompositionModelObserver::OnSelectionChanged;
    void OnDataChanged(const common::CommonModel::Notification& n) override;
    void OnSelectionChanged(const common::CommonModel::DataRecord& record) override;

public slots:
    void SlotSplitterMoved();
    void SlotTimeWasChanged();
    void SlotTimelineZoomChanged(double value);
    LORVEX_APP_API void SlotTreeDragValid(const oxel::ui::common::DropManager::DropData& data);
    void SlotTreeDragRejected();
    void SlotTreeDragAccepted();
    LORVEX_APP_API void SlotTimelineDragValid(const oxel::ui::common::DropManager::DropData& data);
    void SlotTimelineDragRejected();
    LORVEX_APP_API void SlotTimelineDragAccepted();
    void SlotHyperlinkToExport();
    void SlotExternalDragComplete();
    void SlotObjectSnap(int gpxViewType, const QPoint& globalPt);
    void SlotObjectSnap(int gpxViewType);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Connect();
    void ConnectDropsAndKeyFrames();
    void RegisterObservers();
    void UnregisterObservers();
    void InitialiseTimeline();
    void LayoutOverlays();
    void UpdateMotionBlurCheckBox();
    void GoToEdit(bool next);
    void MakePanelActive();

    std::unique_ptr<CompositionPanel_Impl> m_d;
};

} // namespace oxel::ui::composition

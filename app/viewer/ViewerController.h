#pragma once
// What a viewer panel delegates to one controller per shown object: the panes (one for the editor
// sequence, one to four for a composite shot, laid out with splitters whose positions the composite
// shot keeps), the relay of the object's model notifications to every pane's responder, the audio
// of the frame under a moved current-time indicator (scrub audio, the same frame at most once per
// 100 ms), and the tool mode, activation, assets-asleep state, refreshes and shortcuts of the panel.
// GUI thread only.

#include <settings/LorvexAppApi.h>
#include <viewer/AbstractViewModel.h>
#include <viewer/Stopwatch.h>
#include <viewer/View.h>

#include <composition/CompositionModel.h>
#include <sequence/SequenceModel.h>

#include <model/CommonModel.h>
#include <model/KtIDMetaType.h>

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QSplitter;
class QWidget;

namespace oxel::ui::viewer {

class ViewEvent;
class ViewerPanelWidget;
struct ViewerData;

class AbstractViewerController {
public:
    virtual ~AbstractViewerController();
    // The editor sequence or a composite shot.
    virtual ViewModelType Kind() const = 0;
    // The panes made again from the stored layout.
    virtual void BuildPanes() = 0;
    virtual void SetToolMode(int toolModeId) = 0;
    virtual void SetPanelActive(bool active) = 0;
    virtual void RefreshPanes() = 0;
    virtual void SetAssetsAsleep(bool asleep) = 0;
    // To the tool of the active pane.
    virtual void ForwardShortcut(int shortcutId) = 0;

    virtual const std::vector<ViewPtr>& Panes() const = 0;
    // The widget in the panel's grid: a pane's view or the outermost splitter.
    virtual QWidget* TopWidget() const = 0;

    // The time source of the scrub throttle; tests give their own.
    LORVEX_APP_API void SetClock(Stopwatch::Clock clock);

protected:
    AbstractViewerController();
    // The same frame again within 100 ms is not played again.
    bool ShouldScrub(int frame) const;
    void NoteScrub(int frame);

private:
    Stopwatch::Clock m_clock;
    std::chrono::nanoseconds m_lastScrubTime{0};
    int m_lastScrubFrame = -1;
};

using AbstractViewerControllerPtr = std::shared_ptr<AbstractViewerController>;

// What both controllers do alike: the panes under one top widget in the panel's grid, the relay of
// the model's notifications to every pane's responder, the tool mode, refresh and assets-asleep
// state passed to every pane, and the scrub audio of the shown object. Model is the shown object's
// user-interface model; what a data change does before it is relayed is each controller's own.
template <typename Model>
class ViewerControllerBase : public AbstractViewerController, public common::ModelObserverAdaptor<Model> {
public:
    void SetToolMode(int toolModeId) override;
    void RefreshPanes() override;
    void SetAssetsAsleep(bool asleep) override;
    const std::vector<ViewPtr>& Panes() const override { return m_panes; }
    QWidget* TopWidget() const override;

    void OnInserted(const common::CommonModel::Notification& n) override;
    void OnRemoved(const common::CommonModel::Notification& n) override;
    void OnDataChanged(const common::CommonModel::Notification& n) override;
    void OnKeyFrameInserted(const common::CommonModel::Notification& n) override;
    void OnPropertyChanged(const common::CommonModel::Notification& n) override;
    void OnKeyFrameRemoved(const common::CommonModel::Notification& n) override;
    void OnSelectionChanged(const common::CommonModel::DataRecord& record) override;

protected:
    ViewerControllerBase(const std::shared_ptr<Model>& model, ViewerPanelWidget* panel,
                         const kcore::KtID& shown);

    // What a changed field does to the panes before the change is relayed.
    virtual void HandleDataField(int field) = 0;
    void Relay(const ViewEvent& event, void (ViewResponder::*operation)(const ViewEvent&));
    // Takes the top widget out of the grid, deletes it and stops observing; for the destructors,
    // while the controller is still whole.
    void ReleasePanes();
    // Plays the frame under the current-time indicator once the engine shows the object.
    void ScrubAudio();
    void InitializeEngine();

    ViewerPanelWidget* m_panel;
    QPointer<QWidget> m_topWidget;
    std::vector<ViewPtr> m_panes;
    std::shared_ptr<Model> m_model;
    std::shared_ptr<ViewerData> m_context;
};

class SequenceViewerController : public ViewerControllerBase<sequence::SequenceModel> {
public:
    SequenceViewerController(const sequence::SequenceModelPtr& model, ViewerPanelWidget* panel);
    ~SequenceViewerController() override;

    ViewModelType Kind() const override { return ViewModelType::Sequence; }
    void BuildPanes() override;
    void SetPanelActive(bool active) override;
    void ForwardShortcut(int shortcutId) override;

private:
    void HandleDataField(int field) override;
};

class CompositionViewerController : public QObject,
                                    public ViewerControllerBase<composition::CompositionModel> {
    Q_OBJECT

public:
    CompositionViewerController(const composition::CompositionModelPtr& model, ViewerPanelWidget* panel);
    ~CompositionViewerController() override;

    ViewModelType Kind() const override { return ViewModelType::Composition; }
    void BuildPanes() override;
    void SetPanelActive(bool active) override;
    void ForwardShortcut(int shortcutId) override;

    // A camera layer inserted into a flat shot turns the viewer to one pane.
    void OnInserted(const common::CommonModel::Notification& n) override;
    // The last camera layer removed turns the viewer flat.
    void OnRemoved(const common::CommonModel::Notification& n) override;

    // A splitter of the panes: not collapsible, 3-pixel handles in (89, 89, 89).
    QSplitter* CreatePaneSplitter(int splitterType, Qt::Orientation orientation);
    // The stored fraction of the panel's width, halves when none is stored.
    void RestoreSplitterSizes(QSplitter* splitter, int layout, int splitterType);

private slots:
    void SlotCentralSplitterMoved();
    void SlotLeftSplitterMoved();
    void SlotRightSplitterMoved();

private:
    void HandleDataField(int field) override;
    void StoreSplitter(int splitterType, double extent);
    GraphicsScene* ActivePane() const;
};

} // namespace oxel::ui::viewer

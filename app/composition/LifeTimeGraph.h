#pragma once
// The curve editor of the lifetime panel: one over-life curve of a particle system, value (-10 to
// 10) against the particle's life (0 to 1000), with the other checked curves dashed behind it.
// While the mouse edits, the edited key frame is out of the list and drawn from the graph's own
// copy, and the neighbours' control points are shortened in place so the curve redraws right; a
// commit first puts everything back as it was and then pushes the commands whose redo applies the
// edit, so that one undo restores the curve exactly.

#include <composition/CompositionModel.h>
#include <composition/CompositionPropertyTree.h>
#include <composition/OverlifeListWidget.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>
#include <project/KeyFrame.h>
#include <pyrel/ParticleSystem.h>

#include <QColor>
#include <QList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QMenu;

namespace oxel::project {
class KeyFrameList;
}

namespace oxel::ui::composition {

class LORVEX_APP_API LifeTimeGraph : public QWidget, public CompositionModelObserver {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::CompositionModelObserver)

public:
    enum Mode : int {
        ModeIdle = 0,
        ModeSelected = 1,
        ModePressed = 2,
        ModeNewKeyFrame = 3,
        ModeDragKeyFrame = 4,
        ModeDragIncoming = 5,
        ModeDragOutgoing = 6,
    };

    LifeTimeGraph(const kcore::KtID& panelId, OverlifeListWidget* list, QWidget* parent = nullptr);
    ~LifeTimeGraph() override;

    void SetParticleSystem(const pyrel::ParticleSystemPtr& system);
    // The scrubbers' edits: every call with final false is a live step of one edit, the final call
    // records it. Nothing happens while no key frame is selected.
    void SetSelectedKeyFrameTime(int time, bool final);
    void SetSelectedKeyFrameValue(float value, bool final);

    // Mappings between the curve and the plot's pixels.
    int TimeToX(int time) const;
    int ValueToY(float value) const;
    int XToTime(int x) const;
    float YToValue(int y) const;
    float PixelsToValue(int dy) const;

    int CurrentMode() const;
    const std::string& CurrentKey() const;
    const project::KeyFrame& SelectedKeyFrame() const;
    // The context menu's entries in menu order: Convert to Corner, Convert to Smooth, Reset, the
    // separator, Delete. Empty until the graph first meets a model.
    QList<QAction*> MenuActions() const;
    QMenu* ContextMenu() const;

    // The sentinel of "no key frame", shared by every graph.
    static const project::KeyFrame& NoKeyFrame();

signals:
    void SignalSelectedKeyFrameChanged(int32_t location, float value);

public slots:
    void SlotDeleteKeyFrameAction();
    void SlotConvertSmoothAction();
    void SlotConvertCornerAction();
    void SlotListSelectionChanged(std::string propertyKey);
    void SlotListCheckChanged(QList<std::string> propertyKeys, QList<QColor> propertyColors);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    using CompositionModelObserver::OnModelChanged;
    void OnModelChanged(const CompositionModelPtr& oldModel, const CompositionModelPtr& newModel) override;
    void OnKeyFrameInserted(common::DataType type, const kcore::KtID& id, const std::string& key,
                            const kcore::KtID& keyFrame) override;
    void OnPropertyChanged(common::DataType type, const kcore::KtID& id, const std::string& key,
                           const kcore::KtID& keyFrame, common::DataField field) override;
    void OnKeyFrameRemoved(common::DataType type, const kcore::KtID& id, const std::string& key,
                           const kcore::KtID& keyFrame) override;

private:
    CompositionModelPtr Shot() const { return std::static_pointer_cast<CompositionModel>(Model()); }

    struct Private;
    struct Ops;
    struct Painter;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::composition

#pragma once
// The whole of the lifetime panel: which particle system it edits follows the composite shot's
// selection (a system counts as selected when it, or one of its rows or groups in a property tree,
// is); it wires the over-life list to the curve graph, the colour page, the preset buttons and
// the two numeric fields, and converts between the graph's numbers and the fields' per cent.

#include <composition/CompositionModel.h>
#include <composition/CompositionPropertyTree.h>
#include <composition/CurvePreset.h>
#include <composition/OverlifeListWidget.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>
#include <pyrel/ParticleSystem.h>

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QStackedWidget;

namespace oxel::ui::common {
class Label;
class LabelScrubber;
} // namespace oxel::ui::common

namespace oxel::ui::composition {

class LifeTimeColor;
class LifeTimeGraph;

class LifeTimeWidget : public QWidget, public CompositionModelObserver {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::CompositionModelObserver)

public:
    LORVEX_APP_API explicit LifeTimeWidget(const kcore::KtID& panelId, QWidget* parent = nullptr);
    ~LifeTimeWidget() override;

    const kcore::KtID& PanelId() const;
    // Its own actions, then the graph's.
    LORVEX_APP_API QList<QAction*> Actions() const;
    // The particle system stays stored.
    LORVEX_APP_API void ShowPrompt();

    // The systems of kind 1703 or 1707 that are selected themselves or through a row or group.
    QList<pyrel::ParticleSystemPtr> SelectedParticleSystems(const CompositionModelPtr& model, int kind) const;
    void UpdateFromSelection(const CompositionModelPtr& model);
    void SetParticleSystem(const pyrel::ParticleSystemPtr& system);

    LORVEX_APP_API const pyrel::ParticleSystemPtr& ParticleSystem() const;
    LORVEX_APP_API bool IsPromptShown() const;
    LORVEX_APP_API QStringList Crumbs() const;
    LORVEX_APP_API OverlifeListWidget* List() const;
    LORVEX_APP_API LifeTimeGraph* Graph() const;
    LORVEX_APP_API LifeTimeColor* ColorEditor() const;
    LORVEX_APP_API QStackedWidget* CurveStack() const;
    LORVEX_APP_API common::LabelScrubber* LocationField() const;
    LORVEX_APP_API common::LabelScrubber* ValueField() const;
    LORVEX_APP_API common::Label* ValueLabel() const;
    LORVEX_APP_API std::array<CurveButton*, 4> PresetButtons() const;

public slots:
    void SlotListSelectionChanged(std::string propertyKey);
    void SlotListCheckChanged(QList<std::string> propertyKeys, QList<QColor> propertyColors);
    void SlotSelectedKeyFrameChanged(int32_t location, float value);
    LORVEX_APP_API void SlotPresetCurveSelected(oxel::ui::composition::CurvePreset curveType);
    void SlotLabelScrubberEditingFinished();
    void SlotLabelScrubberValueChanged(int32_t notifyChangedType);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    using CompositionModelObserver::OnModelChanged;
    void OnModelChanged(const CompositionModelPtr& oldModel, const CompositionModelPtr& newModel) override;
    void OnRemoved(common::DataType type, const kcore::KtID& id) override;
    void OnDataChanged(common::DataType type, const kcore::KtID& id, common::DataField field) override;
    void OnSelectionChanged(const common::CommonModel::DataRecord& record) override;

private:
    CompositionModelPtr Shot() const { return std::static_pointer_cast<CompositionModel>(Model()); }
    void UpdateBreadCrumbs();
    void ScrubberChanged(QObject* sender, bool final);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::composition

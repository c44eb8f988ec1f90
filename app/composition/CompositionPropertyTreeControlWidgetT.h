#pragma once
// The control row bound to one typed object of the composite shot: the control widget plus the
// flyweight part through which the trees refresh it. One instance per kind of owner object; the
// QVariant that the widget edits through holds the object under its registered metatype.

#include <composition/CompositionFlyweights.h>
#include <composition/CompositionPropertyTreeControlWidget.h>

namespace oxel::ui::composition {

template <typename ObjectPtr, typename Flyweight>
struct CompositionPropertyTreeControlWidgetT : public CompositionPropertyTreeControlWidget, public Flyweight {
    CompositionPropertyTreeControlWidgetT(int type, const ObjectPtr& object, const common::TreeItemPtr& item,
                                          const CompositionModelPtr& model, QTreeWidgetItem* treeItem,
                                          int treeMode, QWidget* parent = nullptr)
        : CompositionPropertyTreeControlWidget(type, QVariant::fromValue(object), item, model, treeItem,
                                               treeMode, parent),
          Flyweight(object, model) {}

    common::DataType Type() const override { return CompositionPropertyTreeControlWidget::Type(); }
    const kcore::KtID& ID() const override { return CompositionPropertyTreeControlWidget::ID(); }
    void RefreshAll() override { RefreshAllValues(); }
    // Each row edits the one field or key its item names, whatever the notice says.
    void RefreshField(common::DataField) override { RefreshFieldValue(); }
    void RefreshProperty(const std::string&, int time) override { RefreshValueAt(time); }
};

using LayerControlRow = CompositionPropertyTreeControlWidgetT<project::LayerPtr, LayerFlyweight>;
using EffectControlRow = CompositionPropertyTreeControlWidgetT<project::EffectInstancePtr, EffectFlyweight>;
using MaskControlRow = CompositionPropertyTreeControlWidgetT<project::MaskPtr, MaskFlyweight>;
using TrackingPointControlRow =
    CompositionPropertyTreeControlWidgetT<project::TrackingPointPtr, TrackingPointFlyweight>;
using Effect3DControlRow = CompositionPropertyTreeControlWidgetT<project::Effect3DPtr, Effect3DFlyweight>;
using EmitterSystemControlRow =
    CompositionPropertyTreeControlWidgetT<pyrel::EmitterSystemPtr, EmitterSystemFlyweight>;
using EmitterShapeControlRow =
    CompositionPropertyTreeControlWidgetT<pyrel::EmitterShapePtr, EmitterShapeFlyweight>;
using DirectionStrategyControlRow =
    CompositionPropertyTreeControlWidgetT<pyrel::DirectionStrategyPtr, DirectionStrategyFlyweight>;
using ParticleSystemControlRow =
    CompositionPropertyTreeControlWidgetT<pyrel::ParticleSystemPtr, ParticleSystemFlyweight>;
using DeflectorControlRow = CompositionPropertyTreeControlWidgetT<pyrel::DeflectorPtr, DeflectorFlyweight>;
using ColliderControlRow = CompositionPropertyTreeControlWidgetT<pyrel::ColliderPtr, ColliderFlyweight>;
using ForceControlRow = CompositionPropertyTreeControlWidgetT<pyrel::ForcePtr, ForceFlyweight>;
using ForceStrategyControlRow =
    CompositionPropertyTreeControlWidgetT<pyrel::ForceStrategyPtr, ForceStrategyFlyweight>;

} // namespace oxel::ui::composition

#pragma once
// Takes one layer out of a composite shot, with everything else in the shot that refers to it
// detached as child commands of the same step: layers parented to it, layer-link properties that
// name it and trackers that deliver to it. Layers in the kept set are removed by the same
// operation and keep their references. The index is found when the command is made: callers that
// remove several layers push each command before making the next.

#include <composition/CompositionCommand.h>
#include <settings/LorvexAppApi.h>

#include <QSet>

namespace oxel::ui::composition {

class RemoveLayerCmd : public CompositionCommand {
public:
    // Throws std::domain_error "item id not cached" for a layer the model does not hold.
    LORVEX_APP_API RemoveLayerCmd(const CompositionModelPtr& model, const kcore::KtID& layer,
                                  const QSet<kcore::KtID>& kept, QUndoCommand* parent = nullptr);
    // Throws std::logic_error "Index invalid" when the layer is not in the shot's list.
    LORVEX_APP_API RemoveLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                  const QSet<kcore::KtID>& kept, QUndoCommand* parent = nullptr);
    LORVEX_APP_API ~RemoveLayerCmd() override;

    int Index() const { return m_index; }

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Plan;
    LORVEX_APP_API RemoveLayerCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent);
    static Plan MakePlan(const CompositionModelPtr& model, const project::LayerPtr& layer,
                         const QSet<kcore::KtID>& kept);
    void AddDependentCommands(const Plan& plan);
    CommonModel::Notification Removal() const;

    project::LayerPtr m_layer;
    int m_index = 0;
};

} // namespace oxel::ui::composition

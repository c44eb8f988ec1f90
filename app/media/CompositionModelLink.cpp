#include <media/CompositionModelLink.h>

#include <model/AbstractCommand.h>
#include <model/ObjectTypeCodes.h>

#include <QMetaType>

#include <stdexcept>

#if __has_include(<composition/CompositionModel.h>)
#include <composition/CompositionModel.h>
#include <composition/RemoveLayerCmd.h>
#define LORVEX_MEDIA_HAS_COMPOSITION_MODEL 1
#else
#define LORVEX_MEDIA_HAS_COMPOSITION_MODEL 0
#endif

#if !LORVEX_MEDIA_HAS_COMPOSITION_MODEL
// Until the composition screen's model is part of the program, a composite shot's model is a plain
// notification model that knows its composite shot; the media bin needs no more of it.
namespace oxel::ui::composition {

class CompositionModel : public common::CommonModel {
public:
    CompositionModel(const std::shared_ptr<common::OxelDocument>& document,
                     const project::CompositionAssetPtr& composition)
        : m_document(document), m_composition(composition) {}

    project::CompositionAssetPtr Composition() const { return m_composition; }
    std::shared_ptr<common::OxelDocument> Document() const { return m_document; }

private:
    std::shared_ptr<common::OxelDocument> m_document;
    project::CompositionAssetPtr m_composition;
};

} // namespace oxel::ui::composition
#endif

namespace oxel::ui::media {
namespace {

#if !LORVEX_MEDIA_HAS_COMPOSITION_MODEL
std::size_t IndexOfLayer(const project::CompositionAssetPtr& composition, const project::LayerPtr& layer) {
    std::size_t index = 0;
    if (!composition || !composition->Layers().IndexOf(layer, index))
        throw std::logic_error("Index invalid");
    return index;
}

// Takes one layer out of its composite shot and gives the layers parented to it (other than those
// removed with it) back their parent on undo.
class StandInRemoveLayerCmd : public common::AbstractCommand {
public:
    StandInRemoveLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                          const QSet<kcore::KtID>& removedTogether, QUndoCommand* parent)
        : StandInRemoveLayerCmd(model, layer, removedTogether, IndexOfLayer(model->Composition(), layer),
                                parent) {}

protected:
    void Apply() override {
        const project::CompositionAssetPtr composition = m_model->Composition();
        for (const project::LayerPtr& child : m_children)
            child->RemoveParentLayer();
        composition->RemoveLayerAt(m_index);
        m_model->NotifyRemoved(Code(), m_layer->ID(), QVariant());
        m_layer->ClearParentComposition();
    }
    void Revert() override {
        const project::CompositionAssetPtr composition = m_model->Composition();
        m_layer->SetParentComposition(composition);
        composition->InsertLayer(m_index, m_layer);
        m_model->NotifyInserted(Code(), m_layer->ID(), QVariant::fromValue(m_layer));
        for (const project::LayerPtr& child : m_children)
            child->SetParentLayer(m_layer->ID());
    }

private:
    StandInRemoveLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                          const QSet<kcore::KtID>& removedTogether, std::size_t index, QUndoCommand* parent)
        : AbstractCommand(parent), m_model(model), m_layer(layer), m_index(index) {
        setText(tr("Remove Layer"));
        model->Composition()->Layers().ForEach([&](const project::LayerPtr& other) {
            if (other != layer && !removedTogether.contains(other->ID()) &&
                other->ParentLayerID() == layer->ID())
                m_children.append(other);
        });
    }
    common::DataType Code() const {
        return common::DataUtilities::LayerObjectType(static_cast<std::uint32_t>(m_layer->Type()));
    }

    CompositionModelPtr m_model;
    project::LayerPtr m_layer;
    std::size_t m_index;
    QList<project::LayerPtr> m_children;
};
#endif

} // namespace

CompositionModelPtr MakeCompositionModel(const std::shared_ptr<common::OxelDocument>& document,
                                         const project::CompositionAssetPtr& composition) {
    return std::make_shared<composition::CompositionModel>(document, composition);
}

common::CommonModel* NotificationsOf(const CompositionModelPtr& model) {
    return model.get();
}

common::CommonModelPtr AsCommonModel(const CompositionModelPtr& model) {
    return model;
}

project::CompositionAssetPtr CompositionOf(const CompositionModelPtr& model) {
    return model ? model->Composition() : project::CompositionAssetPtr();
}

void InitializeCompositionModel(const CompositionModelPtr& model) {
#if LORVEX_MEDIA_HAS_COMPOSITION_MODEL
    if (model)
        model->Initialize();
#else
    (void)model;
#endif
}

QUndoCommand* MakeRemoveLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                 const QSet<kcore::KtID>& removedTogether, QUndoCommand* parent) {
#if LORVEX_MEDIA_HAS_COMPOSITION_MODEL
    return new composition::RemoveLayerCmd(model, layer, removedTogether, parent);
#else
    return new StandInRemoveLayerCmd(model, layer, removedTogether, parent);
#endif
}

void RegisterCompositionModelMetaType() {
    qRegisterMetaType<CompositionModelPtr>("oxel::ui::composition::CompositionModelPtr");
}

QVariant CompositionModelVariant(const CompositionModelPtr& model) {
    return QVariant::fromValue(model);
}

CompositionModelPtr CompositionModelOfVariant(const QVariant& value) {
    return value.value<CompositionModelPtr>();
}

} // namespace oxel::ui::media

/*
 * Turns the selected property rows into key-frame commands at the playhead. One walker resolves a
 * row to its owner object, property manager and layer-relative time, and passes over rows that
 * cannot animate or have no owner layer; the two public functions differ only in the test they
 * make on a visited property. Changes go to the shared command processor one command per property,
 * so the caller's transaction is what joins them.
 */
#include <composition/KeyFrameToggling.h>

#include <composition/CompositionSelectionQueries.h>
#include <composition/KeyFrameCommands.h>

#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>

#include <project/KeyFrameList.h>
#include <project/Project.h>
#include <project/PropertyManager.h>

#include <functional>

namespace oxel::ui::composition {

using kcore::KtID;

namespace {

// One selected property row, resolved to its owner and the owner layer's playhead time.
struct SelectedProperty {
    int type;
    QVariant object;
    std::string key;
    // Borrowed, not owned: the struct is a temporary built for one visit, so a visitor must not
    // keep it.
    project::PropertyManager& manager;
    int time;
};

void ForEachAnimatableSelectedProperty(const CompositionModelPtr& model,
                                       const std::function<void(const SelectedProperty&)>& visit) {
    const project::ProjectPtr project = model->Project();
    if (!project)
        return;
    for (const KtID& id : model->SelectedIds({common::DataTypePropertyRow})) {
        const common::TreeItemPtr row = RequireObjectInfo(model, id);
        const common::TreeItemPtr owner = RequireObjectInfo(model, row->OwnerID());
        const QVariant object = model->ObjectAsVariant(owner->ObjectID());
        project::PropertyManager& manager =
            common::DataUtilities::GetPropertyManager(owner->ObjectType(), object);
        // HasProperty comes first, so that CanAnimate is asked only about a property the manager
        // has.
        if (!manager.HasProperty(row->Key().c_str()) || !manager.CanAnimate(row->Key().c_str()))
            continue;
        const project::LayerPtr layer = model->OwnerLayer(owner->ObjectType(), object);
        if (!layer)
            continue;
        visit({owner->ObjectType(), object, row->Key(), manager,
               layer->PlayheadRelativeTime(project->Assets())});
    }
}

// A linear key frame with the property's value at the time.
project::KeyFrame KeyFrameOfValueAt(const CompositionModelPtr& model, const SelectedProperty& property) {
    // Stays null without a project; the value is then asked for without an expression engine.
    std::shared_ptr<project::AbstractExpressionEngine> engine;
    if (const project::ProjectPtr project = model->Project())
        engine = project->ExpressionEngine();
    return project::KeyFrame(property.time, property.manager.ValueAtTime(property.key.c_str(), property.time,
                                                                         engine, model->Composition()));
}

} // namespace

void ToggleKeyFrames(const CompositionModelPtr& model) {
    ForEachAnimatableSelectedProperty(model, [&](const SelectedProperty& property) {
        const project::KeyFrameList& keyFrames = property.manager.KeyFrames(property.key.c_str());
        common::CommandProcessor& processor = common::CommandProcessor::Instance();
        // With a key frame at 40, a playhead at 40 removes it, while a playhead at 41 inserts a
        // second one holding the value the property has at 41.
        if (keyFrames.Exists(property.time))
            processor.Push(new RemoveKeyFrameCmd(model, property.type, property.object, property.key,
                                                 keyFrames.At(property.time)));
        else
            processor.Push(new InsertKeyFrameCmd(model, property.type, property.object, property.key,
                                                 KeyFrameOfValueAt(model, property)));
    });
}

void TogglePropertyAnimation(const CompositionModelPtr& model, bool on) {
    ForEachAnimatableSelectedProperty(model, [&](const SelectedProperty& property) {
        const bool animated = !property.manager.IsStatic(property.key.c_str());
        common::CommandProcessor& processor = common::CommandProcessor::Instance();
        // The test is on the whole property, not on the playhead: switching on a property that
        // already has key frames elsewhere adds none here.
        if (on && !animated)
            processor.Push(new InsertKeyFrameCmd(model, property.type, property.object, property.key,
                                                 KeyFrameOfValueAt(model, property)));
        else if (!on && animated)
            processor.Push(new RemoveAllKeyFramesCmd(model, property.type, property.object, property.key));
    });
}

} // namespace oxel::ui::composition

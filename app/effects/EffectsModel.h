#pragma once
// The user-interface model of the effects browser of one document: every resource the user can
// drag out, in load order (plug-ins, built-in 3D effects, presets). It also carries the effects
// panel's state notifications. Only the presets change, and only when the tree asks for a reload.

#include <effects/Resources.h>
#include <settings/LorvexAppApi.h>

#include <common/document/OxelDocument.h>
#include <model/CommonModel.h>

#include <QList>
#include <QMetaType>
#include <QObject>

#include <memory>

namespace oxel::project {
class Project;
}

namespace oxel::ui::effects {

class EffectsModel;
using EffectsModelPtr = std::shared_ptr<EffectsModel>;

class EffectsModel : public common::CommonModel, public std::enable_shared_from_this<EffectsModel> {
public:
    // Reads the plug-ins, the 3D effects and the presets.
    LORVEX_APP_API explicit EffectsModel(const std::shared_ptr<common::OxelDocument>& document);
    ~EffectsModel() override;
    LORVEX_APP_API EffectsModel(const EffectsModel&) = delete;
    EffectsModel& operator=(const EffectsModel&) = delete;

    std::shared_ptr<common::OxelDocument> Document() const { return m_document; }
    // The document's current project, asked for at every call.
    LORVEX_APP_API std::shared_ptr<project::Project> Project() const;

    // Everything for ResourceShowAll; otherwise the resources of that type, where Preset takes the
    // 3D presets too.
    LORVEX_APP_API QList<ResourcePtr> Resources(int show) const;
    // Reads the preset files again: the presets go to the end of the list with new identifiers; the
    // other resources stay the same objects in the same order.
    LORVEX_APP_API void ReloadPresets();

private:
    std::shared_ptr<common::OxelDocument> m_document;
    QList<ResourcePtr> m_resources;
};

// Registers the model pointer under "oxel::ui::effects::EffectsModelPtr". Safe to call again.
LORVEX_APP_API void RegisterEffectsModelMetaType();

// What the browser's views observe the model as.
using EffectsModelObserver = common::ModelObserverAdaptor<EffectsModel>;

} // namespace oxel::ui::effects

Q_DECLARE_METATYPE(oxel::ui::effects::EffectsModelPtr)
Q_DECLARE_INTERFACE(oxel::ui::effects::EffectsModelObserver, "EffectsModelObserver")

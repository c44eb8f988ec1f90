#pragma once
// The user-interface model of the effects browser of one document. It carries the browser's
// notifications; the browser's own contents come with the browser.

#include <common/CommonModel.h>
#include <common/OxelDocument.h>

#include <QMetaType>

#include <memory>

namespace oxel::ui::effects {

class EffectsModel;
using EffectsModelPtr = std::shared_ptr<EffectsModel>;

class EffectsModel : public common::CommonModel, public std::enable_shared_from_this<EffectsModel> {
public:
    explicit EffectsModel(const std::shared_ptr<common::OxelDocument>& document);
    ~EffectsModel() override;
    EffectsModel(const EffectsModel&) = delete;
    EffectsModel& operator=(const EffectsModel&) = delete;

    std::shared_ptr<common::OxelDocument> Document() const { return m_document; }

private:
    std::shared_ptr<common::OxelDocument> m_document;
};

// Registers the model pointer under "oxel::ui::effects::EffectsModelPtr". Safe to call again.
void RegisterEffectsModelMetaType();

} // namespace oxel::ui::effects

Q_DECLARE_METATYPE(oxel::ui::effects::EffectsModelPtr)

#pragma once
// What the effect instances of one composite shot get as their host instance data: the plug-in
// host's parameter callbacks reach the shot's property rows through it. A plug-in may show or hide
// its parameter rows (5601) and hand the host a value for a row (6001, kept per effect instance
// and announced again on request); other codes go to the property tree as property changes.
//
// It belongs to the model's thread. A set from another thread (a module rendering for an export)
// is copied and queued to that thread; a get there leaves the value alone. Both answer 0.

#include <common/document/PluginHostServices.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QHash>
#include <QObject>
#include <QThread>
#include <QVariant>

#include <memory>
#include <string>

namespace oxel::ui::composition {

class CompositionModel;

class CompositionPluginInstanceData : public common::PluginHostServices::InstanceCallbackData {
public:
    explicit CompositionPluginInstanceData(const std::weak_ptr<CompositionModel>& model);
    ~CompositionPluginInstanceData() override;

    virtual int GetUIState(const kcore::KtID& object, const std::string& name, int field, QVariant& value);
    virtual int SetUIState(const kcore::KtID& object, const std::string& name, int field,
                           const QVariant& value);

    int Get(const kcore::KtID& instance, const std::string& key, int code, QVariant& value) override;
    int Set(const kcore::KtID& instance, const std::string& key, int code, const QVariant& value) override;

    // The value last handed over with 6001 for the effect instance; invalid when none.
    LORVEX_APP_API bool HasStoredValue(const kcore::KtID& object) const;
    QVariant StoredValue(const kcore::KtID& object) const;
    void RemoveStoredValue(const kcore::KtID& object);

private:
    int SetOnOwnThread(const kcore::KtID& object, const std::string& name, int field, const QVariant& value);

    std::weak_ptr<CompositionModel> m_model;
    QHash<kcore::KtID, QVariant> m_stored;
    QThread* m_thread;
    QObject m_context; // queued sets run through it on the model's thread
};

} // namespace oxel::ui::composition

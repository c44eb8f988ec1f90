#pragma once
// What the sequence model hands every effect it caches as the effect's host instance data: the
// plug-in host's parameter callbacks reach the clip property rows through it. A plug-in shows or
// hides its own parameter rows (5601), and sends values for a row's control (6000, and 6001
// histograms, which are kept per effect until a view asks for them again with 6002). Both calls
// answer 0. GUI thread only: the plug-in host queues calls from other threads.

#include <common/document/PluginHostServices.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QVariant>

#include <memory>
#include <string>
#include <unordered_map>

namespace oxel::ui::sequence {

class SequenceModel;

class SequencePluginInstanceData : public common::PluginHostServices::InstanceCallbackData {
public:
    explicit SequencePluginInstanceData(const std::shared_ptr<SequenceModel>& model);
    ~SequencePluginInstanceData() override;

    int Get(const kcore::KtID& effect, const std::string& key, int code, QVariant& value) override;
    int Set(const kcore::KtID& effect, const std::string& key, int code, const QVariant& value) override;

    LORVEX_APP_API bool HasHistogramData(const kcore::KtID& effect) const;
    QVariant HistogramData(const kcore::KtID& effect) const;
    void RemoveHistogramData(const kcore::KtID& effect);

private:
    std::weak_ptr<SequenceModel> m_model;
    std::unordered_map<kcore::KtID, QVariant> m_histograms;
};

} // namespace oxel::ui::sequence

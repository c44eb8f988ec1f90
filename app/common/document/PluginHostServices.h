#pragma once
// The program's side of the host callbacks that effect modules reach through the plug-in host:
// a parameter control's enabled state, another layer's facts, the timeline's video settings, and
// histograms and numbers handed to a parameter's control. The table goes to the plug-in manager
// at start-up.
//
// The parameter callbacks reach the panel that shows the instance through the InstanceCallbackData
// the panel attached to it (AbstractPluginInstance::SetHostInstanceData with an
// InstanceCallbackData*). Panels live on the GUI thread, and modules call from the thread that
// renders (the export worker during an export): away from the GUI thread, sets are queued to it
// and answer 0, and the enabled state is answered from the last state read or set there.
//
// No exception leaves a callback: a failure is written to standard output and answered with the
// host's failure code (OxelErrorHostFailure).

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <tovik/PluginManager.h>

#include <QMetaType>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::ui::common {

class LORVEX_APP_API PluginHostServices {
public:
    // The codes of the values a panel is asked for or given.
    enum DataCode : std::int32_t {
        DataCodeEnabled = 5601,   // bool: the parameter's control is enabled
        DataCodeInteger = 6000,   // int for the parameter's control
        DataCodeHistogram = 6001, // HistogramDataPtr for the parameter's control
    };

    // What a panel attaches to each plug-in instance it shows. Made and destroyed on the GUI
    // thread, where it is also called.
    class LORVEX_APP_API InstanceCallbackData {
    public:
        InstanceCallbackData();
        virtual ~InstanceCallbackData();
        InstanceCallbackData(const InstanceCallbackData&) = delete;
        InstanceCallbackData& operator=(const InstanceCallbackData&) = delete;

        // Both answer what goes back to the module (0 is success).
        virtual int Get(const kcore::KtID& instance, const std::string& key, int code, QVariant& value) = 0;
        virtual int Set(const kcore::KtID& instance, const std::string& key, int code,
                        const QVariant& value) = 0;
    };

    // Five channels of bins, all of count entries, in the module's order.
    struct HistogramData {
        QVector<float> all;
        QVector<float> red;
        QVector<float> green;
        QVector<float> blue;
        QVector<float> alpha;
        int count = 0;
    };
    using HistogramDataPtr = std::shared_ptr<HistogramData>;
    // The name receivers look the QVariant's type up by.
    static constexpr const char* kHistogramDataPtrTypeName =
        "oxel::ui::common::PluginHostServices::HistogramDataPtr";

    // The six callbacks, in the manager's order. Registers the histogram's meta-type.
    static tovik::PluginManager::Callbacks CallbackTable();

    // The panel's data attached to the instance. Throws std::domain_error "no instance data set"
    // when there is none.
    static InstanceCallbackData* GetInstanceCallbackData(const project::AbstractPluginInstance* instance);

    // 5601 through the panel; false when the panel gives no value.
    static int GetParameterEnabled(project::AbstractPluginInstance* instance, const char* key, bool* enabled);
    static int SetParameterEnabled(project::AbstractPluginInstance* instance, const char* key, int enabled);
    // The layer of the effect's composition at a composition time. -4 for a transition, or when
    // the composition or the layer is not found.
    static int GetLayerInfo(const project::ProjectPtr* project, project::AbstractPluginInstance* instance,
                            const kcore::KtID* layer, int time, tagOxelLayerInfo* info);
    // The editor sequence's settings for a transition or an effect on it, else those of the
    // effect's composition; -5 when that is not found.
    static int GetTimelineSettings(const project::ProjectPtr* project,
                                   project::AbstractPluginInstance* instance,
                                   tagOxelTimelineSettings* settings);
    // 6001 through the panel; an instance without data ignores it (0). A count of 0 or less gives
    // empty channels.
    static int SetHistogram(project::AbstractPluginInstance* instance, const char* key, float* all,
                            float* red, float* green, float* blue, float* alpha, int count);
    // 6000 through the panel.
    static int SetIntegerValue(project::AbstractPluginInstance* instance, const char* key, int value);
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::PluginHostServices::HistogramDataPtr)

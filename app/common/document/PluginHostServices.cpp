/*
 * Answers the calls that plug-in modules make back into the program: whether a parameter is
 * enabled, what a layer or timeline looks like, and values to show on the instance's panel.
 * CallbackTable hands out the functions, and each of those runs its body through Guarded, so a
 * failure comes back as a code and not as an exception. Values for a panel go through SetOnPanel,
 * which calls the panel's data object at once on the GUI thread and queues the call otherwise. Two
 * locked tables serve the calls from other threads: the live data objects with their serials, and
 * the last known enabled states.
 */
#include <common/document/PluginHostServices.h>

#include <project/AbstractLayer.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/GradeLayer.h>
#include <project/Project.h>
#include <project/TextLayer.h>

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace oxel::ui::common {
namespace {

using InstanceCallbackData = PluginHostServices::InstanceCallbackData;

// The panels' data objects that are alive, each with the number it was made under, so that a
// queued set never reaches one that is gone (or another made at the same address since).
struct LiveData {
    std::mutex mutex;
    std::unordered_map<const InstanceCallbackData*, std::uint64_t> serials;
    // Incremented before use, so the first object gets 1 and 0 is free to mean not alive.
    std::uint64_t next = 0;
};
LiveData& Live() {
    static LiveData live;
    return live;
}
// Looks the address up without reading through the pointer, so a pointer to a destroyed object may
// be passed. The lock is released on return, which leaves the caller free to run panel code that
// makes or destroys data objects and takes the same lock.
std::uint64_t SerialOf(const InstanceCallbackData* data) {
    LiveData& live = Live();
    std::lock_guard lock(live.mutex);
    const auto found = live.serials.find(data);
    return found != live.serials.end() ? found->second : 0;
}

// The last enabled state read from or set on a panel, per instance and parameter: the answer
// for modules that ask away from the GUI thread.
struct EnabledMirror {
    std::mutex mutex;
    std::map<std::pair<kcore::KtID, std::string>, bool> states;
};
EnabledMirror& Mirror() {
    static EnabledMirror mirror;
    return mirror;
}
void RememberEnabled(const kcore::KtID& instance, const std::string& key, bool enabled) {
    EnabledMirror& mirror = Mirror();
    std::lock_guard lock(mirror.mutex);
    mirror.states[{instance, key}] = enabled;
}
// A parameter whose state was not read or set before counts as disabled.
bool RememberedEnabled(const kcore::KtID& instance, const std::string& key) {
    EnabledMirror& mirror = Mirror();
    std::lock_guard lock(mirror.mutex);
    const auto found = mirror.states.find({instance, key});
    return found != mirror.states.end() && found->second;
}

// Without an application object there is no event loop to queue to, so the calling thread counts
// as the GUI thread and calls run in place.
bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void Report(const char* service, const char* text) {
    std::printf("Plug-in host service %s: %s\n", service, text);
    std::fflush(stdout);
}

// Runs a callback's body; whatever it throws is reported and answered with the failure code.
template <typename Body> int Guarded(const char* service, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        Report(service, e.what());
    } catch (...) {
        Report(service, "unknown error");
    }
    return OxelErrorHostFailure;
}

// Lets a null pointer end a callback through Guarded, with the name of the missing thing in the
// report, and returns the pointer so that the check can sit inside an expression.
template <typename T> T* Required(T* pointer, const char* what) {
    if (pointer == nullptr)
        throw std::invalid_argument(std::string("no ") + what);
    return pointer;
}

// Hands a value to the instance's panel: at once on the GUI thread, else queued to it.
int SetOnPanel(const project::AbstractPluginInstance& instance, const char* key, int code,
               const QVariant& value) {
    InstanceCallbackData* data = PluginHostServices::GetInstanceCallbackData(&instance);
    if (OnGuiThread())
        return data->Set(instance.ID(), key, code, value);
    // The number goes along with the address. If the object made as 5 is destroyed and another is
    // made at the same address as 9, the queued call finds 9, not 5, and drops the value.
    const std::uint64_t serial = SerialOf(data);
    // The lambda owns copies of the ID, the key and the value, since the module's key text and the
    // instance may be gone when it runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [data, serial, id = instance.ID(), name = std::string(key), code, value] {
            // Panels are destroyed on this thread too: a data object alive now stays so for the call.
            if (serial == 0 || SerialOf(data) != serial)
                return;
            Guarded("set (delivered later)", [&] { return data->Set(id, name, code, value); });
        },
        Qt::QueuedConnection);
    // Means queued, not accepted: the panel's own result comes after this return and is discarded.
    return OxelCallbackOK;
}

// The composition an effect sits on; empty for a transition or any other timeline.
project::CompositionAssetPtr EffectComposition(const project::Project& project,
                                               const project::AbstractPluginInstance& instance) {
    const auto* effect = dynamic_cast<const project::EffectInstance*>(&instance);
    if (instance.Type() != project::AbstractPluginInstance::InstanceEffect || effect == nullptr)
        return nullptr;
    return std::dynamic_pointer_cast<project::CompositionAsset>(
        project.Assets().GetByID(effect->ParentTimelineID()));
}

void RegisterHistogramMetaType() {
    static const int registered = qRegisterMetaType<PluginHostServices::HistogramDataPtr>(
        PluginHostServices::kHistogramDataPtrTypeName);
    (void)registered;
}

} // namespace

PluginHostServices::InstanceCallbackData::InstanceCallbackData() {
    LiveData& live = Live();
    std::lock_guard lock(live.mutex);
    live.serials[this] = ++live.next;
}

PluginHostServices::InstanceCallbackData::~InstanceCallbackData() {
    LiveData& live = Live();
    std::lock_guard lock(live.mutex);
    live.serials.erase(this);
}

tovik::PluginManager::Callbacks PluginHostServices::CallbackTable() {
    RegisterHistogramMetaType();
    tovik::PluginManager::Callbacks table;
    table.GetParameterVisible = &GetParameterEnabled;
    table.SetParameterVisible = &SetParameterEnabled;
    table.GetLayerInfo = &GetLayerInfo;
    table.GetTimelineSettings = &GetTimelineSettings;
    table.UpdateHistogram = &SetHistogram;
    table.HostNotify = &SetIntegerValue;
    return table;
}

PluginHostServices::InstanceCallbackData*
PluginHostServices::GetInstanceCallbackData(const project::AbstractPluginInstance* instance) {
    auto* data =
        static_cast<InstanceCallbackData*>(Required(instance, "plug-in instance")->HostInstanceData());
    if (data == nullptr)
        throw std::domain_error("no instance data set");
    return data;
}

int PluginHostServices::GetParameterEnabled(project::AbstractPluginInstance* instance, const char* key,
                                            bool* enabled) {
    return Guarded("get enabled", [&] {
        // The answer is false before anything else can fail, so an error later on does not leave
        // the module's variable unset.
        Required(enabled, "answer")[0] = false;
        Required(key, "parameter key");
        InstanceCallbackData* data = GetInstanceCallbackData(instance);
        // The panel is not touched from another thread: the answer is the mirror's, and it may lag
        // behind the panel until the state is next read or set through these callbacks.
        if (!OnGuiThread()) {
            *enabled = RememberedEnabled(instance->ID(), key);
            return int(OxelCallbackOK);
        }
        QVariant value;
        const int result = data->Get(instance->ID(), key, DataCodeEnabled, value);
        *enabled = value.toBool();
        RememberEnabled(instance->ID(), key, *enabled);
        return result;
    });
}

int PluginHostServices::SetParameterEnabled(project::AbstractPluginInstance* instance, const char* key,
                                            int enabled) {
    return Guarded("set enabled", [&] {
        Required(key, "parameter key");
        // Called for its check alone: without a data object it throws before the mirror is
        // changed.
        GetInstanceCallbackData(instance);
        // Recorded before the panel has it, so a worker that disables a parameter and asks at once
        // gets false, although the queued call may still be waiting.
        RememberEnabled(instance->ID(), key, enabled != 0);
        return SetOnPanel(*instance, key, DataCodeEnabled, QVariant(enabled != 0));
    });
}

// Finds the layer in the composition the effect sits on and fills the module's record from it; a
// transition, or an effect on the sequence itself, gets the layer-not-found code. The matrix is
// taken at the layer's own time: for a layer that starts at 30, a call with time 45 uses 15.
int PluginHostServices::GetLayerInfo(const project::ProjectPtr* project,
                                     project::AbstractPluginInstance* instance, const kcore::KtID* layer,
                                     int time, tagOxelLayerInfo* info) {
    return Guarded("layer information", [&] {
        const project::Project& document = *Required(Required(project, "project")->get(), "project");
        Required(instance, "plug-in instance");
        Required(layer, "layer");
        Required(info, "layer record");
        const project::CompositionAssetPtr composition = EffectComposition(document, *instance);
        const project::LayerPtr found = composition ? composition->FindLayerByID(*layer) : nullptr;
        if (!found)
            return int(OxelErrorLayerNotFound);

        // Cleared only once the layer is found, so the not-found answer leaves the record as it
        // was. Layers of types not handled below report a width and height of 0.
        std::memset(info, 0, sizeof *info);
        info->kind = static_cast<std::int32_t>(found->Type());
        info->length = found->Length();
        info->dimensions = static_cast<std::int32_t>(found->Dimensions());
        if (const auto grade = std::dynamic_pointer_cast<project::GradeLayer>(found)) {
            info->width = grade->Width();
            info->height = grade->Height();
        } else if (const auto text = std::dynamic_pointer_cast<project::TextLayer>(found)) {
            info->width = static_cast<std::int32_t>(text->Width());
            info->height = static_cast<std::int32_t>(text->Height());
        } else if (const auto assetLayer = std::dynamic_pointer_cast<project::AssetLayer>(found)) {
            if (const project::AssetPtr asset = assetLayer->Asset(document.Assets())) {
                info->width = asset->Width();
                info->height = asset->Height();
            }
        }
        // The module's time is on the composition's clock; the layer's starts at its start.
        kcore::matl::KtMatrix44_32f world =
            found->WorldTransformationAtTime(time - found->StartTime(document.Assets()), *project, false);
        world.Transpose();
        std::memcpy(info->worldMatrix, world.Data(), sizeof info->worldMatrix);
        return int(OxelCallbackOK);
    });
}

int PluginHostServices::GetTimelineSettings(const project::ProjectPtr* project,
                                            project::AbstractPluginInstance* instance,
                                            tagOxelTimelineSettings* settings) {
    return Guarded("timeline settings", [&] {
        const project::Project& document = *Required(Required(project, "project")->get(), "project");
        Required(instance, "plug-in instance");
        Required(settings, "timeline record");
        const auto sequence = document.Sequence();
        const project::AudioVideoSettings* source = nullptr;
        const auto* effect = dynamic_cast<const project::EffectInstance*>(instance);
        // A transition is answered from the sequence alone, as is an effect whose parent is the
        // sequence; any other effect is answered from its composition. A transition without a
        // sequence leaves the source null and ends in the not-found code.
        if (instance->Type() == project::AbstractPluginInstance::InstanceTransition ||
            (effect != nullptr && sequence && effect->ParentTimelineID() == sequence->ID())) {
            if (sequence)
                source = &sequence->Settings();
        } else if (const project::CompositionAssetPtr composition = EffectComposition(document, *instance)) {
            source = &composition->Settings();
        }
        if (source == nullptr)
            return int(OxelErrorTimelineNotFound);

        std::memset(settings, 0, sizeof *settings);
        settings->width = source->Width();
        settings->height = source->Height();
        settings->pixelAspect = source->PixelAspectRatioValue();
        settings->frameCount = source->FrameCount();
        settings->framesPerSecond = source->FramesPerSecond();
        settings->frameRate = source->FrameRate();
        settings->audioSampleRate =
            project::AudioVideoSettings::AudioSampleRateValue(source->AudioSampleRate());
        // Fixed values, the same for every timeline; the source is not asked.
        settings->audioChannels = 2;
        settings->audioBits = 16;
        return int(OxelCallbackOK);
    });
}

int PluginHostServices::SetHistogram(project::AbstractPluginInstance* instance, const char* key, float* all,
                                     float* red, float* green, float* blue, float* alpha, int count) {
    return Guarded("set histogram", [&] {
        Required(key, "parameter key");
        // No panel data means there is nothing to show the histogram on, which counts as success;
        // the other setters report a failure in the same case.
        if (Required(instance, "plug-in instance")->HostInstanceData() == nullptr)
            return int(OxelCallbackOK);
        RegisterHistogramMetaType();
        auto histogram = std::make_shared<HistogramData>();
        // With a count of 0 or less the channel pointers are not looked at and the panel gets
        // empty channels.
        if (count > 0) {
            const std::pair<float*, QVector<float>*> channels[] = {{all, &histogram->all},
                                                                   {red, &histogram->red},
                                                                   {green, &histogram->green},
                                                                   {blue, &histogram->blue},
                                                                   {alpha, &histogram->alpha}};
            for (const auto& [from, to] : channels) {
                // One null channel fails the whole call before anything is sent. The floats are
                // copied, count from each channel, because the module's buffers may be reused
                // before a queued delivery.
                Required(from, "histogram channel");
                *to = QVector<float>(from, from + count);
            }
            histogram->count = count;
        }
        return SetOnPanel(*instance, key, DataCodeHistogram,
                          QVariant::fromValue(HistogramDataPtr(histogram)));
    });
}

int PluginHostServices::SetIntegerValue(project::AbstractPluginInstance* instance, const char* key,
                                        int value) {
    return Guarded("set integer", [&] {
        Required(key, "parameter key");
        return SetOnPanel(*Required(instance, "plug-in instance"), key, DataCodeInteger, QVariant(value));
    });
}

} // namespace oxel::ui::common

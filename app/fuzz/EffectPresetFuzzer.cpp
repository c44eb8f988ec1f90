// Reads arbitrary bytes as an effect preset file (".lvqr") with the program's two loaders, the 2D
// one (with the fuzz plug-ins installed, every filter) and the 3D one (particle effects). Besides
// memory errors and exceptions that escape the loaders (whose contract is result codes only), it
// stops on a result code the loaders do not give, on a load that failed but handed effects back, and
// on a preset that loaded whose effects, written as a preset again, do not load back the same.
#include "AppFuzzSupport.h"
#include "FuzzPlugin.h"

#include <common/formats/EffectPresetFiles.h>

#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <project/ProjectTextureImageCache.h>
#include <project/PropertyManager.h>

#include <QDomDocument>

#include <cstdint>

using namespace oxel;
namespace common = oxel::ui::common;

namespace {

constexpr int kAllEffects =
    common::PresetVisualEffects | common::PresetAudioEffects | common::PresetCompositeShotOnly;

bool IsLoadCode(int code) {
    return code == common::kPresetOk || code == common::kPresetCannotOpen || code == common::kPresetNotXml ||
           code == common::kPresetUnusable;
}

void TwoDimensional(const QString& path) {
    static const auto plugins = project::MakeFuzzPluginManager();
    QList<project::EffectInstancePtr> effects;
    const int code = common::LoadEffectsPreset(path, plugins, kAllEffects, effects);
    APPFUZZ_REQUIRE(IsLoadCode(code) && code != common::kPresetCannotOpen);
    APPFUZZ_REQUIRE(code == common::kPresetOk || effects.isEmpty());
    if (code != common::kPresetOk)
        return;
    QDomDocument written;
    APPFUZZ_REQUIRE(common::BuildEffectsPresetXml(written, QStringLiteral("again"), effects, false));
    QList<project::EffectInstancePtr> again;
    APPFUZZ_REQUIRE(common::ReadEffectsPresetXml(written, plugins, kAllEffects, again) == common::kPresetOk);
    APPFUZZ_REQUIRE(again.size() == effects.size());
    for (qsizetype i = 0; i < effects.size(); ++i) {
        APPFUZZ_REQUIRE(again[i]->PluginID() == effects[i]->PluginID());
        APPFUZZ_REQUIRE(again[i]->Properties().Serialize() == effects[i]->Properties().Serialize());
    }
}

void ThreeDimensional(const QString& path) {
    project::ProjectTextureImageCache textures;
    project::Effect3DLayerPtr layer;
    const int code = common::Load3DEffectPreset(path, textures, layer);
    APPFUZZ_REQUIRE(IsLoadCode(code) && code != common::kPresetCannotOpen);
    APPFUZZ_REQUIRE((code == common::kPresetOk) == (layer != nullptr));
    if (!layer)
        return;
    QDomDocument written;
    APPFUZZ_REQUIRE(common::Build3DEffectPresetXml(written, QStringLiteral("again"), layer, textures, true));
    project::Effect3DLayerPtr again;
    APPFUZZ_REQUIRE(common::Read3DEffectPresetXml(written, textures, QStringLiteral("again"), again) ==
                    common::kPresetOk);
    APPFUZZ_REQUIRE(again->Animation().Serialize() == layer->Animation().Serialize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    appfuzz::Application();
    const QString path = appfuzz::WriteScratchFile(QStringLiteral("input.lvqr"), data, size);
    TwoDimensional(path);
    ThreeDimensional(path);
    return 0;
}

#pragma once
// Effect preset files (".lvqr"): what the new-preset dialog's owners save and what drops of presets
// load. A 2D preset holds effect instances; a 3D preset holds one particle effect and, optionally,
// its layer's transformation. A preset's name is its file's base name; its category is the folder
// path below the user's presets folder, written as "|A|B". Preset files are shared between
// installations, so nothing read from one is trusted: every failure is a result code, never an
// exception, and a failed load hands back nothing. A save replaces the file whole or not at all.
// GUI thread only.

#include <settings/LorvexAppApi.h>

#include <project/AbstractPluginManager.h>
#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <project/ProjectTextureImageCache.h>

#include <QList>
#include <QString>

#include <memory>

class QDomDocument;
class QWidget;

namespace oxel::ui::common {

// Result codes of the preset files.
inline constexpr int kPresetOk = 1000;
inline constexpr int kPresetCannotOpen = 1001;
inline constexpr int kPresetCannotWrite = 1002;
inline constexpr int kPresetNotXml = 1003;
inline constexpr int kPresetNoFolder = 1004;
// Names a plug-in that is not installed, or holds what this version cannot read.
inline constexpr int kPresetUnusable = 1005;
// The effects could not be written as XML.
inline constexpr int kPresetNotCreated = 1006;

// Which effects of a 2D preset a load takes; an effect that reads other layers works only in
// composite shots.
enum PresetFilter : int {
    PresetVisualEffects = 1,
    PresetAudioEffects = 2,
    PresetCompositeShotOnly = 4,
};

// The folder of a category path below the user's presets folder (made when missing), its names
// joined by single "/"; empty parts are dropped, so "|A|B" and "A|B" are the same folder. Empty for
// a path that would leave the folder: a name ".", ".." or one holding "/".
LORVEX_APP_API QString PresetFolderPath(const QString& categoryPath);

// The "Preset" tree of a 2D preset, appended to document; false when an effect cannot be written.
// HasCompositeShotOnly marks presets made from composite-shot layers.
LORVEX_APP_API bool BuildEffectsPresetXml(QDomDocument& document, const QString& presetName,
                                          const QList<project::EffectInstancePtr>& effects,
                                          bool compositeShotOnly);
// The "Preset" tree of a 3D preset, with the layer's transformation when asked.
LORVEX_APP_API bool Build3DEffectPresetXml(QDomDocument& document, const QString& presetName,
                                           const project::Effect3DLayerPtr& layer,
                                           const project::ProjectTextureImageCache& cache,
                                           bool includeTransform);

// Write "<category folder>/<presetName>.lvqr", replacing a preset of that name. A category folder
// that does not exist, or a name holding "/", gives kPresetNoFolder; a file that cannot be opened
// kPresetCannotOpen; a write that fails kPresetCannotWrite, leaving an earlier file as it was.
LORVEX_APP_API int SaveEffectsPreset(const QList<project::EffectInstancePtr>& effects,
                                     const QString& categoryPath, const QString& presetName,
                                     bool compositeShotOnly);
LORVEX_APP_API int Save3DEffectPreset(const project::Effect3DLayerPtr& layer,
                                      const project::ProjectTextureImageCache& cache,
                                      const QString& categoryPath, const QString& presetName,
                                      bool includeTransform);

// Appends new instances of the preset's effects that the filter admits, without references to
// layers. An effect of a plug-in that is not installed gives kPresetUnusable and leaves effects as
// it was.
LORVEX_APP_API int ReadEffectsPresetXml(const QDomDocument& document,
                                        const std::shared_ptr<project::AbstractPluginManager>& pluginManager,
                                        int filter, QList<project::EffectInstancePtr>& effects);
LORVEX_APP_API int LoadEffectsPreset(const QString& path,
                                     const std::shared_ptr<project::AbstractPluginManager>& pluginManager,
                                     int filter, QList<project::EffectInstancePtr>& effects);

// A new layer named layerName over the preset's effect, with the stored transformation when the
// preset has one. A preset that holds no effect gives kPresetNotXml, one whose effect cannot be
// read kPresetUnusable; layer is then left as it was.
LORVEX_APP_API int Read3DEffectPresetXml(const QDomDocument& document,
                                         project::ProjectTextureImageCache& cache, const QString& layerName,
                                         project::Effect3DLayerPtr& layer);
// The layer is named after the file, less its last extension.
LORVEX_APP_API int Load3DEffectPreset(const QString& path, project::ProjectTextureImageCache& cache,
                                      project::Effect3DLayerPtr& layer);

// Tells the user what went wrong; nothing for kPresetOk.
LORVEX_APP_API void ShowPresetError(QWidget* parent, int code);

} // namespace oxel::ui::common

/*
 * Builds the projects whose pictures the matrix compares. Each ContentMaker method makes a new
 * project with either a shot or an editor sequence as its timeline, gives each piece of content
 * its own run of frames, and records that run as a cell, so that a difference in a frame can be
 * traced to its content. Media::Make has to have produced the files first. VisibleValues picks the
 * module settings, and the shot builders that take a switch apply it last, once their layers
 * exist.
 */
#include "MatrixContent.h"

#include "PlacedClip.h"
#include "ToolMedia.h"

#include <common/application/ProjectFile.h>
#include <common/expressions/ExpressionEngine.h>
#include <model/LayerMakers.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CameraLayer.h>
#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <project/ImageAsset.h>
#include <project/KeyFrame.h>
#include <project/LightLayer.h>
#include <project/Mask.h>
#include <project/MediaManager.h>
#include <project/ProjectTextureImageCache.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/PyrelFactory.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace matrixtest {

namespace catalogue = oxel::plugintest::catalogue;
namespace project = oxel::project;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr int kRate = 25;
// 40 ms; key frames take times in milliseconds, while layers and cells count frames.
constexpr int kFrameMs = 1000 / kRate;
// The clip frame a cell's layer starts on: modules that read earlier frames find some.
constexpr int kClipIn = 10;
// Longer than any layer of a batch lasts over it: no layer runs past its file's end.
constexpr int kClipFrames = 100;

std::string Narrow(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

project::CompositionAssetPtr NewShot(const project::ProjectPtr& project, int frames, const std::wstring& name,
                                     int width = kWidth, int height = kHeight) {
    // No preset is used, so size and frame rate are set here. The rate has to match kRate, from
    // which the key frame times are computed.
    auto shot = project::CompositionAsset::Create(name, project::AudioVideoSettings::Preset_None, frames);
    shot->Settings().SetWidth(width);
    shot->Settings().SetHeight(height);
    shot->Settings().SetFrameRate(kRate);
    project->Assets().AddAsset(shot);
    return shot;
}

project::EditorSequencePtr NewSequence(const project::ProjectPtr& project, int frames) {
    auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, frames);
    sequence->Settings().SetWidth(kWidth);
    sequence->Settings().SetHeight(kHeight);
    sequence->Settings().SetFrameRate(kRate);
    sequence->Settings().SetAudioSampleRate(project::SampleRate_48000);
    // Makes this the project's editor sequence, in place of whatever sequence it had.
    project->SetSequence(sequence);
    return sequence;
}

project::MediaAssetPtr Import(const project::ProjectPtr& project, const QString& file) {
    auto asset = project->Media().CreateMediaAsset(file.toStdWString());
    project->Assets().AddAsset(asset);
    return asset;
}

// A layer of the asset over [first, first + count) of the shot, on top of the ones before it.
template <typename LayerPtr>
LayerPtr Place(const project::CompositionAssetPtr& shot, LayerPtr layer, int first, int count) {
    // The end frame is exclusive: first 6 and count 3 cover frames 6, 7 and 8, and the next layer
    // can start at 9 without overlap.
    layer->SetParentComposition(shot);
    layer->SetStartFrame(first);
    layer->SetEndFrame(first + count);
    shot->InsertLayer(0, layer);
    return layer;
}

// Places a layer that shows the asset from frame assetIn on. The default skips the first frames of
// a clip; solids, stills and shots that have to start at their own beginning pass 0.
project::AssetLayerPtr PlaceAsset(const project::CompositionAssetPtr& shot, const project::AssetPtr& asset,
                                  int first, int count, int assetIn = kClipIn) {
    auto layer = oxel::ui::common::CreateAssetLayer(asset, shot, false);
    layer->SetAssetInstanceStart(assetIn);
    // The asset keeps a list of the layers that show it. The pointer is weak, so the list does not
    // keep a layer alive.
    asset->AddInstance(project::AssetInstanceWeakPtr(layer));
    return Place(shot, layer, first, count);
}

// The layer moves across its frames (pixels from the frame's centre), so that motion blur has a
// path to draw along; its size is kept, so that a switch that draws it elsewhere shows.
void Move(const project::LayerPtr& layer, KtPoint3_32f from, KtPoint3_32f to) {
    // The last key falls on the layer's last frame: 3 frames give 2 * 40 = 80 ms. A layer of one
    // frame still gets 40 ms, so that the two keys never share a time.
    const int length = std::max(1, layer->Length() - 1) * kFrameMs;
    layer->Animation().AddKeyFrame(project::keys::kPosition, project::KeyFrame(0, from));
    layer->Animation().AddKeyFrame(project::keys::kPosition, project::KeyFrame(length, to));
}

// As the program switches a layer: 3D and collapse put a camera in a shot that has none, as the
// layer row does when asked.
void ApplySwitch(const project::CompositionAssetPtr& shot, const std::vector<project::LayerPtr>& layers,
                 Switch s) {
    // Motion blur takes both the shot's setting and each layer's own. None and Quality match no
    // branch, so they leave the content as it was built.
    if (s == Switch::MotionBlur) {
        shot->RenderSettings().SetMotionBlurEnabled(true);
        for (const auto& layer : layers)
            layer->SetMotionBlur(true);
    } else if (s == Switch::ThreeD || s == Switch::Collapse) {
        const auto dimensions =
            s == Switch::ThreeD ? project::LayerDimensions::Plane3D : project::LayerDimensions::Unrolled3D;
        for (const auto& layer : layers)
            layer->SetDimensions(dimensions);
        if (!shot->Is3D()) {
            auto camera = oxel::ui::common::CreateNewCameraLayer(shot, 17.72f, 100.0f);
            // The camera covers all frames of the shot, so that no cell is drawn without it.
            Place(shot, camera, 0, shot->Settings().FrameCount());
        }
    }
}

// The values are set as static ones, so the effect has the same settings in each frame of its
// cell.
project::EffectInstancePtr AddEffect(const std::shared_ptr<project::AbstractPlugin>& plugin,
                                     const project::AssetLayerPtr& layer,
                                     const std::vector<ModuleValue>& values) {
    auto effect = project::EffectInstance::Create(plugin);
    effect->SetParent(layer->ID(), layer->ParentCompositionID());
    for (const ModuleValue& v : values)
        effect->Animation().SetStaticValue(v.key.c_str(), v.value);
    layer->AddEffect(effect);
    return effect;
}

project::TextLayerPtr AddText(const project::CompositionAssetPtr& shot, const std::string& words, int size,
                              int first, int count) {
    auto text =
        oxel::ui::common::CreateTextLayer(QStringLiteral("Words"), project::TextLayer::Left, kWidth, kHeight);
    auto format = std::make_shared<project::TextLayer::Format>();
    format->Family = L"DejaVu Sans";
    format->Style = L"DejaVu Sans";
    format->Size = size;
    format->FillColor = kcore::KtColorRGBA_32f{1.0f, 0.9f, 0.3f, 1.0f};
    const project::TextLayer::FormatPtr& shared = text->GetOrAddFormat(format);
    // One token for each char, so the words must be plain ASCII: a UTF-8 letter of two bytes would
    // become two tokens. The tokens share the format that the layer returned.
    for (const char c : words)
        text->AppendToken(project::TextLayer::CreateCharToken(static_cast<unsigned short>(c), shared,
                                                              kcore::KtID::Generate()));
    return Place(shot, text, first, count);
}

// A closed, feathered outline of four points around the layer's centre (pixels of the layer).
project::MaskPtr AddMask(const project::AssetLayerPtr& layer, float w, float h, float feather,
                         bool inverted) {
    // w and h scale the outline and are not its full size: w 50 and h 40 give the corners (-40,
    // -24), (30, -28), (35, 32) and (-25, 20). No two sides match, so a mirrored or turned mask
    // would show. The path takes the mask's ID as its parent before the points take the path's ID
    // as theirs.
    const auto mask = project::Mask::Create(L"Mask");
    mask->EditPath([&](auto& path) { path.SetParentID(mask->ID()); });
    for (const auto& [x, y] : {std::pair{-0.8f * w, -0.6f * h},
                               {0.6f * w, -0.7f * h},
                               {0.7f * w, 0.8f * h},
                               {-0.5f * w, 0.5f * h}})
        mask->EditPath(
            [&](auto& path) { path.Points().Append(project::PathPoint::Create(x, y, mask->Path().ID())); });
    mask->EditPath([&](auto& path) { path.SetClosed(true); });
    mask->Animation().SetStaticValue(project::keys::kFeather, feather);
    mask->Animation().SetStaticValue(project::keys::kInverted, inverted);
    layer->AddMask(mask);
    return mask;
}

// Returns pointers to the catalogue's own rows. Sorting by name makes the order of the cells
// independent of the order of the catalogue.
std::vector<const catalogue::Module*> OfType(project::AbstractPlugin::PluginType type) {
    std::vector<const catalogue::Module*> modules;
    for (const catalogue::Module& module : catalogue::Modules())
        if (module.type == type)
            modules.push_back(&module);
    std::sort(modules.begin(), modules.end(),
              [](const catalogue::Module* a, const catalogue::Module* b) { return a->name < b->name; });
    return modules;
}

} // namespace

std::string SwitchName(Switch s) {
    switch (s) {
    case Switch::None:
        return "no switch";
    case Switch::MotionBlur:
        return "motion blur";
    case Switch::ThreeD:
        return "3D";
    case Switch::Quality:
        return "quality";
    case Switch::Collapse:
        return "collapse (3D unrolled)";
    }
    return "?";
}

// Sets the three paths, then has ffmpeg write the files: two clips with different pictures and one
// small still. The commands are chained, so the first failure stops the rest and errors tells of
// that one.
bool Media::Make(const QString& folder, std::string* errors) {
    clip = QDir(folder).filePath(QStringLiteral("pattern.mp4"));
    map = QDir(folder).filePath(QStringLiteral("map.mp4"));
    still = QDir(folder).filePath(QStringLiteral("still.png"));
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const std::string frames = std::to_string(kClipFrames);
    // A key frame every 10 frames and none at scene cuts: the frame at kClipIn is a key frame,
    // while other starting points make the decoder begin between two.
    const std::vector<std::string> h264 = {"-c:v",    "libx264",      "-pix_fmt",
                                           "yuv420p", "-x264-params", "keyint=10:min-keyint=10:scenecut=0"};
    std::vector<std::string> pattern = {"-f",        "lavfi", "-i", "testsrc2=s=" + size + ":r=25",
                                        "-frames:v", frames};
    // The output path has to come after the encoder options, as ffmpeg applies options to the file
    // that follows them.
    pattern.insert(pattern.end(), h264.begin(), h264.end());
    pattern.push_back(clip.toStdString());
    std::vector<std::string> other = {
        "-f", "lavfi", "-i", "gradients=s=" + size + ":r=25:seed=7:speed=0.05", "-frames:v", frames};
    other.insert(other.end(), h264.begin(), h264.end());
    other.push_back(map.toStdString());
    return mediatest::RunFfmpegTool(pattern, errors) && mediatest::RunFfmpegTool(other, errors) &&
           mediatest::RunFfmpegTool(
               {"-f", "lavfi", "-i", "smptehdbars=s=64x36", "-frames:v", "1", still.toStdString()}, errors);
}

// Chooses for each control of the module a value other than its default, so that the module has
// something to show. The choice depends only on the catalogue row and the arguments, so the same
// module gets the same values each time. Each value also gets a text for the findings.
std::vector<ModuleValue> VisibleValues(const catalogue::Module& module, const kcore::KtID& otherLayer,
                                       int width, int height) {
    std::vector<ModuleValue> values;
    // Counts the sliders whose default lies in the middle of the range; even ones go up, odd ones
    // down.
    int ties = 0;
    for (const catalogue::Parameter& p : module.parameters) {
        // Rows that are not controls, and controls without a key, have no value to set.
        if (p.row != catalogue::Parameter::Control || p.key.empty())
            continue;
        ModuleValue v;
        v.key = p.key;
        std::ostringstream text;
        text << p.key << " = ";
        switch (p.kind) {
        case catalogue::Kind::SliderFloat:
        case catalogue::Kind::SliderInt: {
            // A quarter of the way from the default towards the farther end of the range (the
            // upper and the lower in turn where both lie as far, so that a set of balances does
            // not cancel out), by no more than the default's own size or a tenth of the range;
            // pixel sizes by at most a tenth of the frame, times by two frames, and numbers of a
            // wide range without a unit (a frame number, a seed) by a few, so that the picture keeps
            // something to show.
            const double d = p.kind == catalogue::Kind::SliderInt ? double(boost::get<int>(p.value))
                                                                  : double(boost::get<float>(p.value));
            const double range = double(p.maximum) - double(p.minimum);
            const double above = p.maximum - d, below = d - p.minimum;
            const bool up = above > below || (above == below && ties++ % 2 == 0);
            const double far = up ? p.maximum : p.minimum;
            const double most = std::max(std::abs(d), range / 10.0);
            // For a default of 0 between -100 and 100, a quarter of the way is 25 and the most
            // allowed is 20, so the first such slider becomes 20 and the second -20.
            double step = std::clamp((far - d) * 0.25, -most, most);
            if (p.unit == L"px")
                step = std::clamp(step, -width / 10.0, width / 10.0);
            else if (p.unit == L"s")
                step = std::clamp(step, -2.0 / kRate, 2.0 / kRate);
            else if (p.unit.empty() && range > 1000.0)
                step = up ? 7 : -7;
            const double chosen = std::clamp(d + step, double(p.minimum), double(p.maximum));
            if (p.kind == catalogue::Kind::SliderInt) {
                int n = int(std::lround(chosen));
                // A small step can round back to the default. A slider from 0 to 1 with default 0
                // gets the step 0.1, which rounds to 0, and is then moved on to 1. The move goes
                // towards the farther end, where there is room.
                if (n == int(d))
                    n += up ? 1 : -1;
                v.value = n;
                text << n;
            } else {
                v.value = float(chosen);
                text << float(chosen);
            }
            break;
        }
        case catalogue::Kind::Angle: {
            // The sum is not wrapped: a default of 330 gives 390 degrees.
            const float chosen = boost::get<float>(p.value) + 60.0f;
            v.value = chosen;
            text << chosen << " degrees";
            break;
        }
        case catalogue::Kind::ComboBox: {
            // The next item of the menu.
            const int current = boost::get<int>(p.value);
            std::size_t index = 0;
            while (index < p.items.size() && p.items[index].second != current)
                ++index;
            // Wraps from the last item to the first: with three items and the third as default, (2
            // + 1) % 3 picks the first. A default that is not in the menu leaves index at the
            // size, which picks the second item if there is one. An empty menu keeps the default.
            const auto& next = p.items.empty() ? std::pair<std::wstring, int>{L"", current}
                                               : p.items[(index + 1) % p.items.size()];
            v.value = next.second;
            text << "\"" << Narrow(next.first) << "\"";
            break;
        }
        case catalogue::Kind::CheckBox: {
            const bool chosen = !boost::get<bool>(p.value);
            v.value = chosen;
            text << (chosen ? "on" : "off");
            break;
        }
        case catalogue::Kind::Point: {
            const auto d = boost::get<project::KtPoint2_32f>(p.value);
            // Moves the point by an eighth of the frame in each direction, without holding it to a
            // range.
            const project::KtPoint2_32f chosen(d.x + width / 8.0f, d.y - height / 8.0f);
            v.value = chosen;
            text << "(" << chosen.x << ", " << chosen.y << ")";
            break;
        }
        case catalogue::Kind::ColorPicker: {
            const auto d = boost::get<project::KtColorRGBA_32f>(p.value);
            // The channels are crossed as well as inverted, and blue counts half. Plain inversion
            // would leave a middle grey as it is, while this turns (0.5, 0.5, 0.5) into (0.5,
            // 0.75, 0.5). Black becomes white, and white becomes (0, 0.5, 0). Alpha is set to 1.
            const project::KtColorRGBA_32f chosen{1.0f - d.G, 1.0f - d.B * 0.5f, 1.0f - d.R, 1.0f};
            v.value = chosen;
            text << "rgb(" << chosen.R << ", " << chosen.G << ", " << chosen.B << ")";
            break;
        }
        case catalogue::Kind::LayerPicker:
            v.value = otherLayer;
            // A fixed phrase in place of the ID, so that the text is the same from one run to the
            // next.
            text << "the other layer";
            break;
        default:
            // Goes on with the next parameter of the loop, past the lines that add the value, so
            // other kinds keep their defaults and get no text.
            continue;
        }
        v.text = text.str();
        values.push_back(std::move(v));
    }
    return values;
}

std::string ValuesText(const std::vector<ModuleValue>& values) {
    if (values.empty())
        return "no parameters";
    std::string text;
    for (const ModuleValue& v : values)
        text += (text.empty() ? "" : ", ") + v.text;
    return text;
}

std::vector<const catalogue::Module*> VideoEffects() {
    return OfType(project::AbstractPlugin::TypeVideoEffect);
}

std::vector<const catalogue::Module*> VideoTransitions() {
    return OfType(project::AbstractPlugin::TypeVideoTransition);
}

std::vector<std::wstring> EffectCategories() {
    // The set drops duplicates and sorts, which gives the parameterised tests a stable order.
    std::set<std::wstring> categories;
    for (const catalogue::Module* module : VideoEffects())
        categories.insert(module->category);
    return {categories.begin(), categories.end()};
}

ContentMaker::ContentMaker(std::shared_ptr<project::AbstractPluginManager> plugins, Media media)
    : m_plugins(std::move(plugins)), m_media(std::move(media)) {}

// Name and type both have to match. A null result means that the module is not loaded; the
// builders then leave the content without it but still record its cell, so the frames of the other
// cells do not shift.
std::shared_ptr<project::AbstractPlugin> ContentMaker::Plugin(const catalogue::Module& module) const {
    for (const auto& plugin : m_plugins->Plugins())
        if (plugin->Name() == module.name && plugin->Type() == module.type)
            return plugin;
    return nullptr;
}

project::ProjectPtr ContentMaker::NewProject() const {
    // As the program makes a new project: the particle presets' textures, and an expression engine.
    auto project = project::Project::Create(m_plugins);
    // The particle builder hands this cache to the factory that makes the presets, so the folder
    // has to be set before then.
    project->TextureImageCache().SetTexturesFolderPath(
        oxel::ui::common::ProjectTexturesFolder().toStdWString());
    project->SetExpressionEngine(std::make_shared<oxel::ui::common::ExpressionEngine>(project));
    return project;
}

namespace {

// Frames a cell of each kind owns: enough for a module that reads its neighbours, a transition
// from one side to the other, a particle system to be born, an expression of the time to change.
constexpr int kModuleFrames = 3;
// Four frames on each side of the cut.
constexpr int kTransitionFrames = 8;
constexpr int kParticleFrames = 10;

// A batch whose picture is the project's editor sequence; the timeline's composition stays unset.
Batch SequenceBatch(const project::ProjectPtr& project, int frames) {
    Batch batch;
    batch.project = project;
    batch.timeline.sequence = NewSequence(project, frames);
    batch.timeline.width = kWidth;
    batch.timeline.height = kHeight;
    batch.timeline.frames = frames;
    return batch;
}

Batch ShotBatch(const project::ProjectPtr& project, int frames, const std::wstring& name) {
    Batch batch;
    batch.project = project;
    // The project gets a sequence of the same length too, but the timeline points at the shot, so
    // the shot is what the batch draws.
    NewSequence(project, frames);
    batch.timeline.composition = NewShot(project, frames, name);
    batch.timeline.width = kWidth;
    batch.timeline.height = kHeight;
    batch.timeline.frames = frames;
    return batch;
}

} // namespace

// Module i owns the frames from 3 * i up to 3 * i + 2, on a layer of its own. With withEffects
// false, the same layers, masks and cells come out without effects, so the two batches can be
// compared frame by frame.
Batch ContentMaker::ModulesOnLayers(const std::vector<const catalogue::Module*>& modules, Switch s,
                                    bool withEffects) {
    const int frames = int(modules.size()) * kModuleFrames;
    Batch batch = ShotBatch(NewProject(), frames, L"Modules");
    const auto& shot = batch.timeline.composition;
    const auto clip = Import(batch.project, m_media.clip);
    // The other layer a module may read (a map, a key's clean plate): the same pattern half a second
    // later, which matches the layer where the pattern stands still; hidden, as such layers are.
    const auto other = PlaceAsset(shot, clip, 0, frames, kClipIn + kRate / 2);
    // This layer is also left out of the switched ones below, so a switch never changes what the
    // modules read.
    other->SetVisible(false);
    std::vector<project::LayerPtr> switched;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const int first = int(i) * kModuleFrames;
        const auto layer = PlaceAsset(shot, clip, first, kModuleFrames);
        layer->Animation().SetStaticValue(project::keys::kScale, project::Scale3D{80, 80, 100});
        Move(layer, KtPoint3_32f(-10, -3, 0), KtPoint3_32f(10, 3, 0));
        // Soft edges give the modules that work on the layer's alpha something to work on.
        AddMask(layer, kWidth * 0.5f, kHeight * 0.5f, 8.0f, false);
        switched.push_back(layer);
        if (withEffects) {
            const auto plugin = Plugin(*modules[i]);
            if (plugin)
                AddEffect(plugin, layer, VisibleValues(*modules[i], other->ID(), kWidth, kHeight));
        }
        batch.cells.emplace_back(Narrow(modules[i]->name), first, kModuleFrames);
    }
    // Comes after the loop because it needs the complete list of layers.
    ApplySwitch(shot, switched, s);
    return batch;
}

// The same three frames to a module as on layers, but the clips lie end to end on the sequence's
// first video track, without mask, movement or switch.
Batch ContentMaker::ModulesOnClips(const std::vector<const catalogue::Module*>& modules) {
    const int frames = int(modules.size()) * kModuleFrames;
    Batch batch = SequenceBatch(NewProject(), frames);
    const auto& sequence = batch.timeline.sequence;
    const auto clip = Import(batch.project, m_media.clip);
    const auto track = sequence->VideoTracks().Front();
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const int first = int(i) * kModuleFrames;
        const auto placed =
            apptest::PlaceClip<project::VisualObject>(sequence, *track, clip, first, first + kModuleFrames);
        placed->SetAssetInstanceStart(kClipIn);
        if (const auto plugin = Plugin(*modules[i])) {
            auto effect = project::EffectInstance::Create(plugin);
            // A clip's effect names the sequence as its parent, where a layer's names the shot.
            effect->SetParent(placed->ID(), placed->ParentSequenceID());
            // A clip has no other layer to read: such values stay unset.
            for (const ModuleValue& v : VisibleValues(*modules[i], kcore::KtID(), kWidth, kHeight))
                if (v.value.which() != project::KindID)
                    effect->Animation().SetStaticValue(v.key.c_str(), v.value);
            placed->AddEffect(effect);
        }
        batch.cells.emplace_back(Narrow(modules[i]->name), first, kModuleFrames);
    }
    return batch;
}

// Each transition owns 8 frames: the outgoing clip for 4, then the incoming one for 4, taken from
// different files so that the two sides can be told apart.
Batch ContentMaker::Transitions(const std::vector<const catalogue::Module*>& transitions) {
    const int frames = int(transitions.size()) * kTransitionFrames;
    Batch batch = SequenceBatch(NewProject(), frames);
    const auto& sequence = batch.timeline.sequence;
    const auto outgoing = Import(batch.project, m_media.clip);
    const auto incoming = Import(batch.project, m_media.map);
    const auto track = sequence->VideoTracks().Front();
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const int first = int(i) * kTransitionFrames;
        const int cut = first + kTransitionFrames / 2;
        const auto a = apptest::PlaceClip<project::VisualObject>(sequence, *track, outgoing, first, cut);
        const auto b = apptest::PlaceClip<project::VisualObject>(sequence, *track, incoming, cut,
                                                                 first + kTransitionFrames);
        // Starting at kClipIn leaves frames before the incoming clip's first one, which the
        // transition needs while it runs ahead of the cut.
        a->SetAssetInstanceStart(kClipIn);
        b->SetAssetInstanceStart(kClipIn);
        batch.cells.emplace_back(Narrow(transitions[i]->name), first, kTransitionFrames);
        const auto plugin = Plugin(*transitions[i]);
        // The cell is already recorded, so a module that is not loaded leaves a plain cut in its
        // frames.
        if (!plugin)
            continue;
        auto transition = project::Transition::Create(plugin);
        for (const ModuleValue& v : VisibleValues(*transitions[i], kcore::KtID(), kWidth, kHeight))
            transition->Animation().SetStaticValue(v.key.c_str(), v.value);
        // 6 frames that start 3 before the cut. In the cell from 8 to 15 with its cut at 12, the
        // transition covers 9 to 14, so the first and the last frame show one clip alone.
        transition->SetLength(kTransitionFrames - 2);
        transition->SetRelativeStartFrame(-(kTransitionFrames - 2) / 2);
        // The link goes both ways: the transition keeps the IDs of its two clips, and each clip
        // keeps the transition.
        transition->SetFromObject(a->ID());
        a->SetOutgoingTransition(transition);
        transition->SetToObject(b->ID());
        b->SetIncomingTransition(transition);
    }
    return batch;
}

// Five cells of 4 frames in one shot, one after the other: two texts, two masked clips and a solid
// plane. Each has one moving layer, and all five take the switch.
Batch ContentMaker::TextAndMasks(Switch s) {
    constexpr int kCell = 4;
    Batch batch = ShotBatch(NewProject(), 5 * kCell, L"Text, planes and masks");
    const auto& shot = batch.timeline.composition;
    const auto clip = Import(batch.project, m_media.clip);
    std::vector<project::LayerPtr> switched;

    const auto word = AddText(shot, "Lorvex", 28, 0, kCell);
    Move(word, KtPoint3_32f(-6, 0, 0), KtPoint3_32f(6, 2, 0));
    switched.push_back(word);
    batch.cells.emplace_back("a text", 0, kCell);

    const auto line =
        AddText(shot, "Lorem ipsum dolor sit amet, consectetur adipiscing elit", 11, kCell, kCell);
    Move(line, KtPoint3_32f(0, -4, 0), KtPoint3_32f(0, 4, 0));
    switched.push_back(line);
    batch.cells.emplace_back("a text that wraps", kCell, kCell);

    const auto masked = PlaceAsset(shot, clip, 2 * kCell, kCell);
    AddMask(masked, kWidth * 0.4f, kHeight * 0.4f, 6.0f, false);
    Move(masked, KtPoint3_32f(-8, 0, 0), KtPoint3_32f(8, 0, 0));
    switched.push_back(masked);
    batch.cells.emplace_back("a feathered mask", 2 * kCell, kCell);

    const auto inverted = PlaceAsset(shot, clip, 3 * kCell, kCell);
    AddMask(inverted, kWidth * 0.25f, kHeight * 0.25f, 3.0f, true);
    Move(inverted, KtPoint3_32f(0, -5, 0), KtPoint3_32f(0, 5, 0));
    switched.push_back(inverted);
    batch.cells.emplace_back("an inverted mask", 3 * kCell, kCell);

    auto solid = project::SolidAsset::Create(L"Plane", {0.9f, 0.5f, 0.2f, 1.0f}, 90, 50, project::PAR_Square);
    batch.project->Assets().AddAsset(solid);
    // A solid has no earlier frames to skip, so it starts at 0.
    const auto plane = PlaceAsset(shot, solid, 4 * kCell, kCell, 0);
    plane->Animation().SetStaticValue(project::keys::kRotationZ, 15.0f);
    Move(plane, KtPoint3_32f(-10, 4, 0), KtPoint3_32f(10, -4, 0));
    switched.push_back(plane);
    batch.cells.emplace_back("a plane", 4 * kCell, kCell);

    ApplySwitch(shot, switched, s);
    return batch;
}

Batch ContentMaker::Particles(Switch s) {
    // Pairs the ID by which the factory knows a preset with the name used for its cell.
    const struct {
        const kcore::KtID* kind;
        const char* name;
    } presets[] = {{&oxel::pyrel::EffectGUID::Sparks3DEffect, "Sparks"},
                   {&oxel::pyrel::EffectGUID::Bonfire3DEffect, "Bonfire"},
                   {&oxel::pyrel::EffectGUID::Rain3DEffect, "Rain"},
                   {&oxel::pyrel::EffectGUID::Smoke3DEffect, "Smoke"}};
    const int count = int(std::size(presets));
    Batch batch = ShotBatch(NewProject(), count * kParticleFrames, L"Particles");
    const auto& shot = batch.timeline.composition;
    // As a particle effect dropped on the editor sequence comes: in a shot with a camera.
    Place(shot, oxel::ui::common::CreateNewCameraLayer(shot, 17.72f, 100.0f), 0, count * kParticleFrames);
    std::vector<project::LayerPtr> switched;
    for (int i = 0; i < count; ++i) {
        const int first = i * kParticleFrames;
        auto layer = oxel::pyrel::PyrelFactory::Create(*presets[i].kind, batch.project->TextureImageCache());
        // A preset that the factory does not make leaves its frames empty and gets no cell, unlike
        // a missing module in the other builders.
        if (!layer)
            continue;
        Place(shot, layer, first, kParticleFrames);
        switched.push_back(layer);
        batch.cells.emplace_back(std::string("particles: ") + presets[i].name, first, kParticleFrames);
    }
    ApplySwitch(shot, switched, s);
    return batch;
}

// One cell of 8 frames in which everything overlaps: a moving camera, a point light and two
// planes, one of them moving too.
Batch ContentMaker::Scene3D(Switch s) {
    constexpr int kFrames = 8;
    Batch batch = ShotBatch(NewProject(), kFrames, L"Scene");
    const auto& shot = batch.timeline.composition;
    const auto clip = Import(batch.project, m_media.clip);
    const auto map = Import(batch.project, m_media.map);
    auto camera = oxel::ui::common::CreateNewCameraLayer(shot, 17.72f, 100.0f);
    Place(shot, camera, 0, kFrames);
    // The new camera's distance is read back and used in both keys, so that the camera slides
    // sideways without coming nearer or going farther.
    const float zoom = boost::get<KtPoint3_32f>(camera->Animation().StaticValue(project::keys::kPosition)).z;
    camera->Animation().AddKeyFrame(project::keys::kPosition,
                                    project::KeyFrame(0, KtPoint3_32f(-20, 0, zoom)));
    // The second key falls on the last frame, 7 * 40 = 280 ms.
    camera->Animation().AddKeyFrame(project::keys::kPosition,
                                    project::KeyFrame((kFrames - 1) * kFrameMs, KtPoint3_32f(20, 10, zoom)));
    auto light = oxel::ui::common::CreateLightLayer(QStringLiteral("Light"), project::LightLayer::Point);
    // On the camera's side of the planes, off their axis.
    light->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(40, 30, 250));
    Place(shot, light, 0, kFrames);
    std::vector<project::LayerPtr> planes;
    const auto back = PlaceAsset(shot, map, 0, kFrames);
    back->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 60));
    back->Animation().SetStaticValue(project::keys::kRotationY, 25.0f);
    const auto front = PlaceAsset(shot, clip, 0, kFrames);
    front->Animation().SetStaticValue(project::keys::kScale, project::Scale3D{50, 50, 100});
    front->Animation().SetStaticValue(project::keys::kRotationX, -20.0f);
    Move(front, KtPoint3_32f(-15, 0, -30), KtPoint3_32f(15, 0, -30));
    // Both planes become 3D whatever the switch is, and are set to take the light.
    for (const auto& plane : {back, front}) {
        plane->SetDimensions(project::LayerDimensions::Plane3D);
        plane->Animation().SetStaticValue(project::keys::kIlluminated, true);
        planes.push_back(plane);
    }
    ApplySwitch(shot, planes, s);
    batch.cells.emplace_back("a 3D scene with a camera and a light", 0, kFrames);
    return batch;
}

// An outer shot with two cells: frames 0 to 5 show a solid whose opacity follows the outer shot's
// time, frames 28 to 33 a nested shot with an expression inside. The frames between belong to no
// cell.
Batch ContentMaker::NestedExpressions(Switch s) {
    // Frame 30 of the outer shot and its neighbours, where the inner shot's time has run on.
    constexpr int kFrames = 34;
    constexpr int kChecked = 6;
    Batch batch = ShotBatch(NewProject(), kFrames, L"Outer");
    const auto& outer = batch.timeline.composition;
    const auto inner = NewShot(batch.project, kFrames, L"Inner");
    const auto clip = Import(batch.project, m_media.clip);
    PlaceAsset(inner, clip, 0, kFrames, 0);
    auto dots = project::SolidAsset::Create(L"Dots", {1.0f, 0.2f, 0.1f, 1.0f}, 60, 30, project::PAR_Square);
    batch.project->Assets().AddAsset(dots);
    const auto dotLayer = PlaceAsset(inner, dots, 0, kFrames, 0);
    // An expression's time is its shot's playhead: opaque at the start, half transparent from frame
    // 15 on.
    dotLayer->Animation().SetExpression(project::keys::kOpacity,
                                        "thisComp.layer(0); thisValue = currentLayerTime < 600 ? 100 : 45");
    // The nested layer starts at frame 28 of both shots, so outer frame n shows inner frame n.
    const auto nested = PlaceAsset(outer, inner, kFrames - kChecked, kChecked, kFrames - kChecked);
    // The inner shot's playhead moved on once the project was open: a move that is no edit.
    batch.afterOpen = [inner] { inner->SetCurrentTimeIndicator(30); };
    Move(nested, KtPoint3_32f(-8, 0, 0), KtPoint3_32f(8, 0, 0));
    // The outer shot's own layer whose opacity follows the outer shot's playhead, which the viewer
    // moves to each frame it shows, over the first frames.
    auto veil = project::SolidAsset::Create(L"Veil", {0.2f, 0.4f, 1.0f, 1.0f}, 80, 40, project::PAR_Square);
    batch.project->Assets().AddAsset(veil);
    const auto veilLayer = PlaceAsset(outer, veil, 0, kChecked, 0);
    // The opacity grows from 20 in frame 0 to about 87 in frame 5, at 200 ms, so it differs in
    // each frame of the cell and stays below 100.
    veilLayer->Animation().SetExpression(project::keys::kOpacity,
                                         "thisComp.layer(0); thisValue = 20 + currentLayerTime / 3");
    ApplySwitch(outer, {nested, veilLayer}, s);
    batch.cells.emplace_back("a shot's layer with an expression of the time", 0, kChecked);
    batch.cells.emplace_back("a nested shot with an expression of the time", kFrames - kChecked, kChecked);
    return batch;
}

// Three clips of 6 frames, each with the retiming module at another speed.
Batch ContentMaker::SpeedChanges() {
    constexpr int kCell = 6;
    const std::pair<float, const char*> speeds[] = {{0.5f, "a clip at half speed"},
                                                    {2.0f, "a clip at twice the speed"},
                                                    {-1.0f, "a clip played backwards"}};
    const int count = int(std::size(speeds));
    Batch batch = SequenceBatch(NewProject(), count * kCell);
    const auto& sequence = batch.timeline.sequence;
    const auto clip = Import(batch.project, m_media.clip);
    const auto track = sequence->VideoTracks().Front();
    std::shared_ptr<project::AbstractPlugin> speed;
    // The module is found by its catalogue file, not by its display name. If it is not loaded,
    // speed stays null and the clips play at their normal speed.
    for (const catalogue::Module* module : VideoEffects())
        if (module->file == "frame-blended-retiming")
            speed = Plugin(*module);
    for (int i = 0; i < count; ++i) {
        const int first = i * kCell;
        const auto placed =
            apptest::PlaceClip<project::VisualObject>(sequence, *track, clip, first, first + kCell);
        // Frame 20 leaves room both ways: backwards, 6 frames reach down to about 15, and at twice
        // the speed they reach up to about 32 of the 100.
        placed->SetAssetInstanceStart(20);
        if (speed) {
            auto effect = project::EffectInstance::Create(speed);
            effect->SetParent(placed->ID(), placed->ParentSequenceID());
            effect->Animation().SetStaticValue("speed", speeds[i].first);
            placed->AddEffect(effect);
        }
        batch.cells.emplace_back(speeds[i].second, first, kCell);
    }
    return batch;
}

// Two cells of 3 frames with the same content, a small still over a clip. The second cell's file
// is damaged once its asset exists.
Batch ContentMaker::Stills(Switch s) {
    constexpr int kCell = 3;
    Batch batch = ShotBatch(NewProject(), 2 * kCell, L"Stills");
    const auto& shot = batch.timeline.composition;
    const auto clip = Import(batch.project, m_media.clip);
    std::vector<project::LayerPtr> switched;
    const QString folder = QFileInfo(m_media.still).absolutePath();
    // The healthy cell first: an export that stops at the damaged one has rendered it.
    for (const bool damaged : {false, true}) {
        const int first = damaged ? kCell : 0;
        // Each state and switch has a file of its own, so cutting one short does not touch the
        // shared still or the healthy copy.
        const QString file = QDir(folder).filePath(
            QStringLiteral("still-%1-%2.png").arg(damaged ? "damaged" : "healthy").arg(int(s)));
        // QFile::copy does not overwrite, so a copy left by an earlier build, perhaps a damaged
        // one, has to go first.
        QFile::remove(file);
        QFile::copy(m_media.still, file);
        // Placed before the still, so the clip lies under it and shows around it.
        switched.push_back(PlaceAsset(shot, clip, first, kCell));
        const auto image = project::ImageAsset::Create(file.toStdWString());
        batch.project->Assets().AddAsset(image);
        const auto still = PlaceAsset(shot, image, first, kCell, 0);
        // In the frame's lower left: 64 x 36 pixels centred 40 left of and 22 below the frame's
        // centre (y grows upwards).
        still->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(-40, -22, 0));
        switched.push_back(still);
        Cell cell(damaged ? "a still damaged on disk over a video clip" : "a still over a video clip", first,
                  kCell);
        if (damaged) {
            // Cut short after the project read it, as a copy still being written is.
            QFile bytes(file);
            // Keeps two fifths from the start of the file: 1000 bytes become 400.
            bytes.resize(bytes.size() * 2 / 5);
            cell.damagedFile = file.toStdWString();
        }
        // The still's top left corner in the picture, where rows count downwards, so 22 below the
        // centre is added here. Half the still's size, 32 and 18, is taken off to get from its
        // centre to the corner.
        cell.stillX = kWidth / 2 - 40 - 32;
        cell.stillY = kHeight / 2 + 22 - 18;
        cell.stillWidth = 64;
        cell.stillHeight = 36;
        batch.cells.push_back(cell);
    }
    ApplySwitch(shot, switched, s);
    return batch;
}

} // namespace matrixtest

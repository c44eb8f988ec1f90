/*
 * Assembles a small project in memory, ties it to a document and a composition model, and renders
 * what a paste can alter as one string. FuzzShot creates its objects in the member initializers
 * and links them in the constructor body. State() then walks the finished shot, so strings taken
 * before and after an operation can be compared. The undo stack belongs to the shared
 * CommandProcessor and not to the shot, which is why both the constructor and the destructor clear
 * it.
 */
#pragma once
// The composite shot the clipboard fuzzer pastes into and copies its seeds from: an asset layer
// over a solid with a mask of three points (its path key-framed) and an effect, a grade layer and
// a particle layer, without a camera, on a document of its own with the effect's plug-in loaded. The
// selection names a target of every kind and three property rows. An input is one byte choosing
// the clipboard format, then the payload.

#include <composition/CompositionClipboard.h>
#include <composition/CompositionModel.h>
#include <composition/TextOperations.h>

#include <common/document/OxelDocument.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/DataMetaTypes.h>
#include <model/DragMimeType.h>
#include <model/UserPrompts.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <project/GradeLayer.h>
#include <project/KeyFrameList.h>
#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/FakePluginManager.h>
#include <pyrel/Particle3DEffect.h>

#include <QStringList>
#include <QUndoStack>

#include <memory>
#include <set>

namespace clipboardfuzz {

using namespace oxel;
using namespace oxel::ui;

// The formats an input's first byte chooses among, in this order.
inline QStringList Formats() {
    using namespace common::DragKind;
    // The position in this list is what gives a stored input its meaning, from index 0 for layers
    // to index 10 for text tokens. Inserting or reordering entries would make existing seeds
    // select other formats; a new one belongs at the end.
    return {common::DragMimeType(CompositionLayer),
            common::DragMimeType(CompositionMask),
            common::DragMimeType(CompositionVisualEffect),
            common::DragMimeType(CompositionAudioEffect),
            common::DragMimeType(CompositionForce),
            common::DragMimeType(CompositionDeflector),
            common::DragMimeType(CompositionEmitterSystem),
            common::DragMimeType(CompositionParticleSystem),
            composition::CompositionFreeParticleSystemMimeType(),
            composition::CompositionPropertyMimeType(),
            composition::TextTokensMimeType()};
}

// Text tokens go to the shot's text layer, as while it is edited.
inline bool IsTextFormat(const QString& format) {
    return format == composition::TextTokensMimeType();
}

struct FuzzShot {
    // Links the objects from the inside out: assets, mask, effect and text first, then the layers
    // into the shot, then the model, and last the selection, which looks up rows in that model.
    FuzzShot() {
        common::RegisterDataMetaTypes();
        plugins->Add(plugin);
        document->SetPluginManager(plugins);
        document->SetProject(project);
        project->Assets().AddAsset(plane);
        project->Assets().AddAsset(shot);
        asset->AddMask(mask);
        // The points land at (0,0), (10,5) and (20,10), each created with the ID of the mask's
        // path as its owner.
        for (int i = 0; i < 3; ++i)
            mask->EditPath([&](auto& path) {
                path.Points().Append(
                    project::PathPoint::Create(float(10 * i), float(5 * i), mask->Path().ID()));
            });
        // Read only after the points are in. Both key frames get this same value, so the path is
        // animated without changing shape.
        const project::PropertyValue path = mask->Animation().StaticValue(project::keys::kMotionPath);
        mask->Animation().AddKeyFrame(project::keys::kMotionPath, project::KeyFrame(0, path));
        mask->Animation().AddKeyFrame(project::keys::kMotionPath, project::KeyFrame(1000, path));
        asset->AddEffect(effect);
        // Opacity runs from 20 to 80 over two key frames, which State() reports as a count of 2
        // for this layer.
        asset->Animation().AddKeyFrame(project::keys::kOpacity, project::KeyFrame(0, 20.0f));
        asset->Animation().AddKeyFrame(project::keys::kOpacity, project::KeyFrame(400, 80.0f));
        // The layer was created from the base pointer; the selection below and State() need the
        // concrete particle type and dereference it without a check.
        particles = std::dynamic_pointer_cast<pyrel::Particle3DEffect>(effect3D);
        const project::TextLayer::FormatPtr format =
            text->TextFormat(L"Sans", L"Sans", 12, {1, 1, 1, 1}, {0, 0, 0, 1}, 0.0f, 0.0f, -1.0f);
        // The paragraph token comes first and the characters follow, which State() writes as
        // "#ab". Both characters share one format object, so they count as one format.
        text->AppendToken(project::TextLayer::CreateParagraphToken(project::TextLayer::Left, kcore::KtID()));
        for (const wchar_t c : std::wstring(L"ab"))
            text->AppendToken(
                project::TextLayer::CreateCharToken(static_cast<unsigned short>(c), format, kcore::KtID()));
        // Puts the cursor behind the "b", the last token, before editing is switched on.
        text->SetCursorPosition(text->Text().Last(), project::TextLayer::AfterToken);
        text->SetEditingMode(true);
        // The explicit conversions give the braced list a single element type; particleLayer
        // already has it. Each layer learns its parent before the shot takes it.
        for (const project::LayerPtr& layer :
             {project::LayerPtr(asset), project::LayerPtr(grade), particleLayer, project::LayerPtr(text)}) {
            layer->SetParentComposition(shot);
            shot->AddLayer(layer);
        }
        // The effect refers to its layer and shot by ID, not by pointer.
        effect->SetParent(asset->ID(), shot->ID());
        // The layers, masks and key frames have to be in place by now, because the property rows
        // looked up below come from this model.
        model->Initialize();
        shot->SetCurrentTimeIndicator(10);
        common::CommonModel::SelectionByType selection;
        selection[common::DataTypeAssetLayer] = {asset->ID()};
        selection[common::DataTypeGradeLayer] = {grade->ID()};
        selection[common::DataType3DEffectLayer] = {particleLayer->ID()};
        selection[common::DataTypeEmitterSystem] = {particles->EmitterSystems().Front()->ID()};
        // Rows are selected by the ID of the model's own item, not by that of the layer or mask
        // they describe. Each lookup must succeed, since its result is dereferenced at once.
        selection[common::DataTypePropertyRow] = {
            model->PropertyItem(asset->ID(), project::keys::kOpacity)->ObjectID(),
            model->PropertyItem(mask->ID(), project::keys::kMotionPath)->ObjectID(),
            model->PropertyItem(grade->ID(), project::keys::kOpacity)->ObjectID()};
        model->Select(selection, common::DataTypeNone, kcore::KtID());
        // Starts the undo history empty, so undoing afterwards cannot reach back into the
        // construction of the shot.
        common::CommandProcessor::Instance().GetUndoStack()->clear();
    }
    // This body runs before any member is destroyed. The undo stack outlives the shot, so commands
    // left by a paste are dropped while the objects they may refer to still exist.
    ~FuzzShot() {
        common::CommandProcessor::Instance().GetUndoStack()->clear();
        document->SetProject(nullptr);
    }
    // A copy would share every object through its shared pointers, and its destructor would clear
    // the project from the document both use.
    FuzzShot(const FuzzShot&) = delete;
    FuzzShot& operator=(const FuzzShot&) = delete;

    // Members are initialized in declaration order and several build on earlier ones: plugin
    // before effect, plane before asset, effect3D before particleLayer. Keep that order when
    // adding to them.
    std::shared_ptr<common::OxelDocument> document = std::make_shared<common::OxelDocument>(nullptr);
    std::shared_ptr<project::testsupport::FakePluginManager> plugins =
        std::make_shared<project::testsupport::FakePluginManager>();
    // The seeds name the plug-in: its identifier stays the same from run to run.
    std::shared_ptr<project::testsupport::FakePlugin> plugin = [] {
        auto fake = std::make_shared<project::testsupport::FakePlugin>();
        fake->id = kcore::KtID(std::string("5d1c0b2e-7f3a-4c69-9e21-0a8b4f6d3c17"));
        return fake;
    }();
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::SolidAssetPtr plane =
        project::SolidAsset::Create(L"Plane", {1.0f, 0.0f, 0.0f, 1.0f}, 64, 64, project::PAR_Square);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 250);
    project::AssetLayerPtr asset = project::AssetLayer::Create(plane);
    project::MaskPtr mask = project::Mask::Create(L"Mask");
    project::EffectInstancePtr effect = project::EffectInstance::Create(plugin);
    project::GradeLayerPtr grade = project::GradeLayer::Create(L"Grade", 64, 64);
    project::Effect3DPtr effect3D = pyrel::Particle3DEffect::Create(pyrel::EmitterShape::Point);
    // Null until the constructor body fills it from effect3D; both then point to the same object.
    std::shared_ptr<pyrel::Particle3DEffect> particles;
    project::LayerPtr particleLayer = project::Effect3DLayer::Create(effect3D, L"Particles");
    project::TextLayerPtr text = project::TextLayer::Create(L"Text", 64, 64);
    // Declared last because it takes the document and the shot; it is therefore also destroyed
    // first.
    composition::CompositionModelPtr model = std::make_shared<composition::CompositionModel>(document, shot);
};

// What a paste may change in the shot, as text.
inline QString State(const FuzzShot& s) {
    const auto id = [](const kcore::KtID& id) { return QString::fromStdString(id.ToStdString()); };
    QString text;
    // Each layer gets its own line with ID, frame range and parent, in the shot's order, so
    // adding, removing, moving or reparenting a layer changes the string.
    for (const project::LayerPtr& layer : s.shot->Layers()) {
        text += QStringLiteral("\n%1 %2-%3 %4")
                    .arg(id(layer->ID()))
                    .arg(layer->StartFrame())
                    .arg(layer->EndFrame())
                    .arg(id(layer->ParentLayerID()));
        // Only these two kinds list masks, effects and opacity here. The fixture's particle and
        // text layers have their contents written further down.
        if (layer->Type() == project::LayerType::AssetLayer ||
            layer->Type() == project::LayerType::GradeLayer) {
            // Key frames are counted, not written out: the mask as built ends in ":2", and a new
            // value on an existing key would not show.
            for (const project::MaskPtr& mask : common::DataUtilities::GetLayerMasks(layer))
                text += QStringLiteral(" m%1:%2")
                            .arg(id(mask->ID()))
                            .arg(mask->Animation().KeyFrames(project::keys::kMotionPath).Count());
            for (const project::EffectInstancePtr& effect : common::DataUtilities::GetLayerEffects(layer))
                text += QStringLiteral(" e") + id(effect->ID());
            // boost::get throws if the stored value is not a float, so opacity must keep that
            // type.
            text += QStringLiteral(" opacity %1/%2")
                        .arg(layer->Animation().KeyFrames(project::keys::kOpacity).Count())
                        .arg(boost::get<float>(layer->Animation().StaticValue(project::keys::kOpacity)));
        }
    }
    // Read from the fixture's own particle effect; another particle layer in the shot shows only
    // through its layer line.
    text += QStringLiteral("\nforces %1 deflectors %2")
                .arg(s.particles->Forces().Count())
                .arg(s.particles->Deflectors().Count());
    for (const pyrel::EmitterSystemPtr& system : s.particles->EmitterSystems())
        text += QStringLiteral(" emitter %1/%2/%3")
                    .arg(id(system->ID()))
                    .arg(system->ParticleSystems().Count())
                    .arg(system->FreeEmitters().Count());
    text += QStringLiteral("\ntext ");
    // Follows the token chain to its null end, writing "#" for a paragraph and the character
    // itself for any other token.
    for (project::TextLayer::TokenPtr t = s.text->Text().First(); t; t = t->Next())
        text +=
            t->Type() == project::TextLayer::Paragraph ? QStringLiteral("#") : QString(QChar(t->Character()));
    // The formats the characters use, as the layer writes them: its table may also hold entries that
    // no character uses (an undone paste leaves the format it brought), which it never writes.
    std::set<kcore::KtID> formats;
    // The set counts each format ID once, however many characters use it; characters without a
    // format are skipped.
    for (project::TextLayer::TokenPtr t = s.text->Text().First(); t; t = t->Next())
        if (t->Type() == project::TextLayer::Character && t->Format())
            formats.insert(t->Format()->ID);
    text += QStringLiteral(" formats %1").arg(formats.size());
    // Writes one entry per point of the fixture's mask, so a change in the number of points shows
    // as well as a change in their position keys.
    for (const project::PathPointPtr& point : s.mask->PathPoints())
        text +=
            QStringLiteral(" point %1").arg(point->Animation().KeyFrames(project::keys::kPosition).Count());
    return text;
}

} // namespace clipboardfuzz

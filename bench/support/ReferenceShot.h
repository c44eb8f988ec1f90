/*
 * Builds one fixed scene in a single constructor and leaves its project, composition, layers and
 * settings in public members for a benchmark to use. Every layer passes through one helper that
 * ties it to its composition, gives it its frame range, stacks it and lists it. The particles come
 * from an effect that replays a list filled during construction, so its answer does not depend on
 * the frame asked for. Their texture is a file in the shot's folder, which is created first and
 * deleted by the destructor, so the paths held by the particles lead nowhere once the shot is
 * gone.
 */
#pragma once
// The reference shot of the scene and composition benchmarks: a 1920 x 1080, 25 fps composition of
// 40 solid layers (5 of them 3D planes), a camera, two lights, a text and a grade layer, a nested
// "3D Unrolled" composition of 3 planes and a 3D effect handing out 1,000 textured particles (two
// blends). Files go to a private temporary folder removed with the shot.

#include <core/RenderSettings.h>

#include <project/Abstract3DEffect.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/GradeLayer.h>
#include <project/LightLayer.h>
#include <project/ParticleLayer.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace benchsupport {

using namespace oxel::project;
using kcore::matl::KtPoint3_32f;
using oxel::glaro::lib::RenderSettings;
namespace fs = std::filesystem;

// Hands out the same records at every frame, as a settled simulation would.
class RecordedEffect : public Abstract3DEffect {
public:
    RecordedEffect() : id_(kcore::KtID::Generate()), properties_(PropertyManager::Create()) {}
    Effect3DPtr Clone() const override { return std::make_shared<RecordedEffect>(); }
    const kcore::KtID& ID() const override { return id_; }
    const kcore::KtID& EffectID() const override { return id_; }
    const kcore::KtID& ParentLayerID() const override { return parent_; }
    void SetParentLayerID(const kcore::KtID& layer) override { parent_ = layer; }
    void ClearParentLayerID() override { parent_ = kcore::KtID(); }
    void GetParticleLayers(const ProjectPtr&, const CompositionAssetPtr&,
                           const std::shared_ptr<Effect3DLayer>&, int, int, int,
                           std::vector<ParticleLayerPtr>& output) override {
        // Replaces whatever the caller's vector held. Only the pointers are copied, so each call
        // hands out the same particle objects, and a change made to one shows at every later
        // frame.
        output = records;
    }
    void GetParticleLayers(const ProjectPtr&, const CompositionAssetPtr&,
                           const std::shared_ptr<Effect3DLayer>&, int,
                           std::vector<ParticleLayerPtr>& output) override {
        output = records;
    }
    void DataChanged() override {}
    PropertyManager& Animation() override { return *properties_; }
    const PropertyManager& Animation() const override { return *properties_; }
    std::wstring Serialize(const ProjectTextureImageCache&) const override { return {}; }

    // To be filled before the first frame is asked for; while empty, both overloads hand out no
    // particles.
    std::vector<ParticleLayerPtr> records;

private:
    void Serialize(void*, void*, const ProjectTextureImageCache&) const override {}
    kcore::KtID id_, parent_;
    PropertyManagerPtr properties_;
};

struct Shot {
    fs::path folder;
    std::shared_ptr<Project> project = std::make_shared<Project>();
    CompositionAssetPtr composition;
    std::vector<LayerPtr> layers; // every layer walked, nested ones included
    std::shared_ptr<RenderSettings> settings = std::make_shared<RenderSettings>();

    CompositionAssetPtr NewComposition(const wchar_t* name, int width, int height) {
        auto c = CompositionAsset::Create(name, AudioVideoSettings::Preset_None, 100);
        c->Settings().SetWidth(width);
        c->Settings().SetHeight(height);
        c->Settings().SetFrameRate(25);
        project->Assets().AddAsset(c);
        return c;
    }
    // Returns the layer in its own type, so that a caller can go on to set its dimensions or
    // animation in the same expression.
    template <typename Layer>
    std::shared_ptr<Layer> Place(std::shared_ptr<Layer> layer, const CompositionAssetPtr& c) {
        layer->SetParentComposition(c);
        layer->SetStartFrame(0);
        layer->SetEndFrame(100);
        // On top of the layers placed before it, as the program adds a layer: the text and the grade
        // lie over the solids, and the grade grades them.
        c->InsertLayer(0, layer);
        // Kept in the order of placing, the reverse of the stacking within a composition: the
        // camera is first here, and the particles' layer last.
        layers.push_back(layer);
        return layer;
    }

    Shot() {
        // The process number keeps benchmarks running side by side apart; it does not tell two
        // shots of one process apart.
        folder = fs::temp_directory_path() / ("lorvex-bench-scene-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        composition = NewComposition(L"Shot", 1920, 1080);
        // One asset serves all 43 solid layers, the 40 here and the 3 in the nested composition.
        auto solid = SolidAsset::Create(L"Solid", {0.5f, 0.2f, 0.1f, 1}, 640, 360, PAR_Square);
        project->Assets().AddAsset(solid);
        Place(CameraLayer::Create(L"Camera", 0, 1080, 1000, 0), composition);
        for (int i = 0; i < 2; ++i)
            Place(LightLayer::Create(L"Light", LightLayer::Point), composition)
                ->Animation()
                .SetStaticValue("position", KtPoint3_32f(float(i * 500), -200, -300));
        for (int i = 0; i < 40; ++i) {
            auto layer = Place(AssetLayer::Create(solid), composition);
            // True for i = 0, 8, 16, 24 and 32, which gives the five planes. Each lies further
            // along x and at a lower z than the last: i = 8 sits at (160, 0, -240), i = 32 at
            // (640, 0, -960).
            if (i % 8 == 0) {
                layer->SetDimensions(LayerDimensions::Plane3D);
                layer->Animation().SetStaticValue("position", KtPoint3_32f(float(i * 20), 0, float(-i * 30)));
            }
        }
        Place(TextLayer::Create(L"Text", 400, 80), composition);
        Place(GradeLayer::Create(L"Grade", 1920, 1080), composition);

        auto nested = NewComposition(L"Nested", 800, 600);
        for (int i = 0; i < 3; ++i) {
            auto layer = Place(AssetLayer::Create(solid), nested);
            layer->SetDimensions(LayerDimensions::Plane3D);
            layer->Animation().SetStaticValue("position", KtPoint3_32f(0, 0, float(i * 100)));
        }
        Place(AssetLayer::Create(nested), composition)->SetDimensions(LayerDimensions::Unrolled3D);

        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(QColor(255, 255, 255, 128));
        const fs::path texture = folder / "spark.png";
        image.save(QString::fromStdString(texture.string()), "PNG");
        auto effect = std::make_shared<RecordedEffect>();
        for (int i = 0; i < 1000; ++i) {
            auto p = std::make_shared<ParticleLayer>();
            // Even and odd particles form two systems of 500, each with its own blend, matching
            // the system count below. Serial counts within a system, so the pair of numbers is
            // unique: i = 6 gives 1 and 4, i = 7 gives 2 and 4.
            p->ID.RenderID = 1 + i % 2;
            p->ID.Serial = std::uint64_t(i / 2 + 1);
            p->RenderedSystemCount = 2;
            p->TexturePath = texture.wstring();
            p->Blend = i % 2 == 0 ? 0 : 4;
            p->TextureElementWidth = 16;
            p->TextureElementHeight = 16;
            p->TextureCoordinateMax = {1, 1};
            p->Scale = 1;
            p->Color = {1, 0.8f, 0.5f, 1};
            // A grid of 40 columns and 25 rows, 10 apart, with z stepping through seven depths
            // from 0 to 120: i = 85 lands at (50, 20, 20).
            p->Position = {float(i % 40) * 10, float(i / 40) * 10, float(i % 7) * 20};
            effect->records.push_back(p);
        }
        Place(Effect3DLayer::Create(effect, L"Particles"), composition);
    }
    ~Shot() {
        // With an error code given, a failed removal is reported there instead of thrown, since an
        // exception leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

} // namespace benchsupport

#pragma once
// Hand-built projects for the scene-building suites: a 25 fps composition to place layers in, a 3D
// effect that hands out given particle records and remembers how it was asked, and the look-ups
// that read a built primitive tree back.

#include <core/RenderSettings.h>
#include <geometry/PrimitiveTree.h>
#include <geometry/TriangleListRoles.h>

#include <project/Abstract3DEffect.h>
#include <project/AbstractLayer.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/ParticleLayer.h>
#include <project/Project.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace scenetest {

using namespace oxel::glaro::lib;
using namespace oxel::project;
using kcore::KtID;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

// A 3D effect whose particles are the records a test gives it.
class FakeEffect : public Abstract3DEffect {
public:
    struct Call {
        int first, last, frame;
        bool span;
    };

    FakeEffect() : id_(KtID::Generate()), properties_(PropertyManager::Create()) {}
    Effect3DPtr Clone() const override { return std::make_shared<FakeEffect>(); }
    const KtID& ID() const override { return id_; }
    const KtID& EffectID() const override { return kind; }
    const KtID& ParentLayerID() const override { return parent_; }
    void SetParentLayerID(const KtID& layer) override { parent_ = layer; }
    void ClearParentLayerID() override { parent_ = KtID(); }
    void GetParticleLayers(const ProjectPtr&, const CompositionAssetPtr&,
                           const std::shared_ptr<Effect3DLayer>&, int first, int last, int frame,
                           std::vector<ParticleLayerPtr>& output) override {
        calls.push_back({first, last, frame, true});
        output = records;
    }
    void GetParticleLayers(const ProjectPtr&, const CompositionAssetPtr&,
                           const std::shared_ptr<Effect3DLayer>&, int frame,
                           std::vector<ParticleLayerPtr>& output) override {
        calls.push_back({0, 0, frame, false});
        output = records;
    }
    void DataChanged() override {}
    PropertyManager& Animation() override { return *properties_; }
    const PropertyManager& Animation() const override { return *properties_; }
    std::wstring Serialize(const ProjectTextureImageCache&) const override { return {}; }

    KtID kind = KtID::Generate();
    std::vector<ParticleLayerPtr> records;
    std::vector<Call> calls;

private:
    void Serialize(void*, void*, const ProjectTextureImageCache&) const override {}

    KtID id_;
    KtID parent_;
    PropertyManagerPtr properties_;
};

// A particle of system `system` with running number `serial`, out of `count` systems.
inline ParticleLayerPtr Particle(std::uint64_t system, std::uint64_t serial, std::uint64_t count = 1) {
    auto p = std::make_shared<ParticleLayer>();
    p->ID.RenderID = system;
    p->ID.Serial = serial;
    p->RenderedSystemCount = count;
    p->Scale = 1.0f;
    p->MotionBlurScale = 1.0f;
    p->Color = {1, 1, 1, 1};
    p->TextureElementWidth = 8;
    p->TextureElementHeight = 6;
    p->TextureCoordinateMax = {1, 1};
    p->Billboard = 0;
    return p;
}

// A project with one 320 x 240, 25 fps composition of 100 frames; files go to a private folder.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("lorvex-scene-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        project = std::make_shared<Project>();
        composition = NewComposition(L"Shot", 320, 240);
        settings = std::make_shared<RenderSettings>();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    CompositionAssetPtr NewComposition(const std::wstring& name, int width, int height, int frames = 100,
                                       double rate = 25.0) {
        auto c = CompositionAsset::Create(name, AudioVideoSettings::Preset_None, frames);
        c->Settings().SetWidth(width);
        c->Settings().SetHeight(height);
        c->Settings().SetFrameRate(rate);
        project->Assets().AddAsset(c);
        return c;
    }
    void AddAsset(const AssetPtr& asset) { project->Assets().AddAsset(asset); }
    template <typename Layer>
    std::shared_ptr<Layer> Place(const std::shared_ptr<Layer>& layer, int start = 0, int end = 100,
                                 const CompositionAssetPtr& into = nullptr) {
        const CompositionAssetPtr& c = into ? into : composition;
        layer->SetParentComposition(c);
        layer->SetStartFrame(start);
        layer->SetEndFrame(end);
        // On top of the stack (index 0), as the program puts a new layer.
        c->InsertLayer(0, layer);
        return layer;
    }
    // A PNG of that size and colour in the test's folder.
    std::wstring Png(const std::string& name, int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(QColor(10, 20, 30, 255));
        const auto path = folder / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path.wstring();
    }

    std::filesystem::path folder;
    std::shared_ptr<Project> project;
    CompositionAssetPtr composition;
    std::shared_ptr<RenderSettings> settings;
};

// Every list the tree holds, each once: flat nodes' lists, the partitions' splitters and side and
// coplanar lists (both sets, every depth) and the sorted lists.
inline std::vector<TriangleListPtr> AllLists(const PrimitiveTree& tree) {
    std::vector<TriangleListPtr> out;
    std::set<const TriangleList*> seen;
    const auto add = [&](const TriangleListPtr& list) {
        if (list && seen.insert(list.get()).second)
            out.push_back(list);
    };
    std::function<void(const PrimitiveTreeNode3D&)> walk = [&](const PrimitiveTreeNode3D& node) {
        add(node.splitter);
        for (const auto* lists : {&node.frontList, &node.backList, &node.coplanarList, &node.secondFrontList,
                                  &node.secondBackList, &node.secondCoplanarList})
            for (const TriangleListPtr& list : *lists)
                add(list);
        if (node.frontChild)
            walk(*node.frontChild);
        if (node.backChild)
            walk(*node.backChild);
    };
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        if (tree.nodes[i]->Is3D())
            walk(static_cast<const PrimitiveTreeNode3D&>(*tree.nodes[i]));
        else
            for (const TriangleListPtr& list : static_cast<const PrimitiveTreeNode2D&>(*tree.nodes[i]).lists)
                add(list);
        if (i < tree.nodeSortedLists.size())
            for (const TriangleListPtr& list : tree.nodeSortedLists[i])
                add(list);
    }
    return out;
}

// The lists of one owner, in the order AllLists gives them.
inline std::vector<TriangleListPtr> ListsOf(const PrimitiveTree& tree, const KtID& owner) {
    std::vector<TriangleListPtr> out;
    for (const TriangleListPtr& list : AllLists(tree))
        if (list->OwnerID() == owner)
            out.push_back(list);
    return out;
}

inline std::size_t LightCount(const PrimitiveTree& tree) {
    std::size_t n = 0;
    for (const auto& lights : tree.nodeLights)
        n += lights.size();
    return n;
}

} // namespace scenetest

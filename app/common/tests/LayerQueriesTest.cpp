// Spans, sizes and filters of composition layers.

#include <model/LayerQueries.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/GradeLayer.h>
#include <project/PointLayer.h>
#include <project/Project.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace oxel::ui::common;
using namespace oxel;

namespace {

// Covers the queries that answer a question about layers or pick some of them out of a list, using
// a small project with one solid and one composition. Layers that rest on an asset are looked up
// in the project's asset list, so the tests pass that list along with the layer. A kind of layer
// that a query cannot answer for raises std::domain_error. DomainError turns that into its
// message, or into "no error" when nothing is thrown; other exceptions pass through and fail the
// test.
template <typename Call> std::string DomainError(Call&& call) {
    try {
        call();
    } catch (const std::domain_error& error) {
        return error.what();
    }
    return "no error";
}

project::LayerPtr PointAt(int start, int end) {
    project::LayerPtr layer = project::PointLayer::Create(L"P");
    layer->SetEndFrame(end);
    layer->SetStartFrame(start);
    return layer;
}

struct Fixture {
    Fixture() {
        // The members below are initialised before this body runs, so both assets exist when they
        // are appended. Without this step their layers would count as orphans.
        project->Assets().Mutate([&](project::AssetPtrList& list) {
            list.Append(solid);
            list.Append(shot);
        });
    }
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::SolidAssetPtr solid =
        project::SolidAsset::Create(L"Plane", {1.0f, 0.0f, 0.0f, 1.0f}, 320, 240, project::PAR_Square);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_HD720_25, 100);
};

TEST(LayerQueries, SpansOfLists) {
    EXPECT_EQ(EarliestLayerStart({}), 0);
    EXPECT_EQ(LatestLayerEnd({}), 0);
    EXPECT_EQ(EarliestLayerStart({PointAt(5, 10), PointAt(-1, 10), PointAt(3, 10)}), -1);
    // Both ends are negative on purpose: a maximum that began at 0 would answer 0 here and not -1.
    EXPECT_EQ(LatestLayerEnd({PointAt(-10, -1), PointAt(-10, -5)}), -1);
}

TEST(LayerQueries, SizesShapesAndOfflineByLayerKind) {
    Fixture f;
    const project::AssetList& assets = f.project->Assets();
    const project::LayerPtr overSolid = project::AssetLayer::Create(f.solid);
    EXPECT_EQ(LayerWidth(overSolid, assets), 320);
    EXPECT_EQ(LayerHeight(overSolid, assets), 240);
    EXPECT_FALSE(IsLayerOffline(overSolid, assets));
    const project::LayerPtr grade = project::GradeLayer::Create(L"G", 64, 48);
    EXPECT_EQ(LayerWidth(grade, assets), 64);
    EXPECT_EQ(LayerHeight(grade, assets), 48);
    EXPECT_DOUBLE_EQ(LayerPixelAspectRatio(grade, assets), 1.0);
    const project::TextLayerPtr text = project::TextLayer::Create(L"T", 100, 50);
    // The width comes from the text's bounds and not from the 100 given at creation: 49.7 - (-50)
    // = 99.7, cut down to 99 and not rounded up.
    text->SetMinX(-50.0f);
    text->SetMaxX(49.7f);
    EXPECT_EQ(LayerWidth(text, assets), 99);

    const project::LayerPtr camera = project::CameraLayer::Create(L"C", 0.0f, 1000.0f, 1000.0f, 10.0f);
    EXPECT_EQ(DomainError([&] { LayerWidth(camera, assets); }), "Invalid layer type");
    EXPECT_EQ(DomainError([&] { LayerHeight(camera, assets); }), "Invalid layer type");
    // A point layer has no asset that could be offline, so the question itself is an error and not
    // answered with false.
    EXPECT_EQ(DomainError([&] { IsLayerOffline(PointAt(0, 1), assets); }), "Invalid layer type");

    // An asset that left the project: no size, offline, square pixels.
    const project::LayerPtr orphan = project::AssetLayer::Create(
        project::SolidAsset::Create(L"Gone", {0.0f, 0.0f, 0.0f, 1.0f}, 10, 10, project::PAR_Square));
    EXPECT_EQ(LayerWidth(orphan, assets), 0);
    EXPECT_EQ(LayerHeight(orphan, assets), 0);
    EXPECT_TRUE(IsLayerOffline(orphan, assets));
    EXPECT_DOUBLE_EQ(LayerPixelAspectRatio(orphan, assets), 1.0);
}

TEST(LayerQueries, FiltersKeepTheInputOrder) {
    Fixture f;
    const project::LayerPtr a = project::AssetLayer::Create(f.solid);
    const project::LayerPtr b = project::AssetLayer::Create(f.shot);
    const project::LayerPtr c = project::AssetLayer::Create(f.solid);
    const project::LayerPtr point = PointAt(0, 1);
    const QList<project::LayerPtr> all{a, point, b, c};
    // The point layer has no asset and drops out of the asset filter without an error.
    EXPECT_EQ(FilterLayersByAssetType(all, {project::AssetType::SolidAsset}),
              (QList<project::LayerPtr>{a, c}));
    EXPECT_EQ(FilterLayersByType(all, {project::LayerType::PointLayer}), QList<project::LayerPtr>{point});
    c->SetParentLayer(a->ID());
    // The filter returns the children of the given parents; the parent itself is not part of the
    // result.
    EXPECT_EQ(FilterLayersByParent(all, {a->ID()}), QList<project::LayerPtr>{c});
    b->SetDimensions(project::LayerDimensions::Plane3D);
    EXPECT_EQ(FilterLayersByDimensions(all, {project::LayerDimensions::Plane3D}),
              QList<project::LayerPtr>{b});
    // The four layers still share their initial blend mode, so the filter must let the whole list
    // through, point layer included.
    EXPECT_EQ(FilterLayersByBlendMode(all, {a->BlendMode()}).size(), 4);
}

} // namespace

// The particle entries of a 3D effect layer (materials by texture and blend, the default and preview
// materials, motion samples, texture environments, draw orders across systems) and the collider
// masks that hide them.

#include "SceneTestSupport.h"

#include <materials/ImageLayerMaterial.h>
#include <materials/ParticleLayerMaterials.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/Mask3D.h>
#include <scene/ParticleEntries.h>

#include <project/AbstractExpressionEngine.h>
#include <project/AssetLayer.h>
#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/SolidAsset.h>
#include <pyrel/Collider.h>
#include <pyrel/Deflector.h>
#include <pyrel/Force.h>
#include <pyrel/ForceStrategy.h>

#include <boost/variant/get.hpp>

using namespace scenetest;

namespace {

// One effect layer's context, as the composition walk makes it, around a fresh tree.
class ParticleEntries : public SceneTest {
protected:
    // Builds the plain case each test then bends: frame 10 at 25 frames a second, one layer sample
    // and one particle sample, so an entry gets a single matrix and no blur. The tree, the
    // materials and the properties are new for every test, so nothing placed by one test shows in
    // another.
    void SetUp() override {
        SceneTest::SetUp();
        effect = std::make_shared<FakeEffect>();
        layer = Place(Effect3DLayer::Create(effect, L"Particles"));
        context.layer = layer;
        context.project = project;
        context.composition = composition;
        context.frameRate = 25.0;
        context.frame = 10;
        context.tree = std::make_shared<PrimitiveTree>();
        context.defaultMaterial = std::make_shared<DefaultParticleLayerMaterial>(0);
        context.previewMaterial = std::make_shared<PreviewParticleLayerMaterial>(0);
        // A shift that differs on each axis, so a placement that leaves out the layer's sample
        // cannot pass for a correct one.
        context.layerSamples = {KtMatrix44_32f::Translation(5, 6, 7)};
        context.particleSamples = {KtMatrix44_32f()};
        context.renderSettings = settings;
        context.properties = std::make_shared<MaterialProperties>();
        // The context holds the address of the fixture's table, so a test that rebuilds `offsets`
        // afterwards changes the numbering that Add uses without touching the context again.
        context.offsets = &offsets;
        context.systemCount = 2;
        // One entry more than there are systems. With all of them zero, both systems number from
        // the same base until a test rebuilds the table.
        offsets = {0, 0, 0};
    }
    // Answers null when the record is left out, so a test asserts the list before it reads from
    // it.
    TriangleListPtr Add(const ParticleLayerPtr& particle) { return AddParticleEntry(context, particle); }

    std::shared_ptr<FakeEffect> effect;
    Effect3DLayerPtr layer;
    ParticleContext context;
    // Entry s - 1 is the order where system s starts and the last entry is the total: {0, 4, 7}
    // puts system 1 at 1 to 4 and system 2 at 5 to 7.
    std::vector<std::uint64_t> offsets;
};

} // namespace

TEST_F(ParticleEntries, TextureMaterialsAreSharedByPathAndBlend) {
    // The image is 16 by 8 while the quad expected below is 8 by 6, so a quad sized from the image
    // would fail.
    const std::wstring path = Png("spark.png", 16, 8);
    auto p1 = Particle(1, 1), p2 = Particle(1, 2), p3 = Particle(1, 3);
    for (auto& p : {p1, p2, p3})
        p->TexturePath = path;
    // Only the blend of the third particle differs, and it is set before Add because the entry's
    // material is chosen there.
    p3->Blend = static_cast<std::int32_t>(Blend::Screen);
    const auto l1 = Add(p1), l2 = Add(p2), l3 = Add(p3);
    ASSERT_TRUE(l1 && l2 && l3);
    EXPECT_TRUE(std::dynamic_pointer_cast<ImageLayerMaterial>(MaterialPtrOf(*l1)));
    EXPECT_EQ(MaterialPtrOf(*l1), MaterialPtrOf(*l2));
    EXPECT_NE(MaterialPtrOf(*l3), MaterialPtrOf(*l1));
    // One path makes one cache entry, however many materials it serves. The entry lists them in
    // the order they were first needed: the second particle finds the first one's and adds
    // nothing, the third adds its own.
    ASSERT_EQ(context.textureCache.size(), 1u);
    const auto& entry = context.textureCache.at(path);
    EXPECT_EQ(entry.second, (std::vector<AbstractMaterialPtr>{MaterialPtrOf(*l1), MaterialPtrOf(*l3)}));
    EXPECT_EQ(MaterialOf(*l3)->geometryWord, static_cast<std::int32_t>(Blend::Screen));
    EXPECT_EQ(MaterialOf(*l1)->cacheResult, 1);
    // The quad is the particle's texture size; the rectangle its texture coordinates.
    EXPECT_EQ(l1->geometry.coordGenerator->Width(), 8.0f);
    EXPECT_EQ(l1->geometry.coordGenerator->Height(), 6.0f);
}

TEST_F(ParticleEntries, DefaultAndPreviewMaterials) {
    const std::wstring path = Png("spark.png", 16, 8);
    struct Case {
        const char* name;
        bool texture, preview;
        std::int32_t renderMode;
        std::int32_t kind; // of the material drawn
        float width, height;
    };
    // Preview counts only in a viewer (render mode 0): the same particle in an export (1) is drawn
    // with its image. The default and preview materials both use the 32 by 32 quad.
    for (const Case& c : {Case{"no texture", false, false, 0, DefaultParticleMaterialKind, 32, 32},
                          Case{"preview in a viewer", true, true, 0, PreviewParticleMaterialKind, 32, 32},
                          Case{"preview in an export", true, true, 1, ImageMaterialKind, 8, 6},
                          Case{"textured in a viewer", true, false, 0, ImageMaterialKind, 8, 6}}) {
        SCOPED_TRACE(c.name);
        // The cache outlives a case, so without this the last check of the loop would still see
        // the image of an earlier one.
        context.textureCache.clear();
        settings->renderMode = c.renderMode;
        auto p = Particle(1, 1);
        p->TexturePath = c.texture ? path : L"";
        p->Preview = c.preview;
        // Half the width and the lower half of the range, unlike the 0 to 1 of the default quad,
        // which shows that the default quad ignores the particle's own rectangle.
        p->TextureCoordinateMin = {0.25f, 0.5f};
        p->TextureCoordinateMax = {0.75f, 1.0f};
        const auto list = Add(p);
        ASSERT_TRUE(list);
        EXPECT_EQ(MaterialOf(*list)->kind, c.kind);
        EXPECT_EQ(list->geometry.coordGenerator->Width(), c.width);
        EXPECT_EQ(list->geometry.coordGenerator->Height(), c.height);
        // The width alone tells the quads apart here, since the textured cases are 8 wide. A new
        // case with a 32 wide texture would break this shortcut.
        const bool defaultQuad = c.width == 32;
        EXPECT_EQ(p->TextureElementWidth, c.width) << "written back for the default quad";
        const auto& tex = list->geometry.texCoords;
        // Corner 0 carries the minimum of the rectangle and corner 3 the maximum.
        EXPECT_EQ(tex[0],
                  defaultQuad ? kcore::matl::KtPoint2_32f(0, 0) : kcore::matl::KtPoint2_32f(0.25f, 0.5f));
        EXPECT_EQ(tex[3],
                  defaultQuad ? kcore::matl::KtPoint2_32f(1, 1) : kcore::matl::KtPoint2_32f(0.75f, 1.0f));
        // A preview particle in a viewer and a particle without texture make no image.
        EXPECT_EQ(context.textureCache.empty(), c.kind != ImageMaterialKind);
    }
}

TEST_F(ParticleEntries, EnvironmentListValuesAndPlacement) {
    context.opacity = 0.5f;
    // A hidden layer still makes its entry: the list carries the hidden state and the wish to cast
    // shadows, and Add does not drop it.
    context.visible = false;
    context.castShadowsIfDisabled = true;
    auto p = Particle(1, 1);
    p->Color = {1, 0.5f, 0, 0.8f};
    p->ColorMode = 5;
    p->AlphaBoost = 0.25f;
    p->AlignToMotion = 1;
    p->Billboard = 1;
    p->Splittable = true;
    p->Angle = 0.3f;
    p->Position = {10, 20, 30};
    const auto list = Add(p);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->textureEnv->mode, 5);
    // The layer's opacity scales the alpha alone, 0.8 * 0.5 = 0.4, and the colour channels stay as
    // the record has them.
    EXPECT_EQ((std::vector<float>(list->textureEnv->color, list->textureEnv->color + 4)),
              (std::vector<float>{1, 0.5f, 0, 0.4f}));
    EXPECT_EQ(list->textureEnv->percent, 0.25f);
    EXPECT_EQ(list->kind, TriangleList::ParticleKind);
    EXPECT_EQ(SortKind(*list), 1);
    EXPECT_EQ(list->orientUpright, 1);
    EXPECT_EQ(SecondSetFlag(*list), 1);
    EXPECT_TRUE(list->classifyByVertices);
    EXPECT_FALSE(list->visible);
    EXPECT_TRUE(list->castShadowsWhenHidden);
    EXPECT_EQ(list->geometry.rotation, 0.3f);
    EXPECT_EQ(list->OwnerID(), layer->ID());
    // The list points back to the very record it was made from, not to an equal copy.
    EXPECT_EQ(list->instanceSource, p);
    // Placed by the layer's sample times the particle's own transformation.
    const KtMatrix44_32f placed = KtMatrix44_32f::Translation(5, 6, 7) * ParticleLayerTransformation(*p);
    EXPECT_EQ(list->geometry.modelMatrices, std::vector<KtMatrix44_32f>{placed});
    // Corner 3 is the one opposite the origin, and the record has no texture path, hence 32 by 32.
    EXPECT_EQ(Positions(*list)[3],
              kcore::matl::TransformPoint3(placed, KtPoint3_32f(32, 32, 0))); // the default quad
    EXPECT_EQ(context.tree->nodeSortedLists.back(), TriangleListVector{list});
}

TEST_F(ParticleEntries, MotionSamplesAtTheShutterFractions) {
    // The effect was asked for frames 9 to 11 of the composition (the layer starts at 0): 360 to
    // 440 ms. The shutter samples 400 (A), 420 (B) and 410 (start = end).
    context.motionBlurred = true;
    // At 25 frames a second a frame lasts 40 ms, so these times are frames 10, 10.5 and 10.25.
    context.tA = 400;
    context.tB = 420;
    context.tStart = context.tEnd = 410;
    // In the order A, B, then start = end. Each sample has its own shift, so a matrix built from
    // the wrong one is noticed.
    context.layerSamples = {KtMatrix44_32f::Translation(1, 0, 0), KtMatrix44_32f::Translation(2, 0, 0),
                            KtMatrix44_32f::Translation(3, 0, 0)};
    context.particleSamples.assign(3, KtMatrix44_32f());
    auto p = Particle(1, 1);
    // The two positions must differ, or the fraction along the motion would make no difference to
    // the place.
    p->Position = {100, 0, 0};
    p->MotionBlurPosition = {0, 0, 0};
    const auto list = Add(p);
    ASSERT_TRUE(list);
    // t0 = floor(frame 10.25) = frame 10 = 400 ms, t1 = ceil(10.25) = 11 = 440 ms: k = 1 / 40.
    const auto& m = list->geometry.modelMatrices;
    ASSERT_EQ(m.size(), 3u);
    // The fraction is (t - t0) * k: (400 - 400) / 40 = 0 for A, (420 - 400) / 40 = 0.5 for B and
    // (410 - 400) / 40 = 0.25 for the last.
    EXPECT_EQ(m[0], context.layerSamples[0] * ParticleLayerMotionBlurTransformation(*p, 0.0f));
    EXPECT_EQ(m[1], context.layerSamples[1] * ParticleLayerMotionBlurTransformation(*p, 0.5f));
    EXPECT_EQ(m[2], context.layerSamples[2] * ParticleLayerMotionBlurTransformation(*p, 0.25f));
    EXPECT_TRUE(list->perInstance);
}

TEST_F(ParticleEntries, DrawOrdersFollowTheSystemOffsets) {
    // System 1 numbers up to 4, system 2 up to 3.
    const std::vector<ParticleLayerPtr> records = {Particle(1, 2, 2), Particle(2, 1, 2), Particle(1, 4, 2),
                                                   Particle(2, 3, 2)};
    // Too short and holding a stale value: the rebuild has to grow the table and overwrite the
    // first entry as well.
    std::vector<std::uint64_t> table(1, 99);
    RebuildParticleOffsets(records, table);
    EXPECT_EQ(table, (std::vector<std::uint64_t>{0, 4, 7}));
    // The table is never shrunk; the entries past the count are left alone.
    table.resize(5, 77);
    // The third argument is the number of systems, here 1, so two entries are written and the 7 of
    // the earlier rebuild stays.
    RebuildParticleOffsets({Particle(1, 1, 1)}, table);
    EXPECT_EQ(table, (std::vector<std::uint64_t>{0, 1, 7, 77, 77}));

    RebuildParticleOffsets(records, offsets);
    context.counterBase = context.runningMaximum = 100;
    std::vector<std::int32_t> orders;
    for (const auto& p : records)
        orders.push_back(OrderValue(*Add(p)));
    // Base + offset of the system + number: 100 + 0 + 2 = 102, 100 + 4 + 1 = 105, 100 + 0 + 4 =
    // 104, 100 + 4 + 3 = 107. The ranges of the two systems do not overlap, so no order is given
    // twice.
    EXPECT_EQ(orders, (std::vector<std::int32_t>{102, 105, 104, 107}));
    EXPECT_EQ(context.runningMaximum, 107u);

    // A record of a system the effect does not draw is left out, with a line on standard output.
    testing::internal::CaptureStdout();
    // Systems count from 1 to `systemCount`, so both 3 and 0 fall outside. Neither may move the
    // running maximum, which the last check confirms.
    EXPECT_FALSE(Add(Particle(3, 1, 2)));
    EXPECT_FALSE(Add(Particle(0, 1, 2)));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("system 3"), std::string::npos);
    EXPECT_EQ(context.runningMaximum, 107u);
}

TEST_F(ParticleEntries, TheLayerWalkMovesTheCounterPastItsParticles) {
    // Takes out the layer placed by SetUp, so that the orders below come only from the three
    // layers placed here.
    composition->SetLayers({});
    auto solid = SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 40, 30, PAR_Square);
    AddAsset(solid);
    Place(AssetLayer::Create(solid));
    Place(Effect3DLayer::Create(effect, L"Particles"));
    const auto after = Place(AssetLayer::Create(solid));

    effect->records = {};
    auto scene = CompositionLayerMaterial::Create(composition, project, 25.0, 10, 0, settings, 0);
    EXPECT_EQ(OrderValue(*ListsOf(*scene->tree, after->ID()).at(0)), 2) << "no particles: one order";

    // Two records whose highest number is 3: the counter has to move by the highest number, not by
    // how many records there are.
    auto facing = Particle(1, 3);
    facing->Billboard = 1;
    effect->records = {Particle(1, 1), facing};
    scene = CompositionLayerMaterial::Create(composition, project, 25.0, 10, 0, settings, 0);
    EXPECT_EQ(OrderValue(*ListsOf(*scene->tree, after->ID()).at(0)), 5) << "1 + 3, then one more";
    EXPECT_EQ(scene->particleOffsets, (std::vector<std::uint64_t>{0, 3}));

    // The particle that does not face the camera is placed once the walk ends; the other is placed
    // again for every view, never twice.
    const auto node = std::static_pointer_cast<PrimitiveTreeNode3D>(scene->tree->nodes.at(1));
    // The particle may end up in front of the node's plane, in the plane or in a child node, so
    // the three places are added up and the test does not depend on which it is.
    std::size_t firstSet = node->frontList.size() + node->coplanarList.size() + (node->frontChild ? 1 : 0);
    EXPECT_EQ(firstSet, 1u);
    auto camera = std::make_shared<Camera>();
    auto frustum = std::make_shared<PerspectiveViewFrustum>(KtPoint3_32f(0, 0, 500), 0, 0, 0, KtPoint3_32f(),
                                                            0.1f, 10000.0f, 1.5f, 1.0f);
    frustum->UpdateProjection();
    camera->frustum = frustum;
    // The same tree is collected twice with fresh groups. If the facing particle stayed in the
    // tree after the first pass, the second would count 3.
    for (int pass = 0; pass < 2; ++pass) {
        PrimitiveGroups groups;
        scene->tree->CollectPrimitives(camera, true, true, RenderPassType::Draw, groups);
        EXPECT_EQ(groups[1].Count(), 2u) << pass;
    }
}

namespace {

// Negates every bool it evaluates.
class NegatingEngine : public AbstractExpressionEngine {
public:
    void PrepareContext(const std::shared_ptr<CompositionAsset>&, const PropertyValue&) override {}
    bool CheckSyntax(const std::string&, std::wstring*) override { return true; }
    // Ignores the expression's text and flips the value it is handed in place. A value that is not
    // a bool makes boost::get throw.
    bool Evaluate(const std::string&, PropertyValue& value, std::wstring*) override {
        value = !boost::get<bool>(value);
        return true;
    }
};

void SetMask(const oxel::pyrel::ColliderPtr& collider, bool on) {
    collider->Animation().SetStaticValue("mask", on);
}

} // namespace

TEST_F(ParticleEntries, CollidersThatMaskTheParticles) {
    using namespace oxel::pyrel;
    auto d1 = Deflector::Create(Collider::Cuboid), d2 = Deflector::Create(Collider::Layer),
         d3 = Deflector::Create(Collider::Cuboid);
    auto f1 = Force::Create(Collider::Cuboid, ForceStrategy::Directional);
    // A global collider has no "mask" property at all, so the mask has to pass over it rather than
    // read a switch.
    auto global = Force::Create(Collider::Global, ForceStrategy::Directional);
    for (const auto& c : {d1->Shape(), d2->Shape(), f1->Shape()})
        SetMask(c, true);
    SetMask(d3->Shape(), false);
    ASSERT_FALSE(global->Shape()->Animation().HasProperty("mask"));
    const kcore::KtList<DeflectorPtr> deflectors = {d1, d3, d2};
    const kcore::KtList<ForcePtr> forces = {global, f1};

    const KtMatrix44_32f place = KtMatrix44_32f::Translation(10, 0, 0);
    const Mask3D mask(place, deflectors, forces, 40, project, composition);
    EXPECT_TRUE(mask.Invertible());
    EXPECT_EQ(mask.InverseWorld(), KtMatrix44_32f::Translation(-10, 0, 0));
    EXPECT_EQ(mask.time, 40);
    // Deflectors come before forces, each in the order of its list. The one switched off (d3) and
    // the one without a switch (global) leave no gap.
    EXPECT_EQ(mask.colliders, (std::vector<ColliderPtr>{d1->Shape(), d2->Shape(), f1->Shape()}));
    EXPECT_EQ(mask.items.size(), 3u);

    // A flat layer transform: nothing masks.
    const Mask3D flat(KtMatrix44_32f::Scaling(1, 0, 1), deflectors, forces, 40, project, composition);
    EXPECT_FALSE(flat.Invertible());
    EXPECT_EQ(flat.InverseWorld(), KtMatrix44_32f());
    EXPECT_TRUE(flat.colliders.empty());

    // An animated switch is read at the record's time, through the project's expression engine.
    d3->Shape()->Animation().AddKeyFrame("mask", KeyFrame(0, false));
    d3->Shape()->Animation().AddKeyFrame("mask", KeyFrame(1000, true));
    // A bool is held from one key to the next: at 1500 the key at 1000 has set it to true, at 500
    // the false of key 0 still holds.
    EXPECT_EQ(Mask3D(place, {d3}, {}, 1500, project, composition).colliders.size(), 1u);
    EXPECT_EQ(Mask3D(place, {d3}, {}, 500, project, composition).colliders.size(), 0u);
    d3->Shape()->Animation().SetExpression("mask", "!value");
    project->SetExpressionEngine(std::make_shared<NegatingEngine>());
    // The expression gets the animated value and has the last word, so both answers turn round:
    // true at 1500 becomes false, false at 500 becomes true.
    EXPECT_EQ(Mask3D(place, {d3}, {}, 1500, project, composition).colliders.size(), 0u);
    EXPECT_EQ(Mask3D(place, {d3}, {}, 500, project, composition).colliders.size(), 1u);
    // The negating engine throws the same bad_get on a float, so it is removed to leave the
    // switch's own reading as the source of the throw below.
    project->SetExpressionEngine(nullptr);

    // A float is not taken for a switch, even at 1.0: the constructor throws instead of converting
    // it, so the property must hold a bool.
    d1->Shape()->Animation().SetStaticValue("mask", 1.0f);
    EXPECT_THROW(Mask3D(place, {d1}, {}, 0, project, composition), boost::bad_get);
}

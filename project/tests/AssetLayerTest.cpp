/*
 * Exercises the layer that places an asset in a composition: its default properties, what its
 * setters accept, cloning, references to other layers, placement matrices, size after effects and
 * its XML form. The tests build small projects through a shared fixture, act on a layer and
 * compare with values worked out by hand. The serialisation tests write a layer, edit the document
 * tree and read it back, which covers older versions and damaged input. The last test reads one
 * project from four threads to check the caches filled on first use.
 */
#include <project/testing/LayerTestSupport.h>

#include "TestMedia.h"

#include <project/testing/FakeMedia.h>

#include <project/AssetLayer.h>
#include <project/EffectInstance.h>
#include <project/ImageAsset.h>
#include <project/MediaManager.h>
#include <project/PointLayer.h>
#include <project/SolidAsset.h>

#include <QImage>

#include <atomic>
#include <thread>

#include <boost/variant/get.hpp>

using namespace layertest;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtVector3_32f;

namespace {
// Each test gets a fresh fixture, so layers, assets and plugins added in one test are not seen by
// the next.
class AssetLayers : public LayerFixture {
protected:
    std::shared_ptr<AssetLayer> Layer(const AssetPtr& asset) {
        auto layer = Add(AssetLayer::Create(asset));
        layer->SetEndFrame(100);
        return layer;
    }

    // The plugin is entered in the fixture's manager as well as returned, since reading a layer
    // from XML is given that manager to find the plugins of its effects. Tests keep the pointer to
    // look at the logged calls.
    std::shared_ptr<FakePlugin> Plugin(std::vector<std::string> pickers = {},
                                       AbstractPlugin::PluginType type = AbstractPlugin::TypeVideoEffect) {
        auto plugin = std::make_shared<FakePlugin>(type, std::move(pickers));
        plugins->plugins.Append(plugin);
        return plugin;
    }

    // The layer's element after change, read back.
    std::string ReadError(const AssetLayer& layer, const std::function<void(QDomElement&)>& change) {
        QDomDocument doc;
        QDomElement root = Root(doc, layer.Serialize(textureCache));
        change(root);
        return ProjectError([&] { AssetLayer::CreateFromXml(Text(doc), plugins); });
    }
    std::shared_ptr<AssetLayer> ReadChanged(const AssetLayer& layer,
                                            const std::function<void(QDomElement&)>& change) {
        QDomDocument doc;
        QDomElement root = Root(doc, layer.Serialize(textureCache));
        change(root);
        return AssetLayer::CreateFromXml(Text(doc), plugins);
    }
};

QDomElement Properties(QDomElement& root) {
    return root.firstChildElement(QStringLiteral("LayerBase"))
        .firstChildElement(QStringLiteral("PropertyManager"));
}

// A property is stored as an element named after its key, below LayerBase and PropertyManager.
// Removing it imitates a document written before the property existed, or a damaged one. An
// unknown key changes nothing, since Qt then hands back a null element.
void RemoveProperty(QDomElement& root, const char* key) {
    QDomElement manager = Properties(root);
    manager.removeChild(manager.firstChildElement(QString::fromLatin1(key)));
}
} // namespace

// With a sound-only asset the video and audio flags differ, so a mix-up between the two would
// show.
TEST_F(AssetLayers, ANewLayerHasTheSurfacePropertiesAndTheAssetsFacts) {
    auto media = AddAsset(AssetType::MediaAsset, 0, 0, /*video*/ false, /*audio*/ true);
    auto layer = AssetLayer::Create(media);
    const PropertyManager& p = layer->Animation();
    // The comparison includes the order, and there are 22 keys; the version 0 test further down
    // relies on the same total after its upgrade.
    const std::vector<std::string> keys = {
        "anchorPoint",        "position",          "scale",       "scaleLinked", "orientation",
        "rotationX",          "rotationY",         "rotationZ",   "opacity",     "audioLevel",
        "illuminated",        "receiveShadows",    "shadowColor", "castShadows", "castShadowsIfLayerDisabled",
        "billboardedShadows", "billboardedLights", "matAmbient",  "matDiffuse",  "matSpecular",
        "matShininess",       "matEmissiveColor"};
    EXPECT_EQ(p.PropertyNames(), keys);
    for (const char* key : {"scaleLinked", "illuminated", "receiveShadows", "castShadows",
                            "castShadowsIfLayerDisabled", "billboardedShadows", "billboardedLights"})
        EXPECT_FALSE(p.CanAnimate(key)) << key;
    EXPECT_TRUE(p.CanAnimate("opacity"));
    EXPECT_TRUE(p.IsSpatial("anchorPoint"));
    EXPECT_TRUE(p.IsSpatial("position"));
    EXPECT_FALSE(p.IsSpatial("scale"));
    // boost::get throws when the variant holds another type, so these lines check that the value
    // is a float as well as how large it is.
    EXPECT_EQ(boost::get<float>(p.StaticValue("opacity")), 100.0f);
    EXPECT_EQ(boost::get<float>(p.StaticValue("audioLevel")), 0.0f);
    EXPECT_EQ(boost::get<float>(p.StaticValue("matAmbient")), 100.0f);
    EXPECT_EQ(boost::get<float>(p.StaticValue("matDiffuse")), 50.0f);
    EXPECT_EQ(boost::get<float>(p.StaticValue("matSpecular")), 50.0f);
    EXPECT_EQ(boost::get<float>(p.StaticValue("matShininess")), 100.0f);
    EXPECT_EQ(boost::get<KtColorRGBA_32f>(p.StaticValue("shadowColor")), (KtColorRGBA_32f{0, 0, 0, 1}));
    EXPECT_EQ(boost::get<KtColorRGBA_32f>(p.StaticValue("matEmissiveColor")), (KtColorRGBA_32f{0, 0, 0, 1}));

    EXPECT_EQ(layer->Name(), L"fake asset");
    EXPECT_EQ(layer->AssetID(), media->ID());
    EXPECT_EQ(layer->AssetType(), AssetType::MediaAsset);
    EXPECT_EQ(layer->AssetInstanceType(), AbstractAssetInstance::AssetLayerInstance);
    EXPECT_FALSE(layer->HasVideo());
    EXPECT_FALSE(layer->AssetHadVideo());
    EXPECT_TRUE(layer->HasAudio());
    EXPECT_TRUE(layer->AssetHadAudio());
    EXPECT_EQ(layer->Dimensions(), LayerDimensions::Dimensions2D);
    EXPECT_EQ(layer->AssetInstanceStart(), 0);
    EXPECT_THROW(AssetLayer::Create(nullptr), std::invalid_argument);

    // Through the instance interface the layer answers as itself.
    AbstractAssetInstance& instance = *layer;
    EXPECT_EQ(instance.ID(), layer->AbstractLayer::ID());
    EXPECT_EQ(instance.Name(), layer->AbstractLayer::Name());
    // Assigning through the interface copies nothing.
    const auto other = AssetLayer::Create(AddAsset(AssetType::SolidAsset, 1, 1));
    const KtID id = layer->ID();
    // The assignment goes through the base class reference, which could otherwise overwrite the
    // layer's identity with the other's; afterwards both identifiers must be unchanged.
    instance = *other;
    EXPECT_EQ(layer->ID(), id);
    EXPECT_EQ(layer->AssetID(), media->ID());
}

// A refused value is dropped silently and the earlier one stays, so each refusal is checked by
// reading the setting back.
TEST_F(AssetLayers, SettersFollowTheAssetsKind) {
    auto image = Layer(AddAsset(AssetType::ImageAsset, 10, 10));
    auto solid = Layer(AddAsset(AssetType::SolidAsset, 10, 10));
    auto nested = Layer(AddAsset(AssetType::CompositionAsset, 10, 10));
    image->SetDimensions(LayerDimensions::Unrolled3D);
    EXPECT_EQ(image->Dimensions(), LayerDimensions::Dimensions2D);
    image->SetDimensions(LayerDimensions::Plane3D);
    EXPECT_EQ(image->Dimensions(), LayerDimensions::Plane3D);
    nested->SetDimensions(LayerDimensions::Unrolled3D);
    EXPECT_EQ(nested->Dimensions(), LayerDimensions::Unrolled3D);

    solid->SetPromoteLights(true);
    EXPECT_FALSE(solid->PromoteLights());
    // Going back to two dimensions first shows that promoting lights does not need a
    // three-dimensional mode; what differs from the solid above is the kind of asset.
    nested->SetDimensions(LayerDimensions::Dimensions2D);
    nested->SetPromoteLights(true);
    EXPECT_TRUE(nested->PromoteLights());

    image->SetAutoOrientation(AutoOrient::TowardsActiveCameraToo);
    EXPECT_EQ(image->AutoOrientation(), AutoOrient::TowardsActiveCameraToo);
    image->SetAutoOrientation(AutoOrient::TowardsTarget);
    EXPECT_EQ(image->AutoOrientation(), AutoOrient::TowardsActiveCameraToo);
}

TEST_F(AssetLayers, TheLayerRemembersItsAssetAfterTheAssetIsGone) {
    auto asset = AddAsset(AssetType::ImageAsset, 64, 48);
    auto layer = Layer(asset);
    // Counted from frame 0 the layer is one frame long, so its last asset frame is 12 + 1 - 1 =
    // 12: the instance end is inclusive.
    layer->SetEndFrame(1);
    layer->SetAssetInstanceStart(12);
    EXPECT_EQ(layer->AssetInstanceEnd(), 12);
    EXPECT_EQ(layer->Asset(project->Assets()), asset);

    // Facts follow the live asset.
    asset->audio_ = true;
    EXPECT_TRUE(layer->HasAudio());
    project->Assets().RemoveAsset(asset);
    // The test's own pointer must go too, or the asset would live on outside the project. From
    // here the layer answers from what it remembered, including the audio flag raised above.
    asset.reset();
    EXPECT_EQ(layer->Asset(project->Assets()), nullptr);
    EXPECT_EQ(layer->AssetType(), AssetType::ImageAsset);
    EXPECT_TRUE(layer->HasVideo());
    EXPECT_TRUE(layer->HasAudio());
    EXPECT_EQ(layer->AudioFrameRate(project->Assets()), 0.0);
    EXPECT_EQ(layer->OriginAtTime(0, project), KtMatrix44_32f());
}

// The layer carries a tracker, an effect and a mask so that each owned part can be checked for a
// new identifier and for pointing at the copy.
TEST_F(AssetLayers, ACloneRenewsEveryIdentityAndParentsItsPartsToItself) {
    auto plugin = Plugin({"pick"});
    auto layer = Layer(AddAsset(AssetType::SolidAsset, 10, 10));
    layer->AddTracker(Tracker::Create(L"t", {1, 2}, {3, 4}, 16, 48));
    layer->AddEffect(EffectInstance::Create(plugin));
    layer->AddMask(Mask::Create(L"m"));
    layer->SetDimensions(LayerDimensions::Plane3D);
    layer->SetAssetInstanceStart(4);
    const KtID elsewhere = KtID::Generate();
    // The argument names the timeline the copied effects belong to. A null one falls back to the
    // composition the layer is in; the layer's own parent composition is the same in both rounds.
    for (const KtID& argument : {KtID(), elsewhere}) {
        const auto copy = std::dynamic_pointer_cast<AssetLayer>(layer->Clone(argument));
        EXPECT_NE(copy->ID(), layer->ID());
        EXPECT_EQ(copy->ParentCompositionID(), composition->ID());
        EXPECT_EQ(copy->AssetID(), layer->AssetID());
        EXPECT_EQ(copy->AssetInstanceStart(), 4);
        EXPECT_EQ(copy->Dimensions(), LayerDimensions::Plane3D);
        ASSERT_EQ(copy->Trackers().Count(), 1u);
        ASSERT_EQ(copy->Effects().Count(), 1u);
        ASSERT_EQ(copy->Masks().Count(), 1u);
        EXPECT_NE(copy->Trackers()[0]->ID(), layer->Trackers()[0]->ID());
        EXPECT_EQ(copy->Trackers()[0]->ParentLayerID(), copy->ID());
        EXPECT_NE(copy->Effects()[0]->ID(), layer->Effects()[0]->ID());
        EXPECT_EQ(copy->Effects()[0]->ParentID(), copy->ID());
        EXPECT_EQ(copy->Effects()[0]->ParentTimelineID(), argument.IsNull() ? composition->ID() : elsewhere);
        EXPECT_NE(copy->Masks()[0]->ID(), layer->Masks()[0]->ID());
        EXPECT_EQ(copy->Masks()[0]->ParentLayerID(), copy->ID());

        // Writes to the copy must not reach the original, which requires properties and effects to
        // be copied in depth. The original still reads 100 and 1, in the second round too.
        copy->Animation().SetStaticValue("opacity", 10.0f);
        copy->Effects()[0]->Animation().SetStaticValue("amount", 3.0f);
        EXPECT_EQ(boost::get<float>(layer->Animation().StaticValue("opacity")), 100.0f);
        EXPECT_EQ(boost::get<float>(layer->Effects()[0]->Animation().StaticValue("amount")), 1.0f);
    }
}

TEST_F(AssetLayers, AudioFrameRateDependsOnTheAssetsKind) {
    auto nested = CompositionAsset::Create(L"inner", AudioVideoSettings::Preset_None, 10);
    nested->Settings().SetFrameRate(29.97);
    project->Assets().AddAsset(nested);
    EXPECT_EQ(Layer(nested)->AudioFrameRate(project->Assets()), 29.97);
    EXPECT_EQ(Layer(AddAsset(AssetType::MediaAsset, 0, 0, false, true))->AudioFrameRate(project->Assets()),
              30.0);
    EXPECT_EQ(Layer(AddAsset(AssetType::ImageAsset, 5, 5))->AudioFrameRate(project->Assets()), 0.0);
    EXPECT_EQ(Layer(AddAsset(AssetType::SolidAsset, 5, 5))->AudioFrameRate(project->Assets()), 0.0);
}

TEST_F(AssetLayers, PostFilterSizeGrowsEffectByEffect) {
    auto asset = AddAsset(AssetType::ImageAsset, 640, 480);
    auto growing = Plugin();
    // GetRenderGrowth hands these out as left, right, top and bottom, so one pass adds 20 to the
    // width and 10 to the height.
    growing->growth[0] = growing->growth[1] = 10;
    growing->growth[2] = growing->growth[3] = 5;
    auto audio = Plugin({}, AbstractPlugin::TypeAudioEffect);
    EffectInstanceList effects;
    auto disabled = EffectInstance::Create(growing);
    disabled->SetEnabled(false);
    effects.Append(disabled);
    effects.Append(EffectInstance::Create(audio));

    // The offset starts at (9, 9) so that an output left unwritten would be noticed.
    KtPoint2_32f offset(9, 9);
    int width = 0, height = 0;
    AssetLayer::ComputePostFilterDims(asset, effects, 100, 1.5f, false, offset, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(offset, KtPoint2_32f(0, 0));
    // A disabled effect is not even asked for its growth.
    EXPECT_TRUE(growing->calls.empty());

    // Two enabled effects now follow the skipped ones. The width goes 640, 660, 680 and the height
    // 480, 490, 500; the offset adds up the left and top margins, 10 + 10 and 5 + 5.
    effects.Append(EffectInstance::Create(growing));
    effects.Append(EffectInstance::Create(growing));
    AssetLayer::ComputePostFilterDims(asset, effects, 100, 1.5f, false, offset, width, height);
    EXPECT_EQ(width, 680);
    EXPECT_EQ(height, 500);
    EXPECT_EQ(offset, KtPoint2_32f(20, 10));
    ASSERT_EQ(growing->calls.size(), 2u);
    EXPECT_EQ(growing->calls[0].textureWidth, 640);
    EXPECT_EQ(growing->calls[0].aspect, 1.5f);
    EXPECT_EQ(growing->calls[0].time, 100);
    EXPECT_EQ(growing->calls[1].width, 660); // the second effect sees the grown image
    EXPECT_EQ(growing->calls[1].height, 490);
    EXPECT_EQ(growing->calls[1].textureWidth, 660);
    EXPECT_EQ(growing->calls[1].usedHeight, 490);

    // Without an asset the outputs are reset, not left at 680 by 500, and the effects do not add
    // margins to an empty image.
    AssetLayer::ComputePostFilterDims(nullptr, effects, 0, 1.0f, false, offset, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(offset, KtPoint2_32f(0, 0));
}

TEST_F(AssetLayers, ReferencesComeFromTrackersAndEffects) {
    auto layer = Layer(AddAsset(AssetType::SolidAsset, 10, 10));
    auto target = Add(PointLayer::Create(L"target"));
    const std::string targetText = target->ID().ToStdString();
    auto twoPickers = Plugin({"from", "to"});
    auto noPickers = Plugin();
    layer->AddEffect(EffectInstance::Create(twoPickers));
    layer->AddEffect(EffectInstance::Create(noPickers));
    // There is one entry per effect, in effect order, kept even when the plugin has no pickers, so
    // index 1 exists with an empty list.
    const ObjectPropertyLists names = layer->LayerReferencePropertyNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].ObjectID, layer->Effects()[0]->ID());
    EXPECT_EQ(names[0].PropertyNames, (std::vector<std::string>{"from", "to"}));
    EXPECT_TRUE(names[1].PropertyNames.empty());

    auto tracker = Tracker::Create(L"t", {1, 2}, {3, 4}, 16, 48);
    tracker->SetDestinationLayerID(target->ID());
    layer->AddTracker(tracker);
    EXPECT_TRUE(layer->IsLayerReferenced(composition, target->ID()));
    // The tracker is cleared before the effect is pointed at the target, so that each source of
    // references is tested alone.
    tracker->ClearDestinationLayerID();
    EXPECT_FALSE(layer->IsLayerReferenced(composition, target->ID()));
    layer->Effects()[0]->Animation().SetStaticValue("to", target->ID());
    EXPECT_TRUE(layer->IsLayerReferenced(composition, target->ID()));

    tracker->SetDestinationLayerID(target->ID());
    const KtID moved = KtID::Generate();
    layer->ChangeLayerReferences({{targetText, moved.ToStdString()}});
    EXPECT_EQ(tracker->DestinationLayerID(), moved);
    EXPECT_EQ(boost::get<KtID>(layer->Effects()[0]->Animation().StaticValue("to")), moved);
    // The map lists the identifiers that still count as valid, in text form. By now both
    // references hold the moved identifier, which is not a key, so both are cleared.
    layer->ClearInvalidLayerReferences({{targetText, true}});
    EXPECT_TRUE(tracker->DestinationLayerID().IsNull());
    EXPECT_TRUE(boost::get<KtID>(layer->Effects()[0]->Animation().StaticValue("to")).IsNull());
}

TEST_F(AssetLayers, MatricesPlaceTheAssetsPixelsAroundTheAnchor) {
    auto square = Layer(AddAsset(AssetType::MediaAsset, 1920, 1080));
    ExpectMatrixNear(square->OriginAtTime(0, project), T(-960, -540, 0));
    square->Animation().SetStaticValue("position", KtPoint3_32f(100, 50, 0));
    ExpectMatrixNear(square->TransformationAtTime(0, project, false), T(100, 50, 0));

    // Pixels of 10/11 stretch horizontally about the centre; the anchor's z keeps its sign.
    auto nested = CompositionAsset::Create(L"ntsc", AudioVideoSettings::Preset_None, 10);
    nested->Settings().SetWidth(720);
    nested->Settings().SetHeight(576);
    nested->Settings().SetPixelAspectRatio(PAR_NTSC);
    project->Assets().AddAsset(nested);
    auto stretched = Layer(nested);
    stretched->Animation().SetStaticValue("anchorPoint", KtPoint3_32f(10, 20, 30));
    // Read from the right: centre the pixels, stretch x, then apply the anchor. The pixel (720,
    // 288) goes to (360, 0), then to (327.27, 0), and ends at (317.27, -20) with z at 30.
    ExpectMatrixNear(stretched->OriginAtTime(0, project),
                     T(-10, -20, 30) * S(10.0f / 11.0f, 1, 1) * T(-360, -288, 0));
    // The form used for setting a parent leaves the pixel stretch out, so the same pixel would end
    // at (350, -20).
    ExpectMatrixNear(stretched->WorldTransformationAtTimeToSetParent(0, project, false),
                     T(-10, -20, 30) * T(-360, -288, 0));

    // An image of 10/11 pixels, and the same image with its file gone: the square placeholder.
    mediatest::ScratchDir dir;
    const std::filesystem::path still = dir / "still.png";
    ASSERT_TRUE(QImage(720, 576, QImage::Format_RGB32).save(QString::fromStdString(still.string())));
    const ImageAssetPtr image = ImageAsset::Create(still.wstring());
    image->SetPixelAspectRatio(PAR_NTSC);
    project->Assets().AddAsset(image);
    auto online = Layer(image);
    online->Animation().SetStaticValue("anchorPoint", KtPoint3_32f(10, 20, 30));
    ExpectMatrixNear(online->OriginAtTime(0, project),
                     T(-10, -20, 30) * S(10.0f / 11.0f, 1, 1) * T(-360, -288, 0));
    // The file goes away after the layer has already answered, so a remembered size would give
    // -360 and -288 here. The placeholder's half size of 150 corresponds to 300 by 300 pixels, and
    // the pixel ratio is dropped with the file.
    std::filesystem::remove(still);
    ExpectMatrixNear(online->OriginAtTime(0, project), T(-10, -20, 30) * T(-150, -150, 0));

    // Media whose file did not open is placed the same way, and aligned about the placeholder's centre.
    fakemedia::Library library;
    MediaManager media(library.Functions());
    const MediaAssetPtr missing = media.CreateMediaAsset(L"/media/missing.avi");
    project->Assets().AddAsset(missing);
    auto offline = Layer(missing);
    // A missing file has no video to ask, so it is placed like sound until it reopens.
    EXPECT_EQ(offline->OriginAtTime(0, project), KtMatrix44_32f());
}

TEST_F(AssetLayers, AnAudioOnlyLayerHasNoPlacementButPassesItsAnchorOn) {
    auto parent = Add(PointLayer::Create(L"parent"));
    parent->Animation().SetStaticValue("position", KtPoint3_32f(40, 20, 0));
    auto sound = Layer(AddAsset(AssetType::MediaAsset, 0, 0, false, true));
    sound->Animation().SetStaticValue("position", KtPoint3_32f(100, 50, 0));
    sound->Animation().SetStaticValue("anchorPoint", KtPoint3_32f(1, 2, 3));
    sound->SetParentLayer(parent);
    EXPECT_EQ(sound->TransformationAtTime(0, project, false), KtMatrix44_32f());
    EXPECT_EQ(sound->OriginAtTime(0, project), KtMatrix44_32f());
    EXPECT_EQ(sound->WorldTransformationAtTimeToSetParent(0, project, false), KtMatrix44_32f());
    // Children still follow the parent's (40, 20, 0) and the anchor with x and y negated, (39, 18,
    // 3) in total. The layer's own position (100, 50, 0) has no part in it.
    ExpectMatrixNear(sound->ParentingWorldTransformationAtTime(0, project, false),
                     T(40, 20, 0) * T(-1, -2, 3));
}

TEST_F(AssetLayers, ChildrenSeeTheParentsAnchorAtTheParentsOwnTime) {
    auto parent = Layer(AddAsset(AssetType::SolidAsset, 200, 100));
    parent->SetStartFrame(4);
    parent->Animation().SetStaticValue("anchorPoint", KtPoint3_32f(5, 5, 0));
    // The position moves one unit each millisecond, so the x found in a matrix shows the parent
    // time it was sampled at.
    parent->Animation().SetKeyFrame("position", 0, KtPoint3_32f(0, 0, 0));
    parent->Animation().SetKeyFrame("position", 1000, KtPoint3_32f(1000, 0, 0));
    auto child = Layer(AddAsset(AssetType::SolidAsset, 10, 10));
    // The start frames 10 and 4 lie six frames apart. At 40 ms a frame that is 240 ms, by which
    // the parent's own time runs ahead of the child's.
    child->SetStartFrame(10);
    child->SetParentLayer(parent);
    // Child time 200 ms is frame 15, the parent's 440 ms.
    ExpectMatrixNear(child->ParentTransformationAtTime(200, project, false), T(440, 0, 0) * T(-5, -5, 0));
    // The second (-5, -5, 0) is the child's own, half of its 10 by 10 pixels. The first is the
    // parent's anchor and only happens to be equal.
    ExpectMatrixNear(child->WorldTransformationAtTime(200, project, false),
                     T(440, 0, 0) * T(-5, -5, 0) * T(-5, -5, 0));
}

TEST_F(AssetLayers, AlongTheMotionTheLayerTurnsAboutItsCentre) {
    const SolidAssetPtr solid = SolidAsset::Create(L"s", {1, 0, 0, 1}, 100, 60, PAR_Anamorphic2to1);
    project->Assets().AddAsset(solid);
    auto layer = Layer(solid);
    layer->SetAutoOrientation(AutoOrient::AlongMotionPath);
    // Without key frames there is no direction of motion, so the layer is only centred and
    // stretched by 2.
    const KtMatrix44_32f atRest = layer->WorldTransformationAtTime(0, project, false);
    ExpectMatrixNear(atRest, S(2, 1, 1) * T(-50, -30, 0));

    layer->Animation().SetKeyFrame("position", 0, KtPoint3_32f(0, 0, 0));
    layer->Animation().SetKeyFrame("position", 1000, KtPoint3_32f(1000, 0, 0));
    const KtMatrix44_32f world = layer->WorldTransformationAtTime(500, project, false);
    // Its y axis now points along +x, and its centre (the pivot) stays where it was.
    KtVector3_32f up(0, 1, 0);
    kcore::matl::RotateDirection(world, up);
    EXPECT_NEAR(up.x, 1.0f, 1e-4f);
    // The pivot is the asset's centre in its own pixels (50, 30), where it lies in the world now.
    const KtPoint3_32f pivot = kcore::matl::TransformPoint3(world, KtPoint3_32f(50, 30, 0));
    // Without the turn the centre (50, 30) is moved to (0, 0) and then to (500, 0). Turning about
    // another point would shift it from there.
    const KtPoint3_32f unturned =
        kcore::matl::TransformPoint3(T(500, 0, 0) * S(2, 1, 1) * T(-50, -30, 0), KtPoint3_32f(50, 30, 0));
    EXPECT_NEAR(pivot.x, unturned.x, 1e-2f);
    EXPECT_NEAR(pivot.y, unturned.y, 1e-2f);

    // A missing asset is not turned.
    auto orphan = Layer(AddAsset(AssetType::SolidAsset, 10, 10));
    orphan->SetAutoOrientation(AutoOrient::AlongMotionPath);
    project->Assets().SetAssets({});
    // Emptying the list also drops the composition. It is put back so that what is missing is the
    // layer's asset, not the composition around it.
    project->Assets().AddAsset(composition);
    EXPECT_EQ(orphan->AlignToMotion(world, 500, project, false), KtMatrix44_32f());
}

TEST_F(AssetLayers, XmlRoundTripKeepsEveryField) {
    auto plugin = Plugin({"pick"});
    auto asset = AddAsset(AssetType::CompositionAsset, 10, 10, true, true);
    auto layer = Layer(asset);
    // These settings differ from those of a new layer, since a field lost in writing or reading
    // would otherwise come back right by chance.
    layer->SetAssetInstanceStart(-3);
    layer->SetDimensions(LayerDimensions::Unrolled3D);
    layer->SetPromoteLights(true);
    layer->SetAutoOrientation(AutoOrient::AlongMotionPath);
    auto tracker = Tracker::Create(L"t1", {1, 2}, {3, 4}, 16, 48);
    tracker->SetDestinationLayerID(KtID::Generate());
    layer->AddTracker(tracker);
    layer->AddTracker(Tracker::Create(L"t2", {1, 2}, {3, 4}, 16, 48));
    layer->AddEffect(EffectInstance::Create(plugin));
    layer->AddMask(Mask::Create(L"m"));
    layer->Animation().SetKeyFrame("opacity", 500, 20.0f);

    const std::wstring text = layer->Serialize(textureCache);
    EXPECT_EQ(text.rfind(L"<?xml", 0), std::wstring::npos);
    EXPECT_EQ(text.rfind(L"<AssetLayer Version=\"2\">\n <AssetID>", 0), 0u);
    QDomDocument doc;
    EXPECT_EQ(
        ChildTags(Root(doc, text)),
        (std::vector<std::string>{"AssetID", "AssetInstanceStart", "AssetHasAudio", "AssetHasVideo",
                                  "AssetHadAudio", "AssetHadVideo", "AssetType", "Dimensions", "AutoOrient",
                                  "PromoteLights", "Trackers", "Effects", "Masks", "LayerBase"}));

    const auto read = AssetLayer::CreateFromXml(text, plugins);
    EXPECT_EQ(read->ID(), layer->ID());
    EXPECT_EQ(read->AssetID(), asset->ID());
    EXPECT_EQ(read->AssetInstanceStart(), -3);
    EXPECT_TRUE(read->HasAudio());
    EXPECT_TRUE(read->HasVideo());
    EXPECT_TRUE(read->AssetHadAudio());
    EXPECT_EQ(read->AssetType(), AssetType::CompositionAsset);
    EXPECT_EQ(read->Dimensions(), LayerDimensions::Unrolled3D);
    EXPECT_EQ(read->AutoOrientation(), AutoOrient::AlongMotionPath);
    EXPECT_TRUE(read->PromoteLights());
    ASSERT_EQ(read->Trackers().Count(), 2u);
    EXPECT_EQ(read->Trackers()[0]->ID(), tracker->ID());
    EXPECT_EQ(read->Trackers()[0]->DestinationLayerID(), tracker->DestinationLayerID());
    ASSERT_EQ(read->Effects().Count(), 1u);
    EXPECT_EQ(read->Effects()[0]->ID(), layer->Effects()[0]->ID());
    ASSERT_EQ(read->Masks().Count(), 1u);
    EXPECT_EQ(read->Animation().KeyFrames("opacity").Count(), 1u);
    // Writing the read layer again must give the same text, which also covers what is not compared
    // one by one above, such as the key frame's value.
    EXPECT_EQ(read->Serialize(textureCache), text);
    // The asset is found again by its identifier.
    EXPECT_EQ(read->Asset(project->Assets()), asset);

    // Trackers are found among other elements, and the lower-case root passes the own-tag check.
    const auto mixed = ReadChanged(*layer, [](QDomElement& root) {
        QDomElement trackers = root.firstChildElement(QStringLiteral("Trackers"));
        // The reader must pass over the unknown element in front instead of stopping at it or
        // counting it.
        trackers.insertBefore(root.ownerDocument().createElement(QStringLiteral("Note")),
                              trackers.firstChild());
        root.setTagName(QStringLiteral("assetlayer"));
    });
    EXPECT_EQ(mixed->Trackers().Count(), 2u);
    const auto bare = ReadChanged(*layer, [](QDomElement& root) {
        // A missing Trackers element is read as an empty list, not reported as an error.
        root.removeChild(root.firstChildElement(QStringLiteral("Trackers")));
    });
    EXPECT_TRUE(bare->Trackers().IsEmpty());
}

TEST_F(AssetLayers, XmlKeepsRawValuesAndUpgradesOlderVersions) {
    auto image = Layer(AddAsset(AssetType::ImageAsset, 10, 10, true, false));
    // Values a setter would refuse are kept as read; a kept 4 turns towards nothing.
    const auto raw = ReadChanged(*image, [](QDomElement& root) {
        // The element's text is its first child node, so the value is replaced there. The number 2
        // reads as Unrolled3D, which SetDimensions refuses for an image.
        root.firstChildElement(QStringLiteral("Dimensions")).firstChild().setNodeValue(QStringLiteral("2"));
        root.firstChildElement(QStringLiteral("AutoOrient")).firstChild().setNodeValue(QStringLiteral("4"));
    });
    EXPECT_EQ(raw->Dimensions(), LayerDimensions::Unrolled3D);
    EXPECT_EQ(raw->AutoOrientation(), AutoOrient::TowardsTarget);
    EXPECT_EQ(raw->AutoOrientAtTime(0), KtMatrix44_32f());

    // Version 1 has no had-flags: they come from the has-flags.
    const auto v1 = ReadChanged(*image, [](QDomElement& root) {
        // The image has video and no audio, so a correct derivation gives different answers for
        // the two flags.
        root.setAttribute(QStringLiteral("Version"), QStringLiteral("1"));
        root.removeChild(root.firstChildElement(QStringLiteral("AssetHadAudio")));
        root.removeChild(root.firstChildElement(QStringLiteral("AssetHadVideo")));
    });
    EXPECT_TRUE(v1->AssetHadVideo());
    EXPECT_FALSE(v1->AssetHadAudio());

    // Version 0 also predates the two shadow properties.
    const auto v0 = ReadChanged(*image, [](QDomElement& root) {
        root.setAttribute(QStringLiteral("Version"), QStringLiteral("0"));
        RemoveProperty(root, "shadowColor");
        RemoveProperty(root, "castShadowsIfLayerDisabled");
    });
    // Twenty properties were left in the text; the upgrade adds the two missing ones with the
    // defaults of a new layer, opaque black and false.
    EXPECT_EQ(v0->Animation().PropertyCount(), 22u);
    EXPECT_EQ(boost::get<KtColorRGBA_32f>(v0->Animation().StaticValue("shadowColor")),
              (KtColorRGBA_32f{0, 0, 0, 1}));
    EXPECT_FALSE(boost::get<bool>(v0->Animation().StaticValue("castShadowsIfLayerDisabled")));

    // What version 0 may lack is an error in version 1, and the message names the missing key.
    EXPECT_EQ(ReadError(*image,
                        [](QDomElement& root) {
                            root.setAttribute(QStringLiteral("Version"), QStringLiteral("1"));
                            RemoveProperty(root, "shadowColor");
                        }),
              "9 shadowColor");
    // Two keys are missing, and the one named is opacity, which was removed last but comes first
    // in the property order.
    EXPECT_EQ(ReadError(*image,
                        [](QDomElement& root) {
                            RemoveProperty(root, "matShininess");
                            RemoveProperty(root, "opacity");
                        }),
              "9 opacity");
    // Version 2 is the one written, so a higher number is refused rather than read by guesswork.
    EXPECT_EQ(ReadError(*image,
                        [](QDomElement& root) {
                            root.setAttribute(QStringLiteral("Version"), QStringLiteral("3"));
                        }),
              std::string("other: ") + InvalidProjectVersionException().what());
    // In version 2 the had-flags are required; deriving them is reserved for older text.
    EXPECT_EQ(ReadError(*image,
                        [](QDomElement& root) {
                            root.removeChild(root.firstChildElement(QStringLiteral("AssetHadVideo")));
                        }),
              "other: Missing element\nAssetHadVideo");
    EXPECT_EQ(ReadError(*image,
                        [](QDomElement& root) {
                            root.firstChildElement(QStringLiteral("AssetID"))
                                .firstChild()
                                .setNodeValue(QStringLiteral("x"));
                        }),
              "other: Cannot construct KtID from string");
    // Input that is not XML leaves no root element to match, so it surfaces as a wrong tag name,
    // not as a parse error.
    EXPECT_EQ(ProjectError([&] { AssetLayer::CreateFromXml(L"not xml", plugins); }),
              "other: Wrong tag name\nAssetLayer");
}

TEST_F(AssetLayers, AssetAndLinkCachesFillSafelyOnManyThreads) {
    const SolidAssetPtr solid = SolidAsset::Create(L"s", {1, 0, 0, 1}, 100, 60, PAR_Square);
    project->Assets().AddAsset(solid);
    auto parent = Add(PointLayer::Create(L"parent"));
    parent->Animation().SetStaticValue("position", KtPoint3_32f(5, 0, 0));
    // Read from text, so that every cache starts empty.
    auto source = Layer(solid);
    // The parent link travels in the text, so the layer read from it still depends on the point
    // layer.
    source->SetParentLayer(parent);
    auto layer = Add(AssetLayer::CreateFromXml(source->Serialize(textureCache), plugins));
    // The layer read from text keeps the source's identifier, so the source leaves the composition
    // and only one layer with that identifier remains.
    composition->RemoveLayer(source);
    // The list's last writes come just before the readers, as in a copy just assembled for them.
    for (int i = 0; i < 256; ++i)
        project->Assets().AddAsset(SolidAsset::Create(L"t", {0, 1, 0, 1}, 10, 10, PAR_Square));
    // Several readers of one document at once, and no writer: the lanes of one snapshot. They start
    // together, so that each meets the empty caches.
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // The threads spin until the flag is set, so that none starts reading while others are
            // still being created.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 200; ++i) {
                if (!layer->HasVideo() || layer->Asset(project->Assets()) != solid)
                    ++wrong;
                // Element 3 is the x translation: the parent's 5 less half of 100 gives -45. These
                // small whole numbers are held exactly by a float, so a direct comparison works.
                if (layer->WorldTransformationAtTime(0, project, false)[3] != -45.0f)
                    ++wrong;
            }
        });
    }
    go = true;
    // The lambdas hold references to locals of this test, so the threads must end before it
    // returns.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

/*
 * Checks five kinds of layer (camera, light, point, 3D effect and grade) for their starting
 * properties, what their setters accept, their matrices, their clones and their XML. Each test
 * gets a fresh LayerKinds fixture, whose helpers serialize a layer, alter one thing in the XML and
 * hand the text to Read to see whether it is upgraded, accepted or refused. Layers whose
 * placement, parents or references are queried go through Add first, since those calls also take
 * the project or the composition. Expected matrices are products of T, the rotation helpers and S,
 * in which the rightmost factor acts on a point first.
 */
#include <project/testing/LayerTestSupport.h>

#include <project/CameraLayer.h>
#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <project/GradeLayer.h>
#include <project/LightLayer.h>
#include <project/PointLayer.h>

#include <boost/variant/get.hpp>

#include <cmath>

using namespace layertest;

namespace {
// The fixture's XML helpers leave the layer itself alone: they work on a document parsed from its
// serialized text and return new text. The registry, effect factory and texture cache they use are
// inherited, so a plug-in registered by a test is visible to the Read calls of that test.
class LayerKinds : public LayerFixture {
protected:
    // The element of a layer's text with one property removed from its manager.
    std::wstring WithoutProperty(const AbstractLayer& layer, const char* key) {
        // QDomElement is a handle onto nodes shared with its document, so edits made through root
        // or manager show up in doc, which is what gets written out. The document must therefore
        // outlive the handles and be the thing passed to Text.
        QDomDocument doc;
        QDomElement root = Root(doc, layer.Serialize(textureCache));
        QDomElement manager = root.firstChildElement(QStringLiteral("LayerBase"))
                                  .firstChildElement(QStringLiteral("PropertyManager"));
        // A key that is not there gives a null element, and removing that changes nothing. A
        // misspelt key thus yields an intact layer, which shows up as a missing error in the
        // caller's expectation.
        manager.removeChild(manager.firstChildElement(QString::fromLatin1(key)));
        return Text(doc);
    }
    // Only the root's Version changes, while the content stays that of the current format. A
    // refusal can then come from the version number alone.
    std::wstring WithVersion(const AbstractLayer& layer, const char* version) {
        QDomDocument doc;
        QDomElement root = Root(doc, layer.Serialize(textureCache));
        root.setAttribute(QStringLiteral("Version"), QString::fromLatin1(version));
        return Text(doc);
    }
    // The child must be a direct child of the root and already hold text, because the new value
    // goes into its existing first node. On an empty or absent child the call does nothing and the
    // text comes back unaltered.
    std::wstring WithChildText(const AbstractLayer& layer, const char* child, const char* text) {
        QDomDocument doc;
        QDomElement root = Root(doc, layer.Serialize(textureCache));
        root.firstChildElement(QString::fromLatin1(child))
            .firstChild()
            .setNodeValue(QString::fromLatin1(text));
        return Text(doc);
    }
    // Drops a whole direct child of the root, unlike WithoutProperty, which reaches into LayerBase
    // and its PropertyManager.
    std::wstring WithoutChild(const AbstractLayer& layer, const char* child) {
        QDomDocument doc;
        QDomElement root = Root(doc, layer.Serialize(textureCache));
        root.removeChild(root.firstChildElement(QString::fromLatin1(child)));
        return Text(doc);
    }
    // Goes through the general entry point, which picks the concrete layer kind from the text.
    // Callers cast the result down, while other checks call a kind's own CreateFromXml directly.
    LayerPtr Read(const std::wstring& text) {
        return AbstractLayer::CreateFromXml(text, plugins, effectFactory, textureCache);
    }

    // The plug-in is appended to the registry before it is returned, so effects made from it can
    // be found again when a layer is read. The pickers name properties that hold a layer ID, such
    // as "layer" in the grade tests.
    std::shared_ptr<FakePlugin> Plugin(std::vector<std::string> pickers = {}) {
        auto plugin = std::make_shared<FakePlugin>(AbstractPlugin::TypeVideoEffect, std::move(pickers));
        plugins->plugins.Append(plugin);
        return plugin;
    }
};

// Returns the names in the manager's own order. Comparing them with a vector literal therefore
// pins the order as well as the set.
std::vector<std::string> Names(const PropertyManager& manager) {
    return manager.PropertyNames();
}
} // namespace

// --- camera ------------------------------------------------------------------------------------------

TEST_F(LayerKinds, ANewCameraLooksAtTheOriginFromItsZoom) {
    // The four numbers come back as aperture, zoom, focusDistance and blurDoF. The zoom is used
    // twice: 1500 also becomes the z of the position, so the camera starts one zoom distance from
    // its target at the origin.
    const auto camera = CameraLayer::Create(L"Camera", 25, 1500, 1200, 40);
    const PropertyManager& p = camera->Animation();
    EXPECT_EQ(Names(p),
              (std::vector<std::string>{"position", "target", "orientation", "rotationX", "rotationY",
                                        "rotationZ", "aperture", "zoom", "focusDistance", "blurDoF"}));
    for (const std::string& key : Names(p))
        EXPECT_TRUE(p.CanAnimate(key.c_str())) << key;
    EXPECT_TRUE(p.IsSpatial("position"));
    EXPECT_TRUE(p.IsSpatial("target"));
    EXPECT_EQ(boost::get<KtPoint3_32f>(p.StaticValue("position")), KtPoint3_32f(0, 0, 1500));
    EXPECT_EQ(boost::get<KtPoint3_32f>(p.StaticValue("target")), KtPoint3_32f(0, 0, 0));
    EXPECT_EQ(boost::get<float>(p.StaticValue("aperture")), 25.0f);
    EXPECT_EQ(boost::get<float>(p.StaticValue("zoom")), 1500.0f);
    EXPECT_EQ(boost::get<float>(p.StaticValue("focusDistance")), 1200.0f);
    EXPECT_EQ(boost::get<float>(p.StaticValue("blurDoF")), 40.0f);
    EXPECT_EQ(camera->Dimensions(), LayerDimensions::Plane3D);
    EXPECT_FALSE(camera->HasDepthOfField());
    EXPECT_EQ(camera->AutoOrientation(), AutoOrient::None);
    EXPECT_EQ(camera->NearClip(), 0.1f);
    EXPECT_EQ(camera->FarClip(), 100000.0f);
    EXPECT_EQ(camera->Type(), LayerType::CameraLayer);
    EXPECT_FALSE(camera->HasVideo());
    EXPECT_FALSE(camera->HasAudio());
}

TEST_F(LayerKinds, LensPresetsAndZoom) {
    // The first five angles belong to the presets 0 to 4. The values 5 and -1 match no preset and
    // must yield 0, which CalculateLensZoom then refuses. The comparison is exact, so a preset
    // angle computed with rounding would fail.
    const double angles[] = {73.7398, 65.4705, 54.4322, 39.5978, 25.3608, 0, 0};
    const int lenses[] = {0, 1, 2, 3, 4, 5, -1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(CameraLayer::HorizontalFieldOfView(CameraLayer::Lens(lenses[i])), angles[i]) << lenses[i];
    const float zoom =
        CameraLayer::CalculateLensZoom(CameraLayer::HorizontalFieldOfView(CameraLayer::Lens35mm), 1920, 1.0);
    // The zoom is the distance at which the width fills the field of view: half the width over the
    // tangent of half the angle. Half of 54.4322 is 27.2161 degrees, so 1920 / (2 * 0.5143) gives
    // about 1866.7.
    EXPECT_NEAR(zoom, 1920.0 / (2 * std::tan(27.2161 * 3.14159265358979 / 180)), 0.01);
    // Doubling the last argument doubles the zoom, here to about 3733.3.
    EXPECT_NEAR(CameraLayer::CalculateLensZoom(54.4322, 1920, 2.0), 2 * zoom, 0.01);
    // An unknown lens's 0 (or a straight angle) has no zoom at all.
    for (double fov : {0.0, -10.0, 180.0})
        EXPECT_THROW(CameraLayer::CalculateLensZoom(fov, 1920, 1.0), std::invalid_argument);
}

TEST_F(LayerKinds, CameraSettersFilterButFilesAreKeptAsRead) {
    const auto camera = CameraLayer::Create(L"Camera", 25, 1500, 1200, 40);
    // A refused mode leaves the current one in place, which is still the None the camera was
    // created with.
    for (AutoOrient refused : {AutoOrient::TowardsActiveCamera, AutoOrient::TowardsActiveCameraToo}) {
        camera->SetAutoOrientation(refused);
        EXPECT_EQ(camera->AutoOrientation(), AutoOrient::None);
    }
    // Each mode in this order differs from the one before it, so a setter that ignored a call
    // would be caught at every step, including the return to None.
    for (AutoOrient kept : {AutoOrient::AlongMotionPath, AutoOrient::TowardsTarget, AutoOrient::None}) {
        camera->SetAutoOrientation(kept);
        EXPECT_EQ(camera->AutoOrientation(), kept);
    }
    // The call is ignored without an error: a camera stays Plane3D whatever the caller asks for.
    camera->SetDimensions(LayerDimensions::Dimensions2D);
    EXPECT_EQ(camera->Dimensions(), LayerDimensions::Plane3D);

    // Reading does not pass through the setters' filters. The 3 is stored as
    // TowardsActiveCameraToo although SetAutoOrientation has just refused that mode, and below a 0
    // gives a 2D camera that SetDimensions would not allow. Filtering on load would change the
    // content of existing projects.
    auto read = std::dynamic_pointer_cast<CameraLayer>(Read(WithChildText(*camera, "AutoOrient", "3")));
    EXPECT_EQ(read->AutoOrientation(), AutoOrient::TowardsActiveCameraToo);
    read = std::dynamic_pointer_cast<CameraLayer>(Read(WithChildText(*camera, "Dimensions", "0")));
    EXPECT_EQ(read->Dimensions(), LayerDimensions::Dimensions2D);
}

TEST_F(LayerKinds, CameraPlacementAimsAtTheTargetAndFollowsTheMotion) {
    const auto camera = Add(CameraLayer::Create(L"Camera", 25, 500, 1200, 40));
    camera->Animation().SetStaticValue("rotationZ", 30.0f);
    // The z of 500 comes from the zoom given to Create. The translation stands to the left of the
    // rotation, so the camera turns about its own position and not about the world origin.
    ExpectMatrixNear(camera->TransformationAtTime(0, project, false), T(0, 0, 500) * RzDeg(30));
    // A camera has no anchorPoint property, so its origin matrix is the identity.
    EXPECT_EQ(camera->OriginAtTime(0, project), KtMatrix44_32f());

    // Towards the target: the camera's -z axis points from (0, 0, 500) to (500, 0, 0).
    camera->Animation().SetStaticValue("rotationZ", 0.0f);
    camera->Animation().SetStaticValue("target", KtPoint3_32f(500, 0, 500));
    camera->SetAutoOrientation(AutoOrient::TowardsTarget);
    // With the camera at (0, 0, 500) and the target at (500, 0, 500) the direction is +x. The
    // point one unit ahead, (0, 0, -1) in camera space, must therefore land on (1, 0, 500), which
    // the two checks below confirm in x and z.
    const KtPoint3_32f ahead =
        kcore::matl::TransformPoint3(camera->TransformationAtTime(0, project, false), KtPoint3_32f(0, 0, -1));
    EXPECT_NEAR(ahead.x, 1.0f, 1e-5f);
    EXPECT_NEAR(ahead.z, 500.0f, 1e-4f);
    camera->Animation().SetStaticValue("target", KtPoint3_32f(0, 0, 500)); // on the camera: no turn
    ExpectMatrixNear(camera->AutoOrientAtTime(0), KtMatrix44_32f());

    // Along the motion: the identity at rest or in any other mode, a turn while moving along x.
    camera->SetAutoOrientation(AutoOrient::AlongMotionPath);
    // The position has no key frames yet, so there is no direction of travel and the alignment has
    // to be the identity even though the mode is AlongMotionPath.
    const KtMatrix44_32f atRest = camera->TransformationAtTime(0, project, false);
    ExpectMatrixNear(camera->AlignToMotion(atRest, 0, project, false), KtMatrix44_32f());
    camera->Animation().SetKeyFrame("position", 0, KtPoint3_32f(0, 0, 500));
    camera->Animation().SetKeyFrame("position", 1000, KtPoint3_32f(1000, 0, 500));
    // At 500 ms the camera is halfway between the two keys and moving along +x. The world matrix,
    // unlike the one from TransformationAtTime, is expected to include the alignment turn.
    const KtMatrix44_32f world = camera->WorldTransformationAtTime(500, project, false);
    KtVector3_32f up(0, 1, 0);
    // RotateDirection overwrites its second argument. The local y axis (0, 1, 0) comes out as +x,
    // which shows that the turn lays the y axis along the path.
    kcore::matl::RotateDirection(world, up);
    EXPECT_NEAR(up.x, 1.0f, 1e-4f);
    camera->SetAutoOrientation(AutoOrient::None);
    // Same matrix, same time and the same moving position as above: only the mode has changed, and
    // that alone must switch the turn off.
    ExpectMatrixNear(camera->AlignToMotion(world, 500, project, false), KtMatrix44_32f());
}

TEST_F(LayerKinds, CameraXmlRoundTripsAndRefusesWhatItCannotRead) {
    const auto camera = CameraLayer::Create(L"Camera", 25, 1500, 1200, 40);
    // The values set here differ from those of a new camera (near clip 0.1, far clip 100000, no
    // depth of field, mode None), so a reader that skipped an element and kept the default would
    // be noticed.
    camera->SetDepthOfField(true);
    camera->SetAutoOrientation(AutoOrient::TowardsTarget);
    camera->SetNearClip(0.3f);
    camera->SetFarClip(900.25f);
    camera->Animation().SetKeyFrame("zoom", 400, 900.0f);
    QDomDocument doc;
    const QDomElement root = Root(doc, camera->Serialize(textureCache));
    EXPECT_EQ(root.attribute(QStringLiteral("Version")), QStringLiteral("0"));
    EXPECT_EQ(ChildTags(root), (std::vector<std::string>{"Dimensions", "HasDoF", "AutoOrient", "NearClip",
                                                         "FarClip", "LayerBase"}));

    const auto read = CameraLayer::CreateFromXml(camera->Serialize(textureCache));
    EXPECT_EQ(read->Dimensions(), LayerDimensions::Plane3D);
    EXPECT_TRUE(read->HasDepthOfField());
    EXPECT_EQ(read->AutoOrientation(), AutoOrient::TowardsTarget);
    // Compared exactly: 0.3 has no finite binary form, so the text must carry enough digits to
    // give back the same float.
    EXPECT_EQ(read->NearClip(), 0.3f);
    EXPECT_EQ(read->FarClip(), 900.25f);
    EXPECT_EQ(Names(read->Animation()), Names(camera->Animation()));
    EXPECT_EQ(read->Animation().KeyFrames("zoom").Count(), 1u);

    // A missing property is reported as code 9 followed by its key. A camera file is not completed
    // with defaults, in contrast to the version 0 upgrade of effect layers.
    EXPECT_EQ(ProjectError([&] { Read(WithoutProperty(*camera, "blurDoF")); }), "9 blurDoF");
    EXPECT_THROW(Read(WithVersion(*camera, "1")), InvalidProjectVersionException);
    // A missing child of the root is a different failure from a missing property: its message
    // names the element and is checked as plain text, without a code.
    EXPECT_EQ(ThrownMessage([&] { Read(WithoutChild(*camera, "FarClip")); }), "Missing element\nFarClip");
}

TEST_F(LayerKinds, CamerasAndLightsCloneIntoIndependentCopies) {
    const auto camera = CameraLayer::Create(L"Camera", 25, 1500, 1200, 40);
    camera->SetFarClip(5000);
    camera->Animation().SetKeyFrame("zoom", 0, 800.0f);
    // The ID passed to Clone does not keep the copy tied to the source's identity: the copy has an
    // ID of its own. For grade layers the argument turns up as the timeline of the copied effects.
    const auto copy = std::dynamic_pointer_cast<CameraLayer>(camera->Clone(KtID::Generate()));
    EXPECT_NE(copy->ID(), camera->ID());
    EXPECT_EQ(copy->FarClip(), 5000.0f);
    // Editing the copy's key to 10 must leave the source at 800. If the two shared key frames, the
    // source would read 10 as well.
    copy->Animation().EditKeyFrameAt("zoom", 0, [&](KeyFrame& key) { key.SetValue(10.0f); });
    EXPECT_EQ(boost::get<float>(camera->Animation().KeyFrames("zoom").At(0).Value()), 800.0f);

    const auto light = LightLayer::Create(L"Light", LightLayer::Directional);
    // A null argument is accepted too and still gives the copy a different ID.
    const auto lightCopy = std::dynamic_pointer_cast<LightLayer>(light->Clone(KtID()));
    EXPECT_NE(lightCopy->ID(), light->ID());
    EXPECT_EQ(lightCopy->LightSourceType(), LightLayer::Directional);
    EXPECT_NE(&lightCopy->Animation(), &light->Animation());
}

// --- light -------------------------------------------------------------------------------------------

TEST_F(LayerKinds, LightsStartByTheirTypeAndKeepTheirOrientation) {
    const auto spot = LightLayer::Create(L"Spot", LightLayer::Spot);
    const PropertyManager& p = spot->Animation();
    EXPECT_EQ(Names(p), (std::vector<std::string>{"position", "target", "orientation", "rotationX",
                                                  "rotationY", "rotationZ", "color", "intensity",
                                                  "castShadows", "falloff", "reach", "spotlightAngle",
                                                  "spotlightFeather", "shadowOpacity", "shadowDiffusion"}));
    // Only the spot among the types tried here starts turned by 90 degrees about x. The loop
    // further down shows zero for the other three types and for the value 0.
    EXPECT_EQ(boost::get<Orientation3D>(p.StaticValue("orientation")), (Orientation3D{90, 0, 0}));
    EXPECT_EQ(boost::get<KtPoint3_32f>(p.StaticValue("position")), KtPoint3_32f(0, 400, 0));
    EXPECT_EQ(boost::get<KtColorRGBA_32f>(p.StaticValue("color")), (KtColorRGBA_32f{1, 1, 1, 1}));
    EXPECT_EQ(boost::get<float>(p.StaticValue("intensity")), 100.0f);
    EXPECT_EQ(boost::get<int>(p.StaticValue("falloff")), 1);
    EXPECT_EQ(boost::get<float>(p.StaticValue("reach")), 1000.0f);
    EXPECT_EQ(boost::get<float>(p.StaticValue("spotlightAngle")), 15.0f);
    EXPECT_EQ(boost::get<float>(p.StaticValue("shadowOpacity")), 50.0f);
    EXPECT_FALSE(p.CanAnimate("castShadows"));
    EXPECT_FALSE(p.CanAnimate("falloff"));
    EXPECT_TRUE(p.CanAnimate("shadowDiffusion"));
    for (LightLayer::LightType type :
         {LightLayer::Ambient, LightLayer::Point, LightLayer::Directional, LightLayer::LightType(0)})
        EXPECT_EQ(
            boost::get<Orientation3D>(LightLayer::Create(L"l", type)->Animation().StaticValue("orientation")),
            (Orientation3D{0, 0, 0}));

    // The orientation is chosen once, at creation. Changing the type later must not reset it, or a
    // user's own rotation would be lost on every switch.
    spot->SetLightSourceType(LightLayer::Point);
    EXPECT_EQ(boost::get<Orientation3D>(p.StaticValue("orientation")), (Orientation3D{90, 0, 0}));
    // Both setters here ignore values a light does not take: the dimensions stay Unrolled3D and
    // the orientation mode stays None.
    spot->SetDimensions(LayerDimensions::Dimensions2D);
    EXPECT_EQ(spot->Dimensions(), LayerDimensions::Unrolled3D);
    EXPECT_TRUE(spot->HasVideo());
    EXPECT_FALSE(spot->HasAudio());
    spot->SetAutoOrientation(AutoOrient::TowardsActiveCamera);
    EXPECT_EQ(spot->AutoOrientation(), AutoOrient::None);
}

TEST_F(LayerKinds, LightPlacementIsTheCamerasAndItsXmlRoundTrips) {
    const auto light = Add(LightLayer::Create(L"Spot", LightLayer::Spot));
    // The translation by (0, 400, 0) and the turn of 90 degrees are the spot's starting values.
    // The tolerance allows for the rounding of sine and cosine in float.
    ExpectMatrixNear(light->TransformationAtTime(0, project, false), T(0, 400, 0) * RxDeg(90), 1e-5f);
    light->SetAutoOrientation(AutoOrient::TowardsTarget);
    // Aimed at the origin from straight above, on top of the spot's own 90 degrees.
    ExpectMatrixNear(light->TransformationAtTime(0, project, false),
                     T(0, 400, 0) * light->AutoOrientAtTime(0) * RxDeg(90), 1e-5f);

    light->Animation().SetStaticValue("shadowDiffusion", 12.5f);
    QDomDocument doc;
    // Unlike the camera's, a light's XML has no Dimensions child.
    EXPECT_EQ(ChildTags(Root(doc, light->Serialize(textureCache))),
              (std::vector<std::string>{"LightType", "AutoOrient", "LayerBase"}));
    const auto read = LightLayer::CreateFromXml(light->Serialize(textureCache));
    EXPECT_EQ(read->LightSourceType(), LightLayer::Spot);
    EXPECT_EQ(read->AutoOrientation(), AutoOrient::TowardsTarget);
    EXPECT_EQ(boost::get<float>(read->Animation().StaticValue("shadowDiffusion")), 12.5f);
    // As with cameras, the file's value is kept: 2 reads as TowardsActiveCamera, a mode the
    // light's setter turns down.
    const auto cameraMode =
        std::dynamic_pointer_cast<LightLayer>(Read(WithChildText(*light, "AutoOrient", "2")));
    EXPECT_EQ(cameraMode->AutoOrientation(), AutoOrient::TowardsActiveCamera);
    EXPECT_EQ(ProjectError([&] { Read(WithoutProperty(*light, "shadowDiffusion")); }), "9 shadowDiffusion");
    EXPECT_THROW(Read(WithVersion(*light, "1")), InvalidProjectVersionException);
}

// --- point -------------------------------------------------------------------------------------------

TEST_F(LayerKinds, PointLayersCarryATransformationOnly) {
    const auto point = Add(PointLayer::Create(L"Null"));
    const PropertyManager& p = point->Animation();
    EXPECT_EQ(Names(p), (std::vector<std::string>{"anchorPoint", "position", "scale", "scaleLinked",
                                                  "orientation", "rotationX", "rotationY", "rotationZ"}));
    EXPECT_FALSE(p.CanAnimate("scaleLinked"));
    EXPECT_TRUE(boost::get<bool>(p.StaticValue("scaleLinked")));
    EXPECT_EQ(point->Dimensions(), LayerDimensions::Dimensions2D);
    EXPECT_EQ(point->TransformationAtTime(0, project, false), KtMatrix44_32f());
    EXPECT_EQ(point->OriginAtTime(0, project), KtMatrix44_32f());

    point->Animation().SetStaticValue("anchorPoint", KtPoint3_32f(10, 20, 30));
    // The x and y of the anchor are negated while z keeps its sign, so (10, 20, 30) gives T(-10,
    // -20, 30). Effect and grade layers follow the same rule.
    ExpectMatrixNear(point->OriginAtTime(0, project), T(-10, -20, 30));
    point->Animation().SetStaticValue("position", KtPoint3_32f(5, 6, 7));
    point->Animation().SetStaticValue("rotationZ", 90.0f);
    // Scale is in percent: 200 becomes a factor of 2 and 100 a factor of 1. The transformation
    // checked next does not contain the anchor point set above, which is delivered by OriginAtTime
    // alone.
    point->Animation().SetStaticValue("scale", Scale3D{200, 100, 100});
    ExpectMatrixNear(point->TransformationAtTime(0, project, false), T(5, 6, 7) * RzDeg(90) * S(2, 1, 1));

    // Flat, the 3D rotations play no part; in 3D they do.
    point->Animation().SetStaticValue("rotationX", 45.0f);
    ExpectMatrixNear(point->TransformationAtTime(0, project, false), T(5, 6, 7) * RzDeg(90) * S(2, 1, 1));
    point->SetDimensions(LayerDimensions::Plane3D);
    // Once the layer is 3D, the x rotation enters to the left of the z rotation, so a point is
    // scaled, turned about z, turned about x and then moved. Swapping the two turns would give
    // another matrix.
    ExpectMatrixNear(point->TransformationAtTime(0, project, false),
                     T(5, 6, 7) * RxDeg(45) * RzDeg(90) * S(2, 1, 1));
    // A point layer does not take Unrolled3D through its setter and remains Plane3D.
    point->SetDimensions(LayerDimensions::Unrolled3D);
    EXPECT_EQ(point->Dimensions(), LayerDimensions::Plane3D);

    // Moving, and still never aligned.
    point->Animation().SetKeyFrame("position", 0, KtPoint3_32f(0, 0, 0));
    point->Animation().SetKeyFrame("position", 1000, KtPoint3_32f(1000, 0, 0));
    EXPECT_EQ(point->AlignToMotion(KtMatrix44_32f(), 500, project, false), KtMatrix44_32f());
}

TEST_F(LayerKinds, PointXmlKeepsDimensionsAsRead) {
    const auto point = PointLayer::Create(L"Null");
    point->SetDimensions(LayerDimensions::Plane3D);
    const auto read = PointLayer::CreateFromXml(point->Serialize(textureCache));
    EXPECT_EQ(read->Dimensions(), LayerDimensions::Plane3D);
    EXPECT_EQ(Names(read->Animation()), Names(point->Animation()));
    // The stored 2 survives as Unrolled3D, although SetDimensions would not let a point layer have
    // it.
    EXPECT_EQ(Read(WithChildText(*point, "Dimensions", "2"))->Dimensions(), LayerDimensions::Unrolled3D);
    EXPECT_EQ(ProjectError([&] { Read(WithoutProperty(*point, "scaleLinked")); }), "9 scaleLinked");
    EXPECT_THROW(Read(WithVersion(*point, "1")), InvalidProjectVersionException);
}

// --- 3D effect ---------------------------------------------------------------------------------------

TEST_F(LayerKinds, AnEffectLayerHoldsItsEffectAndNamesItselfAsItsParent) {
    auto effect = std::make_shared<FakeEffect>();
    // Create writes the new layer's ID into the effect it is given, and the layer holds that same
    // object, not a copy. An effect should therefore belong to one layer only, as a second Create
    // would overwrite the link.
    const auto layer = Add(Effect3DLayer::Create(effect, L"Sparks"));
    EXPECT_EQ(effect->ParentLayerID(), layer->ID());
    EXPECT_EQ(layer->Effect(), effect);
    EXPECT_EQ(layer->Animation().PropertyCount(), 21u);
    EXPECT_FALSE(layer->Animation().HasProperty("audioLevel"));
    EXPECT_EQ(layer->Type(), LayerType::Effect3DLayer);
    layer->SetDimensions(LayerDimensions::Dimensions2D);
    EXPECT_EQ(layer->Dimensions(), LayerDimensions::Unrolled3D);
    // An effect layer cannot exist without its effect, so a null pointer is refused at creation
    // and later code can rely on Effect().
    EXPECT_THROW(Effect3DLayer::Create(nullptr, L"none"), std::invalid_argument);

    layer->Animation().SetStaticValue("anchorPoint", KtPoint3_32f(10, 20, 30));
    ExpectMatrixNear(layer->OriginAtTime(0, project), T(-10, -20, 30));
    layer->Animation().SetStaticValue("position", KtPoint3_32f(1, 2, 3));
    layer->Animation().SetStaticValue("scale", Scale3D{50, 50, 50});
    ExpectMatrixNear(layer->TransformationAtTime(0, project, false), T(1, 2, 3) * S(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(layer->AlignToMotion(T(1, 2, 3), 0, project, true), KtMatrix44_32f());

    // Cloning copies the effect as well. The copy has a new ID and names the clone as its parent,
    // while the source's effect must still name the source, as the last check shows.
    const auto clone = std::dynamic_pointer_cast<Effect3DLayer>(layer->Clone(KtID()));
    EXPECT_NE(clone->ID(), layer->ID());
    EXPECT_NE(clone->Effect(), effect);
    EXPECT_NE(clone->Effect()->ID(), effect->ID());
    EXPECT_EQ(clone->Effect()->ParentLayerID(), clone->ID());
    EXPECT_EQ(effect->ParentLayerID(), layer->ID());
}

TEST_F(LayerKinds, AnEffectLayerForwardsReferencesToItsEffect) {
    auto target = Add(PointLayer::Create(L"target"));
    auto grandparent = Add(PointLayer::Create(L"grandparent"));
    // The chain is one step long: the layer called grandparent is the direct parent of target.
    target->SetParentLayer(grandparent);
    auto effect = std::make_shared<FakeEffect>();
    effect->reference = target->ID();
    const auto layer = Add(Effect3DLayer::Create(effect, L"Sparks"));
    EXPECT_TRUE(layer->IsLayerReferenced(composition, target->ID()));
    EXPECT_TRUE(layer->IsLayerReferenced(composition, grandparent->ID())); // an ancestor of the reference
    // The effect does store this layer's ID as its parent, but that link does not count as a
    // reference.
    EXPECT_FALSE(layer->IsLayerReferenced(composition, layer->ID()));
    ASSERT_EQ(layer->LayerReferencePropertyNames().size(), 1u);
    EXPECT_EQ(layer->LayerReferencePropertyNames()[0].PropertyNames, std::vector<std::string>{"Ref"});

    const KtID moved = KtID::Generate();
    // The map goes from old ID to new ID, both as strings. Here the target's entry matches, so the
    // effect refers to moved afterwards.
    layer->ChangeLayerReferences({{target->ID().ToStdString(), moved.ToStdString()}});
    EXPECT_EQ(effect->reference, moved);
    // The effect now refers to moved, and the map contains just the target. An ID absent from the
    // map ends up null, which is also what the grade test sees with an empty map.
    layer->ClearInvalidLayerReferences({{target->ID().ToStdString(), true}});
    EXPECT_TRUE(effect->reference.IsNull());

    // The defaults of the interface answer for an effect that refers to nothing.
    struct Plain : FakeEffect {
        // The qualified calls in this struct bypass virtual dispatch, so the interface's own
        // bodies run in place of those of FakeEffect.
        ObjectPropertyLists LayerReferencePropertyNames() override {
            return Abstract3DEffect::LayerReferencePropertyNames();
        }
        bool IsLayerReferenced(const CompositionAssetPtr& c, const KtID& id) const override {
            return Abstract3DEffect::IsLayerReferenced(c, id);
        }
    } plain;
    EXPECT_TRUE(plain.LayerReferencePropertyNames().empty());
    EXPECT_FALSE(plain.IsLayerReferenced(composition, target->ID()));
    EXPECT_FALSE(plain.IsTextureListReferenced(KtID()));
    // The ancestor walk: a chain target -> grandparent, asked both ways, and for unknown layers.
    EXPECT_TRUE(plain.AncestorQuery(composition, target->ID(), grandparent->ID()));
    EXPECT_FALSE(plain.AncestorQuery(composition, grandparent->ID(), target->ID()));
    EXPECT_FALSE(plain.AncestorQuery(composition, target->ID(), target->ID()));
    EXPECT_FALSE(plain.AncestorQuery(composition, KtID::Generate(), grandparent->ID()));
}

TEST_F(LayerKinds, EffectLayerXmlHoldsTheEffectAndUpgradesVersionZero) {
    auto effect = std::make_shared<FakeEffect>();
    const auto layer = Effect3DLayer::Create(effect, L"Sparks");
    QDomDocument doc;
    const QDomElement root = Root(doc, layer->Serialize(textureCache));
    EXPECT_EQ(root.attribute(QStringLiteral("Version")), QStringLiteral("1"));
    // The effect sits in a child of its own beside LayerBase, so it can be missing even when the
    // layer's properties are complete.
    EXPECT_EQ(ChildTags(root), (std::vector<std::string>{"LayerBase", "Effect"}));

    const auto read =
        Effect3DLayer::CreateFromXml(layer->Serialize(textureCache), effectFactory, textureCache);
    EXPECT_EQ(read->ID(), layer->ID());
    EXPECT_EQ(read->Effect()->ID(), effect->ID());
    EXPECT_EQ(read->Effect()->ParentLayerID(), layer->ID()); // as the effect's own element says

    // Version 0 predates the two shadow properties: they are added with their defaults.
    std::wstring old = WithoutProperty(*layer, "shadowColor");
    {
        // The text that already lacks shadowColor is parsed again to lower its version and drop
        // the second property, giving the shape of a version 0 file.
        QDomDocument d;
        QDomElement r = Root(d, old);
        // The version decides the outcome: with 0 the missing shadowColor is filled in, while the
        // same omission in a version 1 layer is refused further down with code 9.
        r.setAttribute(QStringLiteral("Version"), QStringLiteral("0"));
        QDomElement manager = r.firstChildElement(QStringLiteral("LayerBase"))
                                  .firstChildElement(QStringLiteral("PropertyManager"));
        manager.removeChild(manager.firstChildElement(QStringLiteral("castShadowsIfLayerDisabled")));
        old = Text(d);
    }
    const LayerPtr upgraded = Read(old);
    // The default shadow colour is opaque black.
    EXPECT_EQ(boost::get<KtColorRGBA_32f>(upgraded->Animation().StaticValue("shadowColor")),
              (KtColorRGBA_32f{0, 0, 0, 1}));
    EXPECT_FALSE(boost::get<bool>(upgraded->Animation().StaticValue("castShadowsIfLayerDisabled")));
    EXPECT_FALSE(upgraded->Animation().CanAnimate("castShadowsIfLayerDisabled"));

    EXPECT_EQ(ProjectError([&] { Read(WithoutProperty(*layer, "shadowColor")); }), "9 shadowColor");
    EXPECT_EQ(ProjectError([&] { Read(WithoutProperty(*layer, "matAmbient")); }), "9 matAmbient");
    EXPECT_THROW(Read(WithVersion(*layer, "2")), InvalidProjectVersionException);
    // No effect, or one the factory does not know: refused with code 10.
    EXPECT_EQ(ProjectError([&] { Read(WithoutChild(*layer, "Effect")); }), "10 ");
    QDomDocument unknown;
    QDomElement r = Root(unknown, layer->Serialize(textureCache));
    // The tag of the element inside Effect tells the factory which effect to build, so renaming it
    // is enough to make the effect unknown.
    r.firstChildElement(QStringLiteral("Effect"))
        .firstChildElement()
        .setTagName(QStringLiteral("Smoke3DEffect"));
    EXPECT_EQ(ProjectError([&] { Read(Text(unknown)); }), "10 ");
}

// --- grade -------------------------------------------------------------------------------------------

TEST_F(LayerKinds, GradeLayersCentreTheirRectangleButPassOnlyTheAnchor) {
    const auto grade = Add(GradeLayer::Create(L"Grade", 1920, 1080));
    EXPECT_EQ(Names(grade->Animation()),
              (std::vector<std::string>{"opacity", "anchorPoint", "position", "scale", "scaleLinked",
                                        "orientation", "rotationX", "rotationY", "rotationZ"}));
    // Half the size is subtracted so that the rectangle is centred: 1920 / 2 = 960 and 1080 / 2 =
    // 540. The anchor is then added to that shift, giving -960 - 10 = -970 and -540 - 20 = -560
    // below.
    ExpectMatrixNear(grade->OriginAtTime(0, project), T(-960, -540, 0));
    grade->Animation().SetStaticValue("anchorPoint", KtPoint3_32f(10, 20, 30));
    ExpectMatrixNear(grade->OriginAtTime(0, project), T(-970, -560, 30));
    grade->SetWidth(101);
    // Element 3 is the x translation: -(101 / 2) - 10 = -60.5. An integer division of the odd
    // width would give -60, so the half must be computed in floating point.
    EXPECT_FLOAT_EQ(grade->OriginAtTime(0, project)[3], -60.5f);

    grade->Animation().SetStaticValue("position", KtPoint3_32f(100, 50, 0));
    auto parent = Add(PointLayer::Create(L"parent"));
    // Parent and child keep separate times. A frame lasts 40 ms here, so frame 10 less the start
    // frame 5 is frame 5, or 200 ms on the parent's own clock.
    parent->SetStartFrame(5);
    parent->Animation().SetKeyFrame("position", 0, KtPoint3_32f(0, 0, 0));
    parent->Animation().SetKeyFrame("position", 1000, KtPoint3_32f(1000, 0, 0));
    // The parenting matrix checked next ends in T(-10, -20, 30), the anchor alone. With the
    // centring shift included it would end in T(-60.5, -560, 30), and attached layers would move
    // whenever the grade's size changed.
    grade->SetParentLayer(parent);
    // Grade time 400 ms is frame 10, the parent's 200 ms, where it stands at x = 200.
    ExpectMatrixNear(grade->ParentingWorldTransformationAtTime(400, project, false),
                     T(200, 0, 0) * T(100, 50, 0) * T(-10, -20, 30));
    EXPECT_EQ(grade->AlignToMotion(T(1, 1, 1), 0, project, false), KtMatrix44_32f());

    // Of the two 3D values a grade takes just Plane3D, which is written as 1.
    grade->SetDimensions(LayerDimensions::Unrolled3D);
    EXPECT_EQ(grade->Dimensions(), LayerDimensions::Dimensions2D);
    grade->SetDimensions(LayerDimensions::Plane3D);
    QDomDocument doc;
    EXPECT_EQ(
        Root(doc, grade->Serialize(textureCache)).firstChildElement(QStringLiteral("Dimensions")).text(),
        QStringLiteral("1"));
}

TEST_F(LayerKinds, GradeClonesCopyEffectsAndMasksIntoTheNewLayer) {
    auto plugin = Plugin({"layer"});
    auto grade = Add(GradeLayer::Create(L"Grade", 100, 100));
    grade->AddEffect(EffectInstance::Create(plugin));
    grade->AddMask(Mask::Create(L"m"));
    const KtID elsewhere = KtID::Generate();
    // Both cases matter: with a null argument the copied effects stay on the source's composition,
    // and with a given ID they are assigned to that timeline.
    for (const KtID& argument : {KtID(), elsewhere}) {
        const auto copy = std::dynamic_pointer_cast<GradeLayer>(grade->Clone(argument));
        // An assertion, not an expectation, because the lines below index the first effect and
        // mask and must not run on empty lists.
        ASSERT_EQ(copy->Effects().Count(), 1u);
        ASSERT_EQ(copy->Masks().Count(), 1u);
        EXPECT_NE(copy->Effects()[0], grade->Effects()[0]);
        EXPECT_NE(copy->Effects()[0]->ID(), grade->Effects()[0]->ID());
        EXPECT_EQ(copy->Effects()[0]->ParentID(), copy->ID());
        EXPECT_EQ(copy->Effects()[0]->ParentTimelineID(), argument.IsNull() ? composition->ID() : elsewhere);
        EXPECT_NE(copy->Masks()[0]->ID(), grade->Masks()[0]->ID());
        EXPECT_EQ(copy->Masks()[0]->ParentLayerID(), copy->ID());
        // AddEffect leaves the parent of an effect null, so a clone that wrote its own ID into the
        // source's effect would be exposed here.
        EXPECT_TRUE(grade->Effects()[0]->ParentID().IsNull()); // the source's are untouched
    }
}

TEST_F(LayerKinds, GradeReferencesComeOnlyFromEffects) {
    auto plugin = Plugin({"layer"});
    auto grade = Add(GradeLayer::Create(L"Grade", 100, 100));
    auto target = Add(PointLayer::Create(L"target"));
    auto mask = Mask::Create(L"m");
    // The mask names the target on purpose: if masks were searched, the next check would find it.
    mask->SetParentLayerID(target->ID());
    grade->AddMask(mask);
    EXPECT_FALSE(grade->IsLayerReferenced(composition, target->ID())); // masks take no part
    EXPECT_TRUE(grade->LayerReferencePropertyNames().empty());

    auto effect = EffectInstance::Create(plugin);
    effect->Animation().SetStaticValue("layer", target->ID());
    grade->AddEffect(effect);
    EXPECT_TRUE(grade->IsLayerReferenced(composition, target->ID()));
    const KtID moved = KtID::Generate();
    grade->ChangeLayerReferences({{target->ID().ToStdString(), moved.ToStdString()}});
    EXPECT_EQ(boost::get<KtID>(effect->Animation().StaticValue("layer")), moved);
    // With an empty map no ID is listed, so the picker's reference is cleared to null. The effect
    // itself stays on the layer.
    grade->ClearInvalidLayerReferences({});
    EXPECT_TRUE(boost::get<KtID>(effect->Animation().StaticValue("layer")).IsNull());
}

TEST_F(LayerKinds, GradeXmlRoundTripsWithEffectsAndMasks) {
    auto plugin = Plugin({"layer"});
    // A negative width is neither clamped nor refused on creation, writing or reading: -3 must
    // come back as -3.
    auto grade = GradeLayer::Create(L"Grade", -3, 1080);
    grade->SetDimensions(LayerDimensions::Plane3D);
    auto effect = EffectInstance::Create(plugin);
    effect->SetEnabled(false);
    effect->Animation().SetStaticValue("amount", 0.25f);
    grade->AddEffect(effect);
    grade->AddMask(Mask::Create(L"m"));
    QDomDocument doc;
    const QDomElement root = Root(doc, grade->Serialize(textureCache));
    EXPECT_EQ(ChildTags(root),
              (std::vector<std::string>{"Dimensions", "Width", "Height", "Effects", "Masks", "LayerBase"}));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("Width")).text(), QStringLiteral("-3"));

    // The registry is needed because the effect instances are tied to a plug-in that has to be
    // looked up.
    const auto read = GradeLayer::CreateFromXml(grade->Serialize(textureCache), plugins);
    EXPECT_EQ(read->Width(), -3);
    EXPECT_EQ(read->Height(), 1080);
    EXPECT_EQ(read->Dimensions(), LayerDimensions::Plane3D);
    ASSERT_EQ(read->Effects().Count(), 1u);
    // Reading keeps the stored IDs of effects and masks, whereas cloning gives them new ones.
    EXPECT_EQ(read->Effects()[0]->ID(), effect->ID());
    EXPECT_FALSE(read->Effects()[0]->Enabled());
    EXPECT_EQ(boost::get<float>(read->Effects()[0]->Animation().StaticValue("amount")), 0.25f);
    ASSERT_EQ(read->Masks().Count(), 1u);
    EXPECT_EQ(read->Masks()[0]->ID(), grade->Masks()[0]->ID());

    EXPECT_EQ(ProjectError([&] { Read(WithoutProperty(*grade, "opacity")); }), "9 opacity");
    EXPECT_THROW(Read(WithVersion(*grade, "1")), InvalidProjectVersionException);
    // A height that is not a number does not stop the load. The layer is still read and its height
    // becomes 0.
    EXPECT_EQ(Read(WithChildText(*grade, "Height", "tall"))->Type(), LayerType::GradeLayer);
    EXPECT_EQ(std::dynamic_pointer_cast<GradeLayer>(Read(WithChildText(*grade, "Height", "tall")))->Height(),
              0);

    // A plug-in that is not loaded names itself in the error.
    plugins->plugins.Clear();
    // This comes last because the emptied registry would make any later read of this grade fail.
    // Serializing still works, as the effect was created before the list was cleared.
    EXPECT_EQ(ThrownMessage([&] { Read(grade->Serialize(textureCache)); }),
              "This project uses the Fake Blur plugin but it cannot be found.");
}

/*
 * Checks the static functions of CompositionLayers on layer lists built by hand: camera queries,
 * look-up by identifier, XML writing and reading, and cloning. The lists hold shared pointers, so
 * a test can change a layer after listing it and see the next query answer differently. The XML
 * test feeds the writer's output back to the reader after adding nodes that the reader must pass
 * over. The cloning test follows identifiers from the source layers to their copies, both as
 * parent links and as an effect's parameter value.
 */
#include <project/testing/LayerTestSupport.h>

#include "layers/CompositionLayers.h"

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/GradeLayer.h>
#include <project/LightLayer.h>
#include <project/PointLayer.h>

using namespace layertest;
using Layers = CompositionLayers::LayerList;

namespace {
class CompositionLayerList : public LayerFixture {
protected:
    // The end frame is exclusive: Camera(0, 100) answers for frames 0 to 99.
    static LayerPtr Camera(int start, int end, bool visible = true) {
        auto camera = CameraLayer::Create(L"cam", 25, 1000, 1000, 10);
        camera->SetStartFrame(start);
        camera->SetEndFrame(end);
        camera->SetVisible(visible);
        return camera;
    }
};
} // namespace

TEST_F(CompositionLayerList, CamerasMakeACompositionThreeDimensional) {
    const Layers flat{LightLayer::Create(L"l", LightLayer::Spot), PointLayer::Create(L"p"),
                      GradeLayer::Create(L"g", 10, 10),
                      AssetLayer::Create(AddAsset(AssetType::SolidAsset, 5, 5))};
    EXPECT_FALSE(CompositionLayers::Is3D(flat));
    EXPECT_FALSE(CompositionLayers::Is3D(Layers()));
    Layers hidden = flat;
    // This camera spans frame 50 but is hidden. Is3D counts it all the same, while the active
    // camera look-up passes over it, so a composition can be three-dimensional and have no active
    // camera.
    hidden.Append(Camera(0, 100, false));
    EXPECT_TRUE(CompositionLayers::Is3D(hidden));
    EXPECT_EQ(CompositionLayers::ActiveCameraLayer(hidden, 50), nullptr);
}

TEST_F(CompositionLayerList, TheActiveCameraIsTheFirstVisibleOneSpanningTheFrame) {
    const LayerPtr first = Camera(0, 100);
    const LayerPtr second = Camera(0, 200);
    const Layers layers{PointLayer::Create(L"p"), first, PointLayer::Create(L"q"), second};
    EXPECT_EQ(CompositionLayers::ActiveCameraLayer(layers, 50), first);
    EXPECT_EQ(CompositionLayers::ActiveCameraLayer(layers, 100), second); // the end frame is outside
    // Frame 200 is the exclusive end of the longer camera and -1 lies before both starts, so no
    // camera spans either frame and the answer is null.
    EXPECT_EQ(CompositionLayers::ActiveCameraLayer(layers, 200), nullptr);
    EXPECT_EQ(CompositionLayers::ActiveCameraLayer(layers, -1), nullptr);
    // Visibility is read at each call: the list still holds this camera in front, yet frame 50 now
    // falls to the second one.
    first->SetVisible(false);
    EXPECT_EQ(CompositionLayers::ActiveCameraLayer(layers, 50), second);
}

TEST_F(CompositionLayerList, FindingALayerTakesTheFirstWithThatIdentifier) {
    const LayerPtr point = PointLayer::Create(L"p");
    const LayerPtr twin = point->Clone(KtID());
    const Layers layers{PointLayer::Create(L"other"), point, twin, point};
    EXPECT_EQ(CompositionLayers::FindLayerByID(layers, point->ID()), point);
    // The original stands before its clone in the list, so getting the clone back shows that
    // cloning gave it an identifier of its own.
    EXPECT_EQ(CompositionLayers::FindLayerByID(layers, twin->ID()), twin);
    EXPECT_EQ(CompositionLayers::FindLayerByID(layers, KtID::Generate()), nullptr);
}

TEST_F(CompositionLayerList, LayersAreWrittenAndReadInOrderAndKind) {
    const Layers layers{Camera(0, 10), PointLayer::Create(L"p"),
                        LightLayer::Create(L"l", LightLayer::Ambient)};
    QDomDocument doc;
    QDomElement list = doc.createElement(QStringLiteral("Layers"));
    doc.appendChild(list);
    CompositionLayers::SerializeLayers(doc, list, layers, textureCache);
    EXPECT_EQ(ChildTags(list), (std::vector<std::string>{"CameraLayer", "PointLayer", "LightLayer"}));

    // Unknown tags, and a known one in another case, are skipped; text between elements too.
    QDomElement wrongCase = list.firstChildElement(QStringLiteral("PointLayer")).cloneNode().toElement();
    wrongCase.setTagName(QStringLiteral("pointLayer"));
    // Put in front, so that a reader which ignored case would return a fourth layer and also shift
    // every index compared below.
    list.insertBefore(wrongCase, list.firstChild());
    list.appendChild(doc.createElement(QStringLiteral("TextureLayer")));
    list.appendChild(doc.createTextNode(QStringLiteral("stray text")));
    const LayerReadContext context{plugins, effectFactory, textureCache};
    const Layers read = CompositionLayers::DeserializeLayers(list, context);
    // Six child nodes stand under the element by now, and just the three written layers may come
    // back. The assertion ends the test on another count, before the loop indexes the list.
    ASSERT_EQ(read.Count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read[i]->Type(), layers[i]->Type());
        EXPECT_EQ(read[i]->ID(), layers[i]->ID());
    }

    QDomElement empty = doc.createElement(QStringLiteral("Layers"));
    EXPECT_TRUE(CompositionLayers::DeserializeLayers(empty, context).IsEmpty());

    // A damaged layer stops the read with its error.
    list.firstChildElement(QStringLiteral("LightLayer")).removeAttribute(QStringLiteral("Version"));
    // The camera and point elements before the damaged light are still intact, so the throw shows
    // that the layers already read are not handed back as a shorter list.
    EXPECT_THROW(CompositionLayers::DeserializeLayers(list, context), XmlParseException);
}

TEST_F(CompositionLayerList, ClonesKeepTheirLinksAmongTheCopies) {
    const LayerPtr a = PointLayer::Create(L"a");
    const LayerPtr b = PointLayer::Create(L"b");
    const LayerPtr c = PointLayer::Create(L"c");
    // No layer in the source list has this identifier, so cloning finds no copy to redirect the
    // link to and must leave it as it is.
    const KtID outside = KtID::Generate();
    b->SetParentLayer(a);
    c->SetParentLayer(outside);
    auto plugin =
        std::make_shared<FakePlugin>(AbstractPlugin::TypeVideoEffect, std::vector<std::string>{"pick"});
    auto grade = GradeLayer::Create(L"g", 10, 10);
    grade->AddEffect(EffectInstance::Create(plugin));
    // The parameter refers to a layer by identifier, a second kind of link that cloning has to
    // redirect besides the parent link.
    grade->Effects()[0]->Animation().SetStaticValue("pick", b->ID());
    const Layers source{a, b, c, grade};

    const KtID copyID = KtID::Generate();
    const Layers copies = CompositionLayers::CloneLayers(source, copyID);
    ASSERT_EQ(copies.Count(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NE(copies[i]->ID(), source[i]->ID());
        EXPECT_EQ(copies[i]->ParentCompositionID(), copyID);
    }
    EXPECT_EQ(copies[1]->ParentLayerID(), copies[0]->ID());
    EXPECT_EQ(copies[2]->ParentLayerID(), outside);
    // The list yields base layer pointers, and the effects are reached here through the grade
    // layer's own type.
    const auto gradeCopy = std::dynamic_pointer_cast<GradeLayer>(copies[3]);
    EXPECT_EQ(boost::get<KtID>(gradeCopy->Effects()[0]->Animation().StaticValue("pick")), copies[1]->ID());
    EXPECT_EQ(gradeCopy->Effects()[0]->ParentTimelineID(), copyID);
    // The source is untouched.
    EXPECT_EQ(b->ParentLayerID(), a->ID());
    EXPECT_EQ(boost::get<KtID>(grade->Effects()[0]->Animation().StaticValue("pick")), b->ID());
}

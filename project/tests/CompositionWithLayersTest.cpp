/*
 * Checks the same layer behaviour through CompositionAsset, together with what the composition
 * adds: whole-document XML, copying, edit points and instance records. Most tests add layers to
 * the fixture's composition, then query it, serialize it or copy it and compare identifiers and
 * pointers. Comparing pointers shows that the very same object was kept, while comparing
 * identifiers links a layer to its re-read form. Several tests alter the XML between writing and
 * reading to see what the reader skips, keeps or refuses.
 */
#include <project/testing/LayerTestSupport.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/LightLayer.h>
#include <project/PointLayer.h>

using namespace layertest;

namespace {
class CompositionWithLayers : public LayerFixture {
protected:
    CompositionAssetPtr ReadBack(const CompositionAsset& source) {
        return CompositionAsset::CreateFromXml(source.Serialize(textureCache), plugins, effectFactory,
                                               textureCache);
    }
};

// Both ends of the span count as edit points. The start may be negative, which places the layer
// partly before the composition's first frame.
LayerPtr Spanning(int start, int end) {
    auto layer = PointLayer::Create(L"span");
    layer->SetStartFrame(start);
    layer->SetEndFrame(end);
    return layer;
}
} // namespace

TEST_F(CompositionWithLayers, LayersRoundTripInOrderAndKindWithTheirOwnComposition) {
    auto camera = Add(CameraLayer::Create(L"cam", 25, 1000, 1000, 10));
    auto point = Add(PointLayer::Create(L"point"));
    auto light = Add(LightLayer::Create(L"light", LightLayer::Spot));
    point->SetParentLayer(camera);
    const KtID elsewhere = KtID::Generate();
    // Gives the light a composition identifier that differs from the one it is stored in, so the
    // read below can tell a kept value from one filled in by the reader.
    light->SetParentComposition(elsewhere); // the reader keeps what each layer's element says

    QDomDocument doc;
    QDomElement root = Root(doc, composition->Serialize(textureCache));
    // QDom elements are handles to shared nodes, so the changes made through this one show up when
    // the whole document is turned back into text.
    QDomElement layers = root.firstChildElement(QStringLiteral("Layers"));
    EXPECT_EQ(ChildTags(layers), (std::vector<std::string>{"CameraLayer", "PointLayer", "LightLayer"}));
    // A child of an unknown tag, or of a known tag in another case, is skipped.
    layers.appendChild(doc.createElement(QStringLiteral("FogLayer")));
    QDomElement wrongCase = layers.firstChildElement(QStringLiteral("PointLayer")).cloneNode().toElement();
    wrongCase.setTagName(QStringLiteral("pointLayer"));
    layers.appendChild(wrongCase);

    const CompositionAssetPtr read =
        CompositionAsset::CreateFromXml(Text(doc), plugins, effectFactory, textureCache);
    // Five child elements went in: the three written layers and the two added ones, which must be
    // dropped.
    ASSERT_EQ(read->Layers().Count(), 3u);
    EXPECT_EQ(read->Layers()[0]->Type(), LayerType::CameraLayer);
    EXPECT_EQ(read->Layers()[1]->Type(), LayerType::PointLayer);
    EXPECT_EQ(read->Layers()[2]->Type(), LayerType::LightLayer);
    EXPECT_EQ(read->Layers()[1]->ID(), point->ID());
    // Parent links are stored as identifiers. The camera keeps its identifier through the round
    // trip, so the link still matches without any rewriting.
    EXPECT_EQ(read->Layers()[1]->ParentLayerID(), camera->ID());
    EXPECT_EQ(read->Layers()[0]->ParentCompositionID(), composition->ID());
    EXPECT_EQ(read->Layers()[2]->ParentCompositionID(), elsewhere);
    EXPECT_TRUE(read->Is3D());
}

TEST_F(CompositionWithLayers, ARefusedLayerLeavesTheCompositionAsItWas) {
    auto first = Add(PointLayer::Create(L"first"));
    auto second = Add(PointLayer::Create(L"second"));
    // The text is taken before any damage. Only the parsed document is altered later, so this
    // string can still be read at the end of the test.
    const std::wstring saved = composition->Serialize(textureCache);

    auto other = CompositionAsset::Create(L"other", AudioVideoSettings::Preset_None, 10);
    QDomDocument doc;
    QDomElement root = Root(doc, saved);
    // The last layer is the one damaged, so the first reads without trouble before the failure. A
    // reader that stored layers as it went would leave that one behind.
    QDomElement damaged = root.firstChildElement(QStringLiteral("Layers")).lastChildElement();
    damaged.removeChild(damaged.firstChildElement(QStringLiteral("LayerBase")));
    auto kept = PointLayer::Create(L"kept");
    other->AddLayer(kept);
    EXPECT_EQ(ThrownMessage([&] { other->Deserialize(Text(doc), plugins, effectFactory, textureCache); }),
              "Missing element\nLayerBase");
    EXPECT_EQ(other->Name(), L"other");
    ASSERT_EQ(other->Layers().Count(), 1u);
    // This compares pointers: the layer must be the same object as before the failed read, not an
    // equal one built anew.
    EXPECT_EQ(other->Layers()[0], kept);

    other->Deserialize(saved, plugins, effectFactory, textureCache);
    // A successful read replaces the list rather than adding to it: two layers, not three, so the
    // earlier one is gone.
    ASSERT_EQ(other->Layers().Count(), 2u);
    EXPECT_EQ(other->Layers()[1]->ID(), second->ID());
    EXPECT_EQ(other->FindLayerByID(first->ID()), other->Layers()[0]);
}

TEST_F(CompositionWithLayers, AClonedCompositionKeepsItsParentLinksAmongTheCopies) {
    auto a = Add(PointLayer::Create(L"a"));
    auto b = Add(PointLayer::Create(L"b"));
    auto c = Add(PointLayer::Create(L"c"));
    b->SetParentLayer(a);
    const KtID outside = KtID::Generate();
    c->SetParentLayer(outside);
    const CompositionAssetPtr copy = CompositionAsset::Copy(composition);
    ASSERT_EQ(copy->Layers().Count(), 3u);
    // Copies stand in the order of their sources, which is why an index is enough to pair them.
    const LayerPtr a2 = copy->Layers()[0];
    const LayerPtr b2 = copy->Layers()[1];
    EXPECT_NE(a2->ID(), a->ID());
    EXPECT_EQ(b2->ParentLayerID(), a2->ID());
    EXPECT_EQ(copy->Layers()[2]->ParentLayerID(), outside);
    EXPECT_EQ(a2->ParentCompositionID(), copy->ID());
    EXPECT_EQ(b->ParentLayerID(), a->ID());
    EXPECT_EQ(composition->Layers()[0], a);

    // The copy's layers find their parents through the copy once it is in the project.
    project->Assets().AddAsset(copy);
    // The link holds just an identifier; the layer itself is looked up through the project's
    // assets, and the result is the copy's own layer, not the source's.
    EXPECT_EQ(b2->ParentLayer(project->Assets()), a2);

    // The composition-wide rewrite touches only the layers that refer to a key.
    const KtID moved = KtID::Generate();
    // The map goes from old to new identifiers, as strings. The new one belongs to no layer here,
    // so the rewrite does not depend on its target being present.
    composition->ChangeLayerReferences({{a->ID().ToStdString(), moved.ToStdString()}});
    EXPECT_EQ(b->ParentLayerID(), moved);
    EXPECT_FALSE(a->HasParentLayer());
    EXPECT_EQ(c->ParentLayerID(), outside);
}

TEST_F(CompositionWithLayers, EditPointsAreTheNearestLayerBoundaries) {
    composition->AddLayer(Spanning(10, 50));
    composition->AddLayer(Spanning(30, 80));
    const struct {
        // The layer boundaries are 10, 30, 50 and 80. The search is strict: from 10 it gives 0 and
        // 30, never 10 itself. Frame 0 is the fallback for the previous edit only, so -7 goes on
        // to 10, not 0. The frame count, 100, is the fallback for the next edit only, so 500 goes
        // back to 80, not 100.
        int frame, previous, next;
    } cases[] = {{40, 30, 50}, {60, 50, 80}, {90, 80, 100}, {5, 0, 10},
                 {10, 0, 30},  {-7, 0, 10},  {500, 80, 100}};
    for (const auto& c : cases) {
        // The streamed frame names the failing row of the table.
        EXPECT_EQ(composition->PreviousEdit(c.frame), c.previous) << c.frame;
        EXPECT_EQ(composition->NextEdit(c.frame), c.next) << c.frame;
    }

    auto straddling = CompositionAsset::Create(L"s", AudioVideoSettings::Preset_None, 100);
    straddling->AddLayer(Spanning(-20, 20));
    EXPECT_EQ(straddling->PreviousEdit(10), 0); // -20 lies farther from 10 than 0
    EXPECT_EQ(straddling->NextEdit(-50), 0);    // -20, clamped

    auto empty = CompositionAsset::Create(L"e", AudioVideoSettings::Preset_None, 100);
    // With no layers, just the two fallbacks are left: 0 before and the frame count after.
    EXPECT_EQ(empty->PreviousEdit(70), 0);
    EXPECT_EQ(empty->NextEdit(70), 100);
    empty->Settings().SetFrameCount(0); // the frame count at call time
    EXPECT_EQ(empty->NextEdit(70), 0);
    EXPECT_EQ(empty->PreviousEdit(70), 0);
}

TEST_F(CompositionWithLayers, CamerasAnswerThroughTheComposition) {
    auto hidden = CameraLayer::Create(L"hidden", 25, 1000, 1000, 10);
    hidden->SetEndFrame(100);
    hidden->SetVisible(false);
    Add(PointLayer::Create(L"p"));
    // The hidden camera exists already but is not yet in the composition, so only the point layer
    // counts here.
    EXPECT_FALSE(composition->Is3D());
    Add(hidden);
    EXPECT_TRUE(composition->Is3D());
    EXPECT_EQ(composition->ActiveCameraLayer(50), nullptr);
    auto shown = Add(CameraLayer::Create(L"shown", 25, 1000, 1000, 10));
    shown->SetEndFrame(100);
    // The hidden camera also spans frame 50 and comes first in the list, so the look-up has to go
    // past it.
    EXPECT_EQ(composition->ActiveCameraLayer(50), shown);
    EXPECT_EQ(composition->FindLayerByID(KtID::Generate()), nullptr);
}

TEST_F(CompositionWithLayers, AnAssetLayerInstanceRecordsItsComposition) {
    auto nested = CompositionAsset::Create(L"inner", AudioVideoSettings::Preset_None, 10);
    project->Assets().AddAsset(nested);
    auto layer = Add(AssetLayer::Create(nested));
    // The nested composition gets a weak reference, so being listed as an instance does not keep
    // the layer alive.
    nested->AddInstance(std::weak_ptr<AbstractAssetInstance>(layer));
    QDomDocument doc;
    const QDomElement instance = Root(doc, nested->Serialize(textureCache))
                                     .firstChildElement(QStringLiteral("Instances"))
                                     .firstChildElement();
    EXPECT_EQ(instance.attribute(QStringLiteral("Type")), QStringLiteral("2"));
    EXPECT_EQ(instance.attribute(QStringLiteral("ID")).toStdString(), layer->ID().ToStdString());
    // The recorded identifier is that of the composition holding the layer, not of the nested one
    // whose XML this is.
    EXPECT_EQ(instance.attribute(QStringLiteral("CompID")).toStdString(), composition->ID().ToStdString());
}

/*
 * Tests what layers have in common: starting state, copying, conversion between frames and
 * milliseconds, parent links, and the matrices built along those links. Most tests add ProbeLayers
 * to the fixture's composition and set their matrices directly, so the expected result can be
 * written as a plain product; a probe also records the times at which it was evaluated. A layer
 * reaches its composition through the project's assets, so conversions follow that composition's
 * frame rate and throw when it cannot be found. Loops, which SetParentLayer refuses, are made by
 * redirecting a link afterwards.
 */
#include <project/testing/LayerTestSupport.h>

#include <project/PointLayer.h>
#include <project/TransformationHelper.h>

#include <boost/variant/get.hpp>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace layertest;

namespace {
// Adds nothing to LayerFixture; it only gives this suite a name of its own.
class LayerBase : public LayerFixture {};

// The layer belongs to no composition until it is passed to Add. Tests that convert times or look
// up parents need that step first.
std::shared_ptr<ProbeLayer> Probe(int start, int end = 1000) {
    auto layer = std::make_shared<ProbeLayer>();
    layer->SetStartFrame(start);
    layer->SetEndFrame(end);
    return layer;
}
} // namespace

TEST_F(LayerBase, ALayerMadeFromANameStartsVisibleEmptyAndAtZero) {
    const ProbeLayer layer(L"Title");
    EXPECT_EQ(layer.Name(), L"Title");
    EXPECT_FALSE(layer.ID().IsNull());
    EXPECT_NE(layer.ID(), ProbeLayer().ID());
    EXPECT_TRUE(layer.IsVisible());
    EXPECT_FALSE(layer.IsSelected());
    EXPECT_FALSE(layer.IsMuted());
    EXPECT_FALSE(layer.IsLocked());
    EXPECT_FALSE(layer.IsMotionBlurEnabled());
    EXPECT_EQ(layer.BlendMode(), Blend::Normal);
    EXPECT_EQ(layer.StartFrame(), 0);
    EXPECT_EQ(layer.EndFrame(), 0);
    EXPECT_EQ(layer.Animation().PropertyCount(), 0u);
    EXPECT_FALSE(layer.HasParentLayer());
    // The parent composition stays null until the layer is added to one or given an identifier.
    EXPECT_TRUE(layer.ParentCompositionID().IsNull());
}

TEST_F(LayerBase, MoveLayerKeepsTheLength) {
    ProbeLayer layer;
    layer.SetStartFrame(10);
    layer.SetEndFrame(40);
    // The end moves by the same 40 frames as the start: 10 to 40 becomes 50 to 80.
    layer.MoveLayer(50);
    EXPECT_EQ(layer.StartFrame(), 50);
    EXPECT_EQ(layer.EndFrame(), 80);
    EXPECT_EQ(layer.Length(), 30);
    // Only the start moves here. With the end still at 80 the length is 80 - 90 = -10, so callers
    // have to expect negative lengths.
    layer.SetStartFrame(90); // not checked against the end
    EXPECT_EQ(layer.Length(), -10);
}

TEST_F(LayerBase, ACopySharesThePropertiesAndACloneHasItsOwn) {
    auto source = PointLayer::Create(L"P");
    // A reference into the source's own value, so a write through the clone would show up here if
    // the two shared their properties.
    auto& position = source->Animation().StaticValue("position");

    const ProbeLayer probe;
    const ProbeLayer copy(probe);
    // Comparing addresses proves that a copy uses the very same animation object; it also keeps
    // the identifier.
    EXPECT_EQ(&copy.Animation(), &probe.Animation());
    EXPECT_EQ(copy.ID(), probe.ID());

    const LayerPtr clone = source->Clone(KtID());
    // The clone gets a fresh identifier, not the source's and not the null one passed in.
    EXPECT_NE(clone->ID(), source->ID());
    EXPECT_FALSE(clone->ID().IsNull());
    clone->Animation().SetStaticValue("position", KtPoint3_32f(5, 6, 7));
    EXPECT_EQ(boost::get<KtPoint3_32f>(position), KtPoint3_32f(0, 0, 0));
}

TEST_F(LayerBase, TimeConversionsTruncateTowardZero) {
    auto layer = Add(Probe(10));
    const AssetList& assets = project->Assets();
    // 25 frames per second: 40 ms a frame.
    EXPECT_EQ(layer->GlobalFrameToRelativeTime(15, assets), 200);
    // The start frame is subtracted first: (15 - 10) * 40 = 200, and (9 - 10) * 40 = -40 for a
    // frame before the start. This overload takes the composition directly.
    EXPECT_EQ(layer->GlobalFrameToRelativeTime(9, composition), -40);
    // A layer frame already counts from the layer's start, so the start frame plays no part: 3 *
    // 40 = 120.
    EXPECT_EQ(layer->LayerFrameToRelativeTime(3, assets), 120);
    EXPECT_EQ(layer->StartTime(assets), 400);
    EXPECT_EQ(layer->RelativeTimeToGlobalFrame(200, assets), 15);
    // The float version keeps the fraction: 20 ms is half a frame, so 10 + 0.5.
    EXPECT_FLOAT_EQ(layer->RelativeTimeToGlobalFrameF(20, assets), 10.5f);
    composition->SetCurrentTimeIndicator(5);
    // The playhead stands at frame 5, five frames before the layer starts: -5 * 40 = -200.
    EXPECT_EQ(layer->PlayheadRelativeTime(assets), -200);

    // 29.97 frames per second: both directions truncate, so a frame does not come back.
    composition->Settings().SetFrameRate(29.97);
    layer->SetStartFrame(0);
    // 10 * 1000 / 29.97 is 333.67 and becomes 333; back again, 333 * 29.97 / 1000 is 9.98 and
    // becomes 9.
    EXPECT_EQ(layer->GlobalFrameToRelativeTime(10, assets), 333);
    EXPECT_EQ(layer->RelativeTimeToGlobalFrame(333, assets), 9);
    layer->SetStartFrame(10);
    // -33.37 becomes -33; rounding down would give -34.
    EXPECT_EQ(layer->GlobalFrameToRelativeTime(9, assets), -33);

    // Another layer's time: through the float global frame.
    composition->Settings().SetFrameRate(25.0);
    auto other = Add(Probe(4));
    // 200 ms into a layer that starts at 10 is global frame 15, and for a layer that starts at 4
    // that is (15 - 4) * 40 = 440. Without a target layer the answer is 0.
    EXPECT_EQ(layer->RelativeTimeToLayerRelativeTime(200, other, project), 440);
    EXPECT_EQ(layer->RelativeTimeToLayerRelativeTime(200, nullptr, project), 0);
}

TEST_F(LayerBase, ACompositionWithoutAFrameRateGivesNoInfiniteFrames) {
    auto layer = Add(Probe(10));
    composition->Settings().SetFrameRate(0.0);
    // At rate 0 the 200 ms count as no frames, so the start frame alone comes back, and in the
    // other direction the time is 0.
    EXPECT_EQ(layer->RelativeTimeToGlobalFrame(200, project->Assets()), 10);
    EXPECT_EQ(layer->GlobalFrameToRelativeTime(15, project->Assets()), 0);
}

TEST_F(LayerBase, EveryLookupOfAnUnknownCompositionThrowsWithItsIdentifier) {
    const KtID unknown = KtID::Generate();
    const auto image = AddAsset(AssetType::ImageAsset, 10, 10);
    const struct {
        KtID id;
        std::string text;
    } cases[] = {
        {KtID(), "00000000-0000-0000-0000-000000000000"},
        {unknown, unknown.ToStdString()},
        {image->ID(), image->ID().ToStdString()}, // an asset of another kind is no composition
    };
    for (const auto& c : cases) {
        ProbeLayer layer;
        // Only the identifier is set; the layer is never added, so each lookup has to go through
        // the assets and fail there.
        layer.SetParentComposition(c.id);
        const std::string expected = "Composition not found for ID: " + c.text;
        const AssetList& assets = project->Assets();
        EXPECT_EQ(ThrownMessage([&] { layer.ParentComposition(assets); }), expected);
        EXPECT_EQ(ThrownMessage([&] { layer.StartTime(assets); }), expected);
        EXPECT_EQ(ThrownMessage([&] { layer.PlayheadRelativeTime(assets); }), expected);
        EXPECT_EQ(ThrownMessage([&] { layer.GlobalFrameToRelativeTime(1, assets); }), expected);
        EXPECT_EQ(ThrownMessage([&] { layer.LayerFrameToRelativeTime(1, assets); }), expected);
        EXPECT_EQ(ThrownMessage([&] { layer.RelativeTimeToGlobalFrame(1, assets); }), expected);
        EXPECT_EQ(ThrownMessage([&] { layer.RelativeTimeToGlobalFrameF(1, assets); }), expected);
        // Only the exception type is checked here, not the message.
        EXPECT_THROW(layer.RelativeTimeToLayerRelativeTime(1, Probe(0), project), std::runtime_error);
    }
}

TEST_F(LayerBase, WithoutAParentTheWorldIsAlignmentTimesTransformationTimesOrigin) {
    auto layer = Add(Probe(0));
    // Rotation, scaling and translation do not commute, so two factors in the wrong order would
    // give a different matrix.
    layer->transformation = T(10, 20, 0) * S(2, 2, 1);
    layer->origin = T(-5, -5, 3);
    layer->alignment = RzDeg(30);
    ExpectMatrixNear(layer->ParentTransformationAtTime(0, project, false), KtMatrix44_32f());
    ExpectMatrixNear(layer->WorldTransformationAtTime(0, project, false),
                     RzDeg(30) * T(10, 20, 0) * S(2, 2, 1) * T(-5, -5, 3));
    ExpectMatrixNear(layer->WorldTransformationAtTimeToSetParent(0, project, false),
                     layer->WorldTransformationAtTime(0, project, false));
    // The parenting version leaves the alignment out, since this is the part that children take
    // over.
    ExpectMatrixNear(layer->ParentingWorldTransformationAtTime(0, project, false),
                     T(10, 20, 0) * S(2, 2, 1) * T(-5, -5, 3));
}

TEST_F(LayerBase, ParentsAreEvaluatedAtTheirOwnTimeAndPassOnNoAlignment) {
    auto grandparent = Add(Probe(0));
    auto parent = Add(Probe(4));
    auto child = Add(Probe(10));
    grandparent->transformation = RzDeg(90);
    parent->transformation = T(100, 0, 0);
    parent->origin = T(0, -10, 0);
    parent->alignment = RzDeg(45); // never reaches the child
    child->transformation = T(1, 2, 3);
    child->alignment = RxDeg(10);
    parent->SetParentLayer(grandparent);
    child->SetParentLayer(parent);

    // 200 ms after the child's start at frame 10 is global frame 15; that frame, not the 200 ms,
    // is what the parents are asked about.
    const KtMatrix44_32f world = child->WorldTransformationAtTime(200, project, false);
    // The child's own alignment stands in front of the whole chain. The parent contributes its
    // transformation and origin, and its 45 degrees appear nowhere.
    ExpectMatrixNear(world, RxDeg(10) * RzDeg(90) * T(100, 0, 0) * T(0, -10, 0) * T(1, 2, 3));
    // Child frame 15 is parent time (15 - 4) * 40 and grandparent time 15 * 40.
    EXPECT_EQ(parent->times, std::vector<int>{440});
    EXPECT_EQ(grandparent->times, std::vector<int>{600});
}

TEST_F(LayerBase, ParentLinksAreRecordedResolvedAndForgotten) {
    auto parent = Add(Probe(0));
    auto child = Add(Probe(0));
    child->SetParentLayer(parent);
    EXPECT_TRUE(child->HasParentLayer());
    EXPECT_EQ(child->ParentLayerID(), parent->ID());
    EXPECT_EQ(child->ParentLayer(project->Assets()), parent);

    child->RemoveParentLayer();
    EXPECT_FALSE(child->HasParentLayer());
    EXPECT_EQ(child->ParentLayer(project->Assets()), nullptr);
    child->SetParentLayer(parent->ID());
    EXPECT_EQ(child->ParentLayer(project->Assets()), parent);
    // A null identifier removes the link, whereas a null layer pointer is refused with an
    // exception.
    child->SetParentLayer(KtID());
    EXPECT_FALSE(child->HasParentLayer());

    // Once the parent is gone, the next lookup searches the composition again and finds nothing.
    child->SetParentLayer(parent);
    composition->RemoveLayer(parent);
    // The test's own pointer has to go as well, or it would keep the parent alive after its
    // removal from the composition.
    parent.reset();
    EXPECT_EQ(child->ParentLayer(project->Assets()), nullptr);
}

TEST_F(LayerBase, AParentThatIsNotInTheCompositionCountsAsNone) {
    auto child = Add(Probe(0));
    child->transformation = T(3, 4, 5);
    child->SetParentLayer(KtID::Generate());
    // HasParentLayer tells only that an identifier is recorded; ParentLayer tells whether that
    // layer can be found. Code that needs the parent must test the second for null.
    EXPECT_TRUE(child->HasParentLayer());
    EXPECT_EQ(child->ParentLayer(project->Assets()), nullptr);
    ExpectMatrixNear(child->WorldTransformationAtTime(0, project, false), T(3, 4, 5));
    ExpectMatrixNear(child->ParentingWorldTransformationAtTime(0, project, false), T(3, 4, 5));
}

TEST_F(LayerBase, ParentCyclesAreRefused) {
    auto a = Add(Probe(0));
    auto b = Add(Probe(0));
    auto c = Add(Probe(0));
    EXPECT_THROW(a->SetParentLayer(a), std::invalid_argument);
    EXPECT_THROW(a->SetParentLayer(a->ID()), std::invalid_argument);
    EXPECT_THROW(a->SetParentLayer(LayerPtr()), std::invalid_argument);
    b->SetParentLayer(a);
    c->SetParentLayer(b);
    // a -> c would close c -> b -> a.
    EXPECT_THROW(a->SetParentLayer(c), std::invalid_argument);
    EXPECT_THROW(a->SetParentLayer(c->ID()), std::invalid_argument);
    // The refused calls must not leave a half-made link behind.
    EXPECT_FALSE(a->HasParentLayer());
    // The question is whether the argument is the layer itself or lies below it: c hangs under a
    // by way of b, but a does not hang under c.
    EXPECT_TRUE(a->IsSelfOrDescendant(c, &project->Assets()));
    EXPECT_FALSE(c->IsSelfOrDescendant(a, &project->Assets()));
}

TEST_F(LayerBase, ALoopFromADamagedFileEndsEveryChainWalk) {
    // a -> b -> a, as a damaged file or a redirection can leave it.
    auto a = Add(Probe(0));
    auto b = Add(Probe(0));
    a->transformation = T(1, 0, 0);
    b->transformation = T(0, 10, 0);
    a->SetParentLayer(b);
    const KtID elsewhere = KtID::Generate();
    // SetParentLayer would refuse a as the parent of b, so b is first linked to an identifier that
    // belongs to no layer. Redirecting that identifier to a then closes the loop.
    b->SetParentLayer(elsewhere);
    b->ChangeLayerReferences({{elsewhere.ToStdString(), a->ID().ToStdString()}});
    ASSERT_EQ(b->ParentLayerID(), a->ID());

    // The link that closes the loop counts as no parent.
    ExpectMatrixNear(a->WorldTransformationAtTime(0, project, false), T(0, 10, 0) * T(1, 0, 0));
    ExpectMatrixNear(b->WorldTransformationAtTime(0, project, false), T(1, 0, 0) * T(0, 10, 0));
    ExpectMatrixNear(a->ParentingWorldTransformationAtTime(0, project, false), T(0, 10, 0) * T(1, 0, 0));

    auto rotating = Add(PointLayer::Create(L"r1"));
    auto other = Add(PointLayer::Create(L"r2"));
    rotating->Animation().SetStaticValue("rotationZ", 10.0f);
    other->Animation().SetStaticValue("rotationZ", 20.0f);
    rotating->SetParentLayer(other);
    other->SetParentLayer(elsewhere);
    other->ChangeLayerReferences({{elsewhere.ToStdString(), rotating->ID().ToStdString()}});
    // 10 + 20 degrees, each layer counted once; another turn round the loop would add to the sum.
    ExpectMatrixNear(TransformationHelper::WorldRotation(rotating.get(), project, 0), RzDeg(30));

    FakeEffect effect;
    // An identifier outside the loop is the hard case, because no match ever ends the search; it
    // must still finish and answer false.
    EXPECT_FALSE(effect.AncestorQuery(composition, a->ID(), KtID::Generate()));
    EXPECT_TRUE(effect.AncestorQuery(composition, a->ID(), b->ID()));
}

TEST_F(LayerBase, LinkCachesFillSafelyOnManyThreads) {
    auto parent = Add(Probe(0));
    parent->transformation = T(5, 0, 0);
    auto child = Add(Probe(0));
    // An identifier alone gives the child no pointer to its parent, so the threads' queries have
    // to look the layer up.
    child->SetParentLayer(parent->ID());
    // Raised by several threads at once, so it must be atomic; the result is checked once, after
    // they have all finished.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                // True at i = 0, 50, up to 250, so each thread empties the cache six times while
                // the others may be reading it.
                if (i % 50 == 0)
                    child->SetParentComposition(composition->ID()); // empties the cache
                const KtMatrix44_32f world = child->WorldTransformationAtTime(0, project, false);
                // Element 3 holds the x translation. A query that missed the parent would not show
                // its 5, and 5 is exact in a float, so plain comparison is enough.
                if (world[3] != 5.0f)
                    ++wrong;
            }
        });
    }
    // The threads use local variables by reference, so they must end before the test returns and
    // before wrong is read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(LayerBase, ReferencesFollowRedirectionAndValidity) {
    auto parent = Add(Probe(0));
    const std::string parentText = parent->ID().ToStdString();
    const KtID other = KtID::Generate();
    std::string upper = parentText;
    // The cast matters because toupper is undefined for negative char values.
    for (char& ch : upper)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));

    auto child = Add(Probe(0));
    child->SetParentLayer(parent);
    EXPECT_TRUE(child->IsLayerReferenced(composition, parent->ID()));
    EXPECT_FALSE(child->IsLayerReferenced(composition, KtID()));
    EXPECT_TRUE(child->LayerReferencePropertyNames().empty());

    // The map lists the identifiers that are still valid. Being listed keeps the link, even with
    // the value false.
    child->ClearInvalidLayerReferences({{parentText, false}}); // only the key counts
    EXPECT_EQ(child->ParentLayerID(), parent->ID());
    child->ClearInvalidLayerReferences({{upper, true}}); // keys are lower case: no match
    EXPECT_FALSE(child->HasParentLayer());

    child->SetParentLayer(parent);
    // The new identifier is malformed. The call throws, and the old link must survive it
    // unchanged.
    const std::string failure = ThrownMessage([&] {
        child->ChangeLayerReferences({{parentText, "not an id"}});
    });
    EXPECT_EQ(failure, "Cannot construct KtID from string");
    EXPECT_EQ(child->ParentLayerID(), parent->ID());

    child->ChangeLayerReferences({{other.ToStdString(), parentText}}); // not its parent: nothing changes
    EXPECT_EQ(child->ParentLayerID(), parent->ID());
    // Keys are old identifiers and values their replacements. The new one belongs to no layer
    // here, so the link is recorded but resolves to null.
    child->ChangeLayerReferences({{parentText, other.ToStdString()}});
    EXPECT_EQ(child->ParentLayerID(), other);
    EXPECT_EQ(child->ParentLayer(project->Assets()), nullptr); // searched again, not the cached parent

    // Without a parent nothing is referenced and the updates change nothing.
    auto loose = Add(Probe(0));
    // A layer without a parent must not count as referring to the null identifier.
    EXPECT_FALSE(loose->IsLayerReferenced(composition, KtID()));
    loose->ClearInvalidLayerReferences({});
    // The key is the null identifier, which must not match a missing parent, or this call would
    // give the layer one.
    loose->ChangeLayerReferences({{KtID().ToStdString(), parentText}});
    EXPECT_FALSE(loose->HasParentLayer());
}

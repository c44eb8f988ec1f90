// The primitive tree: node insertion with splitting, the second set, the back-to-front walk with
// culling and depth order, and the collection for a camera.

#include "GeometryTestSupport.h"
#include "MaterialTestSupport.h"

#include <geometry/PrimitiveTree.h>

#include <geometry/TriangleListRoles.h>
#include <project/LightLayer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace oxel::glaro::lib;
using namespace geometrytest;

namespace {

// A camera at `eye` looking along -z (or +z when `backwards`), wide enough for the fixtures.
ViewFrustumPtr Viewer(KtPoint3_32f eye, bool backwards = false, float farDistance = 1000.0f) {
    // A backwards viewer passes pi for the middle of the three angles, a half turn, so an eye at
    // the same point faces +z instead of -z.
    auto f = std::make_shared<PerspectiveViewFrustum>(eye, 0, backwards ? 3.14159265f : 0, 0, KtPoint3_32f(),
                                                      0.1f, farDistance, 1.5f, 1.0f);
    f->UpdateProjection();
    return f;
}

// An orthographic box around `eye` holding every fixture list: only the eye's side of each plane
// decides the walk.
ViewFrustumPtr Box(KtPoint3_32f eye) {
    // The depth range runs from -1000 to 1000, so lists behind the eye are inside the box too.
    // With the eye at z = -50 and looking along -z, the squares at -10, 0 and 10 are all behind
    // it, yet none is culled and the order of the walk can still be read off.
    auto f = std::make_shared<OrthographicViewFrustum>(eye, 0, 0, 0, KtPoint3_32f(), -1000.0f, 1000.0f,
                                                       -100.0f, 100.0f, -100.0f, 100.0f);
    f->UpdateProjection();
    return f;
}

// The named lists of the tree fixture: squares facing +z at z = -10, 0 and +10.
struct Fixture {
    // The three planes are parallel and face +z, so "front" of a plane means a larger z. A tree
    // split by the middle square puts z = 10 on its front side and z = -10 on its back side.
    TriangleListPtr back = MakeList(SquareAt(-10), ListFlags{.order = 1});
    TriangleListPtr middle = MakeList(SquareAt(0), ListFlags{.order = 2});
    TriangleListPtr front = MakeList(SquareAt(10), ListFlags{.order = 3});

    // Compares pointers, not geometry. A list made by cutting a fixture list is a new object and
    // comes out as "piece", and so does a list the test built itself, such as the billboard in the
    // collection test.
    std::string Name(const TriangleListPtr& list) const {
        if (list == back)
            return "back";
        if (list == middle)
            return "middle";
        if (list == front)
            return "front";
        return "piece";
    }
    // Joins the names with single spaces in list order, so a whole walk can be compared with one
    // string such as "back middle front". An empty vector gives an empty string.
    std::string Names(const TriangleListVector& lists) const {
        std::string s;
        for (const TriangleListPtr& l : lists)
            s += (s.empty() ? "" : " ") + Name(l);
        return s;
    }
};

class CountingItem : public ItemSet::Item {
public:
    explicit CountingItem(bool answer) : answer_(answer) {}
    bool SegmentHits(const KtPoint3_32f& target, const KtPoint3_32f& viewer) const override {
        lastTarget = target;
        lastViewer = viewer;
        ++calls;
        return answer_;
    }
    // SegmentHits is const, so the counter and the two recorded points must be mutable to be
    // written from it.
    mutable int calls = 0;
    mutable KtPoint3_32f lastTarget, lastViewer;

private:
    bool answer_;
};

} // namespace

TEST(PrimitiveTreeNode, InsertionIntoA3DNode) {
    Fixture f;
    {
        PrimitiveTreeNode3D node;
        node.Insert(MakeList(SquareAt(0), ListFlags{.sortKind = 0}));
        EXPECT_TRUE(node.IsEmpty()) << "a flat list never enters a 3D node";
        // The first list that a node without a splitter accepts becomes the splitter itself and
        // lands in none of the node's lists.
        node.Insert(f.middle);
        EXPECT_EQ(node.splitter, f.middle);
        EXPECT_FALSE(node.IsEmpty());
        EXPECT_TRUE(node.coplanarList.empty() && node.frontList.empty() && !node.frontChild);
    }
    {
        // Every vertex within 0.001 of the plane: coplanar, whichever way the list faces.
        PrimitiveTreeNode3D node(f.middle);
        // The corners lie up to 0.0009 to either side of z = 0, just inside the 0.001 tolerance,
        // and their order winds the other way, so the list faces -z while the splitter faces +z.
        std::vector<KtPoint3_32f> flipped = {KtPoint3_32f(-1, -1, 0.0009f), KtPoint3_32f(-1, 1, -0.0009f),
                                             KtPoint3_32f(1, -1, 0), KtPoint3_32f(1, 1, 0)};
        auto reversed = MakeList(flipped);
        // Guards the fixture: without a normal that really points along -z, the check below would
        // say nothing about lists that face the other way.
        ASSERT_LT(reversed->geometry.coordGenerator->Normal().z, 0.0f);
        node.Insert(reversed);
        EXPECT_EQ(node.coplanarList, TriangleListVector{reversed});
    }
    {
        // Front and back go into children made from them; a straddling list is cut into both.
        PrimitiveTreeNode3D node(f.middle);
        // Insert makes a missing child and gives it the list as splitter. The first list on each
        // side therefore defines the next plane down.
        node.Insert(f.front);
        node.Insert(f.back);
        ASSERT_TRUE(node.frontChild && node.backChild);
        EXPECT_EQ(node.frontChild->splitter, f.front);
        EXPECT_EQ(node.backChild->splitter, f.back);
        // This list lies in the plane y = 0 and runs from z = -5 to 5. The splitter at z = 0 cuts
        // it: the part from 0 to 5 goes to the front child, whose plane is at 10, and the part
        // from -5 to 0 to the back child, whose plane is at -10.
        auto upright = MakeList(
            {KtPoint3_32f(-1, 0, -5), KtPoint3_32f(1, 0, -5), KtPoint3_32f(-1, 0, 5), KtPoint3_32f(1, 0, 5)});
        node.Insert(upright);
        // The front piece lands in the front child (its plane is perpendicular to the child's), and so on.
        EXPECT_FALSE(node.frontChild->IsEmpty());
        // IsEmpty is already false because each child has a splitter, so it can't show that a
        // piece arrived. Counting what hangs below the splitter, both lists and children, can.
        const auto all = [](const PrimitiveTreeNode3D& n) {
            return n.frontList.size() + n.backList.size() + n.coplanarList.size() + (n.frontChild ? 1 : 0) +
                   (n.backChild ? 1 : 0);
        };
        EXPECT_GT(all(*node.frontChild), 0u);
        EXPECT_GT(all(*node.backChild), 0u);
    }
    {
        // A splitter with a degenerate normal drops everything after it.
        auto flat = MakeList(
            {KtPoint3_32f(0, 0, 0), KtPoint3_32f(1, 0, 0), KtPoint3_32f(2, 0, 0), KtPoint3_32f(3, 0, 0)});
        // The four points lie on the x axis, so no three of them span a plane. The node still
        // takes the list as splitter, but has no sides to sort later lists by.
        PrimitiveTreeNode3D node(flat);
        node.Insert(f.front);
        EXPECT_TRUE(!node.frontChild && !node.backChild && node.coplanarList.empty());
    }
    PrimitiveTreeNode2D flatNode(f.middle);
    EXPECT_FALSE(flatNode.IsEmpty());
    EXPECT_FALSE(flatNode.Is3D());
}

TEST(PrimitiveTreeNode, ClassificationAgainstTheSplitter) {
    Fixture f;
    PrimitiveTreeNode3D node(f.middle);
    struct Case {
        const char* name;
        TriangleListPtr list;
        PlaneSide side;
    };
    // The cases bracket the 0.001 tolerance: 0.002 is outside it and counts as front, 0.0005 is
    // inside it and counts as coplanar. The last list reaches from z = -1 to 1, so it has vertices
    // beyond the tolerance on both sides.
    const Case cases[] = {
        {"0.002 in front", MakeList(SquareAt(0.002f)), PlaneSide::Front},
        {"0.0005 from the plane", MakeList(SquareAt(0.0005f)), PlaneSide::Coplanar},
        {"behind", MakeList(SquareAt(-3)), PlaneSide::Back},
        {"straddling", MakeList({{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}}), PlaneSide::Spanning},
    };
    for (const Case& c : cases)
        EXPECT_EQ(node.ClassifyPrimitive(*c.list), c.side) << c.name;
    auto none = MakeList(SquareAt(1));
    // With no corners there is no vertex to judge by, which gives a result of its own instead of
    // passing for coplanar.
    none->geometry.corners.clear();
    EXPECT_EQ(node.ClassifyPrimitive(*none), PlaneSide::Undetermined);
}

TEST(PrimitiveTreeNode, SecondSetInsertionAndClearing) {
    Fixture f;
    {
        // Missing normal: never inserted.
        PrimitiveTreeNode3D node(f.middle);
        // The edges are 0.001 and 0.005 long, so their cross product has a length of only
        // 0.000005. The assertion below confirms that the resulting normal counts as tiny, which
        // is what keeps the list out.
        auto faint = MakeList({KtPoint3_32f(0, 0, 0), KtPoint3_32f(0.001f, 0, 0), KtPoint3_32f(0, 0.005f, 0),
                               KtPoint3_32f(0.001f, 0.005f, 0)});
        ASSERT_TRUE(faint->geometry.coordGenerator->Normal().IsTiny());
        node.InsertSecondSet(faint);
        EXPECT_TRUE(node.secondFrontList.empty() && node.secondBackList.empty() &&
                    node.secondCoplanarList.empty());
    }
    {
        // No splitter: everything goes to the second front list (or the front child).
        PrimitiveTreeNode3D node;
        // Without a splitter there is no plane to sort by, so the lists keep the order of
        // insertion: back first because it came first, not because of its z.
        node.InsertSecondSet(f.back);
        node.InsertSecondSet(f.front);
        EXPECT_EQ(node.secondFrontList, (TriangleListVector{f.back, f.front}));

        // With a front child, both sets go down into it.
        PrimitiveTreeNode3D withChild;
        // This node has a child but no splitter. The child's plane at z = 0 then does the sorting:
        // z = 10 goes to its second front list and z = -10 to its first-set back list.
        withChild.frontChild = std::make_shared<PrimitiveTreeNode3D>(f.middle);
        withChild.InsertSecondSet(f.front);
        withChild.InsertFirstSet(f.back);
        EXPECT_TRUE(withChild.secondFrontList.empty() && withChild.frontList.empty());
        EXPECT_EQ(withChild.frontChild->secondFrontList, TriangleListVector{f.front});
        EXPECT_EQ(withChild.frontChild->backList, TriangleListVector{f.back});
    }
    {
        // By centre: a list not classified by vertices goes whole to its centre's side, even when it
        // straddles; classified by vertices it is cut.
        PrimitiveTreeNode3D node(f.middle);
        // The list runs from z = -1 to 3, so its centre is at z = 1, in front of the splitter
        // although two corners are behind it.
        const std::vector<KtPoint3_32f> leaning = {KtPoint3_32f(-1, 0, -1), KtPoint3_32f(1, 0, -1),
                                                   KtPoint3_32f(-1, 0, 3), KtPoint3_32f(1, 0, 3)};
        auto byCentre = MakeList(leaning, ListFlags{.classifyByVertices = false});
        node.InsertSecondSet(byCentre);
        EXPECT_EQ(node.secondFrontList, TriangleListVector{byCentre});
        auto byVertices = MakeList(leaning);
        node.InsertSecondSet(byVertices);
        // The front list now holds the whole byCentre and the part of byVertices from z = 0 to 3.
        // The back list holds only the part from -1 to 0.
        ASSERT_EQ(node.secondFrontList.size(), 2u);
        ASSERT_EQ(node.secondBackList.size(), 1u);
        // The entry is a new list made by the cut, not the list that was inserted, so code holding
        // the original pointer won't find it here.
        EXPECT_NE(node.secondFrontList[1], byVertices);
        EXPECT_EQ(node.secondFrontList[1]->attachments.size(), 1u);

        // A list judged by its centre is held to the plane tolerance too: a centre 0.0005 away is
        // coplanar, not front.
        auto nearPlane = MakeList(SquareAt(0.0005f), ListFlags{.classifyByVertices = false});
        node.InsertSecondSet(nearPlane);
        EXPECT_EQ(node.secondCoplanarList, TriangleListVector{nearPlane});
    }
    {
        // ClearSecondSet empties the second sets of the whole subtree and keeps the first sets.
        PrimitiveTreeNode3D node(f.middle);
        // Insert creates the front child here, while InsertFirstSet creates none and leaves f.back
        // in the node's own back list. So the square at z = 20 goes down into the child, and the
        // one at -20 stays in this node's second back list. Clearing has to reach both levels.
        node.Insert(f.front);
        node.InsertFirstSet(f.back);
        node.InsertSecondSet(MakeList(SquareAt(20)));
        node.InsertSecondSet(MakeList(SquareAt(-20)));
        EXPECT_EQ(node.frontChild->secondFrontList.size(), 1u);
        node.ClearSecondSet();
        EXPECT_TRUE(node.frontChild->secondFrontList.empty());
        EXPECT_TRUE(node.secondBackList.empty());
        EXPECT_EQ(node.backList, TriangleListVector{f.back});
        EXPECT_EQ(node.frontChild->splitter, f.front);
    }
}

TEST(PrimitiveTreeWalk, BackToFrontForViewersOnEitherSide) {
    Fixture f;
    auto root = std::make_shared<PrimitiveTreeNode3D>(f.middle);
    root->Insert(f.front);
    root->Insert(f.back);
    struct Case {
        const char* name;
        ViewFrustumPtr viewer;
        const char* order;
    };
    // At each splitter the side away from the viewer comes first, then the splitter, then the
    // viewer's side. From z = 5 the viewer is in front of the middle plane, so the back child
    // comes first and the front child last, although the viewer is behind the front square.
    const Case cases[] = {
        {"in front of every plane", Box({0, 0, 50}), "back middle front"},
        {"behind every plane", Box({0, 0, -50}), "front middle back"},
        {"between the planes", Box({0, 0, 5}), "back middle front"},
        // Within 0.001 of the middle plane counts as behind it: the front side comes first.
        {"on the middle plane", Box({0, 0, 0.0005f}), "front middle back"},
        {"just in front of the middle plane", Box({0, 0, 0.002f}), "back middle front"},
    };
    for (const Case& c : cases) {
        // A new tree for each case, so that workingList starts empty and holds the result of one
        // walk only.
        PrimitiveTree tree;
        tree.AppendBackToFront(root, *c.viewer);
        EXPECT_EQ(f.Names(tree.workingList), c.order) << c.name;
    }
}

TEST(PrimitiveTreeWalk, DepthOrderTiesAndCoplanarOrder) {
    const auto frustum = Viewer({0, 0, 50});
    // Squared distances 100 and 100.0005 are equal: ascending order value; a farther list first.
    auto near5 = MakeList(SquareAt(40), ListFlags{.order = 5});
    auto near3 = MakeList(SquareAt(39.999975f), ListFlags{.order = 3});
    // The eye is at z = 50, so this square is 20 away, 400 squared against about 100 for the other
    // two. It leads although its order value is the highest, because order values only settle ties
    // in distance.
    auto far9 = MakeList(SquareAt(30), ListFlags{.order = 9});
    TriangleListVector out;
    AppendListByDepth({near5, far9, near3}, *frustum, out);
    EXPECT_EQ(out, (TriangleListVector{far9, near3, near5}));

    // Coplanar lists by ascending order value, whatever their distance.
    auto splitter = MakeList(SquareAt(0), ListFlags{.order = 50});
    PrimitiveTreeNode3D node(splitter);
    auto nearOne = MakeList(SquareAt(0, 2, 0, 0), ListFlags{.order = 8});
    auto farOne = MakeList(SquareAt(0, 2, 30, 30), ListFlags{.order = 4});
    // The lists are put straight into the two sets. Both sets are merged into one order, so farOne
    // with value 4 from the second set precedes nearOne with value 8 from the first. The splitter
    // leads in spite of its value of 50.
    node.coplanarList = {nearOne};
    node.secondCoplanarList = {farOne};
    out.clear();
    node.AppendCoplanar(out, *Viewer({0, 0, 100}, false, 1000));
    EXPECT_EQ(out, (TriangleListVector{splitter, farOne, nearOne}));
}

TEST(PrimitiveTreeWalk, ComparatorsWithToleranceSortWithoutFault) {
    // 1,000 lists at squared distances jittered within the equality tolerance: no strict weak order.
    std::mt19937 random(7);
    // Equality within a tolerance isn't transitive: a may tie with b and b with c while a and c
    // differ. Such a comparator breaks the contract of std::sort, whose behaviour is then
    // undefined, so the sort behind AppendListByDepth must cope with it. The fixed seed makes the
    // run repeatable.
    std::uniform_real_distribution<float> jitter(-0.0004f, 0.0004f);
    TriangleListVector lists;
    for (int i = 0; i < 1000; ++i) {
        const float z = 40.0f + jitter(random);
        // The order values repeat from 0 to 16, so there are also many lists that tie in both
        // distance and order value.
        lists.push_back(MakeList(SquareAt(z, 2.0f), ListFlags{.order = i % 17}));
    }
    const auto frustum = Viewer({0, 0, 50});
    TriangleListVector out;
    AppendListByDepth(lists, *frustum, out);
    ASSERT_EQ(out.size(), lists.size());
    // Only membership is checked. Both copies are sorted by pointer, so they are equal exactly
    // when no list was lost or duplicated. The order itself is left open, as the tolerance doesn't
    // define a single right one.
    std::vector<TriangleListPtr> sortedIn = lists, sortedOut = out;
    std::sort(sortedIn.begin(), sortedIn.end());
    std::sort(sortedOut.begin(), sortedOut.end());
    EXPECT_EQ(sortedIn, sortedOut);
}

TEST(PrimitiveTreeWalk, FrustumCullingAndTheCulledFlag) {
    const auto frustum = Viewer({0, 0, 50});
    // Wholly beyond the right plane: not appended, its culled flag kept.
    auto outside = MakeList(SquareAt(0, 2, 500, 0));
    // Both flags start as true, so the test can tell a list that was skipped, whose flag stays,
    // from one that was processed, whose flag is rewritten to false.
    outside->culled = true;
    auto inside = MakeList(SquareAt(0), ListFlags{.kind = TriangleList::ParticleKind});
    inside->culled = true;
    TriangleListVector out;
    AppendListByDepth({outside, inside}, *frustum, out);
    EXPECT_EQ(out, TriangleListVector{inside});
    EXPECT_TRUE(outside->culled);
    EXPECT_FALSE(inside->culled) << "a list without items is not culled";

    EXPECT_FALSE(IsInFrustum(*outside, *frustum));
    EXPECT_TRUE(IsInFrustum(*inside, *frustum));
    // The soup form shares the rule: a triangle straddling a plane counts, one beyond it does not.
    auto camera = std::make_shared<Camera>();
    camera->frustum = frustum;
    const TriangleSoup beyond = {{500, 0, 0}, {502, 0, 0}, {500, 2, 0}};
    TriangleSoup straddling = beyond;
    // The soup now holds two triangles. The first is still out of view, and the second starts at
    // the origin in the middle of the view and reaches out to x = 900. One triangle that counts is
    // enough.
    straddling.insert(straddling.end(),
                      {KtPoint3_32f(0, 0, 0), KtPoint3_32f(900, 0, 0), KtPoint3_32f(0, 3, 0)});
    EXPECT_FALSE(FrustumIntersectsTriangles(beyond, camera));
    EXPECT_TRUE(FrustumIntersectsTriangles(straddling, camera));
    EXPECT_FALSE(FrustumIntersectsTriangles(straddling, nullptr));
    // Two points don't make a triangle, so the result is false even though both lie in view. A
    // null camera gives false as well.
    EXPECT_FALSE(FrustumIntersectsTriangles({{0, 0, 0}, {1, 0, 0}}, camera));
}

TEST(PrimitiveTreeWalk, ItemsCullAParticleSeenThroughThem) {
    const auto frustum = Viewer({0, 0, 50});
    auto particle = MakeList(SquareAt(0, 4), ListFlags{.kind = TriangleList::ParticleKind});
    auto item = std::make_shared<CountingItem>(true);
    particle->itemSet = std::make_shared<ItemSet>();
    particle->itemSet->items.push_back(item);
    // The item is asked about the segment between the list's centre and the eye. A hit sets the
    // flag, and each call writes it anew.
    UpdateCulledFlag(*particle, *frustum);
    EXPECT_TRUE(particle->culled);
    EXPECT_TRUE(Near3(item->lastViewer, {0, 0, 50}));
    EXPECT_TRUE(Near3(item->lastTarget, {2, 2, 0})); // the quad's centre (w/2, h/2) placed by its matrix

    // A disabled set is ignored although its item would still answer true, and the flag goes back
    // to false instead of keeping its earlier value.
    particle->itemSet->enabled = false;
    UpdateCulledFlag(*particle, *frustum);
    EXPECT_FALSE(particle->culled);
    particle->itemSet->enabled = true;
    particle->geometry.modelMatrices.clear();
    UpdateCulledFlag(*particle, *frustum);
    EXPECT_FALSE(particle->culled) << "no matrix to place the list by";

    // The count is saved because the false result alone proves little: the item answers true when
    // asked, and the unchanged count shows that it was not asked.
    const int calls = item->calls;
    KtMatrix44_32f singular;
    singular[0] = 0;
    EXPECT_FALSE(SegmentHitsItems(*particle->itemSet, singular, KtMatrix44_32f(), {}));
    EXPECT_EQ(item->calls, calls);
}

TEST(PrimitiveTreeCollection, GroupsPerNodeFilteredForThePass) {
    Fixture f;
    PrimitiveTree tree;
    auto flat1 = MakeList(SquareAt(0), ListFlags{.sortKind = 0});
    auto hiddenFlat =
        MakeList(SquareAt(0), ListFlags{.sortKind = 0, .visible = false, .castShadowsWhenHidden = true});
    tree.nodes.push_back(std::make_shared<PrimitiveTreeNode2D>(flat1));
    tree.nodes.back()->Insert(hiddenFlat);
    auto root = std::make_shared<PrimitiveTreeNode3D>(f.middle);
    root->Insert(f.back);
    root->Insert(f.front);
    tree.nodes.push_back(root);
    auto billboard = MakeList(SquareAt(5, 1, 0.5f, 0.5f), ListFlags{.autoOrient = 1});
    // Runs parallel to tree.nodes: the empty entry belongs to the 2D node at index 0, the
    // billboard to the 3D node at index 1.
    tree.nodeSortedLists = {{}, {billboard}};
    f.back->culled = true; // stale from an earlier walk; the walk rewrites it

    auto camera = std::make_shared<Camera>();
    camera->frustum = Viewer({0, 0, 50});

    PrimitiveGroups noCamera;
    // Without a camera there is no viewpoint to walk from, so the 3D node yields an empty group.
    // The group is still added, which keeps group indices equal to node indices.
    tree.CollectPrimitives(nullptr, true, false, RenderPassType::Draw, noCamera);
    ASSERT_EQ(noCamera.Count(), 2u);
    EXPECT_EQ(noCamera[0].Items(), TriangleListVector{flat1});
    EXPECT_TRUE(noCamera[1].IsEmpty());

    PrimitiveGroups drawn;
    tree.CollectPrimitives(camera, true, false, RenderPassType::Draw, drawn);
    ASSERT_EQ(drawn.Count(), 2u);
    EXPECT_EQ(drawn[0].Items(), TriangleListVector{flat1});
    // The "piece" is the billboard at z = 5, which the fixture doesn't know by name. The walk
    // places it between the middle square at 0 and the front one at 10.
    EXPECT_EQ(f.Names(drawn[1].Items()), "back middle piece front");
    EXPECT_FALSE(f.back->culled);

    PrimitiveGroups casters;
    tree.CollectPrimitives(camera, true, false, RenderPassType::ShadowCasters, casters);
    // The hidden flat list is left out when drawing but kept in this pass, because it is marked to
    // cast shadows when hidden.
    EXPECT_EQ(casters[0].Items(), (TriangleListVector{flat1, hiddenFlat}));

    PrimitiveGroups withoutFlat;
    tree.CollectPrimitives(camera, false, true, RenderPassType::Pick, withoutFlat);
    EXPECT_TRUE(withoutFlat[0].IsEmpty());
    // The four are the three squares and the billboard. The 2D node's group is empty but still
    // present, so the 3D group stays at index 1.
    EXPECT_EQ(withoutFlat[1].Count(), 4u);

    // Picking turns nothing: a camera-facing list keeps the orientation the last drawing gave it,
    // whatever the picking camera.
    auto aside = std::make_shared<Camera>();
    // This camera stands well to the side, so the billboard must turn visibly to face it.
    aside->frustum = Viewer({40, 0, 20});
    PrimitiveGroups drawnAside;
    tree.CollectPrimitives(aside, true, false, RenderPassType::Draw, drawnAside);
    const std::vector<KtPoint3_32f> turned = Positions(*billboard);
    // Without this check the comparison below could pass for a billboard that never turned at all.
    ASSERT_FALSE(Near3(turned[0], SquareAt(5, 1, 0.5f, 0.5f)[0], 1e-3f)) << "the draw turned it";
    PrimitiveGroups picked;
    // Picks with the frontal camera, not the one just drawn with. If picking turned lists, the
    // billboard would swing away from the saved positions, which are compared exactly, without a
    // tolerance.
    tree.CollectPrimitives(camera, true, true, RenderPassType::Pick, picked);
    for (std::size_t i = 0; i < turned.size(); ++i)
        EXPECT_TRUE(Positions(*billboard)[i].Identical(turned[i])) << i;
}

namespace {

// Each test gets its own empty tree, and checks what AddTriangleList and AddLight did to the nodes
// through a one-line summary of them.
struct Runs : testing::Test {
    TriangleListPtr Flat() { return MakeList(SquareAt(0), ListFlags{.sortKind = 0}); }
    TriangleListPtr Plane(float z, bool visible = true, std::int32_t materialKind = ImageMaterialKind) {
        auto list = MakeList(SquareAt(z), ListFlags{.visible = visible});
        list->surface = std::make_shared<materialtest::TestMaterial>(materialKind, 4, 4);
        return list;
    }
    // Makes a new record on each call, so two calls with one layer give different pointers. The
    // light test relies on this to see which record was kept.
    LightDataPtr Light(const oxel::project::LightLayerPtr& layer) {
        return std::make_shared<LightData>(layer, KtMatrix44_32f(), 0);
    }
    // Writes one word per node. For a 2D node it is the number of lists. For a 3D node, "s" or "-"
    // tells whether it has a splitter, "+" that it has a child, and then come the counts of its
    // sorted lists and lights.
    std::string Shape() const {
        std::string s;
        for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
            if (!s.empty())
                s += " ";
            // Is3D decides which of the two static casts is valid, so it must be asked before
            // either one.
            if (!tree.nodes[i]->Is3D()) {
                s += "2D(" + std::to_string(static_cast<PrimitiveTreeNode2D&>(*tree.nodes[i]).lists.size()) +
                     ")";
                continue;
            }
            const auto& node = static_cast<PrimitiveTreeNode3D&>(*tree.nodes[i]);
            s += std::string("3D(") + (node.splitter ? "s" : "-") +
                 (node.frontChild || node.backChild ? "+" : "") + ",sorted " +
                 std::to_string(tree.nodeSortedLists[i].size()) + ",lights " +
                 std::to_string(tree.nodeLights[i].size()) + ")";
        }
        return s;
    }
    PrimitiveTree tree;
};

} // namespace

TEST_F(Runs, FlatAnd3DListsFormRunsInOrder) {
    EXPECT_EQ(tree.lastMaterialKind, PrimitiveTree::NoVisible3DKind);
    tree.AddTriangleList(Flat());
    tree.AddTriangleList(Flat());
    tree.AddTriangleList(Plane(0));
    EXPECT_EQ(tree.lastMaterialKind, ImageMaterialKind);
    // The plane at z = 5 joins the open 3D run and becomes a child of the one at 0, hence the "+".
    // The flat list after it ends the run and sets the kind back to NoVisible3DKind.
    tree.AddTriangleList(Plane(5));
    tree.AddTriangleList(Flat());
    EXPECT_EQ(Shape(), "2D(2) 3D(s+,sorted 0,lights 0) 2D(1)");
    EXPECT_EQ(tree.lastMaterialKind, PrimitiveTree::NoVisible3DKind);
    // The per-node vectors grow for 2D nodes as well. Shape and the collection index them by node
    // number, so the sizes must stay equal.
    EXPECT_EQ(tree.nodes.size(), tree.nodeLights.size());
    EXPECT_EQ(tree.nodes.size(), tree.nodeSortedLists.size());
}

TEST_F(Runs, GradeLayersSeparate3DRuns) {
    tree.AddTriangleList(Plane(0));
    // A visible grade list shares a node with neither neighbour: it opens its own, and the plane
    // after it opens a third. No word has a "+", so no list became another's child.
    tree.AddTriangleList(Plane(1, true, GradeMaterialKind));
    tree.AddTriangleList(Plane(2));
    EXPECT_EQ(Shape(), "3D(s,sorted 0,lights 0) 3D(s,sorted 0,lights 0) 3D(s,sorted 0,lights 0)");

    PrimitiveTree hiddenGrade;
    hiddenGrade.AddTriangleList(Plane(0));
    // A hidden grade list separates nothing, so the planes before and after it share one node.
    hiddenGrade.AddTriangleList(Plane(1, false, GradeMaterialKind));
    hiddenGrade.AddTriangleList(Plane(2));
    EXPECT_EQ(hiddenGrade.nodes.size(), 1u);
}

TEST_F(Runs, ParticlesAndCameraFacingListsGoToTheSortedLists) {
    tree.AddTriangleList(Flat());
    auto particle = MakeList(SquareAt(0), ListFlags{.kind = TriangleList::ParticleKind});
    tree.AddTriangleList(particle);
    auto facing = MakeList(SquareAt(3), ListFlags{.autoOrient = 1});
    tree.AddTriangleList(facing);
    EXPECT_EQ(Shape(), "2D(1) 3D(-,sorted 2,lights 0)");
    EXPECT_EQ(tree.nodeSortedLists[1], (TriangleListVector{particle, facing}));
    // The node itself is empty although the summary shows two sorted lists, because those are held
    // by the tree and not by the node.
    EXPECT_TRUE(static_cast<PrimitiveTreeNode3D&>(*tree.nodes[1]).IsEmpty());
    // A planar list then becomes the partition's first splitter.
    tree.AddTriangleList(Plane(1));
    EXPECT_EQ(Shape(), "2D(1) 3D(s,sorted 2,lights 0)");
}

TEST_F(Runs, UndrawableListsChangeNothing) {
    // Starts from the grade kind on purpose. The lists from Plane use the image kind, so an
    // undrawable one that was taken into account would show up in lastMaterialKind.
    tree.AddTriangleList(Plane(0, true, GradeMaterialKind));
    auto two = Plane(1);
    two->geometry.corners.resize(2);
    auto flat = MakeList(
        {KtPoint3_32f(0, 0, 0), KtPoint3_32f(1, 0, 0), KtPoint3_32f(2, 0, 0), KtPoint3_32f(3, 0, 0)});
    // Three reasons to be refused: fewer than three corners, points on one line that give no
    // normal, and a sortKind of 2. Shape and kind are checked after each, so the one at fault is
    // known.
    for (const TriangleListPtr& list : {two, flat, MakeList(SquareAt(0), ListFlags{.sortKind = 2})}) {
        tree.AddTriangleList(list);
        EXPECT_EQ(Shape(), "3D(s,sorted 0,lights 0)");
        EXPECT_EQ(tree.lastMaterialKind, GradeMaterialKind);
    }
}

TEST_F(Runs, LightsBelongToTheirRunOncePerLayer) {
    const auto lamp = oxel::project::LightLayer::Create(L"lamp", oxel::project::LightLayer::Spot);
    const auto other = oxel::project::LightLayer::Create(L"other", oxel::project::LightLayer::Spot);
    // With no 3D run open, a light opens one. The node has no splitter until the plane that
    // follows becomes it.
    tree.AddLight(Light(lamp));
    EXPECT_EQ(Shape(), "3D(-,sorted 0,lights 1)");
    tree.AddTriangleList(Plane(0));
    EXPECT_EQ(Shape(), "3D(s,sorted 0,lights 1)") << "the layer joins the light's node";
    const auto first = tree.nodeLights[0][0];
    // The node already has a record for this layer, so the new one is dropped. The light of the
    // other layer is added, which makes two.
    tree.AddLight(Light(lamp));
    tree.AddLight(Light(other));
    EXPECT_EQ(tree.nodeLights[0].size(), 2u);
    EXPECT_EQ(tree.nodeLights[0][0], first) << "the first record wins";
    tree.AddTriangleList(Flat());
    // The flat list has ended the run, so the same layer is accepted again in a new node: a layer
    // is unique within a run, not within the tree.
    tree.AddLight(Light(lamp));
    EXPECT_EQ(Shape(), "3D(s,sorted 0,lights 2) 2D(1) 3D(-,sorted 0,lights 1)");
}

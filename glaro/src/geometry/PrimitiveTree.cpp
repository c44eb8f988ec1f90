/*
 * Sorts a frame's triangle lists into drawing order and hands them out camera by camera.
 * AddTriangleList and AddLight fill a row of nodes in composition order, and InsertSortedLists
 * then sends the deferred lists through the finished plane partitions. For a camera with a
 * frustum, CollectPrimitives refills the second sets, walks the 3D nodes from far to near into
 * workingList and copies the result into one group per node. The walk also rewrites culled flags
 * and orientation in lists that are shared by pointer, so collections for two cameras have to run
 * one after another.
 */
#include <geometry/PrimitiveTree.h>
#include <geometry/Subdivision.h>
#include <geometry/TriangleSplit.h>
#include <records/LayerSurface.h>

#include <geometry/GeometryMath.h>

#include <algorithm>
#include <cmath>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// The list's plane normal; nothing for a list without a coordinate generator.
const KtVector3_32f* PlaneNormal(const TriangleList& list) {
    return list.geometry.coordGenerator ? &list.geometry.coordGenerator->Normal() : nullptr;
}

// A generator alone is not enough: a near-zero normal would give a signed distance of about zero
// for any point, and everything would seem to lie on the plane.
bool HasPlane(const TriangleList& list) {
    const KtVector3_32f* n = PlaneNormal(list);
    return n && !n->IsTiny();
}

// The plane's centre: the generator's centroid, or the mean of the positions without one.
KtPoint3_32f Centre(const TriangleList& list) {
    if (list.geometry.coordGenerator)
        return list.geometry.coordGenerator->Centroid();
    KtPoint3_32f sum;
    for (const KtPoint3_32f& p : Positions(list))
        sum = sum + p;
    return Positions(list).empty() ? sum : sum * (1.0f / float(Positions(list).size()));
}

// Whether some triangle of the points (a strip, or separate triples) is not wholly outside a plane.
bool AnyTriangleInFrustum(const std::vector<KtPoint3_32f>& p, std::size_t step, const ViewFrustum& frustum) {
    // The bound is written as k + 2 < size because size() - 2 would wrap round for fewer than two
    // points. With five points, step 1 tests the triangles 012, 123 and 234, while step 3 tests
    // 012 and ignores the two points left over.
    for (std::size_t k = 0; k + 2 < p.size(); k += step)
        if (!TriangleOutsideFrustum(frustum, p[k], p[k + 1], p[k + 2]))
            return true;
    return false;
}

// Sends a list down one side: into the child when there is one, else into the side's list.
void SendToSide(const std::shared_ptr<PrimitiveTreeNode3D>& child, TriangleListVector& sideList,
                const TriangleListPtr& list, bool secondSet) {
    // This never creates a child, unlike InsertIntoChild. Lists of the two sets therefore settle
    // in the existing partition without adding planes to it, and come to rest where a side has no
    // child.
    if (!child)
        sideList.push_back(list);
    else if (secondSet)
        child->InsertSecondSet(list);
    else
        child->InsertFirstSet(list);
}

// A new child made from the primitive, or the primitive inserted into the existing child.
void InsertIntoChild(std::shared_ptr<PrimitiveTreeNode3D>& child, const TriangleListPtr& list) {
    if (!child)
        child = std::make_shared<PrimitiveTreeNode3D>(list);
    else
        child->Insert(list);
}

// The tolerance keeps values that count as equal from also counting as less, so that the depth
// sort can fall through to the order value.
bool StrictlyLess(float a, float b) {
    return !kcore::matl::IsEqual(a, b) && a < b;
}

// A list without a surface reports the neutral kind, so it can never be taken for a grade layer
// and split the run of 3D lists.
std::int32_t MaterialKindOf(const TriangleList& list) {
    return list.surface ? list.surface->SurfaceKind() : PrimitiveTree::NoVisible3DKind;
}

} // namespace

PrimitiveTreeNode::~PrimitiveTreeNode() = default;
ItemSet::Item::~Item() = default;

// --- 3D node -------------------------------------------------------------------------------------

PrimitiveTreeNode3D::PrimitiveTreeNode3D(const TriangleListPtr& primitive) {
    // A primitive of another sort kind is not kept by the node, so callers check the kind before
    // they come here.
    if (SortKind(*primitive) == 1)
        splitter = primitive;
}

// Callers measure from the first position of the result, which is why a splitter without positions
// is reported as null.
const TriangleList* PrimitiveTreeNode3D::PlaneSplitter() const {
    return splitter && !Positions(*splitter).empty() ? splitter.get() : nullptr;
}

bool PrimitiveTreeNode3D::IsEmpty() const {
    return frontList.empty() && backList.empty() && secondFrontList.empty() && secondBackList.empty() &&
           coplanarList.empty() && secondCoplanarList.empty() && !splitter && !frontChild && !backChild;
}

// Positions on the plane do not decide a side: distances 0, 0 and 2 give Front, and only when all
// are 0 is the result Coplanar. Distances 2 and -1 give Spanning, and the loop stops there because
// later positions cannot change that. A splitter with a near-zero normal is not caught here;
// Insert and InsertIntoSet test for it first.
PlaneSide PrimitiveTreeNode3D::ClassifyPrimitive(const TriangleList& list) const {
    if (!splitter || Positions(*splitter).size() < 3 || Positions(list).empty() || !PlaneNormal(*splitter))
        return PlaneSide::Undetermined;
    const KtVector3_32f& n = *PlaneNormal(*splitter);
    const KtPoint3_32f& p0 = Positions(*splitter).front();
    bool front = false, back = false;
    for (const KtPoint3_32f& v : Positions(list)) {
        const float d = geometry::SignedDistance(n, p0, v);
        front = front || d > 0.0f;
        back = back || d < 0.0f;
        if (front && back)
            return PlaneSide::Spanning;
    }
    if (front)
        return PlaneSide::Front;
    return back ? PlaneSide::Back : PlaneSide::Coplanar;
}

void PrimitiveTreeNode3D::Insert(const TriangleListPtr& list) {
    if (SortKind(*list) != 1 || !HasPlane(*list))
        return;
    // A node started for a light or for deferred lists has no splitter yet, so the first ordinary
    // list that arrives supplies its plane.
    if (!PlaneSplitter()) {
        splitter = list;
        return;
    }
    if (!HasPlane(*splitter))
        return;
    switch (ClassifyPrimitive(*list)) {
    case PlaneSide::Front:
        InsertIntoChild(frontChild, list);
        break;
    case PlaneSide::Back:
        InsertIntoChild(backChild, list);
        break;
    case PlaneSide::Coplanar:
        coplanarList.push_back(list);
        break;
    // An undetermined side is handled like a spanning one: the cut decides which pieces go where.
    // The pieces enter the children through the same insertion, so a piece can be cut again by a
    // plane further down.
    case PlaneSide::Spanning:
    case PlaneSide::Undetermined: {
        TriangleListVector frontPieces, backPieces;
        SplitTriangleList(list, splitter, frontPieces, backPieces);
        for (const TriangleListPtr& piece : frontPieces)
            InsertIntoChild(frontChild, piece);
        for (const TriangleListPtr& piece : backPieces)
            InsertIntoChild(backChild, piece);
        break;
    }
    }
}

void PrimitiveTreeNode3D::InsertFirstSet(const TriangleListPtr& list) {
    InsertIntoSet(list, false);
}

void PrimitiveTreeNode3D::InsertSecondSet(const TriangleListPtr& list) {
    InsertIntoSet(list, true);
}

// Both sets share this one routing, and the flag travels down with the list so that it stays in
// the same set at every level. Splitters and children are only read here, so the partition keeps
// its shape for the next camera.
void PrimitiveTreeNode3D::InsertIntoSet(const TriangleListPtr& list, bool secondSet) {
    TriangleListVector& front = secondSet ? secondFrontList : frontList;
    TriangleListVector& back = secondSet ? secondBackList : backList;
    TriangleListVector& coplanar = secondSet ? secondCoplanarList : coplanarList;
    if (!HasPlane(*list))
        return;
    const TriangleList* s = PlaneSplitter();
    // Without a plane everything counts as front. AppendBackToFront relies on the same convention,
    // and a node holding only particles thus becomes one front list sorted by depth.
    if (!s) {
        SendToSide(frontChild, front, list, secondSet);
        return;
    }
    if (!HasPlane(*s))
        return;
    PlaneSide side;
    // A list classified by its vertices can span the plane and be cut below. One classified by its
    // centre always stays whole: with the centre at distance 3 it goes to the front, even if a
    // corner reaches behind the plane.
    if (list->classifyByVertices) {
        side = ClassifyPrimitive(*list);
    } else {
        const float d = geometry::SignedDistance(*PlaneNormal(*s), Positions(*s).front(), Centre(*list));
        side = d > 0.0f ? PlaneSide::Front : (d < 0.0f ? PlaneSide::Back : PlaneSide::Coplanar);
    }
    switch (side) {
    case PlaneSide::Front:
        SendToSide(frontChild, front, list, secondSet);
        break;
    case PlaneSide::Back:
        SendToSide(backChild, back, list, secondSet);
        break;
    case PlaneSide::Coplanar:
        coplanar.push_back(list);
        break;
    case PlaneSide::Spanning:
    case PlaneSide::Undetermined: {
        TriangleListVector frontPieces, backPieces;
        SplitTriangleList(list, splitter, frontPieces, backPieces);
        for (const TriangleListPtr& piece : frontPieces)
            SendToSide(frontChild, front, piece, secondSet);
        for (const TriangleListPtr& piece : backPieces)
            SendToSide(backChild, back, piece, secondSet);
        break;
    }
    }
}

// This has to run before each refill; otherwise the lists turned for the previous camera would
// stay in the nodes and be handed out again.
void PrimitiveTreeNode3D::ClearSecondSet() {
    secondFrontList.clear();
    secondBackList.clear();
    secondCoplanarList.clear();
    if (frontChild)
        frontChild->ClearSecondSet();
    if (backChild)
        backChild->ClearSecondSet();
}

void PrimitiveTreeNode3D::AppendCoplanar(TriangleListVector& out, const ViewFrustum& frustum) const {
    // The splitter goes out ahead of the lists lying on its plane, whatever its order value,
    // because only those lists are sorted among themselves.
    if (splitter && IsInFrustum(*splitter, frustum)) {
        UpdateCulledFlag(*splitter, frustum);
        out.push_back(splitter);
    }
    AppendCoplanarLists(out, frustum);
}

void PrimitiveTreeNode3D::AppendCoplanarLists(TriangleListVector& out, const ViewFrustum& frustum) const {
    // Entries already in the output belong to farther parts of the walk, so the sort may touch
    // only what is appended from this index on.
    const std::size_t first = out.size();
    for (const TriangleListVector* lists : {&coplanarList, &secondCoplanarList}) {
        for (const TriangleListPtr& list : *lists) {
            if (!IsInFrustum(*list, frustum))
                continue;
            UpdateCulledFlag(*list, frustum);
            out.push_back(list);
        }
    }
    // Depth cannot separate lists on one plane, so the order value does. The sort is stable: with
    // equal values the first set stays ahead of the second, and each keeps its insertion order.
    std::stable_sort(
        out.begin() + std::ptrdiff_t(first), out.end(),
        [](const TriangleListPtr& a, const TriangleListPtr& b) { return OrderValue(*a) < OrderValue(*b); });
}

// --- walking -------------------------------------------------------------------------------------

bool IsInFrustum(const TriangleList& list, const ViewFrustum& frustum) {
    return AnyTriangleInFrustum(Positions(list), 1, frustum);
}

bool FrustumIntersectsTriangles(const TriangleSoup& soup, const CameraPtr& camera) {
    if (soup.size() < 3 || !camera || !camera->frustum)
        return false;
    return AnyTriangleInFrustum(soup, 3, *camera->frustum);
}

bool SegmentHitsItems(const ItemSet& set, const KtMatrix44_32f& viewMatrix, const KtMatrix44_32f& listMatrix,
                      const KtPoint3_32f& centre) {
    if (set.items.empty() || !set.enabled || !viewMatrix.IsInvertible())
        return false;
    // The viewer is the origin of view space. The inverse view matrix takes it to the world and
    // the set's matrix on to the space of the items; the list's centre is brought to that same
    // space, since the segment needs both ends in one.
    const KtPoint3_32f viewer =
        kcore::matl::TransformPoint3(set.matrix * viewMatrix.Inverted(), KtPoint3_32f());
    const KtPoint3_32f target = kcore::matl::TransformPoint3(set.matrix * listMatrix, centre);
    for (const auto& item : set.items)
        if (item && item->SegmentHits(target, viewer))
            return true;
    return false;
}

void UpdateCulledFlag(TriangleList& list, const ViewFrustum& frustum) {
    // The flag is cleared rather than left alone, because it may still hold the answer for an
    // earlier camera.
    if (!IsParticleList(list) || !list.itemSet || list.geometry.modelMatrices.empty()) {
        list.culled = false;
        return;
    }
    const TextureCoordGenerator* generator = list.geometry.coordGenerator.get();
    // The edge lengths are truncated to whole numbers before they are halved: a quad of 101.7 by
    // 50.2 is tested at (50.5, 25, 0). Without a generator the point is the local origin. Only the
    // first model matrix places it, so further instances do not affect the result.
    const float width = generator ? float(std::int32_t(generator->Width())) : 0.0f;
    const float height = generator ? float(std::int32_t(generator->Height())) : 0.0f;
    list.culled =
        SegmentHitsItems(*list.itemSet, frustum.EyeMatrixView(), list.geometry.modelMatrices.front(),
                         KtPoint3_32f(width * 0.5f, height * 0.5f, 0.0f));
}

void AppendListByDepth(const TriangleListVector& nodeList, const ViewFrustum& frustum,
                       TriangleListVector& out) {
    struct Record {
        std::size_t index;
        float squaredDistance;
        std::int32_t order;
    };
    // Records are sorted nearest first and then read backwards. Take A at squared distance 100
    // with order 1, B at 100 with order 2 and C at 25: the sort gives C, B, A and the output is A,
    // B, C. This is why the order comparison is reversed. Lists equal in both distance and order
    // come out in the reverse of their node order.
    std::vector<Record> records;
    records.reserve(nodeList.size());
    const KtPoint3_32f& eye = frustum.Position();
    for (std::size_t i = 0; i < nodeList.size(); ++i) {
        TriangleList& list = *nodeList[i];
        if (!IsInFrustum(list, frustum))
            continue;
        UpdateCulledFlag(list, frustum);
        const KtVector3_32f v = geometry::Between(eye, Centre(list));
        records.push_back(Record{i, v.Dot(v), OrderValue(list)});
    }
    // Equal within a tolerance is no strict weak order: std::sort could fault on it.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (!kcore::matl::IsEqual(a.squaredDistance, b.squaredDistance))
            return StrictlyLess(a.squaredDistance, b.squaredDistance);
        return a.order > b.order;
    });
    for (auto r = records.rbegin(); r != records.rend(); ++r)
        out.push_back(nodeList[r->index]);
}

// --- filling --------------------------------------------------------------------------------------

void PrimitiveTree::StartNode(const PrimitiveTreeNodePtr& node) {
    // The three vectors are parallel and share one index, so a node must be added through this
    // method and nowhere else.
    nodes.push_back(node);
    nodeSortedLists.emplace_back();
    nodeLights.emplace_back();
}

bool PrimitiveTree::NeedsNew3DNode(const TriangleList& list) const {
    // The second condition starts a node for a visible grade list, the third for the 3D list that
    // follows it. Given A, a grade list G, B and C, the nodes hold A, then G, then B and C
    // together. An invisible grade list causes no break.
    return nodes.empty() || !nodes.back()->Is3D() ||
           (list.visible && MaterialKindOf(list) == GradeMaterialKind) ||
           lastMaterialKind == GradeMaterialKind;
}

void PrimitiveTree::AddTriangleList(const TriangleListPtr& list) {
    if (Positions(*list).size() < 3 || !HasPlane(*list))
        return;
    if (SortKind(*list) == 0) {
        if (nodes.empty() || nodes.back()->Is3D())
            StartNode(std::make_shared<PrimitiveTreeNode2D>(list));
        else
            nodes.back()->Insert(list);
        lastMaterialKind = NoVisible3DKind;
        return;
    }
    if (SortKind(*list) != 1)
        return;
    // These lists are deferred, not inserted as planes, so they never become splitters. A node
    // started for them is empty, and a later ordinary list can still give it its plane.
    if (IsParticleList(*list) || SecondSetFlag(*list) != 0) {
        if (NeedsNew3DNode(*list))
            StartNode(std::make_shared<PrimitiveTreeNode3D>());
        nodeSortedLists.back().push_back(list);
    } else if (NeedsNew3DNode(*list)) {
        StartNode(std::make_shared<PrimitiveTreeNode3D>(list));
    } else {
        nodes.back()->Insert(list);
    }
    // This must come after the placing above, since NeedsNew3DNode has to see the kind of the
    // previous list and not of this one.
    lastMaterialKind = list->visible ? MaterialKindOf(*list) : NoVisible3DKind;
}

void PrimitiveTree::AddLight(const LightDataPtr& light) {
    if (nodes.empty() || !nodes.back()->Is3D())
        StartNode(std::make_shared<PrimitiveTreeNode3D>());
    std::vector<LightDataPtr>& lights = nodeLights.back();
    // Only the last node's lights are compared, so the same layer is recorded again once a new
    // node has started.
    for (const LightDataPtr& known : lights)
        if (known->layerId == light->layerId)
            return;
    lights.push_back(light);
}

// Run this once, after the last AddTriangleList. Lists in the first set are not moved when a plane
// is added later, and a second call would enter them twice.
void PrimitiveTree::InsertSortedLists() {
    for (std::size_t i = 0; i < nodes.size() && i < nodeSortedLists.size(); ++i) {
        if (!nodes[i]->Is3D())
            continue;
        const auto node = std::static_pointer_cast<PrimitiveTreeNode3D>(nodes[i]);
        for (const TriangleListPtr& list : nodeSortedLists[i]) {
            if (SortKind(*list) != 1)
                continue;
            if (SecondSetFlag(*list) != 0)
                node->InsertSecondSet(list);
            else
                node->InsertFirstSet(list);
        }
    }
}

// --- walking, continued ----------------------------------------------------------------------------

void PrimitiveTree::AppendBackToFront(const PrimitiveTreeNode3DPtr& node, const ViewFrustum& frustum) {
    if (!node)
        return;
    // The default of 1 puts the viewer in front of a node without a plane, matching InsertIntoSet,
    // which files everything there as front.
    float d = 1.0f;
    if (node->splitter && !Positions(*node->splitter).empty() && PlaneNormal(*node->splitter))
        d = geometry::SignedDistance(*PlaneNormal(*node->splitter), Positions(*node->splitter).front(),
                                     frustum.Position());
    // Hold the children while walking them.
    const PrimitiveTreeNode3DPtr front = node->frontChild;
    const PrimitiveTreeNode3DPtr back = node->backChild;
    // The child is walked before the lists of the same side. Each set is sorted by depth on its
    // own, so all second-set lists of a side precede its first-set lists at whatever distance they
    // lie.
    const auto farSide = [&](const PrimitiveTreeNode3DPtr& child, const TriangleListVector& second,
                             const TriangleListVector& first) {
        AppendBackToFront(child, frustum);
        AppendListByDepth(second, frustum, workingList);
        AppendListByDepth(first, frustum, workingList);
    };
    // With the viewer in front, the back side is the far one and goes out first, then the plane
    // itself, then the near side. A viewer exactly on the plane takes the other branch.
    if (d > 0.0f) {
        farSide(back, node->secondBackList, node->backList);
        node->AppendCoplanar(workingList, frustum);
        farSide(front, node->secondFrontList, node->frontList);
    } else {
        farSide(front, node->secondFrontList, node->frontList);
        node->AppendCoplanar(workingList, frustum);
        farSide(back, node->secondBackList, node->backList);
    }
}

void PrimitiveTree::SortedListReorientate(PrimitiveGroups& groups, const ViewFrustumPtr& frustum,
                                          bool includeFlatNodes, RenderPassType mode) {
    // With neither a frustum nor flat nodes wanted, no group is appended at all, so the caller
    // cannot count on one group per node in that case.
    if (!frustum) {
        if (!includeFlatNodes)
            return;
        for (const PrimitiveTreeNodePtr& node : nodes) {
            TriangleListList group;
            if (node->Is3D())
                for (const TriangleListPtr& list : static_cast<const PrimitiveTreeNode3D&>(*node).frontList)
                    group.Append(list);
            else
                for (const TriangleListPtr& list : static_cast<const PrimitiveTreeNode2D&>(*node).lists)
                    group.Append(list);
            groups.Append(std::move(group));
        }
        return;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        workingList.clear();
        if (!nodes[i]->Is3D()) {
            // A flat node that is not wanted still yields an empty group, which keeps the groups
            // in step with the nodes.
            if (includeFlatNodes)
                workingList = static_cast<const PrimitiveTreeNode2D&>(*nodes[i]).lists;
        } else {
            const auto node = std::static_pointer_cast<PrimitiveTreeNode3D>(nodes[i]);
            // The order of these steps matters: the old second set is emptied, the lists are
            // turned to this camera, and only then are they inserted, because their side of each
            // plane depends on the turned positions. Sorted lists without the second-set flag are
            // skipped in the loop, as InsertSortedLists has already put them in the first set.
            node->ClearSecondSet();
            static const TriangleListVector none;
            const TriangleListVector& sorted = i < nodeSortedLists.size() ? nodeSortedLists[i] : none;
            ReorientLists(sorted, frustum, mode);
            for (const TriangleListPtr& list : sorted)
                if (SortKind(*list) == 1 && SecondSetFlag(*list) != 0)
                    node->InsertSecondSet(list);
            AppendBackToFront(node, *frustum);
        }
        TriangleListList group;
        group.Items() = workingList;
        groups.Append(std::move(group));
    }
    // Emptying the member releases its shared pointers, so it does not keep lists alive until the
    // next walk.
    workingList.clear();
}

void PrimitiveTree::CollectPrimitives(const CameraPtr& camera, bool includeFlatNodes, bool keepAll,
                                      RenderPassType mode, PrimitiveGroups& groups) {
    // The caller may pass groups that already hold earlier results; remembering the count limits
    // the filter below to the groups added by this call.
    const std::size_t first = groups.Count();
    // The includeFlatNodes flag has no effect without a camera: flat nodes hand out their lists
    // either way.
    if (!camera) {
        for (const PrimitiveTreeNodePtr& node : nodes) {
            TriangleListList group;
            if (!node->Is3D())
                group.Items() = static_cast<const PrimitiveTreeNode2D&>(*node).lists;
            groups.Append(std::move(group));
        }
    } else {
        SortedListReorientate(groups, camera->frustum, includeFlatNodes, mode);
    }
    // The shadow pass is filtered even when keepAll is set; keepAll spares only the other passes.
    // A group that loses all its lists stays in place as an empty one.
    const bool shadowPass = mode == RenderPassType::ShadowCasters;
    if (!shadowPass && keepAll)
        return;
    for (std::size_t g = first; g < groups.Count(); ++g) {
        auto& lists = groups[g].Items();
        lists.erase(
            std::remove_if(lists.begin(), lists.end(), shadowPass ? ShadowPassFilter : OtherPassFilter),
            lists.end());
    }
}

} // namespace oxel::glaro::lib

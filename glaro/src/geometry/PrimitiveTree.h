#pragma once
// The order in which the triangle lists of one composition frame are drawn. Runs of flat (2D) lists
// keep their order in a PrimitiveTreeNode2D; runs of 3D lists are sorted in space by a plane
// partition rooted in a PrimitiveTreeNode3D, which the walk visits from the far side of each plane
// to the near side (painter's order) for any viewer.
//
// A 3D node has two sets of lists: the first set, filled once when the scene is built, and the second
// set, emptied and filled again for every collection with the lists that are turned towards each
// camera (the tree's sorted lists). Distances within 0.001 count as on a plane; a normal whose
// components are all within 0.00001 of zero is missing.

#include <geometry/Camera.h>
#include <geometry/ItemSet.h>
#include <geometry/Reorientation.h>
#include <geometry/TriangleList.h>
#include <geometry/TriangleListRoles.h>
#include <geometry/ViewFrustum.h>
#include <records/LightData.h>
#include <records/MaterialKind.h>

#include <kcore/KtList.h>
#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

enum class PlaneSide : std::int32_t { Coplanar = 0, Front = 1, Back = 2, Spanning = 3, Undetermined = 4 };

class PrimitiveTreeNode3D;

class PrimitiveTreeNode {
public:
    virtual ~PrimitiveTreeNode();
    virtual bool Is3D() const = 0;
    // Appends to a 2D node; the plane-partition step of a 3D node.
    virtual void Insert(const TriangleListPtr& list) = 0;
    virtual bool IsEmpty() const = 0;

    // Front: the side the splitter's normal points to. Always empty in a 2D node.
    std::shared_ptr<PrimitiveTreeNode3D> frontChild;
    std::shared_ptr<PrimitiveTreeNode3D> backChild;
};

using PrimitiveTreeNodePtr = std::shared_ptr<PrimitiveTreeNode>;

class PrimitiveTreeNode2D : public PrimitiveTreeNode {
public:
    explicit PrimitiveTreeNode2D(const TriangleListPtr& first) : lists{first} {}
    bool Is3D() const override { return false; }
    void Insert(const TriangleListPtr& list) override { lists.push_back(list); }
    bool IsEmpty() const override { return lists.empty() && !frontChild && !backChild; }

    TriangleListVector lists;
};

class PrimitiveTreeNode3D : public PrimitiveTreeNode {
public:
    PrimitiveTreeNode3D() = default;
    // The primitive becomes the splitter when its sort kind is 1.
    explicit PrimitiveTreeNode3D(const TriangleListPtr& primitive);

    bool Is3D() const override { return true; }
    // Lists of sort kind 1 with a plane: the first becomes the splitter; others go to a child made
    // from them (or inserted into it) by their side, to the coplanar list, or are cut and their
    // pieces sent to the two sides.
    void Insert(const TriangleListPtr& list) override;
    bool IsEmpty() const override;

    // The side of a list against the splitter's plane by all its positions; Undetermined when the
    // splitter has fewer than three positions or the list none.
    PlaneSide ClassifyPrimitive(const TriangleList& list) const;
    // The non-splitting insertions into the first and the second set (recursive): by all positions,
    // or by the plane's centre when the list is not classified by vertices.
    void InsertFirstSet(const TriangleListPtr& list);
    void InsertSecondSet(const TriangleListPtr& list);
    // Empties the second set here and in every node below.
    void ClearSecondSet();
    // Appends the splitter (when inside the frustum) and then the coplanar lists.
    void AppendCoplanar(TriangleListVector& out, const ViewFrustum& frustum) const;
    // Appends the coplanar lists inside the frustum, sorted by ascending order value.
    void AppendCoplanarLists(TriangleListVector& out, const ViewFrustum& frustum) const;

    TriangleListVector frontList;
    TriangleListVector backList;
    TriangleListVector secondFrontList;
    TriangleListVector secondBackList;
    TriangleListVector coplanarList;
    TriangleListVector secondCoplanarList;
    TriangleListPtr splitter;

private:
    // The splitter when it has a position to measure from; a splitter without one behaves as none.
    const TriangleList* PlaneSplitter() const;
    void InsertIntoSet(const TriangleListPtr& list, bool secondSet);
};

using PrimitiveTreeNode3DPtr = std::shared_ptr<PrimitiveTreeNode3D>;

// Per tree node, the lists handed out for one camera, in drawing order.
using PrimitiveGroups = kcore::KtList<TriangleListList>;

class PrimitiveTree {
public:
    PrimitiveTree() = default;

    // Places a list of the composition walk: a flat list joins the last 2D node (or starts one); a
    // particle or camera-facing 3D list joins the sorted lists of the last 3D node; any other 3D list
    // is inserted into the last 3D node's partition (or starts a node as its splitter). A visible
    // grade layer's list (material kind 4) and the next 3D list after it each start a node of their
    // own. A list with fewer than three positions or without a plane normal changes nothing.
    void AddTriangleList(const TriangleListPtr& list);
    // Adds a light to the last 3D node (starting an empty one after a 2D node or in an empty tree),
    // once per light layer within a run.
    void AddLight(const LightDataPtr& light);

    // After the composition walk: every 3D node's sorted lists of sort kind 1 enter its partition,
    // camera-facing ones into the second set, the others once and for all into the first set.
    void InsertSortedLists();

    // Appends the 3D node's lists (and those of the nodes below it) to the working list, farthest
    // first for the frustum's viewer, leaving out lists wholly outside the frustum and rewriting
    // the culled flag of each list appended.
    void AppendBackToFront(const PrimitiveTreeNode3DPtr& node, const ViewFrustum& frustum);

    // Hands out the lists for one camera, one group per node in node order, filtered for the pass:
    // without a camera, flat nodes give their lists and 3D nodes empty groups; with one, the walk
    // of SortedListReorientate.
    void CollectPrimitives(const CameraPtr& camera, bool includeFlatNodes, bool keepAll, RenderPassType mode,
                           PrimitiveGroups& groups);
    // The walk for a frustum: every 3D node's second set is rebuilt from its camera-facing sorted
    // lists (turned for the frustum first, in parallel) and the node walked back to front; flat nodes
    // give their lists when includeFlatNodes is set.
    void SortedListReorientate(PrimitiveGroups& groups, const ViewFrustumPtr& frustum, bool includeFlatNodes,
                               RenderPassType mode);

    // What lastMaterialKind holds when no visible 3D list set it: any kind but a grade layer's would
    // do, since only a grade layer starts a 3D node of its own.
    static constexpr std::int32_t NoVisible3DKind = InvalidMaterialKind;
    // The material kind of the last visible 3D list added; NoVisible3DKind at construction and after
    // a 2D or an invisible 3D list.
    std::int32_t lastMaterialKind = NoVisible3DKind;
    std::vector<PrimitiveTreeNodePtr> nodes;
    // Per node: the lights met while it was the last node.
    std::vector<std::vector<LightDataPtr>> nodeLights;
    // Per node: the particles and camera-facing lists of its 3D run, kept out of the partition and
    // inserted into its second set for each camera.
    std::vector<TriangleListVector> nodeSortedLists;
    // The walk appends here.
    TriangleListVector workingList;
    // The world grid the tree holds (null: none) and the view kind it was placed for: the grid is
    // placed again only when the scene is new or the view or the world-axes switch changes.
    const void* grid = nullptr;
    std::int32_t gridViewKind = -1;

private:
    // Appends the node with an empty light list and an empty sorted list beside it.
    void StartNode(const PrimitiveTreeNodePtr& node);
    bool NeedsNew3DNode(const TriangleList& list) const;
};

// Appends the lists of nodeList that lie in the frustum, farthest first from the viewer (squared
// distance to the plane's centre, equal within 0.00001 x (1 + the smaller)); equal distances in
// ascending order value. Rewrites the culled flag of each list appended.
void AppendListByDepth(const TriangleListVector& nodeList, const ViewFrustum& frustum,
                       TriangleListVector& out);
// Whether some triangle of the list's strip is not wholly outside one of the frustum's planes.
bool IsInFrustum(const TriangleList& list, const ViewFrustum& frustum);
// Triangles given three points each (not a strip).
using TriangleSoup = std::vector<kcore::matl::KtPoint3_32f>;
// Whether some triangle of the soup is not wholly outside one of the camera's frustum planes; false
// for fewer than three points or without a camera.
bool FrustumIntersectsTriangles(const TriangleSoup& soup, const CameraPtr& camera);
// culled = SegmentHitsItems for a particle list that carries items (false without a model matrix);
// false for every other list.
void UpdateCulledFlag(TriangleList& list, const ViewFrustum& frustum);
// Whether the segment from the list's centre (placed by listMatrix) to the viewer (inverse of the
// view matrix) meets an item of the set; false for an empty or disabled set or a singular view.
bool SegmentHitsItems(const ItemSet& set, const kcore::matl::KtMatrix44_32f& viewMatrix,
                      const kcore::matl::KtMatrix44_32f& listMatrix, const kcore::matl::KtPoint3_32f& centre);

} // namespace oxel::glaro::lib

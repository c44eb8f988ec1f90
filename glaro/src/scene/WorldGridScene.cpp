/*
 * Keeps a reference grid inside a composition's primitive tree in step with the render settings.
 * UpdateWorldGrid compares the grid and view kind the tree remembers with the wanted ones and,
 * when they differ, has the old grid taken out and, if one is wanted, a new one put in. The tree
 * holds its nodes, their lights and their sorted lists in three parallel vectors, so code that
 * adds or erases a node here does the same to the other two at the same index. Removal recognises
 * grid lists by their material kind, so no pointers to them are kept.
 */
#include <core/RenderContext.h>
#include <core/RenderSettings.h>
#include <geometry/TriangleListRoles.h>
#include <materials/WorldGrid.h>
#include <materials/WorldGridMaterial.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/WorldGridScene.h>

#include <algorithm>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// The order value of grid primitives, below every layer's.
constexpr std::int32_t kGridOrder = -10;

bool IsGrid(const TriangleListPtr& list) {
    return list && MaterialOf(*list) && MaterialOf(*list)->kind == WorldGridMaterialKind;
}

// Selector 1 means that MakeTriangleList can't return null here; the insert functions rely on
// that, as they dereference the list unchecked.
TriangleListPtr GridList(const KtMatrix44_32f& placement, float width, float height, std::int32_t gridKind) {
    return MakeTriangleList(kcore::KtID(), kGridOrder, placement, {placement},
                            std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f),
                            std::make_shared<WorldGridMaterial>(width, height, gridKind),
                            std::make_shared<MaterialProperties>(), 1, false, true, false, 0, 0, true,
                            nullptr);
}

// Releases the child when nothing is left in it.
void ReleaseIfEmpty(std::shared_ptr<PrimitiveTreeNode3D>& child) {
    if (child && child->IsEmpty())
        child.reset();
}

} // namespace

float DegreesToRadians(float degrees) {
    return degrees * 0.017453292f;
}

bool IsPlanarPrimitive(const TriangleList& list) {
    if (Positions(list).size() < 3 || !list.geometry.coordGenerator)
        return false;
    const KtVector3_32f& n = list.geometry.coordGenerator->Normal();
    return n.x != 0.0f || n.y != 0.0f || n.z != 0.0f;
}

TriangleListPtr MakeTriangleList(const kcore::KtID& owner, std::int32_t order, const KtMatrix44_32f& matrix,
                                 const std::vector<KtMatrix44_32f>& modelMatrices,
                                 const TextureEnvModePtr& textureEnv, const AbstractMaterialPtr& material,
                                 const MaterialPropertiesPtr& properties, std::int32_t selector,
                                 bool perInstance, bool visible, bool castShadowsIfDisabled,
                                 std::int32_t orientUpright, std::int32_t secondSet, bool classifyByVertices,
                                 const std::shared_ptr<void>& instanceSource) {
    if (selector != 0 && selector != 1)
        return nullptr;
    std::vector<KtPoint3_32f> corners;
    material->BuildLayerQuad(corners);
    const LayerGeometry geometry = BuildLayerGeometry(order, corners, matrix, modelMatrices, 0.0f);
    return std::make_shared<TriangleList>(TriangleList::LayerKind, geometry, selector, textureEnv, material,
                                          owner, properties, perInstance, visible, castShadowsIfDisabled,
                                          orientUpright, secondSet, selector == 1 && classifyByVertices,
                                          instanceSource, std::vector<ClipPlanePtr>{});
}

void InsertPrimitive(PrimitiveTree& tree, const TriangleListPtr& list) {
    if (!IsPlanarPrimitive(*list))
        return;
    for (auto node = tree.nodes.rbegin(); node != tree.nodes.rend(); ++node) {
        if ((*node)->Is3D()) {
            (*node)->Insert(list);
            return;
        }
    }
    // A new node needs its empty entries in both side vectors, or the index of a later node would
    // no longer find its own lights and sorted lists.
    tree.nodes.push_back(std::make_shared<PrimitiveTreeNode3D>(list));
    tree.nodeLights.emplace_back();
    tree.nodeSortedLists.emplace_back();
}

void InsertPrimitiveAsFirstNode(PrimitiveTree& tree, const TriangleListPtr& list) {
    if (!IsPlanarPrimitive(*list))
        return;
    tree.nodes.insert(tree.nodes.begin(), std::make_shared<PrimitiveTreeNode3D>(list));
    tree.nodeLights.insert(tree.nodeLights.begin(), std::vector<LightDataPtr>{});
    tree.nodeSortedLists.insert(tree.nodeSortedLists.begin(), TriangleListVector{});
}

bool RemoveGridPrimitives(PrimitiveTreeNode3D& node) {
    bool removed = false;
    if (IsGrid(node.splitter)) {
        node.splitter.reset();
        node.coplanarList.clear();
        removed = true;
    } else {
        // Grid lists that merely share the plane of another splitter go without setting the
        // result: the splitter is left as it is, so this asks for no further pass.
        auto& coplanar = node.coplanarList;
        coplanar.erase(std::remove_if(coplanar.begin(), coplanar.end(), IsGrid), coplanar.end());
    }
    // The recursive call stands before the ||, since the other way round a true result would skip
    // this child. Children are released only after both calls, so a chain of nodes that empties is
    // freed from the bottom up.
    if (node.frontChild)
        removed = RemoveGridPrimitives(*node.frontChild) || removed;
    if (node.backChild)
        removed = RemoveGridPrimitives(*node.backChild) || removed;
    ReleaseIfEmpty(node.frontChild);
    ReleaseIfEmpty(node.backChild);
    return removed;
}

bool RemoveWorldGridStep(PrimitiveTree& tree) {
    bool removed = false;
    // Running from the last index down keeps the indices still to come valid when a node is
    // erased: with three nodes it visits 2, 1 and 0, and with none it stops at once.
    for (std::size_t i = tree.nodes.size(); i-- > 0;) {
        if (!tree.nodes[i]->Is3D())
            continue;
        auto& node = static_cast<PrimitiveTreeNode3D&>(*tree.nodes[i]);
        removed = RemoveGridPrimitives(node) || removed;
        // An index past the end of a side vector counts as empty, so a node with no entry there
        // can still be erased.
        const bool noSorted = i >= tree.nodeSortedLists.size() || tree.nodeSortedLists[i].empty();
        const bool noLights = i >= tree.nodeLights.size() || tree.nodeLights[i].empty();
        if (node.IsEmpty() && noSorted && noLights) {
            tree.nodes.erase(tree.nodes.begin() + std::ptrdiff_t(i));
            if (i < tree.nodeSortedLists.size())
                tree.nodeSortedLists.erase(tree.nodeSortedLists.begin() + std::ptrdiff_t(i));
            if (i < tree.nodeLights.size())
                tree.nodeLights.erase(tree.nodeLights.begin() + std::ptrdiff_t(i));
        }
    }
    return removed;
}

void RemoveWorldGrid(PrimitiveTree& tree) {
    // This ends because a pass that returns true has reset at least one grid splitter, and a pass
    // that finds none returns false.
    while (RemoveWorldGridStep(tree)) {
    }
    tree.grid = nullptr;
    tree.gridViewKind = -1;
}

void AddWorldGrid(const WorldGrid& grid, std::int32_t viewKind, PrimitiveTree& tree) {
    // Removal comes first because it also clears the grid and view kind that are recorded next.
    RemoveWorldGrid(tree);
    tree.grid = &grid;
    tree.gridViewKind = viewKind;
    const float s = grid.extent;
    // The s x s quad is centred on the origin before it is turned.
    const KtMatrix44_32f centre = KtMatrix44_32f::Translation(-s / 2, -s / 2, 0.0f);
    // The product applies the centring first and the turn second. With s = 100 the quad spans -50
    // to 50 in x and y; a quarter turn about x carries the y span into z, which leaves the quad in
    // the plane y = 0.
    const auto turned = [&](const KtVector3_32f& axis) {
        return AxisAngleRotation(KtPoint3_32f(), axis, DegreesToRadians(90.0f)) * centre;
    };
    switch (viewKind) {
    case AxisViewMinusZ:
    case AxisViewPlusZ:
        InsertPrimitiveAsFirstNode(tree, GridList(centre, s, s, WorldGridMaterial::FrontPlane));
        break;
    case AxisViewPlusX:
    case AxisViewMinusX:
        InsertPrimitiveAsFirstNode(
            tree, GridList(turned(KtVector3_32f(0, 1, 0)), s, s, WorldGridMaterial::SidePlane));
        break;
    case AxisViewMinusY:
    case AxisViewPlusY:
        InsertPrimitiveAsFirstNode(
            tree, GridList(turned(KtVector3_32f(1, 0, 0)), s, s, WorldGridMaterial::GroundPlane));
        break;
    default:
        // When the tree has no 3D node, the ground plane creates one and the three strips that
        // follow land in that same node.
        InsertPrimitive(tree, GridList(turned(KtVector3_32f(1, 0, 0)), s, s, WorldGridMaterial::GroundPlane));
        for (const std::int32_t axis :
             {WorldGridMaterial::AxisY, WorldGridMaterial::AxisX, WorldGridMaterial::AxisZ})
            InsertPrimitive(tree, GridList(KtMatrix44_32f(), 50.0f, s, axis));
        break;
    }
}

void UpdateWorldGrid(const AbstractMaterialPtr& root, RenderContext& context) {
    CompositionLayerMaterial* scene = root ? root->AsComposition() : nullptr;
    if (!scene || scene->kind != CompositionMaterialKind)
        return;
    PrimitiveTree& tree = *scene->tree;
    const RenderSettings& settings = *context.renderSettings;
    const WorldGrid* wanted = settings.worldAxes ? context.worldGrid.get() : nullptr;
    // The view kind counts only while a grid is wanted. Without a grid the tree holds -1, and
    // comparing that with the setting could start a needless removal at each render.
    if (tree.grid == wanted && (!wanted || tree.gridViewKind == settings.viewKind))
        return;
    if (wanted)
        AddWorldGrid(*wanted, settings.viewKind, tree);
    else
        RemoveWorldGrid(tree);
}

} // namespace oxel::glaro::lib

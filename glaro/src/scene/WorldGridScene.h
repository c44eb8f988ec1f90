#pragma once
// The reference grid and axis lines as primitives of the composition's own tree, so that they are
// sorted and clipped against the 3D layers like any other primitive. Every scene render first
// brings them up to date: the grid for the view kind when the world axes are on, none otherwise.

#include <geometry/PrimitiveTree.h>
#include <geometry/TriangleList.h>
#include <materials/AbstractMaterial.h>
#include <records/MaterialProperties.h>

#include <kcore/KtID.h>
#include <kcore/matl/KtMatrix.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

struct RenderContext;
class WorldGrid;

float DegreesToRadians(float degrees);

// At least three positions and a plane normal with a component other than +0 and -0.
bool IsPlanarPrimitive(const TriangleList& list);

// A list over the material's layer quad placed by the model matrices: selector 1 a 3D list (sort
// kind 1), 0 a flat one (sort kind 0, never classified by vertices); any other selector gives none.
TriangleListPtr MakeTriangleList(const kcore::KtID& owner, std::int32_t order,
                                 const kcore::matl::KtMatrix44_32f& matrix,
                                 const std::vector<kcore::matl::KtMatrix44_32f>& modelMatrices,
                                 const TextureEnvModePtr& textureEnv, const AbstractMaterialPtr& material,
                                 const MaterialPropertiesPtr& properties, std::int32_t selector,
                                 bool perInstance, bool visible, bool castShadowsIfDisabled,
                                 std::int32_t orientUpright, std::int32_t secondSet, bool classifyByVertices,
                                 const std::shared_ptr<void>& instanceSource);

// A planar list into the last 3D node's partition, or as the first splitter of a 3D node appended
// after all nodes when there is none.
void InsertPrimitive(PrimitiveTree& tree, const TriangleListPtr& list);
// A planar list as the splitter of a new 3D node put before all nodes.
void InsertPrimitiveAsFirstNode(PrimitiveTree& tree, const TriangleListPtr& list);

// Takes every grid primitive (material kind 10) out of the node and the nodes below it; children
// left empty are released. True when a grid plane was the splitter of the node or of one below it.
bool RemoveGridPrimitives(PrimitiveTreeNode3D& node);
// One removal pass over every 3D node of the tree; empty 3D nodes without sorted lists or lights
// are erased. True while it took out a grid plane that was a splitter.
bool RemoveWorldGridStep(PrimitiveTree& tree);

// Takes the grid out of the tree entirely.
void RemoveWorldGrid(PrimitiveTree& tree);

// Removes the old grid, then inserts the grid for the view kind (a ViewKind): the views along Z the
// X-Y plane, along X the Y-Z plane, along Y the X-Z plane, each as the first node; any other view
// the X-Z plane and the three axis strips into the last 3D node.
void AddWorldGrid(const WorldGrid& grid, std::int32_t viewKind, PrimitiveTree& tree);

// For a composition scene: the grid of the render's view kind with the world axes on, none with
// them off; the tree is edited only when that differs from what it holds. Other roots are left
// alone.
void UpdateWorldGrid(const AbstractMaterialPtr& root, RenderContext& context);

} // namespace oxel::glaro::lib

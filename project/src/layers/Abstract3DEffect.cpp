/*
 * Supplies the behaviour of a 3D effect that refers to no layer and no texture list: empty or
 * negative answers, and edits that do nothing. The ancestor test alone does real work, following
 * parent identifiers inside a composition.
 */
#include <project/Abstract3DEffect.h>

#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>

#include <set>

namespace oxel::project {

using kcore::KtID;

ObjectPropertyLists Abstract3DEffect::LayerReferencePropertyNames() {
    return {};
}
void Abstract3DEffect::ChangeLayerReferences(const LayerRedirectionMap&) {}
void Abstract3DEffect::ClearInvalidLayerReferences(const LayerValidSet&) {}
bool Abstract3DEffect::IsLayerReferenced(const std::shared_ptr<CompositionAsset>&, const KtID&) const {
    return false;
}
bool Abstract3DEffect::IsTextureListReferenced(const KtID&) const {
    return false;
}

// With C parented to B and B to A, candidate A gives true for C. In that chain C does not count as
// its own ancestor.
bool Abstract3DEffect::IsAncestorOfReferencedLayer(const std::shared_ptr<CompositionAsset>& composition,
                                                   const KtID& referencedLayer, const KtID& candidate) const {
    if (!composition)
        return false;
    std::set<KtID> visited;
    // The failed insert ends the walk when a damaged parent chain loops.
    for (KtID current = referencedLayer; visited.insert(current).second;) {
        const LayerPtr layer = composition->FindLayerByID(current);
        if (!layer || !layer->HasParentLayer())
            return false;
        if (layer->ParentLayerID() == candidate)
            return true;
        current = layer->ParentLayerID();
    }
    return false;
}

} // namespace oxel::project

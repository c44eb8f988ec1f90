#include <compositing/Compositor.h>
#include <core/RenderContext.h>
#include <frame/CompositionRender.h>
#include <materials/ImageLayerMaterial.h>
#include <scene/CompositionLayerMaterial.h>

#include <algorithm>

namespace oxel::glaro::lib {

bool ReceivesShadowMaps(const TriangleList& list) {
    return list.mode == 1 && list.kind == TriangleList::LayerKind && list.properties &&
           list.properties->receiveShadows;
}

namespace {

// Whether `next` draws as a list of `first`'s material would: particle lists of one layer (one set of
// lighting properties) whose materials are the same image file's picture at one size, without
// masks or effects, bound from the renderer's texture cache by the file's name, and whose blends
// the compositor draws alike. Only the picture, the blend and the lists' own vertices enter a
// particle batch's draw.
bool DrawsAsFirstMaterial(const RenderContext& context, const AbstractCompositor& compositor,
                          const TriangleList& first, const TriangleList& next) {
    if (!context.renderSettings->particleStateRuns || first.kind != TriangleList::ParticleKind ||
        next.kind != first.kind || next.mode != first.mode || next.ownerID != first.ownerID ||
        next.properties != first.properties)
        return false;
    const auto* a = dynamic_cast<const ImageLayerMaterial*>(MaterialOf(first));
    const auto* b = dynamic_cast<const ImageLayerMaterial*>(MaterialOf(next));
    if (!a || !b || !a->image || !b->image || a->image->Filename() != b->image->Filename() ||
        a->width != b->width || a->height != b->height || a->pixelAspect != b->pixelAspect)
        return false;
    for (const ImageLayerMaterial* m : {a, b})
        if (!m->masks.IsEmpty() || m->effects.Count() != 0)
            return false;
    return compositor.Table().SameBlends(a->geometryWord, b->geometryWord);
}

} // namespace

std::int32_t FindBatchEnd(RenderContext& context, std::int32_t lightCount, AbstractCompositor& compositor,
                          const TriangleListVector& group, std::int32_t start) {
    const TriangleList& first = *group.at(std::size_t(start));
    const std::int32_t key = MaterialOf(first) ? MaterialOf(first)->geometryWord : 0;
    if (compositor.TargetState(key).drawsInPlace == 0)
        return start;
    if (first.kind == TriangleList::ParticleKind &&
        compositor.LightsPerPass(LightProgramIndex(lightCount), key) < lightCount)
        return start;

    const std::int32_t limit = std::max(context.renderSettings->batchLimit, 0);
    bool keyed = ReceivesShadowMaps(first);
    std::int32_t shadowKey = first.geometry.stamp;
    std::int32_t end = start;
    const auto count = std::int32_t(group.size());
    for (std::int32_t k = start + 1; k < count && end - start < limit; ++k) {
        const TriangleList& next = *group[std::size_t(k)];
        if ((MaterialOf(next) != MaterialOf(first) &&
             !DrawsAsFirstMaterial(context, compositor, first, next)) ||
            next.kind != first.kind)
            break;
        if (ReceivesShadowMaps(next)) {
            if (keyed && next.geometry.stamp != shadowKey)
                break;
            keyed = true;
            shadowKey = next.geometry.stamp;
        }
        end = k;
    }
    return end;
}

bool FindLayerListFunctor::operator()(const kcore::KtID& layer, const AbstractMaterialPtr& material,
                                      TriangleListPtr& containing, TriangleListPtr& found) const {
    if (!material || material->kind != CompositionMaterialKind)
        return false;
    CompositionLayerMaterial* composition = material->AsComposition();
    return composition && composition->FindLayerList(layer, containing, found, true);
}

} // namespace oxel::glaro::lib

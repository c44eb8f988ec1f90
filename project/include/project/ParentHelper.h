#pragma once
// Gives a layer a new parent, or takes its parent away, without moving it: before the link
// changes, the layer's position, scale and rotation are rewritten so that its pose in the world at
// the given time stays as it was. Animated properties shift (or, for scale, stretch) every
// keyframe by the same amount, keeping the animation's shape.

#include <project/AbstractLayer.h>
#include <project/ProjectApi.h>

namespace oxel::project {

class PROJECT_API ParentHelper {
public:
    // Refuses (std::invalid_argument, nothing changed) the layer itself or a layer below it.
    static void Parent(const ProjectPtr& project, int time, const LayerPtr& parent, const LayerPtr& layer);
    static void RemoveParent(const ProjectPtr& project, int time, const LayerPtr& layer);
    // Rewrites the properties for the new parent (none when empty); changes no link. A singular
    // origin or new-parent matrix changes nothing; a singular rotation of the new parent stops after
    // position and scale.
    static void UpdatePosition(const ProjectPtr& project, int time, const LayerPtr& layer,
                               const LayerPtr& newParent);
};

} // namespace oxel::project

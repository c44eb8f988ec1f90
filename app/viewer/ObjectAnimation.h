#pragma once
// What a viewer control needs to know of the object it stands for, whatever the object's kind and
// the pane: whether it exists now, whether it lives in 2D or 3D, its size, its transformations and
// its own time. Everything is computed from the document at the call; the kinds keep pointers only.

#include <settings/LorvexAppApi.h>
#include <viewer/PropertyModifier.h>
#include <viewer/TimelineObject.h>

#include <kcore/matl/KtMatrix.h>
#include <project/Project.h>

#include <memory>

namespace oxel::project {
class Effect3DLayer;
}

namespace oxel::pyrel {
class Collider;
}

namespace oxel::ui::viewer {

class LORVEX_APP_API AbstractObjectAnimation {
public:
    AbstractObjectAnimation(const TimelineObjectPtr& object, const project::ProjectPtr& project);
    virtual ~AbstractObjectAnimation();
    AbstractObjectAnimation(const AbstractObjectAnimation&) = delete;
    AbstractObjectAnimation& operator=(const AbstractObjectAnimation&) = delete;

    // Inside its time span and visible.
    virtual bool IsActive() const = 0;
    // 0 flat, 1 or 2 placed in 3D.
    virtual int Dimensions() const = 0;
    // 0 for objects without a size of their own.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The space in which the object's "position" is read and dragged.
    virtual kcore::matl::KtMatrix44_32f ParentTransformation() const = 0;
    virtual kcore::matl::KtMatrix44_32f Transformation() const = 0;
    // The object's local space (of its masks, points and areas) to world space.
    virtual kcore::matl::KtMatrix44_32f WorldTransformation() const = 0;
    // Milliseconds in the object's own time at the playhead, as its properties are read.
    virtual int Time() const = 0;
    // The document object whose time span and kind alone decide IsActive() and Dimensions(), so
    // that animations of one class naming the same source agree on both; null when no such object
    // can be named.
    virtual const void* ActivitySource() const { return nullptr; }

    const project::ProjectPtr& GetProject() const { return m_project; }
    const TimelineObjectPtr& Object() const { return m_object; }
    project::PropertyManager& Properties() const { return *m_object->Properties(); }
    project::PropertyValue ValueAtTime(const char* name,
                                       const std::shared_ptr<project::AbstractExpressionEngine>& engine,
                                       const std::shared_ptr<project::CompositionAsset>& composition) const;
    // ValueAtTime read as a scale or a flat point; another kind throws boost::bad_get.
    project::Scale3D ScaleAtTime(const char* name,
                                 const std::shared_ptr<project::AbstractExpressionEngine>& engine,
                                 const std::shared_ptr<project::CompositionAsset>& composition) const;
    kcore::matl::KtPoint2_32f
    Point2DAtTime(const char* name, const std::shared_ptr<project::AbstractExpressionEngine>& engine,
                  const std::shared_ptr<project::CompositionAsset>& composition) const;
    bool HasProperty(const char* name) const { return Properties().HasProperty(name); }
    bool Is3D() const { return Dimensions() != 0; }
    PropertyModifierPtr MakePropertyModifier(const char* name,
                                             const PropertyModifier::DelegatePtr& delegate) const;

private:
    TimelineObjectPtr m_object;
    project::ProjectPtr m_project;
};

using AbstractObjectAnimationPtr = std::shared_ptr<AbstractObjectAnimation>;

// A layer in a composite-shot pane.
class LayerAnimation : public AbstractObjectAnimation {
public:
    LayerAnimation(const project::LayerPtr& layer, const project::ProjectPtr& project);
    bool IsActive() const override;
    int Dimensions() const override;
    int Width() const override;
    int Height() const override;
    kcore::matl::KtMatrix44_32f ParentTransformation() const override;
    kcore::matl::KtMatrix44_32f Transformation() const override;
    kcore::matl::KtMatrix44_32f WorldTransformation() const override;
    int Time() const override;
    const void* ActivitySource() const override { return m_layer.get(); }

protected:
    const project::LayerPtr& Layer() const { return m_layer; }

private:
    project::LayerPtr m_layer;
};

// A layer shown by itself in the layer pane: always there, flat, centred on its asset.
class LayerNoAnimation : public LayerAnimation {
public:
    using LayerAnimation::LayerAnimation;
    bool IsActive() const override { return true; }
    int Dimensions() const override { return 0; }
    kcore::matl::KtMatrix44_32f ParentTransformation() const override { return {}; }
    kcore::matl::KtMatrix44_32f Transformation() const override { return {}; }
    kcore::matl::KtMatrix44_32f WorldTransformation() const override;
};

// A clip of the editor sequence.
class VisualObjectAnimation : public AbstractObjectAnimation {
public:
    VisualObjectAnimation(const project::VisualObjectPtr& object, const project::ProjectPtr& project);
    // On the frames from its start up to, not including, its end.
    bool IsActive() const override;
    int Dimensions() const override { return 0; }
    int Width() const override;
    int Height() const override;
    kcore::matl::KtMatrix44_32f ParentTransformation() const override { return {}; }
    kcore::matl::KtMatrix44_32f Transformation() const override;
    kcore::matl::KtMatrix44_32f WorldTransformation() const override;
    int Time() const override;
    const void* ActivitySource() const override { return m_object.get(); }

private:
    project::VisualObjectPtr m_object;
};

// A particle emitter shape, in the space of the 3D-effect layer that holds it.
class EmitterShapeAnimation : public AbstractObjectAnimation {
public:
    EmitterShapeAnimation(const project::LayerPtr& owner, const pyrel::EmitterShapePtr& shape,
                          const project::ProjectPtr& project);
    bool IsActive() const override;
    int Dimensions() const override { return 1; }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    kcore::matl::KtMatrix44_32f ParentTransformation() const override;
    kcore::matl::KtMatrix44_32f Transformation() const override;
    kcore::matl::KtMatrix44_32f WorldTransformation() const override;
    int Time() const override;

private:
    LayerAnimation m_owner;
    std::shared_ptr<project::Effect3DLayer> m_effectLayer;
    pyrel::EmitterShapePtr m_shape;
};

// A cuboid collider in the space of the 3D-effect layer that holds it; ownerKind says whether a
// deflector (1705) or a force (1706) holds it.
class LORVEX_APP_API ColliderAnimation : public AbstractObjectAnimation {
public:
    ColliderAnimation(const project::LayerPtr& owner, const std::shared_ptr<pyrel::Collider>& collider,
                      int ownerKind, const project::ProjectPtr& project);
    bool IsActive() const override;
    int Dimensions() const override { return 1; }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    kcore::matl::KtMatrix44_32f ParentTransformation() const override;
    kcore::matl::KtMatrix44_32f Transformation() const override;
    kcore::matl::KtMatrix44_32f WorldTransformation() const override;
    int Time() const override;

private:
    LayerAnimation m_owner;
    std::shared_ptr<project::Effect3DLayer> m_effectLayer;
    std::shared_ptr<pyrel::Collider> m_collider;
};

} // namespace oxel::ui::viewer

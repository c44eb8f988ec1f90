/*
 * Builds a connected set of project and particle objects and hands them out by object-type code,
 * wrapped in a QVariant. Objects that stand alone are created by the member initializers, and the
 * constructor then makes those that need others, such as the tracks on the sequence and the clip
 * from the solid asset. Object looks up the code and passes the layer codes on to Layer, which
 * indexes a table in code order. Repeated lookups return the same shared objects, so a change made
 * through one QVariant is seen through the members too. A separate helper turns the outcome of a
 * call into text, so that tests can compare error messages.
 */
#pragma once
// One small real project object of every kind the data utilities handle, and the QVariant the user
// interface passes for each object-type code.

#include <model/AssetMetaTypes.h>
#include <model/DataType.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ParticleMetaTypes.h>
#include <model/SequenceMetaTypes.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/Effect3DLayer.h>
#include <project/GradeLayer.h>
#include <project/LightLayer.h>
#include <project/PointLayer.h>
#include <project/TextLayer.h>
#include <project/testing/FakePlugin.h>
#include <pyrel/MuzzleFlash3DEffect.h>
#include <pyrel/Particle3DEffect.h>

#include <QVariant>

#include <exception>
#include <functional>
#include <string>

namespace datatest {

using namespace oxel;
using namespace oxel::ui::common;

// The what() of the std::invalid_argument a call throws, or what else happened.
inline std::string InvalidArgument(const std::function<void()>& call) {
    // The more specific handler has to come first, since std::invalid_argument is itself a
    // std::exception. Another standard exception is returned with the prefix "other: ", so it
    // can't pass for the expected one, and anything not derived from std::exception goes on to the
    // caller.
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "<no exception>";
}

// The QVariant records the static pointer type T, not the type of the object behind it. A layer
// held through LayerPtr is therefore stored as that base pointer, and code that reads it has to
// ask for the same type.
template <typename T> QVariant Hold(const std::shared_ptr<T>& object) {
    return QVariant::fromValue(object);
}

struct DataTestObjects {
    // Runs after all member initializers, so the sequence, the solid asset, the plugins and the
    // particle effect exist by now. The members without an initializer are null until they are
    // assigned here.
    DataTestObjects() {
        project->SetSequence(sequence);
        videoTrack = project::VideoTrack::Create(sequence, L"Video 1");
        audioTrack = project::AudioTrack::Create(sequence, L"Audio 1");
        clip = project::VisualObject::Create(plane, sequence);
        sound = project::AudioObject::Create(plane, sequence);
        transition = project::Transition::Create(transitionPlugin);
        effect = project::EffectInstance::Create(effectPlugin);
        audioEffect = project::EffectInstance::Create(audioPlugin);
        assetLayer = project::AssetLayer::Create(plane);
        effectLayer = project::Effect3DLayer::Create(particles, L"Particles");
        // The mask refers to its layer by identifier, so the layer has to be created first.
        mask->SetParentLayerID(assetLayer->ID());
        // Takes the first emitter system of the effect and doesn't create one, so the emitter is
        // part of the particle effect. The unchecked cast holds because particles comes from
        // Particle3DEffect::Create.
        emitter = std::static_pointer_cast<pyrel::Particle3DEffect>(particles)->EmitterSystems().Front();
    }

    // The object that code stands for, as the user interface holds it.
    QVariant Object(DataType code) const {
        // The layer codes are treated as one unbroken range from DataTypeAssetLayer to
        // DataTypeTextLayer. A code added inside that range needs an entry in the table of Layer
        // as well.
        if (code >= DataTypeAssetLayer && code <= DataTypeTextLayer)
            return Hold(Layer(code));
        switch (code) {
        case DataTypeProject:
            return Hold(project);
        case DataTypeSequence:
            return Hold(sequence);
        case DataTypeVideoTrack:
            return Hold(videoTrack);
        case DataTypeAudioTrack:
            return Hold(audioTrack);
        case DataTypeVisualObject:
            return Hold(clip);
        case DataTypeAudioObject:
            return Hold(sound);
        case DataTypeTransition:
            return Hold(transition);
        case DataTypeBinFolder:
            return Hold(folder);
        case DataTypeImageAsset:
            return Hold(image);
        case DataTypeSolidAsset:
            return Hold(plane);
        case DataTypeCompositionAsset:
            return Hold(shot);
        case DataTypeMask:
            return Hold(mask);
        case DataTypePathPoint:
            return Hold(pathPoint);
        case DataTypeEffect3D:
            return Hold(particles);
        case DataTypeEmitterSystem:
            return Hold(emitter);
        case DataTypeEmitterShape:
            // Shapes and strategies are fetched from their owner at each call, so a part that a
            // test has exchanged is returned in its current form.
            return Hold(emitter->Shape());
        case DataTypeDirectionStrategy:
            return Hold(emitter->DirectionStrategy());
        // Both codes stand for the same particle system, so the object alone doesn't tell which
        // was asked for.
        case DataTypeParticleSystem:
        case DataTypeParticleSystemLifeTime:
            return Hold(system);
        case DataTypeFreeParticleSystem:
            return Hold(freeSystem);
        case DataTypeDeflector:
            return Hold(deflector);
        case DataTypeForce:
            return Hold(force);
        case DataTypeDeflectorCollider:
            return Hold(deflector->Shape());
        case DataTypeForceCollider:
            return Hold(force->Shape());
        case DataTypeForceStrategy:
            return Hold(force->Strategy());
        case DataTypeVisualEffect:
            return Hold(effect);
        case DataTypeAudioEffect:
            return Hold(audioEffect);
        case DataTypeTracker:
            return Hold(tracker);
        case DataTypeTrackingPoint:
            return Hold(tracker->PrimaryTrackingPoint());
        // A code without an object here gives an invalid QVariant, which a test can recognise with
        // isValid.
        default:
            return QVariant();
        }
    }

    // The table must list the layers in the order of their codes, because the index is the
    // distance from DataTypeAssetLayer: two codes further on is index 2, the camera. The range
    // isn't checked here, so the code must be one of the seven layer codes, as Object ensures
    // before it calls.
    project::LayerPtr Layer(DataType code) const {
        const project::LayerPtr layers[] = {assetLayer, effectLayer, camera, light, grade, point, text};
        return layers[code - DataTypeAssetLayer];
    }

    // Members are initialized in the order they are declared, so an initializer may use only
    // members above it. Whatever needs more is left to the constructor.
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 250);
    project::VideoTrackPtr videoTrack;
    project::AudioTrackPtr audioTrack;
    project::SolidAssetPtr plane =
        project::SolidAsset::Create(L"Plane", {1.0f, 0.0f, 0.0f, 1.0f}, 320, 240, project::PAR_Square);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_HD720_25, 100);
    project::ImageAssetPtr image = project::ImageAsset::Create(L"/nowhere/still.png");
    project::BinFolderPtr folder = project::BinFolder::Create(L"Folder");
    // Clip and sound are both made from the solid asset and the sequence, so they stay null until
    // the constructor runs.
    project::VisualObjectPtr clip;
    project::AudioObjectPtr sound;
    // The plugins are kept under their concrete fake types, so a test can reach what the plain
    // plugin interface doesn't offer.
    std::shared_ptr<project::testsupport::FakeVideoTransitionPlugin> transitionPlugin =
        std::make_shared<project::testsupport::FakeVideoTransitionPlugin>();
    std::shared_ptr<project::testsupport::FakePlugin> effectPlugin =
        std::make_shared<project::testsupport::FakePlugin>();
    std::shared_ptr<project::testsupport::FakeAudioPlugin> audioPlugin =
        std::make_shared<project::testsupport::FakeAudioPlugin>();
    project::TransitionPtr transition;
    project::EffectInstancePtr effect;
    project::EffectInstancePtr audioEffect;
    project::Effect3DPtr particles = pyrel::Particle3DEffect::Create(pyrel::EmitterShape::Point);
    // Object has no code that returns this effect, since DataTypeEffect3D gives the particle
    // effect. A test that wants it uses the member directly.
    project::Effect3DPtr muzzleFlash = pyrel::MuzzleFlash3DEffect::Create();
    project::AssetLayerPtr assetLayer;
    project::Effect3DLayerPtr effectLayer;
    project::CameraLayerPtr camera = project::CameraLayer::Create(L"Camera", 0.0f, 1000.0f, 1000.0f, 10.0f);
    project::LightLayerPtr light = project::LightLayer::Create(L"Light", project::LightLayer::Point);
    project::GradeLayerPtr grade = project::GradeLayer::Create(L"Grade", 320, 240);
    project::PointLayerPtr point = project::PointLayer::Create(L"Point");
    project::TextLayerPtr text = project::TextLayer::Create(L"Text", 320, 240);
    project::MaskPtr mask = project::Mask::Create(L"Mask");
    project::PathPointPtr pathPoint = project::PathPoint::Create(1.0f, 2.0f, kcore::KtID::Generate());
    pyrel::EmitterSystemPtr emitter;
    pyrel::ParticleSystemPtr system = pyrel::ParticleSystem::Create();
    // Comes from a different factory function than the system above and has its own code, so the
    // two kinds can be told apart.
    pyrel::ParticleSystemPtr freeSystem = pyrel::ParticleSystem::CreateFreeEmitters();
    // The collider returned for DataTypeDeflectorCollider is the shape of this deflector, and the
    // force below supplies its own collider and strategy in the same way.
    pyrel::DeflectorPtr deflector = pyrel::Deflector::Create(pyrel::Collider::Global);
    pyrel::ForcePtr force = pyrel::Force::Create(pyrel::Collider::Global, pyrel::ForceStrategy::Directional);
    project::TrackerPtr tracker =
        project::Tracker::Create(L"Tracker", {10.0f, 10.0f}, {20.0f, 20.0f}, 8.0f, 16.0f);
};

} // namespace datatest

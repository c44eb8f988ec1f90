#pragma once
// A particle system: one kind of particle that an emitter system emits, with its 69 properties
// (switches, emission, base values, variations and over-life curves), its colour settings, its
// frame strategy, its textures and, for a system whose particles are emitters themselves, the free
// emitter system every particle carries. The simulation reads the properties by number through a
// table of property handles.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/PropertyManager.h>
#include <pyrel/ColorSettings.h>
#include <pyrel/FrameStrategy.h>
#include <pyrel/Part.h>
#include <pyrel/PyrelApi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace oxel::project {
class ProjectTextureImageCache;
}

namespace oxel::pyrel {

class EmitterSystem;
class ParticleSystem;
class TextureList;
using EmitterSystemPtr = std::shared_ptr<EmitterSystem>;
using ParticleSystemPtr = std::shared_ptr<ParticleSystem>;
using TextureListPtr = std::shared_ptr<TextureList>;

// The properties of a particle system, in the order they are declared; the value is the index of
// the property's handle in the particle system's table.
enum class ParticleSystemProperty : std::uint32_t {
    Splittable,
    AlignToMotion,
    AlignToFreeEmitter,
    Billboard,
    Blend,
    ApplyColor,
    ApplyAlpha,
    AlphaBoost,
    Active,
    Seed,
    ParticlesPerSecond,
    AttachStrength,
    VelocityFromMotion,
    IsDeflected,
    IsForced,
    Life,
    Scale,
    Speed,
    Acceleration,
    CenterOfMass,
    OrientationX,
    OrientationY,
    OrientationZ,
    OrientationSpeedX,
    OrientationSpeedY,
    OrientationSpeedZ,
    Bounce,
    Friction,
    Mass,
    Angle,
    Spin,
    Color,
    Alpha,
    LifeVariation,
    ScaleVariation,
    SpeedVariation,
    AccelerationVariation,
    CenterOfMassVariation,
    OrientationVariationX,
    OrientationVariationY,
    OrientationVariationZ,
    OrientationSpeedVariationX,
    OrientationSpeedVariationY,
    OrientationSpeedVariationZ,
    BounceVariation,
    FrictionVariation,
    MassVariation,
    AngleVariation,
    SpinVariation,
    ColorVariation,
    AlphaVariation,
    ScaleOverlife,
    SpeedOverlife,
    AccelerationOverlifeX,
    AccelerationOverlifeY,
    AccelerationOverlifeZ,
    CenterOfMassOverlifeX,
    CenterOfMassOverlifeY,
    CenterOfMassOverlifeZ,
    OrientationOverlifeX,
    OrientationOverlifeY,
    OrientationOverlifeZ,
    OrientationSpeedOverlifeX,
    OrientationSpeedOverlifeY,
    OrientationSpeedOverlifeZ,
    AngleOverlife,
    SpinOverlife,
    ColorOverlife,
    AlphaOverlife,
};
inline constexpr std::uint32_t kParticleSystemPropertyCount = 69;

// The key of a property ("splittable", ..., "alphaOverlife"); std::out_of_range outside the 69.
PYREL_API const char* ParticleSystemPropertyKey(ParticleSystemProperty property);

class PYREL_API ParticleSystem : public NamedPart {
public:
    static const unsigned SERIALIZE_VERSION;

    // "Particle System", 50 particles per second at speed 200, a random frame strategy and no
    // textures.
    static ParticleSystemPtr Create();
    // A carrier for an emitter system's FreeEmitters list: 2 particles per second at speed 200,
    // each carrying a point-shaped free emitter system that emits one particle system of 50
    // particles per second at speed 50.
    static ParticleSystemPtr CreateFreeEmitters();
    // A deep copy with a fresh identity and the source's holder: the free emitter system, frame
    // strategy, textures and properties are copied and held by the copy. The render number is kept
    // until the next numbering. An empty pointer gives an empty pointer.
    static ParticleSystemPtr Copy(const ParticleSystemPtr& source);
    // Reads the text of a "ParticleSystem" element (versions 0 to 3): before version 2 "alphaBoost" is
    // added as a static 0, before version 3 every "mass" value below 1 becomes 1. Throws the readers'
    // errors (a missing frame strategy or texture list is ProjectException code 10, a missing
    // property or one of another value kind code 9 with its key); never returns an empty pointer.
    static ParticleSystemPtr CreateFromXml(const std::wstring& text,
                                           project::ProjectTextureImageCache& cache);

    ~ParticleSystem();

    const ColorSettings& Color() const;
    // Changes the colour settings in place as one write: the system's revision rises after.
    void EditColor(const std::function<void(ColorSettings&)>& edit);
    const FrameStrategyPtr& FrameStrategy() const;
    const TextureListPtr& TextureList() const;
    // Empty for a system whose particles emit nothing.
    const EmitterSystemPtr& FreeEmitterSystem() const;

    // The handle of a property in the particle system's manager; std::out_of_range beyond the 69.
    project::PropertyManager::PropertyID GetPropertyID(ParticleSystemProperty property) const;
    // The number of the particle system among the drawn systems of its effect (1, 2, ...), given at
    // every simulation restart; 0 until then.
    std::uint64_t RenderID() const;
    void SetRenderID(std::uint64_t renderID);

    // Installs a new default frame strategy of that kind, held by this system and linked below it. A kind the
    // factory does not make throws std::invalid_argument and keeps the current strategy.
    void SetFrameStrategy(pyrel::FrameStrategy::StrategyType type);

    // The "ParticleSystem" element as a standalone text.
    std::wstring Serialize(const project::ProjectTextureImageCache& cache) const;
    // Reloads every texture image from its file and appends each image's path, in list order; a
    // system with a free emitter system hands the list to that emitter system instead.
    void ReloadTextureDimensions(kcore::KtList<std::wstring>& paths);

private:
    friend class EmitterSystem;
    friend struct PyrelTestAccess;

    struct Record;
    ParticleSystem(float particlesPerSecond, float speed);
    ParticleSystem(const ParticleSystem& other);
    // The reader's fresh state: no parts, default colour settings, 69 empty handle slots.
    ParticleSystem();
    // CreateFromXml for a particle system carried by chain emitter systems (0 for one read alone).
    static ParticleSystemPtr Read(const std::wstring& text, project::ProjectTextureImageCache& cache,
                                  int chain);
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // Declares the 69 properties in table order, the two arguments as the defaults of
    // "particlesPerSecond" and "speed"; a refused declaration throws ProjectException.
    void InitializeProperties(float particlesPerSecond, float speed);
    // Fills the handle table from the manager's properties by key; runs after every construction
    // and every read, whatever order the manager holds the properties in.
    void CachePropertyIDs();
    // Appends the "ParticleSystem" element. doc is a QDomDocument*, parent a QDomNode*.
    void Serialize(void* doc, void* parent, const project::ProjectTextureImageCache& cache) const;

    std::unique_ptr<Record> record_;
};

} // namespace oxel::pyrel

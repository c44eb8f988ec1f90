/*
 * Defines a particle system as a set of keyed properties plus the parts it owns: colour settings,
 * a frame strategy, a texture list and, for a carrier, a nested free emitter system. One table of
 * property names in a fixed order ties together the declarations, the default values and the
 * cached IDs. Systems arise by construction, by copying or from XML, and each way ends by linking
 * the finished tree. Reading upgrades older documents before it checks that the required
 * properties are there.
 */
#include <pyrel/ParticleSystem.h>

#include "ElementLinks.h"
#include "ElementReading.h"
#include "ElementSupport.h"

#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/TextureList.h>

#include <kcore/KtColor.h>
#include <project/TextureImage.h>
#include <project/XmlHelpers.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <vector>

namespace oxel::pyrel {

using kcore::KtID;
using project::PropertyManager;
using project::PropertyValue;

namespace {

// The position of a key is the numeric value of its ParticleSystemProperty, so both must be
// changed together. IsStaticSwitch and the fallback in DefaultValue also rely on the positions;
// moving a key can silently give it another default.
constexpr std::array<const char*, kParticleSystemPropertyCount> kKeys = {
    "splittable",
    "alignToMotion",
    "alignToFreeEmitter",
    "billboard",
    "blend",
    "applyColor",
    "applyAlpha",
    "alphaBoost",
    "active",
    "seed",
    "particlesPerSecond",
    "attachStrength",
    "velocityFromMotion",
    "isDeflected",
    "isForced",
    "life",
    "scale",
    "speed",
    "acceleration",
    "centerOfMass",
    "orientationX",
    "orientationY",
    "orientationZ",
    "orientationSpeedX",
    "orientationSpeedY",
    "orientationSpeedZ",
    "bounce",
    "friction",
    "mass",
    "angle",
    "spin",
    "color",
    "alpha",
    "lifeVariation",
    "scaleVariation",
    "speedVariation",
    "accelerationVariation",
    "centerOfMassVariation",
    "orientationVariationX",
    "orientationVariationY",
    "orientationVariationZ",
    "orientationSpeedVariationX",
    "orientationSpeedVariationY",
    "orientationSpeedVariationZ",
    "bounceVariation",
    "frictionVariation",
    "massVariation",
    "angleVariation",
    "spinVariation",
    "colorVariation",
    "alphaVariation",
    "scaleOverlife",
    "speedOverlife",
    "accelerationOverlifeX",
    "accelerationOverlifeY",
    "accelerationOverlifeZ",
    "centerOfMassOverlifeX",
    "centerOfMassOverlifeY",
    "centerOfMassOverlifeZ",
    "orientationOverlifeX",
    "orientationOverlifeY",
    "orientationOverlifeZ",
    "orientationSpeedOverlifeX",
    "orientationSpeedOverlifeY",
    "orientationSpeedOverlifeZ",
    "angleOverlife",
    "spinOverlife",
    "colorOverlife",
    "alphaOverlife",
};

// The switches that are never animated: rows 0, 1 and 3 to 7.
bool IsStaticSwitch(std::uint32_t row) {
    // Rows 2 (alignToFreeEmitter) and 8 (active) are switches too but stay animatable.
    return row <= 1 || (row >= 3 && row <= 7);
}

// The C++ type of each returned value sets the kind of the property: false gives a bool, 0 an int,
// 1u an unsigned number and 1.0f a float. Writing 1 for 1.0f would declare another kind and make
// Read check documents against it.
PropertyValue DefaultValue(std::uint32_t row, float particlesPerSecond, float speed) {
    using P = ParticleSystemProperty;
    const kcore::KtColorRGBA_32f white{1.0f, 1.0f, 1.0f, 1.0f};
    switch (static_cast<P>(row)) {
    case P::Splittable:
    case P::AlignToMotion:
    case P::AlignToFreeEmitter:
        return false;
    case P::Billboard:
    case P::Active:
    case P::IsDeflected:
    case P::IsForced:
        return true;
    case P::Blend:
        return 0;
    case P::ApplyColor:
    case P::ApplyAlpha:
        return 1;
    case P::Seed:
        return 1u;
    case P::ParticlesPerSecond:
        return particlesPerSecond;
    case P::Speed:
        return speed;
    case P::Life:
    case P::Mass:
    case P::Alpha:
        return 1.0f;
    case P::Scale:
        return 100.0f;
    case P::Bounce:
    case P::Friction:
        return 50.0f;
    case P::Acceleration:
    case P::AccelerationVariation:
        return kcore::matl::KtVector3_32f();
    case P::CenterOfMass:
    case P::CenterOfMassVariation:
        return kcore::matl::KtPoint3_32f();
    case P::Color:
    case P::ColorOverlife:
        return white;
    default:
        // The over-life multipliers start neutral; every other value starts at 0.
        return row >= static_cast<std::uint32_t>(P::ScaleOverlife) ? 1.0f : 0.0f;
    }
}

} // namespace

const char* ParticleSystemPropertyKey(ParticleSystemProperty property) {
    const auto row = static_cast<std::uint32_t>(property);
    if (row >= kParticleSystemPropertyCount)
        throw std::out_of_range("No particle system property " + std::to_string(row));
    return kKeys[row];
}

// Raising this calls for an upgrade step in Read for documents of the older number, as exists
// there for versions below 2 and below 3.
const unsigned ParticleSystem::SERIALIZE_VERSION = 3;

struct ParticleSystem::Record {
    EmitterSystemPtr FreeEmitterSystem;
    ColorSettings Color;
    FrameStrategyPtr FrameStrategy;
    TextureListPtr TextureList;
    std::array<PropertyManager::PropertyID, kParticleSystemPropertyCount> PropertyIDs{};
    // Given out by the solver when a simulation restarts, on the lane that draws, while the
    // program's thread may copy the system for a snapshot: a number of the drawing, not of the
    // document, so it raises nothing and is only kept race-free.
    std::atomic<std::uint64_t> RenderID{0};
};

ParticleSystem::ParticleSystem(float particlesPerSecond, float speed)
    : NamedPart(L"Particle System"), record_(std::make_unique<Record>()) {
    record_->FrameStrategy = pyrel::FrameStrategy::Create(pyrel::FrameStrategy::Random);
    record_->FrameStrategy->SetParentID(ID());
    record_->TextureList = pyrel::TextureList::Create();
    record_->TextureList->SetParentID(ID());
    InitializeProperties(particlesPerSecond, speed);
    CachePropertyIDs();
    detail::LinkTree(*this);
}

// The parts are cloned rather than shared, because each one names a single parent; the clones are
// then given this system's ID.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : NamedPart(other), record_(std::make_unique<Record>()) {
    const Record& source = *other.record_;
    record_->FreeEmitterSystem = EmitterSystem::Copy(source.FreeEmitterSystem);
    record_->Color = source.Color;
    record_->FrameStrategy = source.FrameStrategy->Clone();
    record_->TextureList = pyrel::TextureList::Copy(source.TextureList);
    // The IDs are taken over without a lookup, which relies on the copied property manager keeping
    // the IDs of its source.
    record_->PropertyIDs = source.PropertyIDs;
    record_->RenderID.store(source.RenderID.load(std::memory_order_relaxed), std::memory_order_relaxed);
    if (record_->FreeEmitterSystem)
        record_->FreeEmitterSystem->SetParentID(ID());
    record_->FrameStrategy->SetParentID(ID());
    record_->TextureList->SetParentID(ID());
    detail::LinkTree(*this);
}

// Leaves the frame strategy and texture list null and the property IDs unset. Read has to fill
// them in, cache the IDs and link the tree before the system is handed out; the copy constructor,
// for one, dereferences the strategy.
ParticleSystem::ParticleSystem() : NamedPart(L"Particle System"), record_(std::make_unique<Record>()) {}

// --- reading -------------------------------------------------------------------------------------------

namespace {

// Files before version 3 allowed a mass below 1, which the simulation divides by. Values of another
// kind are left for the required-property check to refuse.
void RaiseMassToOne(PropertyManager& manager) {
    if (!manager.HasProperty("mass"))
        return;
    const PropertyManager& read = manager;
    // The pointer form of boost::get yields null for another type instead of throwing. A mass of
    // 0.4 is raised to 1, one of 2.5 is kept.
    const auto belowOne = [](const PropertyValue& value) {
        const float* mass = boost::get<float>(&value);
        return mass && *mass < 1.0f;
    };
    if (belowOne(read.StaticValue("mass")))
        manager.SetStaticValue("mass", 1.0f);
    // IDs are gathered first and the key frames edited afterwards, so that the collection is not
    // changed while ForEach is walking it.
    std::vector<KtID> light;
    read.KeyFrames("mass").ForEach([&](const project::KeyFrame& key) {
        if (belowOne(key.Value()))
            light.push_back(key.ID());
    });
    for (const KtID& id : light)
        manager.EditKeyFrame("mass", id, [](project::KeyFrame& key) { key.SetValue(1.0f); });
}

} // namespace

ParticleSystemPtr ParticleSystem::CreateFromXml(const std::wstring& text,
                                                project::ProjectTextureImageCache& cache) {
    return Read(text, cache, 0);
}

// Rebuilds a system from its element; chain counts how deep the nesting of free emitters has gone,
// from 0 at CreateFromXml. The order matters: properties are read, upgraded and checked, and their
// IDs cached only then, because ReplaceAnimation puts another manager in place.
ParticleSystemPtr ParticleSystem::Read(const std::wstring& text, project::ProjectTextureImageCache& cache,
                                       int chain) {
    // The value kinds every particle system declares, made once.
    static const project::PropertyManagerPtr kDeclared = [] {
        // The reference system is gone at the end of the lambda, but the manager made for it lives
        // on through the returned pointer.
        ParticleSystem reference;
        reference.ReplaceAnimation(PropertyManager::Create());
        reference.InitializeProperties(50.0f, 200.0f);
        return reference.SharedAnimation();
    }();

    const QDomDocument doc = detail::ParseElementText(text);
    const QDomElement e = doc.documentElement();
    const unsigned version = detail::CheckElement(e, "ParticleSystem", SERIALIZE_VERSION);
    ParticleSystemPtr system(new ParticleSystem());
    Record& r = *system->record_;
    system->RestoreIdentity(detail::ReadID(e, "ID"), detail::ReadID(e, "ParentID"));
    system->SetName(detail::ReadText(e, "Name"));
    const QDomElement freeEmitter = e.firstChildElement(QStringLiteral("EmitterSystem"));
    if (!freeEmitter.isNull()) {
        r.FreeEmitterSystem = EmitterSystem::Read(detail::ElementText(freeEmitter), cache, {}, chain + 1);
        if (!r.FreeEmitterSystem)
            detail::RefuseMissingPart();
        r.FreeEmitterSystem->SetIsRootEmitter(false);
    }
    const QDomElement color = e.firstChildElement(QStringLiteral("ColorSettings"));
    if (!color.isNull())
        r.Color.Deserialize(&color);
    const QDomElement frame = e.firstChildElement(QStringLiteral("FrameStrategy"));
    if (!frame.isNull())
        r.FrameStrategy = pyrel::FrameStrategy::CreateFromXmlElement(&frame);
    // Catches a missing element as well as a failed read, since the bare constructor left the
    // pointer null. A missing ColorSettings, by contrast, is accepted and leaves the default
    // colours.
    if (!r.FrameStrategy)
        detail::RefuseMissingPart();
    const QDomElement textures = e.firstChildElement(QStringLiteral("TextureList"));
    if (!textures.isNull())
        r.TextureList = pyrel::TextureList::CreateFromXmlElement(&textures, cache);
    if (!r.TextureList)
        detail::RefuseMissingPart();
    system->ReplaceAnimation(detail::ReadProperties(e));
    // Adds the value and kind that DefaultValue and IsStaticSwitch give alphaBoost, so that a
    // version 1 document has it when RequireProperties runs below.
    if (version < 2)
        system->Animation().CreateProperty("alphaBoost", 0.0f, PropertyManager::StaticSwitch);
    if (version < 3)
        RaiseMassToOne(system->Animation());
    detail::RequireProperties(system->Animation(), *kDeclared);
    system->CachePropertyIDs();
    detail::LinkTree(*system);
    return system;
}

ParticleSystem::~ParticleSystem() = default;

ParticleSystemPtr ParticleSystem::Create() {
    return ParticleSystemPtr(new ParticleSystem(50.0f, 200.0f));
}

// Builds a carrier that gives birth to 2 free emitters per second, each a point that emits 50
// particles per second at speed 50. Parent IDs run from the emitted system through the free
// emitter system to the carrier.
ParticleSystemPtr ParticleSystem::CreateFreeEmitters() {
    ParticleSystemPtr carrier(new ParticleSystem(2.0f, 200.0f));
    EmitterSystemPtr freeEmitter = EmitterSystem::CreateFree(EmitterShape::Point);
    freeEmitter->SetParentID(carrier->ID());
    ParticleSystemPtr emitted(new ParticleSystem(50.0f, 50.0f));
    emitted->SetParentID(freeEmitter->ID());
    freeEmitter->AddParticleSystem(emitted);
    carrier->record_->FreeEmitterSystem = freeEmitter;
    // The constructor linked the carrier when it had no free emitter system yet, so the tree is
    // linked again now.
    detail::LinkTree(*carrier);
    return carrier;
}

ParticleSystemPtr ParticleSystem::Copy(const ParticleSystemPtr& source) {
    if (!source)
        return nullptr;
    return ParticleSystemPtr(new ParticleSystem(*source));
}

void ParticleSystem::InitializeProperties(float particlesPerSecond, float speed) {
    for (std::uint32_t row = 0; row < kParticleSystemPropertyCount; ++row)
        detail::DeclareProperty(Animation(), kKeys[row], DefaultValue(row, particlesPerSecond, speed),
                                IsStaticSwitch(row) ? PropertyManager::StaticSwitch
                                                    : PropertyManager::Animatable);
}

// Turns each key into an ID once, so that GetPropertyID is an array read. It has to run again
// whenever the property manager is replaced, since the IDs come from that manager.
void ParticleSystem::CachePropertyIDs() {
    for (std::uint32_t row = 0; row < kParticleSystemPropertyCount; ++row)
        record_->PropertyIDs.at(row) = Animation().GetPropertyID(kKeys[row]);
}

// --- accessors ---------------------------------------------------------------------------------------

void ParticleSystem::EditColor(const std::function<void(ColorSettings&)>& edit) {
    // The revision is raised after the edit has returned, so an edit that throws raises nothing.
    edit(record_->Color);
    RaiseRevision();
}
const ColorSettings& ParticleSystem::Color() const {
    return record_->Color;
}
const FrameStrategyPtr& ParticleSystem::FrameStrategy() const {
    return record_->FrameStrategy;
}
const TextureListPtr& ParticleSystem::TextureList() const {
    return record_->TextureList;
}
const EmitterSystemPtr& ParticleSystem::FreeEmitterSystem() const {
    return record_->FreeEmitterSystem;
}

PropertyManager::PropertyID ParticleSystem::GetPropertyID(ParticleSystemProperty property) const {
    const auto row = static_cast<std::uint32_t>(property);
    if (row >= kParticleSystemPropertyCount)
        throw std::out_of_range("No particle system property " + std::to_string(row));
    return record_->PropertyIDs[row];
}

std::uint64_t ParticleSystem::RenderID() const {
    return record_->RenderID.load(std::memory_order_relaxed);
}
void ParticleSystem::SetRenderID(std::uint64_t renderID) {
    record_->RenderID.store(renderID, std::memory_order_relaxed);
}

void ParticleSystem::SetFrameStrategy(pyrel::FrameStrategy::StrategyType type) {
    FrameStrategyPtr strategy = pyrel::FrameStrategy::Create(type);
    // Checked before anything is touched: with an unknown kind the system keeps its present
    // strategy.
    if (!strategy)
        throw std::invalid_argument("Unknown frame strategy kind " + std::to_string(int(type)));
    strategy->SetParentID(ID());
    detail::SwapPart(record_->FrameStrategy, strategy, RevisionNodeOf());
}

// --- writing and textures ------------------------------------------------------------------------------

std::wstring ParticleSystem::Serialize(const project::ProjectTextureImageCache& cache) const {
    return detail::StandaloneText(
        [&](QDomDocument& doc, QDomNode& parent) { Serialize(&doc, &parent, cache); });
}

void ParticleSystem::Serialize(void* doc, void* parent,
                               const project::ProjectTextureImageCache& cache) const {
    QDomDocument& d = *static_cast<QDomDocument*>(doc);
    QDomElement e = detail::AppendVersionedElement(d, *static_cast<QDomNode*>(parent), "ParticleSystem",
                                                   SERIALIZE_VERSION);
    // The parts take their node by address, as this method does through an untyped pointer that it
    // casts back to QDomNode, so a real QDomNode is made here. It is a handle to the same element,
    // and what is appended through it lands in e.
    QDomNode node = e;
    detail::WriteIdentity(d, e, ID(), ParentID());
    project::xml::WriteStringElement(d, e, "Name", Name());
    if (record_->FreeEmitterSystem)
        detail::AppendFragment(d, node, record_->FreeEmitterSystem->Serialize(cache));
    record_->Color.Serialize(&d, &node);
    QDomNode wrapper = e.appendChild(d.createElement("FrameStrategy"));
    record_->FrameStrategy->Serialize(&d, &wrapper);
    record_->TextureList->Serialize(&d, &node, cache);
    detail::WriteProperties(d, e, Animation());
}

void ParticleSystem::ReloadTextureDimensions(kcore::KtList<std::wstring>& paths) {
    // For a carrier the textures of the nested system are reloaded and its own list is skipped.
    if (record_->FreeEmitterSystem) {
        record_->FreeEmitterSystem->ReloadTextureDimensions(paths);
        return;
    }
    for (const PyrelTexturePtr& texture : record_->TextureList->Textures()) {
        // The copied pointer keeps the texture alive through its reload. The path is appended for
        // each texture, with no test for a file that two textures share.
        const PyrelTexturePtr held = texture;
        held->Image()->Reload();
        paths.Append(held->Image()->FilePath());
    }
}

} // namespace oxel::pyrel

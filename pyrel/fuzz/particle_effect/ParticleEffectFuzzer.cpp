// Reads arbitrary text with the particle library's text readers, chosen by the root tag: the particle
// effect (also for any other root), an emitter system and a deflector (each without and with a set
// of valid layers), a particle system and a force; a root "Effect" (in any case) goes to the
// effect factory as a project's effect element, and so to the reader of every effect kind.
// Besides memory errors and hangs, it stops on an exception that the readers' contract does not
// list, on a read object whose written text does not read back to the same document, and on a read
// force, deflector or emitter system whose parts throw when they are used. A read effect is then
// evaluated as the render engine evaluates it (frames 0 to 3 of a 25 fps composition, plain and with
// motion blur), where any exception is the effect's answer but a crash, a hang or runaway memory is
// not.

#include "EffectElement.h"

#include <pyrel/Deflector.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/ForceStrategy.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/Preset3DEffect.h>
#include <pyrel/PyrelFactory.h>

#include <project/CompositionAsset.h>
#include <project/Exceptions.h>
#include <project/KeyFrameList.h>
#include <project/ProjectTextureImageCache.h>
#include <project/XmlHelpers.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <QDomDocument>
#include <QXmlStreamReader>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace oxel::pyrel {
// The preset's friend: the evaluation bounds look at the inner effect a preset renders.
struct PresetTestAccess {
    static const Particle3DEffect* Inner(const Preset3DEffect& preset) {
        return dynamic_cast<const Particle3DEffect*>(preset.inner_.get());
    }
};
} // namespace oxel::pyrel

using namespace oxel::pyrel;
using namespace oxel::project;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Runs a reader; true when it read, false when it refused the text in a way its contract lists.
bool Reads(const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const XmlParseException&) {
    } catch (const InvalidProjectVersionException&) {
    } catch (const ProjectException&) {
    } catch (const boost::bad_lexical_cast&) {
    } catch (const std::runtime_error& e) {
        Require(std::strcmp(e.what(), "Cannot construct KtID from string") == 0);
    } catch (...) {
        std::abort();
    }
    return false;
}

// The document with every element's attributes in name order, so that two texts compare whatever
// order the writer gave the attributes.
std::string Canonical(const QDomNode& node) {
    if (!node.isElement())
        return node.nodeValue().toStdString();
    const QDomElement e = node.toElement();
    std::map<std::string, std::string> attributes;
    for (int i = 0; i < e.attributes().count(); ++i)
        attributes[e.attributes().item(i).nodeName().toStdString()] =
            e.attributes().item(i).nodeValue().toStdString();
    std::string out = "<" + e.tagName().toStdString();
    for (const auto& [name, value] : attributes)
        out += " " + name + "=\"" + value + "\"";
    out += ">";
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        out += Canonical(child);
    return out + "</>";
}

std::string CanonicalText(const std::wstring& text) {
    QDomDocument doc;
    xml::ParseDocument(doc, QString::fromStdWString(text));
    Require(!doc.documentElement().isNull());
    return Canonical(doc.documentElement());
}

// What was read is written; the text reads back and writes the same document again.
template <typename Write, typename Reread> void RoundTrip(const Write& write, const Reread& reread) {
    const std::wstring written = write();
    std::wstring again;
    try {
        again = reread(written);
    } catch (...) {
        std::abort();
    }
    Require(CanonicalText(again) == CanonicalText(written));
}

// The questions the simulation asks of a read collider and force law; none may throw.
void Use(const ColliderPtr& collider, const ForceStrategyPtr& strategy) {
    try {
        collider->Initialize(nullptr, nullptr, nullptr, 0.0);
        collider->Update(nullptr, nullptr, 40.0);
        for (const KtPoint3_32f& p : {KtPoint3_32f(0, 0, 0), KtPoint3_32f(75, -120, 30)}) {
            KtPoint3_32f point;
            KtVector3_32f normal;
            collider->IsInside(p);
            collider->FallOff(p);
            collider->Center();
            collider->IsMasking(p, KtPoint3_32f(0, 300, 0));
            collider->Collision(p, KtPoint3_32f(0, 300, 0), point, normal);
            collider->SweptCollision(p, point, normal);
            // The field of a turbulence law is not built here (see Evaluate): it answers (0, 0, 0).
            if (strategy)
                strategy->Force(p, collider, 3u, 40.0);
        }
    } catch (...) {
        std::abort();
    }
}

void Use(const EmitterSystemPtr& system) {
    try {
        const auto m = system->Shape()->TransformationAtTime(nullptr, nullptr, 40.0, true);
        const KtPoint3_32f p = system->Shape()->UnitPosition(11u);
        system->DirectionStrategy()->UnitDirection(p, m, 11u, 40.0);
    } catch (...) {
        std::abort();
    }
}

// Whether every value of a float property lies within limit (values of another kind are the
// evaluation's to refuse).
bool AtMost(const PropertyManager& properties, const char* key, float limit) {
    if (!properties.HasProperty(key))
        return true;
    bool within = true;
    const auto check = [&](const PropertyValue& value) {
        if (const float* number = boost::get<float>(&value))
            within = within && !(*number > limit);
    };
    check(properties.StaticValue(key));
    properties.KeyFrames(key).ForEach([&](const KeyFrame& key) { check(key.Value()); });
    return within;
}

// The effect's own emission and clock keep four frames small: the library bounds the births of a
// step and the particles of an effect, not the work of a long pre-roll or of a million births a
// step, which would only measure the machine here.
bool Bounded(const Particle3DEffect& effect, float rateLimit) {
    // A simulation builds the 13.5 MB field of every turbulence law it runs (about 2 s under the
    // fuzzer's instrumentation), which would dominate every run that has one: the law is read,
    // written and asked for its unbuilt force, but not simulated.
    for (const ForcePtr& force : effect.Forces())
        if (force->Strategy() && force->Strategy()->Type() == ForceStrategy::Turbulence)
            return false;
    const PropertyManager& properties = effect.Animation();
    if (!AtMost(properties, "timeScale", 1000.0f) || !properties.HasProperty("timeShift"))
        return false;
    if (const float* shift = boost::get<float>(&properties.StaticValue("timeShift"));
        shift && !(std::fabs(*shift) <= 10.0f))
        return false;
    bool bounded = true;
    const std::function<void(const EmitterSystemPtr&, int)> visit = [&](const EmitterSystemPtr& emitter,
                                                                        int depth) {
        for (const ParticleSystemPtrList* list : {&emitter->ParticleSystems(), &emitter->FreeEmitters()})
            for (const ParticleSystemPtr& system : *list) {
                bounded = bounded && AtMost(system->Animation(), "particlesPerSecond", rateLimit);
                if (system->FreeEmitterSystem() && depth < 2)
                    visit(system->FreeEmitterSystem(), depth + 1);
            }
    };
    for (const EmitterSystemPtr& emitter : effect.EmitterSystems())
        visit(emitter, 0);
    return bounded;
}

// Whether four frames of the effect stay small. A preset's own inner model emits up to a few
// thousand particles a second; a preset without an inner effect bounds its own work.
bool Bounded(const Abstract3DEffect& effect) {
    if (const auto* preset = dynamic_cast<const Preset3DEffect*>(&effect)) {
        const Particle3DEffect* inner = PresetTestAccess::Inner(*preset);
        return !inner || Bounded(*inner, 10000.0f);
    }
    return Bounded(static_cast<const Particle3DEffect&>(effect), 1000.0f);
}

void Evaluate(const Effect3DPtr& effect) {
    if (!Bounded(*effect))
        return;
    static const CompositionAssetPtr composition =
        CompositionAsset::Create(L"Fuzz", AudioVideoSettings::Preset_HD720_25, 250);
    std::vector<ParticleLayerPtr> layers;
    try {
        for (int frame = 0; frame <= 3; ++frame)
            effect->GetParticleLayers(nullptr, composition, nullptr, frame, layers);
        effect->DataChanged();
        for (int frame = 1; frame <= 3; ++frame)
            effect->GetParticleLayers(nullptr, composition, nullptr, frame - 1, frame, frame, layers);
    } catch (const std::exception&) {
    }
}

void EffectText(const std::wstring& text) {
    ProjectTextureImageCache cache;
    cache.SetTexturesFolderPath(L"/nonexistent/lorvex-fuzz-textures/");
    Effect3DPtr effect;
    if (!Reads([&] { effect = Particle3DEffect::CreateFromXml(text, cache); }))
        return;
    Require(effect != nullptr);
    RoundTrip([&] { return effect->Serialize(cache); },
              [&](const std::wstring& written) {
                  return Particle3DEffect::CreateFromXml(written, cache)->Serialize(cache);
              });
    const auto& particles = static_cast<Particle3DEffect&>(*effect);
    for (const ForcePtr& force : particles.Forces())
        Use(force->Shape(), force->Strategy());
    for (const DeflectorPtr& deflector : particles.Deflectors())
        Use(deflector->Shape(), nullptr);
    for (const EmitterSystemPtr& system : particles.EmitterSystems())
        Use(system);
    Evaluate(effect);
}

// The effect text inside an "Effect" element, as the project writer puts it.
std::wstring InEffectElement(const std::wstring& text) {
    const std::wstring wrapped = particlefuzz::InEffectElement(text);
    Require(!wrapped.empty());
    return wrapped;
}

Effect3DPtr ThroughFactory(const std::wstring& text, ProjectTextureImageCache& cache) {
    QDomDocument doc;
    xml::ParseDocument(doc, QString::fromStdWString(text));
    QDomElement root = doc.documentElement();
    return PyrelFactory().CreateFromXml(&root, cache);
}

// A project's effect element: the factory reads it, or gives nothing for a tag of no kind, or
// throws what the kind's reader throws. A read effect is written and read back through the factory
// and evaluated.
void FactoryText(const std::wstring& text) {
    ProjectTextureImageCache cache;
    cache.SetTexturesFolderPath(L"/nonexistent/lorvex-fuzz-textures/");
    Effect3DPtr effect;
    if (!Reads([&] { effect = ThroughFactory(text, cache); }) || !effect)
        return;
    RoundTrip([&] { return effect->Serialize(cache); },
              [&](const std::wstring& written) {
                  const Effect3DPtr again = ThroughFactory(InEffectElement(written), cache);
                  Require(again != nullptr && again->EffectID() == effect->EffectID());
                  return again->Serialize(cache);
              });
    Evaluate(effect);
    Evaluate(effect->Clone());
}

void EmitterSystemText(const std::wstring& text, const LayerValidSet& layers) {
    ProjectTextureImageCache cache;
    EmitterSystemPtr system;
    if (!Reads([&] { system = EmitterSystem::CreateFromXml(text, cache, layers); }))
        return;
    Require(system != nullptr && system->IsRootEmitter());
    RoundTrip([&] { return system->Serialize(cache); },
              [&](const std::wstring& written) {
                  return EmitterSystem::CreateFromXml(written, cache, layers)->Serialize(cache);
              });
    Use(system);
}

void ParticleSystemText(const std::wstring& text) {
    ProjectTextureImageCache cache;
    ParticleSystemPtr system;
    if (!Reads([&] { system = ParticleSystem::CreateFromXml(text, cache); }))
        return;
    Require(system != nullptr);
    RoundTrip([&] { return system->Serialize(cache); },
              [&](const std::wstring& written) {
                  return ParticleSystem::CreateFromXml(written, cache)->Serialize(cache);
              });
}

void ForceText(const std::wstring& text) {
    ForcePtr force;
    if (!Reads([&] { force = Force::CreateFromXml(text); }))
        return;
    Require(force != nullptr);
    RoundTrip([&] { return force->Serialize(); },
              [](const std::wstring& written) { return Force::CreateFromXml(written)->Serialize(); });
    Use(force->Shape(), force->Strategy());
}

void DeflectorText(const std::wstring& text, const LayerValidSet& layers) {
    DeflectorPtr deflector;
    if (!Reads([&] { deflector = Deflector::CreateFromXml(text, layers); }))
        return;
    Require(deflector != nullptr);
    RoundTrip(
        [&] { return deflector->Serialize(); },
        [&](const std::wstring& written) { return Deflector::CreateFromXml(written, layers)->Serialize(); });
    Use(deflector->Shape(), nullptr);
}

// The tag of the first element, in lower case (the readers compare it without regard to case);
// empty when the text has none before its first error.
QString RootTag(const QString& text) {
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name().toString().toLower();
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString qtext = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::wstring text = qtext.toStdWString();
    // A set that keeps one identifier the seeds use; every other layer binding is cleared.
    static const LayerValidSet layers = {{"0123abcd-0000-4000-8000-00000000000a", true}};
    // Every reader refuses another root tag at once, after the same parse and structure checks:
    // the text goes to the reader its root names, and anything else to the effect reader alone.
    const QString tag = RootTag(qtext);
    if (tag == QLatin1String("emittersystem")) {
        EmitterSystemText(text, {});
        EmitterSystemText(text, layers);
    } else if (tag == QLatin1String("particlesystem")) {
        ParticleSystemText(text);
    } else if (tag == QLatin1String("force")) {
        ForceText(text);
    } else if (tag == QLatin1String("effect")) {
        FactoryText(text);
    } else if (tag == QLatin1String("deflector")) {
        DeflectorText(text, {});
        DeflectorText(text, layers);
    } else {
        EffectText(text);
    }
    return 0;
}

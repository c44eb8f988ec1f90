// Writes the seed corpus of particle_effect_fuzzer: the library's own output for every kind of part,
// the forms of older versions, and hostile texts (deep nesting, entity expansion, cut texts, huge and
// non-finite numbers, values of the wrong kind, long chains of carried emitter systems), and an
// "Effect" element of every kind the factory makes, as a project holds it.
// pyrel_fuzz_seeds <folder>

#include "EffectElement.h"

#include <pyrel/Deflector.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/PyrelFactory.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/TextureList.h>

#include <project/Effect3DLayer.h>
#include <project/ProjectTextureImageCache.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QFile>
#include <QString>

#include <cstdio>
#include <functional>
#include <string>

using namespace oxel::pyrel;
using namespace oxel::project;
using kcore::KtID;
using kcore::matl::KtPoint3_32f;

namespace {

QString folder;

void Write(const std::string& name, const std::wstring& text) {
    QFile file(folder + QLatin1Char('/') + QString::fromStdString(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QString::fromStdWString(text).toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
        std::exit(1);
    }
}

// The text with its document element edited.
std::wstring Edited(const std::wstring& text, const std::function<void(QDomElement)>& edit) {
    QDomDocument doc;
    xml::ParseDocument(doc, QString::fromStdWString(text));
    edit(doc.documentElement());
    return doc.toString(1).toStdWString();
}

QDomElement At(QDomElement e, std::initializer_list<const char*> path) {
    for (const char* name : path)
        e = e.firstChildElement(name);
    return e;
}

void SetText(QDomElement e, const QString& text) {
    while (e.hasChildNodes())
        e.removeChild(e.firstChild());
    e.appendChild(e.ownerDocument().createTextNode(text));
}

using particlefuzz::InEffectElement;

// The static value of a user property of a preset element replaced by a value of another kind.
void SetStaticKind(QDomElement preset, const char* key, const char* kind, const QString& text) {
    QDomElement value = At(preset, {"PropertyManager", key, "Static"});
    while (value.hasChildNodes())
        value.removeChild(value.firstChild());
    QDomElement typed = value.ownerDocument().createElement(kind);
    typed.appendChild(value.ownerDocument().createTextNode(text));
    value.appendChild(typed);
}

const KtID kKeptLayer(std::string("0123abcd-0000-4000-8000-00000000000a"));

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pyrel_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);
    ProjectTextureImageCache cache;

    // Every part kind in one effect: each shape with the next direction strategy, the frame
    // strategies, a carrier of a free emitter system, textures, every force law with both regions
    // forces use, and every deflector kind.
    const Effect3DPtr all = Particle3DEffect::Create(EmitterShape::Point);
    auto& effect = static_cast<Particle3DEffect&>(*all);
    for (int kind = EmitterShape::Circle; kind <= EmitterShape::Cuboid; ++kind) {
        EmitterSystemPtr system = EmitterSystem::Create(static_cast<EmitterShape::ShapeType>(kind));
        system->SetDirectionStrategy(static_cast<DirectionStrategy::StrategyType>(kind));
        system->SetParentID(effect.ID());
        effect.AddEmitterSystem(system);
    }
    effect.EmitterSystems()[0]->Shape()->Animation().SetStaticValue("layerID", kKeptLayer);
    effect.EmitterSystems()[1]->Shape()->Animation().SetStaticValue("layerID", KtID::Generate());
    effect.EmitterSystems()[2]->ParticleSystems()[0]->SetFrameStrategy(FrameStrategy::Specific);
    effect.EmitterSystems()[3]->AddFreeEmitter(ParticleSystem::CreateFreeEmitters());
    // Particle systems are long (69 properties each): the others keep their lists short.
    for (int i : {1, 3, 4})
        effect.EmitterSystems()[i]->SetParticleSystems({});
    const TextureListPtr& textures = effect.EmitterSystems()[0]->ParticleSystems()[0]->TextureList();
    textures->AddTexture(PyrelTexture::Create(L"smoke.png", cache, 4, true));
    textures->AddTexture(PyrelTexture::Create(L"/nonexistent/spark.png", cache, 1, false));
    for (int law = ForceStrategy::Directional; law <= ForceStrategy::Turbulence; ++law)
        effect.AddForce(Force::Create(law % 3 == 0 ? Collider::Cuboid : Collider::Global,
                                      static_cast<ForceStrategy::StrategyType>(law)));
    for (int kind = Collider::Global; kind <= Collider::Layer; ++kind)
        effect.AddDeflector(Deflector::Create(static_cast<Collider::ShapeType>(kind)));
    effect.Deflectors()[2]->Shape()->Animation().SetStaticValue("layerID", kKeptLayer);
    effect.Forces()[0]->Strategy()->Animation().SetKeyFrame("strength", 0, 10.0f);
    effect.Forces()[0]->Strategy()->Animation().SetKeyFrame("strength", 500, 40.0f);
    effect.Deflectors()[1]->Shape()->Animation().SetKeyFrame("position", 0, KtPoint3_32f(0, 0, 0));
    effect.Deflectors()[1]->Shape()->Animation().SetKeyFrame("position", 400, KtPoint3_32f(0, 30, 0));
    const std::wstring allText = all->Serialize(cache);
    Write("effect-every-kind.xml", allText);
    Write("effect-default.xml", Particle3DEffect::Create(EmitterShape::Sphere)->Serialize(cache));
    // The same kinds without particle systems (69 properties each), short enough for quick mutation.
    const Effect3DPtr compact = all->Clone();
    for (const EmitterSystemPtr& system : static_cast<Particle3DEffect&>(*compact).EmitterSystems()) {
        system->SetParticleSystems({});
        system->SetFreeEmitters({});
    }
    Write("effect-compact.xml", compact->Serialize(cache));
    for (const EmitterSystemPtr& system : effect.EmitterSystems())
        Write("emitter-system-" + std::to_string(int(system->Shape()->Type())) + ".xml",
              system->Serialize(cache));
    Write("particle-system-carrier.xml", ParticleSystem::CreateFreeEmitters()->Serialize(cache));
    for (const ForcePtr& force : effect.Forces())
        Write("force-" + std::to_string(int(force->Strategy()->Type())) + ".xml", force->Serialize());
    for (const DeflectorPtr& deflector : effect.Deflectors())
        Write("deflector-" + std::to_string(int(deflector->Shape()->Type())) + ".xml",
              deflector->Serialize());

    // Older versions: a particle effect before "timeScale", particle systems before "alphaBoost"
    // and with a mass below 1.
    Write("effect-version-0.xml", Edited(allText, [](QDomElement e) {
              e.setAttribute("Version", "0");
              At(e, {"PropertyManager"}).removeChild(At(e, {"PropertyManager", "timeScale"}));
          }));
    const std::wstring particles = ParticleSystem::Create()->Serialize(cache);
    for (const char* version : {"0", "1", "2"})
        Write(std::string("particle-system-version-") + version + ".xml",
              Edited(particles, [&](QDomElement e) {
                  e.setAttribute("Version", version);
                  e.removeChild(e.firstChildElement("ColorSettings"));
                  QDomElement pm = At(e, {"PropertyManager"});
                  if (std::string(version) != "2")
                      pm.removeChild(pm.firstChildElement("alphaBoost"));
                  SetText(At(pm, {"mass", "Static", "float"}), "0.25");
              }));

    // Hostile texts.
    Write("hostile-entity-expansion.xml",
          L"<?xml version=\"1.0\"?><!DOCTYPE Force [<!ENTITY a \"aaaaaaaaaa\">"
          L"<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
          L"<Force Version=\"0\"><ID>&c;</ID></Force>");
    QDomDocument deep;
    xml::ParseDocument(deep, QString::fromStdWString(effect.Forces()[1]->Serialize()));
    QDomElement at = deep.documentElement();
    for (int level = 0; level < 300; ++level)
        at = at.appendChild(deep.createElement("N")).toElement();
    // Without indentation, which would grow with the square of the depth.
    Write("hostile-deep-nesting.xml", deep.toString(-1).toStdWString());
    Write("hostile-cut.xml", allText.substr(0, allText.size() / 3));
    Write("hostile-numbers.xml", Edited(effect.Forces()[3]->Serialize(), [](QDomElement e) {
              const QDomElement pm =
                  At(e, {"ForceStrategy", "TurbulenceForceStrategy", "BaseForceStrategy", "PropertyManager"});
              SetText(At(pm, {"smooth", "Static", "float"}), "1e999");
              SetText(At(pm, {"strength", "Static", "float"}), "nan");
              SetText(At(pm, {"seed", "Static", "uint32_t"}), "99999999999");
              SetText(At(e, {"Collider", "CuboidCollider", "BaseCollider", "PropertyManager", "width",
                             "Static", "float"}),
                      "-3.4e38");
              e.setAttribute("Version", "-0");
          }));
    Write("hostile-wrong-kind.xml", Edited(effect.Deflectors()[2]->Serialize(), [](QDomElement e) {
              QDomElement value = At(
                  e, {"Collider", "LayerCollider", "BaseCollider", "PropertyManager", "layerID", "Static"});
              SetText(value, "");
              value.removeChild(value.firstChild());
              QDomElement number = e.ownerDocument().createElement("float");
              number.appendChild(e.ownerDocument().createTextNode("2"));
              value.appendChild(number);
          }));
    // Seventeen emitter systems, each carried by a bare particle system of the one before: the chain
    // is refused before the particle systems' missing parts are noticed.
    EmitterSystemPtr link = EmitterSystem::Create(EmitterShape::Point);
    link->SetDirectionStrategy(DirectionStrategy::Outwards);
    link->SetParticleSystems({});
    const std::wstring linkText = link->Serialize(cache);
    QDomDocument chainDoc;
    xml::ParseDocument(chainDoc, QString::fromStdWString(linkText));
    QDomElement emitter = chainDoc.documentElement();
    for (int i = 1; i < 17; ++i) {
        QDomElement list = emitter.firstChildElement("ParticleSystems");
        QDomElement carrier = chainDoc.createElement("ParticleSystem");
        carrier.setAttribute("Version", "3");
        xml::WriteIDElement(chainDoc, carrier, "ID", KtID::Generate());
        xml::WriteIDElement(chainDoc, carrier, "ParentID", KtID());
        xml::WriteStringElement(chainDoc, carrier, "Name", L"Carrier");
        list.appendChild(carrier);
        QDomDocument next;
        xml::ParseDocument(next, QString::fromStdWString(linkText));
        emitter = carrier.appendChild(chainDoc.importNode(next.documentElement(), true)).toElement();
    }
    const std::wstring chain = chainDoc.toString(-1).toStdWString();
    Write("hostile-emitter-chain.xml", chain);

    // Through the factory: every kind it makes, with a key-framed user property where the kind
    // has an animatable float, then hand edits of the preset elements.
    std::wstring falling;
    for (const EffectKind& kind : EffectKinds()) {
        const auto layer = PyrelFactory::Create(*kind.ID, cache);
        if (!layer)
            continue; // a kind whose class is not built in yet
        std::wstring text = layer->Effect()->Serialize(cache);
        if (*kind.ID == EffectGUID::FallingDebris3DEffect) {
            layer->Effect()->Animation().SetStaticValue("floorPlaneID", kKeptLayer);
            layer->Effect()->Animation().SetKeyFrame("gravityStrength", 0, 10.0f);
            layer->Effect()->Animation().SetKeyFrame("gravityStrength", 500, 40.0f);
            text = falling = layer->Effect()->Serialize(cache);
        }
        Write(std::string("factory-") + kind.Tag + ".xml", InEffectElement(text));
    }
    if (!falling.empty()) {
        Write("factory-wrong-kind.xml", InEffectElement(Edited(falling, [](QDomElement e) {
                  SetStaticKind(e, "debrisType", "float", "1.5");
              })));
        Write("factory-wrong-key-kind.xml", InEffectElement(Edited(falling, [](QDomElement e) {
                  QDomElement key =
                      At(e, {"PropertyManager", "gravityStrength", "Animation"}).firstChildElement("Key");
                  QDomElement value = key.firstChildElement("Value");
                  while (value.hasChildNodes())
                      value.removeChild(value.firstChild());
                  QDomElement typed = value.ownerDocument().createElement("int32_t");
                  typed.appendChild(value.ownerDocument().createTextNode("3"));
                  value.appendChild(typed);
              })));
        Write("factory-out-of-range.xml", InEffectElement(Edited(falling, [](QDomElement e) {
                  SetStaticKind(e, "debrisType", "int32_t", "-2147483648");
                  SetStaticKind(e, "fallDuration", "float", "3.4e38");
                  SetStaticKind(e, "debrisMinSize", "float", "nan");
              })));
    }
    Write("factory-second-child.xml", L"<Effect><Smoke3DEffect Version=\"0\"/>" +
                                          allText.substr(allText.find(L"<Particle3DEffect")) + L"</Effect>");
    return 0;
}

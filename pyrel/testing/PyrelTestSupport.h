/*
 * Lets test suites reach into the particle model and run it with parts whose answers they choose.
 * Private steps are reached through a friend struct that forwards each call and keeps no state.
 * The composition fixture supplies the project, composition and layers that an evaluation takes,
 * while the XML helpers bring written elements into a form that compares as text. The recording
 * collider and force law share one call log: a test creates the log, hands it to the parts, runs
 * the model, then reads the order of calls from the log and the arguments from each part.
 */
#pragma once
// Shared pieces of the particle-model suites: the friend that reaches private steps, parsed-DOM
// helpers, a small project with one composition, and parts that record how they are called.

#include <pyrel/Collider.h>
#include <pyrel/DirectionStrategy.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/ForceStrategy.h>
#include <pyrel/FrameStrategy.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSolver.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/PyrelTexture.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/GradeLayer.h>
#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>
#include <project/XmlHelpers.h>

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomElement>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace oxel::pyrel {

// Reaches the private steps that the suites check on their own.
struct PyrelTestAccess {
    // Dereferences what Solver() returns, so the effect must already have a solver when this is
    // called.
    static ParticleSolver& SolverOf(const Particle3DEffect& effect) { return *effect.Solver(); }
    // Returns a pointer because there may be nothing to show: a null result has to be handled by
    // the caller as an effect that has not been drawn yet.
    static const project::PropertyManager* DrawnColorOverlife(const Particle3DEffect& effect,
                                                              const ParticleSystem& system) {
        return effect.DrawnColorOverlife(system);
    }
    static kcore::matl::KtPoint3_32f ShapeUnitPosition(const EmitterShape& shape, std::uint32_t seed) {
        return shape.ShapeUnitPosition(seed);
    }
    static void ChosenLayerDimensionsPostFilters(const EmitterShape& shape,
                                                 const project::ProjectPtr& project, double time, int& width,
                                                 int& height, kcore::matl::KtPoint2_32f& minimum) {
        shape.ChosenLayerDimensionsPostFilters(project, time, width, height, minimum);
    }
    static kcore::matl::KtMatrix44_32f ShapeTransformationAtTime(const EmitterShape& shape, double time,
                                                                 bool guard) {
        return shape.ShapeTransformationAtTime(time, guard);
    }
    static kcore::matl::KtVector3_32f StrategyUnitDirection(const DirectionStrategy& strategy,
                                                            const kcore::matl::KtPoint3_32f& point,
                                                            const kcore::matl::KtMatrix44_32f& matrix,
                                                            std::uint32_t seed, double time) {
        return strategy.StrategyUnitDirection(point, matrix, seed, time);
    }
    static std::int32_t StrategyFrame(const FrameStrategy& strategy,
                                      const std::shared_ptr<Particle>& particle, std::uint32_t index,
                                      const project::LayerPtr& layer) {
        return strategy.StrategyFrame(particle, index, layer);
    }
    static void InitializeProperties(ParticleSystem& system, float particlesPerSecond, float speed) {
        system.InitializeProperties(particlesPerSecond, speed);
    }
    static void CachePropertyIDs(ParticleSystem& system) { system.CachePropertyIDs(); }
    static float StrengthScalar(const ForceStrategy& strategy) { return strategy.StrengthScalar(); }
    // Same solver as SolverOf, but starting from the general effect handle. The static_cast checks
    // nothing at run time, so the handle must really hold a Particle3DEffect; for a preset, pass
    // its inner effect.
    static ParticleSolver& Solver(const project::Effect3DPtr& effect) {
        return *static_cast<Particle3DEffect&>(*effect).Solver();
    }
    static std::uint64_t TotalRenderedParticleSystems(const project::Effect3DPtr& effect) {
        return static_cast<Particle3DEffect&>(*effect).TotalRenderedParticleSystems();
    }
    // target = source, by value from a moved handle: source is left without a record.
    static void AssignTakingOver(PyrelTexture& target, PyrelTexture& source) { target = std::move(source); }
    // Counterpart of AssignTakingOver: after that call a test can see that the source has lost its
    // record and the target holds one.
    static bool HasRecord(const PyrelTexture& texture) { return texture.record_ != nullptr; }
};

} // namespace oxel::pyrel

namespace pyreltest {

// Collects the diagnostic lines written while it lives.
class Diagnostics {
public:
    // Qt has one message handler for the whole process, so the one found here is kept and put back
    // by the destructor. Nested objects must therefore end in reverse order of their creation, or
    // an older handler would be restored too early. While the object lives, messages are only
    // collected and not passed on to the previous handler.
    Diagnostics() { previous_ = qInstallMessageHandler(&Diagnostics::Collect); }
    ~Diagnostics() { qInstallMessageHandler(previous_); }
    // The list is static because the Qt handler is a plain function pointer without an object to
    // write to. It outlives each Diagnostics and is not emptied by the constructor, so a test that
    // counts lines clears it first or compares with the size it had before.
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    static void Collect(QtMsgType, const QMessageLogContext&, const QString& text) {
        Lines().push_back(text.toStdString());
    }
    QtMessageHandler previous_;
};

using namespace oxel::pyrel;
using namespace oxel::project;
using kcore::KtID;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

// Unchecked cast: only for handles that are known to hold a Particle3DEffect, such as the
// fixture's effect.
inline Particle3DEffect& AsParticleEffect(const Effect3DPtr& effect) {
    return static_cast<Particle3DEffect&>(*effect);
}

// --- XML -------------------------------------------------------------------------------------------
inline QDomElement Root(QDomDocument& doc, const std::wstring& text) {
    // The caller supplies the document because the returned element is a handle into its tree and
    // not a copy of it.
    xml::ParseDocument(doc, QString::fromStdWString(text));
    return doc.documentElement();
}

// Text between the elements is skipped, and a tag that occurs twice is listed twice, so the result
// also shows order and duplicates.
inline std::vector<std::string> ChildTags(const QDomElement& element) {
    std::vector<std::string> tags;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags.push_back(e.tagName().toStdString());
    return tags;
}

// Reads the first child of that name. A missing child and an empty one both give an empty string;
// use ChildTags where the difference matters.
inline std::string ChildText(const QDomElement& element, const char* name) {
    return element.firstChildElement(name).text().toStdString();
}

// The element that a part (or a texture, a texture list with the texture cache) appends to a fresh
// wrapper.
template <typename ElementPtr, typename... Cache>
QDomElement WrittenPart(QDomDocument& doc, const ElementPtr& element, const Cache&... cache) {
    // The wrapper gives Serialize a parent to append to. The cache pack is empty for parts, whose
    // Serialize takes two arguments, and holds the texture cache for textures and their lists. If
    // nothing was appended, the result is a null element.
    QDomNode wrapper = doc.appendChild(doc.createElement("Wrapper"));
    element->Serialize(&doc, &wrapper, cache...);
    return wrapper.firstChildElement();
}

// The element with its attributes sorted, so that two parsed documents compare as text whatever
// order the writer gave the attributes.
inline std::string Canonical(const QDomNode& node) {
    // Text is returned as its bare value, without escaping, so the result serves for comparison
    // and is not meant to be parsed again.
    if (node.isText())
        return node.nodeValue().toStdString();
    const QDomElement e = node.toElement();
    // The map orders attributes by name: an element written with b before a and one written with a
    // before b both come out with a first.
    std::map<std::string, std::string> attributes;
    for (int i = 0; i < e.attributes().count(); ++i) {
        const QDomNode a = e.attributes().item(i);
        attributes[a.nodeName().toStdString()] = a.nodeValue().toStdString();
    }
    std::string out = "<" + e.tagName().toStdString();
    for (const auto& [name, value] : attributes)
        out += " " + name + "=\"" + value + "\"";
    out += ">";
    // Goes through all child nodes and not just the elements, so text takes part in the
    // comparison. Only attributes are sorted; children in another order make the texts differ.
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        out += Canonical(child);
    return out + "</" + e.tagName().toStdString() + ">";
}

inline std::string CanonicalText(const std::wstring& text) {
    QDomDocument doc;
    return Canonical(Root(doc, text));
}

// The property names of a manager in their declaration order.
inline std::vector<std::string> Keys(const PropertyManager& manager) {
    // Not to be confused with the two-argument Keys template in the same namespace, which lists
    // the key frames of one property.
    return manager.PropertyNames();
}

// Sets a keyframe of a property (a KeyFrameList::Set).
inline void Key(PropertyManager& manager, const char* name, int time, const PropertyValue& value) {
    manager.SetKeyFrame(name, time, value);
}

// Changes the first keyframe at time of a property in place.
inline void EditKeyAt(PropertyManager& manager, const char* name, int time,
                      const std::function<void(oxel::project::KeyFrame&)>& edit) {
    // The time only serves to find the frame, through the manager's const interface. The change
    // itself is addressed by the frame's ID, so edit may alter the frame without the lookup
    // depending on it.
    const PropertyManager& read = manager;
    manager.EditKeyFrame(name, read.KeyFrames(name).At(time).ID(), edit);
}

// --- a project with one composition ---------------------------------------------------------------------
// Layers in the composition's list: two solid asset layers (320 x 240 and 640 x 360), a grade layer
// (200 x 100), a text layer whose box is 100.9 x 20.2 at (-50.45, -10.1), and an effect layer holding a
// new particle effect. Every layer belongs to the composition, which belongs to the project.
struct CompositionFixture {
    // Builds from the outside in: project, composition, assets, then the layers that refer to
    // those assets. The solid assets must exist before AssetLayer::Create can take them.
    CompositionFixture() {
        project = std::make_shared<Project>();
        composition = CompositionAsset::Create(L"Comp", AudioVideoSettings::Preset_HD720_25, 250);
        project->Assets().AddAsset(composition);
        solid1 = SolidAsset::Create(L"Solid 1", kcore::KtColorRGBA_32f{1, 0, 0, 1}, 320, 240, PAR_Square);
        solid2 = SolidAsset::Create(L"Solid 2", kcore::KtColorRGBA_32f{0, 1, 0, 1}, 640, 360, PAR_Square);
        project->Assets().AddAsset(solid1);
        project->Assets().AddAsset(solid2);
        layer1 = AssetLayer::Create(solid1);
        layer2 = AssetLayer::Create(solid2);
        grade = GradeLayer::Create(L"Grade", 200, 100);
        text = TextLayer::Create(L"Text", 10, 10);
        // The bounds give a box of 50.45 + 50.45 = 100.9 by 10.1 + 10.1 = 20.2. These sizes cut
        // down to 100 and 20 but round up to 101 and 21, so a test can tell which of the two a
        // calculation does.
        text->SetMinX(-50.45f);
        text->SetMaxX(50.45f);
        text->SetMinY(-10.1f);
        text->SetMaxY(10.1f);
        effect = Particle3DEffect::Create(EmitterShape::Point);
        effectLayer = Effect3DLayer::Create(effect, L"Particles");
        // The five pointers have different types, so the vector's element type is spelled out to
        // convert them all to LayerPtr; a bare brace list would not compile here. Each layer is
        // told its composition and also entered in the composition's list, so the link can be
        // followed from both ends.
        for (const LayerPtr& layer : std::vector<LayerPtr>{layer1, layer2, grade, text, effectLayer}) {
            layer->SetParentComposition(composition);
            composition->AddLayer(layer);
        }
    }

    // Held as shared pointers, so everything built here lives at least as long as the fixture,
    // whatever the model itself keeps.
    ProjectPtr project;
    CompositionAssetPtr composition;
    std::shared_ptr<SolidAsset> solid1, solid2;
    std::shared_ptr<AssetLayer> layer1, layer2;
    std::shared_ptr<GradeLayer> grade;
    std::shared_ptr<TextLayer> text;
    Effect3DPtr effect;
    std::shared_ptr<Effect3DLayer> effectLayer;
};

// --- parts that record their calls ---------------------------------------------------------------------
// One shared log of "<name>.<operation> <time>" lines, so that the order across parts shows.
using CallLog = std::vector<std::string>;

// A collider without geometry. Its collision answers are set by the test through the public
// fields, and what the model passes in is kept for inspection. Both collision questions end in
// Answer; lifecycle calls go to the shared log.
class RecordingCollider : public Collider {
public:
    RecordingCollider(std::string name, std::shared_ptr<CallLog> log, ShapeType type = Cuboid)
        : name_(std::move(name)), log_(std::move(log)), type_(type) {}

    // What SweptCollision and Collision answer and write on a hit.
    bool hit = false;
    // Copied to the caller only while hit is true; on a miss the caller's point and normal stay as
    // they were.
    KtPoint3_32f hitPoint;
    KtVector3_32f hitNormal;
    // The out-arguments as each question received them, and the points asked about.
    mutable std::vector<std::pair<KtPoint3_32f, KtVector3_32f>> outputsOnEntry;
    // Runs parallel to outputsOnEntry: entry i of both belongs to the same question. Both are
    // mutable because the questions are const methods.
    mutable std::vector<std::pair<KtPoint3_32f, KtPoint3_32f>> segments;
    // The last arguments of Initialize.
    ProjectPtr initializedProject;
    // Each Initialize overwrites these three. The time is not kept here but appears in the log
    // line.
    CompositionAssetPtr initializedComposition;
    Effect3DLayerPtr initializedLayer;

    ShapeType Type() const override { return type_; }
    void Initialize(const ProjectPtr& project, const CompositionAssetPtr& composition,
                    const Effect3DLayerPtr& effectLayer, double time) override {
        initializedProject = project;
        initializedComposition = composition;
        initializedLayer = effectLayer;
        log_->push_back(name_ + ".Initialize " + Number(time));
    }
    // Only the time is recorded, unlike Initialize, which also keeps its arguments.
    void Update(const ProjectPtr&, const Effect3DLayerPtr&, double time) override {
        log_->push_back(name_ + ".Update " + Number(time));
    }
    KtMatrix44_32f TransformationAtTime(const ProjectPtr&, const Effect3DLayerPtr&, double) const override {
        return KtMatrix44_32f();
    }
    KtPoint3_32f Center() const override { return KtPoint3_32f(); }
    // These answers are constant whatever the points are: nothing is masked, every point is inside
    // and the falloff is 1. They leave no trace in the log.
    bool IsMasking(const KtPoint3_32f&, const KtPoint3_32f&) const override { return false; }
    bool IsInside(const KtPoint3_32f&) const override { return true; }
    bool SweptCollision(const KtPoint3_32f& position, KtPoint3_32f& point,
                        KtVector3_32f& normal) const override {
        // A question about a single point is recorded as a segment whose two ends are equal, for
        // instance (position, position).
        return Answer(position, position, point, normal);
    }
    bool Collision(const KtPoint3_32f& a, const KtPoint3_32f& b, KtPoint3_32f& point,
                   KtVector3_32f& normal) const override {
        return Answer(a, b, point, normal);
    }
    float FallOff(const KtPoint3_32f&) const override { return 1.0f; }
    void Serialize(void*, void*) const override {}

    static std::string Number(double value) {
        // Stream formatting drops trailing zeros, so 0.04 is logged as 0.04 and 1.0 as 1. Expected
        // log lines must be written that way.
        std::ostringstream out;
        out << value;
        return out.str();
    }

private:
    bool Answer(const KtPoint3_32f& a, const KtPoint3_32f& b, KtPoint3_32f& point,
                KtVector3_32f& normal) const {
        // Must come before the assignments below: point and normal are the caller's own variables,
        // and after a hit their entry values would be gone.
        outputsOnEntry.emplace_back(point, normal);
        segments.emplace_back(a, b);
        if (hit) {
            point = hitPoint;
            normal = hitNormal;
        }
        return hit;
    }
    // Copying is not supported: the result is null, so this part does not belong in a test that
    // clones its owner.
    ColliderPtr Clone() const override { return nullptr; }

    std::string name_;
    std::shared_ptr<CallLog> log_;
    ShapeType type_;
};

// A force law that answers a fixed vector and records what it was asked.
class FixedForceStrategy : public ForceStrategy {
public:
    FixedForceStrategy(std::string name, std::shared_ptr<CallLog> log, KtVector3_32f force)
        : name_(std::move(name)), log_(std::move(log)), force_(force) {}

    // The arguments of one StrategyForce call. The collider is a plain pointer for comparing
    // identity; it does not keep the collider alive.
    struct Question {
        KtPoint3_32f position;
        const Collider* collider;
        std::uint32_t number;
        double time;
    };
    mutable std::vector<Question> questions;

    StrategyType Type() const override { return Directional; }
    // The line carries no time, because this Initialize receives none; the collider's line has
    // one.
    void Initialize() override { log_->push_back(name_ + ".Initialize"); }
    void Serialize(void*, void*) const override {}

private:
    ForceStrategyPtr Clone() const override { return nullptr; }
    KtVector3_32f StrategyForce(const KtPoint3_32f& position, const ColliderPtr& collider,
                                std::uint32_t number, double time) const override {
        // Every question is recorded in the order asked, and the answer does not depend on it. A
        // test can thus compute the expected sum of forces by hand.
        questions.push_back({position, collider.get(), number, time});
        return force_;
    }

    std::string name_;
    std::shared_ptr<CallLog> log_;
    KtVector3_32f force_;
};

} // namespace pyreltest

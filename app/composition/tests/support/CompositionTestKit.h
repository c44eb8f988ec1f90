#pragma once
// What the composition suites share: one small composite shot built in the test (an asset layer
// over real footage with two masks, one effect and one tracker, a camera layer and a grade layer),
// the model over it on the program's document, and a recording observer that logs every delivery.

#include <composition/CompositionActions.h>
#include <composition/CompositionModel.h>

#include <common/application/OxelApplication.h>
#include <model/ApplicationMessage.h>
#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/DataMetaTypes.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/ParticleMetaTypes.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <project/GradeLayer.h>
#include <project/KeyFrameList.h>
#include <project/Mask.h>
#include <project/MediaManager.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>
#include <project/testing/AssetTestSupport.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/TestTreeBuilder.h>
#include <pyrel/Particle3DEffect.h>

#include <QApplication>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

#include <TestMedia.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace comptest {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::composition;
using common::CommonModel;
using kcore::KtID;

template <typename T> QVariant Hold(const std::shared_ptr<T>& object) {
    return QVariant::fromValue(object);
}

// The document's one undo stack.
inline QUndoStack& Stack() {
    return *common::CommandProcessor::Instance().GetUndoStack();
}

// The texts of the undo steps the call added.
inline QStringList NewSteps(const std::function<void()>& call) {
    const int steps = Stack().index();
    call();
    QStringList texts;
    for (int i = steps; i < Stack().index(); ++i)
        texts << Stack().text(i);
    return texts;
}

// Runs open, which runs a popup menu, and answers the menu's visible entries ("-" for a separator),
// read and closed while it runs; empty when no menu opened. shownAt gets the menu's position.
inline QStringList ReadPopup(const std::function<void()>& open, QPoint* shownAt = nullptr) {
    QStringList entries;
    QTimer reader;
    reader.setSingleShot(true);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        if (shownAt != nullptr)
            *shownAt = menu->pos();
        for (QAction* action : menu->actions())
            if (action->isVisible())
                entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        menu->close();
    });
    reader.start(50);
    open();
    reader.stop();
    return entries;
}

// Replaces the model's selection with the identifiers listed by object-type code.
inline void Select(const CompositionModelPtr& model,
                   std::initializer_list<std::pair<int, QList<KtID>>> lists) {
    common::CommonModel::SelectionByType selection;
    for (const auto& [type, ids] : lists)
        selection[common::DataType(type)] = ids;
    model->Select(selection, common::DataTypeNone, KtID());
}

// The what() of the exception of type E that call throws, or what else happened.
template <typename E> std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        // One handler: a second one for std::exception would be dead code when E is std::exception.
        if constexpr (std::is_same_v<E, std::exception>) {
            return e.what();
        } else {
            if (dynamic_cast<const E*>(&e) != nullptr)
                return e.what();
            return std::string("other: ") + e.what();
        }
    }
    return "<no exception>";
}

// One line per delivery: "<kind> <type> <field> <key>" with the identifiers kept beside.
struct Delivery {
    QString kind;
    int type = 0;
    KtID id;
    int field = 0;
    std::string key;
    KtID keyFrame;
    int mode = 0;
    QVariant value;
    CommonModel::SelectionByType selection;

    QString Line() const {
        if (kind == QLatin1String("select"))
            return kind;
        QString line = QStringLiteral("%1 %2").arg(kind).arg(type);
        if (field != common::DataFieldNone)
            line += QStringLiteral(" f%1").arg(field);
        if (!key.empty())
            line += QStringLiteral(" ") + QString::fromStdString(key);
        return line;
    }
};

class RecordingObserver : public CommonModel::Observer {
public:
    void OnInserted(const CommonModel::Notification& n) override { Log("insert", n); }
    void OnRemoved(const CommonModel::Notification& n) override { Log("remove", n); }
    void OnDataChanged(const CommonModel::Notification& n) override { Log("data", n); }
    void OnPropertyChanged(const CommonModel::Notification& n) override { Log("property", n); }
    void OnKeyFrameInserted(const CommonModel::Notification& n) override { Log("kf+", n); }
    void OnKeyFrameRemoved(const CommonModel::Notification& n) override { Log("kf-", n); }
    void OnSelectionChanged(const CommonModel::DataRecord& record) override {
        Delivery d;
        d.kind = QStringLiteral("select");
        d.type = record.type;
        d.id = record.id;
        d.selection = record.selection;
        log.append(d);
    }

    // The lines of the log, optionally only those of one kind.
    QStringList Lines(const QString& kind = QString()) const {
        QStringList lines;
        for (const Delivery& d : log)
            if (kind.isEmpty() || d.kind == kind)
                lines << d.Line();
        return lines;
    }
    QList<Delivery> Of(const QString& kind) const {
        QList<Delivery> out;
        for (const Delivery& d : log)
            if (d.kind == kind)
                out << d;
        return out;
    }
    void Clear() { log.clear(); }

    QList<Delivery> log;

private:
    void Log(const char* kind, const CommonModel::Notification& n) {
        log.append(Delivery{QString::fromLatin1(kind),
                            int(n.type),
                            n.id,
                            int(n.field),
                            n.key,
                            n.keyFrame,
                            n.mode,
                            n.value,
                            {}});
    }
};

// A 320 x 180 clip of three frames, written once per test program: the footage of layer A. It is
// real media because the render engine and the tracker rows take a media asset for what it says.
inline QString FootageFile() {
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("footage.avi"));
        mediatest::MovieFixture movie;
        movie.container = "avi";
        mediatest::VideoFixture video;
        video.width = 320;
        video.height = 180;
        movie.video = video;
        mediatest::WriteMovie(file.toStdString(), movie);
        return file;
    }();
    return path;
}

// A media asset with sound and no picture.
class AudioOnlyAsset : public assettest::FakeAsset {
public:
    AudioOnlyAsset() : FakeAsset(project::AssetType::MediaAsset) {}
    bool HasAudio() const override { return true; }
    bool HasVideo() const override { return false; }
};

// Everything a paste may change in a shot, layer by layer in stack order.
inline QStringList ShotState(const project::CompositionAssetPtr& shot) {
    const auto id = [](const KtID& id) { return QString::fromStdString(id.ToStdString()); };
    QStringList lines;
    for (const project::LayerPtr& layer : shot->Layers()) {
        QString line = QStringLiteral("%1 %2-%3 parent %4")
                           .arg(id(layer->ID()))
                           .arg(layer->StartFrame())
                           .arg(layer->EndFrame())
                           .arg(id(layer->ParentLayerID()));
        try {
            for (const project::MaskPtr& mask : common::DataUtilities::GetLayerMasks(layer))
                line += QStringLiteral(" mask ") + id(mask->ID());
            for (const project::EffectInstancePtr& effect : common::DataUtilities::GetLayerEffects(layer))
                line += QStringLiteral(" effect ") + id(effect->ID());
        } catch (const std::invalid_argument&) {
            // Layers without masks and effects.
        }
        if (layer->Type() == project::LayerType::Effect3DLayer)
            if (const auto particles = std::dynamic_pointer_cast<pyrel::Particle3DEffect>(
                    std::static_pointer_cast<project::Effect3DLayer>(layer)->Effect())) {
                for (const pyrel::ForcePtr& force : particles->Forces())
                    line += QStringLiteral(" force ") + id(force->ID());
                for (const pyrel::DeflectorPtr& deflector : particles->Deflectors())
                    line += QStringLiteral(" deflector ") + id(deflector->ID());
                for (const pyrel::EmitterSystemPtr& system : particles->EmitterSystems()) {
                    line += QStringLiteral(" emitter ") + id(system->ID());
                    for (const pyrel::ParticleSystemPtr& particle : system->ParticleSystems())
                        line += QStringLiteral(" particles ") + id(particle->ID());
                    for (const pyrel::ParticleSystemPtr& particle : system->FreeEmitters())
                        line += QStringLiteral(" mobile ") + id(particle->ID());
                }
            }
        lines << line;
    }
    return lines;
}

// The shot: [asset layer A over footage (masks M0, M1 with three path points each, effect E, tracker T),
// camera C, grade G]; A's "opacity" has key frames at 0 and 400 ms.
struct ShotFixture {
    ShotFixture() {
        // A failed edit reports itself in a box, which would wait for a click.
        common::SetApplicationMessageHandler(
            [this](QMessageBox::Icon, QWidget*, const QString& text) { messages << text; });
        common::RegisterDataMetaTypes();
        document = common::OxelApplication::Instance()->GetDocument();
        document->SetProject(project);
        project->Assets().AddAsset(plane);
        project->Assets().AddAsset(footage);
        project->Assets().AddAsset(shot);
        // One animatable parameter the plug-in shows as a row.
        project::testsupport::TestTreeBuilder(*plugin->properties, plugin->ui)
            .DefineFloat(L"Amount", L"", "amount", 1, 0.0f, 10.0f, 1.0f, 1);
        effect = project::EffectInstance::Create(plugin);
        asset = project::AssetLayer::Create(footage);
        asset->SetName(L"Plane");
        for (project::MaskPtr* mask : {&mask0, &mask1}) {
            *mask = project::Mask::Create(mask == &mask0 ? L"M0" : L"M1");
            for (int i = 0; i < 3; ++i)
                (*mask)->EditPath([&](auto& path) {
                    path.Points().Append(
                        project::PathPoint::Create(float(10 * i), float(5 * i), (*mask)->Path().ID()));
                });
            asset->AddMask(*mask);
        }
        asset->AddEffect(effect);
        asset->AddTracker(tracker);
        asset->Animation().AddKeyFrame(project::keys::kOpacity, project::KeyFrame(0, 50.0f));
        asset->Animation().AddKeyFrame(project::keys::kOpacity, project::KeyFrame(400, 80.0f));
        for (const project::LayerPtr& layer :
             {project::LayerPtr(asset), project::LayerPtr(camera), project::LayerPtr(grade)}) {
            layer->SetParentComposition(shot);
            shot->AddLayer(layer);
        }
        model = std::make_shared<CompositionModel>(document, shot);
        common::CommandProcessor::Instance().GetUndoStack()->clear();
    }
    ~ShotFixture() {
        recorder.SetModel(nullptr);
        model->SetActions(nullptr);
        common::CommandProcessor::Instance().GetUndoStack()->clear();
        document->SetProject(nullptr);
        common::SetApplicationMessageHandler(nullptr);
    }

    const project::KeyFrameList& opacity() { return asset->Animation().KeyFrames(project::keys::kOpacity); }
    // Changes the opacity key frame at time straight in the document.
    void EditOpacity(int time, const std::function<void(project::KeyFrame&)>& edit) {
        asset->Animation().EditKeyFrame(project::keys::kOpacity, opacity().At(time).ID(), edit);
    }
    // Puts a layer on top of the shot's list and tells the model.
    project::LayerPtr AddLayer(const project::LayerPtr& layer) {
        layer->SetParentComposition(shot);
        shot->AddLayer(layer);
        model->NotifyInserted(common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())),
                              layer->ID(), Hold(layer));
        return layer;
    }
    // Observes the model, sets the actions and runs Initialize, then forgets what it heard.
    void Start(bool withActions = true) {
        recorder.SetModel(model);
        if (withActions)
            model->SetActions(std::make_shared<CompositionActions>(model, nullptr, KtID::Generate()));
        model->Initialize();
        recorder.Clear();
    }
    common::CommonModel::DataRecord Selection() const { return model->Selection(); }
    // Adds a key frame straight to an object's list and tells the model once it is listening, as
    // code outside the key-frame commands does.
    KtID AddKeyFrame(common::DataType type, const QVariant& object, const std::string& key,
                     const project::KeyFrame& keyFrame) {
        common::DataUtilities::GetPropertyManagerWithKey(type, object, key)
            .AddKeyFrame(key.c_str(), keyFrame);
        if (model->IsEnabled())
            model->NotifyKeyFrameInserted(type, common::DataUtilities::GetObjectId(type, object), key,
                                          keyFrame.ID());
        return keyFrame.ID();
    }
    KtID AddKeyFrame(const project::LayerPtr& layer, const std::string& key,
                     const project::KeyFrame& keyFrame) {
        return AddKeyFrame(common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())), Hold(layer),
                           key, keyFrame);
    }

    std::shared_ptr<common::OxelDocument> document;
    project::ProjectPtr project = project::Project::Create(nullptr);
    // Layer A's asset: trackers follow media footage only.
    project::AssetPtr footage = project->Media().CreateMediaAsset(FootageFile().toStdWString());
    project::SolidAssetPtr plane =
        project::SolidAsset::Create(L"Plane", {1.0f, 0.0f, 0.0f, 1.0f}, 320, 180, project::PAR_Square);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 250);
    std::shared_ptr<project::testsupport::FakePlugin> plugin =
        std::make_shared<project::testsupport::FakePlugin>();
    project::EffectInstancePtr effect;
    project::AssetLayerPtr asset;
    project::MaskPtr mask0;
    project::MaskPtr mask1;
    project::TrackerPtr tracker =
        project::Tracker::Create(L"Tracker", {10.0f, 10.0f}, {20.0f, 20.0f}, 8.0f, 16.0f);
    project::CameraLayerPtr camera = project::CameraLayer::Create(L"Camera", 0.0f, 1000.0f, 1000.0f, 10.0f);
    project::GradeLayerPtr grade = project::GradeLayer::Create(L"Grade", 320, 180);
    CompositionModelPtr model;
    RecordingObserver recorder;
    QStringList messages; // the failure reports of the application's message boxes
};

// A 3D-effect layer appended to the shot: a particle effect whose first emitter system holds an
// ordinary and a free particle system, with one deflector and one force.
struct ParticleShot {
    explicit ParticleShot(ShotFixture& f) {
        particles = std::dynamic_pointer_cast<pyrel::Particle3DEffect>(effect);
        emitter = particles->EmitterSystems().Front();
        system->SetParentID(emitter->ID());
        emitter->AddParticleSystem(system);
        freeSystem->SetParentID(emitter->ID());
        emitter->AddFreeEmitter(freeSystem);
        deflector->SetParentID(effect->ID());
        particles->AddDeflector(deflector);
        force->SetParentID(effect->ID());
        particles->AddForce(force);
        layer = project::Effect3DLayer::Create(effect, L"Particles");
        layer->SetParentComposition(f.shot);
        f.shot->AddLayer(layer);
    }
    project::LayerPtr Layer() const { return layer; }

    project::Effect3DPtr effect = pyrel::Particle3DEffect::Create(pyrel::EmitterShape::Point);
    std::shared_ptr<pyrel::Particle3DEffect> particles;
    pyrel::EmitterSystemPtr emitter;
    pyrel::ParticleSystemPtr system = pyrel::ParticleSystem::Create();
    pyrel::ParticleSystemPtr freeSystem = pyrel::ParticleSystem::CreateFreeEmitters();
    pyrel::DeflectorPtr deflector = pyrel::Deflector::Create(pyrel::Collider::Layer);
    pyrel::ForcePtr force = pyrel::Force::Create(pyrel::Collider::Global, pyrel::ForceStrategy::Directional);
    project::Effect3DLayerPtr layer;
};

} // namespace comptest

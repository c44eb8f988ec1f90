#pragma once
// What the media bin's tests share: one small real project built by the test (a bin with folders F
// and F/G, a clip, a still, a plane and a composite shot with two asset layers; a sequence holding a
// linked picture and sound pair of the clip and a second picture joined to the first by a
// transition), the media model over it, observers that write down every notification in order, a
// main window that writes down the messages to other screens, and a text form of the whole
// document that undo must give back exactly.

#include "RecordingMainWindow.h"

#include <media/MediaCommands.h>
#include <media/MediaModel.h>
#include <model/AssetFunctors.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <model/ApplicationMessage.h>
#include <model/CommandProcessor.h>

#include <TestMedia.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SolidAsset.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <project/testing/TransitionTestSupport.h>

#include <QImage>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mediatestkit {

using namespace oxel;
using namespace oxel::ui::common;
using namespace oxel::ui::media;
using kcore::KtID;

// Names for identifiers, so that logs and snapshots read as the test wrote them.
class Names {
public:
    void Add(const KtID& id, const std::string& name) { m_names[id] = name; }
    std::string operator()(const KtID& id) const {
        if (id.IsNull())
            return "-";
        const auto found = m_names.find(id);
        return found != m_names.end() ? found->second : "#" + id.ToStdString().substr(0, 8);
    }

private:
    std::map<KtID, std::string> m_names;
};

// Writes one line per notification: "inserted 1401 Clip", "removed 1400 F",
// "changed 1404 Shot 2606 mode 1".
class RecordingObserver : public CommonModel::Observer {
public:
    using Notification = CommonModel::Notification;
    RecordingObserver(const Names& names, std::vector<std::string>& log, std::string prefix = {})
        : m_names(names), m_log(log), m_prefix(std::move(prefix)) {}
    ~RecordingObserver() override { SetModel(nullptr); }

    void OnInserted(const Notification& n) override { Write("inserted", n); }
    void OnRemoved(const Notification& n) override { Write("removed", n); }
    void OnDataChanged(const Notification& n) override {
        m_log.push_back(m_prefix + "changed " + std::to_string(n.type) + " " + m_names(n.id) + " " +
                        std::to_string(n.field) + " mode " + std::to_string(n.mode));
    }
    // What the last insertion carried, to check the value's type.
    QVariant lastValue;

private:
    void Write(const char* what, const Notification& n) {
        lastValue = n.value;
        m_log.push_back(m_prefix + what + " " + std::to_string(n.type) + " " + m_names(n.id));
    }

    const Names& m_names;
    std::vector<std::string>& m_log;
    std::string m_prefix;
};

inline std::string Narrow(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

class MediaFixture : public ::testing::Test {
protected:
    MediaFixture() {
        document =
            std::make_shared<OxelDocument>(OxelApplication::Instance()->GetDocument()->GetRenderContext());
        document->SetMainWindow(&window);
        project->SetSequence(sequence);
        document->SetProject(project);
        BuildBin();
        BuildSequence();
        model = std::make_shared<MediaModel>(document);
        model->Populate();
        observer.SetModel(model);
        Processor().GetUndoStack()->clear();
        log.clear();
        // A failed command would show a box that waits for a click: the tests read it instead.
        SetApplicationMessageHandler([this](QMessageBox::Icon, QWidget*, const QString& text) {
            messages.push_back(text.toStdString());
        });
    }
    void TearDown() override { EXPECT_EQ(messages, expectedMessages) << "messages the program showed"; }
    ~MediaFixture() override {
        SetApplicationMessageHandler({});
        observer.SetModel(nullptr);
        Processor().GetUndoStack()->clear();
        document->SetMainWindow(nullptr);
    }

    static CommandProcessor& Processor() { return CommandProcessor::Instance(); }
    QUndoStack& Stack() { return *Processor().GetUndoStack(); }

    void Name(const KtID& id, const std::string& name) {
        names.Add(id, name);
        window.Name(id, name);
    }

    // Files an asset in the project as a loaded file would: in the list and in its folder.
    template <typename Asset>
    std::shared_ptr<Asset> File(const std::shared_ptr<Asset>& asset, const project::BinFolderPtr& folder,
                                const std::string& name) {
        project->Assets().AddAsset(asset);
        (folder ? *folder : Root()).AddAsset(std::weak_ptr<project::AbstractAsset>(asset));
        if (folder)
            asset->SetParentFolderID(folder->ID());
        Name(asset->ID(), name);
        return asset;
    }
    project::BinFolderPtr Folder(const project::BinFolderPtr& parent, const std::string& name) {
        auto folder = project::BinFolder::Create(QString::fromStdString(name).toStdWString());
        (parent ? *parent : Root()).AddFolder(folder);
        if (parent)
            folder->SetParentFolderID(parent->ID());
        Name(folder->ID(), name);
        return folder;
    }
    // A layer of the composite shot showing the asset, connected as a loaded file connects it.
    project::AssetLayerPtr Place(const project::CompositionAssetPtr& into, const project::AssetPtr& asset,
                                 const std::string& name, int start = 0, int end = 10) {
        const project::AssetLayerPtr layer = project::AssetLayer::Create(asset);
        layer->SetParentComposition(into);
        layer->SetStartFrame(start);
        layer->SetEndFrame(end);
        into->AddLayer(layer);
        AddAssetInstance(asset, layer);
        Name(layer->ID(), name);
        return layer;
    }
    template <typename Clip>
    std::shared_ptr<Clip> Cut(project::AbstractSequenceTrack& track, const project::AssetPtr& asset,
                              const std::string& name, int start, int end) {
        auto clip = Clip::Create(asset, sequence);
        clip->SetEndFrame(end);
        track.Objects().Insert(clip, start);
        clip->SetParentTrackID(track.ID());
        AddAssetInstance(asset, clip);
        Name(clip->ID(), name);
        return clip;
    }

    project::BinFolder& Root() { return project->Assets().Bin(); }

    // Checks that the asset came back last in the asset list and in its folder, and moves it back
    // to where it was.
    void ExpectBackAtTheEnd(const project::AssetPtr& asset, std::size_t listIndex, project::BinFolder& folder,
                            std::size_t folderIndex) {
        project::AssetList& assets = project->Assets();
        ASSERT_EQ(assets.All().Back(), asset);
        assets.MoveAsset(assets.All().Count() - 1, listIndex);
        ASSERT_EQ(folder.Assets().Back().lock(), asset);
        folder.RemoveAssetAt(folder.Assets().Count() - 1);
        folder.InsertAsset(folderIndex, std::weak_ptr<project::AbstractAsset>(asset));
    }
    // Checks the asset's uses by name and puts them in the given order.
    void ExpectUses(const project::AssetPtr& asset, const std::vector<std::string>& now,
                    const std::vector<project::AssetInstancePtr>& restored) {
        std::vector<std::string> names_;
        asset->Instances().ForEach([&](const project::AssetInstanceWeakPtr& weak) {
            const auto instance = weak.lock();
            names_.push_back(instance ? names(instance->ID()) : "dead");
        });
        EXPECT_EQ(names_, now);
        asset->SetInstances({});
        for (const auto& instance : restored)
            asset->AddInstance(project::AssetInstanceWeakPtr(instance));
    }

    void BuildBin() {
        f = Folder(nullptr, "F");
        g = Folder(f, "G");
        const QString moviePath = dir.filePath("clip.avi");
        mediatest::MovieFixture movie;
        movie.container = "avi";
        mediatest::VideoFixture video;
        video.frames = 10;
        movie.video = video;
        mediatest::WriteMovie(moviePath.toStdString(), movie);
        clip = File(project->Media().CreateMediaAsset(moviePath.toStdWString()), nullptr, "Clip");
        clip->SetName(L"Clip 01");
        const QString stillPath = dir.filePath("still.png");
        QImage(4, 4, QImage::Format_ARGB32).save(stillPath, "png");
        still = File(project::ImageAsset::Create(stillPath.toStdWString()), f, "Still");
        plane = File(project::SolidAsset::Create(L"Plane", {1, 0, 0, 1}, 64, 48, project::PAR_Square), g,
                     "Plane");
        shot = File(project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 250),
                    nullptr, "Shot");
        shotClip = Place(shot, clip, "Shot/Clip");
        shotPlane = Place(shot, plane, "Shot/Plane");
    }

    void BuildSequence() {
        Name(sequence->ID(), "Sequence");
        project::VideoTrack& video = *sequence->VideoTracks()[0];
        project::AudioTrack& audio = *sequence->AudioTracks()[0];
        v = Cut<project::VisualObject>(video, clip, "V", 0, 20);
        a = Cut<project::AudioObject>(audio, clip, "A", 0, 20);
        v->SetLinkedObjectID(a->ID());
        a->SetLinkedObjectID(v->ID());
        w = Cut<project::VisualObject>(video, plane, "W", 20, 40);
        transition = project::Transition::Create(dissolve);
        Name(transition->ID(), "T");
        transition->SetFromObject(v->ID());
        transition->SetToObject(w->ID());
        v->SetOutgoingTransition(transition);
        w->SetIncomingTransition(transition);
    }

    // The whole document as text: the asset list, the folder tree, every asset's uses, every
    // composite shot's layers and the sequence's clips with their links and transitions.
    std::string Snapshot() const {
        std::string s = "assets:";
        project->Assets().All().ForEach([&](const project::AssetPtr& asset) {
            s += " " + names(asset->ID()) + "(" + Narrow(asset->Name()) + " in " +
                 names(asset->ParentFolderID()) + " uses";
            asset->Instances().ForEach([&](const project::AssetInstanceWeakPtr& weak) {
                const auto instance = weak.lock();
                s += " " + (instance ? names(instance->ID()) : std::string("dead"));
            });
            s += ")";
            if (asset->Type() == project::AssetType::CompositionAsset) {
                s += "[";
                std::static_pointer_cast<project::CompositionAsset>(asset)->Layers().ForEach(
                    [&](const project::LayerPtr& layer) {
                        s += " " + names(layer->ID()) + "@" + names(layer->ParentCompositionID()) + ":" +
                             std::to_string(layer->StartFrame()) + "-" + std::to_string(layer->EndFrame()) +
                             "^" + names(layer->ParentLayerID());
                    });
                s += "]";
            }
        });
        s += "\nbin:" + FolderText(project->Assets().Bin());
        s += "\nsequence:";
        const auto track = [&](const project::AbstractSequenceTrack& t) {
            s += " [" + Narrow(t.Name());
            t.Objects().ForEach([&](const project::ConstSequenceObjectPtr& o) {
                s += " " + names(o->ID()) + "@" + std::to_string(o->StartFrame()) + " on " +
                     (o->ParentTrackID() == t.ID() ? "track" : "?") + " link " + names(o->LinkedObjectID()) +
                     " in " + (o->IncomingTransition() ? names(o->IncomingTransition()->ID()) : "-") +
                     " out " + (o->OutgoingTransition() ? names(o->OutgoingTransition()->ID()) : "-");
            });
            s += "]";
        };
        sequence->VideoTracks().ForEach([&](const project::VideoTrackPtr& t) { track(*t); });
        sequence->AudioTracks().ForEach([&](const project::AudioTrackPtr& t) { track(*t); });
        s += " T " + names(transition->FromObject()) + ">" + names(transition->ToObject());
        return s;
    }
    std::string FolderText(const project::BinFolder& folder) const {
        std::string s = " {" + names(folder.ID()) + " in " + names(folder.ParentFolderID()) + ":";
        folder.Assets().ForEach([&](const std::weak_ptr<project::AbstractAsset>& weak) {
            const auto asset = weak.lock();
            s += " " + (asset ? names(asset->ID()) : std::string("dead"));
        });
        folder.Folders().ForEach([&](const project::BinFolderPtr& sub) { s += FolderText(*sub); });
        return s + "}";
    }

    // Pushes the command, undoes and redoes it twice over, checking that undo gives back the
    // document as it was and redo the document as the first run left it. Where undo puts things
    // back at the end of their lists, restore checks that and puts them back in their old places,
    // so that everything else is compared exactly.
    void CheckUndoRedo(QUndoCommand* command, const std::function<void()>& restore = {}) {
        const std::string before = Snapshot();
        Processor().Push(command);
        const std::string after = Snapshot();
        EXPECT_NE(before, after);
        for (int round = 0; round < 2; ++round) {
            Processor().Undo();
            if (restore)
                restore();
            EXPECT_EQ(Snapshot(), before) << "undo " << round;
            Processor().Redo();
            EXPECT_EQ(Snapshot(), after) << "redo " << round;
        }
    }

    QTemporaryDir dir;
    recording::RecordingMainWindow window;
    std::shared_ptr<OxelDocument> document;
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 250);
    Names names;
    std::vector<std::string> log;
    std::vector<std::string> messages;
    std::vector<std::string> expectedMessages;
    RecordingObserver observer{names, log};
    MediaModelPtr model;

    project::BinFolderPtr f, g;
    project::MediaAssetPtr clip;
    project::ImageAssetPtr still;
    project::SolidAssetPtr plane;
    project::CompositionAssetPtr shot;
    project::AssetLayerPtr shotClip, shotPlane;
    project::VisualObjectPtr v, w;
    project::AudioObjectPtr a;
    std::shared_ptr<project::testsupport::FakeVideoTransitionPlugin> dissolve = project::MakeDissolve();
    project::TransitionPtr transition;
};

} // namespace mediatestkit

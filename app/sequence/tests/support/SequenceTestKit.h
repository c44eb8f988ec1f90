/*
 * Builds a small, fully known project in memory and turns its state into text that a test can
 * compare. The fixture's constructor goes from plug-ins and tracks to assets, clips and finally
 * the model, and the derived test calls Start() once its own additions are in place. One table of
 * names, filled through Name(), lets the spy, the window and Snapshot() speak of objects by short
 * names instead of generated identifiers. The undo history and the message handler are shared by
 * the whole process, so the fixture clears or replaces them at both ends of a test.
 */
#pragma once
// What the sequence suites share: a document holding a 1920 x 1080, 25 fps editor sequence with two
// video and two audio tracks, assets over a tiny AVI and WAV written by our own writers and a
// plane, the fake plug-ins "Blur", "Echo", "Cross Dissolve" and "Crossfade", the sequence model
// over it, a spy that writes down every notification with the test's names, the undo history and
// the whole document as one text.
//
// The clips: on "Video 1" V [0, 50) showing the movie, linked to A [0, 50) on "Audio 1", and
// W [50, 100) showing the plane, with the cross dissolve T from V into W; V carries the effect
// "Blur" B and A the effect "Echo" E.

#include <NotificationSpy.h>
#include <RecordingMainWindow.h>
#include <TestMedia.h>

#include <sequence/SequenceModel.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <model/ApplicationMessage.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/DataMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/SequenceMetaTypes.h>

#include <project/AudioObject.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/SolidAsset.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/FakePluginManager.h>
#include <project/testing/TestTreeBuilder.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one; inside seqtest it would be ignored. Failures then show quoted text
// and not a list of characters.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace seqtest {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::sequence;
using common::CommandProcessor;
using common::CommonModel;
using kcore::KtID;

// The variant's type follows the static type of the pointer, so a caller that needs a base class's
// pointer type has to convert before the call.
template <typename T> QVariant Hold(const std::shared_ptr<T>& object) {
    return QVariant::fromValue(object);
}

// The what() of the exception of type E that call throws, or what else happened.
template <typename E> std::string ErrorOf(const std::function<void()>& call) {
    // E is caught first, since std::exception would otherwise take it. What is neither of the two
    // passes through to the caller. E must offer what().
    try {
        call();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "<no exception>";
}

// The result is UTF-8, as QString::toStdString gives it.
inline std::string Narrow(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

// The notification spy, which also writes down selections: "selected <focus type> <ids by type>".
class Spy : public apptest::NotificationSpy {
public:
    // Keeps a reference to the caller's map and not a copy, so names added later are known here
    // too and the map must outlive the spy.
    explicit Spy(const std::map<KtID, std::string>& names) : m_names(names) {}
    // Types are sorted so that the line does not depend on the order of the container's keys;
    // identifiers within a type keep theirs. With focus type 3 and V and W under type 2 the line
    // is "selected 3 2: V W".
    void OnSelectionChanged(const CommonModel::DataRecord& record) override {
        std::string line = "selected " + std::to_string(int(record.type));
        QList<common::DataType> types = record.selection.keys();
        std::sort(types.begin(), types.end());
        for (common::DataType type : types) {
            line += " " + std::to_string(int(type)) + ":";
            for (const KtID& id : record.selection.value(type))
                line += " " + NameOf(id);
        }
        // Selections go into the same list as the other notifications, so a test sees them in the
        // order they came.
        lines.push_back(line);
    }
    // The lines since the last call; TakeChanges leaves out the selections.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    // Empties the list through Take(), so the selections it leaves out are gone for a later Take()
    // as well. Moving from the lines is fine, since the loop keeps the taken vector alive until it
    // ends.
    std::vector<std::string> TakeChanges() {
        std::vector<std::string> changes;
        for (std::string& line : Take())
            if (line.rfind("selected", 0) != 0)
                changes.push_back(std::move(line));
        return changes;
    }

private:
    // An object without a name appears with its whole identifier here, unlike in the fixture's
    // NameOf, which shortens it.
    std::string NameOf(const KtID& id) const {
        const auto found = m_names.find(id);
        return found != m_names.end() ? found->second : id.ToStdString();
    }
    const std::map<KtID, std::string>& m_names;
};

// GoogleTest makes a new fixture for each test, so the document, its clips and the name table
// start afresh every time.
class SequenceFixture : public ::testing::Test {
protected:
    SequenceFixture() {
        // Comes first, so that the types are registered before any of the code below could pass
        // them through Qt's variants.
        common::RegisterDataMetaTypes();
        // Borrows the render context of the application's own document, so the OxelApplication
        // must already exist and hold one when a test starts.
        document = std::make_shared<common::OxelDocument>(
            common::OxelApplication::Instance()->GetDocument()->GetRenderContext());
        document->SetMainWindow(&window);
        BuildPlugins();
        document->SetPluginManager(plugins);
        // Replaces the size that came with the preset given to Create().
        sequence->Settings().SetWidth(1920);
        sequence->Settings().SetHeight(1080);
        Name(sequence->ID(), "Sequence");
        // A new sequence already has one video and one audio track; these are named here, and the
        // second of each is added below.
        Name(sequence->VideoTracks()[0]->ID(), "Video 1");
        Name(sequence->AudioTracks()[0]->ID(), "Audio 1");
        sequence->AddVideoTrack(project::VideoTrack::Create(sequence, L"Video 2"));
        sequence->AddAudioTrack(project::AudioTrack::Create(sequence, L"Audio 2"));
        Name(sequence->VideoTracks()[1]->ID(), "Video 2");
        Name(sequence->AudioTracks()[1]->ID(), "Audio 2");
        project->SetSequence(sequence);
        document->SetProject(project);
        // The assets come before the clips, which show the movie and the plane, and both come
        // before the model that is built over them.
        BuildAssets();
        BuildClips();
        model = std::make_shared<SequenceModel>(document);
        // The stack is the process's, not the document's: what an earlier test left would
        // otherwise show up in History() and could be undone here.
        Processor().GetUndoStack()->clear();
        // A failed command reports itself in a box that would wait for a click.
        common::SetApplicationMessageHandler([this](QMessageBox::Icon, QWidget*, const QString& text) {
            // Failed commands can be checked through this list. The handler captures this fixture,
            // which is why the destructor replaces it first.
            messages.push_back(text.toStdString());
        });
    }
    ~SequenceFixture() override {
        common::SetApplicationMessageHandler({});
        // Detaches the spy while the model is still alive; the model is the first of the two
        // members to be destroyed.
        spy.SetModel(nullptr);
        // Commands on the shared stack would outlive the objects of this test, so they go while
        // the document still stands.
        Processor().GetUndoStack()->clear();
        // The window is declared after the document and so destroyed before it; without this the
        // document would be left with a pointer to a dead window.
        document->SetMainWindow(nullptr);
    }

    static CommandProcessor& Processor() { return CommandProcessor::Instance(); }
    static QUndoStack& Stack() { return *Processor().GetUndoStack(); }

    // Observes the model, refreshes it and forgets what was heard.
    void Start() {
        // Attaching comes before the refresh, and the Take() after it discards whatever the
        // refresh announced, so a test hears just what it causes itself.
        spy.SetModel(model);
        model->Refresh();
        spy.Take();
    }

    // The name must reach three places: the fixture's map, which also serves the spy's selection
    // lines, the spy's own table for the other notifications, and the window. Naming an identifier
    // again replaces the old name in the map.
    void Name(const KtID& id, const std::string& name) {
        names[id] = name;
        spy.Name(id, name);
        window.Name(id, name);
    }
    // Null gives "-", and an object nobody named gives "#" and the first eight characters of its
    // identifier, enough to spot a stranger in a Snapshot().
    std::string NameOf(const KtID& id) const {
        if (id.IsNull())
            return "-";
        const auto found = names.find(id);
        return found != names.end() ? found->second : "#" + id.ToStdString().substr(0, 8);
    }

    // The index counts from 0 while the names count from 1: Video(0) is "Video 1".
    project::VideoTrack& Video(int i) { return *sequence->VideoTracks()[std::size_t(i)]; }
    project::AudioTrack& Audio(int i) { return *sequence->AudioTracks()[std::size_t(i)]; }

    // A clip put on a track as a loaded file puts it: on the list, with its track and as an
    // instance of its asset.
    template <typename Clip>
    std::shared_ptr<Clip> Cut(project::AbstractSequenceTrack& track, const project::AssetPtr& asset,
                              const std::string& name, int start, int end) {
        // Works on the lists directly, without a command, so nothing lands on the undo stack.
        auto clip = Clip::Create(asset, sequence);
        clip->SetName(QString::fromStdString(name).toStdWString());
        // Takes the end on the track, not the length: W is given 100 here, is inserted at 50 and
        // so covers [50, 100).
        clip->SetEndFrame(end);
        track.Objects().Insert(clip, start);
        // Inserting alone is not relied on for this. Snapshot() adds " on" and the other track's
        // name wherever a clip's parent differs from the track that lists it.
        clip->SetParentTrackID(track.ID());
        // The asset gets a weak pointer, so it does not keep the clip alive. Snapshot() shows an
        // instance whose clip has gone as "dead".
        asset->AddInstance(project::AssetInstanceWeakPtr(clip));
        Name(clip->ID(), name);
        return clip;
    }
    // A clip that is on no track yet, as an edit makes it.
    template <typename Clip>
    std::shared_ptr<Clip> Loose(const project::AssetPtr& asset, const std::string& name, int length = 10) {
        // Neither a parent track nor an instance of the asset is set, which leaves both to the
        // edit under test.
        auto clip = Clip::Create(asset, sequence);
        clip->SetName(QString::fromStdString(name).toStdWString());
        clip->SetEndFrame(length);
        Name(clip->ID(), name);
        return clip;
    }
    // A movie of its own in the project's assets: 16 x 16 pixels, frames at rateNum / rateDen.
    project::MediaAssetPtr AddMovie(const std::string& name, int frames, int rateNum = 25, int rateDen = 1) {
        // The file is named after the asset, so names must differ within a test or the second
        // movie overwrites the first.
        const QString path = folder.filePath(QString::fromStdString(name) + ".avi");
        mediatest::MovieFixture fixture;
        fixture.container = "avi";
        mediatest::VideoFixture video;
        video.frames = frames;
        video.rateNum = rateNum;
        video.rateDen = rateDen;
        fixture.video = video;
        mediatest::WriteMovie(path.toStdString(), fixture);
        const auto asset = project->Media().CreateMediaAsset(path.toStdWString());
        // Adds the asset to the project but not to the bin, unlike File(), which does both.
        project->Assets().AddAsset(asset);
        Name(asset->ID(), name);
        return asset;
    }
    project::EffectInstancePtr AddEffect(const project::SequenceObjectPtr& clip,
                                         const project::AbstractPluginPtr& plugin, const std::string& name) {
        auto effect = project::EffectInstance::Create(plugin);
        effect->SetName(QString::fromStdString(name).toStdWString());
        // The effect is told its clip as well as being put on the clip's list. Where the two
        // disagree, Snapshot() adds "(of ...)" with the recorded parent.
        effect->SetParent(clip->ID(), clip->ParentSequenceID());
        clip->AddEffect(effect);
        Name(effect->ID(), name);
        return effect;
    }
    // A link is two identifiers, one on each clip, and both must be set; Snapshot() shows each
    // side by itself as "~".
    static void Link(const project::SequenceObjectPtr& a, const project::SequenceObjectPtr& b) {
        a->SetLinkedObjectID(b->ID());
        b->SetLinkedObjectID(a->ID());
    }
    // Either clip may be null, which makes a fade at the other one: Join(nullptr, v, ...) is a
    // fade into V. Both clips get the same transition object, so comparing pointers tells whether
    // two clips share one. The defaults, 10 frames from -5, put half the length on each side. The
    // plug-in is the dissolve, whatever the clips are.
    project::TransitionPtr Join(const project::SequenceObjectPtr& from, const project::SequenceObjectPtr& to,
                                const std::string& name, int length = 10, int relativeStart = -5) {
        auto transition = project::Transition::Create(dissolve);
        transition->SetLength(length);
        transition->SetRelativeStartFrame(relativeStart);
        if (from) {
            transition->SetFromObject(from->ID());
            from->SetOutgoingTransition(transition);
        }
        if (to) {
            transition->SetToObject(to->ID());
            to->SetIncomingTransition(transition);
        }
        Name(transition->ID(), name);
        return transition;
    }

    // Pushes command, then undoes and redoes it twice, checking the document after each step.
    void Cycle(QUndoCommand* command, const std::string& before, const std::string& after) {
        // Takes before on trust at this point, so the caller must have made that Snapshot() ahead
        // of the push.
        Processor().Push(command);
        EXPECT_EQ(Snapshot(), after);
        // The second round catches a command that undoes well once but spoils what it keeps for
        // the next redo.
        for (int i = 0; i < 2; ++i) {
            Processor().Undo();
            EXPECT_EQ(Snapshot(), before);
            Processor().Redo();
            EXPECT_EQ(Snapshot(), after);
        }
    }

    // The undo steps, oldest first; "*" marks the one the next undo takes back.
    QStringList History() const {
        QStringList steps;
        const QUndoStack& stack = Stack();
        // The stack's index is that of the next command to redo, so the step before it is the
        // current one. With three steps and one undone the index is 2 and the second step gets the
        // mark; with all undone, none does.
        for (int i = 0; i < stack.count(); ++i)
            steps << stack.text(i) + (i == stack.index() - 1 ? QStringLiteral(" *") : QString());
        return steps;
    }

    // The sequence as one text: every track in order with its clips (frames, link, transitions,
    // effects with their parents), every transition's ends and frames, every asset's instances.
    std::string Snapshot() const {
        std::string s;
        // Appends one line per track. The first track of the kit gives "Video 1: V[0,50) ~A
        // >T(V->W 10@-5) +B W[50,100) <T(V->W 10@-5)", where "<" marks an incoming and ">" an
        // outgoing transition. T appears on both clips, so an edit that changes one end alone
        // shows up.
        const auto clips = [&](const project::AbstractSequenceTrack& track) {
            s += NameOf(track.ID()) + ":";
            const project::SequenceObjectList& list = track.Objects();
            for (std::uint32_t i = 0; i < list.Count(); ++i) {
                const project::ConstSequenceObjectPtr clip = list[i];
                s += " " + NameOf(clip->ID()) + "[" + std::to_string(clip->StartFrame()) + "," +
                     std::to_string(clip->EndFrame()) + ")";
                // Printed just when it deviates, which keeps the usual line short and makes a
                // stale parent stand out.
                if (clip->ParentTrackID() != track.ID())
                    s += " on " + NameOf(clip->ParentTrackID());
                if (!clip->LinkedObjectID().IsNull())
                    s += " ~" + NameOf(clip->LinkedObjectID());
                for (const auto& t : {clip->IncomingTransition(), clip->OutgoingTransition()})
                    if (t)
                        s += (t == clip->IncomingTransition() ? " <" : " >") + NameOf(t->ID()) + "(" +
                             NameOf(t->FromObject()) + "->" + NameOf(t->ToObject()) + " " +
                             std::to_string(t->Length()) + "@" + std::to_string(t->RelativeStartFrame()) +
                             ")";
                for (const auto& effect : clip->Effects())
                    s += " +" + NameOf(effect->ID()) +
                         (effect->ParentID() == clip->ID() ? "" : "(of " + NameOf(effect->ParentID()) + ")");
            }
            s += "\n";
        };
        for (const project::VideoTrackPtr& track : sequence->VideoTracks())
            clips(*track);
        for (const project::AudioTrackPtr& track : sequence->AudioTracks())
            clips(*track);
        // The order of an asset's instances means nothing: an undo appends the one it brings back.
        for (const project::AssetPtr& asset : project->Assets().All()) {
            // A vector and not a set, so an instance registered twice is listed twice.
            std::vector<std::string> uses;
            asset->Instances().ForEach([&](const project::AssetInstanceWeakPtr& weak) {
                const auto instance = weak.lock();
                uses.push_back(instance ? NameOf(instance->ID()) : std::string("dead"));
            });
            std::sort(uses.begin(), uses.end());
            s += NameOf(asset->ID()) + " uses:";
            for (const std::string& use : uses)
                s += " " + use;
            s += "\n";
        }
        return s;
    }

    std::shared_ptr<common::OxelDocument> document;
    recording::RecordingMainWindow window;
    // Declared before the spy, which refers to it: members are built in this order and destroyed
    // in reverse.
    std::map<KtID, std::string> names;
    Spy spy{names};
    std::vector<std::string> messages;
    // Holds the media files written for the test and removes them when the fixture goes.
    QTemporaryDir folder;

    // The initialisers run before the constructor's body, so the manager and the fakes exist but
    // are blank until BuildPlugins() fills them in.
    std::shared_ptr<project::testsupport::FakePluginManager> plugins =
        std::make_shared<project::testsupport::FakePluginManager>();
    std::shared_ptr<project::testsupport::FakePlugin> blur =
        std::make_shared<project::testsupport::FakePlugin>();
    std::shared_ptr<project::testsupport::FakeAudioPlugin> echo =
        std::make_shared<project::testsupport::FakeAudioPlugin>();
    std::shared_ptr<project::testsupport::FakeVideoTransitionPlugin> dissolve =
        std::make_shared<project::testsupport::FakeVideoTransitionPlugin>();
    std::shared_ptr<project::testsupport::FakeAudioTransitionPlugin> crossfade =
        std::make_shared<project::testsupport::FakeAudioTransitionPlugin>();

    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_HD720_25, 250);
    project::MediaAssetPtr movie;
    // No clip of the kit shows this asset, so its line in Snapshot() ends after "uses:".
    project::MediaAssetPtr tone;
    project::SolidAssetPtr plane;

    project::VisualObjectPtr v;
    project::AudioObjectPtr a;
    project::VisualObjectPtr w;
    project::TransitionPtr t;
    project::EffectInstancePtr b;
    project::EffectInstancePtr e;

    // Stays null until the end of the constructor, so the builders and Cut() cannot use it there.
    SequenceModelPtr model;

private:
    // Each effect gets one float property; the two transitions have a name and a category alone.
    void BuildPlugins() {
        blur->name = L"Blur";
        blur->categoryPath = L"Blur & Sharpen";
        project::testsupport::TestTreeBuilder(*blur->properties, blur->ui)
            .DefineFloat(L"Amount", L"%", "amount", 0, 0.0f, 100.0f, 10.0f, 1);
        echo->name = L"Echo";
        echo->categoryPath = L"Delay";
        project::testsupport::TestTreeBuilder(*echo->properties, echo->ui)
            .DefineFloat(L"Delay", L"ms", "delay", 0, 0.0f, 1000.0f, 100.0f, 0);
        dissolve->name = L"Cross Dissolve";
        dissolve->categoryPath = L"Dissolves";
        crossfade->name = L"Crossfade";
        crossfade->categoryPath = L"Audio Transitions";
        // The braced list needs a single element type, hence the conversions of the four different
        // pointers to the common base.
        for (const project::AbstractPluginPtr& plugin :
             {project::AbstractPluginPtr(blur), project::AbstractPluginPtr(echo),
              project::AbstractPluginPtr(dissolve), project::AbstractPluginPtr(crossfade)})
            plugins->Add(plugin);
    }

    template <typename Asset>
    std::shared_ptr<Asset> File(const std::shared_ptr<Asset>& asset, const std::string& name) {
        project->Assets().AddAsset(asset);
        // The bin is given a weak pointer; the project's asset list is what it was added to first.
        project->Assets().Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(asset));
        Name(asset->ID(), name);
        return asset;
    }

    void BuildAssets() {
        const QString moviePath = folder.filePath("movie.avi");
        mediatest::MovieFixture fixture;
        fixture.container = "avi";
        mediatest::VideoFixture video;
        // Three frames are enough, as Cut() sets the clips' frames itself: V and A are 50 frames
        // long all the same.
        video.frames = 3;
        fixture.video = video;
        mediatest::WriteMovie(moviePath.toStdString(), fixture);
        movie = File(project->Media().CreateMediaAsset(moviePath.toStdWString()), "Movie");
        const QString tonePath = folder.filePath("tone.wav");
        mediatest::WriteWav(tonePath.toStdString());
        tone = File(project->Media().CreateMediaAsset(tonePath.toStdWString()), "Tone");
        plane =
            File(project::SolidAsset::Create(L"Plane", {0.5f, 0.5f, 0.5f, 1.0f}, 64, 48, project::PAR_Square),
                 "Plane");
    }

    // The clips must exist before they are linked, joined or given effects, since those steps
    // store their identifiers. W follows V without a gap, which gives T its cut at frame 50.
    void BuildClips() {
        v = Cut<project::VisualObject>(Video(0), movie, "V", 0, 50);
        a = Cut<project::AudioObject>(Audio(0), movie, "A", 0, 50);
        Link(v, a);
        w = Cut<project::VisualObject>(Video(0), plane, "W", 50, 100);
        t = Join(v, w, "T");
        b = AddEffect(v, blur, "B");
        e = AddEffect(a, echo, "E");
    }
};

} // namespace seqtest

// Project files whose identifiers or references are damaged (an edit by hand, two projects merged)
// open through the real reader with a notice that names each repair, and the models the panels
// read are built over them without an exception: the media bin with a model of every composite
// shot, the sequence with its timeline's items. The project saved again is the damaged file but
// for what the notice names, and it opens again with nothing left to repair.

#include "MainWindowFixture.h"
#include "ProgramPlugins.h"

#include <common/application/ProjectFile.h>
#include <common/timeline/TimelineConversions.h>
#include <composition/CompositionModel.h>
#include <media/MediaModel.h>
#include <sequence/SequenceModel.h>
#include <sequence/TimelineGpxView.h>

#include <project/AbstractPlugin.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/ImageAsset.h>
#include <project/Mask.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/Transition.h>
#include <project/VisualObject.h>

#include <TestMedia.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

using namespace oxel;
using namespace oxel::ui;
using kcore::KtID;

namespace {

// Gives the spelling under which names files an object. The damages search the saved bytes for
// this same text, so it has to match how the writer spells an identifier, or a replace would find
// nothing.
QString IdText(const KtID& id) {
    return QString::fromStdString(id.ToStdString());
}

// The usual spelling of an identifier is 32 hex digits and four hyphens, 36 characters together.
// The digits themselves are not checked, so another text of that length with four hyphens would be
// taken for one too.
bool LooksLikeId(const QString& text) {
    return text.size() == 36 && text.count(QLatin1Char('-')) == 4;
}

// The name an object of the document goes by in the file: its "Name" child, a layer's in its base.
QString ElementName(const QDomElement& element) {
    // A layer keeps its name inside its LayerBase child. Were the base to answer to it as well,
    // one layer would show up twice in a path, as AssetLayer(L1)/LayerBase(L1) instead of
    // AssetLayer(L1)/LayerBase.
    if (element.tagName() == QLatin1String("LayerBase"))
        return QString();
    // The element's own Name child comes first, and the LayerBase is looked into only where there
    // is none. An element with neither gets an empty name. Transitions are such elements, which is
    // why the cases reach them through the clip that holds them.
    QDomElement name = element.firstChildElement(QStringLiteral("Name"));
    if (name.isNull())
        name =
            element.firstChildElement(QStringLiteral("LayerBase")).firstChildElement(QStringLiteral("Name"));
    return name.isNull() ? QString() : name.text();
}

// The first element at or below from, in document order, that goes by that name.
QDomElement Named(const QDomElement& from, const QString& name) {
    if (ElementName(from) == name)
        return from;
    // Goes depth first, so a parent is found before its descendants and an earlier branch before a
    // later one. The null element returned at the end means that nothing below carries the name.
    for (QDomElement child = from.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        if (const QDomElement found = Named(child, name); !found.isNull())
            return found;
    return QDomElement();
}

// What differs between two "Project" elements, one line for each difference: an element's path
// ("EditorSequence/Video/VideoTrack(Video 1)/Objects/VisualObject(B)/ID", objects named by their
// names), a text or an attribute that changed ("path: before -> after", identifiers shown by the
// names of the objects that held them, "new" for one the file did not hold), or an element there
// only before ("-path") or only after ("+path"). The order of an asset's users and of a folder's
// entries means nothing.
class ProjectDiff {
public:
    // The map is kept by reference and not copied, so it must outlive the diff. Names added after
    // construction are seen as well.
    explicit ProjectDiff(const std::map<QString, QString>& names) : m_names(names) {}

    QStringList Between(const QDomElement& before, const QDomElement& after) {
        // Dropping the lines of the last run lets one diff serve case after case. The sort at the
        // end makes the result independent of the walk, so an expected list sorted the same way
        // can be compared as one text.
        m_lines.clear();
        Compare(before, after, QString());
        m_lines.sort();
        return m_lines;
    }

private:
    QString Shown(const QString& text) const {
        // Plain text is cut at 40 characters to keep a line readable. An identifier the map does
        // not know becomes "new", whichever it is, so a line tells that a fresh identifier was
        // given but not that two fresh ones are equal.
        if (!LooksLikeId(text))
            return text.left(40);
        const auto found = m_names.find(text);
        return found != m_names.end() ? found->second : QStringLiteral("new");
    }

    QString Step(const QDomElement& element, int index, int count) const {
        QString step = element.tagName();
        // The name goes first because the tag Instance has two uses. An effect is an Instance with
        // a Name child and shows as Instance(Glow), while an entry in an asset's list of users has
        // no name and falls through to its ID attribute below.
        if (const QString name = ElementName(element); !name.isEmpty())
            return step + QLatin1Char('(') + name + QLatin1Char(')');
        // An asset's users and the bin's entries by what they name.
        if (element.tagName() == QLatin1String("Instance"))
            return step + QLatin1Char('(') + Shown(element.attribute(QStringLiteral("ID"))) +
                   QLatin1Char(')');
        // Under Assets an ID element is an entry of a bin folder. Elsewhere it is an object's own
        // identifier and keeps the bare step "ID", so the parent has to be looked at.
        if (element.tagName() == QLatin1String("ID") &&
            element.parentNode().nodeName() == QLatin1String("Assets"))
            return step + QLatin1Char('(') + Shown(element.text()) + QLatin1Char(')');
        // Nameless elements are told apart by their place, counted from one. A count of 0 or 1
        // leaves the number off, and the keyed pairing in Compare passes 0 because it numbers
        // repeated steps itself.
        return count > 1 ? step + QStringLiteral("[%1]").arg(index + 1) : step;
    }

    std::vector<QDomElement> Children(const QDomElement& parent, const QString& tag) const {
        // Takes direct children only, in document order. Compare relies on that order when it
        // pairs equally long lists by position.
        std::vector<QDomElement> children;
        for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
            children.push_back(e);
        return children;
    }

    void Compare(const QDomElement& before, const QDomElement& after, const QString& path) {
        // The attributes of both sides are gathered, so one present on a single side is compared
        // too. A missing attribute reads as an empty text, hence missing and empty count as equal.
        QStringList attributes;
        for (const QDomElement& e : {before, after})
            for (int i = 0; i < e.attributes().count(); ++i)
                attributes << e.attributes().item(i).nodeName();
        attributes.removeDuplicates();
        for (const QString& name : attributes)
            if (before.attribute(name) != after.attribute(name))
                m_lines << QStringLiteral("%1@%2: %3 -> %4")
                               .arg(path, name, Shown(before.attribute(name)), Shown(after.attribute(name)));
        // Text is compared only where neither side has child elements. If just one side has them,
        // the walk goes on and reports each of those children as added or removed, and the text
        // between child elements is not looked at.
        if (before.firstChildElement().isNull() && after.firstChildElement().isNull()) {
            if (before.text() != after.text())
                m_lines
                    << QStringLiteral("%1: %2 -> %3").arg(path, Shown(before.text()), Shown(after.text()));
            return;
        }
        // The tags of both sides are joined so that a tag found only before or only after still
        // gets its turn. Its list on the other side is then empty, and the keyed pairing writes a
        // "-" or "+" line for each element.
        QStringList tags;
        for (const QDomElement& e : {before, after})
            for (QDomElement child = e.firstChildElement(); !child.isNull();
                 child = child.nextSiblingElement())
                tags << child.tagName();
        tags.removeDuplicates();
        const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('/');
        for (const QString& tag : tags) {
            const std::vector<QDomElement> was = Children(before, tag);
            const std::vector<QDomElement> is = Children(after, tag);
            // An asset's users and the bin's entries are paired by what they name.
            const bool named = tag == QLatin1String("Instance") ||
                               (tag == QLatin1String("ID") && before.tagName() == QLatin1String("Assets"));
            // Lists of equal length are paired by position. With the second mask given the first
            // one's identifier, two masks stand on both sides, and the pair shows as
            // Mask(Door)/ID: Window -> new. Users and bin entries are left out of this, since a
            // mere change in their order would then read as a change of content.
            if (was.size() == is.size() && !named) {
                for (std::size_t i = 0; i < was.size(); ++i)
                    Compare(was[i], is[i], prefix + Step(was[i], int(i), int(was.size())));
                continue;
            }
            // Else by the steps their paths take, the second of one step counted as such.
            const auto keyed = [&](const std::vector<QDomElement>& elements) {
                // Maps each element to a step that is unique in its list. Step gets a count of 0
                // here, so its own numbering stays off and a nameless element is keyed by its tag
                // alone.
                std::map<QString, QDomElement> steps;
                for (std::size_t i = 0; i < elements.size(); ++i) {
                    const QString step = Step(elements[i], int(i), 0);
                    // A step already taken gets the first free number from 2 up. Two bin entries
                    // that both name Alpha become ID(Alpha) and ID(Alpha)[2], and when one of them
                    // is given a new identifier the lines are "-ID(Alpha)[2]" and "+ID(new)".
                    QString key = step;
                    for (int n = 2; steps.count(key); ++n)
                        key = step + QStringLiteral("[%1]").arg(n);
                    steps[key] = elements[i];
                }
                return steps;
            };
            const std::map<QString, QDomElement> left = keyed(was), right = keyed(is);
            // A step found on both sides is the same element and is compared further down. One
            // found only before gives a single "-" line for its whole subtree, so a removed clip
            // does not list its effects and transitions as well.
            for (const auto& [step, element] : left)
                if (const auto other = right.find(step); other != right.end())
                    Compare(element, other->second, prefix + step);
                else
                    m_lines << QStringLiteral("-") + prefix + step;
            // Steps found on both sides were compared in the loop above, so only those missing on
            // the left are left to report here.
            for (const auto& [step, element] : right)
                if (!left.count(step))
                    m_lines << QStringLiteral("+") + prefix + step;
        }
    }

    const std::map<QString, QString>& m_names;
    QStringList m_lines;
};

// Each test starts from a freshly built project that touches many kinds of reference the file can
// hold: asset to user, clip to track, clip to clip, layer to parent, and effect, mask and
// transition to holder. It is kept as the bytes of its file, and the tests damage copies of those
// bytes.
class ProjectFileRepairsTest : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        apptest::MainWindowFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        // The plug-in manager in place is remembered before it is replaced, so that TearDown can
        // put it back for whatever uses the document next.
        previousPlugins = document->GetPluginManager();
        plugins = viewertest::ProgramPlugins(document);
        document->SetPluginManager(plugins);
        project::AbstractPluginPtr blur, dissolve;
        for (const project::AbstractPluginPtr& plugin : plugins->Plugins()) {
            if (plugin->Name() == L"Blur")
                blur = plugin;
            if (plugin->Name() == L"Cross Dissolve")
                dissolve = plugin;
        }
        // The effects and transitions below are made from these two plug-ins, so a build without
        // the modules stops here with a clear message.
        ASSERT_TRUE(blur && dissolve) << "the Blur and Cross Dissolve modules are built beside the program";
        BuildProject(blur, dissolve);
        // The project goes through the program's own writer, so that the damages start from a file
        // in the form the reader expects and not from hand-written XML.
        ASSERT_EQ(common::WriteProjectFile(Path("good.lvjp"), built, {}, {}, {}, "2"), common::ProjectFileOk);
        QFile file(Path("good.lvjp"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // This copy stays unchanged. Each case damages a copy of its own, so one case's damage
        // cannot reach the next.
        valid = file.readAll();
    }
    void TearDown() override {
        // A check that stops BuildModels half way leaves the opened project in the document, so it
        // is taken out here too, before the plug-in manager is changed back.
        document->SetProject(nullptr);
        document->SetPluginManager(previousPlugins);
        apptest::MainWindowFixture::TearDown();
    }

    QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // Files an object under its identifier. The names have to be unique, because Id looks up the
    // other way round and returns the first match it meets.
    void Name(const KtID& id, const QString& name) { names[IdText(id)] = name; }
    // A misspelt name in a case is reported as a failure by name, and not only by some later
    // mismatch in the file.
    QString Id(const QString& name) const {
        for (const auto& [id, named] : names)
            if (named == name)
                return id;
        ADD_FAILURE() << "no object named " << name.toStdString();
        return QString();
    }

    // Two clips on "Video 1" joined by a dissolve, one with an effect, the first linked to the sound
    // on "Audio 1"; a still on "Video 2" with an effect and a fade out; the composite shot "Alpha"
    // of a still layer with an effect and two masks and a movie layer parented to it, shown by the
    // second clip; the shot "Beta" of two more still layers, the second parented to the first; a
    // plane; the still filed in a folder with a folder of its own.
    void BuildProject(const project::AbstractPluginPtr& blur, const project::AbstractPluginPtr& dissolve) {
        // The movie is written before the media asset is made from its path further down. It has a
        // picture stream, and the project uses it both for a video clip and for an audio clip.
        mediatest::MovieFixture movieFile;
        movieFile.container = "avi";
        movieFile.video = mediatest::VideoFixture{};
        mediatest::WriteMovie(Path("clip.avi").toStdString(), movieFile);
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        ASSERT_TRUE(picture.save(Path("still.png"), "png"));

        built = project::Project::Create(plugins);
        const auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, 100);
        sequence->Settings().SetWidth(640);
        sequence->Settings().SetHeight(360);
        built->SetSequence(sequence);
        Name(sequence->ID(), "Editor");
        project::AssetList& assets = built->Assets();
        project::BinFolder& root = assets.Bin();
        Name(root.ID(), "Root");
        // The movie is made by the project's media manager, while the other assets are created
        // directly. All five are then put in the asset list by the loop below.
        const auto movie = built->Media().CreateMediaAsset(Path("clip.avi").toStdWString());
        const auto still = project::ImageAsset::Create(Path("still.png").toStdWString());
        const auto plane =
            project::SolidAsset::Create(L"Plane", {0.5f, 0.25f, 1.0f, 1.0f}, 16, 9, project::PAR_Square);
        const auto alpha =
            project::CompositionAsset::Create(L"Alpha", project::AudioVideoSettings::Preset_None, 50);
        const auto beta =
            project::CompositionAsset::Create(L"Beta", project::AudioVideoSettings::Preset_None, 50);
        for (const project::AssetPtr& asset :
             {project::AssetPtr(movie), project::AssetPtr(still), project::AssetPtr(plane),
              project::AssetPtr(alpha), project::AssetPtr(beta)}) {
            assets.AddAsset(asset);
            Name(asset->ID(), QString::fromStdWString(asset->Name()));
        }
        // The still is left out of the root on purpose: it is filed in the folder Stills below,
        // which gives the file an asset inside a subfolder.
        for (const project::AssetPtr& asset : {project::AssetPtr(movie), project::AssetPtr(plane),
                                               project::AssetPtr(alpha), project::AssetPtr(beta)})
            root.AddAsset(std::weak_ptr<project::AbstractAsset>(asset));
        const auto stills = project::BinFolder::Create(L"Stills");
        const auto old = project::BinFolder::Create(L"Old");
        // A folder's place is held twice, as the parent's identifier in the child and as an entry
        // in the parent's list. Both are set here, for otherwise the undamaged file would already
        // disagree with itself.
        stills->SetParentFolderID(root.ID());
        root.AddFolder(stills);
        old->SetParentFolderID(stills->ID());
        stills->AddFolder(old);
        stills->AddAsset(std::weak_ptr<project::AbstractAsset>(still));
        still->SetParentFolderID(stills->ID());
        Name(stills->ID(), "Stills");
        Name(old->ID(), "Old");

        for (const auto& shot : {alpha, beta}) {
            shot->Settings().SetWidth(640);
            shot->Settings().SetHeight(360);
        }
        // Adds a layer to a shot with its links in both directions: the layer knows its shot and
        // the shot lists the layer, and the asset lists the layer among its users. Those user
        // entries are the Instance elements that the expected changes name.
        const auto layer = [&](const project::CompositionAssetPtr& shot, const project::AssetPtr& asset,
                               const wchar_t* name) {
            const auto made = project::AssetLayer::Create(asset);
            made->SetName(name);
            made->SetParentComposition(shot);
            shot->AddLayer(made);
            asset->AddInstance(made);
            Name(made->ID(), QString::fromStdWString(name));
            return made;
        };
        // The effect carries two references, to the clip or layer that holds it and to the
        // timeline it sits on, which is the shot or the sequence. They are ParentID and
        // ParentTimelineID in the file. The caller still has to add the effect to its holder.
        const auto effect = [&](const wchar_t* name, const KtID& holder, const KtID& timeline) {
            const auto made = project::EffectInstance::Create(blur);
            made->SetName(name);
            made->SetParent(holder, timeline);
            Name(made->ID(), QString::fromStdWString(name));
            return made;
        };
        const auto l1 = layer(alpha, still, L"L1");
        l1->AddEffect(effect(L"Soften", l1->ID(), alpha->ID()));
        for (const wchar_t* name : {L"Window", L"Door"}) {
            const auto mask = project::Mask::Create(name);
            mask->SetParentLayerID(l1->ID());
            l1->AddMask(mask);
            Name(mask->ID(), QString::fromStdWString(name));
        }
        // L2 hangs on L1 by its identifier, and both are layers of Alpha. The same is done in Beta
        // with L4 and L3, so that doubling L3 with L1 shows whether L4 stays with the parent in
        // its own shot.
        layer(alpha, movie, L"L2")->SetParentLayer(l1->ID());
        const auto l3 = layer(beta, still, L"L3");
        layer(beta, still, L"L4")->SetParentLayer(l3->ID());

        // A new sequence already has a first video and a first audio track, so only the second
        // video track is made here.
        project::VideoTrack& v1 = *sequence->VideoTracks()[0];
        const auto v2 = project::VideoTrack::Create(sequence, L"Video 2");
        sequence->AddVideoTrack(v2);
        project::AudioTrack& a1 = *sequence->AudioTracks()[0];
        Name(v1.ID(), "Video 1");
        Name(v2->ID(), "Video 2");
        Name(a1.ID(), "Audio 1");
        // Puts a clip on a track and fills in the references around it: the track's identifier in
        // the clip, and the clip in the user list of its asset. It is generic because video and
        // audio tracks and their clips are different types.
        const auto cut = [&](auto& track, auto clip, const wchar_t* name, int start, int end) {
            clip->SetName(name);
            clip->SetEndFrame(end);
            track.Objects().Insert(clip, start);
            clip->SetParentTrackID(track.ID());
            // The clip finds its asset through the project's asset list, so the assets must have
            // been added to that list before any clip is cut.
            clip->Asset(assets)->AddInstance(project::AssetInstanceWeakPtr(clip));
            Name(clip->ID(), QString::fromStdWString(name));
            return clip;
        };
        const auto a = cut(v1, project::VisualObject::Create(movie, sequence), L"A", 0, 10);
        const auto b = cut(v1, project::VisualObject::Create(alpha, sequence), L"B", 10, 20);
        const auto c = cut(*v2, project::VisualObject::Create(still, sequence), L"C", 0, 10);
        const auto d = cut(a1, project::AudioObject::Create(movie, sequence), L"D", 0, 10);
        a->AddEffect(effect(L"Sharpen", a->ID(), sequence->ID()));
        c->AddEffect(effect(L"Glow", c->ID(), sequence->ID()));
        // The link between picture and sound is a pair of references, one in each clip. Damaging
        // only D's makes a link that leads nowhere from one side.
        a->SetLinkedObjectID(d->ID());
        d->SetLinkedObjectID(a->ID());
        // Makes one transition and hands the same object to both clips, as the outgoing one of the
        // first and the incoming one of the second. Either end may be null.
        const auto join = [&](const project::SequenceObjectPtr& from, const project::SequenceObjectPtr& to,
                              const char* name) {
            const auto transition = project::Transition::Create(dissolve);
            transition->SetLength(4);
            transition->SetRelativeStartFrame(-2);
            if (from) {
                transition->SetFromObject(from->ID());
                std::static_pointer_cast<project::BasicSequenceObject>(from)->SetOutgoingTransition(
                    transition);
            }
            if (to) {
                transition->SetToObject(to->ID());
                std::static_pointer_cast<project::BasicSequenceObject>(to)->SetIncomingTransition(transition);
            }
            Name(transition->ID(), name);
        };
        join(a, b, "T");
        // With no clip to lead to, the end of the fade stays at the null identifier, which is what
        // the expected change "lost -> null" goes back to.
        join(c, nullptr, "Fade");
        // The empty identifier gets a name as well, so that the diff prints "null" instead of
        // "new" and a case can ask for its text through Id.
        Name(KtID(), "null");
    }

    // The result of one reading: the code, the project, the error text and the notice of the
    // repairs. The code starts at -1 and is overwritten by the reader.
    struct Opened {
        int code = -1;
        project::ProjectPtr project;
        QString error, notice;
    };
    Opened Open(const QString& path) {
        Opened opened;
        // The reader also hands back these four texts, which this test has no use for.
        QString screen, shots, effects, exportScreen;
        opened.code = common::ReadProjectFile(nullptr, path, opened.project, screen, shots, effects,
                                              exportScreen, plugins, opened.error, &opened.notice);
        return opened;
    }

    // Builds the models the panels read over the open project, as the media panel, the shots'
    // timelines and the editor timeline build them, and checks that each serves every object.
    void BuildModels(const project::ProjectPtr& opened) {
        // The models are given only the document, so the project has to be in it before any of
        // them is built.
        document->SetProject(opened);
        const auto mediaModel = std::make_shared<media::MediaModel>(document);
        ASSERT_NO_THROW(mediaModel->Populate());
        for (const project::AssetPtr& asset : opened->Assets().All()) {
            // Compares the object itself and not its content. If two assets shared an identifier,
            // looking up either would give one and the same asset, and the check would fail for
            // the other.
            EXPECT_EQ(mediaModel->FindAsset(asset->ID()), asset);
            const auto shot = std::dynamic_pointer_cast<project::CompositionAsset>(asset);
            if (!shot)
                continue;
            // The shot's model comes from the media model and is not made here, which also checks
            // that Populate provided one for each composite shot.
            const auto shotModel = mediaModel->FindCompositionModel(shot->ID());
            ASSERT_NE(shotModel, nullptr);
            ASSERT_NO_THROW(shotModel->Initialize());
            for (const project::LayerPtr& layer : shot->Layers()) {
                EXPECT_EQ(shotModel->GetLayer(layer->ID()), layer);
                if (const auto shows = std::dynamic_pointer_cast<project::AssetLayer>(layer)) {
                    for (const project::EffectInstancePtr& effect : shows->Effects())
                        EXPECT_EQ(shotModel->GetEffectInstance(effect->ID()), effect);
                    for (const project::MaskPtr& mask : shows->Masks())
                        EXPECT_EQ(shotModel->GetMask(mask->ID()), mask);
                }
            }
        }
        // Parent of both views. It is declared before them and therefore destroyed after them, so
        // each view has left its parent by then and is not deleted a second time.
        QWidget panel;
        sequence::TimelineGpxView video(sequence::TimelineGpxView::VideoView, document, &panel);
        sequence::TimelineGpxView audio(sequence::TimelineGpxView::AudioView, document, &panel);
        // Each view is told of the other, since video and audio are two halves of one timeline
        // over a single model.
        video.SetPartnerView(&audio);
        audio.SetPartnerView(&video);
        const auto sequenceModel = std::make_shared<sequence::SequenceModel>(document);
        // The list names the kinds of data this view follows. The audio view below gets the audio
        // counterparts, and both follow the sequence and the transitions.
        video.SetModel(sequenceModel,
                       {common::DataTypeSequence, common::DataTypeVideoTrack, common::DataTypeVisualObject,
                        common::DataTypeVisualEffect, common::DataTypeTransition});
        audio.SetModel(sequenceModel,
                       {common::DataTypeSequence, common::DataTypeAudioTrack, common::DataTypeAudioObject,
                        common::DataTypeAudioEffect, common::DataTypeTransition});
        // Comes after both views have the model, because the checks below look for the items that
        // the views hold for its content.
        EXPECT_NO_THROW(sequenceModel->Refresh());
        // The items carry the identifier of what they show as item data, so the search goes by
        // that and needs to know nothing of the item classes.
        const auto shown = [](const sequence::TimelineGpxView& view, const KtID& id) {
            for (const QGraphicsItem* item : view.scene()->items())
                if (item->data(common::kItemIdDataKey).value<KtID>() == id)
                    return true;
            return false;
        };
        // Runs over the tracks of one kind and checks each clip in the model and in the view that
        // belongs to that kind, then the clip's effects and transitions in the model.
        const auto clips = [&](const auto& tracks, const sequence::TimelineGpxView& view) {
            for (const auto& track : tracks)
                track->Objects().ForEach([&](const project::SequenceObjectPtr& clip) {
                    EXPECT_EQ(sequenceModel->GetSequenceObject(clip->ID()), clip);
                    EXPECT_TRUE(shown(view, clip->ID()))
                        << QString::fromStdWString(clip->Name()).toStdString();
                    for (const project::EffectInstancePtr& effect : clip->Effects())
                        EXPECT_EQ(sequenceModel->GetEffect(effect->ID()), effect);
                    // A dissolve is met twice, once at each of its clips, and must be the same
                    // object in the model both times. A clip may have neither transition, so null
                    // is skipped.
                    for (const auto& transition : {clip->IncomingTransition(), clip->OutgoingTransition()}) {
                        if (transition) {
                            EXPECT_EQ(sequenceModel->GetTransition(transition->ID()), transition);
                        }
                    }
                });
        };
        clips(opened->Sequence()->VideoTracks(), video);
        clips(opened->Sequence()->AudioTracks(), audio);
        // The views let go of the model before the document drops the project, so that they are no
        // longer attached to it when the project goes.
        video.SetModel(nullptr);
        audio.SetModel(nullptr);
        document->SetProject(nullptr);
    }

    // The document belongs to the caller because the returned element is only a handle into its
    // tree, which must live while the two elements are compared. Anything in the file outside the
    // Project element is left out of the comparison.
    static QDomElement ProjectElement(QDomDocument& holder, const QByteArray& bytes) {
        holder.setContent(bytes);
        return holder.documentElement().firstChildElement(QStringLiteral("Project"));
    }

    QTemporaryDir folder;
    std::shared_ptr<project::AbstractPluginManager> previousPlugins;
    // The reader is given this same manager, so the effects and transitions of an opened file find
    // the plug-ins they were built with.
    std::shared_ptr<project::AbstractPluginManager> plugins;
    project::ProjectPtr built;
    std::map<QString, QString> names;
    // The bytes of good.lvjp, from which each case starts.
    QByteArray valid;
};

TEST_F(ProjectFileRepairsTest, EachDoubledOrDanglingReferenceIsRepairedAndNamedAndNothingElseChanges) {
    // A lost identifier: one the file holds nowhere else.
    const QString lost = IdText(KtID::Generate());
    // Gives the identifier a name, so that a change away from it prints as "lost" and not as
    // "new".
    names[lost] = "lost";
    // One identifier used twice is the second object taking the first one's everywhere.
    const auto doubled = [&](const char* second, const char* first) {
        // Works on the raw bytes, so that the references to the second object change along with
        // its own identifier. With Beta given Alpha's, the CompID of L3 and L4 says Alpha too, and
        // the expected changes ask for them to follow Beta to its new identifier while clip B
        // stays with Alpha.
        return [=, this](QByteArray& bytes) { bytes.replace(Id(second).toLatin1(), Id(first).toLatin1()); };
    };
    // The text of the first element of that tag inside the object of that name, replaced.
    const auto field = [&](const char* name, const char* tag, const QString& to) {
        return [=](QByteArray& bytes) {
            // The tag is searched at any depth below the named object, and the first in document
            // order is taken. That is how "C" with ToObjectID reaches the fade inside the clip,
            // although a transition has no name of its own to search by.
            QDomDocument document;
            document.setContent(bytes);
            QDomElement found =
                Named(document.documentElement(), name).elementsByTagName(tag).at(0).toElement();
            // Replaces the element's text node, so the element must already have one. A reference
            // to nothing has it too, because the null identifier is written out as text.
            found.replaceChild(document.createTextNode(to), found.firstChild());
            // Writing the document out again may change its layout. That does no harm, since the
            // diff compares parsed elements, attributes and texts.
            bytes = document.toByteArray(1);
        };
    };
    // Damages one after the other.
    const auto both = [](std::function<void(QByteArray&)> first, std::function<void(QByteArray&)> second) {
        // The second damage reads what the first one wrote. Both functions are captured by value,
        // so the pair can be kept in the table after the arguments are gone.
        return [=](QByteArray& bytes) {
            first(bytes);
            second(bytes);
        };
    };
    // A copy of the clip B after it on its track, as "E", with the reference to the dissolve it
    // begins with.
    const QString copy = IdText(KtID::Generate());
    names[copy] = "E";
    // B has no effects, so the copy brings no second doubled identifier with it, and the shared
    // dissolve is the only thing the notice has to name. The copy is not entered among Alpha's
    // users, and the expected changes show that it is there after opening.
    const auto copyOfB = [&](QByteArray& bytes) {
        QDomDocument document;
        document.setContent(bytes);
        const QDomElement b = Named(document.documentElement(), "B");
        QDomElement e = b.cloneNode().toElement();
        // Only direct children are changed, so the elements nested in the copy keep their content.
        // Frames 20 to 30 put E right behind B.
        for (const auto& [tag, text] :
             {std::pair{"ID", copy}, std::pair{"Name", QString("E")}, std::pair{"StartFrame", QString("20")},
              std::pair{"EndFrame", QString("30")}}) {
            QDomElement found = e.firstChildElement(tag);
            found.replaceChild(document.createTextNode(text), found.firstChild());
        }
        b.parentNode().appendChild(e);
        bytes = document.toByteArray(1);
    };
    const QString rest = "Save the project to keep the repairs in its file.";
    // One damage and what must come of it. The notice lines are compared in the order given, while
    // the changes are sorted first and may stand in any order. The changes are counted from the
    // damaged file to the saved one, not from the undamaged file.
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        QStringList notice;
        QStringList changes;
    };
    // These beginnings of paths and ends of sentences are shared by the cases. This one stops
    // before the shot's name, so that a case adds "(Alpha)" or "(Beta)" itself.
    const QString shot = "AssetList/Assets/CompositionAsset";
    const QString still = "AssetList/Assets/ImageAsset(still.png)/Instances/";
    const QString video1 = "EditorSequence(Editor)/Video/VideoTrack(Video 1)";
    const QString video2 = "EditorSequence(Editor)/Video/VideoTrack(Video 2)";
    const QString shared = "had the identifier of another item; it has one of its own now.";
    const QString missing = "showed an item the project does not hold; it was taken out.";
    const QString holder = "named another item as its holder; it names its own now.";
    // The rule behind the doubled cases is that the first object keeps the identifier and the
    // later one gets a new one. References that sit inside the later object or its shot follow it,
    // while others stay with the first. A dangling reference is set to its holder where the
    // nesting tells it, or cleared, and an object whose asset is lost is taken out with its entry
    // among the asset's users.
    const std::vector<Case> cases = {
        {"two composite shots",
         doubled("Beta", "Alpha"),
         {"The composite shot 'Beta' " + shared},
         {"+AssetList/BinFolder(Root)/Assets/ID(new)", "-AssetList/BinFolder(Root)/Assets/ID(Alpha)[2]",
          shot + "(Beta)/ID: Alpha -> new",
          shot + "(Beta)/Layers/AssetLayer(L3)/LayerBase/CompID: Alpha -> new",
          shot + "(Beta)/Layers/AssetLayer(L4)/LayerBase/CompID: Alpha -> new",
          still + "Instance(L3)@CompID: Alpha -> new", still + "Instance(L4)@CompID: Alpha -> new"}},
        {"a plane and a movie",
         doubled("Plane", "clip.avi"),
         {"The plane 'Plane' " + shared},
         {"+AssetList/BinFolder(Root)/Assets/ID(new)", "-AssetList/BinFolder(Root)/Assets/ID(clip.avi)[2]",
          "AssetList/Assets/SolidAsset(Plane)/ID: clip.avi -> new"}},
        {"the null identifier of two composite shots",
         [&](QByteArray& bytes) {
             // Both shots lose their identifier, and with it what refers to them. Layers and
             // effects get the right shot back from where they stand in the file. Clip B only has
             // its reference to say what it showed, so it is removed, and A's dissolve into it
             // goes too.
             for (const char* name : {"Alpha", "Beta"})
                 bytes.replace(Id(name).toLatin1(), Id("null").toLatin1());
         },
         {"The composite shot 'Alpha' had no identifier; it has one now.",
          "The composite shot 'Beta' had no identifier; it has one now.",
          "The clip 'B' on the track 'Video 1' " + missing},
         {"+AssetList/BinFolder(Root)/Assets/ID(new)", "+AssetList/BinFolder(Root)/Assets/ID(new)[2]",
          "-" + shot + "(Alpha)/Instances/Instance(B)", "-AssetList/BinFolder(Root)/Assets/ID(null)",
          "-AssetList/BinFolder(Root)/Assets/ID(null)[2]", "-" + video1 + "/Objects/VisualObject(A)/OutTrans",
          "-" + video1 + "/Objects/VisualObject(B)", shot + "(Alpha)/ID: null -> new",
          shot + "(Alpha)/Layers/AssetLayer(L1)/Effects/Instance(Soften)/ParentTimelineID: null -> new",
          shot + "(Alpha)/Layers/AssetLayer(L1)/LayerBase/CompID: null -> new",
          shot + "(Alpha)/Layers/AssetLayer(L2)/LayerBase/CompID: null -> new",
          shot + "(Beta)/ID: null -> new",
          shot + "(Beta)/Layers/AssetLayer(L3)/LayerBase/CompID: null -> new",
          shot + "(Beta)/Layers/AssetLayer(L4)/LayerBase/CompID: null -> new",
          still + "Instance(L1)@CompID: null -> new", still + "Instance(L3)@CompID: null -> new",
          still + "Instance(L4)@CompID: null -> new",
          "AssetList/Assets/MediaAsset(clip.avi)/Instances/Instance(L2)@CompID: null -> new"}},
        {"two clips",
         doubled("B", "A"),
         {"The clip 'B' on the track 'Video 1' " + shared},
         {"+" + shot + "(Alpha)/Instances/Instance(new)", "-" + shot + "(Alpha)/Instances/Instance(A)",
          video1 + "/Objects/VisualObject(A)/OutTrans/Transition/ToObjectID: A -> new",
          video1 + "/Objects/VisualObject(B)/ID: A -> new"}},
        {"two effects",
         doubled("Glow", "Sharpen"),
         {"The effect 'Glow' of 'C' " + shared},
         {video2 + "/Objects/VisualObject(C)/Effects/Instance(Glow)/ID: Sharpen -> new"}},
        {"a clip with its asset's identifier",
         doubled("C", "still.png"),
         {"The clip 'C' on the track 'Video 2' " + shared},
         {"+" + still + "Instance(new)", "-" + still + "Instance(still.png)",
          video2 + "/Objects/VisualObject(C)/Effects/Instance(Glow)/ParentID: still.png -> new",
          video2 + "/Objects/VisualObject(C)/ID: still.png -> new",
          video2 + "/Objects/VisualObject(C)/OutTrans/Transition/FromObjectID: still.png -> new"}},
        {"the video track with the sequence's identifier",
         doubled("Video 1", "Editor"),
         {"The track 'Video 1' " + shared},
         {video1 + "/ID: Editor -> new", video1 + "/Objects/VisualObject(A)/ParentTrackID: Editor -> new",
          video1 + "/Objects/VisualObject(B)/ParentTrackID: Editor -> new"}},
        {"two layers",
         doubled("L3", "L1"),
         {"The layer 'L3' of the composite shot 'Beta' " + shared},
         {"+" + still + "Instance(new)", "-" + still + "Instance(L1)[2]",
          shot + "(Beta)/Layers/AssetLayer(L3)/LayerBase/ID: L1 -> new",
          shot + "(Beta)/Layers/AssetLayer(L4)/LayerBase/ParentLayerID: L1 -> new"}},
        {"two masks",
         doubled("Door", "Window"),
         {"The mask 'Door' of the layer 'L1' " + shared},
         {shot + "(Alpha)/Layers/AssetLayer(L1)/Masks/Mask(Door)/ID: Window -> new"}},
        {"two transitions",
         doubled("Fade", "T"),
         {"The transition 'Cross Dissolve' of the clip 'C' " + shared},
         {video2 + "/Objects/VisualObject(C)/OutTrans/Transition/ID: T -> new"}},
        {"two bin folders",
         doubled("Old", "Stills"),
         {"The bin folder 'Old' " + shared},
         {"AssetList/BinFolder(Root)/SubFolders/BinFolder(Stills)/SubFolders/BinFolder(Old)/ID: Stills -> "
          "new"}},
        {"an asset filed twice",
         [&](QByteArray& bytes) {
             QDomDocument document;
             document.setContent(bytes);
             // Stills lists one asset, and its entry is copied beside itself. The second entry has
             // the same step as the first, so its removal shows as ID(still.png)[2].
             QDomElement entries = Named(document.documentElement(), "Stills").firstChildElement("Assets");
             entries.appendChild(entries.firstChildElement("ID").cloneNode());
             bytes = document.toByteArray(1);
         },
         {"The picture 'still.png' was filed in the bin more than once; it is filed once now."},
         {"-AssetList/BinFolder(Root)/SubFolders/BinFolder(Stills)/Assets/ID(still.png)[2]"}},
        {"a clip of an asset the file does not hold",
         field("C", "AssetID", lost),
         {"The clip 'C' on the track 'Video 2' " + missing},
         {"-" + still + "Instance(C)", "-" + video2 + "/Objects/VisualObject(C)"}},
        {"a layer of an asset the file does not hold",
         field("L2", "AssetID", lost),
         {"The layer 'L2' of the composite shot 'Alpha' " + missing},
         {"-" + shot + "(Alpha)/Layers/AssetLayer(L2)",
          "-AssetList/Assets/MediaAsset(clip.avi)/Instances/Instance(L2)"}},
        {"a layer whose parent the shot does not hold",
         field("L2", "ParentLayerID", lost),
         {"The layer 'L2' of the composite shot 'Alpha' had a parent the composite shot does not hold; it "
          "has no "
          "parent now."},
         {shot + "(Alpha)/Layers/AssetLayer(L2)/LayerBase/ParentLayerID: lost -> null"}},
        {"a clip linked to a clip the file does not hold",
         field("D", "LinkedObjectID", lost),
         {"The clip 'D' was linked to a clip the sequence does not hold; the link was removed."},
         {"EditorSequence(Editor)/Audio/AudioTrack(Audio 1)/Objects/AudioObject(D)/LinkedObjectID: lost -> "
          "null"}},
        {"a clip naming another track",
         field("A", "ParentTrackID", lost),
         {"The clip 'A' on the track 'Video 1' " + holder},
         {video1 + "/Objects/VisualObject(A)/ParentTrackID: lost -> Video 1"}},
        {"a fade leading to a clip the file does not hold",
         field("C", "ToObjectID", lost),
         {"The transition 'Cross Dissolve' of the clip 'C' led to a clip the sequence does not hold; it ends "
          "at "
          "its own clip now."},
         {video2 + "/Objects/VisualObject(C)/OutTrans/Transition/ToObjectID: lost -> null"}},
        {"an effect naming another clip",
         field("Sharpen", "ParentID", lost),
         {"The effect 'Sharpen' of 'A' " + holder},
         {video1 + "/Objects/VisualObject(A)/Effects/Instance(Sharpen)/ParentID: lost -> A"}},
        {"a mask naming another layer",
         field("Window", "LayerID", lost),
         {"The mask 'Window' of the layer 'L1' " + holder},
         {shot + "(Alpha)/Layers/AssetLayer(L1)/Masks/Mask(Window)/LayerID: lost -> L1"}},
        {"a transition naming another clip",
         field("A", "ToObjectID", lost),
         {"The transition 'Cross Dissolve' of the clip 'B' " + holder},
         {video1 + "/Objects/VisualObject(A)/OutTrans/Transition/ToObjectID: lost -> B"}},
        {"the clip a transition leaves with its asset's identifier, the bin's with the other clip's",
         both(field("A", "ID", Id("clip.avi")), field("Root", "ID", Id("B"))),
         {"The clip 'A' on the track 'Video 1' " + shared, "The clip 'B' on the track 'Video 1' " + shared,
          "The effect 'Sharpen' of 'A' " + holder,
          "The transition 'Cross Dissolve' of the clip 'A' " + holder,
          "The clip 'D' was linked to a clip the sequence does not hold; the link was removed.",
          "The transition 'Cross Dissolve' of the clip 'A' led to a clip the sequence does not hold; it ends "
          "at its own clip now."},
         {"+" + shot + "(Alpha)/Instances/Instance(new)",
          "+AssetList/Assets/MediaAsset(clip.avi)/Instances/Instance(new)",
          "-" + shot + "(Alpha)/Instances/Instance(B)",
          "-AssetList/Assets/MediaAsset(clip.avi)/Instances/Instance(A)",
          "-" + video1 + "/Objects/VisualObject(B)/InTrans",
          "EditorSequence(Editor)/Audio/AudioTrack(Audio 1)/Objects/AudioObject(D)/LinkedObjectID: A -> null",
          video1 + "/Objects/VisualObject(A)/Effects/Instance(Sharpen)/ParentID: A -> new",
          video1 + "/Objects/VisualObject(A)/ID: clip.avi -> new",
          video1 + "/Objects/VisualObject(A)/OutTrans/Transition/FromObjectID: A -> new",
          video1 + "/Objects/VisualObject(A)/OutTrans/Transition/ToObjectID: B -> null",
          video1 + "/Objects/VisualObject(B)/ID: B -> new"}},
        {"a transition two clips begin with",
         copyOfB,
         {"The transition 'Cross Dissolve' of the clip 'E' belonged to another clip; it was taken off this "
          "one."},
         {"+" + shot + "(Alpha)/Instances/Instance(E)", "-" + video1 + "/Objects/VisualObject(E)/InTrans"}},
    };
    // Made after the two extra names were added, and used for all the cases.
    ProjectDiff diff(names);
    for (const Case& c : cases) {
        // Adds the case's name to any failure below, since the same lines run for each entry of
        // the table.
        SCOPED_TRACE(c.name);
        QByteArray damaged = valid;
        c.damage(damaged);
        // Stops a case whose replace found nothing to change, which would otherwise go on to test
        // the undamaged file.
        ASSERT_NE(damaged, valid);
        QFile file(Path("damaged.lvjp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        // Closed before the reader opens it, so that the bytes written are in the file and not in
        // a buffer.
        file.close();

        const Opened opened = Open(Path("damaged.lvjp"));
        ASSERT_EQ(opened.code, common::ProjectFileOk) << opened.error.toStdString();
        QStringList notice;
        for (const QString& repair : c.notice)
            notice << "- " + repair;
        // The whole text is compared, so a repair that is not named, one named too often and one
        // in another order all fail.
        EXPECT_EQ(opened.notice.toStdString(),
                  ("The project file was damaged, and was repaired as it opened:\n" + notice.join('\n') +
                   "\n" + rest)
                      .toStdString());
        // An ASSERT inside BuildModels only leaves that function. This wrapper carries the failure
        // over and ends the test, so nothing goes on with a project whose models could not be
        // built.
        ASSERT_NO_FATAL_FAILURE(BuildModels(opened.project));

        // Saved after the models were built over the project, so a change that building them made
        // to it would show in the comparison as well.
        ASSERT_EQ(common::WriteProjectFile(Path("saved.lvjp"), opened.project, {}, {}, {}, "2"),
                  common::ProjectFileOk);
        QFile saved(Path("saved.lvjp"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        QDomDocument before, after;
        QStringList expected = c.changes;
        expected.sort();
        // Any difference the case does not list fails here, which is how the test holds the
        // repairs to touching nothing else.
        EXPECT_EQ(diff.Between(ProjectElement(before, damaged), ProjectElement(after, saved.readAll()))
                      .join('\n')
                      .toStdString(),
                  expected.join('\n').toStdString());
        // The repairs must be in the saved file itself and must agree with one another. A
        // reference left on an old identifier would bring another notice at this second opening.
        const Opened again = Open(Path("saved.lvjp"));
        EXPECT_EQ(again.code, common::ProjectFileOk);
        EXPECT_TRUE(again.notice.isEmpty()) << again.notice.toStdString();
    }
    // The file as the program wrote it needs nothing.
    const Opened good = Open(Path("good.lvjp"));
    ASSERT_EQ(good.code, common::ProjectFileOk);
    EXPECT_TRUE(good.notice.isEmpty()) << good.notice.toStdString();
    BuildModels(good.project);
}

} // namespace

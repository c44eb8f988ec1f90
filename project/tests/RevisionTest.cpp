/*
 * Checks that a write to a part of a project raises the revision of that part and of what holds
 * it, up to the project, and leaves its neighbours alone. Snapshots build on these revisions: they
 * copy what changed, share the rest and keep what they saw. The fixture Revisions builds one
 * linked project; Writes adds readings of its objects and a check that runs tables of writes in
 * order on that one document. Later tests assemble projects from snapshots, bring them forward
 * with Follow, and read or copy snapshots on other threads.
 */
#include <project/testing/EffectTestSupport.h>
#include <project/testing/SequenceTestSupport.h>

#include <project/testing/AssetTestSupport.h>
#include <project/testing/FakeMedia.h>

#include <project/AssetLayer.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <project/KeyFrame.h>
#include <project/Mask.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/MotionPath.h>
#include <project/Project.h>
#include <project/ProjectSnapshot.h>
#include <project/PropertyKeys.h>
#include <project/TextLayer.h>
#include <project/Tracker.h>
#include <project/TrackingPoint.h>
#include <project/Transition.h>

#include <boost/variant/get.hpp>

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace sequencetest;

namespace {

using Reading = std::function<std::uint64_t()>;
using Names = std::vector<std::string>;
using ShotLayerList = kcore::KtList<std::shared_ptr<const AbstractLayer>, std::vector>;

// A project of a composition holding a layer of the solid with a mask (a three-point outline) and a
// tracker, a text layer, a second solid nobody uses, a media asset, and a clip of the solid with a
// glow on the first video track. Everything goes in through the setters, which link it: no
// snapshot or reader is needed for the writes to count.
class Revisions : public SequenceFixture {
protected:
    // library is declared before media, so it exists when media takes its functions. Both files
    // are registered before they are needed: the first is opened a few lines below, the second by
    // the relinking case.
    Revisions() : media(library.Functions()) {
        plugins->Add(glow);
        library.SetFile(L"/media/shot.avi", fakemedia::FileSpec());
        library.SetFile(L"/media/other.avi", fakemedia::FileSpec());
        movie = media.CreateMediaAsset(L"/media/shot.avi");
        // Later cases move point 0 and make point 1 curved, so the outline needs at least these
        // two. Each point is created with the identifier of the path it goes into.
        mask->EditPath([](MotionPath& path) {
            for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {10.0f, 0.0f}, {0.0f, 10.0f}})
                path.Points().Append(PathPoint::Create(x, y, path.ID()));
        });
        layer->AddMask(mask);
        layer->AddTracker(tracker);
        text->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Left, kcore::KtID()));
        composition->AddLayer(layer);
        composition->AddLayer(text);
        project->Assets().AddAsset(composition);
        project->Assets().AddAsset(other);
        project->Assets().AddAsset(movie);
        // The span of 10 to 30 is relied on elsewhere: readers look up frame 15, a following clip
        // starts at 30 and a snapshot is expected to show the end frame 30.
        clip = AddVideo(Video(), 10, 30);
        effect = EffectInstance::Create(glow);
        effect->SetParent(clip->ID(), sequence->ID());
        clip->AddEffect(effect);
        // A second instance of the same plugin, so that a write to the clip's effect and one to
        // the layer's can be told apart. It is added when the layer already stands in the project,
        // so the link must be made on a layer in place.
        layerEffect = EffectInstance::Create(glow);
        layer->AddEffect(layerEffect);
    }
    // The media asset and the copies the project's last snapshot keeps of it go before the library
    // that opened its file.
    ~Revisions() override {
        // An observer set by a test refers to that test's local variables, which are gone by now,
        // so it is removed before anything here can raise a revision. Assigning a fresh project
        // then lets go of the old one.
        project->SetChangeObserver(nullptr);
        project = std::make_shared<Project>();
        movie.reset();
    }

    // The cast is unchecked, so the asset must be a composition, and it must have at least one
    // layer. boost::get throws when the value is of another kind: layer opacities are written as
    // double throughout, while a mask's opacity is a float.
    double LayerOpacity(const AbstractAsset& asset) const {
        const auto& copy = static_cast<const CompositionAsset&>(asset);
        return boost::get<double>(copy.Layers().Front()->Animation().StaticValue(keys::kOpacity));
    }

    // The snapshot's own copies of the composition's layers, in its order.
    ShotLayerList ShotLayers(const ProjectSnapshot& snapshot) const {
        // An entry may come without a layer table, so the pointer is tested before use. An unknown
        // composition and one with no layers both give an empty list.
        ShotLayerList layers;
        for (const ProjectSnapshot::AssetEntry& entry : snapshot.Assets())
            if (entry.id == composition->ID() && entry.layers)
                for (const ProjectSnapshot::LayerEntry& layer : *entry.layers)
                    layers.Append(layer.layer);
        return layers;
    }

    // Everything a reader of the snapshot can see: each asset's text, a composition's layers' texts
    // and each clip's values and span.
    std::wstring Contents(const ProjectSnapshot& snapshot) const {
        // The result is only ever compared with another one made by this method, so the pieces are
        // joined without separators. It needs project to be set, as the texture cache is taken
        // from there, and it serialises the snapshot's own copies, not the document's objects.
        std::wstring all;
        for (const ProjectSnapshot::AssetEntry& entry : snapshot.Assets()) {
            all += entry.asset->Serialize(project->TextureImageCache());
            if (entry.layers)
                for (const ProjectSnapshot::LayerEntry& layer : *entry.layers)
                    all += layer.layer->Serialize(project->TextureImageCache());
        }
        for (const auto* tracks : {&snapshot.VideoTracks(), &snapshot.AudioTracks()})
            for (const ProjectSnapshot::TrackEntry& track : *tracks)
                for (const ProjectSnapshot::ClipEntry& entry : *track.clips)
                    all += entry.clip->Properties().Serialize() + std::to_wstring(entry.clip->StartFrame()) +
                           L"-" + std::to_wstring(entry.clip->EndFrame()) +
                           std::to_wstring(entry.clip->Effects().Count());
        return all;
    }

    // Members are constructed in this order and destroyed in reverse, so library comes first: it
    // outlives media, which uses its functions, and movie, which media created from one of its
    // files.
    fakemedia::Library library;
    MediaManager media;
    MediaAssetPtr movie;
    std::shared_ptr<testsupport::FakePlugin> glow = MakeGlow();
    CompositionAssetPtr composition = CompositionAsset::Create(L"Comp", AudioVideoSettings::Preset_None, 100);
    AssetLayerPtr layer = AssetLayer::Create(solid);
    TextLayerPtr text = TextLayer::Create(L"Text", 40, 20);
    MaskPtr mask = Mask::Create(L"Mask");
    TrackerPtr tracker = Tracker::Create(L"Track", {1, 2}, {3, 4}, 16, 48);
    SolidAssetPtr other = SolidAsset::Create(L"Other", {1, 0, 0, 1}, 16, 16, PAR_Square);
    VisualObjectPtr clip;
    EffectInstancePtr effect;
    EffectInstancePtr layerEffect;
};

// One row of a table. The readings are functions and not numbers because Check calls each of them
// twice, before and after the write.
struct WriteCase {
    const char* name;
    std::function<void()> write;
    // What must rise, and what must stay, besides the project (which always rises) and the unused solid
    // (which never does).
    std::vector<Reading> rise;
    // A counter listed here must have exactly the same value afterwards. This is what proves that
    // a write does not spread to neighbours, so a row is stronger the more it lists.
    std::vector<Reading> stay;
};

// The readings of every object the table looks at, and the check of a table of writes.
class Writes : public Revisions {
protected:
    // Runs the rows in order on one document and never resets it, so a row starts from what the
    // rows before it left: it may use a key frame or a mask that an earlier row made. Moving or
    // removing a row can therefore break the ones after it.
    void Check(const std::vector<WriteCase>& cases) {
        for (const WriteCase& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<std::uint64_t> risen;
            for (const Reading& r : c.rise)
                risen.push_back(r());
            std::vector<std::uint64_t> stayed;
            for (const Reading& r : c.stay)
                stayed.push_back(r());
            // Everything is read before the write, the snapshot and its contents included. The
            // contents are read again afterwards from the same snapshot, so a copy that still
            // shared data with the document would differ.
            const std::uint64_t projectBefore = project->Revision();
            const std::uint64_t otherBefore = other->Revision();
            const ProjectSnapshotPtr before = project->Snapshot();
            const std::wstring seen = Contents(*before);
            c.write();
            // Only a rise is asked for and not its size, as the numbers themselves carry no
            // promise here. The index in the message tells which reading of the row failed.
            for (std::size_t i = 0; i < c.rise.size(); ++i)
                EXPECT_GT(c.rise[i](), risen[i]) << "rising " << i;
            for (std::size_t i = 0; i < c.stay.size(); ++i)
                EXPECT_EQ(c.stay[i](), stayed[i]) << "staying " << i;
            EXPECT_GT(project->Revision(), projectBefore);
            EXPECT_EQ(other->Revision(), otherBefore);
            EXPECT_EQ(Contents(*before), seen) << "a snapshot taken before keeps what it saw";
            // Without a change Snapshot() returns the same object again, so a different one shows
            // that the write was noticed.
            EXPECT_NE(project->Snapshot(), before) << "the write reaches the next snapshot";
        }
    }

    // These lambdas reach their object anew at each call, through the fixture's pointers. The rows
    // copy them, so a single reading can serve as rising in one row and as staying in the next.
    const Reading layerValues = [this] { return layer->Animation().Revision(); };
    const Reading layerOpacity = [this] { return layer->Animation().Revision(keys::kOpacity); };
    const Reading layerObject = [this] { return layer->Revision(); };
    const Reading textObject = [this] { return text->Revision(); };
    const Reading maskObject = [this] { return mask->Revision(); };
    const Reading trackerObject = [this] { return tracker->Revision(); };
    const Reading layerEffectObject = [this] { return layerEffect->Revision(); };
    const Reading comp = [this] { return composition->Revision(); };
    const Reading clipValues = [this] { return clip->Properties().Revision(); };
    const Reading clipObject = [this] { return clip->Revision(); };
    const Reading effectObject = [this] { return effect->Revision(); };
    // Held by pointer and not looked up by index at each reading, because rows of the clip and
    // track table add, reorder and remove video tracks, while track must go on meaning the one the
    // clip was placed on.
    const VideoTrackPtr firstTrack = sequence->VideoTracks()[0];
    const Reading track = [this] { return firstTrack->Revision(); };
    const Reading audioTrack = [this] { return sequence->AudioTracks()[0]->Revision(); };
    const Reading seq = [this] { return sequence->Revision(); };
    const Reading solidAsset = [this] { return solid->Revision(); };
    const Reading movieAsset = [this] { return movie->Revision(); };
    const Reading bin = [this] { return project->Assets().Bin().Revision(); };
    const std::vector<Reading> compositionSide{layerValues, layerObject, textObject, comp};
    // The counters of the timeline, which a write inside a composition must leave alone. Revisions
    // climb from a part to its holder and not along references: renaming the solid raises the
    // solid, but neither the layer's composition nor the clip that use it.
    const std::vector<Reading> sequenceSide{clipValues, clipObject, effectObject, track, seq, audioTrack};
    const KeyFrame key{500, PropertyValue(0.25)};
    // Looked up once, when the fixture is built; the row that writes by identifier then reaches
    // the same property as the rows that write by key.
    const PropertyManager::PropertyID opacityID = layer->Animation().GetPropertyID(keys::kOpacity);
    // The path that a write to the layer's opacity climbs: the property, the layer's values, the
    // layer, the composition. The readings are copied when this member is initialised, so it must
    // stay declared below them.
    const std::vector<Reading> layerValue{layerOpacity, layerValues, layerObject, comp};
};

} // namespace

// The key frame rows form a chain. SetKeyFrame puts a key at 40, which EditKeyFrameAt and
// EditKeyFrame then find there; EditKeyFrameList puts one at 60, MoveKeyFrame takes it to 70,
// RemoveKeyFrame removes it there and RemoveKeyFramesAt removes the one at 40. A row taken out of
// the middle leaves a later one without its key.
TEST_F(Writes, ValuesKeysAndExpressionsRaiseTheLayerItsCompositionAndTheProjectOnly) {
    // The last two rows, which paste or reset the values as a whole, ask nothing of the opacity's
    // own counter, only of the values and of what holds them. Pasting counts as a write even
    // though the text pasted is the layer's own.
    Check({
        // A layer's values, through each setter of the property manager.
        {"SetStaticValue", [&] { layer->Animation().SetStaticValue(keys::kOpacity, 0.5); }, layerValue,
         sequenceSide},
        {"SetStaticValue by identifier", [&] { layer->Animation().SetStaticValue(opacityID, 0.4); },
         layerValue, sequenceSide},
        {"SetExpression", [&] { layer->Animation().SetExpression(keys::kOpacity, "0.5"); }, layerValue,
         sequenceSide},
        {"RemoveExpression", [&] { layer->Animation().RemoveExpression(keys::kOpacity); }, layerValue,
         sequenceSide},
        {"AddKeyFrame", [&] { layer->Animation().AddKeyFrame(keys::kOpacity, key); }, layerValue,
         sequenceSide},
        {"SetKeyFrame", [&] { layer->Animation().SetKeyFrame(keys::kOpacity, 40, 0.1); }, layerValue,
         sequenceSide},
        {"EditKeyFrameAt",
         [&] { layer->Animation().EditKeyFrameAt(keys::kOpacity, 40, [](KeyFrame& k) { k.SetType(2); }); },
         layerValue, sequenceSide},
        {"EditKeyFrame",
         [&] {
             const kcore::KtID id = layer->Animation().KeyFrames(keys::kOpacity).At(40).ID();
             layer->Animation().EditKeyFrame(keys::kOpacity, id, [](KeyFrame& k) { k.SetValue(0.2); });
         },
         layerValue, sequenceSide},
        {"EditKeyFrames",
         [&] { layer->Animation().EditKeyFrames(keys::kOpacity, [](KeyFrame& k) { k.SetType(1); }); },
         layerValue, sequenceSide},
        {"EditKeyFrameList",
         [&] {
             layer->Animation().EditKeyFrameList(keys::kOpacity, [](KeyFrameList& l) { l.Set(60, 0.3); });
         },
         layerValue, sequenceSide},
        {"MoveKeyFrame",
         [&] {
             const kcore::KtID id = layer->Animation().KeyFrames(keys::kOpacity).At(60).ID();
             layer->Animation().MoveKeyFrame(keys::kOpacity, id, 70);
         },
         layerValue, sequenceSide},
        {"RemoveKeyFrame",
         [&] {
             const kcore::KtID id = layer->Animation().KeyFrames(keys::kOpacity).At(70).ID();
             layer->Animation().RemoveKeyFrame(keys::kOpacity, id);
         },
         layerValue, sequenceSide},
        {"RemoveKeyFramesAt", [&] { layer->Animation().RemoveKeyFramesAt(keys::kOpacity, 40); }, layerValue,
         sequenceSide},
        {"SetKeyFrames", [&] { layer->Animation().SetKeyFrames(keys::kOpacity, KeyFrameList()); }, layerValue,
         sequenceSide},
        {"ClearKeyFrames", [&] { layer->Animation().ClearKeyFrames(keys::kOpacity); }, layerValue,
         sequenceSide},
        {"values pasted",
         [&] { layer->Animation().Deserialize(layer->Animation().Serialize()); },
         {layerValues, layerObject, comp},
         sequenceSide},
        {"values reset", [&] { layer->Animation().Reset(); }, {layerValues, layerObject, comp}, sequenceSide},
    });
}

// A part of a layer raises itself, the layer and the composition, but not the layer's property
// values: these have a counter of their own below the layer. Adding, moving or removing a part
// raises its holders and leaves the other parts' counters as they were.
TEST_F(Writes, LayerPartsAndTheCompositionRaiseWhereTheyMust) {
    // Later rows depend on where earlier ones left things. The mask added comes second, is moved
    // from 1 to 0 and is the one removed at 0, so mask itself stays on the layer. In the same way
    // the added effect is moved to 0 and replaced there, which leaves layerEffect in place.
    Check({
        // Layer fields and the parts of a layer.
        {"layer SetName",
         [&] { layer->SetName(L"Renamed"); },
         {layerObject, comp},
         {layerValues, textObject, seq}},
        {"layer SetStartFrame", [&] { layer->SetStartFrame(5); }, {layerObject, comp}, {layerValues, seq}},
        {"layer MoveLayer", [&] { layer->MoveLayer(6); }, {layerObject, comp}, {layerValues, seq}},
        {"mask value",
         [&] { mask->Animation().SetStaticValue(keys::kOpacity, 50.0f); },
         {maskObject, layerObject, comp},
         {layerValues, clipObject, seq}},
        {"mask SetInverted",
         [&] { mask->SetInverted(true); },
         {maskObject, layerObject, comp},
         {layerValues, seq}},
        {"mask SetName", [&] { mask->SetName(L"M2"); }, {maskObject, layerObject, comp}, {layerValues, seq}},
        {"mask outline edited",
         [&] { mask->EditPath([](MotionPath& path) { path.SetClosed(true); }); },
         {maskObject, layerObject, comp},
         {layerValues, seq}},
        {"mask point moved",
         [&] { mask->PathPoints()[0]->Animation().SetStaticValue(keys::kPosition, KtPoint2_32f(1, 1)); },
         {maskObject, layerObject, comp},
         {layerValues, seq}},
        {"mask point made curved",
         [&] { mask->PathPoints()[1]->SetLinear(false); },
         {maskObject, layerObject, comp},
         {layerValues, seq}},
        {"mask added",
         [&] { layer->AddMask(Mask::Create(L"M")); },
         {layerObject, comp},
         {maskObject, layerValues, seq}},
        {"mask moved", [&] { layer->MoveMask(1, 0); }, {layerObject, comp}, {maskObject, layerValues, seq}},
        {"mask removed",
         [&] { layer->RemoveMaskAt(0); },
         {layerObject, comp},
         {maskObject, layerValues, seq}},
        {"tracker point value",
         [&] {
             // The point is two steps below the layer, so the rise has to pass through the tracker
             // before it reaches the layer and the composition.
             tracker->PrimaryTrackingPoint()->Animation().SetStaticValue(keys::kFeaturePosition,
                                                                         KtPoint2_32f(5, 5));
         },
         {trackerObject, layerObject, comp},
         {layerValues, seq}},
        {"tracker point hidden",
         [&] { tracker->SecondaryTrackingPoint()->SetVisible(true); },
         {trackerObject, layerObject, comp},
         {layerValues, seq}},
        {"tracker renamed",
         [&] { tracker->SetName(L"T"); },
         {trackerObject, layerObject, comp},
         {layerValues, seq}},
        {"tracker added",
         [&] {
             layer->AddTracker(Tracker::Create(L"T2", {0, 0}, {1, 1}, 8, 24));
         },
         {layerObject, comp},
         {trackerObject, seq}},
        {"layer effect parameter",
         [&] { layerEffect->Properties().SetStaticValue("radius", 7.0f); },
         {layerEffectObject, layerObject, comp},
         {layerValues, seq}},
        {"layer effect added",
         [&] { layer->AddEffect(EffectInstance::Create(glow)); },
         {layerObject, comp},
         {layerEffectObject, layerValues, seq}},
        {"layer effect moved",
         [&] { layer->MoveEffect(1, 0); },
         {layerObject, comp},
         {layerEffectObject, seq}},
        {"layer effect replaced",
         [&] { layer->ReplaceEffect(0, EffectInstance::Create(glow)); },
         {layerObject, comp},
         {layerEffectObject, seq}},
        {"text token added",
         [&] { text->AppendToken(TextLayer::CreateCharToken(u'a', nullptr, kcore::KtID())); },
         {textObject, comp},
         {layerObject, seq}},
        {"text format set",
         [&] {
             // Looking up the format is no write to the text, since nothing uses the format yet; a
             // test below checks this by itself. The rise asked for here comes from SetFormat,
             // which gives the format to the last token, the character that the row before
             // appended.
             const TextLayer::FormatPtr bold = text->TextFormat(L"Sans", L"Bold", 30, {}, {}, 0, 0, 0);
             text->EditText([&](TextLayer::TextWriter& tokens) { tokens.SetFormat(tokens.Last(), bold); });
         },
         {textObject, comp},
         {layerObject, seq}},
        {"text token unlinked",
         [&] { text->EditText([](TextLayer::TextWriter& tokens) { tokens.Unlink(tokens.Last()); }); },
         {textObject, comp},
         {layerObject, seq}},
        {"text edited",
         [&] {
             text->EditText([](TextLayer::TextWriter& tokens) {
                 tokens.SetJustification(tokens.First(), TextLayer::Right);
             });
         },
         {textObject, comp},
         {layerObject, seq}},
        // The composition: its layer list, settings and reading.
        {"layer inserted",
         [&] { composition->InsertLayer(0, AssetLayer::Create(solid)); },
         {comp},
         {layerObject, textObject, seq}},
        {"layer moved", [&] { composition->MoveLayer(0, 2); }, {comp}, {layerObject, textObject, seq}},
        {"layer replaced",
         [&] { composition->ReplaceLayer(2, AssetLayer::Create(solid)); },
         {comp},
         {layerObject, textObject, seq}},
        {"layer removed at", [&] { composition->RemoveLayerAt(2); }, {comp}, {layerObject, textObject, seq}},
        {"layer pasted",
         [&] {
             // Serialising the layer and building another one from the text only read the
             // document, so the layer's counter stays. The one write is the AddLayer that follows.
             const LayerPtr pasted =
                 AbstractLayer::CreateFromXml(layer->Serialize(project->TextureImageCache()), plugins,
                                              assettest::NoEffects(), project->TextureImageCache());
             composition->AddLayer(pasted);
         },
         {comp},
         {layerObject, seq}},
        {"composition settings", [&] { composition->Settings().SetWidth(640); }, {comp}, {layerObject, seq}},
        {"composition settings set whole",
         [&] { composition->SetSettings(AudioVideoSettings(AudioVideoSettings::Preset_PAL, 50)); },
         {comp},
         {layerObject, seq}},
        {"composition fog",
         [&] { composition->RenderSettings().SetFogEnabled(true); },
         {comp},
         {layerObject, seq}},
        {"composition renamed", [&] { composition->SetName(L"Renamed"); }, {comp}, sequenceSide},
        {"composition pasted",
         [&] {
             // Replaces what the composition holds by what its own text reads as. This row is the
             // last and names no reading of a layer, so nothing after it relies on layer or text
             // still being the objects inside the composition.
             composition->Deserialize(composition->Serialize(project->TextureImageCache()), plugins,
                                      assettest::NoEffects(), project->TextureImageCache());
         },
         {comp},
         sequenceSide},
    });
}

// A write to a clip's effect climbs from the effect through the clip and the track to the
// sequence. The audio track next to it and the clip's own property values keep their counters.
TEST_F(Writes, ClipsTracksAssetsAndTheProjectRaiseWhereTheyMust) {
    // An empty list of rising readings means that only the project must rise, which Check tests in
    // every row. The effect inserted at 0 is the one removed at 0, so effect stays on the clip,
    // and the two folder rows at the end of the bin's cases use the folder that the row before
    // them added.
    Check({
        // The sequence: clips, their values and effects, tracks and settings.
        {"clip SetStaticValue",
         [&] { clip->Properties().SetStaticValue(keys::kOpacity, 0.5); },
         {clipValues, clipObject, track, seq},
         {layerValues, comp, audioTrack, effectObject, solidAsset}},
        {"clip SetEndFrame", [&] { clip->SetEndFrame(40); }, {clipObject, track, seq}, {clipValues, comp}},
        {"clip moved",
         [&] { Video().Objects().Move(clip, 12, true); },
         {clipObject, track, seq},
         {audioTrack, comp}},
        {"effect parameter",
         [&] { effect->Properties().SetStaticValue("radius", 9.0f); },
         {effectObject, clipObject, track, seq},
         {clipValues, comp}},
        {"effect switched off",
         [&] { effect->SetEnabled(false); },
         {effectObject, clipObject, track},
         {clipValues}},
        {"effect inserted",
         [&] { clip->InsertEffect(0, EffectInstance::Create(glow)); },
         {clipObject, track},
         {clipValues, effectObject, comp}},
        {"effect removed",
         [&] { clip->RemoveEffectAt(0); },
         {clipObject, track},
         {clipValues, effectObject, comp}},
        {"clip inserted", [&] { AddVideo(Video(), 50, 60); }, {track, seq}, {clipObject, audioTrack, comp}},
        {"track renamed", [&] { Video().SetName(L"V"); }, {track, seq}, {clipObject, audioTrack, comp}},
        {"track added",
         [&] { sequence->AddVideoTrack(VideoTrack::Create(sequence, L"V2")); },
         {seq},
         {track, clipObject, comp}},
        {"tracks reordered", [&] { sequence->MoveVideoTrack(1, 0); }, {seq}, {track, clipObject, comp}},
        {"track removed", [&] { sequence->RemoveVideoTrackAt(0); }, {seq}, {track, clipObject, comp}},
        {"sequence settings",
         [&] { sequence->Settings().SetFrameCount(200); },
         {seq},
         {track, clipObject, comp}},
        // Assets, the bin and the project.
        {"asset inserted",
         [&] { project->Assets().AddAsset(SolidAsset::Create(L"New", {}, 8, 8, PAR_Square)); },
         {},
         {layerValues, comp, clipObject, seq}},
        {"asset renamed", [&] { solid->SetName(L"Grey 2"); }, {solidAsset}, {comp, seq, clipObject}},
        {"asset pasted",
         [&] {
             // Pasting the solid's own text over it brings no new content and still has to raise
             // it: a paste counts as a write whatever it brings.
             solid->Deserialize(solid->Serialize(project->TextureImageCache()), plugins,
                                assettest::NoEffects(), project->TextureImageCache());
         },
         {solidAsset},
         {comp, seq}},
        {"asset used", [&] { solid->AddInstance(clip); }, {solidAsset}, {comp, seq}},
        {"media relinked",
         [&] {
             // The call gets a pointer of its own, so movie goes on naming the asset whose counter
             // is read, whatever the call does with its argument.
             MediaAssetPtr relinked = movie;
             media.RelinkMediaFile(relinked, L"/media/other.avi");
         },
         {movieAsset},
         {comp, seq, solidAsset}},
        {"media overridden",
         [&] {
             // The options are read whole, changed in two fields and put back, so the remaining
             // ones keep their values.
             MediaAsset::OverrideOptions options = movie->Override();
             options.OverrideFrameRate = true;
             options.FrameRate = 50.0;
             movie->SetOverride(options);
         },
         {movieAsset},
         {comp, seq}},
        {"asset moved", [&] { project->Assets().MoveAsset(0, 1); }, {}, {comp, seq, solidAsset}},
        {"folder added",
         [&] { project->Assets().Bin().AddFolder(BinFolder::Create(L"F")); },
         {bin},
         {comp, seq}},
        {"folder renamed", [&] { project->Assets().Bin().Folders()[0]->SetName(L"G"); }, {bin}, {comp, seq}},
        {"asset filed",
         [&] { project->Assets().Bin().Folders()[0]->AddAsset(solid); },
         {bin},
         {comp, seq, solidAsset}},
        {"project settings",
         [&] { project->Settings().SetColorBitDepth(BPC_16BitFloat); },
         {},
         {comp, seq, bin}},
        {"project metadata",
         [&] { project->Metadata().SetIntegerValue(composition->ID(), 7, 3); },
         {},
         {comp, seq}},
        {"project renamed", [&] { project->SetName(L"Renamed"); }, {}, {comp, seq, solidAsset}},
    });
}

// The counter has to follow the saved text and not the format table: entering the table matters
// here because characters already use the format and the order of what is written changes.
TEST_F(Writes, AFormatThatCharactersUseEnteringTheTableRaisesTheText) {
    // Characters in two formats the table lacks, as tokens pasted from another layer hold them. The
    // table orders the formats the layer writes, so the second one entering it moves it ahead.
    const auto loose = [](int size) {
        // A format built by hand and not through TextFormat stays out of the layer's table, which
        // is the state this test needs.
        auto format = std::make_shared<TextLayer::Format>();
        format->ID = kcore::KtID::Generate();
        format->Size = size;
        return TextLayer::FormatPtr(format);
    };
    const TextLayer::FormatPtr first = loose(10);
    const TextLayer::FormatPtr second = loose(20);
    text->AppendToken(TextLayer::CreateCharToken(u'a', first, kcore::KtID()));
    text->AppendToken(TextLayer::CreateCharToken(u'b', second, kcore::KtID()));
    // Taken before Check, which performs the write itself. The comparison at the end shows that
    // the text really changed, so the rise asked for is not an idle one.
    const std::wstring saved = text->Serialize(project->TextureImageCache());
    Check({{"used format added",
            [&] { text->GetOrAddFormat(second); },
            {textObject, comp},
            {layerObject, seq}}});
    EXPECT_NE(text->Serialize(project->TextureImageCache()), saved);
}

// The counterpart of the test above: here the table changes, or is only consulted, while no
// character uses the formats concerned. The saved text stays the same, and so must the counters of
// the layer and the project.
TEST_F(Revisions, FormatTableWritesThatNothingSavedShowsRaiseNothing) {
    const TextLayer::FormatPtr used = text->TextFormat(L"Sans", L"Book", 12, {1, 1, 1, 1}, {}, 0, 0, 0);
    text->AppendToken(TextLayer::CreateCharToken(u'a', used, kcore::KtID()));
    // A copy of used with another size matches nothing in the table, so it has to be added. The
    // copy named equal differs by its identifier alone, so looking it up must return used and add
    // nothing.
    auto unused = std::make_shared<TextLayer::Format>(*used);
    unused->ID = kcore::KtID::Generate();
    unused->Size = 99;
    auto equal = std::make_shared<TextLayer::Format>(*used);
    equal->ID = kcore::KtID::Generate();
    // The rows run in order: the first two leave formats in the table that no token uses, and
    // these are what the last row finds to clean up.
    const struct {
        const char* name;
        std::function<void()> write;
        // Whether the number of formats must differ after the write. Unlike in the tables of
        // Writes, neither answer allows a counter to rise.
        bool changesTable;
    } cases[] = {
        {"new format looked up", [&] { text->TextFormat(L"Sans", L"Bold", 30, {}, {}, 0, 0, 0); }, true},
        {"unused format added", [&] { text->GetOrAddFormat(unused); }, true},
        {"equal format looked up", [&] { EXPECT_EQ(text->GetOrAddFormat(equal), used); }, false},
        {"unused formats cleaned up", [&] { text->CleanUpFormat(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring saved = text->Serialize(project->TextureImageCache());
        const std::size_t table = text->Formats().Count();
        const std::uint64_t layerBefore = text->Revision();
        const std::uint64_t projectBefore = project->Revision();
        c.write();
        EXPECT_EQ(text->Formats().Count() != table, c.changesTable);
        EXPECT_EQ(text->Serialize(project->TextureImageCache()), saved);
        EXPECT_EQ(text->Revision(), layerBefore);
        EXPECT_EQ(project->Revision(), projectBefore);
    }
}

TEST_F(Revisions, ReadingAsTheSoundMixersAndRenderersDoWritesNothing) {
    // Through modifiable pointers, as the mixers hold them; each call here once raised or linked
    // from the reader's thread.
    const AssetLayerPtr loose = AssetLayer::Create(solid);
    // The latest revision handed out by any node, so comparing it catches a raise anywhere, even
    // in an object that this test does not look at. It is read after loose is made, so whatever
    // making a layer hands out does not count.
    const std::uint64_t clock = RevisionNode::Latest();
    for (const LayerPtr& l : composition->Layers())
        l->Animation().StaticValue(keys::kOpacity);
    layer->Animation().KeyFrames(keys::kOpacity);
    layer->Animation().Expression(keys::kOpacity);
    layer->Effects();
    layer->Masks();
    layer->Trackers();
    loose->Animation().StaticValue(keys::kOpacity);
    loose->Effects();
    text->Text();
    mask->PathPoints();
    composition->Settings().Width();
    composition->RenderSettings().FogEnabled();
    for (const AudioTrackPtr& t : sequence->AudioTracks())
        t->Objects().FindOnFrame(15);
    for (const VideoTrackPtr& t : sequence->VideoTracks())
        t->Objects().FindOnFrame(15);
    clip->Effects();
    clip->Properties().StaticValue(keys::kOpacity);
    effect->Properties().StaticValue("radius");
    sequence->Settings().FrameRate();
    project->Assets().All();
    project->Assets().Bin().Folders();
    project->Settings().ColorBitDepth();
    EXPECT_EQ(RevisionNode::Latest(), clock) << "no revision was handed out";
    // A layer's values hang below the layer as soon as it exists. The layer's own node has no
    // parent, as loose was never put into a composition, and reading its values and effects above
    // must not have given it one.
    EXPECT_EQ(loose->Animation().RevisionNodeOf()->Parent(), loose->RevisionNodeOf()) << "linked when made";
    EXPECT_EQ(loose->RevisionNodeOf()->Parent(), nullptr) << "a reader links nothing";
}

TEST_F(Revisions, APartTakenOutRaisesNothingUntilItIsPutBack) {
    // The steps run as takeOut, write, putBack and write again. The same write must pass the
    // project by while the part is out and reach it once the part is back.
    struct Case {
        const char* name;
        std::function<void()> takeOut;
        std::function<void()> write;
        std::function<void()> putBack;
    };
    // Track and folder are held here so that they outlive their removal and the very same object
    // can be put back.
    const VideoTrackPtr videoTrack = sequence->VideoTracks()[0];
    const BinFolderPtr folder = BinFolder::Create(L"F");
    project->Assets().Bin().AddFolder(folder);
    // Each case puts its part back, and later cases need that: the mask, effect and tracker cases
    // work on the layer that the first case took out of the composition.
    const std::vector<Case> cases = {
        {"layer", [&] { composition->RemoveLayer(layer); }, [&] { layer->SetName(L"x"); },
         [&] { composition->InsertLayer(0, layer); }},
        {"mask", [&] { layer->RemoveMask(mask); }, [&] { mask->SetName(L"x"); },
         [&] { layer->AddMask(mask); }},
        {"layer effect", [&] { layer->RemoveEffect(layerEffect); }, [&] { layerEffect->SetEnabled(false); },
         [&] { layer->AddEffect(layerEffect); }},
        {"tracker", [&] { layer->RemoveTracker(tracker); }, [&] { tracker->SetName(L"x"); },
         [&] { layer->AddTracker(tracker); }},
        {"clip effect", [&] { clip->RemoveEffect(effect); }, [&] { effect->SetEnabled(false); },
         [&] { clip->AddEffect(effect); }},
        {"clip", [&] { Video().Objects().Remove(clip); }, [&] { clip->SetEndFrame(35); },
         [&] { Video().Objects().Insert(clip, 10); }},
        {"asset", [&] { project->Assets().RemoveAsset(composition); }, [&] { composition->SetName(L"x"); },
         [&] { project->Assets().AddAsset(composition); }},
        {"track", [&] { sequence->RemoveVideoTrack(videoTrack); }, [&] { videoTrack->SetName(L"x"); },
         [&] { sequence->InsertVideoTrack(0, videoTrack); }},
        {"folder", [&] { project->Assets().Bin().RemoveFolder(folder); }, [&] { folder->SetName(L"x"); },
         [&] { project->Assets().Bin().AddFolder(folder); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.takeOut();
        // Read after takeOut, which is itself a write to the holder and would otherwise be
        // mistaken for a rise caused by the part.
        const std::uint64_t before = project->Revision();
        c.write();
        EXPECT_EQ(project->Revision(), before);
        c.putBack();
        // Read after putBack for the same reason. The second write mostly repeats what the first
        // already set, such as the name x, and must still raise: setters raise without asking
        // whether the value differs.
        const std::uint64_t back = project->Revision();
        c.write();
        EXPECT_GT(project->Revision(), back);
    }
}

TEST_F(Revisions, PartsReadOrCopiedAreLinkedWhenMade) {
    // No snapshot and no reader: the reader of the file and the copies link what they make.
    const ProjectPtr read =
        Project::CreateFromXml(project->Serialize(), L"", plugins, assettest::NoEffects());
    // A project read from text keeps the identifiers of the one that was saved, so the document's
    // identifier finds its composition. The cast is unchecked and rests on the identifier naming a
    // composition.
    const auto readComposition =
        std::static_pointer_cast<CompositionAsset>(read->Assets().GetByID(composition->ID()));
    ASSERT_TRUE(readComposition);
    const auto readLayer = std::static_pointer_cast<AssetLayer>(readComposition->Layers().Front());
    // The clone is put into no project, so its own counter is the top of its chain and is the one
    // read in the cases on copies.
    const auto clone = std::static_pointer_cast<CompositionAsset>(composition->Clone());
    const struct {
        const char* name;
        std::function<void()> write;
        // The top of the chain that the write must climb: the read project or the clone.
        std::function<std::uint64_t()> holder;
    } cases[] = {
        {"read layer value", [&] { readLayer->Animation().SetStaticValue(keys::kOpacity, 0.3); },
         [&] { return read->Revision(); }},
        {"read mask point", [&] { readLayer->Masks()[0]->PathPoints()[0]->SetLocked(true); },
         [&] { return read->Revision(); }},
        {"read tracker point", [&] { readLayer->Trackers()[0]->PrimaryTrackingPoint()->SetVisible(false); },
         [&] { return read->Revision(); }},
        {"read clip effect",
         [&] { read->Sequence()->VideoTracks()[0]->Objects()[0]->Effects()[0]->SetEnabled(false); },
         [&] { return read->Revision(); }},
        {"read bin", [&] { read->Assets().Bin().AddFolder(BinFolder::Create(L"F")); },
         [&] { return read->Revision(); }},
        {"copied layer value",
         [&] { clone->Layers().Front()->Animation().SetStaticValue(keys::kOpacity, 0.3); },
         [&] { return clone->Revision(); }},
        {"copied layer effect",
         [&] {
             std::static_pointer_cast<AssetLayer>(clone->Layers().Front())->Effects()[0]->SetEnabled(false);
         },
         [&] { return clone->Revision(); }},
        {"copied fog", [&] { clone->RenderSettings().SetFogDensity(0.5f); },
         [&] { return clone->Revision(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = c.holder();
        // Had a copy kept a link to the object it was made from, writing to the copy would raise
        // the source project as well.
        const std::uint64_t original = project->Revision();
        c.write();
        EXPECT_GT(c.holder(), before);
        EXPECT_EQ(project->Revision(), original) << "the source is another document";
    }
}

TEST_F(Revisions, EveryWriteReachesTheProjectsObserverOnce) {
    // Three writes at different depths, a layer's value, an effect's parameter and a clip's field,
    // must give three calls. The observer hears a write once, at the top, and not once for each
    // level it climbs through.
    std::vector<std::uint64_t> heard;
    project->SetChangeObserver(
        [&](const RevisionNode&, std::uint64_t revision) { heard.push_back(revision); });
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
    effect->Properties().SetStaticValue("radius", PropertyValue(9.0f));
    clip->SetEndFrame(40);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard.back(), project->Revision());
    EXPECT_LT(heard[0], heard[1]);
    // A clip taken out raises nothing of the project any more.
    Video().Objects().Remove(clip);
    // Drops whatever the removal itself raised, so the list shows only what the write to the
    // removed clip adds, which must be nothing.
    heard.clear();
    clip->SetEndFrame(50);
    EXPECT_TRUE(heard.empty());
}

TEST_F(Revisions, ASnapshotTakenBeforeAWriteKeepsItsValues) {
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.75));
    clip->Properties().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
    const ProjectSnapshotPtr before = project->Snapshot();
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.25));
    clip->Properties().SetStaticValue(keys::kOpacity, PropertyValue(0.125));
    // Empties the composition after its layer was written, so the earlier snapshot has to keep a
    // layer that the document's composition no longer lists, with the value it had.
    composition->SetLayers({});
    const ProjectSnapshotPtr after = project->Snapshot();

    EXPECT_DOUBLE_EQ(boost::get<double>(ShotLayers(*before).Front()->Animation().StaticValue(keys::kOpacity)),
                     0.75);
    EXPECT_DOUBLE_EQ(boost::get<double>(before->Clip(clip->ID())->Properties().StaticValue(keys::kOpacity)),
                     0.5);
    EXPECT_DOUBLE_EQ(boost::get<double>(after->Clip(clip->ID())->Properties().StaticValue(keys::kOpacity)),
                     0.125);
    EXPECT_TRUE(ShotLayers(*after).IsEmpty());
    EXPECT_GT(after->Revision(), before->Revision());
}

TEST_F(Revisions, ASnapshotCopiesOnlyWhatChangedSinceTheLast) {
    // The first snapshot is the baseline. The counts of copied assets, layers and clips in a later
    // one tell what it had to copy anew since the one before, and the pointer comparisons tell
    // what both share.
    const ProjectSnapshotPtr first = project->Snapshot();
    EXPECT_EQ(project->Snapshot(), first) << "nothing changed: the same snapshot";

    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
    const ProjectSnapshotPtr second = project->Snapshot();
    // The composition counts as one copied asset although only its layer was written, as the write
    // raised the composition too. The solids and the clip did not rise, so their copies are the
    // same objects in both snapshots.
    EXPECT_EQ(second->CopiedAssets(), 1u);
    EXPECT_EQ(second->CopiedLayers(), 1u) << "the changed layer only, not the text beside it";
    EXPECT_EQ(second->CopiedClips(), 0u);
    ASSERT_EQ(ShotLayers(*second).size(), 2u);
    EXPECT_NE(ShotLayers(*second)[0], ShotLayers(*first)[0]);
    EXPECT_EQ(ShotLayers(*second)[1], ShotLayers(*first)[1]);
    EXPECT_NE(second->Asset(composition->ID()), first->Asset(composition->ID()));
    EXPECT_EQ(second->Asset(solid->ID()), first->Asset(solid->ID()));
    EXPECT_EQ(second->Asset(other->ID()), first->Asset(other->ID()));
    EXPECT_EQ(second->Clip(clip->ID()), first->Clip(clip->ID()));

    // The new clip goes into a snapshot of its own before the next write, so the fourth one shows
    // the cost of a single changed clip. Its neighbour on the same track must be shared although
    // the track rose.
    const VisualObjectPtr neighbour = AddVideo(Video(), 40, 50);
    const ProjectSnapshotPtr third = project->Snapshot();
    clip->Properties().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
    const ProjectSnapshotPtr fourth = project->Snapshot();
    EXPECT_EQ(fourth->CopiedAssets(), 0u);
    EXPECT_EQ(fourth->CopiedClips(), 1u);
    EXPECT_EQ(fourth->Clip(neighbour->ID()), third->Clip(neighbour->ID()));
    EXPECT_EQ(fourth->AudioTracks()[0].clips, third->AudioTracks()[0].clips)
        << "an unchanged track is shared";

    // A clip's new effect is linked by the edit that put it in, and its writes count.
    neighbour->AddEffect(EffectInstance::Create(glow));
    // Taken between adding the effect and writing to it. The one clip that the next snapshot
    // copies is therefore due to the write inside the effect, not to its arrival.
    const ProjectSnapshotPtr fifth = project->Snapshot();
    neighbour->Effects().Front()->Properties().SetStaticValue("radius", PropertyValue(3.0f));
    const ProjectSnapshotPtr sixth = project->Snapshot();
    EXPECT_EQ(sixth->CopiedClips(), 1u);
    EXPECT_NE(sixth->Clip(neighbour->ID()), fifth->Clip(neighbour->ID()));
}

// A shot of a hundred layers is held in runs of layers: an edit in the first, a middle or the last
// run, or across the edge of two, copies the layers it changed and the runs around them, shares the
// rest with the snapshot before, leaves that one as it was, and a lane's copy follows it.
TEST_F(Revisions, AShotsLayersAreSharedInRunsAndAnEditCopiesOnlyTheRunsItTouches) {
    using Layers = std::vector<AssetLayerPtr>;
    const auto opacity = [](const AbstractLayer& of) { return of.Animation().StaticValue(keys::kOpacity); };
    const auto fresh = [&] {
        AssetLayerPtr made = AssetLayer::Create(solid);
        made->SetEndFrame(10);
        return made;
    };
    // Makes an edit that writes the opacity of the layer at the given index. The index is captured
    // by value, as the returned function is called long after this call has ended.
    const auto value = [&](std::size_t at) {
        return [&, at](CompositionAsset&, const Layers& layers) {
            layers[at]->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
        };
    };
    struct Case {
        const char* name;
        std::function<void(CompositionAsset&, const Layers&)> edit;
        // An exact count, unlike the next field. Removing or moving layers changes none of them,
        // so those cases copy no layer and only build new runs from copies that exist already.
        std::size_t layersCopied;
        std::size_t runsMade; // at most
    };
    // The cases take an edge between two runs to lie between layers 31 and 32: one writes to both,
    // one inserts at 32, and one removes layers from both sides of it. If runs were cut elsewhere,
    // their names and limits would have to follow.
    const std::vector<Case> cases = {
        {"a value in the first run", value(0), 1, 1},
        {"a value in a middle run", value(50), 1, 1},
        {"a value in the last run", value(99), 1, 1},
        {"values at both sides of an edge",
         [&](CompositionAsset& shot, const Layers& layers) {
             value(31)(shot, layers);
             value(32)(shot, layers);
         },
         2, 2},
        {"an insert at the edge of two runs",
         [&](CompositionAsset& shot, const Layers&) { shot.InsertLayer(32, fresh()); }, 1, 1},
        {"an insert at the top", [&](CompositionAsset& shot, const Layers&) { shot.InsertLayer(0, fresh()); },
         1, 1},
        {"an append", [&](CompositionAsset& shot, const Layers&) { shot.AddLayer(fresh()); }, 1, 1},
        {"a removal across an edge",
         [&](CompositionAsset& shot, const Layers&) {
             // Each removal moves the later layers down by one, so taking out index 30 four times
             // removes the layers that stood at 30, 31, 32 and 33.
             for (int i = 0; i < 4; ++i)
                 shot.RemoveLayerAt(30);
         },
         0, 2},
        {"the last layer removed", [&](CompositionAsset& shot, const Layers&) { shot.RemoveLayerAt(99); }, 0,
         1},
        {"a layer moved from the first run to a later one",
         [&](CompositionAsset& shot, const Layers&) { shot.MoveLayer(3, 70); }, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a composition of its own, so its runs are cut from a hundred layers added
        // in order and not shaped by the edits of the case before.
        const CompositionAssetPtr shot =
            CompositionAsset::Create(L"Runs", AudioVideoSettings::Preset_None, 10);
        Layers layers;
        for (int i = 0; i < 100; ++i) {
            layers.push_back(fresh());
            // Every layer gets another opacity, so one in the wrong place shows up when the values
            // are compared. Layer 50 starts at 50 / 100 = 0.5, the very value its case writes; the
            // write still counts and copies that layer.
            layers.back()->Animation().SetStaticValue(keys::kOpacity, PropertyValue(i / 100.0));
            shot->AddLayer(layers.back());
        }
        project->Assets().AddAsset(shot);
        const ProjectSnapshotPtr first = project->Snapshot();
        const std::wstring seen = Contents(*first);
        // Follow brings a project from one snapshot to the next, so it needs one that stands
        // exactly at the first. It is assembled here, before the edit.
        const ProjectPtr own = Project::CreateFromSnapshot(*first, L"", plugins);
        // A reference has to be returned, so a missing entry throws and the test ends there. The
        // table is looked up in each snapshot separately, as each has entries of its own.
        const auto tableOf = [&](const ProjectSnapshot& snapshot) -> const ProjectSnapshot::LayerTable& {
            for (const ProjectSnapshot::AssetEntry& entry : snapshot.Assets())
                if (entry.id == shot->ID())
                    return *entry.layers;
            throw std::logic_error("no entry of the shot");
        };

        c.edit(*shot, layers);
        const ProjectSnapshotPtr second = project->Snapshot();
        EXPECT_EQ(Contents(*first), seen) << "the snapshot before is as it was";
        EXPECT_EQ(second->CopiedLayers(), c.layersCopied);
        const ProjectSnapshot::LayerTable& before = tableOf(*first);
        const ProjectSnapshot::LayerTable& after = tableOf(*second);
        // Counts the runs of the new table that are not, by pointer, in the old one. A run with
        // equal contents but rebuilt counts as made, since sharing the object is what is tested.
        std::size_t made = 0;
        for (const auto& run : after.Runs()) {
            EXPECT_FALSE(run->empty());
            made += std::find(before.Runs().begin(), before.Runs().end(), run) == before.Runs().end();
        }
        EXPECT_LE(made, c.runsMade);
        // With one new run allowed, at most one run of the old table may be absent from the new
        // one. Together with the limit above, this catches an edit that rebuilds runs it did not
        // touch.
        const std::size_t shared = after.Runs().size() - made;
        EXPECT_GE(shared + c.runsMade, before.Runs().size()) << "every run the edit did not touch is shared";
        EXPECT_GE(before.Runs().size(), 3u) << "a hundred layers in several runs";

        // The table holds the document's layers in its order, each copy as its layer is now.
        const LayerList& now = shot->Layers();
        ASSERT_EQ(after.size(), now.size());
        // The table and the document's list are walked in step. The sizes were found equal just
        // above, so entry does not pass the end inside the loop.
        auto entry = after.begin();
        for (const LayerPtr& layer : now) {
            EXPECT_EQ(entry->id, layer->ID());
            EXPECT_EQ(entry->revision, layer->Revision());
            EXPECT_EQ(opacity(*entry->layer), opacity(*layer));
            ++entry;
        }
        EXPECT_EQ(entry, after.end());

        // A copy assembled from the first snapshot follows to the second and stands as the shot.
        ASSERT_TRUE(ProjectSnapshot::Follow(*own, *first, *second, nullptr));
        // The assembled project keeps the document's identifiers, so the shot is found by the same
        // one. Its layers are compared by identifier and value, not by pointer, as they are copies
        // of its own.
        const auto& ownShot = static_cast<const CompositionAsset&>(*own->Assets().GetByID(shot->ID()));
        ASSERT_EQ(ownShot.Layers().size(), now.size());
        auto mine = ownShot.Layers().begin();
        for (const LayerPtr& layer : now) {
            EXPECT_EQ((*mine)->ID(), layer->ID());
            EXPECT_EQ(opacity(**mine), opacity(*layer));
            ++mine;
        }
        // Takes the shot out again, so that the next case's project holds what the fixture built
        // and that case's own shot, and no second hundred layers.
        project->Assets().RemoveAsset(shot);
    }
}

TEST_F(Revisions, AReaderOfASnapshotRacesNoWriteOfTheSameAsset) {
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.75));
    // Taken before the thread starts. The reader then works on this snapshot alone, while the loop
    // below writes to the layer that it was copied from.
    const ProjectSnapshotPtr held = project->Snapshot();
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        const std::shared_ptr<const AbstractLayer> kept = ShotLayers(*held).Front();
        // Opacity has no expression in this test, so the value is found without an engine and the
        // pointer stays empty.
        std::shared_ptr<AbstractExpressionEngine> noEngine;
        // The value is checked at least once, even when all the writes are over before the reader
        // gets to run.
        do {
            const PropertyValue value = kept->Animation().ValueAtTime(keys::kOpacity, 200, noEngine, nullptr);
            if (boost::get<double>(value) != 0.75)
                ++wrong;
        } while (!done.load());
    });
    // The static values run from 0 to 0.499 and never reach 0.75, so a reader that saw one of them
    // would count it as wrong. A snapshot is taken at each step, so the copying of the live layer
    // runs beside the reader as well.
    for (int step = 0; step < 500; ++step) {
        layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(step / 1000.0));
        layer->Animation().SetKeyFrame(keys::kOpacity, step, PropertyValue(step / 500.0));
        project->Snapshot();
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Revisions, TheProjectFileIsTheSameWhateverTheRevisions) {
    // Set before the text is taken, so that the same write further down finds 0.75 already there.
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.75));
    const std::wstring before = project->Serialize();
    // Writes of the values already there and snapshots raise revisions but change nothing of the
    // document.
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.75));
    clip->Properties().StaticValue(keys::kOpacity);
    project->Snapshot();
    clip->SetEndFrame(clip->EndFrame());
    EXPECT_EQ(project->Serialize(), before);
}

TEST_F(Revisions, TheObserverMayReadWhatWasJustWritten) {
    // The observer hears each raise after the write let go of its locks: reading the layer's links
    // from it does not wait on the write.
    const AssetLayerPtr parent = AssetLayer::Create(solid);
    // The parent joins the composition before the observer is set, so the count holds only the
    // four writes made below.
    composition->AddLayer(parent);
    int heard = 0;
    project->SetChangeObserver([&](const RevisionNode&, std::uint64_t) {
        if (layer->ParentComposition(project->Assets()) == composition)
            ++heard;
        // The result does not matter here. That the call returns is the check, as it would wait
        // for ever if the write still held the layer's lock.
        layer->HasParentLayer();
    });
    layer->SetParentComposition(composition);
    layer->SetParentLayer(parent);
    layer->SetParentLayer(parent->ID());
    layer->RemoveParentLayer();
    // The composition is already stored when the first of the four writes is heard, and none of
    // the others changes it, so the condition holds each time and the count is 4. A write heard
    // twice, or heard before its value was stored, would give another number.
    EXPECT_EQ(heard, 4);
}

// Whatever reads a snapshot on another thread finds the document's identifiers in it (the clips,
// layers and transitions refer to each other by them) and no object of the document behind them.
TEST_F(Revisions, ASnapshotsCopiesKeepTheDocumentsIdentifiersAndReachNothingOfIt) {
    const auto dissolve = AddDissolve();
    // Starts at frame 30, where the first clip ends, so the two meet and one transition can join
    // them.
    const VisualObjectPtr next = AddVideo(Video(), 30, 50);
    const TransitionPtr joined = Transition::Create(dissolve);
    // One transition object serves both clips, as the outgoing one of the first and the incoming
    // one of the second. It names them by identifier, which is what the copies have to keep.
    joined->SetFromObject(clip->ID());
    joined->SetToObject(next->ID());
    clip->SetOutgoingTransition(joined);
    next->SetIncomingTransition(joined);
    // The text rides on the solid's layer, and the tracker drives the text.
    text->SetParentLayer(layer->ID());
    tracker->SetDestinationLayerID(text->ID());
    layerEffect->SetParent(layer->ID(), composition->ID());
    // Taken once all the references are set, as a snapshot shows the document at the moment it is
    // taken.
    const ProjectSnapshotPtr taken = project->Snapshot();

    const auto& shot = static_cast<const CompositionAsset&>(*taken->Asset(composition->ID()));
    EXPECT_EQ(shot.ID(), composition->ID());
    EXPECT_TRUE(shot.Layers().IsEmpty()) << "the composition's values; its layers are the table's";
    const ShotLayerList shotLayers = ShotLayers(*taken);
    ASSERT_EQ(shotLayers.size(), 2u); // the layer of the solid, then the text
    const auto& shotLayer = static_cast<const AssetLayer&>(*shotLayers.Front());
    const AbstractLayer& shotText = *shotLayers[1];
    // The pattern of the checks that follow: the copy is another object than the document's, with
    // the same identifier, so a reference by identifier still finds its target among the copies.
    EXPECT_NE(shotLayers.Front(), layer);
    EXPECT_EQ(shotLayer.ID(), layer->ID());
    EXPECT_EQ(shotText.ID(), text->ID());
    EXPECT_EQ(shotLayer.ParentCompositionID(), composition->ID());
    EXPECT_EQ(shotText.ParentLayerID(), layer->ID());
    // The sizes are asserted before Front() is used, so a part lost in copying ends the test with
    // a message instead of reading from an empty list.
    ASSERT_EQ(shotLayer.Masks().size(), 1u);
    EXPECT_EQ(shotLayer.Masks().Front()->ParentLayerID(), layer->ID());
    ASSERT_EQ(shotLayer.Trackers().size(), 1u);
    EXPECT_EQ(shotLayer.Trackers().Front()->ParentLayerID(), layer->ID());
    EXPECT_EQ(shotLayer.Trackers().Front()->DestinationLayerID(), text->ID());
    ASSERT_EQ(shotLayer.Effects().size(), 1u);
    EXPECT_EQ(shotLayer.Effects().Front()->ParentID(), layer->ID());
    EXPECT_EQ(taken->Asset(solid->ID())->ID(), solid->ID());

    const std::shared_ptr<const AbstractSequenceObject> copy = taken->Clip(clip->ID());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, clip);
    EXPECT_EQ(copy->ID(), clip->ID());
    EXPECT_EQ(copy->ParentTrackID(), clip->ParentTrackID());
    ASSERT_EQ(copy->Effects().size(), 1u);
    EXPECT_NE(copy->Effects().Front(), effect);
    EXPECT_EQ(copy->Effects().Front()->ParentID(), clip->ID());
    ASSERT_TRUE(copy->OutgoingTransition());
    // The transition is copied too, while both its ends still name the document's clips by
    // identifier. The next clip's incoming side is checked as well, since the two clips are copied
    // separately.
    EXPECT_NE(copy->OutgoingTransition(), joined);
    EXPECT_EQ(copy->OutgoingTransition()->FromObject(), clip->ID());
    EXPECT_EQ(copy->OutgoingTransition()->ToObject(), next->ID());
    ASSERT_TRUE(taken->Clip(next->ID())->IncomingTransition());
    EXPECT_EQ(taken->Clip(next->ID())->IncomingTransition()->FromObject(), clip->ID());

    // The document's clip and layer found the solid before the snapshot; their copies ask the list
    // they are given, and a list without it has none to give.
    ASSERT_EQ(clip->Asset(project->Assets()), solid);
    ASSERT_EQ(layer->Asset(project->Assets()), solid);
    // An empty project, whose asset list lacks the solid. Had the copies taken over the pointer
    // that the originals had already found, they would return the solid here and not null.
    const ProjectPtr elsewhere = std::make_shared<Project>();
    EXPECT_EQ(copy->Asset(elsewhere->Assets()), nullptr);
    EXPECT_EQ(shotLayer.Asset(elsewhere->Assets()), nullptr);
}

// The project's text with what only the program's panels read (its metadata and the bin's
// folders) taken out, and every identifier named by its first place in the text: a composition's
// copy gives its layers' parts identifiers of their own, and what matters is that every reference
// names the same object.
std::wstring WithoutPanelState(const std::wstring& text) {
    QDomDocument doc;
    QDomElement root = assettest::Root(doc, text);
    root.removeChild(root.firstChildElement("Metadata"));
    QDomElement list = root.firstChildElement("AssetList");
    list.removeChild(list.firstChildElement("BinFolder"));
    // Identifiers are replaced in the written text and not in the element tree, so those in
    // attributes and those in element texts are handled alike.
    QString written = xml::DocumentText(doc);
    // Matches lower case digits only, the form in which a KtID writes itself. It is static, so the
    // expression is built once for all calls.
    static const QRegularExpression identifier(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    // Gives each identifier a number by its first appearance. A text holding the identifiers A, B,
    // A becomes #1, #2, #1, and so does one holding C, D, C: equal results mean that the
    // references have the same pattern, whatever the identifiers are.
    std::map<QString, int> names;
    QString renamed;
    // End of the last match so far; the text from there up to the next match is copied unchanged.
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = identifier.globalMatch(written); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        renamed += written.mid(from, match.capturedStart() - from);
        const QString id = match.captured();
        // The null identifier always becomes #0 and takes no number, so a reference that is not
        // set can never pass for one that is.
        const bool null = id == QStringLiteral("00000000-0000-0000-0000-000000000000");
        // The number is worked out before the insertion, so the first identifier gets 0 + 1 = 1.
        // For one that is already known emplace inserts nothing and returns the existing entry
        // with its old number.
        const int name = null ? 0 : names.emplace(id, static_cast<int>(names.size()) + 1).first->second;
        renamed += QStringLiteral("#") + QString::number(name);
        from = match.capturedEnd();
    }
    // What follows the last match, or the whole text when there was none.
    renamed += written.mid(from);
    return renamed.toStdWString();
}

// Assembled from a snapshot's copies, a project is what the text of the document at the snapshot
// reads as: assets and their users, tracks with their own values, clips, effects and transitions,
// the sequence's values; later writes of the document reach neither it nor the snapshot.
TEST_F(Revisions, AProjectAssembledFromASnapshotIsWhatTheTextOfTheDocumentThenReadsAs) {
    const auto dissolve = AddDissolve();
    // The two clips, the transition and everything set up below give each kind of content a value
    // other than its default, so that a field left out in the assembly changes the text.
    const VisualObjectPtr next = AddVideo(Video(), 30, 50);
    const TransitionPtr joined = Transition::Create(dissolve);
    joined->SetFromObject(clip->ID());
    joined->SetToObject(next->ID());
    clip->SetOutgoingTransition(joined);
    next->SetIncomingTransition(joined);
    const AudioObjectPtr sound = AddAudio(Audio(), 5, 45);
    // The solid's users are the clip, the sound and the layer. They are recorded by hand, as its
    // list of users is part of the text to be compared.
    solid->AddInstance(AssetInstanceWeakPtr(clip));
    solid->AddInstance(AssetInstanceWeakPtr(sound));
    solid->AddInstance(AssetInstanceWeakPtr(layer));
    // An upper track with a clip and a visibility of its own, to show that each track's values and
    // clips stay with that track.
    const VideoTrackPtr upper = VideoTrack::Create(sequence, L"Upper");
    sequence->AddVideoTrack(upper);
    AddVideo(*upper, 0, 20);
    upper->SetVisible(false);
    Audio().SetMuted(true);
    Audio().SetLevel(-6.5f);
    sequence->SetInPoint(4);
    sequence->SetOutPoint(60);
    sequence->SetTimelineZoom(2.25);
    sequence->SetName(L"Cut");
    project->SetName(L"Film");
    project->Settings().SetColorBitDepth(BPC_16BitFloat);
    project->Metadata().SetIntegerValue(project->ID(), 7, 3);
    // As the program's commands place them.
    layer->SetParentComposition(composition->ID());
    text->SetParentComposition(composition->ID());
    tracker->SetParentLayerID(layer->ID());
    mask->SetParentLayerID(layer->ID());
    layerEffect->SetParent(layer->ID(), composition->ID());

    // Text and snapshot are taken with no write between them, so both describe the same state; the
    // four writes that follow may show in neither. From here on the name text means this string
    // and no longer the fixture's text layer.
    const std::wstring text = project->Serialize();
    const ProjectSnapshotPtr taken = project->Snapshot();
    clip->SetEndFrame(25);
    Audio().SetLevel(3.0f);
    sequence->SetName(L"Later");
    solid->AddInstance(AssetInstanceWeakPtr(next));

    const ProjectPtr assembled = Project::CreateFromSnapshot(*taken, L"", plugins);
    EXPECT_EQ(WithoutPanelState(assembled->Serialize()), WithoutPanelState(text));
    EXPECT_EQ(assembled->ID(), project->ID());
    ASSERT_TRUE(assembled->Sequence());
    // The assembled clips are its own, registered in its own sequence and linked to it.
    const VisualObjectPtr own = assembled->Sequence()->FindVisualObjectByID(clip->ID());
    ASSERT_TRUE(own);
    EXPECT_NE(own, clip);
    // The clip must find the solid in its own project's list. Finding the document's object
    // instead would tie the two projects together.
    EXPECT_EQ(own->Asset(assembled->Assets()), assembled->Assets().GetByID(solid->ID()));
    // Both counters are read before the assembled project is written to. Its own has to rise,
    // which shows that the assembled parts are linked, while the document's must stay.
    const std::uint64_t document = project->Revision();
    const std::uint64_t before = assembled->Revision();
    own->SetEndFrame(12);
    assembled->Sequence()->AudioTracks().Front()->SetMuted(false);
    EXPECT_GT(assembled->Revision(), before);
    EXPECT_EQ(project->Revision(), document);
    // The document's clip was set to end at 25 and the assembled one at 12, while the snapshot
    // still shows the 30 of the fixture. So the assembled clip is no object of the snapshot
    // either.
    EXPECT_EQ(taken->Clip(clip->ID())->EndFrame(), 30);

    // A project with no sequence assembles as one with none.
    const ProjectPtr bare = std::make_shared<Project>();
    bare->Assets().AddAsset(SolidAsset::Create(L"Alone", {0, 0, 1, 1}, 8, 8, PAR_Square));
    // The project holds a single solid and no effects or transitions, so it can be assembled
    // without any plugins.
    const ProjectPtr bareCopy = Project::CreateFromSnapshot(*bare->Snapshot(), L"", nullptr);
    EXPECT_FALSE(bareCopy->Sequence());
    EXPECT_EQ(WithoutPanelState(bareCopy->Serialize()), WithoutPanelState(bare->Serialize()));
}

// A project of its own, read from the text taken with one snapshot, brought to the next ones: what
// changed comes in as copies of its own, the rest stays the very object it was.
TEST_F(Revisions, AProjectOfItsOwnFollowsTheSnapshotsSwappingOnlyWhatChanged) {
    const VisualObjectPtr next = AddVideo(Video(), 40, 60);
    // The snapshot and the text read below are taken with no write between them, so the project
    // read from the text stands at this snapshot. Follow needs that of the snapshot it starts
    // from.
    const ProjectSnapshotPtr first = project->Snapshot();
    const ProjectPtr own = Project::CreateFromXml(project->Serialize(), L"", plugins, assettest::NoEffects());
    // Looked up anew at each call, since Follow may have put another object in the clip's place.
    // After a removal it gives null.
    const auto clipOf = [&](const VisualObjectPtr& of) { return own->Sequence()->FindObjectByID(of->ID()); };
    const SequenceObjectPtr ownClip = clipOf(clip);
    const SequenceObjectPtr ownNext = clipOf(next);
    const AssetPtr ownSolid = own->Assets().GetByID(solid->ID());
    const AssetPtr ownShot = own->Assets().GetByID(composition->ID());
    ASSERT_TRUE(ownClip && ownNext && ownSolid && ownShot);
    std::vector<kcore::KtID> prepared;
    // Notes the assets that Follow passes to its callback. Neither a layer's changed value nor a
    // change among the clips may pass any; the list is cleared before the clip step, so that the
    // steps between do not count there.
    const auto prepare = [&](const AssetPtr& asset) { prepared.push_back(asset->ID()); };

    // A value of the shot's layer: that layer comes anew, set up for the copy; the shot and its
    // other layer stay the very objects they were.
    const auto layersOf = [&] { return static_cast<const CompositionAsset&>(*ownShot).Layers(); };
    // Shared pointers keep the old layers alive after they are swapped out. A new layer can then
    // not be given the address of an old one, which is what makes the comparisons by pointer
    // reliable.
    const std::shared_ptr<const AbstractLayer> ownText = layersOf().Back();
    const std::shared_ptr<const AbstractLayer> ownLayer = layersOf().Front();
    layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.25));
    const ProjectSnapshotPtr second = project->Snapshot();
    EXPECT_EQ(second->CopiedLayers(), 1u);
    ASSERT_TRUE(ProjectSnapshot::Follow(*own, *first, *second, prepare));
    EXPECT_TRUE(prepared.empty());
    // The composition is the same object as before although one of its layers was exchanged, so
    // whoever holds it sees the new layer through it.
    EXPECT_EQ(own->Assets().GetByID(composition->ID()), ownShot);
    EXPECT_DOUBLE_EQ(LayerOpacity(*ownShot), 0.25);
    ASSERT_EQ(layersOf().size(), 2u);
    EXPECT_EQ(layersOf().Back(), ownText);
    EXPECT_NE(layersOf().Front(), ownLayer);
    EXPECT_EQ(layersOf().Front()->ID(), layer->ID());
    const auto& followed = static_cast<const AssetLayer&>(*layersOf().Front());
    ASSERT_EQ(followed.Effects().size(), 1u);
    EXPECT_TRUE(followed.Effects().Front()->IsSetUp()) << "the copy's own effect renders";
    EXPECT_EQ(followed.Asset(own->Assets()), ownSolid) << "the copy's own solid, not the document's";

    // A layer put in on top and the text moved: the new one comes in, the two others stay.
    const std::shared_ptr<const AbstractLayer> ownFollowed = layersOf().Front();
    const AssetLayerPtr added = AssetLayer::Create(other);
    composition->InsertLayer(0, added);
    // The list was added, layer, text after the insertion; moving index 2 to 1 makes it added,
    // text, layer, which is the order checked below.
    composition->MoveLayer(2, 1);
    const ProjectSnapshotPtr moved = project->Snapshot();
    // Only the added layer is copied. The move changes the order of the list and not the layers,
    // so it costs no copy.
    EXPECT_EQ(moved->CopiedLayers(), 1u);
    ASSERT_TRUE(ProjectSnapshot::Follow(*own, *second, *moved, prepare));
    EXPECT_EQ(own->Assets().GetByID(composition->ID()), ownShot);
    ASSERT_EQ(layersOf().size(), 3u);
    EXPECT_EQ(layersOf().Front()->ID(), added->ID());
    EXPECT_EQ(*std::next(layersOf().begin()), ownText);
    EXPECT_EQ(layersOf().Back(), ownFollowed);
    EXPECT_EQ(own->Assets().GetByID(solid->ID()), ownSolid);
    EXPECT_EQ(clipOf(clip), ownClip);
    EXPECT_EQ(clipOf(next), ownNext);

    // The shot's playhead moved, as at every frame played: its layers keep the names the reader
    // keys what it decodes by.
    const auto layerIDs = [&] {
        std::vector<kcore::KtID> ids;
        for (const auto& each :
             static_cast<const CompositionAsset&>(*own->Assets().GetByID(composition->ID())).Layers())
            ids.push_back(each->ID());
        return ids;
    };
    composition->SetCurrentTimeIndicator(12);
    const ProjectSnapshotPtr played = project->Snapshot();
    ASSERT_TRUE(ProjectSnapshot::Follow(*own, *moved, *played, prepare));
    EXPECT_EQ(layerIDs(), (std::vector<kcore::KtID>{added->ID(), text->ID(), layer->ID()}));

    // A clip's value and a clip deleted: the changed clip comes anew, the other clips stay.
    prepared.clear();
    // One clip is changed and the other removed before a single snapshot, so one call of Follow
    // has to carry out both.
    clip->Properties().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
    Video().Objects().Remove(next);
    const ProjectSnapshotPtr third = project->Snapshot();
    ASSERT_TRUE(ProjectSnapshot::Follow(*own, *played, *third, prepare));
    EXPECT_TRUE(prepared.empty());
    ASSERT_TRUE(clipOf(clip));
    EXPECT_NE(clipOf(clip), ownClip);
    EXPECT_DOUBLE_EQ(boost::get<double>(clipOf(clip)->Properties().StaticValue(keys::kOpacity)), 0.5);
    EXPECT_EQ(clipOf(clip)->Asset(own->Assets()), ownSolid);
    EXPECT_FALSE(clipOf(next));
    EXPECT_EQ(own->Sequence()->VideoTracks().Front()->Objects().Count(), 1u);

    // A track more cannot be followed: the copy stays as it was.
    sequence->AddVideoTrack(VideoTrack::Create(sequence, L"Video 2"));
    const ProjectSnapshotPtr fourth = project->Snapshot();
    // CanFollow compares two snapshots without needing a project. Follow gives the same answer for
    // them, and the single track found afterwards shows that it turned the pair down before
    // changing the project.
    EXPECT_FALSE(ProjectSnapshot::CanFollow(*third, *fourth));
    EXPECT_FALSE(ProjectSnapshot::Follow(*own, *third, *fourth, prepare));
    EXPECT_EQ(own->Sequence()->VideoTracks().size(), 1u);
}

// A reader on its own thread keeps a project of its own that follows every snapshot handed to it,
// copying what changed from the snapshot's copies, while this thread goes on writing the same layer
// and clip and taking the snapshots: each value it reads is one this thread wrote.
TEST_F(Revisions, AProjectFollowingTheSnapshotsOnAnotherThreadRacesNoWriteOfTheDocument) {
    // The snapshots' effects are data alone: only the reader's copies call the module, on its thread.
    const ProjectSnapshotPtr first = project->Snapshot();
    // Read on this thread before the reader starts. Until the join only the reader touches it, so
    // it needs no lock.
    const ProjectPtr own = Project::CreateFromXml(project->Serialize(), L"", plugins, assettest::NoEffects());
    // Guards the pointer handed and nothing else. The snapshot behind it is read without a lock,
    // as no write to the document reaches it.
    std::mutex mutex;
    ProjectSnapshotPtr handed = first;
    std::atomic<bool> done{false};
    std::atomic<int> followed{0};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        // The snapshot that own stands at now. It is the starting point for the next call of
        // Follow, so it has to move along with every one that was followed.
        ProjectSnapshotPtr at = first;
        std::shared_ptr<AbstractExpressionEngine> noEngine;
        for (;;) {
            // Looked at before the snapshot: once done, the one handed last is there to be seen.
            const bool finishing = done.load();
            ProjectSnapshotPtr next;
            {
                // Only the pointer is copied under the lock. Following happens outside it, so the
                // writing thread never waits for a whole step of the reader.
                const std::lock_guard lock(mutex);
                next = handed;
            }
            // Several snapshots may have been handed over since the last look. The reader then
            // goes from its own straight to the newest, so Follow is also tried over more than one
            // step of writes.
            if (next != at) {
                if (!ProjectSnapshot::Follow(*own, *at, *next, nullptr))
                    ++wrong;
                at = next;
                ++followed;
                const auto& shot =
                    static_cast<const CompositionAsset&>(*own->Assets().GetByID(composition->ID()));
                const double opacity = boost::get<double>(
                    shot.Layers().Front()->Animation().ValueAtTime(keys::kOpacity, 0, noEngine, nullptr));
                // The clip is looked up after every step, as Follow replaces a clip whose values
                // changed. The document's clip is asked for its identifier only, which this loop's
                // writes do not touch.
                const SequenceObjectPtr ownClip = own->Sequence()->FindObjectByID(clip->ID());
                const double clipOpacity =
                    boost::get<double>(ownClip->Properties().StaticValue(keys::kOpacity));
                // Both written together below: the clip's value is the layer's halved.
                if (opacity < 0.0 || opacity > 1.0 || clipOpacity != opacity / 2)
                    ++wrong;
            } else if (finishing) {
                return;
            }
        }
    });
    // Starts at 1 and ends at 300, so the last values are 0.3 for the layer and 0.15 for the clip.
    // The check after the join expects this 0.3.
    for (int step = 1; step <= 300; ++step) {
        layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(step / 1000.0));
        // Dividing by 2000 gives exactly the double that halving step / 1000 gives, since halving
        // only changes the exponent. The reader can therefore compare the two without a tolerance.
        clip->Properties().SetStaticValue(keys::kOpacity, PropertyValue(step / 2000.0));
        // Taken after both writes, so no snapshot handed over holds the new value of one and the
        // old value of the other. The lock is taken only afterwards.
        const ProjectSnapshotPtr taken = project->Snapshot();
        const std::lock_guard lock(mutex);
        handed = taken;
    }
    // Set after the last snapshot was handed over. In the reverse order the reader could see the
    // flag, find nothing new and leave before the last one came.
    done = true;
    reader.join();
    EXPECT_GT(followed.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    // After the join this thread may read the reader's project, which no other thread touches any
    // more.
    const auto& shot = static_cast<const CompositionAsset&>(*own->Assets().GetByID(composition->ID()));
    EXPECT_DOUBLE_EQ(boost::get<double>(shot.Layers().Front()->Animation().StaticValue(keys::kOpacity)), 0.3)
        << "the last snapshot is followed";
}

// Effect data, particle layers and the writes a dragged control previews: the snapshot taken before
// each keeps what it saw.
TEST_F(Writes, EffectDataParticleLayersAndPreviewWritesLeaveTheSnapshotBeforeAsItWas) {
    // The property is created before the effect goes into its layer, and the layer joins the
    // composition before the table runs, so the rows below measure only their own writes.
    const auto particles = std::make_shared<layertest::FakeEffect>();
    particles->Animation().CreateProperty("rate", 1.0f, PropertyManager::Animatable);
    const Effect3DLayerPtr emitter = Effect3DLayer::Create(particles, L"Particles");
    composition->AddLayer(emitter);
    const Reading emitterObject = [&] { return emitter->Revision(); };
    // Gives the text of the layer's effect with other module data in it. It runs inside the rows'
    // writes, where it only reads layerEffect, so it raises nothing itself.
    const auto withBytes = [&](const char* base64) {
        return EditXml(layerEffect->Serialize(), [&](QDomElement& e) {
            // The element is taken out before the new one is appended, so the text holds just one
            // for the reader to find.
            e.removeChild(e.firstChildElement("InstanceBytes"));
            QDomElement bytes = e.ownerDocument().createElement("InstanceBytes");
            bytes.setAttribute("Base64", base64);
            e.appendChild(bytes);
        });
    };
    // The first two rows take layerEffect and effect off their holders. Later rows therefore ask
    // nothing of those two, and the parameter row reaches its effect through the clip.
    Check({
        {"effect with other module data pasted over",
         [&] { layer->ReplaceEffect(0, EffectInstance::CreateFromXml(glow, withBytes("CQgH"), {})); },
         {layerObject, comp},
         {layerValues, emitterObject, seq}},
        {"clip effect with other module data pasted over",
         [&] { clip->SetEffects({EffectInstance::CreateFromXml(glow, withBytes("BwcH"), {})}); },
         {clipObject, track, seq},
         {comp, clipValues}},
        {"particle value",
         [&] { particles->Animation().SetStaticValue("rate", PropertyValue(4.0f)); },
         {emitterObject, comp},
         {layerObject, seq}},
        {"particle layer value",
         [&] { emitter->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.5)); },
         {emitterObject, comp},
         {layerObject, seq}},
        {"particle layer moved", [&] { emitter->MoveLayer(3); }, {emitterObject, comp}, {layerObject}},
        // As the property rows preview a drag: the setter, then the effect told of its parameter.
        {"layer value previewed",
         [&] { layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.125)); }, layerValue,
         sequenceSide},
        {"layer key frame previewed",
         [&] {
             // Two writes in one row: the key is set at 40 and then found there, so that it can be
             // edited by its identifier, as a drag goes on changing the key it made.
             layer->Animation().SetKeyFrame(keys::kOpacity, 40, PropertyValue(0.3));
             const kcore::KtID key = layer->Animation().KeyFrames(keys::kOpacity).At(40).ID();
             layer->Animation().EditKeyFrame(keys::kOpacity, key, [](KeyFrame& k) { k.SetValue(0.35); });
         },
         layerValue, sequenceSide},
        {"effect parameter previewed",
         [&] {
             clip->Effects().Front()->Properties().SetStaticValue("radius", PropertyValue(11.0f));
             clip->Effects().Front()->NotifyPropertyChanged("radius");
         },
         {clipObject, track, seq},
         {comp, clipValues}},
    });
}

// Taking a snapshot, copying it and letting it go call no module: a lane holding the module for a
// whole render never keeps the program's thread waiting, and the snapshot's effects hold the
// module's data as bytes.
TEST_F(Revisions, TakingCopyingAndDroppingASnapshotCallNoModule) {
    // The effect is read from text whose module data was exchanged for a known string. The same
    // string is looked for later in what the snapshot's copy writes, which shows that the data
    // came through unchanged.
    const EffectInstancePtr stored = EffectInstance::CreateFromXml(
        glow,
        EditXml(layerEffect->Serialize(),
                [](QDomElement& e) { e.firstChildElement("InstanceBytes").setAttribute("Base64", "CQgH"); }),
        {});
    layer->ReplaceEffect(0, stored);
    const auto dissolve = AddDissolve();
    dissolve->savedBytes = std::vector<unsigned char>{4, 5};
    const TransitionPtr fade = Transition::Create(dissolve);
    fade->SetFromObject(clip->ID());
    clip->SetOutgoingTransition(fade);
    // Making and placing the effects and the transition may have called their modules. The records
    // are emptied here so that they show only what the snapshots cause.
    glow->calls.clear();
    dissolve->calls.clear();
    {
        // A baseline for the second snapshot: without it there would be nothing to share, and the
        // text layer would be copied along with the changed one. The block ends the life of both
        // local pointers before the last checks.
        const ProjectSnapshotPtr first = project->Snapshot();
        layer->Animation().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
        stored->Properties().SetStaticValue("radius", PropertyValue(8.0f));
        clip->Properties().SetStaticValue(keys::kOpacity, PropertyValue(0.5));
        effect->SetEnabled(false);
        const ProjectSnapshotPtr taken = project->Snapshot();
        ASSERT_EQ(taken->CopiedLayers(), 1u);
        // The clip was written twice, in its own values and in its effect, and is still copied
        // once. The same holds for the layer and its effect.
        ASSERT_EQ(taken->CopiedClips(), 1u);
        const EffectInstance& kept =
            *static_cast<const AssetLayer&>(*ShotLayers(*taken).Front()).Effects().Front();
        EXPECT_FALSE(kept.IsSetUp());
        EXPECT_EQ(kept.ID(), stored->ID());
        const std::wstring written = kept.Serialize();
        EXPECT_NE(written.find(L"CQgH"), std::wstring::npos) << "the bytes taken when it was read";
        // A copy of the copy must write the same text, so the data passes from one to the next
        // without the module being asked again.
        EXPECT_EQ(EffectInstance::Keep(kept, EffectCopy::DataOnly)->Serialize(), written);
        // The fade's data is asked of its module (the document's own instance, whose lock no lane
        // holds), and the snapshot's fade writes it without the module.
        EXPECT_EQ(dissolve->CountOf(testsupport::PluginCall::SetupInstance), 0);
        const std::shared_ptr<const Transition> keptFade = taken->Clip(clip->ID())->OutgoingTransition();
        ASSERT_TRUE(keptFade);
        EXPECT_NE(keptFade, fade);
        EXPECT_EQ(keptFade->FromObject(), clip->ID());
        const std::wstring fadeText = keptFade->Serialize();
        EXPECT_EQ(fadeText, fade->Serialize());
        // Serialising the document's transition just above may ask its module for the data. The
        // record is emptied again, so that the check after the next line sees only what copying
        // and writing the kept one do.
        dissolve->calls.clear();
        EXPECT_EQ(Transition::Keep(*keptFade, EffectCopy::DataOnly)->Serialize(), fadeText);
        EXPECT_EQ(dissolve->CallNames(), Names{});
        dissolve->calls.clear();
        // The document lets go of its clips and layers while the snapshot still holds copies. The
        // effects themselves live on, held by the fixture and by stored, so losing their holders
        // does not end them.
        project->SetSequence(nullptr);
        project->Assets().RemoveAsset(composition);
        EXPECT_EQ(glow->CallNames(), Names{}) << "while the snapshot lives";
    }
    EXPECT_EQ(glow->CallNames(), Names{}) << "once it is gone";
    EXPECT_EQ(dissolve->CallNames(), Names{}) << "once it is gone";

    // A reader's own copy sets up instances of its own with the bytes the snapshot holds.
    const ProjectSnapshotPtr later = project->Snapshot();
    const AssetPtr own = ProjectSnapshot::CopyAsset(*later->Asset(solid->ID()));
    EXPECT_EQ(own->ID(), solid->ID());
}

// Taking a snapshot only reads the document: a part that is not linked below its holder stays so.
TEST_F(Revisions, TakingASnapshotLinksNothingOfTheDocument) {
    // Both links are cut by hand. A snapshot that restored them would be writing to the document
    // while it is being read.
    layer->Animation().RevisionNodeOf()->SetParent(nullptr);
    clip->RevisionNodeOf()->SetParent(nullptr);
    project->Snapshot();
    EXPECT_EQ(layer->Animation().RevisionNodeOf()->Parent(), nullptr);
    EXPECT_EQ(clip->RevisionNodeOf()->Parent(), nullptr);
}

// Readers on two threads copy one snapshot at once: a lane making copies it renders (set up with
// the module, which serialises its calls) and a reader copying it as data, which takes no lock at
// all. Each copy only reads what the snapshot shares (the effects' bytes, the particle layer's
// effect), so neither thread writes what the other reads, and the snapshot stays what it was.
TEST_F(Revisions, TwoReadersCopyingOneSnapshotAtOnceWriteNothingOfIt) {
    // The particle layer becomes the third layer, after the solid's and the text. Its effect is an
    // object inside the layer that a copy could all too easily share.
    const auto particles = std::make_shared<layertest::FakeEffect>();
    const Effect3DLayerPtr emitter = Effect3DLayer::Create(particles, L"Particles");
    composition->AddLayer(emitter);
    const ProjectSnapshotPtr held = project->Snapshot();
    const std::wstring seen = Contents(*held);
    const ShotLayerList shot = ShotLayers(*held);
    // A reference into the snapshot's own list, valid as long as held lives, which is until after
    // both threads are joined. The search cannot miss, as the composition is in the project.
    const ProjectSnapshot::AssetEntry& entry =
        *std::find_if(held->Assets().begin(), held->Assets().end(),
                      [&](const auto& e) { return e.id == composition->ID(); });
    // A plain pointer that only serves to pick out this instance in the plugin's record of calls;
    // shot keeps the object alive.
    const EffectInstance* keptEffect = static_cast<const AssetLayer&>(*shot.Front()).Effects().Front().get();
    const std::shared_ptr<const Abstract3DEffect> keptParticles =
        static_cast<const Effect3DLayer&>(*shot.Back()).Effect();
    // The snapshot must have a particle effect of its own. If it were the document's, the last two
    // checks would look at one object twice.
    ASSERT_NE(keptParticles, particles);
    std::atomic<int> wrong{0};
    // Both threads run this same loop on the same snapshot and differ only in the kind of copy
    // they ask for.
    const auto read = [&](EffectCopy how) {
        for (int i = 0; i < 400; ++i) {
            const AssetPtr copy = ProjectSnapshot::CopyAsset(entry, how);
            const SequenceObjectPtr clipCopy = ProjectSnapshot::CopyClip(*held->Clip(clip->ID()), how);
            const auto& own = static_cast<const CompositionAsset&>(*copy);
            // Three layers and one clip effect are what the document held. The effect must be set
            // up exactly when a set-up copy was asked for, so either mode giving the other's
            // result counts as wrong.
            if (own.Layers().size() != 3 || clipCopy->Effects().size() != 1 ||
                clipCopy->Effects().Front()->IsSetUp() != (how == EffectCopy::SetUp))
                ++wrong;
            // The copied particle effect must name its layer by the document's identifier. If
            // copying set this on the shared effect and not on the copy, the two threads would
            // write to the same object.
            if (std::static_pointer_cast<const Effect3DLayer>(own.Layers().Back())
                    ->Effect()
                    ->ParentLayerID() != emitter->ID())
                ++wrong;
            // The data reader also serialises the whole snapshot each time, so a full read of all
            // that is shared runs beside the other thread's copying.
            if (how == EffectCopy::DataOnly)
                Contents(*held);
        }
    };
    std::thread lane(read, EffectCopy::SetUp);
    std::thread reader(read, EffectCopy::DataOnly);
    // Both threads end before anything is judged, so the checks below read the counter, the
    // snapshot and the plugin's record undisturbed.
    lane.join();
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(Contents(*held), seen);
    // The record is asked for this one instance. The copies set up by the first thread do call the
    // module, and those calls are expected.
    EXPECT_EQ(glow->CallNames(keptEffect), Names{}) << "the module heard nothing of the snapshot's effect";
    EXPECT_EQ(keptParticles->ParentLayerID(), emitter->ID());
    EXPECT_EQ(particles->ParentLayerID(), emitter->ID());
}

// A reader holding a model object const (a snapshot's copy, shared by the render lanes and the
// mixers) must not reach a child it could write: the const forms hand out children as const,
// checked here by the compiler, while the writers' forms still hand them out to be changed.

#include <project/testing/LayerTestSupport.h>

#include <project/AbstractSequenceObject.h>
#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/ConstPtrView.h>
#include <project/EditorSequence.h>
#include <project/GradeLayer.h>
#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/PanelRenderState.h>
#include <project/PointLayer.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/TextLayer.h>
#include <project/Tracker.h>
#include <project/Transition.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

using namespace layertest;

namespace {

template <typename Ptr>
constexpr bool IsConstPtr = std::is_const_v<typename std::remove_cvref_t<Ptr>::element_type>;
template <typename Range> constexpr bool YieldsConst = IsConstPtr<decltype(*std::declval<Range>().begin())>;

template <typename Range>
constexpr bool YieldsConstRecord =
    std::is_const_v<std::remove_pointer_t<decltype(*std::declval<Range>().begin())>>;

template <typename T> const T& Reader();
template <typename T> T& Writer();

// A composition's layers.
static_assert(YieldsConst<decltype(Reader<CompositionAsset>().Layers())>);
static_assert(std::is_same_v<decltype(Reader<CompositionAsset>().FindLayerByID(Reader<KtID>())),
                             std::shared_ptr<const AbstractLayer>>);
static_assert(std::is_same_v<decltype(Reader<CompositionAsset>().ActiveCameraLayer(0)),
                             std::shared_ptr<const AbstractLayer>>);
static_assert(!YieldsConst<decltype(Writer<CompositionAsset>().Layers())>);
static_assert(std::is_same_v<decltype(Writer<CompositionAsset>().FindLayerByID(Reader<KtID>())), LayerPtr>);
static_assert(std::is_same_v<decltype(Writer<CompositionAsset>().ActiveCameraLayer(0)), LayerPtr>);

// A layer's effects, masks and trackers, and a tracker's points.
static_assert(YieldsConst<decltype(Reader<AssetLayer>().Effects())>);
static_assert(YieldsConst<decltype(Reader<AssetLayer>().Masks())>);
static_assert(YieldsConst<decltype(Reader<AssetLayer>().Trackers())>);
static_assert(YieldsConst<decltype(Reader<GradeLayer>().Effects())>);
static_assert(YieldsConst<decltype(Reader<GradeLayer>().Masks())>);
static_assert(YieldsConst<decltype(Reader<TextLayer>().Effects())>);
static_assert(YieldsConst<decltype(Reader<TextLayer>().Masks())>);
static_assert(!YieldsConst<decltype(Writer<AssetLayer>().Effects())>);
static_assert(
    std::is_same_v<decltype(Reader<Tracker>().PrimaryTrackingPoint()), std::shared_ptr<const TrackingPoint>>);
static_assert(std::is_same_v<decltype(Reader<Tracker>().SecondaryTrackingPoint()),
                             std::shared_ptr<const TrackingPoint>>);
static_assert(!IsConstPtr<decltype(Writer<Tracker>().PrimaryTrackingPoint())>);
static_assert(!YieldsConst<decltype(Writer<TextLayer>().Masks())>);

// A clip's effects and transitions.
static_assert(YieldsConst<decltype(Reader<AbstractSequenceObject>().Effects())>);
static_assert(std::is_same_v<decltype(Reader<AbstractSequenceObject>().IncomingTransition()),
                             std::shared_ptr<const Transition>>);
static_assert(std::is_same_v<decltype(Reader<AbstractSequenceObject>().OutgoingTransition()),
                             std::shared_ptr<const Transition>>);
static_assert(!YieldsConst<decltype(Writer<AbstractSequenceObject>().Effects())>);
static_assert(!IsConstPtr<decltype(Writer<AbstractSequenceObject>().OutgoingTransition())>);

// A sequence's tracks and the clips it indexes.
static_assert(YieldsConst<decltype(Reader<EditorSequence>().VideoTracks())>);
static_assert(YieldsConst<decltype(Reader<EditorSequence>().AudioTracks())>);
static_assert(std::is_same_v<decltype(Reader<EditorSequence>().FindSequenceTrackByID(Reader<KtID>())),
                             std::shared_ptr<const AbstractSequenceTrack>>);
static_assert(std::is_same_v<decltype(Reader<EditorSequence>().FindObjectByID(Reader<KtID>())),
                             std::shared_ptr<const AbstractSequenceObject>>);
static_assert(std::is_same_v<decltype(Reader<EditorSequence>().FindVisualObjectByID(Reader<KtID>())),
                             std::shared_ptr<const VisualObject>>);
static_assert(std::is_same_v<decltype(Reader<EditorSequence>().FindAudioObjectByID(Reader<KtID>())),
                             std::shared_ptr<const AudioObject>>);
static_assert(!YieldsConst<decltype(Writer<EditorSequence>().VideoTracks())>);
static_assert(
    std::is_same_v<decltype(Writer<EditorSequence>().FindObjectByID(Reader<KtID>())), SequenceObjectPtr>);

// A track's clips, by every look-up of its list, and the list as a snapshot's track hands it out.
using Clips = SequenceObjectList;
static_assert(std::is_same_v<decltype(Reader<Clips>()[0]), ConstSequenceObjectPtr>);
static_assert(std::is_same_v<decltype(Reader<Clips>().FirstByTime()), ConstSequenceObjectPtr>);
static_assert(std::is_same_v<decltype(Reader<Clips>().LastByTime()), ConstSequenceObjectPtr>);
static_assert(std::is_same_v<decltype(Reader<Clips>().GetByStartFrame(0)), ConstSequenceObjectPtr>);
static_assert(std::is_same_v<decltype(Reader<Clips>().GetByID(Reader<KtID>())), ConstSequenceObjectPtr>);
static_assert(std::is_same_v<decltype(Reader<Clips>().FindOnFrame(0)), ConstSequenceObjectPtr>);
static_assert(YieldsConst<decltype(Reader<Clips>().FindInRange(0, 1))>);
static_assert(
    std::is_same_v<decltype(Reader<VideoTrack>().Objects().FindOnFrame(0)), ConstSequenceObjectPtr>);
static_assert(
    std::is_same_v<decltype(Reader<AudioTrack>().Objects().FindOnFrame(0)), ConstSequenceObjectPtr>);
static_assert(std::is_same_v<decltype(Writer<Clips>()[0]), const SequenceObjectPtr&>);
static_assert(std::is_same_v<decltype(Writer<Clips>().FirstByTime()), const SequenceObjectPtr&>);
static_assert(std::is_same_v<decltype(Writer<Clips>().LastByTime()), const SequenceObjectPtr&>);
static_assert(std::is_same_v<decltype(Writer<Clips>().GetByStartFrame(0)), SequenceObjectPtr>);
static_assert(std::is_same_v<decltype(Writer<Clips>().GetByID(Reader<KtID>())), SequenceObjectPtr>);
static_assert(std::is_same_v<decltype(Writer<Clips>().FindOnFrame(0)), SequenceObjectPtr>);
static_assert(!YieldsConst<decltype(Writer<Clips>().FindInRange(0, 1))>);

// The walks and the neighbours' look-up give what they find to a callback or into outputs: a
// const list takes only those that hold a clip const.
template <typename List, typename Clip>
constexpr bool WalksRangeAs = requires(List& list, void (*fn)(const Clip&)) {
    list.ForEachInRange(0, 1, fn);
};
template <typename List, typename Clip> constexpr bool WalksAllAs = requires(List& list, void (*fn)(Clip)) {
    list.ForEach(fn);
};
template <typename List, typename Clip> constexpr bool FindsNeighboursAs = requires(List& list, Clip& found) {
    list.FindAdjacentObjects(0, found, found, nullptr);
};
static_assert(WalksRangeAs<const Clips, ConstSequenceObjectPtr>);
static_assert(!WalksRangeAs<const Clips, SequenceObjectPtr>);
static_assert(WalksRangeAs<Clips, SequenceObjectPtr>);
static_assert(WalksAllAs<const Clips, ConstSequenceObjectPtr>);
static_assert(!WalksAllAs<const Clips, SequenceObjectPtr>);
static_assert(WalksAllAs<Clips, SequenceObjectPtr>);
static_assert(FindsNeighboursAs<const Clips, ConstSequenceObjectPtr>);
static_assert(!FindsNeighboursAs<const Clips, SequenceObjectPtr>);
static_assert(FindsNeighboursAs<Clips, SequenceObjectPtr>);

// A mask's outline points: through a const mask (a snapshot's) const; its writer gets them to
// write their values, the list still const.
static_assert(YieldsConst<decltype(Reader<Mask>().Path().Points())>);
static_assert(YieldsConst<decltype(Reader<MotionPath>().Points())>);
static_assert(!YieldsConst<decltype(Writer<Mask>().PathPoints())>);
static_assert(std::is_const_v<std::remove_reference_t<decltype(Writer<Mask>().PathPoints())>>);

// A project's sequence.
static_assert(std::is_same_v<decltype(Reader<Project>().Sequence()), std::shared_ptr<const EditorSequence>>);
static_assert(std::is_same_v<decltype(Writer<Project>().Sequence()), EditorSequencePtr>);

// A panel's view records, which the owner holds by plain pointers.
static_assert(YieldsConstRecord<decltype(Reader<PanelRenderState>().ViewStates())>);
static_assert(
    std::is_same_v<decltype(Reader<PanelRenderState>().ViewStates()[0]), const PanelRenderState::State*>);
static_assert(!YieldsConstRecord<decltype(Writer<PanelRenderState>().ViewStates())>);

class ConstChildren : public LayerFixture {};

} // namespace

// The view refers to the owner's list: it walks the children in the list's order, finds them
// where they stand, and sees the edits made after it was taken (it is no copy).
TEST_F(ConstChildren, TheViewWalksTheOwnersListInPlace) {
    const LayerPtr top = Add(PointLayer::Create(L"top"));
    const LayerPtr camera = Add(CameraLayer::Create(L"cam", 25, 1000, 1000, 10));
    camera->SetStartFrame(0);
    camera->SetEndFrame(100);
    const CompositionAsset& reader = *composition;
    const auto layers = reader.Layers();

    std::vector<const AbstractLayer*> walked;
    for (const auto& layer : layers)
        walked.push_back(layer.get());
    EXPECT_EQ(walked, (std::vector<const AbstractLayer*>{top.get(), camera.get()}));
    EXPECT_EQ(layers.Count(), 2u);
    EXPECT_EQ(layers.Front(), top);
    EXPECT_EQ(layers.Back(), camera);
    EXPECT_EQ(layers[1], camera);
    std::size_t at = 9;
    EXPECT_TRUE(layers.IndexOf(camera, at));
    EXPECT_EQ(at, 1u);
    EXPECT_FALSE(layers.Contains(PointLayer::Create(L"elsewhere")));
    EXPECT_EQ(reader.FindLayerByID(camera->ID()), camera);
    EXPECT_EQ(reader.ActiveCameraLayer(0), camera);

    composition->RemoveLayer(top);
    const LayerPtr bottom = Add(PointLayer::Create(L"bottom"));
    EXPECT_EQ(layers.Count(), 2u);
    EXPECT_EQ(layers.Front(), camera);
    EXPECT_EQ(layers.Back(), bottom);
    EXPECT_FALSE(layers.Contains(top));
}

TEST_F(ConstChildren, AnEmptyListGivesAnEmptyWalk) {
    const CompositionAsset& reader = *composition;
    const auto layers = reader.Layers();
    EXPECT_TRUE(layers.IsEmpty());
    EXPECT_EQ(layers.begin(), layers.end());
    EXPECT_EQ(reader.ActiveCameraLayer(0), nullptr);
    EXPECT_EQ(reader.FindLayerByID(KtID::Generate()), nullptr);
}

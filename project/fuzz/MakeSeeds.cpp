// Writes the seed corpus of project_xml_fuzzer with the library's own writers, so that the seeds
// are what saved projects hold: project_fuzz_seeds <folder>.
#include "FuzzPlugin.h"

#include <project/AssetLayer.h>
#include <project/AudioObject.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/EffectInstance.h>
#include <project/GradeLayer.h>
#include <project/KeyFrameList.h>
#include <project/LightLayer.h>
#include <project/Mask.h>
#include <project/PanelRenderState.h>
#include <project/PointLayer.h>
#include <project/Project.h>
#include <project/ProjectTextureImageCache.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QFile>
#include <QString>

#include <cstdio>
#include <string>

namespace oxel::project {
// Gives viewer states the same path to a file as the other seeds: Serialize fills a document it is
// handed, and this turns that document into text.
struct PanelRenderStateTestAccess {
    static QString Text(const PanelRenderState& state) {
        QDomDocument doc;
        // The document itself is the parent; a copy of an empty document would be a null node.
        QDomNode& parent = doc;
        state.Serialize(&doc, &parent);
        return xml::DocumentText(doc);
    }
};
} // namespace oxel::project

using namespace oxel::project;
using PM = PropertyManager;

namespace {
// Set by main before the first Write; every output path is built from it.
QString folder;

// Ends the process with status 1 at the first failure, so callers need no checks and main reaches
// its return only if no seed failed here. An existing file is replaced. The folder is not created,
// so it must already exist.
void Write(const char* name, const QString& text) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    // The write runs only if the open succeeded, because of the short-circuit; the file is closed
    // when the QFile goes out of scope.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", name);
        std::exit(1);
    }
}
// For the writers that return a wide string; it forwards to the overload above, so both kinds end
// up as UTF-8.
void Write(const char* name, const std::wstring& text) {
    Write(name, QString::fromStdWString(text));
}

// Makes a finished key in one expression, ready to pass on. Where handles are spelled out in the
// calls below, the incoming one has x at or below 0 and the outgoing one x at or above 0, for
// example -300 and 250.
KeyFrame Curved(int time, const PropertyValue& value, int type, KtPoint2_32f in, KtPoint2_32f out) {
    KeyFrame key(time, value);
    key.SetType(type);
    key.SetIncomingPoint(in);
    key.SetOutgoingPoint(out);
    return key;
}

// One property of every kind, each with a linear, an eased and a held piece.
void EveryKind() {
    PM manager;
    // The C++ type of each literal chooses the kind, so the casts and suffixes matter: 7u without
    // its u would repeat the int kind, and 0.1f without its f the double kind.
    const PropertyValue values[][2] = {
        {-7, 12},
        {7u, 40000u},
        {(unsigned char)7, (unsigned char)250},
        {0.1f, 100.0f},
        {29.97, -1.5},
        {false, true},
        {Scale3D{100, 100, 100}, Scale3D{50, 75.25, 12.345678901234567}},
        {Orientation3D{0, 0, 0}, Orientation3D{12.3456789f, 350, -90}},
        {KtColorRGBA_32f{1, 0.5f, 0.25f, 1}, KtColorRGBA_32f{0, 0, 1, 0.1f}},
        {KtPoint2_32f(0, 0), KtPoint2_32f(12345.678f, 1)},
        {KtPoint3_32f(1, 2, 3), KtPoint3_32f(-4, 5, 600)},
        {KtVector2_32f(-1, -2), KtVector2_32f(3, 4)},
        {KtVector3_32f(4, 5, 6), KtVector3_32f(0, 0, 1)},
        {KtID::Generate(), KtID::Generate()},
    };
    int kind = 0;
    for (const auto& pair : values) {
        const std::string name = "kind" + std::to_string(kind++);
        // The name was taken before the increment and this test sees the value after it, so the
        // switch falls on kind4 and kind9, where the counter is 5 and 10.
        manager.CreateProperty(name.c_str(), pair[0], kind % 5 == 0 ? PM::StaticSwitch : PM::Animatable);
        // Keys at 0, 1000, 1500 and 3000 take the first, second, first and second value of the
        // pair, so neighbouring keys differ in every piece.
        manager.SetKeyFrame(name.c_str(), 0, pair[0]);
        manager.AddKeyFrame(name.c_str(),
                            Curved(1000, pair[1], 3, KtPoint2_32f(-300, 0.5f), KtPoint2_32f(250, -2)));
        manager.AddKeyFrame(name.c_str(), Curved(1500, pair[0], 2, KtPoint2_32f(0, 0), KtPoint2_32f(0, 0)));
        manager.SetKeyFrame(name.c_str(), 3000, pair[1]);
    }
    // Refers to the fourth pair, the floats 0.1 and 100, and must follow the loop that creates it.
    // A pair inserted above that one would move the expression to another kind.
    manager.SetExpression("kind3", "value * 2");
    Write("property-manager-every-kind.xml", manager.Serialize());
}

// Motion paths in two and three dimensions: eased, held, shared key times and a point-like piece.
void MotionPaths() {
    PM manager;
    // The type of the initial value sets the dimension: three coordinates for position, two for
    // anchorPoint. The keys below keep to these types.
    manager.CreateSpatialProperty("position", KtPoint3_32f(), PM::Animatable);
    manager.CreateSpatialProperty("anchorPoint", KtPoint2_32f(), PM::Animatable);
    manager.SetKeyFrame("position", 0, KtPoint3_32f(0, 0, 0));
    manager.AddKeyFrame("position", Curved(1000, KtPoint3_32f(640, 120, -50), 3, KtPoint2_32f(-400, 0),
                                           KtPoint2_32f(400, 0)));
    manager.SetKeyFrame("position", 2000, KtPoint3_32f(1280, 720, 0));
    // The second key at 2000; z goes from 0 to 10 with no time between.
    manager.AddKeyFrame("position", KeyFrame(2000, KtPoint3_32f(1280, 720, 10)));
    // Differs from the key before it only by 0.00001 in z, so 500 time units pass over almost no
    // distance. Floats near 10 are about 0.000001 apart, so the two positions stay distinct.
    manager.AddKeyFrame("position", Curved(2500, KtPoint3_32f(1280, 720, 10.00001f), 2, {}, {}));
    manager.SetKeyFrame("position", 4000, KtPoint3_32f(-10, -10, 300));
    // Starts before zero, so the seed also holds a negative key time. The four anchor keys visit
    // the corners of a square with side 100.
    manager.SetKeyFrame("anchorPoint", -40, KtPoint2_32f(0, 0));
    manager.AddKeyFrame("anchorPoint",
                        Curved(960, KtPoint2_32f(100, 0), 6, KtPoint2_32f(-100, 30), KtPoint2_32f(100, 500)));
    manager.SetKeyFrame("anchorPoint", 1960, KtPoint2_32f(100, 100));
    // Only 30 after the key before it, against 1000 for each of the two earlier pieces.
    manager.SetKeyFrame("anchorPoint", 1990, KtPoint2_32f(0, 100));
    Write("property-manager-motion-paths.xml", manager.Serialize());
}

// Writes single keys without a property manager around them: one made from just a time and a
// value, one with a type, handles and a negative time, and one whose value is an identifier, which
// has no values in between.
void Keys() {
    Write("key-linear-float.xml", KeyFrameList::SerializeKeyFrame(KeyFrame(250, 1.5f)));
    Write("key-smooth-point.xml",
          KeyFrameList::SerializeKeyFrame(
              Curved(-40, KtPoint3_32f(1, 2, 3), 3, KtPoint2_32f(-12.5f, 0.1f), KtPoint2_32f(20, -3))));
    Write("key-identifier.xml", KeyFrameList::SerializeKeyFrame(KeyFrame(0, KtID::Generate())));
}

// Fills one viewer state with splitter positions, views in several layouts and a camera. The views
// are added first because the identifiers returned are needed to place them and to make one
// active.
void ViewerStates() {
    using PRS = PanelRenderState;
    PRS state = PRS::Create();
    state.SetLayout(PRS::LayoutFour);
    state.SetLayoutSplitterPosition(PRS::LayoutFour, PRS::SplitterLeft, 0.25);
    // One third has no finite decimal or binary form, so the text shows how many digits the writer
    // keeps; 0.25 above is exact in both.
    state.SetLayoutSplitterPosition(PRS::LayoutTwo, PRS::SplitterCentral, 1.0 / 3.0);
    const KtID one = state.AddViewState(PRS::ViewFront, PRS::LayoutOne);
    const KtID back = state.AddViewState(PRS::ViewBack, PRS::LayoutFour);
    const KtID top = state.AddViewState(PRS::ViewTop, PRS::LayoutFour);
    state.SetViewStateForPosition(one, PRS::LayoutOne, 0);
    // Only positions 0 and 3 of the four-view layout are assigned here, not 1 and 2.
    state.SetViewStateForPosition(top, PRS::LayoutFour, 0);
    state.SetViewStateForPosition(back, PRS::LayoutFour, 3);
    state.SetActiveViewInLayout(PRS::LayoutFour, back);
    // Must be a reference: with a copy, the camera and texture values below would not reach the
    // state that is written.
    PRS::State& view = state.ViewState(back);
    view.cameraScale = 2.5;
    view.cameraPosition = kcore::KtPoint<3, float>(1, -2, 300);
    view.cameraRotation = kcore::KtPoint<3, float>(0.5f, 0, -1);
    view.texturePosition = kcore::KtPoint<2, float>(10, 20);
    Write("viewer-state.xml", PanelRenderStateTestAccess::Text(state));
}

// Writes a project that is untouched after construction, and one with a name, a colour depth and
// metadata. Neither is given assets or a sequence; the later functions cover those.
void Projects() {
    Project empty;
    Write("project-empty.xml", empty.Serialize());
    Project named;
    // The dash U+2013 lies outside Latin-1 and takes three bytes in UTF-8, so the name tests more
    // than plain ASCII.
    named.SetName(L"Night shots \u2013 take 2");
    named.Settings().SetColorBitDepth(BPC_16BitFloat);
    // One string and one float, so that both forms of metadata value are in the seed.
    named.Metadata().SetStringValue(KtID::Generate(), 3, L"note");
    named.Metadata().SetFloatValue(KtID::Generate(), 1, 0.5f);
    Write("project-named.xml", named.Serialize());
}

// A closed, keyed outline of a curved and two straight points.
MaskPtr ShapedMask() {
    MaskPtr mask = Mask::Create(L"outline");
    mask->SetBlendMode(MaskBlendSubtract);
    // Only the first pair names its type; the other braces take theirs from it. Each point is
    // created with the identifier of the path it is appended to, giving the triangle (-100, -50),
    // (100, -50), (0, 80).
    for (auto [x, y] : {std::pair{-100.0f, -50.0f}, {100.0f, -50.0f}, {0.0f, 80.0f}})
        mask->EditPath(
            [&](MotionPath& path) { path.Points().Append(PathPoint::Create(x, y, mask->Path().ID())); });
    // Point 0 is the curved one, with a right handle of 20, 0. Points 1 and 2 are left as created,
    // and the indexes rely on the order of the loop above.
    mask->PathPoints()[0]->SetLinear(false);
    mask->PathPoints()[0]->Animation().SetStaticValue("rightHandle", KtVector2_32f(20, 0));
    // The last point rises from 80 to 120 between times 0 and 1000.
    mask->PathPoints()[2]->Animation().SetKeyFrame("position", 0, KtPoint2_32f(0, 80));
    mask->PathPoints()[2]->Animation().SetKeyFrame("position", 1000, KtPoint2_32f(0, 120));
    // The path is keyed at the same two times as the moving point. The key value is just true; the
    // coordinates are in the points' own keys.
    mask->Animation().SetKeyFrame("motionPath", 0, true);
    mask->Animation().SetKeyFrame("motionPath", 1000, true);
    mask->EditPath([](MotionPath& path) { path.SetClosed(true); });
    return mask;
}

// Two paragraphs in two formats, one character without a format.
std::shared_ptr<TextLayer> TitleText() {
    auto text = TextLayer::Create(L"title", 400, 100);
    // Formats come from the layer that will use them, and the tokens below are given the returned
    // objects.
    const auto regular = text->TextFormat(L"DejaVu Sans", L"Book", 36, {1, 1, 1, 1}, {0, 0, 0, 1}, 0, 0, 1);
    const auto bold =
        text->TextFormat(L"DejaVu Sans", L"Bold", 24, {1, 0.5f, 0, 1}, {0, 0, 0, 1}, 1.5f, 0.1f, 1);
    // Each paragraph token goes in ahead of its characters. In all, two paragraph and seven
    // character tokens are appended.
    text->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Center, KtID()));
    for (char16_t c : std::u16string(u"Night"))
        text->AppendToken(TextLayer::CreateCharToken(c, regular, KtID()));
    text->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Right, KtID()));
    // U+263E is outside Latin-1 but still a single UTF-16 unit, and is the first character in the
    // bold format.
    text->AppendToken(TextLayer::CreateCharToken(0x263E, bold, KtID()));
    // The null format is deliberate: it is the one character without a format.
    text->AppendToken(TextLayer::CreateCharToken(u'!', nullptr, KtID()));
    return text;
}

// The clipboard's forms: a mask, a text layer and a run of its tokens.
void Fragments() {
    Write("mask.xml", ShapedMask()->Serialize());
    const auto text = TitleText();
    ProjectTextureImageCache textures;
    Write("text-layer.xml", text->Serialize(textures));
    // Starts at the token after the first, so the run is not the whole text. Next needs a first
    // token to start from, which holds because TitleText appends nine.
    Write("text-tokens.xml", text->SerializeTokens(text->Text().First()->Next(), text->Text().Last()));
}

// A composition holding a layer of every kind that reads without plug-ins or an effect factory,
// with a parent chain, keys, a mask and another composition shown by an asset layer.
void ProjectWithLayers() {
    Project project;
    CompositionAssetPtr inner = CompositionAsset::Create(L"inner", AudioVideoSettings::Preset_PAL, 50);
    CompositionAssetPtr outer = CompositionAsset::Create(L"outer", AudioVideoSettings::Preset_PAL, 100);
    // Both compositions become assets of the project, as outer will show inner through an asset
    // layer.
    project.Assets().AddAsset(inner);
    project.Assets().AddAsset(outer);
    auto camera = CameraLayer::Create(L"camera", 25, 1500, 1000, 30);
    camera->SetAutoOrientation(AutoOrient::TowardsTarget);
    auto light = LightLayer::Create(L"light", LightLayer::Spot);
    auto point = PointLayer::Create(L"null");
    point->Animation().SetKeyFrame("position", 0, KtPoint3_32f(0, 0, 0));
    point->Animation().SetKeyFrame("position", 2000, KtPoint3_32f(300, 100, -50));
    auto grade = GradeLayer::Create(L"grade", 720, 576);
    // Each call to ShapedMask builds a new mask, so this one is not shared with the seed in
    // mask.xml.
    grade->AddMask(ShapedMask());
    auto text = TitleText();
    text->AddMask(Mask::Create(L"mask"));
    auto shown = AssetLayer::Create(inner);
    // Ends at 50, the same number inner was created with, while outer was created with 100.
    shown->SetEndFrame(50);
    // The point layer becomes the parent of both the asset layer and the light, and it has
    // position keys of its own, so the children have a moving parent.
    shown->SetParentLayer(point);
    light->SetParentLayer(point);
    // The pointers have different types, and a braced list needs a single one, hence the
    // conversions to LayerPtr.
    for (const LayerPtr& layer : {LayerPtr(camera), LayerPtr(light), LayerPtr(point), LayerPtr(grade),
                                  LayerPtr(shown), LayerPtr(text)}) {
        // Both sides of the link are set: the composition is given the layer, and the layer its
        // composition.
        outer->AddLayer(layer);
        layer->SetParentComposition(outer);
    }
    // Only the project is written, so everything has to be attached to it by this point.
    Write("project-layers.xml", project.Serialize());
}
} // namespace

// An effect instance of the fuzz plug-in with keys, a layer reference, hidden controls and bytes.
void EffectInstances() {
    const auto plugin = MakeFuzzPlugin();
    const EffectInstancePtr instance = EffectInstance::Create(plugin);
    // The instance is written without an owner, so these identifiers are generated and belong to
    // no object made here. The same goes for the layer reference in src below.
    instance->SetParent(KtID::Generate(), KtID::Generate());
    instance->Properties().AddKeyFrame("radius", KeyFrame(0, 2.0f));
    // With the key above, the radius goes from 2 at time 0 to 9 at 800.
    instance->Properties().AddKeyFrame("radius", KeyFrame(800, 9.0f));
    instance->Properties().SetStaticValue("src", KtID::Generate());
    instance->SetPropertyUIState("mode", {false});
    Write("effect-instance.xml", instance->Serialize());
}

// A sequence of two video tracks and an audio track: clips with an effect, a transition joining two
// clips, a fade at either end, a muted track; and the clipboard's forms of a clip and a transition.
void Sequences() {
    // These carry the fixed identities from FuzzPlugin.h, by which a manager holding the same
    // plug-ins can find them.
    const auto glow = MakeFuzzPlugin();
    const auto dissolve = MakeFuzzTransition();
    Project project;
    const SolidAssetPtr solid = SolidAsset::Create(L"grey", {0.5f, 0.5f, 0.5f, 1}, 720, 576, PAR_PAL);
    project.Assets().AddAsset(solid);
    const EditorSequencePtr sequence = EditorSequence::Create(AudioVideoSettings::Preset_PAL, 250);
    project.SetSequence(sequence);
    sequence->SetTimelineZoom(1.0 / 3.0);
    // Adds the track that index 1 refers to below. The code relies on a new sequence already
    // having a video and an audio track, since both are used at index 0 without being added.
    sequence->AddVideoTrack(VideoTrack::Create(sequence, L"Video 2"));
    sequence->AudioTracks()[0]->SetMuted(true);
    sequence->AudioTracks()[0]->SetLevel(-3.5f);
    // Sets the clip's end, inserts it at its start and then records the track's identifier in the
    // clip. The track passed in must already exist.
    const auto place = [&](const SequenceObjectPtr& clip, AbstractSequenceTrack& track, int start, int end) {
        clip->SetEndFrame(end);
        track.Objects().Insert(clip, start);
        clip->SetParentTrackID(track.ID());
    };
    // Either clip may be null, which gives a fade at one end. Each clip present is linked both
    // ways: the transition stores its identifier, and the clip holds the transition. With two
    // clips, both hold the same transition object.
    const auto transition = [&](const SequenceObjectPtr& from, const SequenceObjectPtr& to, int length,
                                int start) {
        const TransitionPtr t = Transition::Create(dissolve);
        t->SetLength(length);
        t->SetRelativeStartFrame(start);
        if (from) {
            t->SetFromObject(from->ID());
            from->SetOutgoingTransition(t);
        }
        if (to) {
            t->SetToObject(to->ID());
            to->SetIncomingTransition(t);
        }
    };
    // Three clips of the one solid: a and b follow each other on the first video track, meeting at
    // 50, and c lies on the second.
    const VisualObjectPtr a = VisualObject::Create(solid, sequence);
    const VisualObjectPtr b = VisualObject::Create(solid, sequence);
    const VisualObjectPtr c = VisualObject::Create(solid, sequence);
    place(a, *sequence->VideoTracks()[0], 0, 50);
    place(b, *sequence->VideoTracks()[0], 50, 120);
    place(c, *sequence->VideoTracks()[1], 30, 60);
    // Clip b is also written on its own below, so its position, keys and effect have to be in
    // place before that.
    b->SetPosition(KtPoint2_32f(40, -20));
    b->Properties().SetKeyFrame("opacity", 0, 0.0f);
    b->Properties().SetKeyFrame("opacity", 1000, 100.0f);
    b->AddEffect(EffectInstance::Create(glow));
    // Uses the identifiers of the real clip and sequence, unlike the instance written alone in
    // EffectInstances.
    b->Effects()[0]->SetParent(b->ID(), sequence->ID());
    transition(nullptr, a, 10, 0);
    // A length of 12 starting at -6 reaches from 6 before to 6 after its reference point. The
    // fades on either side of this call start at 0.
    transition(a, b, 12, -6);
    transition(b, nullptr, 8, 0);
    const AudioObjectPtr sound = AudioObject::Create(solid, sequence);
    place(sound, *sequence->AudioTracks()[0], 0, 120);
    sound->SetLevels(-6);
    // The link is made by identifier, and only the sound records it here; nothing is set on a.
    sound->SetLinkedObjectID(a->ID());
    Write("project-sequence.xml", project.Serialize());
    Write("visual-object.xml", b->Serialize());
    Write("audio-object.xml", sound->Serialize());
    // This is the 12 long transition from a to b. It is not null, because the call above has
    // already set it on a.
    Write("transition.xml", a->OutgoingTransition()->Serialize());
}

// Returns 2 for a wrong argument count; a file that cannot be written ends the process with 1
// inside Write. The seed functions build their own objects and share only folder, so their order
// is free as long as folder is set first.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: project_fuzz_seeds <folder>\n");
        return 2;
    }
    // The argument arrives in the system's local encoding, so it is decoded as such to keep folder
    // names beyond ASCII intact.
    folder = QString::fromLocal8Bit(argv[1]);
    EveryKind();
    MotionPaths();
    Keys();
    ViewerStates();
    Projects();
    ProjectWithLayers();
    EffectInstances();
    Fragments();
    Sequences();
    return 0;
}

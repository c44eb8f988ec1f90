// Documents nobody wrote with this program, through the document model's own readers: nesting
// beyond the readers' limit is refused before a DOM exists, and values no setting can take are
// replaced by their defaults or refuse the element.

#include <project/Abstract3DEffectFactory.h>
#include <project/AudioVideoSettings.h>
#include <project/BinFolder.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/LightLayer.h>
#include <project/MediaAsset.h>
#include <project/PointLayer.h>
#include <project/Project.h>
#include <project/SolidAsset.h>
#include <project/XmlHelpers.h>

#include <project/testing/ThrownMessage.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using namespace oxel::project;

namespace {

// The readers require a factory for 3D effects. This one creates none and returns a null pointer
// for whatever it is given.
class NoEffects : public Abstract3DEffectFactory {
public:
    Effect3DPtr CreateFromXml(void*, ProjectTextureImageCache&) const override { return {}; }
};

// The text with depth nested elements just inside the end of its document element.
std::wstring NestedInside(const std::wstring& text, int depth) {
    // The last closing tag in the text is that of the document element, so the nested elements
    // become its last child. A text without a closing tag makes the second substr throw
    // std::out_of_range, so it cannot slip through unchanged.
    const std::size_t end = text.rfind(L"</");
    std::wstring deep;
    // All openings come first and then all closings: a depth of 3 gives three elements, each
    // inside the one before, and the text stays well-formed.
    for (int i = 0; i < depth; ++i)
        deep += L"<Deep>";
    for (int i = 0; i < depth; ++i)
        deep += L"</Deep>";
    return text.substr(0, end) + deep + text.substr(end);
}

} // namespace

TEST(HostileDocuments, NestingBeyondTheLimitIsRefusedByEveryReader) {
    const ProjectTextureImageCache cache;
    struct Reader {
        // Also the tag of the document element, because the expected message is put together from
        // it.
        const char* name;
        std::wstring text;
        std::function<void(const std::wstring&)> read;
    };
    const Reader readers[] = {
        {"Project", Project::Create(nullptr)->Serialize(),
         [](const std::wstring& t) { Project::CreateFromXml(t, L"", nullptr, NoEffects()); }},
        {"CompositionAsset",
         CompositionAsset::Create(L"Shot", AudioVideoSettings::Preset_PAL, 25)->Serialize(cache),
         [](const std::wstring& t) {
             ProjectTextureImageCache textures;
             CompositionAsset::CreateFromXml(t, nullptr, NoEffects(), textures);
         }},
        {"BinFolder", BinFolder::Create(L"Bin")->Serialize(),
         [](const std::wstring& t) { BinFolder::CreateFromXml(t, {}); }},
        {"AudioVideoSettings", AudioVideoSettings(AudioVideoSettings::Preset_PAL, 25).Serialize(),
         [](const std::wstring& t) { AudioVideoSettings{t}; }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        // Too deep a text is reported just like a document of the wrong type, with the tag that
        // the reader expected.
        const std::string refused = std::string("Wrong tag name\n") + r.name;
        // Three levels of an unknown element are accepted, so the refusals that follow are due to
        // the depth and not to the tag "Deep".
        EXPECT_EQ(ThrownMessage([&] { r.read(NestedInside(r.text, 3)); }), "<no exception>");
        // The document element is a level of its own, so this many elements inside it go one past
        // the limit.
        EXPECT_EQ(ThrownMessage([&] { r.read(NestedInside(r.text, xml::kMaxElementDepth)); }), refused);
        // A DOM built from this text first would keep the reader busy for minutes.
        EXPECT_EQ(ThrownMessage([&] { r.read(NestedInside(r.text, 100000)); }), refused);
    }
}

namespace {

// The text with the first element of that tag given another text.
std::wstring WithChild(const std::wstring& text, const QString& tag, const QString& value) {
    QDomDocument doc;
    xml::ParseDocument(doc, QString::fromStdWString(text));
    // Takes the first match in document order at any depth. When a tag occurs in several layers,
    // only the first occurrence is edited.
    QDomElement child = doc.documentElement().elementsByTagName(tag).at(0).toElement();
    // A tag that is not in the text fails here; without this check the text would come back
    // unedited and a case could pass without testing anything.
    EXPECT_FALSE(child.isNull()) << tag.toStdString();
    // The old text has to go first, or the new value would be joined to it: "25" followed by "120"
    // would read as 25120.
    while (child.hasChildNodes())
        child.removeChild(child.firstChild());
    child.appendChild(doc.createTextNode(value));
    return xml::DocumentText(doc).toStdWString();
}

} // namespace

TEST(HostileDocuments, ValuesNoSettingCanTakeReadAsTheirDefaults) {
    const ProjectTextureImageCache cache;
    // The shot's values are all different from the defaults expected below: 720 x 576 against 1280
    // x 720, rate 25 against 30 and 250 frames against 750. A default in the result therefore
    // means that the value was replaced.
    const CompositionAssetPtr shot = CompositionAsset::Create(L"Shot", AudioVideoSettings::Preset_PAL, 250);
    // The order matters: the cases below take the point layer with Front() and the light layer
    // with Back().
    shot->AddLayer(PointLayer::Create(L"Point"));
    shot->AddLayer(LightLayer::Create(L"Light", LightLayer::Spot));
    const std::wstring text = shot->Serialize(cache);
    // Each read starts with a new texture cache, so nothing carries over from one case to the
    // next.
    const auto read = [](const std::wstring& edited) {
        ProjectTextureImageCache textures;
        return CompositionAsset::CreateFromXml(edited, nullptr, NoEffects(), textures);
    };
    // Returns the settings by value, so they remain valid after the shot that was read is gone.
    const auto settings = [&](const char* tag, const QString& value) {
        return read(WithChild(text, tag, value))->Settings();
    };
    struct Case {
        const char* name;
        // The check is stored and runs only when the loop at the end calls it. It refers to the
        // local variables above, which must outlive the table.
        std::function<bool()> holds;
    };
    const QString intMax = QString::number(std::numeric_limits<int>::max());
    const Case cases[] = {
        // What the program writes comes back as it was.
        {"a PAL shot", [&] { return read(text)->Settings() == shot->Settings(); }},
        {"width 7,680 (a shot made from an 8K clip)",
         [&] { return settings("Width", "7680").Width() == 7680; }},
        {"rate 120", [&] { return settings("FrameRate", "120").FrameRate() == 120.0; }},
        {"custom ratio",
         [&] {
             ProjectTextureImageCache textures;
             // The inner call sets the code to 8 and the outer one sets the ratio. A later case
             // sets only the code, has no usable ratio and falls back to PAR_Square.
             const AudioVideoSettings s =
                 read(WithChild(WithChild(text, "PAR", "8"), "PARCustom", "1.25"))->Settings();
             // The exact comparison works because 1.25 has an exact binary form.
             return s.PixelAspectRatio() == PAR_Custom && s.PixelAspectRatioValue() == 1.25;
         }},
        // What nobody can mean reads as the field's default.
        {"width -720",
         [&] {
             // Only the bad field is replaced: the width goes to 1280 while the height keeps the
             // 576 from the file.
             const auto s = settings("Width", "-720");
             return s.Width() == 1280 && s.Height() == 576;
         }},
        {"width 2^31 - 1",
         [&] {
             // Unlike the negative width, this one takes the height with it: the result is 1280 x
             // 720, although the height in the text was still 576.
             const auto s = settings("Width", intMax);
             return s.Width() == 1280 && s.Height() == 720;
         }},
        {"rate -25", [&] { return settings("FrameRate", "-25").FrameRate() == 30.0; }},
        {"rate 0", [&] { return settings("FrameRate", "0").FrameRate() == 30.0; }},
        {"rate 1e300", [&] { return settings("FrameRate", "1e300").FrameRate() == 30.0; }},
        {"rate NaN", [&] { return settings("FrameRate", "nan").FrameRate() == 30.0; }},
        {"frame count -2^31", [&] { return settings("FrameCount", "-2147483648").FrameCount() == 750; }},
        {"frame count of 2^31 - 1 at 25", [&] { return settings("FrameCount", intMax).FrameCount() == 750; }},
        {"PAR 99", [&] { return settings("PAR", "99").PixelAspectRatio() == PAR_Square; }},
        {"custom PAR of ratio 0",
         [&] { return read(WithChild(text, "PAR", "8"))->Settings().PixelAspectRatio() == PAR_Square; }},
        {"Fields 7", [&] { return settings("Fields", "7").Fields() == VideoFields_Progressive; }},
        {"sample rate 12345",
         [&] { return settings("AudioSampleRate", "12345").AudioSampleRate() == SampleRate_48000; }},
        {"time format 5",
         [&] {
             return read(WithChild(text, "TimelineTimeFormat", "5"))->TimelineTimeFormat() ==
                    TimeFormat_TimeCode;
         }},
        {"snap mode -1",
         [&] { return read(WithChild(text, "TimelineSnapMode", "-1"))->TimelineSnapMode() == SnapMode_On; }},
        {"fog falloff 3",
         [&] {
             return read(WithChild(text, "FogFalloff", "3"))->RenderSettings().FogFalloff() ==
                    CompositionRenderSettings::Linear;
         }},
        {"BlendMode 9999",
         [&] {
             return read(WithChild(text, "BlendMode", "9999"))->Layers().Front()->BlendMode() ==
                    Blend::Normal;
         }},
        {"Dimensions 3",
         [&] {
             const LayerPtr point = read(WithChild(text, "Dimensions", "3"))->Layers().Front();
             return point->Dimensions() == LayerDimensions::Dimensions2D;
         }},
        {"LightType 0",
         [&] {
             // The cast is not checked at run time; it relies on the light being the last layer of
             // the shot.
             const LayerPtr light = read(WithChild(text, "LightType", "0"))->Layers().Back();
             return std::static_pointer_cast<LightLayer>(light)->LightSourceType() == LightLayer::Point;
         }},
        {"AutoOrient 5",
         [&] {
             const LayerPtr light = read(WithChild(text, "AutoOrient", "5"))->Layers().Back();
             return std::static_pointer_cast<LightLayer>(light)->AutoOrientation() == AutoOrient::None;
         }},
    };
    // A failed case does not stop the loop, and the name tells which one it was.
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds()) << c.name;

    // The same rules in the assets that carry a size, a rate or a ratio code.
    const ImageAssetPtr image = ImageAsset::Create(L"/nowhere/still.png");
    EXPECT_EQ(ImageAsset::CreateFromXml(WithChild(image->Serialize(cache), "PAR", "99"))->PixelAspectRatio(),
              PAR_Square);
    // Created with PAR_PAL, so finding PAR_Square after the edit shows that the code was replaced.
    const SolidAssetPtr solid = SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 1920, 1080, PAR_PAL);
    // A solid has another default than a shot: the width becomes 0 here and not 1280.
    EXPECT_EQ(SolidAsset::CreateFromXml(WithChild(solid->Serialize(cache), "Width", intMax))->Width(), 0);
    // The code -1 covers the lower end; the image above covers the upper end with 99.
    EXPECT_EQ(SolidAsset::CreateFromXml(WithChild(solid->Serialize(cache), "PAR", "-1"))->PixelAspectRatio(),
              PAR_Square);
}

// Each value an attacker may write into a composite shot and what the reader makes of it: the
// default a new object has (the editor's 1280 x 720 frame, 30 seconds, a new camera's clip
// distances, the first frame), never a frame of no pixels or a time past what an int holds.
TEST(HostileDocuments, EveryAttackOnAShotReadsAsTheFieldsDefault) {
    const ProjectTextureImageCache cache;
    const CompositionAssetPtr shot = CompositionAsset::Create(L"Shot", AudioVideoSettings::Preset_PAL, 250);
    // The time indicator and the camera get values unlike their defaults: 100 against 0 for the
    // indicator, 2 against 0.1 and 5000 against 100000 for the clip distances, 10 against 0 and
    // 200 against 250 for the frames. A field that was replaced can then be told from one that was
    // kept.
    shot->SetCurrentTimeIndicator(100);
    const CameraLayerPtr camera = CameraLayer::Create(L"Camera", 25, 1500, 1200, 40);
    camera->SetNearClip(2.0f);
    // Must stay below the 9999 that a case writes as the near distance. That number would be
    // acceptable by itself and is refused only because it lies beyond this one.
    camera->SetFarClip(5000.0f);
    camera->SetStartFrame(10);
    camera->SetEndFrame(200);
    shot->AddLayer(camera);
    const std::wstring text = shot->Serialize(cache);
    const auto read = [](const std::wstring& edited) {
        ProjectTextureImageCache textures;
        return CompositionAsset::CreateFromXml(edited, nullptr, NoEffects(), textures);
    };
    using Get = std::function<double(const CompositionAssetPtr&)>;
    // The getters all return double so that int and float fields fit in one table. Both kinds
    // convert to double without loss, so the results can be compared exactly.
    const Get width = [](const CompositionAssetPtr& c) { return c->Settings().Width(); };
    const Get height = [](const CompositionAssetPtr& c) { return c->Settings().Height(); };
    const Get frames = [](const CompositionAssetPtr& c) { return c->Settings().FrameCount(); };
    // The shot has 250 frames, so the case that writes 251 lies past its end and reads as frame 0.
    const Get cti = [](const CompositionAssetPtr& c) { return c->CurrentTimeIndicator(); };
    const Get start = [](const CompositionAssetPtr& c) { return c->Layers().Front()->StartFrame(); };
    // An unusable end frame reads as 250, the frame count of this shot, and not as the 750 frames
    // of a new one.
    const Get end = [](const CompositionAssetPtr& c) { return c->Layers().Front()->EndFrame(); };
    // The cast is unchecked and relies on the camera being the only layer of the shot.
    const auto cameraOf = [](const CompositionAssetPtr& c) {
        return std::static_pointer_cast<CameraLayer>(c->Layers().Front());
    };
    const Get nearClip = [&](const CompositionAssetPtr& c) { return cameraOf(c)->NearClip(); };
    const Get farClip = [&](const CompositionAssetPtr& c) { return cameraOf(c)->FarClip(); };
    const struct {
        const char* tag;
        const char* value;
        // A reference to one of the getters above, which must outlive the table. It need not
        // belong to the edited tag: a width of 2147483647 is also checked through the height, and
        // a near distance of 9999 through the far one.
        const Get& field;
        // Defaults of float fields are written with an f suffix: 0.1f widened to double is not
        // equal to the double 0.1, and the comparison is exact.
        double becomes;
    } cases[] = {
        // What the program writes comes back as it was.
        {"Width", "720", width, 720},
        {"Height", "576", height, 576},
        {"FrameCount", "250", frames, 250},
        {"CTI", "100", cti, 100},
        {"EndFrame", "200", end, 200},
        {"NearClip", "2", nearClip, 2.0},
        {"FarClip", "5000", farClip, 5000.0},
        // The attacks.
        {"Width", "abc", width, 1280},
        {"Width", "-720", width, 1280},
        {"Width", "0", width, 1280},
        {"Width", "2147483647", width, 1280},
        {"Width", "2147483647", height, 720},
        {"Width", "1e20", width, 1280},
        {"Width", "nan", width, 1280},
        {"Width", "720.5", width, 1280},
        {"Height", "abc", height, 720},
        {"Height", "-720", height, 720},
        {"Height", "0", height, 720},
        {"Height", "2147483647", height, 720},
        {"Height", "1e20", height, 720},
        {"Height", "nan", height, 720},
        {"Height", "576.5", height, 720},
        {"FrameCount", "abc", frames, 750},
        {"FrameCount", "-1", frames, 750},
        {"FrameCount", "0", frames, 750},
        {"FrameCount", "2147483647", frames, 750},
        {"FrameCount", "1e20", frames, 750},
        {"FrameCount", "nan", frames, 750},
        {"FrameCount", "250.5", frames, 750},
        {"CTI", "-5", cti, 0},
        {"CTI", "251", cti, 0},
        {"CTI", "abc", cti, 0},
        {"EndFrame", "2147483647", end, 250},
        {"EndFrame", "-2147483648", end, 250},
        {"StartFrame", "2147483647", start, 0},
        {"NearClip", "-1e38", nearClip, 0.1f},
        {"NearClip", "0", nearClip, 0.1f},
        {"NearClip", "nan", nearClip, 0.1f},
        {"NearClip", "9999", nearClip, 0.1f}, // beyond the far plane: both as a new camera has them
        {"NearClip", "9999", farClip, 100000.0f},
        {"FarClip", "nan", farClip, 100000.0f},
        {"FarClip", "inf", farClip, 100000.0f},
        {"FarClip", "1e30", farClip, 100000.0f},
        {"FarClip", "-7.25", farClip, 100000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.value);
        // Each case edits the original text, so exactly one value is wrong at a time and the cases
        // do not affect each other.
        const CompositionAssetPtr r = read(WithChild(text, c.tag, c.value));
        // The getters dereference the shot, so a null result has to end the test here.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(c.field(r), c.becomes);
    }
}

/*
 * Checks how single clips behave: the values a new clip starts with, how its setters convert and
 * limit, how it finds its asset, and the matrices that place its picture. The tests build clips on
 * a fixture that supplies a project, a sequence and a solid, while media files are simulated by a
 * library. A clip keeps its asset's ID besides a link that does not own the asset, so several
 * results depend on who still holds the asset. Placement is tested by sending single points
 * through the matrices.
 */
#include <project/testing/FakeMedia.h>
#include <project/testing/SequenceTestSupport.h>

#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>

#include <boost/variant/get.hpp>

#include <atomic>
#include <cmath>
#include <thread>

using namespace sequencetest;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

namespace {

// Adds simulated media to the sequence fixture. The destructor empties the asset list in its body,
// while the library and the manager still exist.
class Clips : public SequenceFixture {
protected:
    Clips() : media(library.Functions()) {}
    // The media assets go before the library that opened their files.
    ~Clips() override { project->Assets().SetAssets({}); }

    // The file has to be in the library before the asset is created, since an asset made for an
    // unknown path does not get the status Ok and would be placed as an offline card.
    MediaAssetPtr AddMedia(const std::wstring& path, const fakemedia::FileSpec& spec) {
        library.SetFile(path, spec);
        MediaAssetPtr asset = media.CreateMediaAsset(path);
        project->Assets().AddAsset(asset);
        return asset;
    }
    fakemedia::FileSpec VideoFile(int width, int height, double rate) {
        fakemedia::FileSpec spec;
        spec.videoSpec.width = width;
        spec.videoSpec.height = height;
        spec.videoSpec.rate = rate;
        return spec;
    }

    // Declared before media because members are built in this order and media takes its functions
    // from the library. Destruction runs the other way round.
    fakemedia::Library library;
    MediaManager media;
};

KtPoint3_32f Apply(const KtMatrix44_32f& m, float x, float y) {
    return kcore::matl::TransformPoint3(m, KtPoint3_32f(x, y, 0));
}

// The tolerance is absolute and absorbs float rounding in rotations and in ratios such as 10/11. z
// is compared too, so a matrix that lifts the picture out of its plane fails.
void ExpectPoint(const KtPoint3_32f& actual, float x, float y, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, 0.0f, tolerance);
}

} // namespace

TEST_F(Clips, ANewVideoClipHasItsPlacementAtTheDefaults) {
    const VisualObjectPtr clip = VisualObject::Create(solid, sequence);
    EXPECT_EQ(clip->Properties().PropertyNames(),
              (std::vector<std::string>{"opacity", "anchorPoint", "position", "scale", "scaleLinked",
                                        "rotationZ", "speed"}));
    EXPECT_EQ(clip->Opacity(), 100.0f);
    EXPECT_EQ(clip->AnchorPoint(), KtPoint2_32f(0, 0));
    EXPECT_EQ(clip->Position(), KtPoint2_32f(0, 0));
    EXPECT_EQ(clip->ScaleX(), 100.0);
    EXPECT_EQ(clip->ScaleY(), 100.0);
    EXPECT_TRUE(clip->IsScaleLinked());
    EXPECT_EQ(clip->Rotation(), 0.0f);
    EXPECT_EQ(clip->Speed(), 1.0);
    EXPECT_EQ(clip->Type(), ObjectType_Visual);
    EXPECT_EQ(clip->AssetInstanceType(), AbstractAssetInstance::VisualObjectInstance);
    EXPECT_FALSE(clip->Properties().CanAnimate("scaleLinked"));
    EXPECT_TRUE(clip->Properties().CanAnimate("rotationZ"));

    // Of its asset and sequence, and nowhere yet.
    EXPECT_FALSE(clip->ID().IsNull());
    EXPECT_EQ(clip->Name(), L"Grey");
    EXPECT_EQ(clip->AssetID(), solid->ID());
    EXPECT_EQ(clip->AssetType(), AssetType::SolidAsset);
    EXPECT_EQ(clip->ParentSequenceID(), sequence->ID());
    EXPECT_TRUE(clip->ParentTrackID().IsNull());
    EXPECT_TRUE(clip->LinkedObjectID().IsNull());
    EXPECT_EQ(clip->IncomingTransition(), nullptr);
    EXPECT_EQ(clip->OutgoingTransition(), nullptr);
    EXPECT_TRUE(clip->Effects().IsEmpty());
    EXPECT_EQ(clip->StartFrame(), 0);
    EXPECT_EQ(clip->EndFrame(), 0);
    EXPECT_EQ(clip->Length(), 0);
    // The end is the last asset frame in use, start + length - 1. An empty clip starting at 12
    // therefore ends at 11, before its start, and with 5 frames it ends at 12 + 5 - 1 = 16.
    clip->SetAssetInstanceStart(12);
    EXPECT_EQ(clip->AssetInstanceEnd(), 11);
    clip->SetEndFrame(5);
    EXPECT_EQ(clip->AssetInstanceEnd(), 16);

    clip->SetName(L"Renamed");
    EXPECT_EQ(solid->Name(), L"Grey");
    EXPECT_NE(VisualObject::Create(solid, sequence)->ID(), clip->ID());
    EXPECT_TRUE(VisualObject::Create(solid, nullptr)->ParentSequenceID().IsNull());
    EXPECT_THROW(VisualObject::Create(nullptr, sequence), std::invalid_argument);
    EXPECT_THROW(AudioObject::Create(nullptr, sequence), std::invalid_argument);
}

TEST_F(Clips, PlacementSettersConvertAndLimit) {
    const VisualObjectPtr clip = VisualObject::Create(solid, sequence);
    // Values out of range move to the nearer limit instead of being refused. NaN is stored as 0;
    // it needs care in a limiter because every ordered comparison with it is false.
    const std::pair<float, float> opacities[] = {{-5, 0}, {250, 100}, {37.5f, 37.5f}, {100, 100}, {NAN, 0}};
    for (const auto& [given, stored] : opacities) {
        clip->SetOpacity(given);
        EXPECT_EQ(clip->Opacity(), stored) << given;
    }

    // With one argument the angle is in radians and is stored in degrees. With two it is whole
    // turns and degrees, so 2 * 360 + 45 = 765.
    clip->SetRotation(float(M_PI / 2));
    EXPECT_NEAR(clip->Rotation(), 90.0f, 1e-4f);
    clip->SetRotation(2u, 45.0f);
    EXPECT_EQ(clip->Rotation(), 765.0f); // not reduced to one turn
    clip->SetRotation(0u, -30.0f);
    EXPECT_EQ(clip->Rotation(), -30.0f);

    // The scales are set one at a time whatever the link switch says, and keep z.
    clip->Properties().SetStaticValue("scale", Scale3D{100, 100, 7});
    // Each setter reads the stored triple, replaces one part and writes it back: (100, 100, 7)
    // becomes (50, 100, 7) and then (50, 25, 7).
    clip->SetScaleX(50);
    EXPECT_EQ(clip->ScaleX(), 50.0);
    EXPECT_EQ(clip->ScaleY(), 100.0);
    clip->SetScaleY(25);
    EXPECT_EQ(boost::get<Scale3D>(clip->Properties().StaticValue("scale")), (Scale3D{50, 25, 7}));
    clip->SetScaleLinked(false);
    EXPECT_FALSE(clip->IsScaleLinked());

    clip->SetAnchorPoint(KtPoint2_32f(3, 4));
    clip->SetPosition(KtPoint2_32f(-5, 6));
    EXPECT_EQ(clip->AnchorPoint(), KtPoint2_32f(3, 4));
    EXPECT_EQ(clip->Position(), KtPoint2_32f(-5, 6));

    // Speed is stored only.
    clip->SetEndFrame(30);
    // Insert sets the start to 10 and keeps the end at 30, giving 20 frames. At double speed the
    // length is still 20.
    Video().Objects().Insert(clip, 10);
    clip->SetSpeed(2.0);
    EXPECT_EQ(clip->Speed(), 2.0);
    EXPECT_EQ(clip->StartFrame(), 10);
    EXPECT_EQ(clip->EndFrame(), 30);
    EXPECT_EQ(clip->Length(), 20);
}

TEST_F(Clips, APropertyOfTheWrongKindFailsItsGetterUntilItsSetterStoresItsKind) {
    const VisualObjectPtr clip = VisualObject::Create(solid, sequence);
    const AudioObjectPtr sound = AudioObject::Create(solid, sequence);
    // As a hand-edited file can leave them.
    clip->Properties().SetStaticValue("opacity", 50.0);
    // The literals decide the kind: 50.0 and 3.0 are doubles where floats are read, 2.0f is a
    // float where a double is read, and the scale gets a point instead of a Scale3D. Storing them
    // is accepted; reading them throws.
    clip->Properties().SetStaticValue("speed", 2.0f);
    clip->Properties().SetStaticValue("scale", KtPoint3_32f(1, 2, 3));
    sound->Properties().SetStaticValue("audioLevel", 3.0);
    EXPECT_THROW(clip->Opacity(), boost::bad_get);
    EXPECT_THROW(clip->Speed(), boost::bad_get);
    EXPECT_THROW(clip->ScaleX(), boost::bad_get);
    EXPECT_THROW(clip->SetScaleY(10), boost::bad_get); // nothing to keep x and z from
    EXPECT_THROW(clip->Transformation(project), boost::bad_get);
    EXPECT_THROW(sound->Levels(), boost::bad_get);

    // These setters write a whole new value without reading the old one, so they repair the
    // property, which SetScaleY cannot do.
    clip->SetOpacity(40);
    clip->SetSpeed(0.5);
    sound->SetLevels(-6);
    EXPECT_EQ(clip->Opacity(), 40.0f);
    EXPECT_EQ(clip->Speed(), 0.5);
    EXPECT_EQ(sound->Levels(), -6.0f);
}

TEST_F(Clips, ANewAudioClipIsAudibleAtUnitySpeed) {
    const AudioObjectPtr clip = AudioObject::Create(solid, sequence);
    EXPECT_EQ(clip->Properties().PropertyNames(), (std::vector<std::string>{"audioLevel", "speed"}));
    EXPECT_EQ(clip->Levels(), 0.0f);
    EXPECT_EQ(clip->Speed(), 1.0);
    EXPECT_FALSE(clip->IsMuted());
    EXPECT_EQ(clip->Type(), ObjectType_Audio);
    EXPECT_EQ(clip->AssetInstanceType(), AbstractAssetInstance::AudioObjectInstance);

    // Setting the level leaves its keyframes alone.
    clip->Properties().AddKeyFrame("audioLevel", KeyFrame(0, -20.0f));
    // Levels reads the static value, not the curve, so it gives -6 although the keyframe holds
    // -20.
    clip->SetLevels(-6.0f);
    EXPECT_EQ(clip->Levels(), -6.0f);
    EXPECT_EQ(clip->Properties().KeyFrames("audioLevel").Count(), 1u);
    clip->SetMuted(true);
    EXPECT_TRUE(clip->IsMuted());
}

// The steps take away the list entry first and the last owner second, because the clip's link
// answers until the asset itself is destroyed. After that the clip has just the ID and the kind it
// stored.
TEST_F(Clips, TheAssetIsRememberedFromItsLinkWhileItLivesAndLookedUpAgainWhenGone) {
    // A clip read from a file names the solid as a composition. Alone it keeps that kind and finds
    // the asset by its ID; read with its project, it is linked to the asset and takes its kind.
    AddAudio(Audio(), 0, 10);
    const std::wstring text = project->Serialize();
    const AudioObjectPtr stored =
        AudioObject::CreateFromXml(EditXml(AudioObject::Create(solid, sequence)->Serialize(),
                                           [](QDomElement& e) { SetChildText(e, "AssetType", "3"); }),
                                   nullptr);
    EXPECT_EQ(stored->Asset(project->Assets()), solid);
    EXPECT_EQ(stored->AssetType(), AssetType::CompositionAsset);
    // The bracket after the number makes the match end there, so a kind of 1 could not match the
    // start of 12. The replacement puts it back.
    const std::wstring solidType = L"<AssetType>" + std::to_wstring(int(AssetType::SolidAsset)) + L"<";
    const std::size_t at = text.find(solidType);
    ASSERT_NE(at, std::wstring::npos);
    const ProjectPtr read =
        Project::CreateFromXml(std::wstring(text).replace(at, solidType.size(), L"<AssetType>3<"), L"",
                               nullptr, assettest::NoEffects());
    const auto clip =
        std::dynamic_pointer_cast<AudioObject>(read->Sequence()->AudioTracks()[0]->Objects()[0]);
    ASSERT_TRUE(clip);
    AssetPtr readSolid = read->Assets().GetByID(solid->ID());
    EXPECT_EQ(clip->AssetType(), AssetType::SolidAsset);

    // The asset leaves the project: the kind last seen still answers.
    const std::wstring saved = readSolid->Serialize(read->TextureImageCache());
    read->Assets().SetAssets({});
    EXPECT_EQ(clip->Asset(read->Assets()), readSolid) << "remembered while it lives";
    // This was the last owner. The look-up now gives null and the audio rate falls to 0, while the
    // kind is still answered from the clip's own copy.
    readSolid.reset();
    EXPECT_EQ(clip->AssetType(), AssetType::SolidAsset);
    EXPECT_EQ(clip->Asset(read->Assets()), nullptr);
    EXPECT_EQ(clip->AudioFrameRate(read->Assets()), 0.0);

    // It comes back (an undo of the deletion): found again by its ID.
    const SolidAssetPtr back = SolidAsset::CreateFromXml(saved);
    // The text saved before the removal carries the same ID, which is what the clip searches by.
    // The object is new, so the expired link cannot be what finds it.
    read->Assets().AddAsset(back);
    EXPECT_EQ(clip->Asset(read->Assets()), back);
}

TEST_F(Clips, TheAudioFrameRateFollowsTheAssetsKind) {
    // The rate comes from the asset the clip finds: media gives its video rate, a composition the
    // rate of its settings, and a solid or a missing image gives 0. Media with sound alone answers
    // 30.
    const auto Rate = [&](const AssetPtr& asset) {
        project->Assets().AddAsset(asset);
        return AudioObject::Create(asset, sequence)->AudioFrameRate(project->Assets());
    };
    fakemedia::FileSpec soundOnly;
    soundOnly.video = false;
    EXPECT_EQ(Rate(AddMedia(L"/media/voice.wav", soundOnly)), 30.0);
    EXPECT_EQ(Rate(AddMedia(L"/media/shot.avi", VideoFile(64, 48, 25.0))), 25.0);
    const CompositionAssetPtr composition =
        CompositionAsset::Create(L"Comp", AudioVideoSettings::Preset_None, 10);
    composition->Settings().SetFrameRate(29.97);
    EXPECT_EQ(Rate(composition), 29.97);
    EXPECT_EQ(Rate(solid), 0.0);
    EXPECT_EQ(Rate(ImageAsset::Create(L"/media/missing.png")), 0.0);
}

TEST_F(Clips, TransformationMovesRotatesAndScales) {
    // At the defaults the clip's own matrix is the identity, and the origin matrix moves the
    // asset's centre to (0, 0): its corner goes to -1920 / 2 = -960 and -1080 / 2 = -540.
    const VisualObjectPtr clip =
        VisualObject::Create(AddMedia(L"/media/hd.avi", VideoFile(1920, 1080, 25)), sequence);
    EXPECT_EQ(clip->Transformation(project), KtMatrix44_32f());
    ExpectPoint(Apply(clip->OriginTransformation(project), 0, 0), -960, -540);
    ExpectPoint(Apply(clip->WorldTransformation(project), 0, 0), -960, -540);
    ExpectPoint(Apply(clip->WorldTransformation(project), 1920, 1080), 960, 540);

    // Scaled to (5, 0), turned by -90 degrees to (0, -5), then moved.
    clip->SetPosition(KtPoint2_32f(100, 50));
    // The order of the steps matters: were the clip moved before it turns, the point would go from
    // (5, 0) to (105, 50) and end at (50, -105).
    clip->SetRotation(0u, 90.0f);
    clip->Properties().SetStaticValue("scale", Scale3D{50, 50, 100});
    ExpectPoint(Apply(clip->Transformation(project), 10, 0), 100, 45);
    // z of the scale takes no part.
    const KtMatrix44_32f before = clip->Transformation(project);
    clip->Properties().SetStaticValue("scale", Scale3D{50, 50, -3});
    EXPECT_EQ(clip->Transformation(project), before);

    clip->SetPosition(KtPoint2_32f(0, 0));
    clip->SetRotation(0u, 0.0f);
    clip->Properties().SetStaticValue("scale", Scale3D{});
    // The anchor is counted from the asset's centre and lands on the position. (980, 550) is the
    // centre (960, 540) plus (20, 10), so it goes to (0, 0) whatever the scale.
    clip->SetAnchorPoint(KtPoint2_32f(20, 10));
    ExpectPoint(Apply(clip->WorldTransformation(project), 980, 550), 0, 0);
}

TEST_F(Clips, ThePixelAspectStretchesTheAssetAboutItsCentre) {
    const SolidAssetPtr ntsc = SolidAsset::Create(L"ntsc", {0, 0, 0, 1}, 720, 480, PAR_NTSC);
    project->Assets().AddAsset(ntsc);
    // Only the width is stretched, here by 10 / 11: 720 * 10 / 11 = 654.5, half of which is
    // 327.27, while half the height stays 240.
    const KtMatrix44_32f solidOrigin = VisualObject::Create(ntsc, sequence)->OriginTransformation(project);
    ExpectPoint(Apply(solidOrigin, 0, 0), -327.2727f, -240);
    ExpectPoint(Apply(solidOrigin, 720, 480), 327.2727f, 240);

    // A composition takes its factor from its own settings.
    const CompositionAssetPtr composition =
        CompositionAsset::Create(L"wide", AudioVideoSettings::Preset_None, 10);
    composition->Settings().SetWidth(720);
    composition->Settings().SetHeight(576);
    composition->Settings().SetPixelAspectRatio(PAR_PALWide);
    project->Assets().AddAsset(composition);
    const KtMatrix44_32f compositionOrigin =
        VisualObject::Create(composition, sequence)->OriginTransformation(project);
    ExpectPoint(Apply(compositionOrigin, 720, 0), 360 * 16.0f / 11.0f, -288);

    // Media takes it from its video stream.
    fakemedia::FileSpec anamorphic = VideoFile(1440, 1080, 25);
    anamorphic.videoSpec.pixelAspect = 4.0 / 3.0;
    const VisualObjectPtr clip = VisualObject::Create(AddMedia(L"/media/hdv.avi", anamorphic), sequence);
    ExpectPoint(Apply(clip->OriginTransformation(project), 1440, 1080), 960, 540);
}

TEST_F(Clips, AnOfflineClipIsPlacedAsItsCardAboutTheAnchor) {
    // Media whose file is missing shows the 300 x 300 card: centred on the clip's position like any
    // picture, whatever the position.
    const MediaAssetPtr gone = media.CreateMediaAsset(L"/media/gone.avi");
    ASSERT_NE(gone->MediaFileStatus(), MediaAsset::Ok);
    project->Assets().AddAsset(gone);
    const VisualObjectPtr card = VisualObject::Create(gone, sequence);
    card->SetPosition(KtPoint2_32f(100, 0));
    // Half of 300 gives the -150. The position of 100 is not in this matrix; it comes in with the
    // world matrix.
    EXPECT_EQ(card->OriginTransformation(project), KtMatrix44_32f::Translation(-150, -150, 0));
    ExpectPoint(Apply(card->WorldTransformation(project), 150, 150), 100, 0);
    card->SetAnchorPoint(KtPoint2_32f(10, 20));
    ExpectPoint(Apply(card->WorldTransformation(project), 160, 170), 100, 0);

    // So is a clip whose asset is not in the project at all.
    const VisualObjectPtr orphan = VisualObject::Create(solid, sequence);
    // Both references have to go: emptying the list alone would leave the clip's link valid
    // through the fixture's pointer, and the origin would still follow the solid's size.
    project->Assets().SetAssets({});
    solid.reset();
    EXPECT_EQ(orphan->OriginTransformation(project), KtMatrix44_32f::Translation(-150, -150, 0));
}

TEST_F(Clips, TheAssetLinkIsReadFromSeveralThreadsAtOnceWritingNothing) {
    // As a snapshot's clips or one document are read by lanes and mixers at once: clips made for
    // their asset and clips that only name it (read alone from text), of an asset in the list and
    // of one that is not (kept alive here, so the clip made for it still finds it).
    const VisualObjectPtr linked = VisualObject::Create(solid, sequence);
    const AudioObjectPtr named =
        AudioObject::CreateFromXml(AudioObject::Create(solid, sequence)->Serialize(), nullptr);
    // Not added to the project. This pointer keeps it alive, so orphan reaches it by its link,
    // whereas namedPicture, read from text with the same ID, has just the list to search and must
    // get null.
    const SolidAssetPtr gone = SolidAsset::Create(L"gone", {1, 1, 1, 1}, 8, 8, PAR_Square);
    const VisualObjectPtr orphan = VisualObject::Create(gone, sequence);
    const VisualObjectPtr namedPicture = VisualObject::CreateFromXml(orphan->Serialize(), nullptr);
    const VisualObjectPtr namedLinked = VisualObject::CreateFromXml(linked->Serialize(), nullptr);
    // The list's last writes come just before the readers, as in a copy just assembled for them.
    for (int i = 0; i < 256; ++i)
        project->Assets().AddAsset(SolidAsset::Create(L"other", {0, 1, 0, 1}, 8, 8, PAR_Square));

    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    // They start together, so that each meets the clips' links and the list as the writes left them.
    const auto read = [&] {
        // Spins until the flag is set, which happens once all four threads are created, so that
        // their look-ups overlap instead of running one after another.
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < 300; ++i) {
            if (linked->Asset(project->Assets()) != solid || named->Asset(project->Assets()) != solid ||
                namedLinked->Asset(project->Assets()) != solid)
                ++wrong;
            if (orphan->Asset(project->Assets()) != gone || namedPicture->Asset(project->Assets()) != nullptr)
                ++wrong;
            if (named->AssetType() != AssetType::SolidAsset || linked->AssetType() != AssetType::SolidAsset)
                ++wrong;
            linked->WorldTransformation(project);
            namedPicture->WorldTransformation(project);
            named->AudioFrameRate(project->Assets());
        }
    };
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back(read);
    go = true;
    // The lambda captures the clips and counters by reference, so the threads must end before
    // those go out of scope and before the count is final.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

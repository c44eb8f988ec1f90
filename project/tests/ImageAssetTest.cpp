/*
 * Tests an image asset against real files: each picture is written to a scratch folder or named by
 * path only, an asset is created from the path, and its answers are compared with known values. An
 * asset answers from facts about the file (size, bit count, channel order), which it keeps until
 * Sleep, SetFilename or Deserialize makes it look again. ReadPixelData decodes the file itself but
 * shapes its output by those facts. So the order of saving, querying and sleeping within a test is
 * part of what is tested. The remaining tests cover copying, the XML form and files that cannot be
 * decoded.
 */
#include <project/Exceptions.h>
#include <project/ImageAsset.h>
#include <project/ProjectTextureImageCache.h>

#include "TestMedia.h"

#include <project/testing/AssetTestSupport.h>
#include <project/testing/ThrownMessage.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>

#include <filesystem>

using namespace oxel::project;
using namespace assettest;
using kcore::KtID;
using kstw::media::KtChannelOrder;

namespace {

std::wstring PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string()).toStdWString();
}

// A w x h image whose pixel (x, y) is (x * 40, y * 40, 100) with alpha 128 when alpha is set.
QImage Pattern(int w, int h, bool alpha) {
    // RGB32 has no alpha channel to store, so a PNG saved from it counts as opaque; ARGB32 keeps
    // colour and alpha unmultiplied. The modulo wraps from the seventh step on (7 * 40 = 280 gives
    // 24), so tests that compare with plain x * 40 must stay at x and y of 6 or less.
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 40 % 256, y * 40 % 256, 100, alpha ? 128 : 255));
    return image;
}

// ASSERT_TRUE returns from the function it stands in, which is why this helper returns void. A
// failed save is recorded as a failure with the path, but the calling test goes on.
void Save(const QImage& image, const std::filesystem::path& path, const char* format) {
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), format)) << path;
}

// googletest builds a new fixture object for each test, so the asset cache and effects are not
// carried from one to the next. The effects and cache members are there to be handed to Serialize
// and Deserialize.
class ImageAssetTest : public ::testing::Test {
protected:
    std::filesystem::path File(const std::string& name) const { return dir / name; }

    mediatest::ScratchDir dir;
    NoEffects effects;
    ProjectTextureImageCache cache;
};

// The attributes are glued straight onto the tag name, so a non-empty string has to begin with a
// space. An empty one gives a root element without Version. The children follow the ID, Name and
// ParentFolderID, which are always present, so a case can leave out just the element it is about.
std::string ImageText(const std::string& children, const std::string& attributes = " Version=\"0\"") {
    return "<ImageAsset" + attributes + "><ID>0000000b-0000-4000-8000-000000000001</ID><Name>n</Name>" +
           "<ParentFolderID>" + kNullID + "</ParentFolderID>" + children + "</ImageAsset>";
}

} // namespace

TEST_F(ImageAssetTest, AMissingFileIsPickedUpOnceItAppears) {
    const ImageAssetPtr image = ImageAsset::Create(PathText(File("missing.png")));
    EXPECT_EQ(image->Name(), L"missing.png");
    EXPECT_EQ(image->Status(), ImageAsset::Missing);
    EXPECT_TRUE(image->IsOffline());
    EXPECT_EQ(image->Width(), 0);
    EXPECT_EQ(image->Height(), 0);
    EXPECT_EQ(image->Type(), AssetType::ImageAsset);
    EXPECT_TRUE(image->HasVideo());
    EXPECT_FALSE(image->HasAudio());

    // The asset is neither recreated nor put to sleep here: a missing file is not remembered as a
    // fact, so the next query finds the new picture. Facts that were read successfully do stay, as
    // the test with swap.png shows.
    Save(Pattern(7, 5, false), File("missing.png"), "PNG");
    EXPECT_EQ(image->Status(), ImageAsset::Ok);
    EXPECT_FALSE(image->IsOffline());
    EXPECT_EQ(image->Width(), 7);
    EXPECT_EQ(image->Height(), 5);

    // The name is whatever follows the last separator, so an empty path and one ending in a slash
    // both give an empty name.
    EXPECT_EQ(ImageAsset::Create(L"")->Name(), L"");
    EXPECT_EQ(ImageAsset::Create(L"/some/folder/")->Name(), L"");
}

TEST_F(ImageAssetTest, AFileNoReaderTakesIsUnreadableButNotOffline) {
    QFile text(QString::fromStdString(File("fake.png").string()));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a picture\n");
    // Closing flushes the text to disk; the asset must find a file with content, not an empty one.
    text.close();
    const ImageAssetPtr image = ImageAsset::Create(PathText(File("fake.png")));
    EXPECT_FALSE(image->IsOffline());
    EXPECT_EQ(image->Status(), ImageAsset::Unreadable);
    EXPECT_EQ(image->Width(), 0);
    EXPECT_EQ(image->PixelBitCount(), 0);

    // The buffer and the two sizes are filled in beforehand so that a failing read can be seen to
    // leave all three alone. A result of 1 means failure, 0 success.
    boost::shared_array<unsigned char> pixels(new unsigned char[1]);
    unsigned char* const before = pixels.get();
    int width = -1, height = -1;
    EXPECT_EQ(image->ReadPixelData(100, 100, pixels, &width, &height), 1u);
    EXPECT_EQ(pixels.get(), before);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);

    // Missing files fail the same way.
    EXPECT_EQ(
        ImageAsset::Create(PathText(File("none.png")))->ReadPixelData(100, 100, pixels, &width, &height), 1u);
    EXPECT_EQ(width, -1);
}

TEST_F(ImageAssetTest, PixelLayoutFollowsWhetherTheStoredFormatCarriesAlpha) {
    // Entry 0 is fully transparent and entry 1 is red; filling with index 1 makes every pixel red.
    // The file thus has transparency in its colour table only, and the asset is expected to treat
    // it as 24 bit RGB.
    QImage palette(4, 4, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(0, 0, 0, 0), qRgb(255, 0, 0)});
    palette.fill(1);
    // Sixteen bits a channel are stored, yet the expected layout is the ordinary 32 bit BGRA: the
    // depth is reduced, the alpha kept.
    QImage deep = Pattern(4, 4, true).convertToFormat(QImage::Format_RGBA64);
    struct Case {
        const char* file;
        QImage image;
        const char* format;
        int bits;
        KtChannelOrder order;
    };
    const std::vector<Case> cases = {
        {"alpha.png", Pattern(4, 4, true), "PNG", 32, kstw::media::BGRA},
        {"opaque.png", Pattern(4, 4, false), "PNG", 24, kstw::media::RGB},
        {"photo.jpg", Pattern(4, 4, false), "JPEG", 24, kstw::media::RGB},
        {"grey.jpg", Pattern(4, 4, false).convertToFormat(QImage::Format_Grayscale8), "JPEG", 24,
         kstw::media::RGB},
        {"palette.png", palette, "PNG", 24, kstw::media::RGB},
        {"deep.png", deep, "PNG", 32, kstw::media::BGRA},
        {"picture.bmp", Pattern(4, 4, false), "BMP", 24, kstw::media::RGB},
    };
    // The file name is added to the messages because the cases share one loop. The read is
    // asserted rather than expected, since the bytes looked at below exist only after it succeeds.
    for (const Case& c : cases) {
        Save(c.image, File(c.file), c.format);
        const ImageAssetPtr image = ImageAsset::Create(PathText(File(c.file)));
        EXPECT_EQ(image->PixelBitCount(), c.bits) << c.file;
        EXPECT_EQ(image->PixelChannelOrder(), c.order) << c.file;
        boost::shared_array<unsigned char> pixels;
        int width = 0, height = 0;
        ASSERT_EQ(image->ReadPixelData(100, 100, pixels, &width, &height), 0u) << c.file;
        EXPECT_EQ(width, 4);
        EXPECT_EQ(height, 4);
        if (std::string(c.file) == "palette.png") {
            // The transparent palette entry is not used; red comes as R, G, B without alpha.
            EXPECT_EQ(pixels[0], 255);
            EXPECT_EQ(pixels[1], 0);
            EXPECT_EQ(pixels[2], 0);
        }
    }
}

TEST_F(ImageAssetTest, ReadPixelDataLayouts) {
    // 24 bits, 3 pixels wide: rows of 12 bytes, 9 of them R, G, B.
    Save(Pattern(3, 2, false), File("rgb.png"), "PNG");
    boost::shared_array<unsigned char> pixels;
    int width = 0, height = 0;
    ASSERT_EQ(ImageAsset::Create(PathText(File("rgb.png")))->ReadPixelData(100, 100, pixels, &width, &height),
              0u);
    // Nine bytes of colour are rounded up to the next multiple of four. Pixel (2, 1) therefore
    // starts at 12 + 6 = 18 and holds 80, 40, 100; without the padding it would be looked for at
    // 15.
    const int stride = 12;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const unsigned char* p = &pixels[y * stride + x * 3];
            EXPECT_EQ(p[0], x * 40);
            EXPECT_EQ(p[1], y * 40);
            EXPECT_EQ(p[2], 100);
        }

    // 32 bits: B, G, R, A with straight (not premultiplied) alpha, 4 bytes a pixel, no padding.
    Save(Pattern(3, 2, true), File("argb.png"), "PNG");
    ASSERT_EQ(
        ImageAsset::Create(PathText(File("argb.png")))->ReadPixelData(100, 100, pixels, &width, &height), 0u);
    // This is pixel (2, 1): (3 + 2) * 4 = byte 20. Its stored colour is (80, 40, 100), read back
    // in the order B, G, R. Premultiplying by alpha 128 would have halved these values, for
    // example 100 to about 50.
    const unsigned char* p = &pixels[(1 * 3 + 2) * 4];
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 40);
    EXPECT_EQ(p[2], 80);
    EXPECT_EQ(p[3], 128);
}

TEST_F(ImageAssetTest, LargeImagesAreScaledDownToFitKeepingTheirShape) {
    // The pixels are never set, because this test looks at sizes only.
    Save(QImage(4000, 3000, QImage::Format_RGB32), File("large.jpg"), "JPEG");
    Save(Pattern(640, 480, false), File("small.png"), "PNG");
    boost::shared_array<unsigned char> pixels;
    int width = 0, height = 0;
    ASSERT_EQ(
        ImageAsset::Create(PathText(File("large.jpg")))->ReadPixelData(1920, 1088, pixels, &width, &height),
        0u);
    // The height is the tighter limit: 1088 / 3000 is about 0.363 against 1920 / 4000 = 0.48. The
    // width becomes 4000 * 1088 / 3000 = 1450.67, cut down to 1450 and not rounded up.
    EXPECT_EQ(width, 1450);
    EXPECT_EQ(height, 1088);
    ASSERT_EQ(
        ImageAsset::Create(PathText(File("small.png")))->ReadPixelData(1920, 1088, pixels, &width, &height),
        0u);
    // Smaller than the limits in both directions, the picture keeps its size; it is never enlarged
    // to fill them.
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST_F(ImageAssetTest, TheLayoutFollowsTheCachedFactsNotTheDecodedFile) {
    Save(Pattern(2, 2, false), File("swap.png"), "PNG");
    const ImageAssetPtr image = ImageAsset::Create(PathText(File("swap.png")));
    // This query is needed: it makes the asset read and keep the facts of the opaque file before
    // that file is replaced.
    ASSERT_EQ(image->PixelBitCount(), 24);
    Save(Pattern(2, 2, true), File("swap.png"), "PNG");
    boost::shared_array<unsigned char> pixels;
    int width = 0, height = 0;
    // The file now carries alpha, but a caller that sized its work by the 24 bits reported earlier
    // must get 24 bit rows. In BGRA, byte 0 would be 100 and byte 3 the alpha, 128.
    ASSERT_EQ(image->ReadPixelData(10, 10, pixels, &width, &height), 0u);
    EXPECT_EQ(pixels[0], 0);   // R of pixel (0, 0) in an RGB row
    EXPECT_EQ(pixels[2], 100); // B
    EXPECT_EQ(pixels[3], 40);  // R of pixel (1, 0): three bytes a pixel
    // Sleep forgets the facts; the next query sees the new file.
    image->Sleep();
    EXPECT_EQ(image->PixelBitCount(), 32);
}

TEST_F(ImageAssetTest, RelinkSleepAndWake) {
    Save(Pattern(5, 4, true), File("a.png"), "PNG");
    Save(Pattern(8, 6, false), File("b.jpg"), "JPEG");
    const ImageAssetPtr image = ImageAsset::Create(PathText(File("a.png")));
    image->SetPixelAspectRatio(PAR_PAL);
    ASSERT_EQ(image->Width(), 5);

    // Sleep drops what was read from the file but not the aspect ratio, which was set by hand. A
    // query made before Wake simply reads the file again.
    image->Sleep();
    EXPECT_EQ(image->PixelAspectRatio(), PAR_PAL);
    EXPECT_EQ(image->PixelChannelOrder(), kstw::media::BGRA);
    image->Wake();
    EXPECT_EQ(image->Width(), 5);

    // Pointing the asset at another file drops the facts of the old one and sets the aspect ratio
    // back to square, while the name stays that of the first file.
    image->SetFilename(PathText(File("b.jpg")));
    EXPECT_EQ(image->Filename(), PathText(File("b.jpg")));
    EXPECT_EQ(image->Name(), L"a.png");
    EXPECT_EQ(image->PixelAspectRatio(), PAR_Square);
    EXPECT_EQ(image->Width(), 8);
    EXPECT_EQ(image->PixelChannelOrder(), kstw::media::RGB);
}

TEST_F(ImageAssetTest, CloneKeepsTheFileAndSettingsUnderANewIdentity) {
    // No picture is written for this path, as the checks concern only identity, names, settings
    // and instances.
    const ImageAssetPtr image = ImageAsset::Create(L"/pictures/still.png");
    image->SetPixelAspectRatio(PAR_NTSC);
    image->SetParentFolderID(KtID::Generate());
    image->SetDirty(true);
    for (int i = 0; i < 3; ++i)
        image->AddInstance(std::make_shared<FakeInstance>(AbstractAssetInstance::AssetLayerInstance));
    std::vector<std::shared_ptr<FakeInstance>> alive;
    for (auto& link : image->Instances())
        alive.push_back(std::static_pointer_cast<FakeInstance>(link.lock()));

    // The copy gets its own ID and starts without instances, since those refer to the source; the
    // source must still have its three afterwards.
    const ImageAssetPtr copy = ImageAsset::Copy(image);
    EXPECT_NE(copy->ID(), image->ID());
    EXPECT_TRUE(copy->Instances().IsEmpty());
    EXPECT_EQ(copy->Name(), L"still.png");
    EXPECT_EQ(copy->Filename(), L"/pictures/still.png");
    EXPECT_EQ(copy->ParentFolderID(), image->ParentFolderID());
    EXPECT_EQ(copy->PixelAspectRatio(), PAR_NTSC);
    EXPECT_TRUE(copy->IsDirty());
    QDomDocument doc;
    EXPECT_FALSE(Root(doc, copy->Serialize(cache)).firstChildElement("Instances").hasChildNodes());
    EXPECT_EQ(image->Instances().Count(), 3u);
}

TEST_F(ImageAssetTest, XmlRoundTripAndErrors) {
    // The ampersand and angle brackets have to be escaped when written and come back unchanged
    // when read.
    const ImageAssetPtr image = ImageAsset::Create(L"/pictures/a & <b>.png");
    image->SetPixelAspectRatio(static_cast<PAR>(8));
    // The asset hands out its instances as links that must be locked, so this local pointer keeps
    // the instance alive while the asset is serialized.
    const auto layer = std::make_shared<FakeInstance>(AbstractAssetInstance::VisualObjectInstance);
    image->AddInstance(layer);
    QDomDocument doc;
    const QDomElement root = Root(doc, image->Serialize(cache));
    EXPECT_EQ(root.tagName(), "ImageAsset");
    EXPECT_EQ(root.attribute("Version"), "0");
    // Comparing vectors checks the order of the elements as well as their names.
    EXPECT_EQ(ChildTags(root),
              (std::vector<std::string>{"ID", "Name", "ParentFolderID", "Filename", "PAR", "Instances"}));
    EXPECT_EQ(ChildText(root, "ParentFolderID"), kNullID);
    EXPECT_EQ(ChildText(root, "PAR"), "8");
    EXPECT_EQ(ChildTags(root.firstChildElement("Instances")), (std::vector<std::string>{"Instance"}));

    // The instance is written to the XML but not restored from it, so the asset read back has none
    // although it shares the ID.
    const ImageAssetPtr read = ImageAsset::CreateFromXml(image->Serialize(cache));
    EXPECT_EQ(read->ID(), image->ID());
    EXPECT_EQ(read->Name(), image->Name());
    EXPECT_EQ(read->Filename(), image->Filename());
    EXPECT_TRUE(read->ParentFolderID().IsNull());
    EXPECT_EQ(read->PixelAspectRatio(), 8);
    EXPECT_TRUE(read->Instances().IsEmpty());

    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Each text breaks one rule and is otherwise acceptable, so the message shows which check
    // refused it. Version 0 is accepted and 1 is refused as too new.
    const std::vector<Case> cases = {
        {"no PAR", ImageText("<Filename>f</Filename>"), "Missing element\nPAR"},
        {"no Filename", ImageText("<PAR>0</PAR>"), "Missing element\nFilename"},
        {"no version", ImageText("<Filename/><PAR>0</PAR>", ""), "ImageAsset is missing attribute Version\n"},
        {"newer", ImageText("<Filename/><PAR>0</PAR>", " Version=\"1\""),
         InvalidProjectVersionException().what()},
        {"wrong tag", "<Image Version=\"0\"/>", "Wrong tag name\nImageAsset"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownMessage([&] { ImageAsset::CreateFromXml(Wide(c.text)); }), c.message) << c.name;
    // Instances are not read; a PAR that is no number reads as 0.
    const ImageAssetPtr lenient = ImageAsset::CreateFromXml(Wide(ImageText(
        "<Instances><Instance/></Instances><Filename>f</Filename><PAR>x</PAR>", " Version=\"abc\"")));
    EXPECT_EQ(lenient->PixelAspectRatio(), PAR_Square);
    EXPECT_TRUE(lenient->Instances().IsEmpty());
}

TEST_F(ImageAssetTest, DeserializeOfAnotherFileDropsTheCachedFactsAndARefusedOneChangesNothing) {
    Save(Pattern(5, 4, true), File("a.png"), "PNG");
    Save(Pattern(8, 6, false), File("b.png"), "PNG");
    const ImageAssetPtr image = ImageAsset::Create(PathText(File("a.png")));
    // Reading the width fills in the facts of a.png; otherwise there would be nothing stale for
    // Deserialize to drop.
    ASSERT_EQ(image->Width(), 5);
    const auto layer = std::make_shared<FakeInstance>(AbstractAssetInstance::AssetLayerInstance);
    image->AddInstance(layer);

    const ImageAssetPtr other = ImageAsset::Create(PathText(File("b.png")));
    other->SetPixelAspectRatio(PAR_PALWide);
    // The asset takes over the ID, file and aspect ratio of the other one. Its width must turn
    // from 5 to 8 without a call to Sleep, and its own instance stays, although the XML came from
    // an asset with none.
    image->Deserialize(other->Serialize(cache), nullptr, effects, cache);
    EXPECT_EQ(image->ID(), other->ID());
    EXPECT_EQ(image->Width(), 8);
    EXPECT_EQ(image->PixelBitCount(), 24);
    EXPECT_EQ(image->PixelAspectRatio(), PAR_PALWide);
    EXPECT_EQ(image->Instances().Count(), 1u);

    // The refused text has a valid ID, name and file name and lacks only PAR. Equal XML before and
    // after shows that none of the valid parts was taken over before the error was found.
    const std::wstring before = image->Serialize(cache);
    EXPECT_THROW(
        image->Deserialize(Wide(ImageText("<Filename>elsewhere</Filename>")), nullptr, effects, cache),
        XmlParseException);
    EXPECT_EQ(image->Serialize(cache), before);
}

TEST_F(ImageAssetTest, TruncatedFilesFailTheirReadsWithoutTakingTheAssetDown) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    Save(picture, File("full.png"), "PNG");
    const std::vector<std::uint8_t> png = mediatest::ReadBytes(File("full.png"));
    mediatest::WriteBytes(File("cut.png"),
                          std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2));
    // The header survives: the facts are known, but the pixels cannot be decoded.
    const ImageAssetPtr cut = ImageAsset::Create(PathText(File("cut.png")));
    EXPECT_EQ(cut->Status(), ImageAsset::Ok);
    EXPECT_EQ(cut->Width(), 64);
    boost::shared_array<unsigned char> pixels;
    int width = -1, height = -1;
    // Status Ok only says that the header could be read. Callers must still check the result here,
    // because a failed decode leaves the buffer null and the sizes untouched.
    EXPECT_EQ(cut->ReadPixelData(100, 100, pixels, &width, &height), 1u);
    EXPECT_EQ(pixels.get(), nullptr);
    EXPECT_EQ(width, -1);

    // Only the first bytes of a file: not even a header.
    mediatest::WriteBytes(File("stub.png"), std::vector<std::uint8_t>(png.begin(), png.begin() + 12));
    // Twelve bytes hold the eight byte PNG signature and the length of the first chunk. The width
    // would start at byte 16, so no size can be learned, and the status differs from that of the
    // half file.
    const ImageAssetPtr stub = ImageAsset::Create(PathText(File("stub.png")));
    EXPECT_EQ(stub->Status(), ImageAsset::Unreadable);
    EXPECT_EQ(stub->ReadPixelData(100, 100, pixels, &width, &height), 1u);
    EXPECT_EQ(width, -1);
}

// Image-sequence jobs over the real render engine on the X server's OpenGL: the files written, their
// names and numbering, the pixels read back (straight alpha in 32-bit PNG, floats in EXR), and the
// failures of the image loop; and the EXR writer itself for every compression method.

#include "ExportTestSupport.h"
#include "RenderEngine.h"

#include <exportscreen/ExportActiveObject.h>
#include <exportscreen/ExportJobs.h>
#include <exportscreen/ImagePolicies.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

using namespace exporttest;
using oxel::ui::exportscreen::ColorDepthBGRA32;
using oxel::ui::exportscreen::ColorDepthRGB24;
using oxel::ui::exportscreen::ImageSequenceData;

// Each test gets a project of its own with one 64 x 36 composition of 10 frames, covered by a red
// solid of alpha 0.5, which the expected pixel values below derive from. The document is shared
// with other tests, so its former project is kept and put back.
class ExportImages : public ::testing::Test {
protected:
    void SetUp() override {
        project = MakeProject(25.0, 10);
        composition = AddComposition(project, 64, 36, 10);
        AddSolid(project, composition, {1.0f, 0.0f, 0.0f, 0.5f});
        previous = Document()->GetProject();
        Document()->SetProject(project);
        apptest::UseEngine(Document(), project);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override {
        Document()->SetProject(previous);
        Document()->GetRenderContext()->MakeCurrent();
    }

    // Runs one job to its end and returns its reports in the order they came. The reports are
    // declared outside the worker's block because the worker calls back into them: they must
    // outlive it. A null destination stands for the fixture's folder.
    std::vector<Report> Export(const ImageSequenceData& images, oxel::ui::exportscreen::ExportArea area,
                               std::shared_ptr<oxel::ui::exportscreen::ExportEngines> engines = nullptr,
                               const QString& destination = QString()) {
        Reports reports;
        {
            ExportActiveObject worker(Document(), nullptr, nullptr, reports.Callback(), engines);
            worker.ExportImageSequence(composition, destination.isNull() ? folder.path() : destination, area,
                                       images);
            // Waits while the worker still exists; the caller looks at the files only after the
            // worker is gone.
            EXPECT_TRUE(reports.WaitForEnd());
        }
        return reports.All();
    }

    // Sorted by name, which is also frame order, since the numbers are padded to one width.
    QStringList Written() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    oxel::project::ProjectPtr project;
    oxel::project::ProjectPtr previous;
    oxel::project::CompositionAssetPtr composition;
    QTemporaryDir folder;
};

// The size equals the composition's, so pixel positions in the tests are the same in the shot and
// in the file.
ImageSequenceData Images(int format, int colorDepth, const QString& prefix = QStringLiteral("shot_")) {
    ImageSequenceData images;
    images.width = 64;
    images.height = 36;
    images.prefix = prefix;
    images.imageFormat = format;
    images.colorDepth = colorDepth;
    return images;
}

TEST_F(ExportImages, AWorkAreaIsWrittenAsImagesNumberedFromZero) {
    // The out point is exclusive: 5 to 8 exports frames 5, 6 and 7. Reports carry the timeline's
    // frame, hence 5 in the first one, while the files count from 0. Three files need one digit.
    composition->SetInPoint(5);
    composition->SetOutPoint(8);
    const std::vector<Report> reports = Export(Images(1003, 1002), oxel::ui::exportscreen::WorkArea);
    ASSERT_FALSE(reports.empty());
    // A report holds status, percentage, frame and result code. A finished job ends with 100
    // percent and frame -1, as it no longer stands at a frame.
    EXPECT_EQ(reports.back(), (Report{1, 100.0, -1, 1}));
    EXPECT_EQ(reports.front().frame, 5);
    EXPECT_EQ(Written(), (QStringList{"shot_0.png", "shot_1.png", "shot_2.png"}));
    // A half transparent red solid in straight colour.
    const QImage image(QDir(folder.path()).filePath(QStringLiteral("shot_1.png")));
    ASSERT_EQ(image.size(), QSize(64, 36));
    const QColor pixel = image.pixelColor(32, 18);
    // Alpha 0.5 of 255 is 127.5. Red stays at 255 here; premultiplied colour would give about 128.
    EXPECT_NEAR(pixel.alpha(), 128, 2);
    EXPECT_NEAR(pixel.red(), 255, 2);
    EXPECT_NEAR(pixel.green(), 0, 2);
}

TEST_F(ExportImages, EachImageFormatWritesItsOwnFilesInTheChosenLayout) {
    struct Case {
        int format;
        int colorDepth;
        const char* first;
        const char* qtFormat;
    };
    // 4242 is not a known format code and falls back to PNG.
    for (const Case c : {Case{1003, 1000, "img00.png", "png"}, Case{1004, 1000, "img00.jpg", "jpeg"},
                         Case{1005, 1000, "img00.bmp", "bmp"}, Case{4242, 1000, "img00.png", "png"}}) {
        SCOPED_TRACE(c.first);
        // The first and last case write the same names, so files left from an earlier case would
        // hide a missing one and upset the count of ten.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        EXPECT_EQ(Export(Images(c.format, c.colorDepth, QStringLiteral("img")),
                         oxel::ui::exportscreen::EntireTimeline)
                      .back(),
                  (Report{1, 100.0, -1, 1}));
        const QStringList files = Written();
        ASSERT_EQ(files.size(), 10);
        EXPECT_EQ(files.front(), QString::fromLatin1(c.first));
        // The last file, img09, shows that the loop wrote real pictures to its end.
        QImageReader reader(QDir(folder.path()).filePath(files.back()));
        EXPECT_EQ(reader.format(), QByteArray(c.qtFormat));
        const QImage image = reader.read();
        // 24-bit output carries the solid over black: premultiplied, half red.
        EXPECT_NEAR(image.pixelColor(10, 10).red(), 128, 8);
        EXPECT_NEAR(image.pixelColor(10, 10).blue(), 0, 8);
    }
}

TEST_F(ExportImages, ExrImagesHoldTheRenderedFloats) {
    composition->SetInPoint(0);
    composition->SetOutPoint(1);
    ImageSequenceData images = Images(1006, 1002, QStringLiteral("f"));
    // Codes start at 1000 in the order of OpenEXR's own enumeration: 1001 - 1000 = 1, which is
    // RLE.
    images.exrCompression = 1001;
    EXPECT_EQ(Export(images, oxel::ui::exportscreen::WorkArea).back(), (Report{1, 100.0, -1, 1}));
    ASSERT_EQ(Written(), QStringList{QStringLiteral("f0.exr")});
    Imf::InputFile file(QDir(folder.path()).filePath(QStringLiteral("f0.exr")).toStdString().c_str());
    const Imath::Box2i window = file.header().dataWindow();
    ASSERT_EQ(window.max.x - window.min.x + 1, 64);
    ASSERT_EQ(window.max.y - window.min.y + 1, 36);
    EXPECT_EQ(file.header().compression(), Imf::RLE_COMPRESSION);
    // Four interleaved floats a pixel: 16 bytes from one pixel to the next, 16 * 64 = 1024 from
    // row to row. Each channel's slice starts one float after the one before. A slice's base
    // stands for pixel (0, 0), so this layout relies on a data window that starts there.
    std::vector<float> rgba(64 * 36 * 4);
    Imf::FrameBuffer frame;
    const char* names[] = {"R", "G", "B", "A"};
    for (int c = 0; c < 4; ++c)
        frame.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(rgba.data() + c), 16, 16 * 64));
    file.setFrameBuffer(frame);
    file.readPixels(window.min.y, window.max.y);
    // Pixel (32, 18). Its colour is straight, so red is 1.0 and not 0.5.
    const float* middle = &rgba[(18 * 64 + 32) * 4];
    EXPECT_NEAR(middle[0], 1.0f, 0.01f);
    EXPECT_NEAR(middle[1], 0.0f, 0.01f);
    EXPECT_NEAR(middle[2], 0.0f, 0.01f);
    EXPECT_NEAR(middle[3], 0.5f, 0.01f);
}

// Whatever fails, the last report is an error that names the frame and the progress reached, no
// second error comes, and the engines are ended once.
TEST_F(ExportImages, AFailureInTheImageLoopEndsTheJobWithOneError) {
    struct Case {
        const char* name;
        std::function<void(ScriptedEngines&)> arrange;
        QString destination;
        Report last;
    };
    // Neither directory of this path exists, and the export is expected to fail instead of
    // creating them.
    const QString missing = folder.filePath(QStringLiteral("gone/deeper"));
    // The percentage counts finished frames: a throw at frame 3 of 10 leaves 0, 1 and 2 done, so
    // 30. Running out of memory has its own result code, 8; the other two failures give 2.
    const std::vector<Case> cases = {
        {"the render throws",
         [](ScriptedEngines& e) {
             e.onRender = [](int f) {
                 if (f == 3)
                     throw std::runtime_error("x");
             };
         },
         QString(),
         {2, 30.0, 3, 2}},
        {"memory runs out",
         [](ScriptedEngines& e) { e.onRender = [](int) { throw std::bad_alloc(); }; },
         QString(),
         {2, 0.0, 0, 8}},
        {"the folder cannot be written", [](ScriptedEngines&) {}, missing, {2, 0.0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engines = std::make_shared<ScriptedEngines>();
        c.arrange(*engines);
        const std::vector<Report> reports =
            Export(Images(1003, 1000), oxel::ui::exportscreen::EntireTimeline, engines, c.destination);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), c.last);
        int errors = 0;
        for (const Report& r : reports)
            errors += r.status == 2 ? 1 : 0;
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(engines->ends, 1);
    }
}

TEST(ExrWriter, EveryCompressionMethodKeepsThePixelsAndTheChannelOrder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // 4 x 2, values a half float cannot hold exactly.
    std::vector<float> rgb(4 * 2 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = 0.1f + 0.0371f * static_cast<float>(i);
    // The same colours with blue first, plus an alpha of their own. Pixel 0 is 0.1, 0.1371, 0.1742
    // in rgb and 0.1742, 0.1371, 0.1 here, so both inputs must read back as the same R, G and B.
    std::vector<float> bgra(4 * 2 * 4);
    for (std::size_t p = 0; p < 8; ++p) {
        bgra[p * 4 + 0] = rgb[p * 3 + 2];
        bgra[p * 4 + 1] = rgb[p * 3 + 1];
        bgra[p * 4 + 2] = rgb[p * 3 + 0];
        bgra[p * 4 + 3] = 0.25f + 0.05f * static_cast<float>(p);
    }
    for (int code = 1000; code <= 1007; ++code) {
        for (const int depth : {ColorDepthRGB24, ColorDepthBGRA32}) {
            SCOPED_TRACE(::testing::Message() << "compression " << code << ", colour depth " << depth);
            const std::string path =
                folder.filePath(QStringLiteral("%1-%2.exr").arg(code).arg(depth)).toStdString();
            ASSERT_TRUE(oxel::ui::exportscreen::WriteExrImage(
                path, 4, 2, depth == ColorDepthRGB24 ? rgb.data() : bgra.data(), depth, code));
            Imf::InputFile file(path.c_str());
            EXPECT_EQ(file.header().compression(), static_cast<Imf::Compression>(code - 1000));
            EXPECT_EQ(file.header().channels().findChannel("A") != nullptr, depth == ColorDepthBGRA32);
            // -1 lies outside the written values, so a pixel that the read leaves untouched cannot
            // pass.
            std::vector<float> back(8 * 4, -1.0f);
            Imf::FrameBuffer frame;
            const char* names[] = {"R", "G", "B", "A"};
            // A is asked for only where the file has it. The pixel stride stays 16 bytes with
            // three channels too, so p * 4 + c below fits both depths.
            for (int c = 0; c < (depth == ColorDepthBGRA32 ? 4 : 3); ++c)
                frame.insert(names[c],
                             Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(back.data() + c), 16, 64));
            file.setFrameBuffer(frame);
            file.readPixels(0, 1);
            // Methods 0 to 4 are lossless; PXR24 keeps 24 of a float's bits; B44 leaves full floats.
            const float tolerance = code <= 1004 ? 0.0f : 1e-3f;
            for (int p = 0; p < 8; ++p) {
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(back[p * 4 + c], rgb[p * 3 + c], tolerance) << p << "," << c;
                if (depth == ColorDepthBGRA32) {
                    EXPECT_NEAR(back[p * 4 + 3], bgra[p * 4 + 3], tolerance) << p;
                }
            }
        }
    }
    // A path that cannot be opened is reported by the return value, not by an exception.
    EXPECT_FALSE(oxel::ui::exportscreen::WriteExrImage(
        folder.filePath(QStringLiteral("no/such/dir.exr")).toStdString(), 4, 2, rgb.data(), 1000, 1000));
}

// The width comes from the total, not from the highest number: 9 of 10 becomes 09 although no file
// reaches 10. A total of 0 counts as one digit.
TEST(ExportNames, ImageFilesArePaddedToTheDigitsOfTheFrameTotal) {
    using oxel::ui::exportscreen::DigitCount;
    using oxel::ui::exportscreen::ImageFileName;
    struct Case {
        int number, total;
        const char* name;
    };
    for (const Case c : {Case{0, 1, "shot_0.png"}, Case{9, 10, "shot_09.png"}, Case{0, 100, "shot_000.png"},
                         Case{249, 250, "shot_249.png"}, Case{7, 0, "shot_7.png"}}) {
        EXPECT_EQ(ImageFileName(QStringLiteral("shot_"), QStringLiteral("png"), c.number, c.total),
                  QString::fromLatin1(c.name));
    }
    EXPECT_EQ(DigitCount(0), 1);
    // The sign is not counted. INT64_MIN has no positive counterpart in 64 bits, so the digits
    // cannot be counted by negating it first.
    EXPECT_EQ(DigitCount(-100), 3);
    EXPECT_EQ(DigitCount(INT64_MIN), 19);
    using oxel::ui::exportscreen::ChannelOrderForColorDepth;
    using oxel::ui::exportscreen::ExtensionForImageFormat;
    EXPECT_EQ(ChannelOrderForColorDepth(1000), kstw::media::RGB);
    EXPECT_EQ(ChannelOrderForColorDepth(1001), kstw::media::BGR);
    EXPECT_EQ(ChannelOrderForColorDepth(1002), kstw::media::BGRA);
    // Unknown codes fall back: a colour depth of 0 to BGR, an image format of 1 to png.
    EXPECT_EQ(ChannelOrderForColorDepth(0), kstw::media::BGR);
    EXPECT_EQ(ExtensionForImageFormat(1006), QStringLiteral("exr"));
    EXPECT_EQ(ExtensionForImageFormat(1), QStringLiteral("png"));
}

} // namespace

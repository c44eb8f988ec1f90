// The export frame read back as Y, U and V planes: a picture of known colours (primary bars, greys
// at the edges of the limited range, noise that shows where each chroma sample is taken) comes out
// of the engine's last pass within one code value of what the encoders' CPU converter makes of the
// same frame read back packed, in each plane, with the colour matrix the converter picks for the
// frame's height (odd sizes, which the writers refuse: each pixel's luma by the matrix); a frame that
// is one pair of full-frame layers is mixed from the two pictures by the pass itself within one code
// value of the planes of the frame drawn, and drawn as before when anything else reads it or is drawn
// after the pair, the margin of its texture cleared then and only then; a finished
// frame's own rows give the planes its upside-down copy gave, code for code, and every row of them
// (the last luma row, the first chroma row, odd sizes) is the pass's filter of the frame's pixels;
// pipelined frames finish into their own buffers; a short buffer is left alone; an 8-bit and a float
// frame of the same pixels give the same planes; a still past the viewer's size keeps its pixels in an
// export of its size, so that its pair is mixed there too.

#include "EngineTestSupport.h"
#include "GlTest.h"
#include "GlTestContext.h"

#include <caches/ImageCaches.h>
#include <core/PingPong.h>
#include <core/RenderSettings.h>
#include <core/Renderer.h>
#include <core/YuvPlanesPass.h>
#include <encode/InputPicture.h>
#include <gl/KtPixelBufferRead.h>
#include <glaro/Glaro.h>

#include <glcontext/GlContext.h>
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/KeyFrame.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/ProjectSettings.h>
#include <project/PropertyManager.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <ToolMedia.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace oxel::glaro;

namespace {

// The top third: white, yellow, cyan, green, magenta, red, blue, black bars, full and 75 %; the
// middle third: greys around black, the limited range's ends and white; the bottom third: noise.
QImage KnownColours(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    static const int bars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                   {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    static const int greys[] = {0, 1, 15, 16, 17, 128, 234, 235, 236, 254, 255};
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            QColor colour;
            if (y < height / 3) {
                const int* bar = bars[x * 8 / width];
                const int level = x * 16 / width % 2 == 0 ? 255 : 191;
                colour = QColor(bar[0] * level, bar[1] * level, bar[2] * level);
            } else if (y < 2 * height / 3) {
                const int grey = greys[x * 11 / width];
                colour = QColor(grey, grey, grey);
            } else {
                colour = QColor(int(random() & 255), int(random() & 255), int(random() & 255));
            }
            image.setPixelColor(x, y, colour);
        }
    return image;
}

struct Planes {
    std::vector<std::uint8_t> y, u, v;
};

// The encoders' conversion of a packed BGR frame.
Planes ConvertOnCpu(const std::vector<std::uint8_t>& bgr, int width, int height) {
    codec::FramePtr frame = codec::MakeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    encode::InputPicture converter;
    EXPECT_TRUE(converter.Convert(bgr.data(), width * 3, width, height, codec::PixelLayout::BGR, *frame));
    Planes planes;
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    const auto take = [&](int plane, int w, int h, std::vector<std::uint8_t>& out) {
        for (int row = 0; row < h; ++row)
            out.insert(out.end(), frame->data[plane] + row * frame->linesize[plane],
                       frame->data[plane] + row * frame->linesize[plane] + w);
    };
    take(0, width, height, planes.y);
    take(1, chromaWidth, chromaHeight, planes.u);
    take(2, chromaWidth, chromaHeight, planes.v);
    return planes;
}

Planes Split(const std::vector<std::uint8_t>& tight, int width, int height) {
    const std::size_t luma = std::size_t(width) * height;
    const std::size_t chroma = std::size_t((width + 1) / 2) * ((height + 1) / 2);
    Planes planes;
    planes.y.assign(tight.begin(), tight.begin() + std::ptrdiff_t(luma));
    planes.u.assign(tight.begin() + std::ptrdiff_t(luma), tight.begin() + std::ptrdiff_t(luma + chroma));
    planes.v.assign(tight.begin() + std::ptrdiff_t(luma + chroma),
                    tight.begin() + std::ptrdiff_t(luma + 2 * chroma));
    return planes;
}

// The largest difference between two planes, and where it is.
std::string Compare(const std::vector<std::uint8_t>& gpu, const std::vector<std::uint8_t>& cpu, int width,
                    int& largest) {
    largest = 0;
    std::size_t at = 0;
    if (gpu.size() != cpu.size()) {
        largest = 256;
        return "sizes differ";
    }
    for (std::size_t i = 0; i < gpu.size(); ++i) {
        const int difference = std::abs(int(gpu[i]) - int(cpu[i]));
        if (difference > largest) {
            largest = difference;
            at = i;
        }
    }
    return "at x " + std::to_string(at % std::size_t(width)) + ", y " +
           std::to_string(at / std::size_t(width)) + ": " + std::to_string(gpu.empty() ? 0 : gpu[at]) +
           " against " + std::to_string(cpu.empty() ? 0 : cpu[at]);
}

// Each plane of the GPU's within one code value of the CPU's.
void ExpectWithinOneCodeValue(const Planes& gpu, const Planes& cpu, int width) {
    const int chromaWidth = (width + 1) / 2;
    for (const auto& [name, a, b, rowWidth] :
         {std::tuple{"Y ", &gpu.y, &cpu.y, width}, std::tuple{"U ", &gpu.u, &cpu.u, chromaWidth},
          std::tuple{"V ", &gpu.v, &cpu.v, chromaWidth}}) {
        int largest = 0;
        const std::string where = Compare(*a, *b, rowWidth, largest);
        EXPECT_LE(largest, 1) << name << where;
    }
}

class YuvPlanesTest : public glaro::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        own = glcontext::Current();
    }
    void TearDown() override {
        glcontext::MakeCurrent(own);
        engine.reset();
        glaro::testing::MakeTestContextCurrent();
        GlTest::TearDown();
    }

    // A composition of the picture alone, at its size.
    oxel::project::CompositionAssetPtr Shot(const QImage& image, const std::string& name) {
        project = std::make_shared<oxel::project::Project>();
        engine = enginetest::NewEngine(project);
        auto composition = oxel::project::CompositionAsset::Create(
            L"Shot", oxel::project::AudioVideoSettings::Preset_None, 10);
        composition->Settings().SetWidth(image.width());
        composition->Settings().SetHeight(image.height());
        composition->Settings().SetFrameRate(25);
        project->Assets().AddAsset(composition);
        const QString path = folder.filePath(QString::fromStdString(name));
        EXPECT_TRUE(image.save(path, "PNG"));
        auto asset = oxel::project::ImageAsset::Create(path.toStdWString());
        project->Assets().AddAsset(asset);
        auto layer = oxel::project::AssetLayer::Create(asset);
        layer->SetParentComposition(composition);
        layer->SetStartFrame(0);
        layer->SetEndFrame(10);
        composition->InsertLayer(0, layer);
        return composition;
    }

    // Two noise pictures of width x height, the upper's opacity keyed from 0 to 100 % over frames 0
    // to 9, and with `top` a small picture drawn over both.
    oxel::project::CompositionAssetPtr Dissolve(int width, int height, bool top) {
        const auto composition = Shot(Noise(width, height, 3), "lower.png");
        const auto add = [&](const QImage& image, const char* name) {
            const QString path = folder.filePath(name);
            EXPECT_TRUE(image.save(path, "PNG"));
            auto asset = oxel::project::ImageAsset::Create(path.toStdWString());
            project->Assets().AddAsset(asset);
            auto layer = oxel::project::AssetLayer::Create(asset);
            layer->SetParentComposition(composition);
            layer->SetStartFrame(0);
            layer->SetEndFrame(10);
            composition->InsertLayer(0, layer);
            return layer;
        };
        const auto upper = add(Noise(width, height, 4), "upper.png");
        upper->Animation().AddKeyFrame("opacity", oxel::project::KeyFrame(0, 0.0f));
        upper->Animation().AddKeyFrame("opacity", oxel::project::KeyFrame(9 * 1000 / 25, 100.0f));
        if (top)
            add(Noise(std::max(width / 3, 1), std::max(height / 3, 1), 5), "top.png");
        return composition;
    }

    static QImage Noise(int width, int height, unsigned seed) {
        QImage noise(width, height, QImage::Format_RGB888);
        std::mt19937 random(seed);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                noise.setPixelColor(x, y,
                                    QColor(int(random() & 255), int(random() & 255), int(random() & 255)));
        return noise;
    }

    QTemporaryDir folder;
    glcontext::ContextHandle own;
    std::shared_ptr<oxel::project::Project> project;
    GlaroPtr engine;
};

YuvPlanes FormatFor(int height) {
    const codec::ColourTreatment colours = encode::InputPicture::Colours(height);
    return YuvPlanes{colours.matrix == AVCOL_SPC_BT709 ? YuvPlanes::BT709 : YuvPlanes::BT601,
                     colours.fullRange};
}

TEST_F(YuvPlanesTest, ThePlanesOfTheLastPassAreTheCpuConvertersWithinOneCodeValue) {
    struct Case {
        int width, height;
        const char* why;
        // Odd sizes: the writers take none and the CPU converter refuses an odd height; the luma
        // of each pixel is then held against the matrix's own formula.
        bool even;
    };
    const Case cases[] = {
        {1920, 1080, "1080 lines: BT.709", true},
        {1278, 720, "720 lines, the first of BT.709; a chroma row of 639, not a whole texel", true},
        {720, 576, "576 lines: BT.601", true},
        {1280, 718, "two lines short of 720: BT.601", true},
        {18, 8, "a few pixels", true},
        {1279, 719, "odd width and height", false},
        {1, 1, "one pixel", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + c.why);
        const auto shot = Shot(KnownColours(c.width, c.height), "bars.png");
        const YuvPlanes format = FormatFor(c.height);
        engine->BeginExport();
        std::vector<std::uint8_t> bgr(std::size_t(c.width) * c.height * 3);
        engine->RenderFrame(shot, 0, oxel::project::BPC_8BitInteger, kstw::media::BGR, ScaleFit, AspectSquare,
                            c.width, c.height, static_cast<std::uint32_t>(bgr.size()), bgr.data());
        const std::uint32_t size = Glaro::PlanesBufferSize(c.width, c.height);
        ASSERT_EQ(size, std::uint32_t(c.width * c.height + 2 * ((c.width + 1) / 2) * ((c.height + 1) / 2)));
        std::vector<std::uint8_t> tight(size + 2, 0xEE);
        FrameReadBack ring(1);
        engine->StartRenderFrame(shot, 0, ScaleFit, AspectSquare, c.width, c.height, format, ring);
        engine->FinishRenderFrame(ring, size, tight.data());
        engine->ReleaseReadBack(ring);
        engine->EndExport();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(tight[size], 0xEE) << "written past the planes";

        const Planes gpu = Split(tight, c.width, c.height);
        int largest = 0;
        if (!c.even) {
            const bool bt709 = format.matrix == YuvPlanes::BT709;
            const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114;
            std::vector<std::uint8_t> luma;
            for (std::size_t p = 0; p < bgr.size(); p += 3)
                luma.push_back(static_cast<std::uint8_t>(std::lround(
                    16.0 + 219.0 / 255.0 * (kr * bgr[p + 2] + (1.0 - kr - kb) * bgr[p + 1] + kb * bgr[p]))));
            const std::string where = Compare(gpu.y, luma, c.width, largest);
            EXPECT_LE(largest, 1) << "Y " << where;
            continue;
        }
        ExpectWithinOneCodeValue(gpu, ConvertOnCpu(bgr, c.width, c.height), c.width);
    }
}

// The pass's own sums, in double, on the frame read back packed: Y of each pixel, and U and V of
// each chroma sample from its pixel pair in the rows 2y - 1 to 2y + 2 weighted 1, 3, 3, 1, the
// picture's edges repeated.
Planes PassOnCpu(const std::vector<std::uint8_t>& bgr, int width, int height, const YuvPlanes& format) {
    const lib::YuvRows rows = lib::RowsOf(format);
    const auto pixel = [&](int x, int y, int channel) {
        const std::size_t at = (std::size_t(std::clamp(y, 0, height - 1)) * std::size_t(width) +
                                std::size_t(std::min(x, width - 1))) *
                               3;
        return double(bgr[at + std::size_t(2 - channel)]) / 255.0;
    };
    const auto code = [](const float row[4], const double rgb[3]) {
        const double value = row[0] * rgb[0] + row[1] * rgb[1] + row[2] * rgb[2] + row[3];
        return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
    };
    Planes planes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double rgb[3] = {pixel(x, y, 0), pixel(x, y, 1), pixel(x, y, 2)};
            planes.y.push_back(code(rows.luma, rgb));
        }
    for (int cy = 0; cy < (height + 1) / 2; ++cy)
        for (int cx = 0; cx < (width + 1) / 2; ++cx) {
            double rgb[3];
            for (int c = 0; c < 3; ++c) {
                const int x = 2 * cx, y = 2 * cy;
                rgb[c] = (pixel(x, y - 1, c) + pixel(x + 1, y - 1, c) + pixel(x, y + 2, c) +
                          pixel(x + 1, y + 2, c) +
                          3.0 * (pixel(x, y, c) + pixel(x + 1, y, c) + pixel(x, y + 1, c) +
                                 pixel(x + 1, y + 1, c))) /
                         16.0;
            }
            planes.u.push_back(code(rows.blue, rgb));
            planes.v.push_back(code(rows.red, rgb));
        }
    return planes;
}

TEST_F(YuvPlanesTest, AFramesOwnRowsGiveThePlanesOfItsCopyAndEveryRowIsThePasssFilter) {
    struct Case {
        int width, height;
        const char* why;
    };
    const Case cases[] = {
        {1920, 1080, "the export's size: chroma rows of 480 texels, a whole target row each"},
        {1279, 719, "odd width and height: the last chroma row and column of one pixel"},
        {21, 7, "a chroma row of 11 samples wrapping across the target's rows of 6 texels"},
        {6, 3, "one luma texel a row"},
        {1, 1, "one pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + c.why);
        QImage noise(c.width, c.height, QImage::Format_RGB888);
        std::mt19937 random(11);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                noise.setPixelColor(x, y,
                                    QColor(int(random() & 255), int(random() & 255), int(random() & 255)));
        const auto shot = Shot(noise, "noise.png");
        lib::RenderSettings& settings = *GlaroTestAccess::TheRenderer(*engine).renderSettings;
        const std::uint32_t size = Glaro::PlanesBufferSize(c.width, c.height);
        const YuvPlanes limited{YuvPlanes::BT709, false};
        const YuvPlanes full{YuvPlanes::BT709, true};
        engine->BeginExport();
        std::vector<std::uint8_t> bgr(std::size_t(c.width) * c.height * 3);
        engine->RenderFrame(shot, 0, oxel::project::BPC_8BitInteger, kstw::media::BGR, ScaleFit, AspectSquare,
                            c.width, c.height, static_cast<std::uint32_t>(bgr.size()), bgr.data());
        // Each frame of one ring first fills the pass's target with the full range's codes, so that a
        // row the limited range's draws miss keeps codes of the other range.
        FrameReadBack ring(1);
        const auto planes = [&](bool inPlace) {
            settings.readFramesInPlace = inPlace;
            std::vector<std::uint8_t> tight(size + 2, 0xEE);
            engine->StartRenderFrame(shot, 0, ScaleFit, AspectSquare, c.width, c.height, full, ring);
            engine->FinishRenderFrame(ring, size, tight.data());
            const std::uint64_t before = GlaroTestAccess::TheRenderer(*engine).framesReadInPlace;
            engine->StartRenderFrame(shot, 0, ScaleFit, AspectSquare, c.width, c.height, limited, ring);
            engine->FinishRenderFrame(ring, size, tight.data());
            EXPECT_EQ(GlaroTestAccess::TheRenderer(*engine).framesReadInPlace - before, inPlace ? 1u : 0u);
            settings.readFramesInPlace = true;
            EXPECT_EQ(tight[size], 0xEE) << "written past the planes";
            return tight;
        };
        const std::vector<std::uint8_t> copied = planes(false);
        const std::vector<std::uint8_t> own = planes(true);
        engine->ReleaseReadBack(ring);
        engine->EndExport();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(own, copied);

        ExpectWithinOneCodeValue(Split(own, c.width, c.height), PassOnCpu(bgr, c.width, c.height, limited),
                                 c.width);
    }
}

TEST_F(YuvPlanesTest, PipelinedFramesFinishInOrderAndAShortBufferIsLeftAlone) {
    constexpr int kWidth = 64, kHeight = 36;
    const auto shot = Shot(KnownColours(kWidth, kHeight), "small.png");
    const std::uint32_t size = Glaro::PlanesBufferSize(kWidth, kHeight);
    engine->BeginExport();
    FrameReadBack ring(2);
    const YuvPlanes bt601{YuvPlanes::BT601, false};
    const YuvPlanes full{YuvPlanes::BT601, true};
    std::vector<std::uint8_t> limited(size), fullRange(size), untouched(size, 0xEE);
    engine->StartRenderFrame(shot, 0, ScaleFit, AspectSquare, kWidth, kHeight, bt601, ring);
    engine->StartRenderFrame(shot, 0, ScaleFit, AspectSquare, kWidth, kHeight, full, ring);
    EXPECT_THROW(engine->StartRenderFrame(shot, 0, ScaleFit, AspectSquare, kWidth, kHeight, bt601, ring),
                 std::logic_error);
    engine->FinishRenderFrame(ring, size, limited.data());
    engine->FinishRenderFrame(ring, size, fullRange.data());
    engine->StartRenderFrame(shot, 0, ScaleFit, AspectSquare, kWidth, kHeight, bt601, ring);
    engine->FinishRenderFrame(ring, size - 1, untouched.data());
    engine->ReleaseReadBack(ring);
    engine->EndExport();
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(size, 0xEE));
    // The white bar's luma: 235 in limited range, 255 in full range; black's 16 and 0.
    EXPECT_EQ(limited[0], 235);
    EXPECT_EQ(fullRange[0], 255);
    EXPECT_EQ(limited[kWidth - 1], 16);
    EXPECT_EQ(fullRange[kWidth - 1], 0);
}

// The pass fetches an 8-bit frame's rows from their copy, four pixels a texel, in the byte order the
// frame is stored in, and a float frame from its own texture: the same pixels give the same planes
// every way, the short last texel of a row and the rows read bottom up included.
TEST_F(YuvPlanesTest, AnEightBitFrameAndAFloatFrameOfTheSamePixelsGiveTheSamePlanes) {
    struct Case {
        int width, height;
        bool rowsReversed;
    };
    const Case cases[] = {{21, 7, false}, {22, 9, true}, {1, 1, false}, {64, 36, true}};
    lib::YuvPlanesPass pass;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                     (c.rowsReversed ? ", bottom up" : ""));
        std::mt19937 random(5);
        std::vector<std::uint8_t> bytes(std::size_t(c.width) * c.height * 4);
        for (std::uint8_t& b : bytes)
            b = std::uint8_t(random() & 255);
        std::vector<float> floats(bytes.size());
        std::transform(bytes.begin(), bytes.end(), floats.begin(), [](std::uint8_t b) { return b / 255.0f; });
        const kcore::gl::KtTexture eightBit(GL_TEXTURE_2D, GL_RGBA8, c.width, c.height, GL_RGBA,
                                            GL_UNSIGNED_BYTE, GL_NEAREST, bytes.data());
        // The same pixels given in BGRA order, which the texture then keeps.
        std::vector<std::uint8_t> swapped(bytes);
        for (std::size_t i = 0; i < swapped.size(); i += 4)
            std::swap(swapped[i], swapped[i + 2]);
        const kcore::gl::KtTexture bgra(GL_TEXTURE_2D, GL_RGBA8, c.width, c.height, GL_BGRA, GL_UNSIGNED_BYTE,
                                        GL_NEAREST, swapped.data());
        const kcore::gl::KtTexture floating(GL_TEXTURE_2D, GL_RGBA32F, c.width, c.height, GL_RGBA, GL_FLOAT,
                                            GL_NEAREST, floats.data());
        const lib::YuvPlanesLayout layout = lib::YuvPlanesLayout::Of(c.width, c.height);
        const auto planesOf = [&](const kcore::gl::KtTexture& source) {
            lib::YuvPlanesTargets targets;
            pass.Draw(source, layout, YuvPlanes{YuvPlanes::BT709, false}, targets, c.rowsReversed);
            std::vector<std::uint8_t> planes(layout.PlaneBytes());
            targets.Read(layout, planes.data());
            return planes;
        };
        const std::vector<std::uint8_t> fromBytes = planesOf(eightBit);
        const std::vector<std::uint8_t> fromFloats = planesOf(floating);
        EXPECT_EQ(planesOf(bgra), fromBytes);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        int largest = 0;
        for (std::size_t i = 0; i < fromBytes.size(); ++i)
            largest = std::max(largest, std::abs(int(fromBytes[i]) - int(fromFloats[i])));
        EXPECT_LE(largest, 1);
        // Not a blank pair: the noise's luma spreads over the range.
        EXPECT_GT(*std::max_element(fromBytes.begin(), fromBytes.begin() + c.width * c.height) -
                      *std::min_element(fromBytes.begin(), fromBytes.begin() + c.width * c.height),
                  c.width * c.height > 1 ? 100 : -1);
    }
}

// The largest difference of two frames' planes, each plane compared on its own.
int LargestPlaneDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                           int height, std::string& where) {
    const Planes first = Split(a, width, height), second = Split(b, width, height);
    int largest = 0, plane = 0;
    where.clear();
    const auto note = [&](const char* name, const std::vector<std::uint8_t>& x,
                          const std::vector<std::uint8_t>& y, int rowWidth) {
        const std::string at = Compare(x, y, rowWidth, plane);
        if (plane > largest) {
            largest = plane;
            where = name + at;
        }
    };
    note("Y ", first.y, second.y, width);
    note("U ", first.u, second.u, (width + 1) / 2);
    note("V ", first.v, second.v, (width + 1) / 2);
    return largest;
}

// A dissolve frame is one pair of full-frame layers: read back as planes in place, its planes are
// mixed from the two pictures (the frame is not drawn), within one code value of the planes of the
// frame drawn and two of the layers drawn one by one; the frame's copy draws the pair first and gives
// the drawn frame's planes code for code. With a layer drawn after the pair, the frame is drawn and
// gives those planes code for code.
TEST_F(YuvPlanesTest, APairFramesPlanesAreMixedFromItsPicturesAndAnythingAfterThePairDrawsIt) {
    struct Case {
        int width, height, frame;
        bool top;
        const char* why;
    };
    const Case cases[] = {
        {1920, 1080, 4, false, "the export's size, the upper half faded in"},
        {2048, 1152, 4, false,
         "past the viewer's size: the stills keep their pixels, so the pass mixes them"},
        {21, 7, 6, false, "a last texel of one pixel and an odd chroma row"},
        {64, 36, 0, false, "the upper fully transparent: the lower alone"},
        {64, 36, 9, false, "the upper opaque: the upper alone"},
        {64, 36, 4, true, "a layer drawn over the pair: the frame is drawn"},
        {21, 7, 6, true, "the same at an odd size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", frame " +
                     std::to_string(c.frame) + ": " + c.why);
        const auto dissolve = Dissolve(c.width, c.height, c.top);
        lib::Renderer& renderer = GlaroTestAccess::TheRenderer(*engine);
        lib::RenderSettings& settings = *renderer.renderSettings;
        const std::uint32_t size = Glaro::PlanesBufferSize(c.width, c.height);
        const YuvPlanes format = FormatFor(c.height);
        engine->BeginExport();
        FrameReadBack ring(1);
        struct Way {
            bool inPlace, mixed, pairPass;
            const char* name;
        };
        const auto planes = [&](const Way& way, std::uint64_t mixes) {
            settings.readFramesInPlace = way.inPlace;
            settings.pairsMixedIntoPlanes = way.mixed;
            settings.oneLayerPairPass = way.pairPass;
            std::vector<std::uint8_t> tight(size, 0xEE);
            const std::uint64_t before = renderer.framesMixedIntoPlanes;
            engine->StartRenderFrame(dissolve, c.frame, ScaleFit, AspectSquare, c.width, c.height, format,
                                     ring);
            engine->FinishRenderFrame(ring, size, tight.data());
            EXPECT_EQ(renderer.framesMixedIntoPlanes - before, mixes) << way.name;
            settings.readFramesInPlace = true;
            settings.pairsMixedIntoPlanes = true;
            settings.oneLayerPairPass = true;
            return tight;
        };
        const std::vector<std::uint8_t> own = planes({true, true, true, "in place"}, c.top ? 0 : 1);
        const std::vector<std::uint8_t> drawn = planes({true, false, true, "in place, drawn"}, 0);
        const std::vector<std::uint8_t> copied = planes({false, true, true, "copied"}, 0);
        const std::vector<std::uint8_t> layered = planes({true, true, false, "layer by layer"}, 0);
        engine->ReleaseReadBack(ring);
        engine->EndExport();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(copied, drawn);
        std::string where;
        if (c.top)
            EXPECT_EQ(own, drawn);
        else
            EXPECT_LE(LargestPlaneDifference(own, drawn, c.width, c.height, where), 1) << where;
        // The layers drawn one by one round the lower's frame and then the blend; the stills' own
        // planes round each side and then their mix: each within a code value of the exact mix.
        EXPECT_LE(LargestPlaneDifference(own, layered, c.width, c.height, where), 2) << where;
        // Not a blank frame: the noise's luma spreads over the range.
        const auto luma = own.begin() + std::ptrdiff_t(c.width) * c.height;
        EXPECT_GT(*std::max_element(own.begin(), luma) - *std::min_element(own.begin(), luma), 100);
    }
}

// A still larger than the viewer's 1920 x 1088 in an export of its own size shows its own pixels, code
// for code, not a copy scaled down to the viewer's size and drawn back up; an export to the viewer's
// size still reads it at that size, and each keeps its own picture.
TEST_F(YuvPlanesTest, AStillPastTheViewersSizeKeepsItsPixelsInAnExportOfItsSize) {
    constexpr int kWidth = 2048, kHeight = 1152;
    const QImage noise = Noise(kWidth, kHeight, 9);
    const auto shot = Shot(noise, "large.png");
    const auto exported = [&] {
        engine->BeginExport();
        std::vector<std::uint8_t> bgr(std::size_t(kWidth) * kHeight * 3);
        engine->RenderFrame(shot, 0, oxel::project::BPC_8BitInteger, kstw::media::BGR, ScaleFit, AspectSquare,
                            kWidth, kHeight, static_cast<std::uint32_t>(bgr.size()), bgr.data());
        engine->EndExport();
        return bgr;
    };
    const auto expectOwnPixels = [&](const std::vector<std::uint8_t>& bgr) {
        int differing = 0;
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* row = noise.constScanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t* out = &bgr[(std::size_t(y) * kWidth + std::size_t(x)) * 3];
                differing += out[0] != row[3 * x + 2] || out[1] != row[3 * x + 1] || out[2] != row[3 * x];
            }
        }
        EXPECT_EQ(differing, 0) << "pixels of " << kWidth * kHeight;
    };
    expectOwnPixels(exported());
    // An export to the viewer's size in between reads the still at that size, under a key of its own:
    // the export of the still's size finds its own picture again.
    engine->BeginExport();
    std::vector<std::uint8_t> small(std::size_t(1920) * 1080 * 3);
    engine->RenderFrame(shot, 0, oxel::project::BPC_8BitInteger, kstw::media::BGR, ScaleFit, AspectSquare,
                        1920, 1080, static_cast<std::uint32_t>(small.size()), small.data());
    engine->EndExport();
    lib::PixelDataPtr data;
    const std::wstring key = lib::ImageCacheKey(folder.filePath("large.png").toStdWString());
    ASSERT_TRUE(lib::GetImageCacheEntry(*GlaroTestAccess::TheRenderer(*engine).pixelDataCache, key, data));
    EXPECT_EQ(data->width, 1920);
    expectOwnPixels(exported());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Asked for as planes only where they are mixed, a pair frame comes back as its mixed planes and a
// frame drawn whole (a layer over the pair) as the packed BGR frame it would have been made from.
TEST_F(YuvPlanesTest, AFrameAskedForAsPlanesOnlyWhereMixedComesPackedWhenItIsDrawn) {
    constexpr int kWidth = 64, kHeight = 36;
    for (const bool top : {false, true}) {
        SCOPED_TRACE(top ? "a layer over the pair" : "the pair alone");
        const auto dissolve = Dissolve(kWidth, kHeight, top);
        YuvPlanes format = FormatFor(kHeight);
        const std::uint32_t packed = Glaro::FrameBufferSize(kWidth, kHeight, kstw::media::BGR);
        engine->BeginExport();
        FrameReadBack ring(1);
        const auto read = [&](bool onlyWhereMixed, bool& planes) {
            format.onlyWhereMixed = onlyWhereMixed;
            std::vector<std::uint8_t> out(packed, 0xEE);
            engine->StartRenderFrame(dissolve, 4, ScaleFit, AspectSquare, kWidth, kHeight, format, ring);
            planes = engine->FinishRenderFrame(ring, packed, out.data());
            return out;
        };
        bool planes = false, always = false;
        const std::vector<std::uint8_t> chosen = read(true, planes);
        const std::vector<std::uint8_t> asPlanes = read(false, always);
        std::vector<std::uint8_t> bgr(packed);
        engine->RenderFrame(dissolve, 4, oxel::project::BPC_8BitInteger, kstw::media::BGR, ScaleFit,
                            AspectSquare, kWidth, kHeight, packed, bgr.data());
        engine->ReleaseReadBack(ring);
        engine->EndExport();
        EXPECT_TRUE(always);
        EXPECT_EQ(planes, !top);
        EXPECT_EQ(chosen, top ? bgr : asPlanes);
    }
}

// The pair's draw owes the frame's texture the clear of the margin around its used area (bilinear
// reads of a scaled copy take it). A frame whose pair is mixed into planes is never drawn, and its
// texture's margin is left as it was: nothing reads it. A frame whose pair is drawn after all (a
// copy of it read back) has its margin cleared before the pair is drawn.
TEST_F(YuvPlanesTest, APairMixedIntoPlanesLeavesTheMarginAndAPairDrawnLaterClearsIt) {
    constexpr int kWidth = 64, kHeight = 36;
    const auto dissolve = Dissolve(kWidth, kHeight, false);
    lib::Renderer& renderer = GlaroTestAccess::TheRenderer(*engine);
    lib::RenderSettings& settings = *renderer.renderSettings;
    const std::uint32_t size = Glaro::PlanesBufferSize(kWidth, kHeight);
    const YuvPlanes format = FormatFor(kHeight);
    std::vector<std::uint8_t> planes(size);
    engine->BeginExport();
    FrameReadBack ring(1);
    const auto frame = [&] {
        engine->StartRenderFrame(dissolve, 4, ScaleFit, AspectSquare, kWidth, kHeight, format, ring);
        engine->FinishRenderFrame(ring, size, planes.data());
    };
    frame();
    ASSERT_TRUE(renderer.pingPong);
    const lib::PingPong& pingPong = *renderer.pingPong;
    const kcore::gl::KtTexturePtr textures[2] = {pingPong.CanvasA()->Texture(), pingPong.Target()->Texture()};
    const std::uint8_t opaque[4] = {200, 100, 50, 255};
    // Each texture's texel just right of the used area's bottom-left row, and above its top-left one:
    // both in the margin.
    const auto marginTexels = [&](const kcore::gl::KtTexture& texture) {
        std::vector<std::uint8_t> texels(std::size_t(texture.Width()) * std::size_t(texture.Height()) * 4);
        glBindTexture(GL_TEXTURE_2D, texture.Id());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        const std::size_t right = std::size_t(kWidth) * 4;
        const std::size_t above = std::size_t(kHeight) * std::size_t(texture.Width()) * 4;
        return std::vector<std::uint8_t>{texels[right + 3], texels[above + 3]};
    };
    struct Case {
        bool inPlace;
        std::uint64_t mixes;
        int canvasesCleared;
        const char* why;
    };
    const Case cases[] = {
        {true, 1, 0, "mixed into planes: the frame is never drawn"},
        {false, 0, 1, "copied: the pair is drawn into the frame's texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (const kcore::gl::KtTexturePtr& texture : textures) {
            ASSERT_GT(texture->Width(), kWidth + 1);
            ASSERT_GT(texture->Height(), kHeight + 1);
            glClearTexImage(texture->Id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, opaque);
        }
        settings.readFramesInPlace = c.inPlace;
        const std::uint64_t before = renderer.framesMixedIntoPlanes;
        frame();
        settings.readFramesInPlace = true;
        EXPECT_EQ(renderer.framesMixedIntoPlanes - before, c.mixes);
        int cleared = 0;
        for (const kcore::gl::KtTexturePtr& texture : textures)
            cleared += marginTexels(*texture) == std::vector<std::uint8_t>{0, 0} ? 1 : 0;
        EXPECT_EQ(cleared, c.canvasesCleared);
    }
    engine->ReleaseReadBack(ring);
    engine->EndExport();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A mix's pictures are copied in the byte order each is stored in: the same pixels held in RGBA or
// in BGRA order, on either side of a pair, alone, or mixed by the pair's own function, give the
// planes of the pictures held in RGBA order, code for code.
TEST_F(YuvPlanesTest, AMixsPicturesInEitherByteOrderGiveTheSamePlanes) {
    constexpr int kWidth = 22, kHeight = 9;
    const auto texture = [&](unsigned seed, bool bgra) {
        const QImage noise = Noise(kWidth, kHeight, seed).convertToFormat(QImage::Format_RGBA8888);
        std::vector<std::uint8_t> bytes(noise.constBits(), noise.constBits() + kWidth * kHeight * 4);
        if (bgra)
            for (std::size_t i = 0; i < bytes.size(); i += 4)
                std::swap(bytes[i], bytes[i + 2]);
        return std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA8, kWidth, kHeight,
                                                      bgra ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST,
                                                      bytes.data());
    };
    const kcore::gl::KtTexturePtr lower[2] = {texture(1, false), texture(1, true)};
    const kcore::gl::KtTexturePtr upper[2] = {texture(2, false), texture(2, true)};
    const YuvPlanes format = FormatFor(kHeight);
    const lib::YuvPlanesLayout layout = lib::YuvPlanesLayout::Of(kWidth, kHeight);
    lib::YuvPlanesPass pass;
    const auto planes = [&](bool lowerBgra, bool upperBgra, int kind) {
        lib::YuvPairMix mix;
        mix.lower = lower[lowerBgra].get();
        if (kind != 1)
            mix.upper = upper[upperBgra].get();
        mix.mixed = kind == 2;
        // Each channel weighed otherwise, so that a side read in the wrong order shows.
        mix.environments =
            kind == 2 ? "vec4 PairMix(vec4 lower, vec4 upper, vec2 position) {\n"
                        "    return vec4(mix(lower.rgb * vec3(1.0, 0.5, 0.25), upper.rgb, 0.25), 1.0);\n}\n"
                      : "vec4 LowerEnvironment(vec4 texel, vec4 tint, vec2 position) {\n"
                        "    return vec4(texel.rgb * vec3(1.0, 0.5, 0.25), 1.0);\n}\n"
                        "vec4 UpperEnvironment(vec4 texel, vec4 tint, vec2 position) {\n"
                        "    return texel * tint.a;\n}\n";
        std::fill_n(mix.upperTint, 4, 0.5f);
        lib::YuvPlanesTargets targets;
        EXPECT_TRUE(pass.DrawMix(mix, layout, format, targets));
        std::vector<std::uint8_t> out(layout.PlaneBytes());
        targets.Read(layout, out.data());
        return out;
    };
    const char* const kinds[] = {"a pair over", "one picture", "a pair by its function"};
    for (int kind = 0; kind < 3; ++kind) {
        const std::vector<std::uint8_t> rgba = planes(false, false, kind);
        for (const auto& [lowerBgra, upperBgra] : {std::pair{true, false}, {false, true}, {true, true}}) {
            if (kind == 1 && upperBgra)
                continue;
            SCOPED_TRACE(std::string(kinds[kind]) + (lowerBgra ? ", lower BGRA" : "") +
                         (upperBgra ? ", upper BGRA" : ""));
            EXPECT_TRUE(planes(lowerBgra, upperBgra, kind) == rgba);
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A pair's row copies: a still picture's is made once and kept while that texture is mixed at that
// size; a picture that may change, another texture or another size is copied anew. Whatever was kept,
// the planes are a fresh pass's of the pictures as they are now, code for code.
TEST_F(YuvPlanesTest, AStillPicturesRowCopyIsKeptAndEveryOtherPictureIsCopiedAnew) {
    constexpr int kWidth = 64, kHeight = 36;
    const auto texture = [&](unsigned seed) {
        const QImage noise = Noise(kWidth, kHeight, seed).convertToFormat(QImage::Format_RGBA8888);
        return std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA8, kWidth, kHeight, GL_RGBA,
                                                      GL_UNSIGNED_BYTE, GL_NEAREST, noise.constBits());
    };
    const kcore::gl::KtTexturePtr first = texture(1), second = texture(2), third = texture(3);
    const YuvPlanes format = FormatFor(kHeight);
    lib::YuvPlanesPass kept;
    lib::YuvPlanesTargets targets;
    const auto planes = [&](lib::YuvPlanesPass& pass, const lib::YuvPairMix& mix, int width) {
        const lib::YuvPlanesLayout layout = lib::YuvPlanesLayout::Of(width, kHeight);
        EXPECT_TRUE(pass.DrawMix(mix, layout, format, targets));
        std::vector<std::uint8_t> out(layout.PlaneBytes());
        targets.Read(layout, out.data());
        return out;
    };
    struct Step {
        kcore::gl::KtTexturePtr lower, upper;
        bool lowerStill, upperStill;
        unsigned repaintUpper; // new texels for the upper before the step (0: none)
        int width;
        std::uint64_t copies;
        const char* why;
    };
    const Step steps[] = {
        {first, second, true, true, 0, kWidth, 2, "both still: copied once"},
        {first, second, true, true, 0, kWidth, 0, "the same again: both kept"},
        {first, second, true, false, 4, kWidth, 1, "the upper repainted and not still: copied anew"},
        {first, second, true, false, 0, kWidth, 1, "a picture that may change is copied every frame"},
        {first, third, true, true, 0, kWidth, 1, "another upper texture"},
        {third, first, true, true, 0, kWidth, 2, "the two exchanged: each slot holds another texture"},
        {third, first, true, true, 0, kWidth - 8, 2, "a narrower frame of the same pictures"},
        {third, first, false, true, 0, kWidth - 8, 1, "the lower no longer said to be still"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        if (step.repaintUpper != 0) {
            const QImage noise =
                Noise(kWidth, kHeight, step.repaintUpper).convertToFormat(QImage::Format_RGBA8888);
            glBindTexture(GL_TEXTURE_2D, step.upper->Id());
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                            noise.constBits());
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        lib::YuvPairMix mix;
        mix.lower = step.lower.get();
        mix.upper = step.upper.get();
        mix.environments = "vec4 LowerEnvironment(vec4 texel, vec4 tint, vec2 position) { return texel; }\n"
                           "vec4 UpperEnvironment(vec4 texel, vec4 tint, vec2 position) {\n"
                           "    return texel * tint.a;\n}\n";
        std::fill_n(mix.upperTint, 4, 0.5f);
        if (step.lowerStill)
            mix.stillLower = step.lower;
        if (step.upperStill)
            mix.stillUpper = step.upper;
        const std::uint64_t before = kept.RowCopies();
        const std::vector<std::uint8_t> own = planes(kept, mix, step.width);
        EXPECT_EQ(kept.RowCopies() - before, step.copies);
        lib::YuvPlanesPass fresh;
        EXPECT_EQ(own, planes(fresh, mix, step.width));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A pair of opaque stills that its environments only scale is mixed from each still's planes, made
// once: within one code value of the pictures converted at every frame, however the scales stand. A
// still with one pixel not opaque, or a side its environment does more to, is converted at every
// frame as before, code for code.
TEST_F(YuvPlanesTest, APairOfOpaqueStillsIsMixedFromTheirOwnPlanesAndAnyOtherPairAsBefore) {
    constexpr int kWidth = 37, kHeight = 22;
    const auto texture = [&](unsigned seed, bool holed) {
        QImage noise = Noise(kWidth, kHeight, seed).convertToFormat(QImage::Format_RGBA8888);
        if (holed)
            noise.setPixelColor(kWidth - 1, kHeight / 2, QColor(90, 40, 20, 128));
        return std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA8, kWidth, kHeight, GL_RGBA,
                                                      GL_UNSIGNED_BYTE, GL_NEAREST, noise.constBits());
    };
    const kcore::gl::KtTexturePtr lower = texture(1, false), upper = texture(2, false),
                                  holed = texture(3, true);
    const YuvPlanes format = FormatFor(kHeight);
    const lib::YuvPlanesLayout layout = lib::YuvPlanesLayout::Of(kWidth, kHeight);
    lib::YuvPlanesPass pass, reference;
    const auto planes = [&](lib::YuvPlanesPass& on, const kcore::gl::KtTexturePtr& top, float lowerAlpha,
                            float upperAlpha, bool upperScaled, bool still) {
        lib::YuvPairMix mix;
        mix.lower = lower.get();
        mix.upper = top.get();
        mix.environments =
            "vec4 LowerEnvironment(vec4 texel, vec4 tint, vec2 position) { return texel * tint.a; }\n"
            "vec4 UpperEnvironment(vec4 texel, vec4 tint, vec2 position) { return texel * tint.a; }\n";
        mix.lowerTint[3] = lowerAlpha;
        mix.upperTint[3] = upperAlpha;
        if (still) {
            mix.stillLower = lower;
            mix.stillUpper = top;
            mix.lowerScale = lowerAlpha;
            mix.upperScale = upperScaled ? upperAlpha : -1.0f;
        }
        lib::YuvPlanesTargets targets;
        EXPECT_TRUE(on.DrawMix(mix, layout, format, targets));
        std::vector<std::uint8_t> out(layout.PlaneBytes());
        targets.Read(layout, out.data());
        return out;
    };
    struct Case {
        const kcore::gl::KtTexturePtr& top;
        float lowerAlpha, upperAlpha;
        bool upperScaled;
        std::uint64_t stillMixes, rowCopies;
        const char* why;
    };
    const Case cases[] = {
        {upper, 1.0f, 0.3f, true, 1, 2, "the first frame makes both stills' planes"},
        {upper, 1.0f, 0.7f, true, 1, 0, "the next mixes them again"},
        {upper, 0.6f, 0.0f, true, 1, 0, "the lower alone, faded"},
        {upper, 0.5f, 1.0f, true, 1, 0, "the upper alone"},
        {holed, 1.0f, 0.5f, true, 0, 3, "an upper with a pixel not opaque: looked at once, then converted"},
        {holed, 1.0f, 0.5f, true, 0, 0, "and converted at every frame from its kept rows"},
        {upper, 1.0f, 0.5f, false, 0, 1, "an upper its environment does more to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ", alphas " + std::to_string(c.lowerAlpha) + " and " +
                     std::to_string(c.upperAlpha));
        const std::uint64_t mixes = pass.StillMixes(), copies = pass.RowCopies();
        const std::vector<std::uint8_t> own =
            planes(pass, c.top, c.lowerAlpha, c.upperAlpha, c.upperScaled, true);
        EXPECT_EQ(pass.StillMixes() - mixes, c.stillMixes);
        EXPECT_EQ(pass.RowCopies() - copies, c.rowCopies);
        const std::vector<std::uint8_t> converted =
            planes(reference, c.top, c.lowerAlpha, c.upperAlpha, c.upperScaled, false);
        std::string where;
        if (c.stillMixes == 0)
            EXPECT_EQ(own, converted);
        else
            EXPECT_LE(LargestPlaneDifference(own, converted, kWidth, kHeight, where), 1) << where;
        const auto luma = own.begin() + std::ptrdiff_t(kWidth) * kHeight;
        EXPECT_GT(*std::max_element(own.begin(), luma) - *std::min_element(own.begin(), luma), 60);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

int& PackedReads() {
    static int reads = 0;
    return reads;
}
// Counts the reads into a pixel-pack buffer: in a frame mixed into planes, the pictures' row copies.
void GLAPIENTRY CountingReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                   GLenum type, void* pixels) {
    GLint pack = 0;
    glaro::testing::RealGl().GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
    if (pack != 0)
        ++PackedReads();
    glaro::testing::RealGl().ReadPixels(x, y, width, height, format, type, pixels);
}

// A dissolve of two still images read back as planes copies each picture's rows at its first frame and
// keeps them for the frames after; an image rewritten on disk is copied again. Every frame's planes are
// those a fresh read-back makes, code for code.
TEST_F(YuvPlanesTest, AStillDissolvesPicturesAreCopiedOnceAndAnImageRewrittenOnDiskAgain) {
    constexpr int kWidth = 64, kHeight = 36;
    const auto dissolve = Dissolve(kWidth, kHeight, false);
    const std::uint32_t size = Glaro::PlanesBufferSize(kWidth, kHeight);
    const YuvPlanes format = FormatFor(kHeight);
    engine->BeginExport();
    const auto planes = [&](FrameReadBack& ring, int frame) {
        std::vector<std::uint8_t> out(size, 0xEE);
        engine->StartRenderFrame(dissolve, frame, ScaleFit, AspectSquare, kWidth, kHeight, format, ring);
        engine->FinishRenderFrame(ring, size, out.data());
        return out;
    };
    struct Step {
        int frame;
        unsigned rewriteUpper; // the upper's file written again with this noise first (0: not)
        int copies;
        const char* why;
    };
    const Step steps[] = {
        {2, 0, 2, "the first frame copies both pictures"},
        {5, 0, 0, "another frame of the same pictures: both kept"},
        {8, 0, 0, "and another"},
        {5, 6, 1, "the upper's file rewritten: its new picture is copied"},
        {6, 0, 0, "kept again"},
    };
    FrameReadBack kept(1);
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.frame) + ": " + step.why);
        if (step.rewriteUpper != 0) {
            ASSERT_TRUE(Noise(kWidth, kHeight, step.rewriteUpper).save(folder.filePath("upper.png"), "PNG"));
        }
        std::vector<std::uint8_t> own;
        {
            glaro::testing::GlApiPatch patch;
            patch.Table().ReadPixels = CountingReadPixels;
            PackedReads() = 0;
            own = planes(kept, step.frame);
        }
        EXPECT_EQ(PackedReads(), step.copies);
        FrameReadBack fresh(1);
        EXPECT_EQ(own, planes(fresh, step.frame));
        engine->ReleaseReadBack(fresh);
    }
    engine->ReleaseReadBack(kept);
    engine->EndExport();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A movie clip of an export enters as its decoder's planes where they are 8-bit 4:2:0 (or 4:2:2)
// and as packed rows otherwise, read in step by the one engine or through reads shared by several:
// the frame's planes are those its packed rows give within one code value, for the matrices and
// ranges a reader meets, a width of no whole chroma texel (rows the decoder pads past the picture),
// and a clip of more bits a sample, which stays packed.
TEST_F(YuvPlanesTest, AnExportsClipEnteringAsPlanesGivesThePlanesOfItsPackedRows) {
    const struct Case {
        const char* name;
        int width, height;
        std::vector<std::string> encoding;
        bool planes;
    } cases[] = {
        {"BT.709, limited range", 1280, 720, {"-pix_fmt", "yuv420p"}, true},
        {"BT.601, limited range", 640, 480, {"-pix_fmt", "yuv420p", "-colorspace", "smpte170m"}, true},
        {"full range", 640, 480, {"-pix_fmt", "yuv420p", "-color_range", "pc"}, true},
        {"odd chroma width, padded rows", 638, 358, {"-pix_fmt", "yuv420p"}, true},
        {"4:2:2 chroma", 320, 240, {"-pix_fmt", "yuv422p"}, true},
        {"ten bits a sample: packed", 320, 240, {"-pix_fmt", "yuv420p10le"}, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("clip%1.mp4").arg(index++));
        std::vector<std::string> args = {
            "-f",   "lavfi",
            "-i",   "testsrc2=s=" + std::to_string(c.width) + "x" + std::to_string(c.height) + ":r=25:d=0.2",
            "-c:v", "libx264"};
        args.insert(args.end(), c.encoding.begin(), c.encoding.end());
        args.push_back(path.toStdString());
        std::string errors;
        ASSERT_TRUE(mediatest::RunFfmpegTool(args, &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
        project = std::make_shared<oxel::project::Project>();
        engine = enginetest::NewEngine(project);
        const oxel::project::MediaAssetPtr media = project->Media().CreateMediaAsset(path.toStdWString());
        ASSERT_EQ(media->MediaFileStatus(), 0);
        project->Assets().AddAsset(media);
        auto composition = oxel::project::CompositionAsset::Create(
            L"Shot", oxel::project::AudioVideoSettings::Preset_None, 5);
        composition->Settings().SetWidth(c.width);
        composition->Settings().SetHeight(c.height);
        composition->Settings().SetFrameRate(25);
        project->Assets().AddAsset(composition);
        auto layer = oxel::project::AssetLayer::Create(media);
        layer->SetParentComposition(composition);
        layer->SetStartFrame(0);
        layer->SetEndFrame(5);
        composition->InsertLayer(0, layer);

        lib::Renderer& renderer = GlaroTestAccess::TheRenderer(*engine);
        lib::RenderSettings& settings = *renderer.renderSettings;
        YuvPlanes format = FormatFor(c.height);
        format.onlyWhereMixed = false;
        const std::uint32_t size = Glaro::PlanesBufferSize(c.width, c.height);
        const auto exported = [&](bool planesIn, bool shared) {
            settings.exportPlaneVideoFrames = planesIn;
            if (shared)
                engine->ShareSourceReads(std::make_shared<SharedSourceReads>(1, 2));
            engine->BeginExport();
            FrameReadBack ring(1);
            std::vector<std::uint8_t> out(size, 0xEE);
            engine->StartRenderFrame(composition, 2, ScaleFit, AspectSquare, c.width, c.height, format, ring);
            EXPECT_TRUE(engine->FinishRenderFrame(ring, size, out.data()));
            engine->ReleaseReadBack(ring);
            engine->EndExport();
            engine->ShareSourceReads(nullptr);
            return out;
        };
        const std::vector<std::uint8_t> packed = exported(false, false);
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(shared ? "reads shared by several engines" : "read in step");
            const std::uint64_t before = renderer.videoFramesFromPlanes;
            const std::vector<std::uint8_t> planes = exported(true, shared);
            EXPECT_EQ(renderer.videoFramesFromPlanes - before, c.planes ? 1u : 0u);
            int largest = 0;
            for (std::size_t i = 0; i < planes.size(); ++i)
                largest = std::max(largest, std::abs(int(planes[i]) - int(packed[i])));
            EXPECT_LE(largest, 1) << "the largest difference of the planes, in code values";
        }
        const std::uint64_t before = renderer.videoFramesFromPlanes;
        exported(false, true);
        EXPECT_EQ(renderer.videoFramesFromPlanes, before) << "packed asked for, planes came";
        engine.reset();
    }
}

} // namespace

// The box blur component: the choice of method, the growth it asks for, constant images staying
// constant up to the borders, and both methods against a CPU emulation of their passes (nearest
// samples at the points the stages compute).

#include <framework/BoxBlur.h>
#include <framework/GlslSources.h>
#include <plugintest/BoxModel.h>
#include <plugintest/FakeHost.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace oxel::plugintest;
namespace fw = oxel::framework;

namespace {

TEST(BoxBlurChoice, TheRadiusIsComparedWithTheSummedAreaPassCount) {
    fw::BoxBlur blur;
    blur.workWidth = 1920;
    blur.workHeight = 1080;
    blur.radius = 24.0f;
    EXPECT_FALSE(fw::UsesSummedArea(blur));
    blur.radius = 24.5f;
    EXPECT_TRUE(fw::UsesSummedArea(blur));
}

TEST(BoxBlurChoice, GrowthIsTwiceTheTruncatedRadiusAndZeroIsNotWritten) {
    int l = -1, r = -1, t = -1, b = -1;
    fw::BlurGrowth(5.9f, &l, &r, &t, &b, 2.0f);
    EXPECT_EQ((std::array<int, 4>{l, r, t, b}), (std::array<int, 4>{4, 4, 10, 10}));
    l = r = t = b = -1;
    fw::BlurGrowth(0.4f, &l, &r, &t, &b, 1.0f);
    EXPECT_EQ((std::array<int, 4>{l, r, t, b}), (std::array<int, 4>{-1, -1, -1, -1}));
}

// A blur run over a source into two working targets of the given used size.
struct BlurRun {
    Target host;
    Texture source;
    Texture a, b;
    tagOxelTexture src, ta, tb;
    fw::PingPongState state;
    fw::EffectData data;
    fw::Quad quad;

    BlurRun(const Pixels& pixels, int workW, int workH, std::int32_t format)
        : host(workW, workH), source(pixels), a(workW, workH, Rgba{0, 0, 0, 0}, format),
          b(workW, workH, Rgba{0, 0, 0, 0}, format), src(source.Record()), ta(a.Record()), tb(b.Record()) {
        fw::BuildBlurPrograms(data, false);
        fw::EnsurePingPongCopyProgram(data, false);
        host.Bind();
    }
    ImageRGBAF Run(fw::BoxBlur blur, float frameW, float frameH) {
        blur.frameWidth = frameW;
        blur.frameHeight = frameH;
        blur.workWidth = float(ta.width);
        blur.workHeight = float(ta.height);
        fw::MakeFullFrameQuad(quad, src, frameW, frameH);
        fw::BeginPingPong(state, &src, &ta, &tb);
        fw::BlurByBoxes(state, data, quad, blur);
        data.UnbindProgram();
        const auto clip = OrthoClip(frameW, frameH), eye = IdentityMatrix();
        fw::FinishPingPong(data, state, clip.data(), eye.data(), quad);
        fw::UnbindTextureUnit(0);
        return ReadUsedArea(tb);
    }
};

class BoxBlurGl : public ::glaro::testing::GlTest {};

TEST_F(BoxBlurGl, AConstantImageStaysConstantUpToItsBordersWithBothMethods) {
    const Rgba colour = {0.2f, 0.5f, 0.8f, 1.0f};
    for (float radius : {3.0f, 40.0f}) {
        BlurRun run(Pixels(64, 64, colour), 64, 64, 0x881A);
        fw::BoxBlur blur;
        blur.radius = radius;
        EXPECT_EQ(fw::UsesSummedArea({.radius = radius, .workWidth = 64, .workHeight = 64}), radius > 16.0f);
        EXPECT_TRUE(ImageNear(run.Run(blur, 64, 64), Filled(64, 64, colour), kByteTolerance,
                              "blur-constant-" + std::to_string(int(radius))));
    }
}

TEST_F(BoxBlurGl, RadiusZeroGivesTheInputBack) {
    Pixels pixels(12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            pixels.Set(x, y, {x / 11.0f, y / 8.0f, 0.25f, 1.0f});
    BlurRun run(pixels, 12, 9, GL_RGBA32F);
    ImageRGBAF expected(12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            SetPixel(expected, x, y, {x / 11.0f, y / 8.0f, 0.25f, 1.0f});
    EXPECT_TRUE(ImageNear(run.Run(fw::BoxBlur{}, 12, 9), expected, 1e-5f, "blur-radius-0"));
}

// The direct method on a half-size render: the radius is scaled to the working targets, every
// pass averages 2 ceil(r) + 1 texels and ignores those outside.
TEST_F(BoxBlurGl, TheDirectMethodAveragesTheBoxAtTheWorkingSize) {
    constexpr int FW = 16, FH = 8, TW = 8, TH = 4;
    // Each working texel reads the boundary of a 2 x 2 block of the source: the blocks are uniform.
    std::vector<Rgba> image(TW * TH, Rgba{0, 0, 0, 0});
    image[1 * TW + 3] = {1, 1, 1, 1};
    image[3 * TW + 7] = {0.5f, 0, 0, 0.5f};
    Pixels pixels(FW, FH);
    for (int y = 0; y < FH; ++y)
        for (int x = 0; x < FW; ++x)
            pixels.Set(x, y, image[(y / 2) * TW + x / 2]);
    BlurRun run(pixels, TW, TH, GL_RGBA32F);
    fw::BoxBlur blur;
    blur.radius = 4.0f; // two working texels each way
    const ImageRGBAF actual = run.Run(blur, FW, FH);

    for (int i = 0; i < 4; ++i) {
        const bool vertical = i % 2 == 0;
        std::vector<Rgba> next(TW * TH);
        for (int y = 0; y < TH; ++y)
            for (int x = 0; x < TW; ++x) {
                Rgba sum{};
                int count = 0;
                for (int d = -2; d <= 2; ++d) {
                    const int sx = vertical ? x : x + d, sy = vertical ? y + d : y;
                    if (sx < 0 || sy < 0 || sx >= TW || sy >= TH)
                        continue;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += image[sy * TW + sx][c];
                    ++count;
                }
                for (int c = 0; c < 4; ++c)
                    next[y * TW + x][c] = sum[c] / float(count);
            }
        image = next;
    }
    ImageRGBAF expected(TW, TH);
    for (int y = 0; y < TH; ++y)
        for (int x = 0; x < TW; ++x)
            SetPixel(expected, x, y, image[y * TW + x]);
    EXPECT_TRUE(ImageNear(actual, expected, 1e-5f, "blur-direct"));
}

// At full size with a whole radius the direct passes read two taps a fetch: every box stays the exact
// mean of its texels, at the borders (odd and even counts of taps inside) as in the middle, whatever
// filter the source has (these textures sample their nearest texel) and whatever lies past its used
// area (the fixtures' pad colour).
TEST_F(BoxBlurGl, TheDirectMethodKeepsEveryBoxExactWhenItPairsItsTaps) {
    constexpr int W = 13, H = 9;
    std::vector<Rgba> image(W * H);
    Pixels pixels(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            image[y * W + x] = {float((x * 7 + y * 3) % 11) / 10.0f, float((x * x + y) % 5) / 4.0f,
                                y % 2 ? 1.0f : 0.0f, float((x + y) % 3) / 2.0f};
            pixels.Set(x, y, image[y * W + x]);
        }
    const struct {
        int radius;
        bool clamp;
        int iterations;
    } cases[] = {{1, true, 2}, {2, true, 1}, {5, true, 2}, {3, false, 2}, {6, false, 1}, {10, true, 1}};
    for (const auto& c : cases) {
        BlurRun run(pixels, W, H, GL_RGBA32F);
        fw::BoxBlur blur;
        blur.radius = float(c.radius);
        blur.clampToEdge = c.clamp;
        blur.iterations = c.iterations;
        ASSERT_FALSE(fw::UsesSummedArea({.radius = blur.radius, .workWidth = W, .workHeight = H}));
        const ImageRGBAF actual = run.Run(blur, W, H);
        const std::vector<Rgba> model = DirectBoxes(image, W, H, c.radius, c.clamp, c.iterations);
        ImageRGBAF expected(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                SetPixel(expected, x, y, model[y * W + x]);
        EXPECT_TRUE(ImageNear(actual, expected, 1e-4f,
                              "blur-paired-" + std::to_string(c.radius) + (c.clamp ? "-clamped" : "-open")))
            << "radius " << c.radius << (c.clamp ? " clamped" : " open");
    }
}

// The running sums' cases' source, a pattern of every channel, and the same inside a transparent
// pad of that many texels each way, as the model reads it.
struct PaddedPattern {
    Pixels pixels;
    std::vector<Rgba> image;
    PaddedPattern(int w, int h, int pad)
        : pixels(w, h), image(std::size_t(w + 2 * pad) * std::size_t(h + 2 * pad), Rgba{0, 0, 0, 0}) {
        const int W = w + 2 * pad;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba v = {float((x * 7 + y * 3) % 11) / 10.0f, float((x * x + y) % 5) / 4.0f,
                                y % 2 ? 1.0f : 0.0f, float((x + 2 * y) % 3) / 2.0f};
                pixels.Set(x, y, v);
                image[std::size_t((y + pad) * W + x + pad)] = v;
            }
    }
};

// The running sums over their own split targets, with the sequence run as the Blur module runs it;
// pad grows the frame around the source on every side (the clamp-off growth).
struct RunningSumRun {
    Target host;
    Texture source;
    Texture a, b;
    std::vector<Texture> parts;
    tagOxelTexture src, ta, tb;
    fw::RunningSumTargets targets;
    fw::PingPongState state;
    fw::EffectData data;
    fw::Quad quad;
    int pad;

    RunningSumRun(const Pixels& pixels, int pad, std::int32_t partFormat = GL_RGBA32F)
        : host(pixels.width + 2 * pad, pixels.height + 2 * pad), source(pixels),
          a(pixels.width + 2 * pad, pixels.height + 2 * pad, Rgba{0, 0, 0, 0}),
          b(pixels.width + 2 * pad, pixels.height + 2 * pad, Rgba{0, 0, 0, 0}), src(source.Record()),
          ta(a.Record()), tb(b.Record()), pad(pad) {
        int rowsW = 0, rowsH = 0, columnsW = 0, columnsH = 0;
        fw::RunningSumTargetSizes(ta.width, ta.height, rowsW, rowsH, columnsW, columnsH);
        parts.reserve(2 * fw::kRunningSumLines + 3);
        // Leftovers of an earlier render in the parts must not leak into this one.
        for (int k = 0; k < fw::kRunningSumLines; ++k) {
            parts.emplace_back(rowsW, rowsH, Rgba{9, 9, 9, 9}, partFormat);
            targets.alongRows[k] = parts.back().Record();
            parts.emplace_back(columnsW, columnsH, Rgba{9, 9, 9, 9}, partFormat);
            targets.alongColumns[k] = parts.back().Record();
        }
        parts.emplace_back(rowsW, rowsH, Rgba{9, 9, 9, 9});
        targets.rowBlocks = parts.back().Record();
        parts.emplace_back(columnsW, columnsH, Rgba{9, 9, 9, 9});
        targets.columnBlocks = parts.back().Record();
        // The parts along rows copied side by side, in their format: the passes run rows first.
        parts.emplace_back(fw::kRunningSumLines * rowsW, rowsH, Rgba{9, 9, 9, 9}, partFormat);
        targets.gathered = parts.back().Record();
        fw::BuildBlurPrograms(data, false);
        fw::EnsurePingPongCopyProgram(data, false);
        fw::BuildRunningSumPrograms(data, false, "boxes", "gather");
        host.Bind();
    }
    ImageRGBAF Run(fw::BoxBlur blur) {
        const float frameW = float(ta.width), frameH = float(ta.height);
        blur.frameWidth = blur.workWidth = frameW;
        blur.frameHeight = blur.workHeight = frameH;
        blur.padX = blur.padY = pad;
        fw::MakeFullFrameQuad(quad, src, frameW, frameH);
        fw::BeginPingPong(state, &src, &ta, &tb);
        EXPECT_TRUE(fw::RunsRunningSums(state, quad, blur));
        fw::BlurRunningSums(state, data, quad, blur, targets, "boxes", "gather");
        data.UnbindProgram();
        const auto clip = OrthoClip(frameW, frameH), eye = IdentityMatrix();
        fw::FinishPingPong(data, state, clip.data(), eye.data(), quad);
        fw::UnbindTextureUnit(0);
        return ReadUsedArea(tb);
    }
    // The same blur into an output the frame is drawn on moved by (dx, dy) pixels: gathered straight
    // into it where the copy would read texel for texel, else copied as before (written tells).
    ImageRGBAF RunInto(fw::BoxBlur blur, Target& output, float dx, float dy, bool& written) {
        const float frameW = float(ta.width), frameH = float(ta.height);
        blur.frameWidth = blur.workWidth = frameW;
        blur.frameHeight = blur.workHeight = frameH;
        fw::MakeFullFrameQuad(quad, src, frameW, frameH);
        fw::BeginPingPong(state, &src, &ta, &tb);
        const auto clip = OrthoClip(float(output.Record().width), float(output.Record().height));
        auto eye = IdentityMatrix();
        eye[12] = dx;
        eye[13] = dy;
        fw::RunningSumOutput direct{&output.Record(), clip.data(), eye.data()};
        fw::BlurRunningSums(state, data, quad, blur, targets, "boxes", "gather", &direct);
        written = direct.written;
        if (!written)
            fw::FinishPingPongInto(output.Record(), data, state, clip.data(), eye.data(), quad);
        data.UnbindProgram();
        fw::UnbindTextureUnit(0);
        return output.Read();
    }
};

// kRunningSumLines parts in 8 bits filled with fill, the size of a w x h blur's parts along rows (else
// along columns), their records written into into.
std::vector<Texture> EightBitParts(int w, int h, bool alongRows, Rgba fill, tagOxelTexture* into) {
    int rowsW = 0, rowsH = 0, columnsW = 0, columnsH = 0;
    fw::RunningSumTargetSizes(w, h, rowsW, rowsH, columnsW, columnsH);
    std::vector<Texture> parts;
    parts.reserve(fw::kRunningSumLines);
    for (int k = 0; k < fw::kRunningSumLines; ++k) {
        parts.emplace_back(alongRows ? rowsW : columnsW, alongRows ? rowsH : columnsH, fill, GL_RGBA8);
        into[k] = parts.back().Record();
    }
    return parts;
}

// The running sums' result gathered straight into the render's output lands where the copy would
// have put it, moved with the frame; off the pixel grid the copy filters it as before. The passes
// run rows first: into an 8-bit output the last one, along columns, writes its parts in the output's
// format, each part holding whole rows of the result with the columns in order, and those rows are
// copied into place; off the grid those parts are left alone.
TEST_F(BoxBlurGl, TheRunningSumsGatherIntoTheOutputWhereTheCopyWouldReadTexelForTexel) {
    constexpr int W = 13, H = 9, kRadius = 3, N = fw::kRunningSumLines;
    Pixels pixels(W, H);
    std::vector<Rgba> image(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            image[y * W + x] = {float((x * 7 + y * 3) % 11) / 10.0f, float(y) / float(H - 1), 0.5f, 1.0f};
            pixels.Set(x, y, image[y * W + x]);
        }
    const std::vector<Rgba> model = DirectBoxes(image, W, H, kRadius, true, 2);
    const Rgba untouched{0.25f, 0.25f, 0.25f, 0.25f};
    const struct {
        float dx, dy;
        bool direct, eightBits;
    } cases[] = {{0.0f, 0.0f, true, false}, {4.0f, 3.0f, true, false}, {0.5f, 0.0f, false, false},
                 {0.0f, 0.0f, true, true},  {3.0f, 2.0f, true, true},  {0.5f, 0.0f, false, true}};
    for (const auto& c : cases) {
        RunningSumRun run(pixels, 0);
        std::vector<Texture> last;
        if (c.eightBits)
            last = EightBitParts(W, H, false, untouched, run.targets.lastColumns);
        Target output(W + 6, H + 5, c.eightBits ? GL_RGBA8 : GL_RGBA32F);
        fw::BoxBlur blur;
        blur.radius = float(kRadius);
        bool written = false;
        const ImageRGBAF actual = run.RunInto(blur, output, c.dx, c.dy, written);
        const std::string name = "moved by " + std::to_string(c.dx) + ", " + std::to_string(c.dy) +
                                 (c.eightBits ? " in 8 bits" : "");
        const float tolerance = c.eightBits ? 0.51f / 255.0f : 1e-4f;
        EXPECT_EQ(written, c.direct) << name;
        for (int k = 0; k < int(last.size()); ++k) {
            const ImageRGBAF part = ReadUsedArea(last[k].Record());
            for (int y = k; y < H; y += N)
                for (int x = 0; x < W; ++x)
                    for (int ch = 0; ch < 4; ++ch)
                        ASSERT_NEAR(part.At(x, y / N)[ch], c.direct ? model[y * W + x][ch] : untouched[ch],
                                    tolerance)
                            << "part " << k << " at " << x << ", " << y << ", " << name;
        }
        if (!c.direct)
            continue;
        ImageRGBAF expected = Unchecked(W + 6, H + 5);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                SetPixel(expected, x + int(c.dx), y + int(c.dy), model[y * W + x]);
        EXPECT_TRUE(ImageNear(actual, expected, tolerance, "blur-gathered-" + std::to_string(&c - cases)))
            << name;
    }
}

// With no texture of the working parts' format to copy the parts along rows side by side into, the
// passes run columns first and their result is gathered. Gathered straight into an 8-bit output, the
// last pass writes its parts in the output's format (rounded once, read and written on the
// rasteriser's fast path); gathered anywhere else, those parts are left alone and the last pass
// keeps the working format. The parts it wrote are copied side by side into one texture of their
// format where there is one, so that the gather reads one texel a pixel.
TEST_F(BoxBlurGl, TheLastPassWritesInTheOutputsFormatWhereTheGatherGoesStraightIntoIt) {
    constexpr int W = 13, H = 9, kRadius = 2, N = fw::kRunningSumLines, kGroups = (H + N - 1) / N;
    Pixels pixels(W, H);
    std::vector<Rgba> image(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            image[y * W + x] = {std::round(float(x * 19 % 13) / 12.0f * 255.0f) / 255.0f,
                                std::round(float(y) / float(H - 1) * 40.0f) / 255.0f, 0.5f, 1.0f};
            pixels.Set(x, y, image[y * W + x]);
        }
    const std::vector<Rgba> model = DirectBoxes(image, W, H, kRadius, true, 2);
    const Rgba untouched{0.25f, 0.25f, 0.25f, 0.25f};
    // gathered: none or in 8 bits.
    const struct {
        float dx;
        bool lastInOutputFormat;
        std::int32_t gathered;
    } cases[] = {{0.0f, true, 0}, {0.0f, true, GL_RGBA8}, {0.5f, true, GL_RGBA8}, {0.0f, false, 0}};
    for (const auto& c : cases) {
        RunningSumRun run(pixels, 0);
        run.targets.gathered = {};
        int rowsW = 0, rowsH = 0, columnsW = 0, columnsH = 0;
        fw::RunningSumTargetSizes(W, H, rowsW, rowsH, columnsW, columnsH);
        std::vector<Texture> last;
        if (c.lastInOutputFormat)
            last = EightBitParts(W, H, true, untouched, run.targets.lastRows);
        std::optional<Texture> gathered;
        if (c.gathered != 0) {
            gathered.emplace(N * rowsW, rowsH, untouched, c.gathered);
            run.targets.gathered = gathered->Record();
        }
        Target output(W, H, GL_RGBA8);
        fw::BoxBlur blur;
        blur.radius = float(kRadius);
        bool written = false;
        const ImageRGBAF actual = run.RunInto(blur, output, c.dx, 0.0f, written);
        const std::string name = "case " + std::to_string(&c - cases);
        EXPECT_EQ(written, c.dx == 0.0f) << name;
        // What the last pass wrote, and the copy of it where the gather's texture has its format.
        const bool lastWritten = written || !c.lastInOutputFormat;
        const bool copied = c.gathered == (lastWritten && c.lastInOutputFormat ? GL_RGBA8 : GL_RGBA32F);
        const float tolerance = c.lastInOutputFormat ? 0.51f / 255.0f : 1e-4f;
        const ImageRGBAF copy = gathered ? ReadUsedArea(gathered->Record()) : ImageRGBAF(1, 1);
        for (int k = 0; k < N; ++k) {
            const ImageRGBAF part =
                ReadUsedArea(c.lastInOutputFormat ? last[k].Record() : run.targets.alongRows[k]);
            for (int y = 0; y < H; ++y)
                for (int x = k; x < W; x += N) {
                    const int row = (y % N) * kGroups + y / N;
                    const Rgba want = lastWritten ? model[y * W + x] : untouched;
                    for (int ch = 0; ch < 4; ++ch) {
                        EXPECT_NEAR(part.At(x / N, row)[ch], want[ch], tolerance)
                            << "part " << k << " at " << x << ", " << y << ", " << name;
                        if (gathered) {
                            EXPECT_NEAR(copy.At(k * rowsW + x / N, row)[ch],
                                        copied ? want[ch] : untouched[ch], tolerance)
                                << "copied part " << k << " at " << x << ", " << y << ", " << name;
                        }
                    }
                }
        }
        if (!written)
            continue;
        ImageRGBAF expected(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                SetPixel(expected, x, y, model[y * W + x]);
        EXPECT_TRUE(ImageNear(actual, expected, 0.51f / 255.0f, "blur-last-" + std::to_string(&c - cases)))
            << name;
    }
}

// Every box of the running sums is the exact mean of its texels: sizes that are and are not
// multiples of the split, radii past the image, both borders, the clamp-off growth, boxes started
// from block sums.
TEST_F(BoxBlurGl, TheRunningSumsKeepEveryBoxExact) {
    const struct {
        int w, h, radius;
        bool clamp;
        int iterations, pad;
    } cases[] = {{13, 9, 1, true, 2, 0},
                 {13, 9, 4, true, 2, 0},
                 {8, 16, 3, false, 2, 0},
                 {30, 4, 12, true, 1, 0},
                 {5, 21, 0, true, 2, 0},
                 {1, 1, 2, true, 2, 0},
                 {17, 11, 3, false, 3, 0},
                 {6, 5, 2, false, 2, 4},
                 {9, 3, 1, false, 1, 1},
                 // From block sums: box ends on and off the blocks, boxes past both borders.
                 {75, 37, 32, true, 2, 0},
                 {80, 9, 37, false, 1, 3},
                 {70, 20, 45, true, 1, 0},
                 {33, 90, 33, false, 2, 0},
                 // Two boxes a pass, with groups inside the bounds drawn apart: the smallest and the
                 // largest radius that take it, odd sizes, bounds inside a pad, a pair and a single.
                 {53, 50, 3, true, 2, 0},
                 {61, 43, 7, false, 2, 2},
                 {97, 83, 31, true, 2, 0},
                 {101, 9, 20, true, 4, 0},
                 {70, 45, 5, false, 3, 1},
                 {66, 71, 12, false, 2, 5},
                 // Rows first, two passes and the rows of the result copied into place: one box each
                 // way inside a pad, and one started from block sums along the source's rows.
                 {45, 26, 9, false, 1, 3},
                 {27, 70, 40, false, 1, 2}};
    for (const auto& c : cases) {
        const int W = c.w + 2 * c.pad, H = c.h + 2 * c.pad;
        const PaddedPattern pattern(c.w, c.h, c.pad);
        const Pixels& pixels = pattern.pixels;
        const std::vector<Rgba>& image = pattern.image;
        RunningSumRun run(pixels, c.pad);
        fw::BoxBlur blur;
        blur.radius = float(c.radius);
        blur.clampToEdge = c.clamp;
        blur.iterations = c.iterations;
        const ImageRGBAF actual = run.Run(blur);
        const std::vector<Rgba> model = DirectBoxes(image, W, H, c.radius, c.clamp, c.iterations);
        ImageRGBAF expected(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                SetPixel(expected, x, y, model[y * W + x]);
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " r" +
                                 std::to_string(c.radius) + (c.clamp ? " clamped" : " open") + " i" +
                                 std::to_string(c.iterations) + " pad" + std::to_string(c.pad);
        EXPECT_TRUE(ImageNear(actual, expected, 1e-4f, "blur-running-" + std::to_string(&c - cases))) << name;
    }
}

// A radius that is not whole in working texels (a picture drawn at another scale, a pixel aspect) is
// the box of that many texels: the whole ones and, each way, the texel past them weighted by what is
// left, at the borders clamped and open, through a pad, from block sums, two boxes a pass, one axis
// whole and the other not.
TEST_F(BoxBlurGl, TheRunningSumsTakeARadiusThatIsNotWholeAsTheBoxOfThatManyTexels) {
    const struct {
        int w, h;
        float radius, aspect;
        bool clamp;
        int iterations, pad;
    } cases[] = {{13, 9, 0.25f, 1, true, 2, 0},
                 {29, 17, 3.5f, 1, true, 2, 0},
                 {40, 23, 19.08f, 1, true, 2, 0},
                 {37, 12, 5.7f, 1, false, 1, 2},
                 {90, 75, 34.6f, 1, true, 2, 0},
                 {70, 40, 6.0f, 2, true, 2, 0},
                 {31, 19, 2.6f, 1, false, 3, 1},
                 {45, 26, 9.375f, 1, false, 1, 3},
                 {8, 6, 7.75f, 1, true, 2, 0},
                 // Two boxes a pass, groups inside the bounds drawn apart: the smallest radius that takes it,
                 // clamped and open, a pair and a single, through a pad, one axis whole.
                 {61, 53, 3.25f, 1, true, 2, 0},
                 {97, 80, 19.03f, 1, false, 3, 2},
                 {83, 70, 7.5f, 1, true, 2, 0},
                 {83, 70, 7.5f, 1, false, 2, 3},
                 {120, 41, 9.0f, 1.5f, false, 2, 0}};
    for (const auto& c : cases) {
        const int W = c.w + 2 * c.pad, H = c.h + 2 * c.pad;
        const PaddedPattern pattern(c.w, c.h, c.pad);
        const Pixels& pixels = pattern.pixels;
        const std::vector<Rgba>& image = pattern.image;
        RunningSumRun run(pixels, c.pad);
        fw::BoxBlur blur;
        blur.radius = c.radius;
        blur.pixelAspect = c.aspect;
        blur.clampToEdge = c.clamp;
        blur.iterations = c.iterations;
        const ImageRGBAF actual = run.Run(blur);
        const std::vector<Rgba> model =
            ScaledBoxes(image, W, H, c.radius / c.aspect, c.radius, c.clamp, c.iterations);
        ImageRGBAF expected(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                SetPixel(expected, x, y, model[y * W + x]);
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " r" +
                                 std::to_string(c.radius) + " aspect " + std::to_string(c.aspect) +
                                 (c.clamp ? " clamped" : " open") + " i" + std::to_string(c.iterations) +
                                 " pad" + std::to_string(c.pad);
        EXPECT_TRUE(ImageNear(actual, expected, 1e-4f, "blur-running-scaled-" + std::to_string(&c - cases)))
            << name;
    }
}

// Parts the driver cannot draw into (not colour-renderable) leave the blur to the direct method,
// with its picture, instead of a frame of whatever the parts held.
TEST_F(BoxBlurGl, PartsThatCannotBeDrawnIntoLeaveTheBlurToTheDirectMethod) {
    constexpr int W = 13, H = 9;
    Pixels pixels(W, H);
    std::vector<Rgba> image(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            image[y * W + x] = {float((x * 3 + y) % 7) / 6.0f, float(y % 3) / 2.0f, 0.5f, 1.0f};
            pixels.Set(x, y, image[y * W + x]);
        }
    RunningSumRun run(pixels, 0, GL_RGB9_E5);
    fw::BoxBlur blur;
    blur.radius = 2.0f;
    const ImageRGBAF actual = run.Run(blur);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<Rgba> model = DirectBoxes(image, W, H, 2, true, 2);
    ImageRGBAF expected(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            SetPixel(expected, x, y, model[y * W + x]);
    EXPECT_TRUE(ImageNear(actual, expected, 1e-4f, "blur-running-fallback"));
}

// Where the running sums give way: one direction only (its passes could not alternate splits),
// working targets that do not read the source texel for texel. A radius that is not whole in working
// texels, from a fraction or a pixel aspect, takes them.
TEST_F(BoxBlurGl, TheRunningSumsStandInOnlyWhereTheyReadTheSourceTexelForTexel) {
    Texture source(16, 8, Rgba{0, 0, 0, 0});
    tagOxelTexture src = source.Record(), ta = src, tb = src;
    fw::PingPongState state;
    state.source = &src;
    state.targetA = &ta;
    state.targetB = &tb;
    const auto settings = [](float radius, float workW, float aspect) {
        fw::BoxBlur blur;
        blur.radius = radius;
        blur.frameWidth = 16;
        blur.frameHeight = 8;
        blur.workWidth = workW;
        blur.workHeight = workW / 2;
        blur.pixelAspect = aspect;
        return blur;
    };
    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, src, 16, 8);
    EXPECT_TRUE(fw::RunsRunningSums(state, quad, settings(3, 16, 1)));
    EXPECT_TRUE(fw::RunsRunningSums(state, quad, settings(40, 16, 1)));
    EXPECT_TRUE(fw::RunsRunningSums(state, quad, settings(4, 16, 2)));
    EXPECT_TRUE(fw::RunsRunningSums(state, quad, settings(3.5f, 16, 1)));
    EXPECT_TRUE(fw::RunsRunningSums(state, quad, settings(3, 16, 2)));
    EXPECT_FALSE(fw::RunsRunningSums(state, quad, settings(4, 8, 1)));
    fw::BoxBlur oneWay = settings(3, 16, 1);
    oneWay.vertical = false;
    EXPECT_FALSE(fw::RunsRunningSums(state, quad, oneWay));
    fw::Quad shifted = quad;
    for (auto& v : shifted)
        v.s += 0.5f / float(src.allocatedWidth);
    EXPECT_FALSE(fw::RunsRunningSums(state, shifted, settings(3, 16, 1)));
}

// The summed-area method along one row: the table passes and the box pass as the stage computes
// them, sampling the nearest texel.
std::vector<float> SummedAreaRow(std::vector<float> row, float radius, bool clamp, int iterations) {
    const int n = int(row.size());
    const auto sample = [&](const std::vector<float>& v, float index) {
        return v[std::clamp(int(std::floor(index)), 0, n - 1)];
    };
    const int steps = int(std::trunc(std::log(float(n)) / std::log(2.0f))) + 1;
    for (int it = 0; it < iterations; ++it) {
        for (int j = 0; j <= steps; ++j) {
            const float shift = std::ldexp(1.0f, j);
            std::vector<float> next(n);
            for (int i = 0; i < n; ++i) {
                const float s = i + 0.5f; // texel units from the row's start
                if (j != steps) {
                    const float shifted = s - shift;
                    if (shifted < 0.0f) {
                        next[i] = row[i];
                        continue;
                    }
                    const float wc = std::min(s, shift), ws = std::min(shifted, shift);
                    next[i] = (row[i] * wc + sample(row, shifted) * ws) / (wc + ws);
                } else {
                    float pl = s - (radius + 0.5f), pr = s + (radius - 0.5f);
                    const float ql = std::clamp(pl, 0.5f, n - 0.5f), qr = std::clamp(pr, 0.5f, n - 0.5f);
                    if (clamp) {
                        pl = ql;
                        pr = qr;
                    }
                    next[i] = (sample(row, qr) * qr - sample(row, ql) * ql) / (pr - pl);
                }
            }
            row = next;
        }
    }
    return row;
}

TEST_F(BoxBlurGl, TheSummedAreaMethodReadsEveryBoxFromTheRunningMeans) {
    // A row and a column, 16 and 27 long (table steps of either parity, which passes may pair).
    for (const int N : {16, 27})
        for (const bool vertical : {false, true})
            for (const bool clamp : {true, false}) {
                const int w = vertical ? 1 : N, h = vertical ? N : 1;
                Pixels pixels(w, h);
                std::vector<float> row(N);
                for (int i = 0; i < N; ++i) {
                    row[i] = (i * 7 % 11) / 10.0f;
                    pixels.Set(vertical ? 0 : i, vertical ? i : 0, {row[i], 0, 0, 1});
                }
                BlurRun run(pixels, w, h, GL_RGBA32F);
                fw::BoxBlur blur;
                blur.radius = 9.3f; // above log2 N + log2 1 + 4
                blur.horizontal = !vertical;
                blur.vertical = vertical;
                blur.clampToEdge = clamp;
                ASSERT_TRUE(
                    fw::UsesSummedArea({.radius = 9.3f, .workWidth = float(w), .workHeight = float(h)}));
                const ImageRGBAF actual = run.Run(blur, float(w), float(h));
                const std::vector<float> model = SummedAreaRow(row, 9.3f, clamp, 2);
                ImageRGBAF expected = Unchecked(w, h);
                for (int i = 0; i < N; ++i)
                    expected.At(vertical ? 0 : i, vertical ? i : 0)[0] = model[i];
                EXPECT_TRUE(ImageNear(actual, expected, 1e-4f,
                                      "blur-summed-" + std::to_string(N) + (vertical ? "-column" : "-row") +
                                          (clamp ? "-clamped" : "-open")))
                    << N << (vertical ? " column" : " row") << (clamp ? " clamped" : " open");
            }
}

} // namespace

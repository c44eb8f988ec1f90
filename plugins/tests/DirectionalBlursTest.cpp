// Radial, zoom and angle blur through the real host, by invariants that hold for any nearest
// sampling: a zero amount leaves the image, a constant image stays constant in every tile, a
// picture constant along the blur's path is left as it is; Zoom Blur hands the input back with
// its own sampling; Angle Blur's growth through the fake host.

#include "AngleBlur.h"

#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace oxel::plugintest;

namespace {

// Each render looks a blur up by its display name, gives a new instance the listed properties and
// draws the passed texture into a target of the asked size. The expected images are built on the
// CPU from the same pixel function or flat colour that filled the source, so no blur kernel is
// reproduced here. Two tests look elsewhere: one inspects the source texture's state after the
// render, the other sends a growth message to the fake host and draws nothing.
class DirectionalBlurs : public ::glaro::testing::GlTest {
protected:
    RealHost host;

    ImageRGBAF Render(const std::wstring& module,
                      const std::vector<std::pair<const char*, oxel::project::PropertyValue>>& values,
                      const Texture& source, int width, int height) {
        const auto plugin = host.Effect(module);
        EXPECT_TRUE(plugin);
        // EXPECT_TRUE records the failure but carries on, and ASSERT cannot be used in a function
        // that returns a value. An image of the asked size lets callers go on indexing pixels
        // within bounds.
        if (!plugin)
            return ImageRGBAF(width, height);
        const auto instance = host.NewEffectInstance(plugin);
        for (const auto& [key, value] : values)
            instance->Properties().SetStaticValue(key, value);
        Target target(width, height);
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                 {.width = width, .height = height});
    }
};

Pixels Of(int width, int height, const std::function<Rgba(int, int)>& f) {
    Pixels p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.Set(x, y, f(x, y));
    return p;
}

// Copies the source pixels into the image type that ImageNear compares, keeping the row order, so
// row 0 is checked against row 0.
ImageRGBAF Expected(const Pixels& p) {
    ImageRGBAF image(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float* v = p.At(x, y);
            SetPixel(image, x, y, {v[0], v[1], v[2], v[3]});
        }
    return image;
}

TEST_F(DirectionalBlurs, ZeroAmountsLeaveTheImage) {
    // Red changes only along x and green only along y, so a shift in either direction would show.
    const Pixels ramp = Of(40, 24, [](int x, int y) { return Rgba{x / 40.0f, y / 24.0f, 0.5f, 1}; });
    const Texture source(ramp);
    EXPECT_TRUE(ImageNear(Render(L"Radial Blur", {{"angle", 0.0f}}, source, 40, 24), Expected(ramp),
                          kFloatTolerance, "radial-angle-0"));
    EXPECT_TRUE(ImageNear(Render(L"Zoom Blur", {{"strength", 0.0f}}, source, 40, 24), Expected(ramp),
                          kFloatTolerance, "zoom-strength-0"));
    EXPECT_TRUE(ImageNear(Render(L"Angle Blur", {{"length", 0}}, source, 40, 24), Expected(ramp),
                          kFloatTolerance, "angle-length-0"));
}

TEST_F(DirectionalBlurs, TiledBlursCoverTheFrameAndFollowTheirPaths) {
    // 300 x 200: two tiles across and one down for the tiled blurs.
    const Rgba colour = {0.2f, 0.4f, 0.6f, 0.8f};
    // Unpadded: a sample exactly on the inclusive bound would otherwise read the padding.
    const Texture flat(300, 200, colour, GL_RGBA32F, 0);
    // A flat colour survives only if the sample weights add up to 1 and no tile is left out or
    // added twice.
    EXPECT_TRUE(ImageNear(Render(L"Radial Blur", {{"angle", 30.0f}}, flat, 300, 200),
                          Filled(300, 200, colour), kFloatTolerance, "radial-flat"));
    EXPECT_TRUE(ImageNear(Render(L"Zoom Blur", {{"strength", 100.0f}}, flat, 300, 200),
                          Filled(300, 200, colour), kFloatTolerance, "zoom-flat"));
    // Rings around the centre are constant along the arcs the radial blur follows.
    const auto ring = [](int x, int y) {
        // Measured from pixel centres to the middle of the 300 x 200 frame. The farthest centre is
        // hypot(149.5, 99.5) = 179.6 away, so dividing by 200 keeps the value below 1, at about
        // 0.9.
        const float r = std::hypot(x + 0.5f - 150.0f, y + 0.5f - 100.0f) / 200.0f;
        return Rgba{r, r, r, 1};
    };
    const Pixels rings = Of(300, 200, ring);
    // Nearest sampling reads pixels whose centres lie slightly off the arc. One pixel of radius
    // changes the value by 1/200, which is the tolerance.
    EXPECT_TRUE(ImageNear(Render(L"Radial Blur", {{"angle", 90.0f}}, Texture(rings), 300, 200),
                          Expected(rings), 1.0f / 200.0f, "radial-rings"));
}

TEST_F(DirectionalBlurs, ZoomBlurHandsTheInputBackWithItsSampling) {
    const Texture source(16, 16, Rgba{0.5f, 0.5f, 0.5f, 1});
    glBindTexture(GL_TEXTURE_2D, source.Name());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // S and T get different wrap modes, so restoring them swapped would be noticed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The picture is dropped; only the state left on the source texture matters here.
    Render(L"Zoom Blur", {{"strength", 50.0f}}, source, 16, 16);
    // glGetTexParameteriv reads whichever texture is bound, so the source has to be bound again
    // after the render.
    glBindTexture(GL_TEXTURE_2D, source.Name());
    GLint value = 0;
    for (auto [name, expected] : {std::pair{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                  {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                  {GL_TEXTURE_WRAP_S, GL_REPEAT},
                                  {GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT}}) {
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        EXPECT_EQ(value, expected) << std::hex << name;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(DirectionalBlurs, AngleBlurSmearsAlongItsAngle) {
    // A vertical ramp is constant along a horizontal smear; along a vertical one a linear ramp
    // keeps its value wherever the whole window lies inside.
    const Pixels vertical = Of(32, 32, [](int, int y) { return Rgba{y / 32.0f, 0.5f, 0.25f, 1}; });
    const Texture source(vertical, GL_RGBA32F, 0);
    // 90 degrees smears horizontally and 0 vertically, as the growth cases below also show.
    EXPECT_TRUE(ImageNear(Render(L"Angle Blur", {{"angle", 90.0f}, {"length", 10}}, source, 32, 32),
                          Expected(vertical), kFloatTolerance, "angle-along"));
    const ImageRGBAF across = Render(L"Angle Blur", {{"angle", 0.0f}, {"length", 10}}, source, 32, 32);
    // Length 10 reaches 5 rows each way, so rows 6 to 25 read rows 1 to 30, all inside the 32. The
    // mean of a linear ramp over a window centred on a row is that row's own value. Columns are
    // all alike, so one is enough.
    for (int y = 6; y < 26; ++y)
        EXPECT_PIXEL_NEAR(across, 7, y, (Rgba{y / 32.0f, 0.5f, 0.25f, 1}), kFloatTolerance) << y;
    // Row 0 of the source holds red 0, so a positive value can only come from other rows.
    EXPECT_GT(across.At(7, 0)[0], 0.0f) << "the bottom row averages the rows above it";
}

TEST(AngleBlurGrowth, PadsFromAngleLengthAndPixelAspect) {
    struct Case {
        float angle;
        int length;
        bool clamp;
        float aspect;
        int h, v;
    };
    // The padding is half the length split by the angle, with the fraction dropped: at 45 degrees
    // 5 x 0.707 = 3.54 gives 3 on both axes. Pixel aspect divides the horizontal part alone, so 5
    // / 2 = 2.5 gives 2. Clamping to the edge needs no padding at all.
    const Case cases[] = {{0, 10, false, 1, 0, 5},
                          {90, 10, false, 2, 2, 0},
                          {45, 10, false, 1, 3, 3},
                          {45, 10, true, 1, 0, 0},
                          {0, 0, false, 1, 0, 0}};
    for (const Case& c : cases) {
        // A new host for each case, so no property value is left over from the one before.
        FakeHost host(oxel::modules::angle_blur::Definition());
        ASSERT_EQ(host.Load(), OxelNotifySuccess);
        host.Set("angle", c.angle);
        host.Set("length", c.length);
        host.Set("clampToEdge", c.clamp);
        tagOxelRenderContext record{};
        record.pixelAspect = c.aspect;
        // 0 is a valid answer, so the fields start at -1 to reveal one that was never written.
        int grow[4] = {-1, -1, -1, -1};
        record.growLeft = &grow[0];
        record.growRight = &grow[1];
        record.growTop = &grow[2];
        record.growBottom = &grow[3];
        EXPECT_EQ(host.Send(OxelGetRenderGrowth, &record), OxelNotifySuccess);
        // Left equals right and top equals bottom, because the smear is centred on the pixel.
        EXPECT_EQ((std::array<int, 4>{grow[0], grow[1], grow[2], grow[3]}),
                  (std::array<int, 4>{c.h, c.h, c.v, c.v}))
            << c.angle << " degrees, length " << c.length;
    }
}

} // namespace

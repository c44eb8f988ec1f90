// Gleam through the real host: without rays each pixel keeps itself, an empty brightness window
// gives nothing, a bright block streaks away from the centre and not towards it, colourising
// tints the rays, and the input texture keeps its own sampling.

#include <plugintest/PixelCases.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

using namespace oxel::plugintest;

namespace {

// Renders the Gleam effect into 64 x 64 images and probes pixels whose colour can be worked out by
// hand. The fixture holds the host and the effect; Render makes a fresh instance for each call, so
// settings never carry over, and draws the source texture into a new target. The streak and
// sampling tests go through Render, while the per-pixel cases hand the host to CheckPixelCases.
constexpr int kSize = 64;

class Gleam : public ::glaro::testing::GlTest {
protected:
    // Must stay declared before gleam: members are initialised in declaration order, and gleam's
    // initialiser calls host.
    RealHost host;
    std::shared_ptr<oxel::project::AbstractPlugin2D> gleam = host.Effect(L"Gleam");

    // Opaque black with a bright 4 x 4 block right of the centre (below 1: the walk counts only
    // brightness strictly inside the window).
    static Pixels Block() {
        // The frame centre is (32, 32), so rows 30 to 33 straddle its row and a horizontal ray
        // passes through the block.
        Pixels p(kSize, kSize, {0, 0, 0, 1});
        for (int y = 30; y < 34; ++y)
            for (int x = 44; x < 48; ++x)
                p.Set(x, y, {0.9f, 0.9f, 0.9f, 1});
        return p;
    }
    ImageRGBAF Render(const Texture& source,
                      const std::vector<std::pair<const char*, oxel::project::PropertyValue>>& values) {
        const auto instance = host.NewEffectInstance(gleam);
        for (const auto& [key, value] : values)
            instance->Properties().SetStaticValue(key, value);
        Target target(kSize, kSize);
        return host.RenderEffect(*gleam, instance.get(), source.Record(), target,
                                 {.width = kSize, .height = kSize});
    }
};

TEST_F(Gleam, RaysStreakAwayFromTheCentre) {
    ASSERT_TRUE(gleam);
    const Texture source(Block());
    const ImageRGBAF image =
        Render(source, {{"gleamLength", 100.0f}, {"tansferMode", 0}, {"minIntensity", 0.5f}});
    // The source is black at all three probes, so light there comes from rays. The line from the
    // centre to (56, 10) has already reached row 21 at column 44 and misses the block.
    EXPECT_GT(image.At(56, 32)[0], 0.01f) << "behind the block, seen from the centre";
    EXPECT_NEAR(image.At(20, 32)[0], 0.0f, kFloatTolerance) << "on the other side of the centre";
    EXPECT_NEAR(image.At(56, 10)[0], 0.0f, kFloatTolerance) << "off the ray";
    // Colourised rays take the colour times the sample's brightness.
    const ImageRGBAF red = Render(source, {{"gleamLength", 100.0f},
                                           {"tansferMode", 0},
                                           {"minIntensity", 0.5f},
                                           {"isColorized", true},
                                           {"colorizeColor", ColourValue(1, 0, 0)}});
    // The block is grey, so its brightness equals its red value: a pure red tint keeps red and
    // takes green to zero.
    EXPECT_NEAR(red.At(56, 32)[0], image.At(56, 32)[0], kFloatTolerance);
    EXPECT_NEAR(red.At(56, 32)[1], 0.0f, kFloatTolerance);
}

TEST_F(Gleam, WithoutRaysOrWindowTheBlendColourIsThePixelOrNothing) {
    ASSERT_TRUE(gleam);
    // The empty window takes alpha to 0 as well. The last case leaves tansferMode at its default,
    // which adds the result to the layer: 0.2 becomes 0.4 while alpha stays at 1.
    CheckPixelCases(host, {
                              {"gleam-no-rays",
                               L"Gleam",
                               {{"gleamLength", 0.0f}, {"tansferMode", 0}},
                               {{0.2f, 0.4f, 0.6f, 1}, {1, 1, 1, 1}},
                               {{0.2f, 0.4f, 0.6f, 1}, {1, 1, 1, 1}}},
                              {"gleam-empty-window",
                               L"Gleam",
                               {{"tansferMode", 0}, {"minIntensity", 0.8f}, {"maxIntensity", 0.2f}},
                               {{0.2f, 0.4f, 0.6f, 1}, {1, 1, 1, 1}},
                               {{0, 0, 0, 0}, {0, 0, 0, 0}}},
                              {"gleam-add-over-itself",
                               L"Gleam",
                               {{"gleamLength", 0.0f}},
                               {{0.2f, 0.1f, 0.3f, 1}},
                               {{0.4f, 0.2f, 0.6f, 1}}},
                          });
}

TEST_F(Gleam, TheInputKeepsItsSampling) {
    ASSERT_TRUE(gleam);
    const Texture source(kSize, kSize, Rgba{0.5f, 0.5f, 0.5f, 1});
    glBindTexture(GL_TEXTURE_2D, source.Name());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The two wrap modes differ, so a mix-up between the axes would show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    Render(source, {});
    glBindTexture(GL_TEXTURE_2D, source.Name());
    GLint value = 0;
    // The first entry spells out std::pair so that the list's type can be deduced; the others
    // convert to it.
    for (auto [name, expected] : {std::pair{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                  {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                  {GL_TEXTURE_WRAP_S, GL_REPEAT},
                                  {GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT}}) {
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        EXPECT_EQ(value, expected) << std::hex << name;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

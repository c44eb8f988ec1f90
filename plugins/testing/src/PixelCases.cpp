/*
 * Runs table-driven colour tests: each case becomes a picture one pixel high, is rendered through
 * a module by RealHost and is compared with the expected colours.
 */
#include <plugintest/PixelCases.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

namespace oxel::plugintest {

project::PropertyValue ColourValue(float r, float g, float b) {
    return project::KtColorRGBA_32f{r, g, b, 1.0f};
}

// A case with three input colours gives a 3 x 1 picture, and expected must hold at least as many
// colours as input.
void CheckPixelCases(RealHost& host, const std::vector<PixelCase>& cases) {
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plugin = host.Effect(c.module);
        // A module that cannot be found ends the whole function, so later cases do not run; a
        // wrong picture is only recorded and the loop goes on.
        ASSERT_TRUE(plugin);
        const auto instance = host.NewEffectInstance(plugin);
        for (const auto& [key, value] : c.values)
            instance->Properties().SetStaticValue(key, value);
        const int width = int(c.input.size());
        Pixels pixels(width, 1);
        for (int x = 0; x < width; ++x)
            pixels.Set(x, 0, c.input[x]);
        const Texture source(pixels);
        ImageRGBAF expected(width, 1);
        for (int x = 0; x < width; ++x)
            SetPixel(expected, x, 0, c.expected[x]);
        Target target(width, 1);
        // The module's own pass and, for a module with a stage, the engine's fused pass of it.
        const ImageRGBAF image = host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                                   {.width = width, .height = 1});
        EXPECT_TRUE(ImageNear(image, expected, c.tolerance, c.name));
    }
}

} // namespace oxel::plugintest

// The dissolves and the fade through the real host.

#include <plugintest/RealHost.h>

#include <project/Transition.h>

#include <gtest/gtest.h>

using namespace oxel::plugintest;

namespace {

class Dissolves : public ::glaro::testing::GlTest {
protected:
    RealHost host;
};

Rgba Mix(const Rgba& a, const Rgba& b, float wa, float wb) {
    return {a[0] * wa + b[0] * wb, a[1] * wa + b[1] * wb, a[2] * wa + b[2] * wb, a[3] * wa + b[3] * wb};
}

TEST_F(Dissolves, CrossDissolveMixesLinearly) {
    const Rgba a = {0.8f, 0.2f, 0.4f, 1.0f}, b = {0.6f, 0.6f, 0.2f, 1.0f};
    const Texture outgoing(4, 4, a), incoming(4, 4, b);
    const auto plugin = host.VideoTransition(L"Cross Dissolve");
    ASSERT_TRUE(plugin);
    const auto transition = host.NewTransition(plugin);
    Target target(4, 4);
    for (const auto& [time, expected] :
         {std::pair{250, Mix(a, b, 0.75f, 0.25f)}, std::pair{500, Rgba{0.7f, 0.4f, 0.3f, 1.0f}}}) {
        const ImageRGBAF image =
            host.RenderTransition(*plugin, transition.get(), outgoing.Record(), incoming.Record(), target,
                                  {.time = time, .start = 0, .cut = 0, .end = 1000});
        EXPECT_TRUE(ImageNear(image, Filled(4, 4, expected), kFloatTolerance,
                              "cross-dissolve-" + std::to_string(time)));
    }
}

} // namespace

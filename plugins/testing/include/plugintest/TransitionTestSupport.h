#pragma once
// What the transition suites share: a real host, one render of a named transition with its
// parameters set, and expected pictures made of the two clips' colours.

#include <plugintest/RealHost.h>

#include <project/PropertyManager.h>
#include <project/Transition.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace oxel::plugintest {

inline const Rgba kRed = {1, 0, 0, 1};
inline const Rgba kGreen = {0, 1, 0, 1};
inline const Rgba kBlue = {0, 0, 1, 1};

class TransitionTest : public ::glaro::testing::GlTest {
protected:
    RealHost host;

    // Renders the transition between a and b into a fresh target of their size.
    ImageRGBAF Render(const std::wstring& name, const Texture& a, const Texture& b,
                      const TransitionFrame& frame,
                      const std::function<void(project::PropertyManager&)>& set = {},
                      std::int32_t format = GL_RGBA32F) {
        const auto plugin = host.VideoTransition(name);
        if (!plugin)
            return {};
        const auto transition = host.NewTransition(plugin);
        if (set)
            set(transition->Properties());
        Target target(a.Record().width, a.Record().height, format);
        return host.RenderTransition(*plugin, transition.get(), a.Record(), b.Record(), target, frame);
    }
    // The frame at amount t of a transition from 0 to 1000.
    static TransitionFrame At(float t) {
        TransitionFrame frame;
        frame.time = static_cast<int>(t * 1000.0f + 0.5f);
        return frame;
    }
};

// A picture whose pixel (x, y) is the colour f gives.
inline ImageRGBAF Picture(int width, int height, const std::function<Rgba(int x, int y)>& f) {
    ImageRGBAF image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(image, x, y, f(x, y));
    return image;
}

inline Rgba Mix(const Rgba& a, const Rgba& b, float weightOfA) {
    Rgba out;
    for (int c = 0; c < 4; ++c)
        out[c] = a[c] * weightOfA + b[c] * (1.0f - weightOfA);
    return out;
}

} // namespace oxel::plugintest

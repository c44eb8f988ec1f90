// A census of the engine's GL work sees a module's draws only through the stretch the engine
// brackets around each module's render: every module an effect loop runs must come inside one, begun
// and ended on the rendering thread, and none but those. A module whose pixel stage the engine fuses
// into a pass of its own is not run, so it opens no stretch.

#include <plugintest/EngineComposition.h>
#include <plugintest/RealHost.h>

#include "GlTest.h"

#include <glaro/gl/GlStateRecord.h>
#include <project/ImageAsset.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <thread>
#include <utility>
#include <vector>

using namespace oxel::plugintest;

namespace {

struct Stretches {
    int begun = 0, ended = 0, deepest = 0, depth = 0;
    bool otherThread = false;
    std::thread::id thread = std::this_thread::get_id();
};
Stretches g_seen;

void Watch(bool begins) {
    g_seen.otherThread = g_seen.otherThread || std::this_thread::get_id() != g_seen.thread;
    if (begins) {
        ++g_seen.begun;
        g_seen.deepest = std::max(g_seen.deepest, ++g_seen.depth);
    } else {
        ++g_seen.ended;
        --g_seen.depth;
    }
}

class ModuleRenderWatch : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    void TearDown() override {
        kcore::gl::ForeignGlCalls::Watch(nullptr);
        GlTest::TearDown();
    }
};

TEST_F(ModuleRenderWatch, EachModuleTheEngineRunsIsOneWatchedStretch) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(32, 32, QImage::Format_RGBA8888);
    picture.fill(QColor(200, 90, 40));
    const QString path = folder.filePath("picture.png");
    ASSERT_TRUE(picture.save(path));
    // Each module at a value that changes the picture, so that none is left out as doing nothing.
    struct Module {
        const wchar_t* name;
        const char* key;
        float value;
    };
    const Module emboss{L"Emboss", "contrast", 20.0f};
    const Module blur{L"Blur", "radius", 3.0f};
    const Module contrast{L"Brightness & Contrast", "contrast", 20.0f};
    const Module saturation{L"Hue, Saturation & Lightness", "saturation", 20.0f};
    struct Case {
        std::vector<Module> modules;
        int runByTheirOwnRender;
    };
    const Case cases[] = {
        {{}, 0},
        {{emboss}, 1},
        {{emboss, blur}, 2},
        {{contrast, saturation}, 0}, // one fused run
        {{contrast, emboss, saturation}, 1},
    };
    for (const auto& [modules, runByTheirOwnRender] : cases) {
        SCOPED_TRACE(modules.size() * 10 + runByTheirOwnRender);
        EngineComposition shot(host, 32, 32, 5);
        const auto layer = shot.AddLayer(oxel::project::ImageAsset::Create(path.toStdWString()));
        for (const Module& module : modules)
            shot.AddEffect(*layer, host.Effect(module.name))
                ->Properties()
                .SetStaticValue(module.key, module.value);
        g_seen = Stretches{};
        kcore::gl::ForeignGlCalls::Watch(Watch);
        shot.Render(1);
        kcore::gl::ForeignGlCalls::Watch(nullptr);
        EXPECT_EQ(g_seen.begun, runByTheirOwnRender);
        EXPECT_EQ(g_seen.ended, g_seen.begun);
        EXPECT_LE(g_seen.deepest, 1);
        EXPECT_FALSE(g_seen.otherThread);
        // Unwatched, the engine tells no one.
        g_seen = Stretches{};
        shot.Render(2);
        EXPECT_EQ(g_seen.begun, 0);
    }
}

} // namespace

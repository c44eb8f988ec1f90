// A census of the engine's GL work sees a module's draws only through the stretch the engine
// brackets around each module's render: every module an effect loop runs must come inside one, begun
// and ended on the rendering thread, and none but those.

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
    using Module = std::pair<const wchar_t*, const char*>;
    const Module contrast{L"Brightness & Contrast", "contrast"};
    const Module saturation{L"Hue, Saturation & Lightness", "saturation"};
    const std::vector<Module> cases[] = {{}, {contrast}, {contrast, saturation}};
    for (const std::vector<Module>& modules : cases) {
        SCOPED_TRACE(modules.size());
        EngineComposition shot(host, 32, 32, 5);
        const auto layer = shot.AddLayer(oxel::project::ImageAsset::Create(path.toStdWString()));
        for (const auto& [module, key] : modules)
            shot.AddEffect(*layer, host.Effect(module))->Properties().SetStaticValue(key, 20.0f);
        g_seen = Stretches{};
        kcore::gl::ForeignGlCalls::Watch(Watch);
        shot.Render(1);
        kcore::gl::ForeignGlCalls::Watch(nullptr);
        EXPECT_EQ(g_seen.begun, int(modules.size()));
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

// Render lanes on the program's X server: each lane's own engine renders on the lane's thread and
// gives the picture the program's engine gives; a lane whose context cannot be made is left out;
// work runs in order; and a lane leaves no thread behind.

#include "LaneThreads.h"

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/EngineRecipe.h>
#include <common/gl/OxelRenderContext.h>
#include <common/lanes/RenderLane.h>

#include <glaro/Glaro.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/ProjectSettings.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QDir>
#include <QFile>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace oxel;
using namespace oxel::ui::common;

namespace {

using lanetest::LaneThreads;
using lanetest::LaneThreadsLeft;

std::vector<std::string> Names(const std::vector<std::string>& threads) {
    std::vector<std::string> names;
    for (const std::string& thread : threads)
        names.push_back(thread.substr(thread.find(' ') + 1));
    return names;
}

class RenderLanes : public ::testing::Test {
protected:
    void SetUp() override {
        document->GetRenderContext()->MakeCurrent();
        composition->Settings().SetWidth(64);
        composition->Settings().SetHeight(36);
        composition->Settings().SetFrameRate(25);
        project->Assets().AddAsset(composition);
        // A red plane over the top half, fading in over the shot: each frame differs.
        auto solid = project::SolidAsset::Create(L"Red", {1, 0, 0, 1}, 64, 18, project::PAR_Square);
        project->Assets().AddAsset(solid);
        auto layer = project::AssetLayer::Create(solid);
        layer->SetParentComposition(composition);
        layer->SetStartFrame(0);
        layer->SetEndFrame(50);
        layer->Animation().SetStaticValue(project::keys::kPosition, kcore::matl::KtPoint3_32f(0, 9.0f, 0));
        layer->Animation().SetStaticValue(project::keys::kOpacity, 60.0f);
        composition->AddLayer(layer);
    }
    void TearDown() override { document->GetRenderContext()->MakeCurrent(); }

    std::shared_ptr<glaro::Glaro>
    MakeEngine(const std::shared_ptr<glaro::AbstractGlaroContext>& context) const {
        return ui::common::MakeEngine(context, project, document->GetFontCache(), L"", false);
    }

    std::vector<std::uint8_t> Render(glaro::Glaro& engine) const {
        std::vector<std::uint8_t> pixels(64 * 36 * 4, 0x55);
        engine.BeginExport();
        engine.RenderFrame(composition, 0, project::BPC_8BitInteger, kstw::media::BGRA, glaro::ScaleFit,
                           glaro::AspectSquare, 64, 36, static_cast<std::uint32_t>(pixels.size()),
                           pixels.data());
        engine.EndExport();
        return pixels;
    }

    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::CompositionAssetPtr composition =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 50);
};

TEST_F(RenderLanes, EachLaneRendersOnItsOwnThreadWhatTheProgramsEngineRenders) {
    const std::vector<std::uint8_t> expected = Render(*MakeEngine(document->GetRenderContext()));
    document->GetRenderContext()->MakeCurrent();
    // The red plane at 60 % over transparent black, in the top half only.
    ASSERT_NE(expected[2], 0);
    ASSERT_EQ(expected[(35 * 64) * 4 + 2], 0);

    auto lanes = RenderLane::MakeLanes(3);
    ASSERT_EQ(lanes.size(), 3u);
    // The program's context is still the one current here.
    EXPECT_EQ(QOpenGLContext::currentContext(), document->GetRenderContext()->Context());

    std::vector<std::promise<std::vector<std::uint8_t>>> results(lanes.size());
    std::vector<std::thread::id> threads(lanes.size());
    // Engines are made one lane at a time; then the lanes render at once.
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        lanes[i]->Post([&, i](RenderLane& lane) {
            threads[i] = std::this_thread::get_id();
            lane.SetEngine(MakeEngine(lane.Context()));
        });
        lanes[i]->Drain();
    }
    for (std::size_t i = 0; i < lanes.size(); ++i)
        lanes[i]->Post([&, i](RenderLane& lane) { results[i].set_value(Render(*lane.Engine())); });
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        EXPECT_EQ(results[i].get_future().get(), expected) << "lane " << i;
        lanes[i]->Drain();
        EXPECT_NE(threads[i], std::this_thread::get_id());
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(threads[i], threads[j]);
    }
}

TEST_F(RenderLanes, ALaneWhoseContextCannotBeMadeIsLeftOutAndNoThreadIsLeft) {
    ASSERT_EQ(LaneThreadsLeft(), std::vector<std::string>{}) << "lanes of an earlier test";
    {
        auto lanes = RenderLane::MakeLanes(4, [](int index) -> std::shared_ptr<OxelRenderContext> {
            if (index == 1)
                throw OpenGLUnavailable("Could not create an OpenGL context.");
            return std::make_shared<OxelRenderContext>();
        });
        ASSERT_EQ(lanes.size(), 3u);
        EXPECT_EQ(lanes[0]->Index(), 0);
        EXPECT_EQ(lanes[1]->Index(), 2);
        EXPECT_EQ(lanes[2]->Index(), 3);
        EXPECT_EQ(QOpenGLContext::currentContext(), document->GetRenderContext()->Context());
        // One thread a lane made, and none for the lane left out.
        std::vector<std::string> names = Names(LaneThreads());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"render lane 0", "render lane 2", "render lane 3"}));
        // The lanes made are usable.
        std::atomic<int> ran{0};
        for (auto& lane : lanes)
            lane->Post(
                [&](RenderLane& l) { ran += QOpenGLContext::currentContext() == l.Context()->Context(); });
        for (auto& lane : lanes)
            lane->Drain();
        EXPECT_EQ(ran.load(), 3);
    }
    EXPECT_EQ(LaneThreadsLeft(), std::vector<std::string>{}) << "threads of the lanes destroyed";
    // A maker that gives nothing is a failure too, not a lane without a context.
    EXPECT_THROW(RenderLane(0, [](int) { return std::shared_ptr<OxelRenderContext>(); }), OpenGLUnavailable);
    EXPECT_EQ(LaneThreadsLeft(), std::vector<std::string>{}) << "threads of the lane refused";
}

TEST_F(RenderLanes, WorkRunsInPostingOrderAFailedItemDoesNotStopTheLaneAndUnstartedWorkIsDropped) {
    std::vector<int> order;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> lateRan{false};
    std::thread releaser;
    {
        RenderLane lane(0);
        for (int i = 0; i < 5; ++i)
            lane.Post([&order, i](RenderLane&) {
                if (i == 2)
                    throw std::runtime_error("scripted");
                order.push_back(i);
            });
        lane.Drain();
        EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4}));
        // An item blocked while the lane is destroyed finishes; the one behind it never starts.
        std::promise<void> running;
        lane.Post([&](RenderLane&) {
            running.set_value();
            released.wait();
        });
        lane.Post([&](RenderLane&) { lateRan = true; });
        running.get_future().wait();
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release.set_value();
        });
    }
    releaser.join();
    EXPECT_FALSE(lateRan.load());
}

} // namespace

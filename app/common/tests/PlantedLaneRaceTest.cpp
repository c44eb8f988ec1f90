// The lane suites' race check can fail: a race planted on a render lane, run in a child of this
// program under the suppressions those suites run with (cmake/tsan-lanes.supp), is reported with
// both of its stacks. The two plants take the two roads that the whole program's suppressions
// (cmake/tsan.supp) pass over: a slot that the event loop runs, whose stack is in Qt, and a lane's
// GL upload, which reads the program's memory inside the GL driver. Without ThreadSanitizer there
// is nothing to check.

// GLEW first, as GL's names come from it.
#include <glaro/gl/GlApi.h>

#include "ChildTestRun.h"

#include <common/lanes/RenderLane.h>

#include <glaro/gl/KtTexture.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define LORVEX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LORVEX_THREAD_SANITIZER 1
#endif
#endif

using namespace oxel::ui::common;

namespace {

constexpr int kSide = 64;

// Out of line and left whole by the optimiser, so that both stacks of the report name them.
[[gnu::noipa]] void PlantedLaneWrite(int& field) {
    field += 1;
}

[[gnu::noipa]] int PlantedSlotRead(const int& field) {
    return field;
}

[[gnu::noipa]] void PlantedProgramWrite(std::vector<std::uint8_t>& pixels) {
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i);
}

// The engine's own texture upload, as a lane's render makes one.
[[gnu::noipa]] void PlantedLaneUpload(const std::vector<std::uint8_t>& pixels) {
    const kcore::gl::KtTexture texture(GL_TEXTURE_2D, GL_RGBA8, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE,
                                       GL_NEAREST, pixels.data());
}

// Spins until the flag is set. The flags are read and written relaxed, which orders nothing for
// the sanitizer: the two sides meet in time, and no hand-over puts one access before the other.
void AwaitRelaxed(const std::atomic<bool>& flag) {
    while (!flag.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

// The children.

TEST(PlantedLaneRace, DISABLED_ALaneWritesWhatASlotReads) {
    int field = 0;
    int seen = -1;
    std::atomic<bool> written{false};
    RenderLane lane(0);
    lane.Post([&](RenderLane&) {
        PlantedLaneWrite(field);
        written.store(true, std::memory_order_relaxed);
    });
    QTimer::singleShot(0, qApp, [&] {
        AwaitRelaxed(written);
        seen = PlantedSlotRead(field);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen >= 0; }, 60000));
    lane.Drain();
}

TEST(PlantedLaneRace, DISABLED_ALaneUploadsWhatTheProgramWrites) {
    std::vector<std::uint8_t> pixels(kSide * kSide * 4, 0);
    std::atomic<bool> begun{false};
    std::atomic<bool> written{false};
    RenderLane lane(0);
    // The engine's table is filled as making an engine fills it, before the race.
    lane.Post([](RenderLane&) { kcore::gl::InitialiseGl(); });
    lane.Drain();
    lane.Post([&](RenderLane&) {
        begun.store(true, std::memory_order_relaxed);
        AwaitRelaxed(written);
        PlantedLaneUpload(pixels);
    });
    AwaitRelaxed(begun);
    PlantedProgramWrite(pixels);
    written.store(true, std::memory_order_relaxed);
    lane.Drain();
}

// The report of one race, from its warning to its summary line; empty when there is none that
// names both frames.
std::string ReportNaming(const std::string& errors, const std::string& one, const std::string& other) {
    const std::string warning = "WARNING: ThreadSanitizer: data race";
    for (std::size_t start = errors.find(warning); start != std::string::npos;
         start = errors.find(warning, start + 1)) {
        const std::size_t end = errors.find("SUMMARY: ThreadSanitizer", start);
        const std::string report = errors.substr(start, end == std::string::npos ? end : end - start);
        if (report.find(one) != std::string::npos && report.find(other) != std::string::npos)
            return report;
    }
    return {};
}

TEST(PlantedLaneRace, IsReportedThroughTheLaneSuitesSuppressions) {
#if !defined(LORVEX_THREAD_SANITIZER)
    GTEST_SKIP() << "a ThreadSanitizer build checks this";
#endif
    const struct Case {
        const char* test;
        const char* laneFrame;
        const char* programFrame;
        // A frame the report passes through: the event loop's, or the engine's GL table, which
        // states what the driver reads (the driver itself is left out of the sanitizer's view).
        const char* through;
    } cases[] = {
        {"ALaneWritesWhatASlotReads", "PlantedLaneWrite", "PlantedSlotRead", "libQt6Core.so"},
        {"ALaneUploadsWhatTheProgramWrites", "PlantedLaneUpload", "PlantedProgramWrite", "StatedTexImage2D"},
    };
    const char* inherited = std::getenv("TSAN_OPTIONS");
    // The later of two settings wins: the caller's other options stay, the suppressions are these.
    const std::string options = std::string(inherited ? inherited : "") +
                                ":suppressions=" LORVEX_SOURCE_DIR
                                "/cmake/tsan-lanes.supp:exitcode=66:log_path=stderr";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        QTemporaryDir output;
        ASSERT_TRUE(output.isValid());
        apptest::ChildProgram child(QCoreApplication::applicationFilePath().toStdString(),
                                    {std::string("--gtest_filter=PlantedLaneRace.DISABLED_") + c.test,
                                     "--gtest_also_run_disabled_tests"},
                                    {{"TSAN_OPTIONS", options}}, output.path().toStdString());
        ASSERT_GT(child.Pid(), 0);
        const std::optional<int> code = child.Wait(300000);
        ASSERT_TRUE(code.has_value()) << "the child still runs";
        const std::string errors = child.Errors();
        // The child's own test passed: it is the report alone that fails the child.
        EXPECT_THAT(child.Output(), ::testing::HasSubstr("[  PASSED  ] 1 test")) << child.Output();
        EXPECT_EQ(*code, 66) << errors;
        const std::string report = ReportNaming(errors, c.laneFrame, c.programFrame);
        ASSERT_FALSE(report.empty()) << errors;
        EXPECT_THAT(report, ::testing::HasSubstr(c.through)) << report;
    }
}

} // namespace

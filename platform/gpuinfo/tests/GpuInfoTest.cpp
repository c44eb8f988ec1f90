/*
 * Checks the source order, unit conversion and clamping of VideoMemoryMiB with scripted answers,
 * then the swapping of the program's backend, then the system sources themselves. The DRM source
 * is pointed at a temporary folder laid out like the sysfs one, so its results do not depend on
 * the machine's adapters. The GL sources are tested only for their silence without a current
 * context.
 */
#include <gpuinfo/GpuInfo.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Answers what the test scripted, and counts how far down the order the query went.
class ScriptedBackend final : public gpuinfo::Backend {
public:
    // A member left unset is a source that does not answer.
    std::optional<std::uint64_t> mesa, nvx, ati, drm;
    int asked = 0;
    // The comma operator counts the question first and then returns the scripted value, so a
    // silent source is counted too.
    std::optional<std::uint64_t> MesaVideoMemoryMiB() override { return ++asked, mesa; }
    std::optional<std::uint64_t> NvxDedicatedMemoryKiB() override { return ++asked, nvx; }
    std::optional<std::uint64_t> AtiTextureMemoryKiB() override { return ++asked, ati; }
    std::optional<std::uint64_t> DrmVideoMemoryBytes() override { return ++asked, drm; }
};

TEST(VideoMemory, TheFirstSourceThatAnswersGivesMebibytesRoundedDown) {
    constexpr auto none = std::nullopt;
    struct Case {
        const char* what;
        std::optional<std::uint64_t> mesa, nvx, ati, drm;
        std::uint32_t mib;
        int asked;
    };
    // The last two columns are the expected MiB and the number of sources asked. In the third row
    // Mesa's 0 and the missing second answer lead to the third source, where 1048575 KiB is one
    // short of 1024 MiB and rounds down to 1023.
    const Case cases[] = {
        {"Mesa first, whatever follows", 4096, 1, 1, 1, 4096, 1},
        {"NVIDIA in KiB", none, 2097152, 1, 1, 2048, 2},
        {"a zero answer counts as none", 0, none, 1048575, 1, 1023, 3},
        {"DRM in bytes, 2 GiB", none, none, none, 2147483648ull, 2048, 4},
        {"DRM just under 1 GiB", none, none, none, 1073741823ull, 1023, 4},
        {"beyond 32 bits is clamped", 1ull << 40, none, none, none, 0xFFFFFFFFu, 1},
        {"no answer is unknown", none, none, none, none, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new backend for each case, so that asked starts from 0.
        ScriptedBackend backend;
        backend.mesa = c.mesa;
        backend.nvx = c.nvx;
        backend.ati = c.ati;
        backend.drm = c.drm;
        EXPECT_EQ(gpuinfo::VideoMemoryMiB(backend), c.mib);
        EXPECT_EQ(backend.asked, c.asked);
    }
}

TEST(VideoMemory, TheProgramAsksTheInstalledBackend) {
    auto fake = std::make_unique<ScriptedBackend>();
    fake->nvx = 524288;
    // Ownership moves into InstallBackend on the next line; this pointer is kept to read the
    // counter and to recognise the object when it comes back.
    ScriptedBackend* installed = fake.get();
    std::unique_ptr<gpuinfo::Backend> system = gpuinfo::InstallBackend(std::move(fake));
    EXPECT_EQ(gpuinfo::VideoMemoryMiB(gpuinfo::ProgramBackend()), 512u);
    // Mesa is asked first and is silent, then the second source gives 524288 KiB, which is 512
    // MiB.
    EXPECT_EQ(installed->asked, 2);
    // Reinstalling the system backend also keeps the fake from leaking into tests that run later
    // in the process.
    std::unique_ptr<gpuinfo::Backend> back = gpuinfo::InstallBackend(std::move(system));
    EXPECT_EQ(back.get(), installed);
}

class DrmFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep runs side by side out of each other's folders.
        root = std::filesystem::temp_directory_path() /
               ("gpuinfo-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void Card(const std::string& name, const char* vram) {
        std::filesystem::create_directories(root / name / "device");
        // A null vram leaves a device folder without the figure, unlike a file with unreadable
        // content.
        if (vram != nullptr)
            std::ofstream(root / name / "device" / "mem_info_vram_total") << vram << '\n';
    }
    std::optional<std::uint64_t> Bytes() {
        return gpuinfo::SystemBackend(root.string())->DrmVideoMemoryBytes();
    }

    std::filesystem::path root;
};

TEST_F(DrmFolder, TheOnlyCardGivesItsVideoMemory) {
    Card("card0", "8573157376");
    // Connectors and render nodes are no further devices.
    Card("card0-HDMI-A-1", nullptr);
    // If this were counted there would be two devices and the answer would be nullopt, so the
    // expectation below proves it is skipped.
    Card("renderD128", "1");
    EXPECT_EQ(Bytes(), 8573157376ull);
}

TEST_F(DrmFolder, AnAmbiguousOrSilentDeviceGivesNothing) {
    EXPECT_EQ(Bytes(), std::nullopt) << "no device";
    Card("card0", nullptr);
    EXPECT_EQ(Bytes(), std::nullopt) << "a device without the figure";
    std::filesystem::remove_all(root / "card0");
    Card("card0", "garbage");
    EXPECT_EQ(Bytes(), std::nullopt) << "a figure that is no number";
    std::filesystem::remove_all(root / "card0");
    Card("card0", "1024");
    Card("card1", "2048");
    EXPECT_EQ(Bytes(), std::nullopt) << "two devices: which one renders is unknown";
    // A root that does not exist must give no answer rather than an exception.
    EXPECT_EQ(gpuinfo::SystemBackend((root / "missing").string())->DrmVideoMemoryBytes(), std::nullopt);
}

TEST(SystemSources, WithoutACurrentContextTheGlSourcesAreSilent) {
    // The missing root silences the DRM source as well, so the total is 0 even on a machine that
    // has a card.
    const auto backend = gpuinfo::SystemBackend("/nonexistent");
    EXPECT_EQ(backend->MesaVideoMemoryMiB(), std::nullopt);
    EXPECT_EQ(backend->NvxDedicatedMemoryKiB(), std::nullopt);
    EXPECT_EQ(backend->AtiTextureMemoryKiB(), std::nullopt);
    EXPECT_EQ(gpuinfo::VideoMemoryMiB(*backend), 0u);
}

} // namespace

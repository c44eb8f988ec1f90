// The video-memory query on the program's render context, through a fake and through this
// machine's renderer, and the timeline's easing curve.

#include <common/application/DisplayQueries.h>
#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>

#include <gpuinfo/GpuInfo.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <memory>

using namespace oxel::ui::common;

namespace {

QOpenGLContext* RenderContext() {
    return OxelApplication::Instance()->GetDocument()->GetRenderContext()->Context();
}

// Answers through NVIDIA's extension and notes which context was current when asked.
class RecordingBackend final : public gpuinfo::Backend {
public:
    std::optional<std::uint64_t> MesaVideoMemoryMiB() override {
        askedOn = QOpenGLContext::currentContext();
        return std::nullopt;
    }
    std::optional<std::uint64_t> NvxDedicatedMemoryKiB() override { return 3u << 20; }
    std::optional<std::uint64_t> AtiTextureMemoryKiB() override { return std::nullopt; }
    std::optional<std::uint64_t> DrmVideoMemoryBytes() override { return std::nullopt; }
    QOpenGLContext* askedOn = nullptr;
};

TEST(VideoMemory, IsAskedWithTheRenderContextCurrentAndGivesTheCallersContextBack) {
    QOpenGLContext other;
    ASSERT_TRUE(other.create());
    QOffscreenSurface surface;
    surface.setFormat(other.format());
    surface.create();
    ASSERT_TRUE(other.makeCurrent(&surface));

    auto backend = std::make_unique<RecordingBackend>();
    RecordingBackend* recording = backend.get();
    std::unique_ptr<gpuinfo::Backend> system = gpuinfo::InstallBackend(std::move(backend));
    const unsigned megabytes = VideoMemoryMegabytes();
    const std::unique_ptr<gpuinfo::Backend> fake = gpuinfo::InstallBackend(std::move(system));

    EXPECT_EQ(megabytes, 3072u);
    EXPECT_EQ(recording->askedOn, RenderContext());
    EXPECT_EQ(QOpenGLContext::currentContext(), &other);
    other.doneCurrent();
    RenderContext()->makeCurrent(RenderContext()->surface());
}

TEST(VideoMemory, ThisMachinesRendererReportsItsMemory) {
    // Mesa's software renderer answers the renderer query with a figure based on system memory.
    EXPECT_GT(VideoMemoryMegabytes(), 0u);
}

TEST(CosineInterpolation, EasesFromTheFirstValueToTheSecond) {
    struct Row {
        double a, b, t, expected;
    };
    const Row rows[] = {
        {2, 4, 0, 2},
        {2, 4, 1, 4},
        {2, 4, 0.5, 3},
        {-1, 1, 0.5, 0},
        {10, 10, 0.3, 10},
        {0, 1, 0.25, 0.14644660940672624}, // slow at the start
        {0, 1, 0.75, 0.85355339059327373}, // and slow at the end
    };
    for (const Row& row : rows)
        EXPECT_NEAR(CosineInterpolate(row.a, row.b, row.t), row.expected, 1e-12)
            << row.a << " " << row.b << " " << row.t;
}

} // namespace

// Writing one exported image: the image-sequence job's write (encoded in memory, stored under a
// temporary name, put on the disk and renamed over the image's name) beside the bare QImage::save
// the job used before, on the same 1920 x 1080 picture into the same folder. The ratio is the price
// of never leaving a truncated image behind.

#include <exportscreen/ExportJobs.h>
#include <exportscreen/ImagePolicies.h>

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include "Forms.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using oxel::ui::exportscreen::ImageSequenceData;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A picture that compresses like a frame of footage: smooth gradients with a little noise.
std::vector<std::uint8_t> Frame(int channels) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * channels);
    std::uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < channels; ++c) {
                noise = noise * 1664525u + 1013904223u;
                pixels[(static_cast<std::size_t>(y) * kWidth + x) * channels + c] =
                    static_cast<std::uint8_t>((x * (c + 1) + y) / 8 + (noise >> 29));
            }
    return pixels;
}

ImageSequenceData Record() {
    ImageSequenceData data;
    data.width = kWidth;
    data.height = kHeight;
    data.colorDepth = 1000;
    return data;
}

void Formats(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

const char* Extension(int which) {
    return which == 0 ? "png" : "jpg";
}

void BM_ExportImageWrite(benchmark::State& state) {
    QTemporaryDir folder;
    const ImageSequenceData data = Record();
    std::vector<std::uint8_t> pixels = Frame(3);
    const QString extension = QString::fromLatin1(Extension(static_cast<int>(state.range(0))));
    const QString path = folder.filePath(QStringLiteral("frame.") + extension);
    for (auto _ : state) {
        if (!oxel::ui::exportscreen::QImage_ImagePolicy::WriteImage(data, pixels.data(), path, extension))
            state.SkipWithError("the image was not written");
    }
}
BENCHMARK(BM_ExportImageWrite)->Apply(Formats);

void BM_BareImageSave(benchmark::State& state) {
    QTemporaryDir folder;
    std::vector<std::uint8_t> pixels = Frame(3);
    const char* extension = Extension(static_cast<int>(state.range(0)));
    const QString path = folder.filePath(QStringLiteral("frame.") + QString::fromLatin1(extension));
    for (auto _ : state) {
        const QImage image(pixels.data(), kWidth, kHeight, kWidth * 3, QImage::Format_RGB888);
        if (!image.save(path, extension, -1))
            state.SkipWithError("the image was not written");
    }
}
BENCHMARK(BM_BareImageSave)->Apply(Formats);

} // namespace

// The JPEG writer is one of Qt's image plug-ins, which an application object finds.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (!benchsupport::Initialize(argc, argv))
        return 1;
    benchsupport::RunBenchmarks();
    benchmark::Shutdown();
    return 0;
}

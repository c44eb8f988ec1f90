// Reads arbitrary bytes as a camera-track scene file, through both passes of the import. Besides
// memory errors it stops when an import that reports success leaves a composite shot the rest of
// the program cannot use: a frame size outside 1 to the largest frame, a rate outside 1 to 100, no
// length, or a pixel aspect ratio that is not a positive number.
#include <kit/ApplicationConstants.h>
#include <tracking/CameraTrackingFactory.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace ctf = oxel::ui::common::CameraTrackingFactory;

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

#define HOLDS(condition) Check((condition), #condition)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "camera_scene_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir folder;
    // The reader takes a path: the bytes go through the same file decoding as a user's scene.
    const QString path = folder.filePath(QStringLiteral("scene.ma"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    ctf::FileInfo info;
    const ctf::ImportResult first = ctf::ReadFileInfo(path, info);
    HOLDS(first >= ctf::NoError && first <= ctf::NotSceneFile);
    info.filePath = path;
    info.frameRate = size % 2 ? 24.0 : 0.0; // also a rate the import has to bring into range
    info.numberOfPoints = std::clamp(info.numberOfPoints, 0, 250);

    oxel::project::CompositionAssetPtr shot;
    if (ctf::ImportComposition(info, shot) != ctf::NoError)
        return 0;
    HOLDS(shot != nullptr);
    const auto& settings = shot->Settings();
    HOLDS(settings.Width() >= 1 && settings.Width() <= oxel::ui::common::MaxFrameWidth);
    HOLDS(settings.Height() >= 1 && settings.Height() <= oxel::ui::common::MaxFrameHeight);
    HOLDS(settings.FrameRate() >= 1.0 && settings.FrameRate() <= 100.0);
    HOLDS(settings.FrameCount() >= 1);
    const double ratio = settings.PixelAspectRatioValue();
    HOLDS(std::isfinite(ratio) && ratio > 0.0);
    return 0;
}

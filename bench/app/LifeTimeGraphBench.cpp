// One repaint of the life-time graph, as every mouse move of a drag causes: a 1007 x 150 graph
// showing a curve of 50 shaped key frames with the 17 other over-life curves checked, each of 50
// key frames (the two colour-page curves among them are not drawn), rendered into an image. The
// bare baseline draws the same cubic segments, the area fill and the dashed strokes into the same
// image with a plain QPainter from paths built before the timing. The ratio is the cost of the
// graph's own walk over the curves and its markers per repaint.

#include "InterleavedRuns.h"

#include <composition/CompositionModel.h>
#include <composition/LifeTimeGraph.h>
#include <composition/OverlifeListWidget.h>

#include <common/document/EarlyInit.h>

#include <project/CompositionAsset.h>
#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>
#include <pyrel/ParticleSystem.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace oxel;

namespace {

constexpr int kWidth = 1007;
constexpr int kHeight = 150;
constexpr int kKeyFrames = 50;
const std::string kEdited = "scaleOverlife";

float Wave(int curve, int i) {
    return float(6.0 * std::sin(0.3 * i + curve));
}

void FillCurve(project::PropertyManager& manager, const char* key, int curve) {
    manager.ClearKeyFrames(key);
    for (int i = 0; i < kKeyFrames; ++i) {
        project::KeyFrame k(i * 1000 / (kKeyFrames - 1), Wave(curve, i));
        k.SetType(project::KeyFrame::FreeControlPoints);
        k.SetIncomingPoint(kcore::matl::KtPoint2_32f(-6.0f, 0.5f));
        k.SetOutgoingPoint(kcore::matl::KtPoint2_32f(6.0f, -0.5f));
        manager.AddKeyFrame(key, k);
    }
}

struct Scene {
    Scene() {
        graph = std::make_unique<ui::composition::LifeTimeGraph>(kcore::KtID::Generate(), &list);
        graph->resize(kWidth, kHeight);
        graph->show();
        graph->SetModel(model, {ui::common::DataTypeParticleSystemLifeTime});
        QList<std::string> keys;
        QList<QColor> colours;
        int curve = 0;
        for (ui::composition::OverlifeWidget* row : list.Rows()) {
            const std::string& key = row->Key();
            if (key != "colorOverlife" && key != "alphaOverlife")
                FillCurve(system->Animation(), key.c_str(), curve++);
            if (key != kEdited) {
                keys << key;
                colours << list.ColorOf(key);
            }
        }
        graph->SetParticleSystem(system);
        graph->SlotListSelectionChanged(kEdited);
        graph->SlotListCheckChanged(keys, colours);
    }
    ~Scene() { graph->SetModel(nullptr); }

    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 250);
    ui::composition::CompositionModelPtr model =
        std::make_shared<ui::composition::CompositionModel>(nullptr, shot);
    pyrel::ParticleSystemPtr system = pyrel::ParticleSystem::Create();
    ui::composition::OverlifeListWidget list;
    std::unique_ptr<ui::composition::LifeTimeGraph> graph;
};

std::unique_ptr<Scene> theScene;

QImage Canvas() {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

void GraphRepaint(benchmark::State& state) {
    QImage image = Canvas();
    for (auto _ : state) {
        theScene->graph->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same sixteen drawn curves as cubic paths, worked out once: the edited one filled and
// stroked, fifteen dashed.
void BarePaths(benchmark::State& state) {
    const int W = kWidth - 7;
    const int H = kHeight - 7;
    const auto x = [W](double t) { return std::round(t / 1000.0 * W) + 3; };
    const auto y = [H](double v) { return std::round((1 - (v + 10) / 20) * H) + 3; };
    std::vector<QPainterPath> paths;
    for (int curve = 0; curve < 16; ++curve) {
        QPainterPath path;
        path.moveTo(4, y(Wave(curve, 0)));
        for (int i = 1; i < kKeyFrames; ++i) {
            const double t0 = (i - 1) * 1000 / (kKeyFrames - 1);
            const double t1 = i * 1000 / (kKeyFrames - 1);
            path.cubicTo(x(t0 + 6), y(Wave(curve, i - 1) - 0.5), x(t1 - 6), y(Wave(curve, i) + 0.5), x(t1),
                         y(Wave(curve, i)));
        }
        paths.push_back(path);
    }
    QPainterPath area = paths.front();
    area.lineTo(W + 3, kHeight - 4);
    area.lineTo(4, kHeight - 4);
    area.closeSubpath();
    QPen dashed(QColor(0, 194, 177));
    dashed.setStyle(Qt::CustomDashLine);
    dashed.setDashPattern({6, 6});
    QImage image = Canvas();
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillPath(area, QColor(74, 90, 122));
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.strokePath(paths.front(), QPen(QColor(64, 127, 255)));
        painter.setOpacity(0.75);
        for (size_t i = 1; i < paths.size(); ++i)
            painter.strokePath(paths[i], dashed);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(GraphRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BarePaths)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::common::EarlyInit();
    QApplication application(argc, argv);
    theScene = std::make_unique<Scene>();
    const int result = benchsupport::RunInterleaved(argc, argv);
    theScene.reset();
    return result;
}

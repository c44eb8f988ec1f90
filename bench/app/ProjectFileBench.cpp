// Big valid projects through the program's project file, on the GUI thread as the program does it:
// the save (WriteProjectFile) and the open (ReadProjectFile) of a project with a 100 MB asset name,
// of ones with 1,000, 10,000 and 100,000 bin folders, of one with 20,000 composite shots, and of
// ones whose sequence holds 1,000, 10,000 and 100,000 one-frame clips of one movie with sound (a
// picture on the video track and its sound on the audio track each). Beside each, bare baselines
// do the same parse or write of the same file alone: the open against reading the file and parsing
// its text once into a DOM, and against reading every token of it with QXmlStreamReader; the save
// against writing the parsed document back to text and to disk. Counters: the peak resident memory of the
// step over what was resident before it, and what the step leaves held (an open's project), in MB and in KB
// per asset.

#include "BigProjects.h"
#include "InterleavedRuns.h"

#include <common/application/ProjectFile.h>
#include <common/document/EarlyInit.h>

#include <TestMedia.h>

#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/AudioVideoSettings.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/VisualObject.h>

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

namespace project = oxel::project;
using namespace oxel::ui::common;

namespace {

enum Kind { LongName = 0, Folders = 1, Shots = 2, Clips = 3 };
constexpr std::size_t kNameCharacters = std::size_t(100) << 20;
constexpr int kShots = 20000;

QTemporaryDir& Folder();

// count: the folders or clips; assets receives what the per-item counters divide by.
project::ProjectPtr Make(Kind kind, int count, int& assets) {
    const project::ProjectPtr made = project::Project::Create(nullptr);
    made->SetName(L"Big");
    assets = 1;
    switch (kind) {
    case LongName: {
        const auto image = project::ImageAsset::Create(L"/nowhere/still.png");
        image->SetName(std::wstring(kNameCharacters, L'n'));
        made->Assets().AddAsset(image);
        break;
    }
    case Folders:
        assets = count;
        for (int f = 0; f < count; ++f)
            made->Assets().Bin().AddFolder(project::BinFolder::Create(L"Folder " + std::to_wstring(f)));
        break;
    case Shots:
        assets = kShots;
        for (int s = 0; s < kShots; ++s)
            made->Assets().AddAsset(project::CompositionAsset::Create(
                L"Shot " + std::to_wstring(s), project::AudioVideoSettings::Preset_HD720_25, 250));
        break;
    case Clips:
        assets = count;
        bigprojects::AddClips(made, bigprojects::Reel(Folder().filePath(QStringLiteral("reel.avi"))), count);
        break;
    }
    return made;
}

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

QString PathOf(Kind kind, int count) {
    return Folder().filePath(QStringLiteral("big%1-%2.lvjp").arg(int(kind)).arg(count));
}

// The project of each kind, made once and saved once, for the opens to read.
struct Document {
    project::ProjectPtr project;
    int assets = 0;
};
const Document& DocumentOf(Kind kind, int count) {
    static std::map<std::pair<Kind, int>, Document> made;
    auto found = made.find({kind, count});
    if (found == made.end()) {
        Document document;
        document.project = Make(kind, count, document.assets);
        WriteProjectFile(PathOf(kind, count), document.project, {}, {}, {}, QStringLiteral("1"));
        found = made.emplace(std::make_pair(kind, count), std::move(document)).first;
    }
    return found->second;
}

using bigprojects::MemoryWatch;

void Save(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const int count = int(state.range(1));
    const Document& document = DocumentOf(kind, count);
    const QString path = Folder().filePath(QStringLiteral("saved.lvjp"));
    for (auto _ : state) {
        const MemoryWatch memory;
        if (WriteProjectFile(path, document.project, {}, {}, {}, QStringLiteral("1")) != ProjectFileOk)
            state.SkipWithError("not saved");
        memory.Report(state, document.assets);
    }
}

void BareSave(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const int count = int(state.range(1));
    const Document& document = DocumentOf(kind, count);
    QFile file(PathOf(kind, count));
    file.open(QIODevice::ReadOnly);
    QDomDocument parsed;
    parsed.setContent(DecodeProjectFileText(file.readAll()));
    const QString path = Folder().filePath(QStringLiteral("bare.lvjp"));
    for (auto _ : state) {
        const MemoryWatch memory;
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(parsed.toString(1).toUtf8());
        memory.Report(state, document.assets);
    }
}

void Open(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const int count = int(state.range(1));
    const int assets = DocumentOf(kind, count).assets;
    for (auto _ : state) {
        const MemoryWatch memory;
        project::ProjectPtr read;
        QString screen, shots, effects, exportScreen, error;
        if (ReadProjectFile(nullptr, PathOf(kind, count), read, screen, shots, effects, exportScreen, nullptr,
                            error) != ProjectFileOk)
            state.SkipWithError("not opened");
        memory.Report(state, assets);
        state.PauseTiming();
        read.reset();
        state.ResumeTiming();
    }
}

void BareOpen(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const int count = int(state.range(1));
    const int assets = DocumentOf(kind, count).assets;
    for (auto _ : state) {
        const MemoryWatch memory;
        QFile file(PathOf(kind, count));
        file.open(QIODevice::ReadOnly);
        QDomDocument parsed;
        if (!parsed.setContent(DecodeProjectFileText(file.readAll())))
            state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(parsed.documentElement());
        memory.Report(state, assets);
    }
}

void BareStreamOpen(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const int count = int(state.range(1));
    const int assets = DocumentOf(kind, count).assets;
    for (auto _ : state) {
        const MemoryWatch memory;
        QFile file(PathOf(kind, count));
        file.open(QIODevice::ReadOnly);
        QXmlStreamReader reader(DecodeProjectFileText(file.readAll()));
        std::int64_t elements = 0;
        while (!reader.atEnd())
            elements += reader.readNext() == QXmlStreamReader::StartElement;
        if (reader.hasError())
            state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(elements);
        memory.Report(state, assets);
    }
}

void Kinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "items"})->Args({LongName, 1})->Args({Shots, kShots});
    for (int items : {1000, 10000, 100000})
        b->Args({Folders, items})->Args({Clips, items});
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
}

BENCHMARK(Save)->Apply(Kinds);
BENCHMARK(BareSave)->Apply(Kinds);
BENCHMARK(Open)->Apply(Kinds);
BENCHMARK(BareOpen)->Apply(Kinds);
BENCHMARK(BareStreamOpen)->Apply(Kinds);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EarlyInit();
    QApplication app(argc, argv);
    return benchsupport::RunInterleaved(argc, argv);
}

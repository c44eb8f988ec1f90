// Big valid projects through the program's project file, on the GUI thread as the program does it:
// the save (WriteProjectFile) and the open (ReadProjectFile) of a project with a 100 MB asset name,
// of one with 100,000 bin folders and of one with 20,000 composite shots. Beside each, a bare
// baseline does the same parse or write of the same file with the DOM alone: the open against
// reading the file and parsing its text once; the save against writing the parsed document back
// to text and to disk. Counters: the peak resident memory of the step over what was resident
// before it, and what the step leaves held (an open's project), in MB and in KB per asset.

#include "InterleavedRuns.h"

#include <common/application/ProjectFile.h>
#include <common/document/EarlyInit.h>

#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/Project.h>

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

namespace project = oxel::project;
using namespace oxel::ui::common;

namespace {

enum Kind { LongName = 0, Folders = 1, Shots = 2 };
constexpr std::size_t kNameCharacters = std::size_t(100) << 20;
constexpr int kFolders = 100000;
constexpr int kShots = 20000;

project::ProjectPtr Make(Kind kind, int& assets) {
    const project::ProjectPtr made = project::Project::Create(nullptr);
    made->SetName(L"Big");
    assets = 1;
    switch (kind) {
    case LongName: {
        const auto image = project::ImageAsset::Create(L"/nowhere/still.png");
        image->SetName(std::wstring(kNameCharacters, L'n'));
        made->Assets().All().Append(image);
        break;
    }
    case Folders:
        assets = kFolders;
        for (int f = 0; f < kFolders; ++f)
            made->Assets().Bin().Folders().Append(
                project::BinFolder::Create(L"Folder " + std::to_wstring(f)));
        break;
    case Shots:
        assets = kShots;
        for (int s = 0; s < kShots; ++s)
            made->Assets().All().Append(project::CompositionAsset::Create(
                L"Shot " + std::to_wstring(s), project::AudioVideoSettings::Preset_HD720_25, 250));
        break;
    }
    return made;
}

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

QString PathOf(Kind kind) {
    return Folder().filePath(QStringLiteral("big%1.lvjp").arg(int(kind)));
}

// The project of each kind, made once and saved once, for the opens to read.
struct Document {
    project::ProjectPtr project;
    int assets = 0;
};
const Document& DocumentOf(Kind kind) {
    static std::map<Kind, Document> made;
    auto found = made.find(kind);
    if (found == made.end()) {
        Document document;
        document.project = Make(kind, document.assets);
        WriteProjectFile(PathOf(kind), document.project, {}, {}, {}, QStringLiteral("1"));
        found = made.emplace(kind, std::move(document)).first;
    }
    return found->second;
}

std::int64_t StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        std::int64_t value = 0;
        if (key == field && status >> value)
            return value;
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// Resident memory with what the allocator holds free given back first, so that a step's own
// allocations show as growth.
std::int64_t TrimmedResidentKilobytes() {
    malloc_trim(0);
    return StatusKilobytes("VmRSS:");
}

// The peak resident memory of a step over what was resident before it, and what the step leaves
// held (the project an open made, while the caller still holds it).
class MemoryWatch {
public:
    MemoryWatch() {
        before_ = TrimmedResidentKilobytes();
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from what is resident
    }
    void Report(benchmark::State& state, int assets) const {
        const double peak = double(StatusKilobytes("VmHWM:")) - double(before_);
        const double held = double(TrimmedResidentKilobytes()) - double(before_);
        state.counters["peak_MB"] = peak / 1024.0;
        state.counters["peak_KB_per_asset"] = peak / assets;
        state.counters["held_MB"] = held / 1024.0;
        state.counters["held_KB_per_asset"] = held / assets;
    }

private:
    std::int64_t before_ = 0;
};

void Save(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const Document& document = DocumentOf(kind);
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
    const Document& document = DocumentOf(kind);
    QFile file(PathOf(kind));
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
    const int assets = DocumentOf(kind).assets;
    for (auto _ : state) {
        const MemoryWatch memory;
        project::ProjectPtr read;
        QString screen, shots, effects, exportScreen, error;
        if (ReadProjectFile(nullptr, PathOf(kind), read, screen, shots, effects, exportScreen, nullptr,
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
    const int assets = DocumentOf(kind).assets;
    for (auto _ : state) {
        const MemoryWatch memory;
        QFile file(PathOf(kind));
        file.open(QIODevice::ReadOnly);
        QDomDocument parsed;
        if (!parsed.setContent(DecodeProjectFileText(file.readAll())))
            state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(parsed.documentElement());
        memory.Report(state, assets);
    }
}

void Kinds(benchmark::internal::Benchmark* b) {
    b->ArgName("kind")->Arg(LongName)->Arg(Folders)->Arg(Shots);
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
}

BENCHMARK(Save)->Apply(Kinds);
BENCHMARK(BareSave)->Apply(Kinds);
BENCHMARK(Open)->Apply(Kinds);
BENCHMARK(BareOpen)->Apply(Kinds);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EarlyInit();
    QApplication app(argc, argv);
    return benchsupport::RunInterleaved(argc, argv);
}

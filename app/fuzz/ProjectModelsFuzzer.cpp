// Reads arbitrary bytes as a project file with the program's reader and, when the reader takes it,
// builds what the panels of the edit and effects screen build over the project: the media bin's
// model with a composite shot's model for each shot, each shot's model filled as its timeline opens
// it, and the sequence timeline over the sequence's model, which makes the timeline's track rows
// and clip items. A file the reader takes must not bring down a panel: any exception or memory
// error on the way stops the run.
//
// Byte changes seldom give two objects one identifier, or make a reference name an object that is
// not there, which hand edits and merged projects do: under libFuzzer, half of the changes copy one
// identifier of the file over another, or put an unknown one in its place.
#include "AppFuzzSupport.h"
#include "FuzzPlugin.h"
#include "ProjectFileReading.h"

#include <composition/CompositionModel.h>
#include <media/MediaModel.h>
#include <sequence/SequenceEditorPanel.h>
#include <sequence/SequenceModel.h>

#include <common/document/OxelDocument.h>
#include <model/CommandProcessor.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>

#include <QUndoStack>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace oxel;
namespace common = oxel::ui::common;

namespace {

void BuildPanelModels(const project::ProjectPtr& project,
                      const std::shared_ptr<project::AbstractPluginManager>& plugins) {
    const auto document = std::make_shared<common::OxelDocument>(nullptr);
    document->SetPluginManager(plugins);
    document->SetProject(project);

    const auto media = std::make_shared<ui::media::MediaModel>(document);
    media->Populate();
    for (const project::AssetPtr& asset : project->Assets().GetByType(project::AssetType::CompositionAsset))
        media->GetCompositionModel(asset->ID())->Initialize();

    // The panel fills the model as it is made, and its views make their rows and items from what
    // the model announces.
    const auto sequence = std::make_shared<ui::sequence::SequenceModel>(document);
    const ui::sequence::SequenceEditorPanel timeline(sequence, kcore::KtID::Generate());
}

#ifdef LORVEX_LIBFUZZER
constexpr std::size_t kIdentifierLength = 36; // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"

struct IdentifierText {
    std::size_t at;
    bool own; // the text of an "ID" element: the identifier of the object itself, not a reference
};

std::vector<IdentifierText> IdentifierTexts(const std::uint8_t* data, std::size_t size) {
    std::vector<IdentifierText> found;
    for (std::size_t at = 0; at + kIdentifierLength <= size; ++at) {
        bool matches = true;
        for (std::size_t i = 0; i < kIdentifierLength && matches; ++i) {
            const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
            matches = hyphen ? data[at + i] == '-' : std::isxdigit(data[at + i]) != 0;
        }
        if (matches) {
            found.push_back({at, at >= 4 && std::memcmp(data + at - 4, "<ID>", 4) == 0});
            at += kIdentifierLength - 1;
        }
    }
    return found;
}
#endif

} // namespace

#ifdef LORVEX_LIBFUZZER
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    std::minstd_rand random(seed);
    const std::vector<IdentifierText> texts = IdentifierTexts(data, size);
    std::vector<std::size_t> owns;
    for (const IdentifierText& text : texts)
        if (text.own)
            owns.push_back(text.at);
    if (texts.size() < 2 || random() % 2 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    if (owns.empty() || random() % 4 == 0) {
        // A reference (or an object) that names nothing in the file.
        static constexpr char kDigits[] = "0123456789abcdef";
        const std::size_t to = texts[random() % texts.size()].at;
        for (std::size_t i = 0; i < kIdentifierLength; ++i)
            if (data[to + i] != '-')
                data[to + i] = std::uint8_t(kDigits[random() % 16]);
    } else {
        // An object that takes the identifier of another, or of what it refers to.
        std::memmove(data + owns[random() % owns.size()], data + texts[random() % texts.size()].at,
                     kIdentifierLength);
    }
    return size;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    appfuzz::Application();
    static const bool prepared = [] {
        appfuzz::WriteScratchMedia();
        ui::media::RegisterMediaMetaTypes();
        ui::sequence::RegisterSequenceModelMetaType();
        return true;
    }();
    (void)prepared;
    static const auto plugins = project::MakeFuzzPluginManager();

    const QString path = appfuzz::WriteScratchFile(QStringLiteral("input.lvjp"), data, size);
    const appfuzz::ProjectFileRead read = appfuzz::ReadProjectFileAt(path, plugins);
    if (read.code == common::ProjectFileOk && read.project)
        BuildPanelModels(read.project, plugins);
    common::CommandProcessor::Instance().GetUndoStack()->clear();
    return 0;
}

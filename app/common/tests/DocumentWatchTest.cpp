// The one wake-up for every change of the open project, through the document that holds it.

#include <common/application/OxelApplication.h>
#include <common/document/DocumentWatch.h>
#include <common/document/OxelDocument.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace oxel;
using namespace oxel::ui::common;

struct WatchedShot {
    WatchedShot() {
        project->Assets().AddAsset(solid);
        project->Assets().AddAsset(shot);
        layer->SetEndFrame(100);
        shot->AddLayer(layer);
        project->SetSequence(project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, 100));
    }

    project::ProjectPtr project = project::Project::Create(nullptr);
    project::SolidAssetPtr solid =
        project::SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 64, 64, project::PAR_Square);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
    project::AssetLayerPtr layer = project::AssetLayer::Create(solid);
};

// Writes of one turn of the event loop wake once, with the revision they reached, whatever made
// them; the playhead's moves raise no revision and wake nothing.
TEST(DocumentWatch, TheWritesOfOneTurnWakeOnceAndThePlayheadWakesNothing) {
    OxelDocument document(nullptr);
    WatchedShot f;
    document.SetProject(f.project);
    QSignalSpy woken(&document.GetDocumentWatch(), &DocumentWatch::SignalChanged);
    const struct {
        const char* name;
        std::function<void()> write;
        int wakeUps;
    } cases[] = {
        {"a value, a name and the shot's size",
         [&] {
             f.layer->Animation().SetStaticValue("opacity", 40.0f);
             f.layer->SetName(L"Renamed");
             f.shot->Settings().SetWidth(640);
         },
         1},
        {"a layer taken out", [&] { f.shot->RemoveLayer(f.layer); }, 1},
        {"the playheads",
         [&] {
             f.shot->SetCurrentTimeIndicator(7);
             f.project->Sequence()->SetCurrentTimeIndicator(9);
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        woken.clear();
        const std::uint64_t before = f.project->Revision();
        c.write();
        EXPECT_TRUE(woken.isEmpty()) << "a wake-up comes on the next turn, not inside a setter";
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(woken.size(), c.wakeUps);
        if (c.wakeUps > 0) {
            EXPECT_GT(f.project->Revision(), before);
            EXPECT_EQ(woken.front().front().toULongLong(), f.project->Revision());
        } else {
            EXPECT_EQ(f.project->Revision(), before);
        }
    }
}

// The watch hears the project the document holds, only that one, and lets go of it as it goes.
TEST(DocumentWatch, OnlyTheProjectHeldIsHeard) {
    WatchedShot before;
    WatchedShot after;
    auto document = std::make_unique<OxelDocument>(nullptr);
    document->SetProject(before.project);
    QSignalSpy woken(&document->GetDocumentWatch(), &DocumentWatch::SignalChanged);
    document->SetProject(after.project);
    before.layer->SetName(L"Old");
    QCoreApplication::processEvents();
    EXPECT_TRUE(woken.isEmpty()) << "the project replaced is not heard";
    after.layer->SetName(L"New");
    QCoreApplication::processEvents();
    EXPECT_EQ(woken.size(), 1);
    // A write heard and not yet announced when the watch goes: the wake-up posted finds nobody.
    after.layer->SetName(L"Last");
    document.reset();
    QCoreApplication::processEvents();
    after.layer->SetName(L"Later");
    QCoreApplication::processEvents();
    EXPECT_EQ(woken.size(), 1);
}

} // namespace

/*
 * Builds a project, gives it to the application's document and puts an effects screen on top, so
 * that tests can drive panels and models through the screen's own slots. The document is shared
 * with the application while the project, window-system model and screen are made anew for each
 * test, so teardown must take the project out again. Setup runs from the data to the screen and
 * teardown runs back. The free functions turn actions, labels and notices into plain text that a
 * test can compare.
 */
#pragma once
// The effects screen (default layout) over a small real project with an editor sequence named
// "Edit" and two composite shots "Alpha" and "Beta" known to the media model, with the
// application's real document, hub, shortcuts and a real window-system model.

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <composition/CompositionModel.h>
#include <docking/WindowSystemModel.h>
#include <kit/BreadCrumbTrail.h>
#include <media/MediaModel.h>
#include <model/SignalSlotController.h>
#include <panels/EffectsPanelManager.h>
#include <panels/EffectsScreenMetadata.h>
#include <screens/EffectsScreen.h>

#include <panels/CompositionTimelinePanel.h>

#include <project/AssetList.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace effectstest {

using namespace oxel;
using namespace oxel::ui;
using kcore::KtID;

// Objects passed to deleteLater wait for an event loop, which a test body does not run by itself;
// the null receiver covers all of them.
inline void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "on" when every action has its keys, "off" when none has, "mixed" otherwise; "none" for no action.
// Actions that the program's table gives no keys (the registration's tooltip names none) are passed
// over.
inline std::string Keys(const QList<QAction*>& actions) {
    int keyed = 0;
    int on = 0;
    for (const QAction* action : actions) {
        // The tooltip is asked, not the shortcuts, because an action whose keys are switched off
        // has no shortcuts either and must still count as "off".
        if (!action->toolTip().endsWith(QLatin1Char(')')))
            continue;
        ++keyed;
        on += action->shortcuts().isEmpty() ? 0 : 1;
    }
    // Must come first: with no keyed action both counts are 0 and the comparison below would say
    // "on". With three keyed actions and two of them set, the answer is "mixed".
    if (keyed == 0)
        return "none";
    return on == keyed ? "on" : on == 0 ? "off" : "mixed";
}

// The window system's timeline notices, as "field mode".
struct TimelineNotices : WindowSystemModelObserver {
    // In order of arrival, each text such as "3 mode 1" with the id the notice carried.
    std::vector<std::pair<std::string, KtID>> seen;
    void OnDataChanged(const common::CommonModel::Notification& n) override {
        // Compared as int because the timeline's type is not a value of common::DataType itself;
        // SetUp has to cast it for the same reason.
        if (int(n.type) == DataTypeTimeline)
            seen.emplace_back(std::to_string(int(n.field)) + " mode " + std::to_string(n.mode), n.id);
    }
};

inline QStringList CrumbTexts(const common::BreadCrumbTrail* trail) {
    QStringList texts;
    // The search goes through all levels below the trail. isHidden asks about the label itself,
    // while isVisible would also be false whenever an ancestor is not shown.
    for (const QLabel* label : trail->findChildren<QLabel*>())
        if (!label->text().isEmpty() && !label->isHidden())
            texts << label->text();
    return texts;
}

class EffectsProject : public ::testing::Test {
protected:
    void SetUp() override {
        document = common::OxelApplication::Instance()->GetDocument();
        project = project::Project::Create(nullptr);
        sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 250);
        sequence->SetName(L"Edit");
        project->SetSequence(sequence);
        alpha = AddShot(L"Alpha");
        beta = AddShot(L"Beta");
        // The project is complete before the document gets it, and the screen is made after that,
        // so both start from the full set of shots.
        document->SetProject(project);
        screen = std::make_unique<EffectsScreen>(nullptr, model);
        screen->resize(1400, 800);
        // As the screen manager attaches a screen it makes.
        screen->SetModel(model,
                         {static_cast<common::DataType>(DataTypeWindow),
                          static_cast<common::DataType>(DataTypePanel),
                          static_cast<common::DataType>(DataTypeTimeline), common::DataTypeSequence},
                         0);
        Manager()->Model(EffectsPanelManager::ModelMedia).value<media::MediaModelPtr>()->Populate();
        // Attached last, so the notices of the setup itself are not recorded.
        notices.SetModel(model);
    }
    void TearDown() override {
        // Detached first, so the teardown's notices are not recorded. The screen and its pending
        // deletions then go while the document still has the project they worked on.
        notices.SetModel(nullptr);
        screen.reset();
        FlushDeletes();
        document->SetProject(nullptr);
    }

    project::CompositionAssetPtr AddShot(const std::wstring& name) {
        auto shot = project::CompositionAsset::Create(name, project::AudioVideoSettings::Preset_PAL, 25);
        project->Assets().AddAsset(shot);
        // The bin is handed a weak pointer, so the shot's life rests on other owners, such as the
        // returned pointer that alpha and beta keep.
        project->Assets().Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(shot));
        return shot;
    }
    const std::shared_ptr<EffectsPanelManager>& Manager() const { return screen->GetPanelManager(); }
    // Gives null when the panel is of another class than T.
    template <class T> T* Panel(common::PanelType type) const {
        return qobject_cast<T*>(Manager()->Panel(type));
    }
    // The panel is looked up by the shot's id, the same id it was opened with; null means that no
    // composition timeline stands under it.
    CompositionTimelinePanel* Open(const project::CompositionAssetPtr& shot) {
        screen->SlotOpenCompositionPanel(shot->ID());
        return qobject_cast<CompositionTimelinePanel*>(Manager()->FindPanel(shot->ID()));
    }
    // The model travels in a QVariant, which gives an empty pointer when it holds another type.
    composition::CompositionModelPtr ShotModel(const project::CompositionAssetPtr& shot) const {
        return Manager()->CompositionModel(shot->ID()).value<composition::CompositionModelPtr>();
    }
    void Activate(common::PanelType type) { screen->SlotSetPanelActive(type); }
    void SetMeta(std::uint32_t key, int value) const { SetMetadataInt(project, key, value); }
    std::optional<int> Meta(std::uint32_t key) const { return MetadataInt(project, key); }
    // Borrowed from the document, which keeps ownership.
    common::SignalSlotController* Hub() const { return document->GetSignalSlotController().get(); }

    std::shared_ptr<common::OxelDocument> document;
    project::ProjectPtr project;
    project::EditorSequencePtr sequence;
    project::CompositionAssetPtr alpha;
    project::CompositionAssetPtr beta;
    WindowSystemModelPtr model = WindowSystemModel::Create();
    std::unique_ptr<EffectsScreen> screen;
    TimelineNotices notices;
};

} // namespace effectstest

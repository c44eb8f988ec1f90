#pragma once
// Screens that stand in for the project, effects and export screens of a real main window and
// write down, in a log shared by all, what the window asks of them: "<screen> <message in hex>
// <wParam>" for each program message and "<screen> activated".

#include <panels/EffectsPanelManager.h>
#include <screens/AbstractScreen.h>
#include <window/MainAppWindow.h>
#include <window/ScreenManager.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

struct RecordingScreen : oxel::ui::AbstractScreen {
    RecordingScreen(QWidget* parent, oxel::ui::common::ScreenType type, std::vector<std::string>& log)
        : oxel::ui::AbstractScreen(parent), type(type), log(log) {}
    oxel::ui::common::ScreenType GetScreenType() const override { return type; }
    void HandleNotification(unsigned message, std::uintptr_t wParam, std::intptr_t) override {
        log.push_back(oxel::ui::ScreenTypeName(type).toStdString() + " " +
                      QString::number(message, 16).toStdString() + " " + std::to_string(wParam));
    }
    void Activated() override { log.push_back(oxel::ui::ScreenTypeName(type).toStdString() + " activated"); }
    bool CanLeave() override { return canLeave; }
    oxel::ui::common::ScreenType type;
    std::vector<std::string>& log;
    bool canLeave = true;
};

// From now on the window makes recording screens of these types; made holds the latest of each.
inline void UseRecordingScreens(oxel::ui::MainAppWindow& window, std::vector<std::string>& log,
                                std::map<int, RecordingScreen*>& made,
                                std::initializer_list<oxel::ui::common::ScreenType> types = {
                                    oxel::ui::common::ScreenTypeProject, oxel::ui::common::ScreenTypeEffects,
                                    oxel::ui::common::ScreenTypeExport}) {
    for (const oxel::ui::common::ScreenType type : types)
        window.GetScreenManager().SetScreenCreator(
            type, [&log, &made, type](QWidget* parent, const oxel::ui::WindowSystemModelPtr& model) {
                auto* screen = new RecordingScreen(parent, type, log);
                made[type] = screen;
                oxel::ui::ScreenCreation creation{screen, nullptr};
                if (type == oxel::ui::common::ScreenTypeEffects)
                    creation.panelManager = std::make_shared<oxel::ui::EffectsPanelManager>(screen, model);
                return creation;
            });
}

} // namespace apptest

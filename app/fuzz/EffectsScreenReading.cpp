/*
 * Drives the effects layout marshall over a host widget, window model, containers and panels that
 * last for one call. The open shots record is parsed first and separately, so a refused one
 * becomes an empty record and the layout is still read. Reading, applying and validating then
 * share one guard, where the first refusal skips the rest.
 */
#include "EffectsScreenReading.h"

#include <docking/ContainerManager.h>
#include <docking/WindowSystemModel.h>
#include <panels/EffectsPanelManager.h>
#include <screens/EffectsLayoutMarshall.h>

#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

namespace appfuzz {

namespace {

// Runs a reader whose refusals are exceptions of the standard hierarchy; anything else escapes.
bool Reads(const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool ReadEffectsScreen(const QString& layout, const QString& openCompositeShots) {
    using namespace oxel::ui;
    QWidget host;
    const WindowSystemModelPtr model = WindowSystemModel::Create();
    const auto containers = std::make_shared<ContainerManager>(model);
    const auto panels = std::make_shared<EffectsPanelManager>(&host, model);
    EffectsLayoutMarshall marshall(nullptr, model, containers, panels);
    OpenCompositeShotsRecord record;
    if (!Reads([&] { record = EffectsLayoutMarshall::ReadOpenCompositeShots(openCompositeShots); }))
        record = {};
    const bool loaded = Reads([&] {
        marshall.ReadScreen(layout);
        marshall.ApplyOpenCompositeShots(record, true, true);
        marshall.Validate();
    });
    // Runs outside the guard and on refused layouts too, so an exception here leaves the function.
    MarkSequencePanelActive(StripLayoutForStorage(layout));
    return loaded;
}

} // namespace appfuzz

#include <common/document/EarlyInit.h>

#include <common/model/CommandProcessor.h>

#include <QtGlobal>

#include <cstdlib>

// Q_INIT_RESOURCE names functions of the global namespace.
static void RegisterApplicationBundle() {
    Q_INIT_RESOURCE(LorvexApp);
}
static void ReleaseApplicationBundle() {
    Q_CLEANUP_RESOURCE(LorvexApp);
}
static void RegisterGeneralBundle() {
    Q_INIT_RESOURCE(LorvexCommon);
}
static void ReleaseGeneralBundle() {
    Q_CLEANUP_RESOURCE(LorvexCommon);
}
static void RegisterSequenceBundle() {
    Q_INIT_RESOURCE(SequenceStyles);
}
static void ReleaseSequenceBundle() {
    Q_CLEANUP_RESOURCE(SequenceStyles);
}
static void RegisterCompositionBundle() {
    Q_INIT_RESOURCE(CompositionStyles);
}
static void ReleaseCompositionBundle() {
    Q_CLEANUP_RESOURCE(CompositionStyles);
}

namespace oxel::ui::common {

void EarlyInit() {
    // Exit handlers run last first, so the bundles go in the reverse order of their registration,
    // and the command processor (destroyed at exit too) goes before the program's own bundle.
    static const bool done = [] {
        RegisterApplicationBundle();
        std::atexit(ReleaseApplicationBundle);
        CommandProcessor::Instance();
        RegisterGeneralBundle();
        std::atexit(ReleaseGeneralBundle);
        RegisterSequenceBundle();
        std::atexit(ReleaseSequenceBundle);
        RegisterCompositionBundle();
        std::atexit(ReleaseCompositionBundle);
        return true;
    }();
    (void)done;
}

} // namespace oxel::ui::common

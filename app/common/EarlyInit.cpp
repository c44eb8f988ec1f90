#include <common/EarlyInit.h>

#include <QtGlobal>

#include <cstdlib>

// Q_INIT_RESOURCE names a function of the global namespace.
static void RegisterResources() {
    Q_INIT_RESOURCE(LorvexApp);
}

static void ReleaseResources() {
    Q_CLEANUP_RESOURCE(LorvexApp);
}

namespace oxel::ui::common {

void EarlyInit() {
    static const bool done = [] {
        RegisterResources();
        std::atexit(ReleaseResources);
        return true;
    }();
    (void)done;
}

} // namespace oxel::ui::common

#include <common/document/EarlyInit.h>

#include <model/CommandProcessor.h>

#include <QtGlobal>

#include <cstdlib>

#include <malloc.h>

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

namespace {

// glibc raises its allocator's thresholds each time it gives a big buffer back to the system, up
// to a trim threshold of 64 MB, above the size of a thread's heap: from then on no thread's heap
// gives back the memory freed at its top, and the frames and pictures that a project's render
// lanes, decoders and workers freed stay resident in their heaps for good, some ten megabytes for
// each project opened and closed. Fixed thresholds keep buffers below 32 MB in the heaps, as the
// raised ones would (no page faults for each new frame), and let the free top of every heap go
// back once it passes 128 KB, glibc's own starting value.
void GiveFreedMemoryBack() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

} // namespace

void EarlyInit() {
    // Exit handlers run last first, so the bundles go in the reverse order of their registration,
    // and the command processor (destroyed at exit too) goes before the program's own bundle.
    static const bool done = [] {
        GiveFreedMemoryBack();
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

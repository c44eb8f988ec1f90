// Linked into the programs and test programs that draw with GL in sanitizer builds
// (lorvex_keep_gl_driver_loaded). LeakSanitizer looks for leaks at exit, after the GL driver that a
// context loaded has been unloaded again (when the X display closes): a block the driver keeps for
// the whole process then has a stack of unknown frames that no suppression can name.
// ThreadSanitizer, told to ignore the driver's calls (cmake/tsan.supp), ends the program with a
// failure when that driver is unloaded. Loading the driver once more here, for good, keeps it mapped
// to the end. Mesa's drivers are one file under many names, so the software driver's name pins
// whichever one a context picks.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

struct KeepGlDriverLoaded {
    KeepGlDriverLoaded() {
        const char* override = std::getenv("LIBGL_DRIVERS_PATH");
        const std::string folders = override && *override ? override : LORVEX_GL_DRIVER_FOLDER;
        std::size_t start = 0;
        while (start <= folders.size()) {
            const std::size_t end = std::min(folders.find(':', start), folders.size());
            const std::string path = folders.substr(start, end - start) + "/swrast_dri.so";
            if (dlopen(path.c_str(), RTLD_LAZY | RTLD_NODELETE))
                return;
            start = end + 1;
        }
    }
} keepGlDriverLoaded;

} // namespace

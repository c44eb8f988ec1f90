/*
 * Swaps three entries of the table from GlUnderTurns for wrappers that note the calling thread and
 * then call the real entry. The constructor copies the whole table into Driver() before it puts
 * the wrappers in; the destructor puts those three entries back. The saved table and the counters
 * belong to the process, so only one watch may live at a time: a second would save the wrappers as
 * the driver, and they would call themselves.
 */
#include "DriverCallWatch.h"

#include <glaro/gl/GlApi.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace exporttest {

namespace {

kcore::gl::GlApi& Driver() {
    static kcore::gl::GlApi driver;
    return driver;
}

std::atomic<int> inside{0};
std::atomic<int> mostInside{0};
std::mutex threadsMutex;
std::set<std::thread::id> threads;

struct Inside {
    Inside() {
        const int now = ++inside;
        int most = mostInside.load();
        // A failed exchange reloads most, so the loop ends once another thread has stored a count
        // at least as high.
        while (now > most && !mostInside.compare_exchange_weak(most, now)) {
        }
        const std::lock_guard lock(threadsMutex);
        threads.insert(std::this_thread::get_id());
    }
    ~Inside() { --inside; }
};

void Linger() {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void GLAPIENTRY TexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                              GLenum format, GLenum type, const void* pixels) {
    // Lives until the return, so the real call below still counts as inside.
    const Inside in;
    Linger();
    Driver().TexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}

void GLAPIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count) {
    const Inside in;
    Linger();
    Driver().DrawArrays(mode, first, count);
}

void GLAPIENTRY BindTexture(GLenum target, GLuint texture) {
    const Inside in;
    Driver().BindTexture(target, texture);
}

} // namespace

DriverCallWatch::DriverCallWatch() {
    kcore::gl::GlApi& under = kcore::gl::GlUnderTurns();
    Driver() = under;
    mostInside = 0;
    {
        const std::lock_guard lock(threadsMutex);
        threads.clear();
    }
    under.TexSubImage2D = TexSubImage2D;
    under.DrawArrays = DrawArrays;
    under.BindTexture = BindTexture;
}

DriverCallWatch::~DriverCallWatch() {
    kcore::gl::GlApi& under = kcore::gl::GlUnderTurns();
    under.TexSubImage2D = Driver().TexSubImage2D;
    under.DrawArrays = Driver().DrawArrays;
    under.BindTexture = Driver().BindTexture;
}

DriverCallWatch::Seen DriverCallWatch::SoFar() const {
    const std::lock_guard lock(threadsMutex);
    return {mostInside.load(), threads.size()};
}

} // namespace exporttest

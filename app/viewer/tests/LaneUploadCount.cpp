/*
 * Counts the texture uploads that threads other than the starting one make through the engine's GL
 * table, and notes their sizes. Starting saves the table and replaces its two upload entries with
 * wrappers, which count and then call the saved ones; stopping puts those two back. The results
 * stay readable after the stop, until the next start clears them.
 */
#include "LaneUploadCount.h"

#include <glaro/gl/GlApi.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace viewertest {

namespace {

struct Counts {
    // The total is atomic and the sizes have a mutex, so the two can differ for a moment while a
    // lane is between them.
    std::atomic<std::uint64_t> uploads{0};
    std::mutex sizesMutex;
    std::vector<std::pair<int, int>> sizes;
    std::thread::id starter;
    bool started = false;
    kcore::gl::GlApi saved;
};

Counts& Shared() {
    static Counts counts;
    return counts;
}

void Count(GLsizei width, GLsizei height) {
    Counts& counts = Shared();
    if (std::this_thread::get_id() == counts.starter)
        return;
    counts.uploads.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard lock(counts.sizesMutex);
    // Bounds the list, not the total: after 5000 uploads the count is 5000 and the list holds the
    // first 4096.
    if (counts.sizes.size() < 4096)
        counts.sizes.emplace_back(int(width), int(height));
}

void GLAPIENTRY CountedTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                  GLsizei height, GLint border, GLenum format, GLenum type,
                                  const void* data) {
    // A texture made without pixels (a canvas, a pool's target) uploads nothing.
    if (data)
        Count(width, height);
    Shared().saved.TexImage2D(target, level, internalFormat, width, height, border, format, type, data);
}

void GLAPIENTRY CountedTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                                     GLsizei height, GLenum format, GLenum type, const void* data) {
    // Records the size of the patch written, not of the whole texture.
    Count(width, height);
    Shared().saved.TexSubImage2D(target, level, x, y, width, height, format, type, data);
}

} // namespace

void StartLaneUploadCount() {
    Counts& counts = Shared();
    kcore::gl::GlApi& table = kcore::gl::Gl();
    // A repeated start keeps the running count, and keeps the wrappers from being saved as the
    // entries they call.
    if (counts.started)
        return;
    counts.started = true;
    counts.saved = table;
    counts.starter = std::this_thread::get_id();
    counts.uploads.store(0, std::memory_order_relaxed);
    {
        const std::lock_guard lock(counts.sizesMutex);
        counts.sizes.clear();
    }
    table.TexImage2D = CountedTexImage2D;
    table.TexSubImage2D = CountedTexSubImage2D;
}

void StopLaneUploadCount() {
    Counts& counts = Shared();
    if (!counts.started)
        return;
    counts.started = false;
    kcore::gl::GlApi& table = kcore::gl::Gl();
    // Restores what the start found. Another watch on the same entries must therefore be stopped
    // in the reverse order of starting.
    table.TexImage2D = counts.saved.TexImage2D;
    table.TexSubImage2D = counts.saved.TexSubImage2D;
}

std::uint64_t LaneUploads() {
    return Shared().uploads.load(std::memory_order_relaxed);
}

std::vector<std::pair<int, int>> LaneUploadSizes() {
    // The copy is made under the lock, so the caller's list stays still while lanes add to the
    // shared one.
    const std::lock_guard lock(Shared().sizesMutex);
    return Shared().sizes;
}

} // namespace viewertest

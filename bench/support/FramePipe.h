#pragma once
// The writer thread of an export benchmark: frame buffers go round between the thread that fills
// them and this one, which hands each filled buffer, in the order pushed, to the encoder's call.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace benchsupport {

class FramePipe {
public:
    // `push` encodes one buffer (false when the encoder refused it); `bytes` is each buffer's size.
    FramePipe(std::function<bool(std::uint8_t*)> push, std::size_t bytes, std::size_t buffers = 3)
        : push_(std::move(push)), buffers_(buffers, std::vector<std::uint8_t>(bytes)),
          thread_([this] { Run(); }) {
        for (std::size_t i = 0; i < buffers_.size(); ++i)
            free_.push_back(i);
    }
    ~FramePipe() { Close(); }
    FramePipe(const FramePipe&) = delete;
    FramePipe& operator=(const FramePipe&) = delete;

    // A free buffer to fill (waits for the writer to give one back).
    std::size_t Free() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !free_.empty(); });
        const std::size_t i = free_.front();
        free_.pop_front();
        return i;
    }
    std::uint8_t* Pixels(std::size_t i) { return buffers_[i].data(); }
    void Push(std::size_t i) {
        const std::lock_guard lock(mutex_);
        full_.push_back(i);
        changed_.notify_all();
    }
    // Waits for every pushed frame; false when the encoder refused one.
    bool Close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
        return ok_;
    }

    // The writer thread's time in the encoder's calls; read after Close.
    std::chrono::steady_clock::duration pushTime{};

private:
    void Run() {
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return closed_ || !full_.empty(); });
                if (full_.empty())
                    return;
                i = full_.front();
                full_.pop_front();
            }
            const auto pushed = std::chrono::steady_clock::now();
            ok_ = push_(buffers_[i].data()) && ok_;
            pushTime += std::chrono::steady_clock::now() - pushed;
            const std::lock_guard lock(mutex_);
            free_.push_back(i);
            changed_.notify_all();
        }
    }

    std::function<bool(std::uint8_t*)> push_;
    std::vector<std::vector<std::uint8_t>> buffers_;
    std::deque<std::size_t> free_, full_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    bool ok_ = true;
    std::thread thread_;
};

} // namespace benchsupport

#pragma once
// Private to the export worker's pipeline (ExportPipeline.cpp): what hands values from one stage to
// the next.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace oxel::ui::exportscreen {

// A first-in first-out queue between two stages of a job. Put waits while it holds its capacity
// and Take while it is empty; once closed, both return false at once, also to a stage already
// waiting, so that closing every queue stops every stage.
template <typename T> class StageQueue {
public:
    explicit StageQueue(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}

    bool Put(T value) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_closed || m_items.size() < m_capacity; });
        if (m_closed)
            return false;
        m_items.push_back(std::move(value));
        m_changed.notify_all();
        return true;
    }
    bool Take(T& value) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_closed || !m_items.empty(); });
        if (m_closed)
            return false;
        value = std::move(m_items.front());
        m_items.pop_front();
        m_changed.notify_all();
        return true;
    }
    void Close() {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<T> m_items;
    std::size_t m_capacity;
    bool m_closed = false;
};

} // namespace oxel::ui::exportscreen

/*
 * Puts the evaluations of frames rendered side by side into frame order. The smallest number in a
 * locked set of running frames holds the turn, and a thread-local pointer lets code deep in a
 * render find its own Frame. A Frame enters its number, waits at its first TakeTurn and wakes the
 * waiters as it goes.
 */
#include <common/expressions/ExpressionSequence.h>

#include <common/expressions/ExpressionEngine.h>

namespace oxel::ui::common {
namespace {

thread_local ExpressionSequence::Frame* t_frame = nullptr;

} // namespace

ExpressionSequence::ExpressionSequence(const std::shared_ptr<project::Project>& project)
    : m_engine(std::make_shared<ExpressionEngine>(project)) {}

ExpressionSequence::~ExpressionSequence() = default;

void ExpressionSequence::Begin(int frame) {
    const std::lock_guard lock(m_mutex);
    m_running.insert(frame);
}

void ExpressionSequence::End(int frame) {
    {
        const std::lock_guard lock(m_mutex);
        m_running.erase(frame);
    }
    // Every waiter tests for its own number, so waking just one could wake a frame whose turn has
    // not come and leave the right one asleep.
    m_ended.notify_all();
}

ExpressionSequence::Frame::Frame(ExpressionSequence* sequence, int frame)
    : m_sequence(sequence), m_frame(frame), m_outer(t_frame) {
    if (m_sequence == nullptr)
        return;
    m_sequence->Begin(frame);
    t_frame = this;
}

ExpressionSequence::Frame::~Frame() {
    if (m_sequence == nullptr)
        return;
    t_frame = m_outer;
    m_sequence->End(m_frame);
}

ExpressionSequence::Frame* ExpressionSequence::Frame::Current() {
    return t_frame;
}

ExpressionEngine& ExpressionSequence::Frame::TakeTurn() {
    if (!m_turn) {
        std::unique_lock lock(m_sequence->m_mutex);
        // Frames are begun in order, so the earliest running frame has every earlier one behind it.
        m_sequence->m_ended.wait(lock, [&] { return *m_sequence->m_running.begin() == m_frame; });
        m_turn = true;
    }
    return *m_sequence->m_engine;
}

ExpressionEngine& ExpressionSequence::Frame::Engine() const {
    return *m_sequence->m_engine;
}

} // namespace oxel::ui::common

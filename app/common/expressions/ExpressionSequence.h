#pragma once
// The expression state of one export. Globals an expression keeps, and `currentLayerIndex` and
// `currentLayerTime` that `thisComp.layer()` leaves, carry from one evaluation to the next, so an
// expression's value depends on every evaluation before it. An export therefore evaluates every
// expression of its frames on one engine of its own, fresh when the export starts, in frame order:
// a frame's evaluations wait until every frame begun before it has finished, whichever render lane
// renders it. So the pictures do not depend on the number of lanes, on which lane rendered what, or
// on what the program evaluated before the export.
//
// Threads: Begin is called in the order the frames are begun (the export's queue, under its lock);
// a Frame lives on the thread that renders its frame, and while it lives every expression that
// thread evaluates, whichever project's engine it is asked of, runs on the sequence's engine.

#include <settings/LorvexAppApi.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace oxel::project {
class Project;
}

namespace oxel::ui::common {

class ExpressionEngine;

class LORVEX_APP_API ExpressionSequence {
public:
    // The engine reads the project's colour depth as any project's engine does.
    explicit ExpressionSequence(const std::shared_ptr<project::Project>& project);
    ~ExpressionSequence();
    ExpressionSequence(const ExpressionSequence&) = delete;
    ExpressionSequence& operator=(const ExpressionSequence&) = delete;

    // The frame is begun: frames begun later evaluate after it has ended. Beginning a frame twice
    // is beginning it once.
    void Begin(int frame);
    // The frame's evaluations are over (rendered, failed or never rendered).
    void End(int frame);

    // The rendering of one frame on the calling thread: begins the frame (unless begun already)
    // and ends it when it goes. A null sequence gives a scope that changes nothing.
    class Frame {
    public:
        Frame(ExpressionSequence* sequence, int frame);
        ~Frame();
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;

        // The frame the calling thread renders under a sequence, or null.
        static Frame* Current();
        // The sequence's engine, once every frame begun before this one has ended.
        ExpressionEngine& TakeTurn();
        ExpressionEngine& Engine() const;

    private:
        ExpressionSequence* m_sequence;
        int m_frame;
        bool m_turn = false;
        Frame* m_outer;
    };

private:
    std::shared_ptr<ExpressionEngine> m_engine;
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    std::set<int> m_running; // begun and not ended
};

} // namespace oxel::ui::common

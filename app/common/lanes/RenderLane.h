#pragma once
// A render lane: a GL context of its own, which shares textures and programs with the program's,
// current on a thread of its own, which runs work items one at a time in posting order. A lane may
// hold a render engine made on its thread; an export runs several lanes side by side, each
// rendering other frames, and the viewer asks one for a picture without waiting on it.

#include <settings/LorvexAppApi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel::glaro {
class Glaro;
}

namespace oxel::ui::common {

class OxelRenderContext;

class RenderLane {
public:
    // Runs on the lane's thread with the lane's context current. A work item that throws is
    // logged and dropped; the lane goes on with the next one.
    using Work = std::function<void(RenderLane&)>;
    // Makes the context of a lane; throws (OpenGLUnavailable) when it cannot be made. Called on the
    // GUI thread.
    using ContextMaker = std::function<std::shared_ptr<OxelRenderContext>(int index)>;

    // On the GUI thread: makes the context (the calling thread's current context stays current),
    // starts the thread and waits until the context is current there. Throws OpenGLUnavailable,
    // with no thread left, when the context cannot be made or taken over by the thread.
    LORVEX_APP_API explicit RenderLane(int index, const ContextMaker& makeContext = {});
    // Drops the work not started, waits for the item running, destroys the engine under the lane's
    // context on the lane's thread, and ends the thread.
    LORVEX_APP_API ~RenderLane();
    LORVEX_APP_API RenderLane(const RenderLane&) = delete;
    RenderLane& operator=(const RenderLane&) = delete;

    // The lanes that could be made, of count asked for: a lane whose context cannot be made is
    // left out with one line in the log. Each has its index (0 to count - 1) as asked.
    LORVEX_APP_API static std::vector<std::unique_ptr<RenderLane>>
    MakeLanes(int count, const ContextMaker& makeContext = {});

    LORVEX_APP_API int Index() const;
    // From any thread; never blocks.
    LORVEX_APP_API void Post(Work work);
    // Returns once every item posted before it has run.
    LORVEX_APP_API void Drain();

    // On the lane's thread only: the lane's context and the engine it holds (null before one is
    // set). SetEngine destroys the engine held before. Making an engine (MakeEngine, common/gl)
    // writes GL's one function table, which every engine reads: make engines one lane at a time,
    // while no lane renders.
    LORVEX_APP_API const std::shared_ptr<OxelRenderContext>& Context() const;
    LORVEX_APP_API const std::shared_ptr<glaro::Glaro>& Engine() const;
    LORVEX_APP_API void SetEngine(std::shared_ptr<glaro::Glaro> engine);

private:
    struct State;
    void Run();

    std::unique_ptr<State> m_state;
};

} // namespace oxel::ui::common

#include <common/lanes/RenderLane.h>

#include <common/gl/OxelRenderContext.h>

#include <glaro/Glaro.h>

#include <QOpenGLContext>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>

namespace oxel::ui::common {

struct RenderLane::State {
    int index = 0;
    std::shared_ptr<OxelRenderContext> context;
    std::shared_ptr<glaro::Glaro> engine;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Work> work;
    bool stop = false;
    bool started = false;      // the thread has taken the context, or failed to
    bool contextTaken = false; // ... and it is current there
    std::uint64_t posted = 0;
    std::uint64_t done = 0;
    std::thread thread;
};

namespace {

std::shared_ptr<OxelRenderContext> MakeDefaultContext(int) {
    return std::make_shared<OxelRenderContext>();
}

// Making a context makes it current; the caller's context is current again afterwards.
class KeepCurrentContext {
public:
    KeepCurrentContext() : m_context(QOpenGLContext::currentContext()) {
        if (m_context != nullptr)
            m_surface = m_context->surface();
    }
    ~KeepCurrentContext() {
        if (m_context != nullptr && m_surface != nullptr)
            m_context->makeCurrent(m_surface);
    }
    KeepCurrentContext(const KeepCurrentContext&) = delete;
    KeepCurrentContext& operator=(const KeepCurrentContext&) = delete;

private:
    QOpenGLContext* m_context = nullptr;
    QSurface* m_surface = nullptr;
};

} // namespace

RenderLane::RenderLane(int index, const ContextMaker& makeContext) : m_state(std::make_unique<State>()) {
    m_state->index = index;
    {
        const KeepCurrentContext keep;
        m_state->context = makeContext ? makeContext(index) : MakeDefaultContext(index);
        if (!m_state->context)
            throw OpenGLUnavailable("Could not create an OpenGL context.");
        // Qt makes a context current only on the thread it belongs to: the lane's thread takes it.
        m_state->context->ReleaseFromThisThread();
    }
    m_state->thread = std::thread([this] { Run(); });
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [&] { return m_state->started; });
    if (!m_state->contextTaken) {
        lock.unlock();
        m_state->thread.join();
        m_state->context.reset();
        throw OpenGLUnavailable("Could not make the OpenGL context current.");
    }
}

RenderLane::~RenderLane() {
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->work.clear();
        m_state->stop = true;
    }
    m_state->changed.notify_all();
    if (m_state->thread.joinable())
        m_state->thread.join();
    m_state->context.reset();
}

std::vector<std::unique_ptr<RenderLane>> RenderLane::MakeLanes(int count, const ContextMaker& makeContext) {
    std::vector<std::unique_ptr<RenderLane>> lanes;
    for (int i = 0; i < count; ++i) {
        try {
            lanes.push_back(std::make_unique<RenderLane>(i, makeContext));
        } catch (const std::exception& error) {
            qWarning("render lane %d: left out, its OpenGL context could not be made: %s", i, error.what());
        }
    }
    return lanes;
}

int RenderLane::Index() const {
    return m_state->index;
}

void RenderLane::Post(Work work) {
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->work.push_back(std::move(work));
        ++m_state->posted;
    }
    m_state->changed.notify_all();
}

void RenderLane::Drain() {
    std::unique_lock lock(m_state->mutex);
    const std::uint64_t target = m_state->posted;
    m_state->changed.wait(lock, [&] { return m_state->done >= target || m_state->stop; });
}

const std::shared_ptr<OxelRenderContext>& RenderLane::Context() const {
    return m_state->context;
}

const std::shared_ptr<glaro::Glaro>& RenderLane::Engine() const {
    return m_state->engine;
}

void RenderLane::SetEngine(std::shared_ptr<glaro::Glaro> engine) {
    // The engine held before goes under the lane's context, which its destructor finds current.
    m_state->engine.reset();
    m_state->engine = std::move(engine);
}

void RenderLane::Run() {
    State& s = *m_state;
    // Named before the owner hears of the start: a thread list (a debugger's, top's, a test's) then
    // tells each lane's thread from the GL driver's and the rest of the program's.
    const std::string name = "render lane " + std::to_string(s.index);
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    const bool taken = s.context->AcquireOnThisThread();
    {
        const std::lock_guard lock(s.mutex);
        s.started = true;
        s.contextTaken = taken;
    }
    s.changed.notify_all();
    if (!taken)
        return;
    for (;;) {
        Work work;
        {
            std::unique_lock lock(s.mutex);
            s.changed.wait(lock, [&] { return s.stop || !s.work.empty(); });
            if (s.stop)
                break;
            work = std::move(s.work.front());
            s.work.pop_front();
        }
        try {
            work(*this);
        } catch (const std::exception& error) {
            qWarning("render lane %d: a work item failed: %s", s.index, error.what());
        } catch (...) {
            qWarning("render lane %d: a work item failed", s.index);
        }
        work = nullptr;
        {
            const std::lock_guard lock(s.mutex);
            ++s.done;
        }
        s.changed.notify_all();
    }
    // The engine frees its GL objects under the lane's context. The context and its surface go
    // on the owner's thread, where the surface was made: here the context only lets go.
    try {
        s.engine.reset();
    } catch (...) {
        qWarning("render lane %d: the render engine failed to close", s.index);
    }
    s.context->ReleaseFromThisThread();
}

} // namespace oxel::ui::common

#include <glaro/gl/GlTurn.h>

#include "GlTurns.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace kcore::gl {

namespace {

std::mutex& TurnMutex() {
    static std::mutex mutex;
    return mutex;
}

thread_local int held = 0;
thread_local bool firstInLine = false;
// Set when a first-in-line thread let go while others waited: it takes the turn again only once one
// of them has had it (othersTaken moved past `owedSince`), or it would keep them out for good.
thread_local bool owes = false;
thread_local int owedSince = 0;

// The first-in-line threads' gate: twice how many of them wait for the turn now, and a pass (the low
// bit) that one owing the others leaves open until one of them has taken the turn. Without the pass, a
// thread kept at the gate could not pay the debt of the one that keeps it there.
std::atomic<int>& Gate() {
    static std::atomic<int> gate{0};
    return gate;
}
constexpr int kPass = 1, kFirstWaiting = 2;

// How many other threads are on their way to the turn, at the gate or past it, and how many times one
// of them has taken it. One kept at the gate counts: a first-in-line thread that let go and came back
// before it woke would otherwise find nobody waiting, and keep it out for good.
std::atomic<int>& OthersWaiting() {
    static std::atomic<int> waiting{0};
    return waiting;
}
std::atomic<int>& OthersTaken() {
    static std::atomic<int> taken{0};
    return taken;
}

// A module's copy takes its host's turn; the engine's, the mutex above.
using HostTurnFn = void (*)(std::int32_t take);
HostTurnFn& HostTurn() {
    static HostTurnFn turn = nullptr;
    return turn;
}

template <auto Member> struct Turned;

template <typename R, typename... A, R (*GlApi::*Member)(A...)> struct Turned<Member> {
    static R Call(A... arguments) {
        const GlTurn turn;
        return (GlUnderTurns().*Member)(arguments...);
    }
};

// This context's commands carried out, waited for outside the turn, so that the call after it finds
// nothing of this context to wait for while it holds the turn. Inside a turn held already (an effect
// module's render) there is nobody to let in meanwhile.
void AwaitOwnCommands() {
    const GlApi& under = GlUnderTurns();
    if (GlTurn::Held() || !under.FenceSync || !under.ClientWaitSync || !under.DeleteSync)
        return;
    GLsync fence = nullptr;
    {
        const GlTurn turn;
        fence = under.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
    if (!fence)
        return;
    under.ClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, ~GLuint64(0));
    const GlTurn turn;
    under.DeleteSync(fence);
}

// It only waits, for a fence that is there whoever deletes it: a lane waiting for another lane's
// commands must not keep that lane from finishing them.
GLenum ClientWaitSync(GLsync fence, GLbitfield flags, GLuint64 timeout) {
    return GlUnderTurns().ClientWaitSync(fence, flags, timeout);
}

void Finish() {
    AwaitOwnCommands();
    const GlTurn turn;
    GlUnderTurns().Finish();
}

void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
    AwaitOwnCommands();
    const GlTurn turn;
    GlUnderTurns().ReadPixels(x, y, width, height, format, type, pixels);
}

void* MapBuffer(GLenum target, GLenum access) {
    // A buffer mapped to be written is one the engine fills for a draw to come: waiting would only
    // end the scene being binned.
    if (access != GL_WRITE_ONLY)
        AwaitOwnCommands();
    const GlTurn turn;
    return GlUnderTurns().MapBuffer(target, access);
}

} // namespace

void GlTurn::Take() {
    if (held == 0) {
        if (HostTurn()) {
            HostTurn()(1);
        } else if (firstInLine) {
            // Others still to pass the gate wait from now on, but for one this thread owes; one already
            // past it takes its turn.
            std::atomic<int>& gate = Gate();
            gate.fetch_add(kFirstWaiting);
            if (owes) {
                std::atomic<int>& taken = OthersTaken();
                for (int now = taken.load(); now == owedSince; now = taken.load())
                    taken.wait(now);
                owes = false;
            }
            TurnMutex().lock();
            if (gate.fetch_sub(kFirstWaiting) < 2 * kFirstWaiting)
                gate.notify_all();
        } else {
            OthersWaiting().fetch_add(1);
            std::atomic<int>& gate = Gate();
            for (int now = gate.load(); now >= kFirstWaiting && !(now & kPass); now = gate.load())
                gate.wait(now);
            // Past the gate: this thread takes the turn whoever waits now.
            TurnMutex().lock();
            OthersWaiting().fetch_sub(1);
            if (gate.load() & kPass)
                gate.fetch_and(~kPass);
            OthersTaken().fetch_add(1);
            OthersTaken().notify_all();
        }
    }
    ++held;
}

void GlTurn::LetGo() {
    if (--held == 0) {
        if (HostTurn()) {
            HostTurn()(0);
            return;
        }
        if (firstInLine && OthersWaiting().load() > 0) {
            // Read while the turn is held, so that no other thread has taken it since.
            owes = true;
            owedSince = OthersTaken().load();
            Gate().fetch_or(kPass);
            Gate().notify_all();
        }
        TurnMutex().unlock();
    }
}

bool GlTurn::Held() {
    return held > 0;
}

void GlTurn::PutThisThreadFirst() {
    firstInLine = true;
}

GlTurnGap::GlTurnGap() : m_held(held) {
    if (m_held > 0) {
        held = 1;
        GlTurn::LetGo();
    }
}

GlTurnGap::~GlTurnGap() {
    if (m_held > 0) {
        GlTurn::Take();
        held = m_held;
    }
}

void TakeHostTurns(GlApi& table, void (*hostTurn)(std::int32_t take)) {
    HostTurn() = hostTurn;
    TakeTurns(table);
}

GlApi& GlUnderTurns() {
    static GlApi under;
    return under;
}

void TakeTurns(GlApi& table) {
    GlUnderTurns() = table;
#define KCORE_GL_TURN(member, symbol)                                                                        \
    if (table.member)                                                                                        \
        table.member = &Turned<&GlApi::member>::Call;
    KCORE_GL_FUNCTIONS(KCORE_GL_TURN)
#undef KCORE_GL_TURN
    if (table.ClientWaitSync)
        table.ClientWaitSync = &ClientWaitSync;
    if (table.Finish)
        table.Finish = &Finish;
    if (table.ReadPixels)
        table.ReadPixels = &ReadPixels;
    if (table.MapBuffer)
        table.MapBuffer = &MapBuffer;
}

} // namespace kcore::gl

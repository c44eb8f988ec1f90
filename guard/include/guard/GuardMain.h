#pragma once
// The guard program: maps the block named on its command line, tells the main program it is
// ready, sleeps until the main program ends or crashes, and after a crash shows the crash dialog,
// which releases the main program when it closes.

#include <guardipc/GuardSharedBlock.h>

#include <functional>

namespace oxel::ui::crash {

struct GuardHooks {
    // Test builds only: what happens after a crash instead of the dialog. It must release the
    // main program as the dialog would.
    std::function<void(guardipc::GuardSharedBlock* block)> onCrash;
};

// The guard's whole run; the result is its exit code (1 for a bad command line or block).
int RunGuard(int argc, char** argv, const GuardHooks& hooks = {});

// False when the dialog would have no screen to show on (the offscreen and minimal platforms, or
// no display server named); a crash then releases the main program at once.
bool HasDisplayForDialog();

// Sets the dump-done event: the crashed main program may end now.
void ReleaseMainProgram(guardipc::GuardSharedBlock* block);

} // namespace oxel::ui::crash

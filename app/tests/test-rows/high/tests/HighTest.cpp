// A test, not scanned: its includes of the kits are no edges.
#include <high/tests/support/Kit.h>
#include <low/tests/support/Other.h>

// A test, not scanned: its include of the kit is no edge.
#include <high/tests/support/Kit.h>

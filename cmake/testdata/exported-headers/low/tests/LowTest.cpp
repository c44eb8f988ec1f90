/*
 * Gives 0, the default initializer of count in a fresh Tested.
 */
#include <low/Tested.h>

int testedCount() { return Tested{}.count; }

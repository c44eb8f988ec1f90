/*
 * Defines the function that Used::value() calls from whichever code includes it.
 */
#include "Inner.h"
#include "Unmarked.h"
#include <low/Tested.h>
#include <low/Used.h>

int reached() { return inner() + unmarked(); }

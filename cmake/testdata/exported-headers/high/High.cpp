/*
 * Calls an inline method that itself calls reached(), so this code needs that symbol too.
 */
#include <low/Used.h>

int high() { return Used{}.value(); }

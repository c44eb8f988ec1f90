#pragma once
// A test kit includes the program rooms it drives and the test kit its row names: no fault.
#include <high/High.h>
#include <low/Low.h>
#include <low/tests/support/Other.h>

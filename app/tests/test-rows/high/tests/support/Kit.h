#pragma once
// A test kit includes the program rooms it drives: no fault.
#include <high/High.h>
#include <low/Low.h>

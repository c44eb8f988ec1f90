#pragma once
// A test kit that reaches a test kit its row does not name: the wall must name this line.
#include <high/tests/support/Kit.h>
#include <low/Low.h>

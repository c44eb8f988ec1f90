#pragma once
// A program room that reaches into a test kit: the wall must name this line.
#include <high/tests/support/Kit.h>

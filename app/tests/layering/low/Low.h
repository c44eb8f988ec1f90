#pragma once
// A file of the bottom folder that reaches up: the wall must name this line.
#include <high/High.h>

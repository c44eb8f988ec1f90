#pragma once
#include <lib/gl/Fine.h>
#include <vector>

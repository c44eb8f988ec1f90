#pragma once
#include "../../../src/core/Canvas.h"

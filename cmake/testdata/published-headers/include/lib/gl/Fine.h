#pragma once
#include "../Good.h"

#pragma once
#include <lib/Good.h>
#include <core/Canvas.h>

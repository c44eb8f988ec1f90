#include <core/Canvas.h>
#include <lib/Good.h>

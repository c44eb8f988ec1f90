/*
 * Includes the declaring header so that users of First() also get the metatype declaration.
 */
#pragma once
#include <hub/Declares.h>
demo::ThingPtr First();

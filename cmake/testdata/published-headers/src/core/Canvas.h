/*
 * An empty but complete type, so including code can create one by value.
 */
#pragma once
struct Canvas {};

#pragma once
// The record lies below geometry, whose triangle lists carry it; this path stays for the
// benchmarks that include it from here.
#include <records/MaterialProperties.h>

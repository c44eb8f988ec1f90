#pragma once
// Marks what the Pyrel library exports; everything else stays inside it (hidden visibility).

#define PYREL_API __attribute__((visibility("default")))

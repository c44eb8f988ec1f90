#pragma once
// Marks what the Tovik library exports; everything else stays inside it (hidden visibility).

#define TOVIK_API __attribute__((visibility("default")))

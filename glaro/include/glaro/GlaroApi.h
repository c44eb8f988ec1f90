#pragma once
// Marks what the Glaro library exports; everything else stays inside it (hidden visibility).

#define GLARO_API __attribute__((visibility("default")))

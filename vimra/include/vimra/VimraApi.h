#pragma once
// Marks what the Vimra library exports; everything else stays inside it (hidden visibility).

#define VIMRA_API __attribute__((visibility("default")))

#pragma once
// Marks what the KtMedia library exports; everything else stays inside it (hidden visibility).

#define KTMEDIA_API __attribute__((visibility("default")))

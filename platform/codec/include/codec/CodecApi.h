#pragma once
// Marks what the codec library exports; everything else stays inside it (hidden visibility).

#define CODEC_API __attribute__((visibility("default")))

#pragma once
// Marks what the Project library exports; everything else stays inside it (hidden visibility).

#define PROJECT_API __attribute__((visibility("default")))

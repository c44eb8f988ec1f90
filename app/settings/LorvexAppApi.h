#pragma once
// Marks what a library of the program exports to the libraries and programs above it; everything
// else stays inside its library (hidden visibility). One mark serves every folder's library.

#define LORVEX_APP_API __attribute__((visibility("default")))

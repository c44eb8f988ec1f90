// Twenty-four lines of code among comments and blank lines, one over the test's file limit (23).
#pragma once

/* A block comment
   over three lines
   counts for nothing. */
namespace demo {

// Two statements on one line, and a bracket with no pair on its line, are one line each.
inline int Pair(int a) { int b = a; int c[2] = {b, b}; return c[0]; }
inline int Open(int a) { return a > 0 ? a : [
    ]() { return 0; }(); }

struct Counted {
    int field0 = 0;
    int field1 = 1;
    int field2 = 2;
    int field3 = 3;
    int field4 = 4;
    int field5 = 5;
    int field6 = 6;
    int field7 = 7;
    int field8 = 8;
    int field9 = 9;
    int field10 = 10;
    int field11 = 11;
    int field12 = 12;
    int field13 = 13;
    int field14 = 14;
    int field15 = 15;
};

} // namespace demo

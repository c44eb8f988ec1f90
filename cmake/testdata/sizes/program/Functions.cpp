// A function one line over the limit the test sets (10) and one at it, in a file at the test's file
// limit (23 lines of code).
namespace demo {

int Long(int a) {
    int b = a + 1;
    int c = b * 2;
    int d = c - 3;
    int e = d / 4;
    int f = e % 5;
    int g = f + 6;
    int h = g * 7;
    int i = h - 8;
    return i;
}

int AtTheLimit(int a) {
    int b = a + 1;
    int c = b * 2;
    int d = c - 3;
    int e = d / 4;
    int f = e % 5;
    int g = f + 6;
    int h = g * 7;
    return h;
}

} // namespace demo

// A test's function and file are no program code: neither is checked.
namespace demo {
int UncheckedTest(int a) {
    a += 1;
    a += 1;
    a += 1;
    a += 1;
    a += 1;
    a += 1;
    a += 1;
    a += 1;
    a += 1;
    a += 1;
    a += 1;
    return a;
}
} // namespace demo

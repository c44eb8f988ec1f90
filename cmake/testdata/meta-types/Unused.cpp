/*
 * Returns a constant that depends on nothing the included header declares.
 */
#include <hub/Declares.h>
int Nothing() {
    return 0;
}

/*
 * Needs the included header for the CountThings() declaration alone, not for the pointer type.
 */
#include <hub/Declares.h>
int Count() {
    return demo::CountThings();
}

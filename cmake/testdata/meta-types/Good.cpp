/*
 * Tests for a non-null ThingPtr; a variant that cannot convert yields a null one, hence false.
 */
#include <hub/Declares.h>
#include <QVariant>
bool Holds(const QVariant& v) {
    return v.value<demo::ThingPtr>() != nullptr;
}

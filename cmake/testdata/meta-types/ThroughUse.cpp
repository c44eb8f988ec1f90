/*
 * Takes a ThingPtr out of a variant, with its metatype declaration arriving through Through.h.
 */
#include "Through.h"
#include <QVariant>
demo::ThingPtr Take(const QVariant& v) {
    return qvariant_cast<demo::ThingPtr>(v);
}

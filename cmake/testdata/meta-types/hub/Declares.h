/*
 * Thing can stay incomplete behind the shared_ptr; the metatype macro must stand outside the
 * namespace.
 */
#pragma once
#include <QMetaType>
#include <memory>
namespace demo {
struct Thing;
using ThingPtr = std::shared_ptr<Thing>;
int CountThings();
} // namespace demo
Q_DECLARE_METATYPE(demo::ThingPtr)

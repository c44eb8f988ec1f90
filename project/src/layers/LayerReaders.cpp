/*
 * Finds the function that builds a layer from an XML element by the element's tag. One table
 * serves the whole process; the first Find or Register fills it with the built-in kinds, and later
 * registrations add to it or replace entries. The table is touched only under its mutex, but a
 * reader runs after Find has released it.
 */
#include "layers/LayerReaders.h"

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/Effect3DLayer.h>
#include <project/GradeLayer.h>
#include <project/LightLayer.h>
#include <project/PointLayer.h>
#include <project/TextLayer.h>

#include <map>
#include <mutex>

namespace oxel::project {

namespace {
struct Table {
    std::mutex mutex;
    std::map<QString, LayerReaders::Reader> readers;
};

// A local static is built on the first call, and C++ makes that thread-safe, so registration works
// even during static initialisation.
Table& Readers() {
    static Table table;
    return table;
}
} // namespace

class LayerReaders::BuiltIn {
public:
    // Takes no lock: both callers already hold the mutex, and std::mutex must not be locked twice
    // by one thread.
    static void Add(std::map<QString, Reader>& readers) {
        readers[QStringLiteral("AssetLayer")] = [](const QDomElement& e,
                                                   const LayerReadContext& c) -> LayerPtr {
            return LayerPtr(new AssetLayer(e, c.pluginManager));
        };
        readers[QStringLiteral("Effect3DLayer")] = [](const QDomElement& e,
                                                      const LayerReadContext& c) -> LayerPtr {
            return LayerPtr(new Effect3DLayer(e, c.effectFactory, c.textureCache));
        };
        readers[QStringLiteral("CameraLayer")] = [](const QDomElement& e,
                                                    const LayerReadContext&) -> LayerPtr {
            return LayerPtr(new CameraLayer(e));
        };
        readers[QStringLiteral("LightLayer")] = [](const QDomElement& e,
                                                   const LayerReadContext&) -> LayerPtr {
            return LayerPtr(new LightLayer(e));
        };
        readers[QStringLiteral("GradeLayer")] = [](const QDomElement& e,
                                                   const LayerReadContext& c) -> LayerPtr {
            return LayerPtr(new GradeLayer(e, c.pluginManager));
        };
        readers[QStringLiteral("PointLayer")] = [](const QDomElement& e,
                                                   const LayerReadContext&) -> LayerPtr {
            return LayerPtr(new PointLayer(e, Deserializer()));
        };
        readers[QStringLiteral("TextLayer")] = [](const QDomElement& e,
                                                  const LayerReadContext& c) -> LayerPtr {
            return LayerPtr(new TextLayer(e, c.pluginManager));
        };
    }
};

LayerReaders::Reader LayerReaders::Find(const QString& tag) {
    Table& table = Readers();
    std::lock_guard lock(table.mutex);
    // Nothing removes entries, so an empty table means it was never filled.
    if (table.readers.empty())
        BuiltIn::Add(table.readers);
    const auto found = table.readers.find(tag);
    // An unknown tag gives an empty Reader, which the caller must test for. A known one is copied
    // while the lock is still held.
    return found == table.readers.end() ? Reader() : found->second;
}

void LayerReaders::Register(const QString& tag, Reader reader) {
    Table& table = Readers();
    std::lock_guard lock(table.mutex);
    // The built-ins must go in first: a registration into an empty table would make it non-empty,
    // and they would never be added.
    if (table.readers.empty())
        BuiltIn::Add(table.readers);
    // Replaces an entry with the same tag, so registering "TextLayer" overrides the built-in
    // reader.
    table.readers[tag] = std::move(reader);
}

} // namespace oxel::project

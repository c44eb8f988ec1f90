#pragma once
// The identifier type of the document as a Qt meta-type, so that it travels in signals by name
// ("kcore::KtID") and in QVariant values, and as a key of Qt's hashes.

#include <kcore/KtID.h>

#include <QHashFunctions>
#include <QMetaType>

namespace kcore {

inline size_t qHash(const KtID& id, size_t seed = 0) noexcept {
    return ::qHash(quint64(id.Hash()), seed);
}

} // namespace kcore

Q_DECLARE_METATYPE(kcore::KtID)

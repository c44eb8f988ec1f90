// Deliberately includes nothing of the application: only the identifier and Qt's hash.
#include "IdentifierHashPlain.h"

namespace identifierhash {

size_t HashWithoutMetaType(const kcore::KtID& id, size_t seed) {
    return QHashPrivate::calculateHash(id, seed);
}

int FindWithoutMetaType(const QHash<kcore::KtID, int>& table, const kcore::KtID& id) {
    return table.value(id, -1);
}

} // namespace identifierhash

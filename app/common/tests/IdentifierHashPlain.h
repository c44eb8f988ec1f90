#pragma once
// Hash look-ups compiled in a file that does not see the identifier's meta-type header.
#include <kcore/KtID.h>

#include <QHash>

namespace identifierhash {
size_t HashWithoutMetaType(const kcore::KtID& id, size_t seed);
int FindWithoutMetaType(const QHash<kcore::KtID, int>& table, const kcore::KtID& id);
} // namespace identifierhash

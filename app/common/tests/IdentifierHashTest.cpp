// Qt's hash of an identifier must not depend on which headers a file includes: every QHash keyed
// by identifiers is instantiated in many files, and the linker keeps one instantiation for all.
#include <model/KtIDMetaType.h>

#include <QHash>

#include <gtest/gtest.h>

#include "IdentifierHashPlain.h"

// A qHash overload for identifiers in any application header would bring the fault back: files
// that see it and files that do not would hash the same keys differently.
static_assert(!QHashPrivate::HasQHashOverload<kcore::KtID>, "identifiers hash through std::hash only");

TEST(IdentifierHash, IsTheSameWithAndWithoutTheMetaTypeHeader) {
    const kcore::KtID ids[] = {kcore::KtID(), kcore::KtID::Generate(), kcore::KtID::Generate()};
    for (const kcore::KtID& id : ids) {
        for (size_t seed : {size_t(0), size_t(1), size_t(0x9E3779B97F4A7C15ull)}) {
            EXPECT_EQ(QHashPrivate::calculateHash(id, seed), identifierhash::HashWithoutMetaType(id, seed))
                << id.ToStdString() << " seed " << seed;
        }
    }
}

TEST(IdentifierHash, AHashFilledInOneFileFindsItsKeysInAnother) {
    QHash<kcore::KtID, int> table;
    std::vector<kcore::KtID> ids;
    for (int i = 0; i < 200; ++i) {
        ids.push_back(kcore::KtID::Generate());
        table.insert(ids.back(), i);
    }
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(identifierhash::FindWithoutMetaType(table, ids[size_t(i)]), i);
}

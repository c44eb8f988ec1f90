#pragma once
// The keys under which the property-tree item cache files its rows: an object's identifier with a
// property key, a field or an item's name. GUI thread only.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QString>

#include <cstdint>
#include <string>

namespace oxel::ui::common::DataUtilities {

LORVEX_APP_API QString FieldIdentifier(const kcore::KtID& id, const std::string& key);
LORVEX_APP_API QString FieldIdentifier(const kcore::KtID& id, std::int32_t field);
// The same keys from the identifier's text (IdentifierText), for a caller that files many rows of
// one object.
LORVEX_APP_API QString IdentifierText(const kcore::KtID& id);
LORVEX_APP_API QString FieldIdentifier(const QString& idText, const std::string& key);
LORVEX_APP_API QString FieldIdentifier(const QString& idText, std::int32_t field);
LORVEX_APP_API QString NamedItemIdentifier(const kcore::KtID& id, const QString& name);

} // namespace oxel::ui::common::DataUtilities

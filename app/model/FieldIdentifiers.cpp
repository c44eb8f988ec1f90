// The keys under which the property-tree item cache files its rows.

#include <model/FieldIdentifiers.h>

namespace oxel::ui::common::DataUtilities {

// The row caches build these texts on every look-up: appended, not formatted.
QString IdentifierText(const kcore::KtID& id) {
    return QString::fromLatin1(id.ToStdString());
}

QString FieldIdentifier(const QString& idText, const std::string& key) {
    return idText + QLatin1Char('_') + QString::fromStdString(key);
}

QString FieldIdentifier(const QString& idText, std::int32_t field) {
    return idText + QLatin1Char('_') + QString::number(field);
}

QString FieldIdentifier(const kcore::KtID& id, const std::string& key) {
    return FieldIdentifier(IdentifierText(id), key);
}

QString FieldIdentifier(const kcore::KtID& id, std::int32_t field) {
    return FieldIdentifier(IdentifierText(id), field);
}

QString NamedItemIdentifier(const kcore::KtID& id, const QString& name) {
    return QStringLiteral("%1%2").arg(QString::fromStdString(id.ToStdString()), name);
}

} // namespace oxel::ui::common::DataUtilities

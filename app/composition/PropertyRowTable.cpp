#include <composition/PropertyRowTable.h>

#include <model/ControlFactoryData.h>

namespace oxel::ui::composition {

using common::TreeItem;

QVariant RowFactoryData(const RowSpec& row, TranslateFunction tr) {
    switch (row.control) {
    case TreeItem::ControlInteger:
    case TreeItem::ControlUnsigned:
    case TreeItem::ControlFloat:
    case TreeItem::ControlDouble:
        if (!row.ranged)
            return QVariant();
        return QVariant::fromValue(common::LabelScrubberFactoryData(row.minimum, row.maximum, row.decimals,
                                                                    QString(), QString::fromUtf8(row.suffix),
                                                                    {0.0, 0.5, 1.0}, QColor(), QColor()));
    case TreeItem::ControlPoint2D:
    case TreeItem::ControlPoint3D:
        if (!row.ranged)
            return QVariant();
        return QVariant::fromValue(common::Point3DControlFactoryData(row.minimum, row.maximum));
    case TreeItem::ControlVector3D:
        if (!row.ranged)
            return QVariant();
        return QVariant::fromValue(common::Vector3DControlFactoryData(static_cast<float>(row.minimum),
                                                                      static_cast<float>(row.maximum)));
    case TreeItem::ControlAngle:
        if (!row.ranged)
            return QVariant();
        return QVariant::fromValue(common::RotationControlFactoryData(
            static_cast<float>(row.minimum), static_cast<float>(row.maximum),
            common::RotationControlFactoryData::ShowTurns));
    case TreeItem::ControlChoice: {
        QList<QPair<QString, QVariant>> entries;
        for (const RowChoice& choice : row.choices)
            entries.append({tr(choice.text, nullptr, -1), QVariant(static_cast<int>(choice.value))});
        return QVariant::fromValue(common::ListBoxFactoryData(entries));
    }
    default:
        return QVariant();
    }
}

TreeItemPtr MakeRow(const RowSpec& row, const kcore::KtID& owner, TranslateFunction tr) {
    const QString label = tr(row.label, nullptr, -1);
    const QVariant data = RowFactoryData(row, tr);
    TreeItemPtr item = row.key == nullptr
                           ? TreeItem::CreateGroupItem(owner, row.field, label, row.control, row.flags, data,
                                                       kcore::KtID::Generate())
                           : TreeItem::CreatePropertyItem(owner, label, row.key, row.control, row.flags, data,
                                                          kcore::KtID::Generate());
    if (row.controlMode != 0)
        item->SetControlMode(row.controlMode);
    return item;
}

void AppendRows(const TreeItemPtr& group, const kcore::KtID& owner, std::span<const RowSpec> table,
                TranslateFunction tr, int variant) {
    for (const RowSpec& row : table)
        if (row.IsMadeFor(variant))
            group->AppendChild(MakeRow(row, owner, tr));
}

TreeItemPtr MakeGroup(common::DataType type, const char* label, const kcore::KtID& owner,
                      TranslateFunction tr, std::uint32_t flags) {
    return TreeItem::CreateObjectItem(type, tr(label, nullptr, -1), flags, kcore::KtID::Generate(), owner);
}

TreeItemPtr MakeGroup(common::DataType type, const char* label, const kcore::KtID& owner,
                      std::span<const RowSpec> table, TranslateFunction tr, int variant) {
    TreeItemPtr group = MakeGroup(type, label, owner, tr);
    AppendRows(group, owner, table, tr, variant);
    return group;
}

} // namespace oxel::ui::composition

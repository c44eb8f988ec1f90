#pragma once
// What the row-table suites share: a text form of a row and its subtree (one line per row, two
// blanks of indentation per level) to compare with golden tables written out in the tests, and
// the checks every table must pass whatever its rows (fresh identifiers, owners, the common
// factory data of number rows).

#include <model/ControlFactoryData.h>
#include <model/TreeItem.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace comptest {

using oxel::ui::common::TreeItem;
using oxel::ui::common::TreeItemPtr;

inline QString Number(double value) {
    return QString::number(value, 'g', 15);
}

inline QString DataText(const QVariant& data) {
    namespace c = oxel::ui::common;
    if (!data.isValid())
        return QString();
    if (data.metaType() == QMetaType::fromType<c::LabelScrubberFactoryData>()) {
        const auto d = data.value<c::LabelScrubberFactoryData>();
        QString text =
            QStringLiteral(" [%1..%2 d%3").arg(Number(d.minimum), Number(d.maximum)).arg(d.decimals);
        if (!d.trailingText.isEmpty())
            text += QLatin1Char(' ') + d.trailingText;
        return text + QLatin1Char(']');
    }
    if (data.metaType() == QMetaType::fromType<c::Point3DControlFactoryData>()) {
        const auto d = data.value<c::Point3DControlFactoryData>();
        return QStringLiteral(" [p %1..%2]").arg(Number(d.minimum), Number(d.maximum));
    }
    if (data.metaType() == QMetaType::fromType<c::Vector3DControlFactoryData>()) {
        const auto d = data.value<c::Vector3DControlFactoryData>();
        return QStringLiteral(" [v %1..%2]").arg(Number(d.minimum), Number(d.maximum));
    }
    if (data.metaType() == QMetaType::fromType<c::RotationControlFactoryData>()) {
        const auto d = data.value<c::RotationControlFactoryData>();
        return QStringLiteral(" [r %1..%2%3]")
            .arg(Number(d.minimum), Number(d.maximum), d.options & 1 ? QStringLiteral(" turns") : QString());
    }
    if (data.metaType() == QMetaType::fromType<c::ListBoxFactoryData>()) {
        QStringList entries;
        for (const auto& entry : data.value<c::ListBoxFactoryData>().entries)
            entries << QStringLiteral("%1=%2").arg(entry.first).arg(entry.second.toInt());
        return QStringLiteral(" {") + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return QStringLiteral(" [") + QString::fromLatin1(data.typeName()) + QLatin1Char(']');
}

inline void Describe(const TreeItemPtr& row, int depth, QStringList& lines) {
    QString line = QString(depth * 2, QLatin1Char(' '));
    switch (row->ItemKind()) {
    case TreeItem::KindGroup:
        line += QStringLiteral("#%1 \"%2\" c%3").arg(row->SubType()).arg(row->Name()).arg(row->ControlType());
        break;
    case TreeItem::KindProperty:
        line += QStringLiteral("%1 \"%2\" c%3")
                    .arg(QString::fromStdString(row->Key()), row->Name())
                    .arg(row->ControlType());
        break;
    default:
        line += QStringLiteral("%1 \"%2\"").arg(row->ObjectType()).arg(row->Name());
        break;
    }
    line += QStringLiteral(" f%1").arg(row->RowOptions());
    line += DataText(row->Data());
    const int usualMode = row->ControlType() == TreeItem::ControlPoint2D ? 1000 : 1001;
    if (row->ControlMode() != usualMode)
        line += QStringLiteral(" m%1").arg(row->ControlMode());
    lines << line;
    for (const TreeItemPtr& child : row->Children())
        Describe(child, depth + 1, lines);
}

// The row and its subtree in the golden tables' form, for readable comparisons.
inline std::string Table(const TreeItemPtr& row) {
    QStringList lines;
    Describe(row, 0, lines);
    return lines.join(QLatin1Char('\n')).toStdString();
}

// A golden table written as a raw string with one leading newline.
inline std::string Golden(const char* text) {
    return QString::fromUtf8(text).trimmed().toStdString();
}

inline bool IsLabelOnlyGroup(const TreeItemPtr& row) {
    namespace c = oxel::ui::common;
    return c::CodeIn(row->ObjectType(), {{c::DataTypeLayerPropertiesGroup, c::DataTypeMobileEmittersGroup},
                                         c::DataTypeTracksGroup});
}

// What breaks the rules that every built table keeps, one line per fault: identifiers set and
// unique; a label-only group owned by the object above it, and the rows of a group owned by the
// group's owner, those of an object row by that object; number rows with no prefix, the ticks
// 0, 0.5, 1 and no gradient.
inline QStringList RowFormatFaults(const TreeItemPtr& root) {
    namespace c = oxel::ui::common;
    QStringList faults;
    QSet<kcore::KtID> seen;
    std::function<void(const TreeItemPtr&)> visit = [&](const TreeItemPtr& row) {
        const QString name = row->Name();
        if (row->ObjectID().IsNull() || seen.contains(row->ObjectID()))
            faults << QStringLiteral("identifier of %1").arg(name);
        seen.insert(row->ObjectID());
        const TreeItemPtr parent = row->Parent().lock();
        if (parent && row != root) {
            if (IsLabelOnlyGroup(row) && row->OwnerID() != parent->ObjectID())
                faults << QStringLiteral("owner of group %1").arg(name);
            if (row->ItemKind() != TreeItem::KindObject) {
                const kcore::KtID expected =
                    IsLabelOnlyGroup(parent) ? parent->OwnerID() : parent->ObjectID();
                if (row->OwnerID() != expected)
                    faults << QStringLiteral("owner of row %1").arg(name);
            }
        }
        if (row->Data().metaType() == QMetaType::fromType<c::LabelScrubberFactoryData>()) {
            const auto d = row->Data().value<c::LabelScrubberFactoryData>();
            if (!d.leadingText.isEmpty() || d.ticks != QList<double>{0.0, 0.5, 1.0} ||
                d.gradientStart.isValid() || d.gradientEnd.isValid())
                faults << QStringLiteral("scrubber data of %1").arg(name);
        }
        for (const TreeItemPtr& child : row->Children())
            visit(child);
    };
    visit(root);
    return faults;
}

} // namespace comptest

/*
 * Writes one Instance element under the parent for each asset instance that still exists, with its
 * ID, its type as a number and, for a layer instance whose composition can be found, that
 * composition's ID.
 */
#include <project/SerializeAssetInstances.h>

#include "AssetInstanceComposition.h"

namespace oxel::project {

void SerializeAssetInstances(QDomDocument& doc, QDomElement& parent, const AssetInstanceList& instances) {
    for (const std::weak_ptr<AbstractAssetInstance>& link : instances) {
        // The locked pointer keeps the instance alive while its record is written; expired links
        // leave no record.
        const AssetInstancePtr instance = link.lock();
        if (!instance)
            continue;
        QDomElement record = doc.createElement(QStringLiteral("Instance"));
        parent.appendChild(record);
        const int type = instance->AssetInstanceType();
        record.setAttribute(QStringLiteral("ID"), QString::fromStdString(instance->ID().ToStdString()));
        record.setAttribute(QStringLiteral("Type"), QString::number(type));
        kcore::KtID composition;
        // When the lookup fails, CompID is left out rather than written empty.
        if (type == AbstractAssetInstance::AssetLayerInstance &&
            AssetLayerCompositionID(*instance, composition))
            record.setAttribute(QStringLiteral("CompID"), QString::fromStdString(composition.ToStdString()));
    }
}

} // namespace oxel::project

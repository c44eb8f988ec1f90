#pragma once
// The "Instance" records that every asset kind writes into its "Instances" element: where the
// asset is placed (asset layers of compositions, clips of the editor sequence). The document does
// not read them back; the application relinks the instances from them when it opens a project.

#include <project/AbstractAsset.h>
#include <project/ProjectApi.h>

#include <QDomDocument>
#include <QDomElement>

namespace oxel::project {

// Appends to parent, in list order, one "Instance" element per instance still alive, with the
// attributes "ID", "Type" and, for an asset layer, "CompID" (the composition holding the layer).
PROJECT_API void SerializeAssetInstances(QDomDocument& doc, QDomElement& parent,
                                         const AssetInstanceList& instances);

} // namespace oxel::project

#pragma once
// Stands in for the shared editing service of the same name until it lands in the common kit; the
// viewer calls it through this one header so that switching over is a one-line change.

#include <common/DataType.h>
#include <common/TreeItem.h>

namespace oxel::ui::viewer {

// The item itself or its nearest ancestor of the type; empty when there is none.
inline common::TreeItemPtr FindAncestorOfType(common::TreeItemPtr item, common::DataType type) {
    while (item) {
        if (item->ObjectType() == type)
            return item;
        item = item->Parent().lock();
    }
    return nullptr;
}

} // namespace oxel::ui::viewer

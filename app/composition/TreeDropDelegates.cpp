#include <composition/TreeDropDelegates.h>

namespace oxel::ui::composition {

QStringList TreeDragDelegate::AcceptedFormats() {
    return {};
}

bool TreeDragDelegate::IsValidDrop(common::DropManager::DropData&) {
    return false;
}

int TreeDragDelegate::DropIndex(common::DropManager::DropData&) {
    return 0;
}

int TreeDragDelegate::DropFrame(common::DropManager::DropData&) {
    return 0;
}

void TreeDropDelegate::Insert(const QHash<int, QList<QVariant>>&, const common::DropManager::DropData&) {}

} // namespace oxel::ui::composition

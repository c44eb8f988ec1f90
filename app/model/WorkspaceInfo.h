#pragma once
// A stored layout of the effects screen, as the workspace list and the signal hub carry it.

#include <kcore/KtID.h>

#include <QMetaType>

#include <string>

namespace oxel::ui::common {

struct WorkspaceInfo {
    kcore::KtID id;
    bool isDefault = false; // installed with the program, not made by the user
    std::wstring name;
    std::wstring layout; // the effects screen's layout text, stored verbatim
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::WorkspaceInfo)

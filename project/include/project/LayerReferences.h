#pragma once
// The values that name references from one layer to another: properties that hold a layer's
// KtID (effect layer pickers, 3D effect layer parameters) and the identifier maps that clear and
// redirect such references. Every map is keyed by the narrow 36-character lower-case KtID text.

#include <kcore/KtID.h>
#include <project/ProjectApi.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace oxel::project {

// One object that holds layer references, with the keys of those properties in its own manager.
struct PROJECT_API ObjectPropertyList {
    kcore::KtID ObjectID;
    std::vector<std::string> PropertyNames;
};
using ObjectPropertyLists = std::vector<ObjectPropertyList>;

// The layers that exist: a reference is valid when its text is a key (the values are not read).
using LayerValidSet = std::unordered_map<std::string, bool>;
// Old layer identifier text to the new one.
using LayerRedirectionMap = std::unordered_map<std::string, std::string>;

} // namespace oxel::project

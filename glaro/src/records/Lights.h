#pragma once
// A composition's lights at one frame, as the draws pass them along. The light record itself is in
// records/LightData.h; most users only hand the list on and need no more than this.

#include <kcore/KtList.h>

#include <memory>
#include <vector>

namespace oxel::glaro::lib {

struct LightData;

// The lights in the order the lighting programs take them.
using LightList = kcore::KtList<std::shared_ptr<LightData>, std::vector>;

} // namespace oxel::glaro::lib

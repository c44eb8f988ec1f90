#pragma once
// The binding of a timeline item or a property row to one object of the editor sequence and the
// sequence model, through which the views refresh it.

#include <sequence/SequenceModel.h>

#include <model/AbstractDataFlyweight.h>
#include <model/DataType.h>

#include <kcore/KtID.h>

#include <memory>
#include <string>

namespace oxel::ui::sequence {

template <typename Object>
using SequenceFlyweight =
    common::AbstractDataFlyweight<std::shared_ptr<Object>, kcore::KtID, SequenceModelPtr, common::DataType,
                                  common::DataField, std::string, int>;

} // namespace oxel::ui::sequence

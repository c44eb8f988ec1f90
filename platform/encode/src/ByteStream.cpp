/*
 * Hands one unit to a sink in as many writes as it needs, letting the sink drain between them, and
 * announces the unit once it is whole.
 */
#include "encode/ByteStream.h"

namespace encode {

int WriteUnit(ByteSink& sink, const std::uint8_t* data, std::size_t size, const UnitInfo& info) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t taken = sink.Write(data + done, size - done);
        done += taken;
        if (done == size)
            break;
        const int drained = sink.AuxiliaryInfo(kInfoDataPending, nullptr, 0);
        if (drained < 0)
            return drained;
        // Gives up only when nothing was taken and draining made no room.
        if (taken == 0 && sink.Usable() == 0)
            return kStreamFull;
    }
    UnitInfo unit = info;
    unit.size = static_cast<std::int64_t>(size);
    return sink.AuxiliaryInfo(kInfoUnitComplete, &unit, sizeof unit);
}

} // namespace encode

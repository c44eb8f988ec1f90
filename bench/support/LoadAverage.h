#pragma once
// The one-minute load average, printed beside a benchmark's figures: the machine is shared, and a
// figure is read against the load it was taken under. 0 where the system does not say.

#include <cstdlib>

namespace benchsupport {

inline double LoadAverage() {
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : 0.0;
}

} // namespace benchsupport

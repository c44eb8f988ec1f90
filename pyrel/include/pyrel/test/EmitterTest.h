#pragma once
// Self-tests of emitters: the factories an emitter makes for its emitter system's lists.

#include <pyrel/PyrelApi.h>

namespace oxel::pyrel::test {

class PYREL_API EmitterTest {
public:
    static bool CreateFree();
    static bool CreateFixed();
};

} // namespace oxel::pyrel::test

#pragma once
// The GL driver's calls that the render engine makes under the GL turn (glaro/gl/GlTurn.h), watched
// while the object lives: how many threads were inside one at once, at most, and how many threads
// called. Uploads and draws take a little longer meanwhile, so that two threads calling at once
// would meet inside. Apart from the suites' sources: it reaches the engine's GL table, whose GLEW
// header clashes with Qt's GL headers.

#include <cstddef>

namespace exporttest {

class DriverCallWatch {
public:
    struct Seen {
        int mostInside = 0;
        std::size_t threads = 0;
    };

    DriverCallWatch();
    ~DriverCallWatch();
    DriverCallWatch(const DriverCallWatch&) = delete;
    DriverCallWatch& operator=(const DriverCallWatch&) = delete;

    Seen SoFar() const;
};

} // namespace exporttest

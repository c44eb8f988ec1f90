#pragma once
// The operations whose bodies belong to render passes that this build does not contain throw this,
// naming the operation, instead of drawing something wrong.

#include <stdexcept>
#include <string>

namespace oxel::glaro::lib {

[[noreturn]] inline void ThrowMissingBody(const char* operation) {
    throw std::logic_error(std::string(operation) + " has no body in this build");
}

} // namespace oxel::glaro::lib

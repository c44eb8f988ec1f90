#pragma once
// Test helper: the what() text of the exception a call throws.

#include <exception>
#include <functional>
#include <string>

namespace oxel::project {

inline std::string ThrownMessage(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

} // namespace oxel::project

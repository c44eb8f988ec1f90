/*
 * The interface's destructor is defined here, once, and does nothing of its own.
 */
#include <glaro/AbstractGlaroContext.h>

namespace oxel::glaro {

AbstractGlaroContext::~AbstractGlaroContext() = default;

} // namespace oxel::glaro

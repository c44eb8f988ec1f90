#pragma once
// The state checks behind the bounded clears (whether they are on at all is a render setting).

namespace oxel::glaro::lib {

// Whether a flat transparent-black quad over the viewport writes exactly what a scissored glClear
// of the same rectangle writes: nothing may test, blend, cull, clip or scissor its fragments. The
// ping-pong's clears are glClears then, and a draw under that state writes over what it covers.
bool FillIsPlainClear();

// Whether fragments reach the colour buffer untouched by any test, blend, cull, clip, stipple or
// logic operation, scissoring aside when allowed: the one state check behind FillIsPlainClear and
// the batch paths' overwrite test.
bool FragmentsWritePlainly(bool scissorAllowed);

} // namespace oxel::glaro::lib

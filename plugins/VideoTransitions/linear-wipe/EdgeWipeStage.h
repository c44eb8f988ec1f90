#pragma once
// The fragment stage of the linear and the radial wipe: the weight of the outgoing clip ramps from
// 0 to 1 across a straight edge through position, perpendicular to direction; vectorScalar turns
// the distance to the edge into that ramp. transitionAmount is declared and not used.

namespace oxel::modules {

inline constexpr const char* kEdgeWipeStage =
    "uniform sampler2D textureMapA;\n"
    "uniform sampler2D textureMapB;\n"
    "uniform float transitionAmount;\n"
    "uniform vec4 textureBounds;\n"
    "uniform vec2 position;\n"
    "uniform vec2 direction;\n"
    "uniform float vectorScalar;\n"
    "varying vec2 ex_TexCoord0;\n"
    "varying vec2 ex_TexCoord1;\n"
    "void main()\n"
    "{\n"
    "\tvec2 n = normalize(direction);\n"
    "\tvec2 p = ex_TexCoord0 / textureBounds.zw;\n"
    "\tfloat v = clamp(dot(p - position, n) * vectorScalar, 0.0, 1.0);\n"
    "\tgl_FragColor = texture2D(textureMapA, ex_TexCoord0) * v +\n"
    "\t               texture2D(textureMapB, ex_TexCoord1) * (1.0 - v);\n"
    "}\n";

} // namespace oxel::modules

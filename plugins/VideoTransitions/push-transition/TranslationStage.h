#pragma once
// The vertex stage of push and slide: the standard one, with the quad moved by translation.

namespace oxel::modules {

inline constexpr const char* kTranslationVertexStage =
    "in vec4 in_Position;\n"
    "in vec2 in_TexCoord;\n"
    "uniform vec2 translation;\n"
    "uniform mat4 clipMatrix;\n"
    "uniform mat4 eyeMatrix;\n"
    "varying vec2 ex_TexCoord;\n"
    "void main()\n"
    "{\n"
    "\tgl_Position = clipMatrix * eyeMatrix * vec4(in_Position.xy + translation, in_Position.zw);\n"
    "\tex_TexCoord = in_TexCoord;\n"
    "}\n";

} // namespace oxel::modules

#pragma once
// Shader stages that more than one transition builds its program from.

namespace oxel::framework {

// The fragment stage of Split and Zoom: the border colour where drawBorder is 1, else the clip.
inline constexpr const char* kBorderStage = "uniform sampler2D textureMap;\n"
                                            "uniform int drawBorder;\n"
                                            "uniform vec3 borderColor;\n"
                                            "varying vec2 ex_TexCoord;\n"
                                            "void main()\n"
                                            "{\n"
                                            "\tif (drawBorder == 1)\n"
                                            "\t\tgl_FragColor = vec4(borderColor, 1.0);\n"
                                            "\telse\n"
                                            "\t\tgl_FragColor = texture2D(textureMap, ex_TexCoord);\n"
                                            "}\n";

// The pixel stage of the linear and the radial wipe: the weight of the outgoing clip ramps from 0 to
// 1 across a straight edge through STAGE_position (in the frame's 0 to 1), perpendicular to
// STAGE_direction; STAGE_vectorScalar turns the distance to the edge into that ramp.
inline constexpr const char* kEdgeWipeStage =
    "uniform vec2 STAGE_frameSize;\n"
    "uniform vec2 STAGE_position;\n"
    "uniform vec2 STAGE_direction;\n"
    "uniform float STAGE_vectorScalar;\n"
    "vec4 STAGE_Apply(vec4 a, vec4 b, vec2 position)\n"
    "{\n"
    "\tvec2 n = normalize(STAGE_direction);\n"
    "\tvec2 p = position / STAGE_frameSize;\n"
    "\tfloat v = clamp(dot(p - STAGE_position, n) * STAGE_vectorScalar, 0.0, 1.0);\n"
    "\treturn a * v + b * (1.0 - v);\n"
    "}\n";

// The vertex stage of push and slide: the standard one, with the quad moved by translation.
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

} // namespace oxel::framework

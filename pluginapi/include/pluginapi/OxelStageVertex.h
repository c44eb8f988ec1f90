#pragma once
/* The vertex stage of every pass that runs pixel stages: the host's fused pass and a module's own
   pass of its stage carry the quad's corner positions on the same way, so that both give the same
   fragments, the same positions and so the same values. GLSL 1.30 text. */

#define OXEL_STAGE_VERTEX_SOURCE                                                                             \
    "in vec4 in_Position;\n"                                                                                 \
    "in vec2 in_TexCoord;\n"                                                                                 \
    "uniform mat4 clipMatrix;\n"                                                                             \
    "uniform mat4 eyeMatrix;\n"                                                                              \
    "varying vec2 ex_TexCoord;\n"                                                                            \
    "varying vec2 ex_Position;\n"                                                                            \
    "void main()\n"                                                                                          \
    "{\n"                                                                                                    \
    "\tgl_Position = clipMatrix * eyeMatrix * in_Position;\n"                                                \
    "\tex_TexCoord = in_TexCoord;\n"                                                                         \
    "\tex_Position = in_Position.xy;\n"                                                                      \
    "}\n"

/* The same for a mix stage, whose two clips come with a coordinate each. */
#define OXEL_STAGE_MIX_VERTEX_SOURCE                                                                         \
    "in vec4 in_Position;\n"                                                                                 \
    "in vec2 in_TexCoord0;\n"                                                                                \
    "in vec2 in_TexCoord1;\n"                                                                                \
    "uniform mat4 clipMatrix;\n"                                                                             \
    "uniform mat4 eyeMatrix;\n"                                                                              \
    "varying vec2 ex_TexCoord0;\n"                                                                           \
    "varying vec2 ex_TexCoord1;\n"                                                                           \
    "varying vec2 ex_Position;\n"                                                                            \
    "void main()\n"                                                                                          \
    "{\n"                                                                                                    \
    "\tgl_Position = clipMatrix * eyeMatrix * in_Position;\n"                                                \
    "\tex_TexCoord0 = in_TexCoord0;\n"                                                                       \
    "\tex_TexCoord1 = in_TexCoord1;\n"                                                                       \
    "\tex_Position = in_Position.xy;\n"                                                                      \
    "}\n"

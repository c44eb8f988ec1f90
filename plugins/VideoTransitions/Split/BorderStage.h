#pragma once
// The fragment stage of Split and Zoom: the border colour where drawBorder is 1, else the clip.

namespace oxel::modules {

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

} // namespace oxel::modules

#pragma once
// The GLSL texts shared by every library and effect module that draws with OpenGL: the sources of the basic
// programs (the render engine's table of sixteen) and the colour-space functions that effect
// shaders paste in front of their own code. Header-only, so that each module carries its own copy;
// effect modules carry the three colour-space functions only.
//
// The texts carry no version line: they are written for the compatibility profile (`in` vertex
// inputs, `varying`, texture2D, gl_FragColor). Whoever compiles them supplies the dialect.

#include <string>

namespace kcore::glsl {

// vec3 RGBToHSL(vec3 rgb, inout float achromatic): hue, saturation, lightness in 0..1; achromatic
// is 1.0 (hue and saturation 0) when the channels differ by 0.001 or less.
inline const std::string RGBToHSLSource = "vec3 RGBToHSL(vec3 rgb, inout float achromatic)\n"
                                          "{\n"
                                          "\tachromatic = 0.0;\n"
                                          "\tvec3 hsl = vec3(0.0, 0.0, 0.0);\n"
                                          "\tfloat fmax = max(max(rgb.r, rgb.g), rgb.b);\n"
                                          "\tfloat fmin = min(min(rgb.r, rgb.g), rgb.b);\n"
                                          "\thsl.z = (fmax + fmin) * 0.5;\n"
                                          "\tfloat delta = fmax - fmin;\n"
                                          "\tif (delta <= 0.001)\n"
                                          "\t{\n"
                                          "\t\tachromatic = 1.0;\n"
                                          "\t\treturn hsl;\n"
                                          "\t}\n"
                                          "\tif (hsl.z < 0.5)\n"
                                          "\t\thsl.y = delta / (fmax + fmin);\n"
                                          "\telse\n"
                                          "\t\thsl.y = delta / (2.0 - fmax - fmin);\n"
                                          "\tfloat deltaR = ((fmax - rgb.r) / 6.0 + delta / 2.0) / delta;\n"
                                          "\tfloat deltaG = ((fmax - rgb.g) / 6.0 + delta / 2.0) / delta;\n"
                                          "\tfloat deltaB = ((fmax - rgb.b) / 6.0 + delta / 2.0) / delta;\n"
                                          "\tif (rgb.r == fmax)\n"
                                          "\t\thsl.x = deltaB - deltaG;\n"
                                          "\telse if (rgb.g == fmax)\n"
                                          "\t\thsl.x = 1.0 / 3.0 + deltaR - deltaB;\n"
                                          "\telse if (rgb.b == fmax)\n"
                                          "\t\thsl.x = 2.0 / 3.0 + deltaG - deltaR;\n"
                                          "\tif (hsl.x < 0.0)\n"
                                          "\t\thsl.x += 1.0;\n"
                                          "\telse if (hsl.x > 1.0)\n"
                                          "\t\thsl.x -= 1.0;\n"
                                          "\treturn hsl;\n"
                                          "}\n";

// float HueToRGBComp(float n1, float n2, float hue): one RGB component from a hue.
inline const std::string HueToRGBCompSource = "float HueToRGBComp(float n1, float n2, float hue)\n"
                                              "{\n"
                                              "\tif (hue < 0.0)\n"
                                              "\t\thue += 1.0;\n"
                                              "\telse if (hue > 1.0)\n"
                                              "\t\thue -= 1.0;\n"
                                              "\tif (hue * 6.0 < 1.0)\n"
                                              "\t\treturn n1 + (n2 - n1) * hue * 6.0;\n"
                                              "\tif (hue * 2.0 < 1.0)\n"
                                              "\t\treturn n2;\n"
                                              "\tif (hue * 3.0 < 2.0)\n"
                                              "\t\treturn n1 + (n2 - n1) * (2.0 / 3.0 - hue) * 6.0;\n"
                                              "\treturn n1;\n"
                                              "}\n";

// HueToRGBComp followed by vec3 HSLToRGB(vec3 hsl): it compiles on its own. Paste it once: a
// program that also pastes HueToRGBCompSource defines that function twice.
inline const std::string HSLToRGBSource = HueToRGBCompSource +
                                          "vec3 HSLToRGB(vec3 hsl)\n"
                                          "{\n"
                                          "\tif (hsl.y == 0.0)\n"
                                          "\t\treturn vec3(hsl.z, hsl.z, hsl.z);\n"
                                          "\tfloat m2;\n"
                                          "\tif (hsl.z < 0.5)\n"
                                          "\t\tm2 = hsl.z * (1.0 + hsl.y);\n"
                                          "\telse\n"
                                          "\t\tm2 = (hsl.z + hsl.y) - hsl.y * hsl.z;\n"
                                          "\tfloat m1 = 2.0 * hsl.z - m2;\n"
                                          "\treturn vec3(HueToRGBComp(m1, m2, hsl.x + 1.0 / 3.0),\n"
                                          "\t            HueToRGBComp(m1, m2, hsl.x),\n"
                                          "\t            HueToRGBComp(m1, m2, hsl.x - 1.0 / 3.0));\n"
                                          "}\n";

// Effect modules carry the colour-space functions alone: their build defines
// KCORE_GLSL_COLOR_SPACE_ONLY, and everything below belongs to the render engine's programs.
#ifndef KCORE_GLSL_COLOR_SPACE_ONLY

// vec4 NearestInterpPreMult(vec2 texCoord, vec2 imageDims, sampler2D textureMap): the texel under
// a position given in pixels of a texture of imageDims texels (the edge texel beyond the texture).
// Placed before the bilinear sampler, which does not call it, so that programs may paste the two in
// either order. It reads through the texture's filter, which the layer draws make nearest for the
// draw (one texel read); on the software rasteriser a fetch by index measured no cheaper.
inline const std::string NearestInterpPreMultSource =
    "vec4 NearestInterpPreMult(vec2 texCoord, vec2 imageDims, sampler2D textureMap)\n"
    "{\n"
    "\treturn texture2D(textureMap, texCoord / imageDims);\n"
    "}\n";

// vec4 BilinearInterpPreMult(vec2 texCoord, vec2 contentDims, vec2 imageDims, sampler2D textureMap):
// bilinear interpolation of premultiplied texels at a position in pixels, reading only texels of
// the content (the lower-left contentDims of a texture of imageDims texels): a neighbour at or
// beyond the content's edge is replaced by the last texel inside, so a position outside the
// content gives the nearest texel of its edge. The four texels are fetched by their indices (the
// one nearest each clamped corner), so the result does not depend on the texture's own filter and
// a linear texture is not filtered a second time under the program's own mix.
inline const std::string BilinearInterpPreMultSource =
    "vec4 BilinearInterpPreMult(vec2 texCoord, vec2 contentDims, vec2 imageDims, sampler2D textureMap)\n"
    "{\n"
    "\tvec2 lastTexel = max(contentDims - vec2(1.0, 1.0), vec2(0.0, 0.0));\n"
    "\tvec2 position = texCoord - vec2(0.5, 0.5);\n"
    "\tvec2 corner = floor(position);\n"
    "\tvec2 weight = position - corner;\n"
    "\tivec2 low = ivec2(floor(clamp(corner, vec2(0.0, 0.0), lastTexel) + vec2(0.5, 0.5)));\n"
    "\tivec2 high = ivec2(floor(clamp(corner + vec2(1.0, 1.0), vec2(0.0, 0.0), lastTexel) + vec2(0.5, "
    "0.5)));\n"
    "\tvec4 texel00 = texelFetch(textureMap, ivec2(low.x, low.y), 0);\n"
    "\tvec4 texel10 = texelFetch(textureMap, ivec2(high.x, low.y), 0);\n"
    "\tvec4 texel01 = texelFetch(textureMap, ivec2(low.x, high.y), 0);\n"
    "\tvec4 texel11 = texelFetch(textureMap, ivec2(high.x, high.y), 0);\n"
    "\treturn mix(mix(texel00, texel10, weight.x), mix(texel01, texel11, weight.x), weight.y);\n"
    "}\n";

inline const std::string PositionVertexShader = "in vec4 in_Position;\n"
                                                "uniform mat4 clipEyeMatrix;\n"
                                                "void main()\n"
                                                "{\n"
                                                "\tgl_Position = clipEyeMatrix * in_Position;\n"
                                                "}";

inline const std::string WhiteFragmentShader = "void main()\n"
                                               "{\n"
                                               "\tgl_FragColor = vec4(1.0,1.0,1.0,1.0);\n"
                                               "}";

inline const std::string TexCoordVertexShader = "in vec4 in_Position;\n"
                                                "in vec2 in_TexCoord;\n"
                                                "varying vec2 ex_TexCoord;\n"
                                                "uniform mat4 clipEyeMatrix;\n"
                                                "void main()\n"
                                                "{\n"
                                                "\tgl_Position = clipEyeMatrix * in_Position;\n"
                                                "\tex_TexCoord = in_TexCoord;\n"
                                                "}";

inline const std::string TextureFragmentHead = "uniform sampler2D textureMap;\n"
                                               "varying vec2 ex_TexCoord;\n"
                                               "void main()\n"
                                               "{\n";

inline const std::string FragmentTail = "}";

inline const std::string DepthMapCopyFragmentShader =
    TextureFragmentHead + "\tgl_FragDepth = texture2D(textureMap, ex_TexCoord).r;\n" + FragmentTail;

inline const std::string TextureRGBAFragmentShader =
    TextureFragmentHead + "\tgl_FragColor = texture2D(textureMap,ex_TexCoord);\n" + FragmentTail;

inline const std::string TextureRRRAFragmentShader =
    TextureFragmentHead +
    "\tvec4 texColor = texture2D(textureMap,ex_TexCoord);\n"
    "\tgl_FragColor = vec4(texColor.r,texColor.r,texColor.r,texColor.a);\n" +
    FragmentTail;

inline const std::string TextureGGGAFragmentShader =
    TextureFragmentHead +
    "\tvec4 texColor = texture2D(textureMap,ex_TexCoord);\n"
    "\tgl_FragColor = vec4(texColor.g,texColor.g,texColor.g,texColor.a);\n" +
    FragmentTail;

inline const std::string TextureBlueAFragmentShader =
    TextureFragmentHead +
    "\tvec4 texColor = texture2D(textureMap,ex_TexCoord);\n"
    "\tgl_FragColor = vec4(texColor.b,texColor.b,texColor.b,texColor.a);\n" +
    FragmentTail;

inline const std::string TextureRRR1FragmentShader = TextureFragmentHead +
                                                     "\tfloat r = texture2D(textureMap,ex_TexCoord).r;\n"
                                                     "\tgl_FragColor = vec4(r,r,r,1.0);\n" +
                                                     FragmentTail;

inline const std::string TextureGGG1FragmentShader = TextureFragmentHead +
                                                     "\tfloat g = texture2D(textureMap,ex_TexCoord).g;\n"
                                                     "\tgl_FragColor = vec4(g,g,g,1.0);\n" +
                                                     FragmentTail;

inline const std::string TextureBBB1FragmentShader = TextureFragmentHead +
                                                     "\tfloat b = texture2D(textureMap,ex_TexCoord).b;\n"
                                                     "\tgl_FragColor = vec4(b,b,b,1.0);\n" +
                                                     FragmentTail;

inline const std::string TextureAAAAFragmentShader = TextureFragmentHead +
                                                     "\tfloat a = texture2D(textureMap,ex_TexCoord).a;\n"
                                                     "\tgl_FragColor = vec4(a,a,a,a);\n" +
                                                     FragmentTail;

inline const std::string TextureRGBAPreMultFragmentShader =
    TextureFragmentHead +
    "\tvec4 texColor = texture2D(textureMap,ex_TexCoord);\n"
    "\tgl_FragColor = vec4(texColor.rgb*texColor.a,texColor.a);\n" +
    FragmentTail;

inline const std::string TextureRGBStraightFragmentShader =
    TextureFragmentHead +
    "\tvec4 texColor = texture2D(textureMap,ex_TexCoord);\n"
    "\tvec3 straight = texColor.rgb;\n"
    "\tif (texColor.a > 0.0)\n"
    "\t\tstraight = texColor.rgb / texColor.a;\n"
    "\tgl_FragColor = vec4(straight,1.0);\n" +
    FragmentTail;

inline const std::string TextureRGBStraightAFragmentShader =
    TextureFragmentHead +
    "\tvec4 texColor = texture2D(textureMap,ex_TexCoord);\n"
    "\tvec3 straight = texColor.rgb;\n"
    "\tif (texColor.a > 0.0)\n"
    "\t\tstraight = texColor.rgb / texColor.a;\n"
    "\tgl_FragColor = vec4(straight,texColor.a);\n" +
    FragmentTail;

inline const std::string ColorTexCoordVertexShader = "in vec4 in_Position;\n"
                                                     "in vec4 in_Color;\n"
                                                     "in vec2 in_TexCoord;\n"
                                                     "varying vec4 ex_Color;\n"
                                                     "varying vec2 ex_TexCoord;\n"
                                                     "uniform mat4 clipEyeMatrix;\n"
                                                     "void main()\n"
                                                     "{\n"
                                                     "\tgl_Position = clipEyeMatrix * in_Position;\n"
                                                     "\tex_Color = in_Color;\n"
                                                     "\tex_TexCoord = in_TexCoord;\n"
                                                     "}";

// The vertex colour tinted by the texel's lightness, premultiplied; HSLToRGB is carried but not
// called.
inline const std::string TextureColorRGBAFragmentShader =
    "varying vec4 ex_Color;\n"
    "uniform sampler2D textureMap;\n"
    "varying vec2 ex_TexCoord;\n" +
    RGBToHSLSource + HSLToRGBSource +
    "void main()\n"
    "{\n"
    "\tvec4 textureColor = texture2D(textureMap,ex_TexCoord);\n"
    "\tfloat achromatic = 0.0;\n"
    "\tfloat lumTexture = RGBToHSL(textureColor.rgb, achromatic).z;\n"
    "\tgl_FragColor = vec4(ex_Color.rgb*textureColor.a*lumTexture*ex_Color.a,textureColor.a*ex_Color.a);\n"
    "}";

inline const std::string ColorRGBAFragmentShader = "varying vec4 ex_Color;\n"
                                                   "varying vec2 ex_TexCoord;\n"
                                                   "void main()\n"
                                                   "{\n"
                                                   "\tgl_FragColor = ex_Color;\n"
                                                   "}";

inline const std::string FragCoordFragmentShader =
    "uniform sampler2D textureMap;\n"
    "uniform vec2 baseTextureDim;\n"
    "void main()\n"
    "{\n"
    "\tgl_FragColor = texture2D(textureMap, gl_FragCoord.xy*baseTextureDim);\n"
    "}";

#endif // KCORE_GLSL_COLOR_SPACE_ONLY

} // namespace kcore::glsl

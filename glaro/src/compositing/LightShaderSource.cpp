/*
 * Works out how many lights one pass can carry within the GPU's limits and writes the GLSL that
 * declares and evaluates them. The count found for a budget sizes the GLSL arrays and, once the
 * program is linked, the location table, so both steps need the same budget and source. The base
 * class writes code without shadows; the derived class overrides the shadow hooks that the shared
 * text calls at fixed places. The fog text at the end does not depend on the lights.
 */
#include <compositing/LightShaderSource.h>
#include <glaro/gl/GlApi.h>

#include <algorithm>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// Each light takes lightColor (4), lightDirection (3), reach, lightIntensity, lightFallOff,
// spotParams (3) and lightType of the fragment uniforms, and lightPosition (3) of the vertex ones.
constexpr std::int32_t FragmentComponentsPerLight = 14;
constexpr std::int32_t VertexComponentsPerLight = 3;
// Lit varyings besides the program's own: normal, ex_ADSS, ex_EmissiveColor, ex_IsIllumIsShadowReceiver.
constexpr std::int32_t LightingVaryings = 12;
constexpr std::int32_t LightingVertexComponents = 11;
// The GLSL below repeats this number as a literal, in the slot formula of ComputeShadowValue and
// in the loop over m of the shadow term, so the three must change together.
constexpr std::int32_t MapsPerLight = 6;

// A name that GL rejects leaves value untouched, so that limit reads as 0.
std::int32_t ReadInteger(GLenum name) {
    GLint value = 0;
    Gl().GetIntegerv(name, &value);
    return value;
}

// The order follows the LightUniform entries, since a name is found by its entry minus 4:
// LightTypeEntry, 11, gives index 7, lightType. The last four names are not declared by the light
// code here.
const char* const LightUniformNames[] = {
    "lightPosition",   "lightColor",       "lightDirection",  "reach",
    "lightIntensity",  "lightFallOff",     "spotParams",      "lightType",
    "usePrevLightMap", "previousLightMap", "prevLightMapDim", "isFinalPass"};

} // namespace

GpuLimits GpuLimits::Read() {
    GpuLimits limits;
    limits.fragmentUniformComponents = ReadInteger(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS);
    limits.vertexUniformComponents = ReadInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    limits.varyingFloats = ReadInteger(GL_MAX_VARYING_FLOATS);
    limits.textureUnits = std::min(ReadInteger(GL_MAX_TEXTURE_IMAGE_UNITS), 16);
    limits.drawBuffers = ReadInteger(GL_MAX_DRAW_BUFFERS);
    return limits;
}

LightShaderSource::LightShaderSource(std::int32_t maxLights)
    : LightShaderSource(maxLights, GpuLimits::Read()) {}

LightShaderSource::LightShaderSource(std::int32_t maxLights, const GpuLimits& limits)
    : maxLights_(maxLights), limits_(limits) {
    // Limits handed in by a caller need not come from Read, so the cap is applied here as well.
    limits_.textureUnits = std::min(limits_.textureUnits, 16);
}

void LightShaderSource::SetShadowUniformLocations(std::int32_t, const KtShaderProgram&,
                                                  std::vector<std::int32_t>&) const {}

std::string LightShaderSource::ShadowUniformDeclarations(std::int32_t) const {
    return {};
}

std::string LightShaderSource::ShadowTerm() const {
    return "\t\t\t\t\tshadowCoeff = 1.0;\n";
}

std::string LightShaderSource::ShadowFunctions(std::int32_t) const {
    return {};
}

// This does not grow with the lights, so texture units decide whether lights fit at all, not how
// many: a budget of 2 units needs a limit of at least 4, as 2 + 1 must stay below it.
std::int32_t LightShaderSource::ShadowSamplers(std::int32_t) const {
    return 1;
}

std::int32_t LightShaderSource::LightUniformTableSize(std::int32_t) const {
    return 16;
}

std::int32_t LightShaderSource::ShadowUniformComponents(std::int32_t) const {
    return 0;
}

// Tries e = 0, 1, 2 and so on until a count reaches a limit; equality already fails. With the
// glyph budget, 8 lights allowed, a fragment limit of 64 and ample other limits, e = 3 needs 17 +
// 42 + 1 = 60 and passes, e = 4 needs 74 and stops the loop, so the answer is 3.
std::int32_t LightShaderSource::LightsThatFit(const LightBudget& budget) const {
    const std::int32_t maxLights = MaxLights();
    std::int32_t e = 0;
    // Once e passes MaxLights the answer is MaxLights whatever the limits allow, so the count stops
    // there (the limits of a generous driver would otherwise make this loop long).
    while (budget.varyingFloats + LightingVaryings < limits_.varyingFloats && e <= maxLights) {
        if (budget.fragmentUniformComponents + ShadowUniformComponents(e) + FragmentComponentsPerLight * e +
                1 >=
            limits_.fragmentUniformComponents)
            break;
        if (budget.vertexUniformComponents + VertexComponentsPerLight * e + LightingVertexComponents >=
            limits_.vertexUniformComponents)
            break;
        if (budget.textureUnits + ShadowSamplers(e) >= limits_.textureUnits)
            break;
        ++e;
    }
    // After a break e is the first count that does not fit, so failing at e = 0 gives -1 and at e
    // = 1 gives 0.
    return maxLights < e ? maxLights : e - 1;
}

std::string LightShaderSource::FragmentLightCode(const LightBudget& budget) const {
    const std::int32_t lights = LightsThatFit(budget);
    return LightDeclarations(lights) + LightGlobals(lights) + IlluminantSource();
}

// The shadow declarations follow the define because one of their arrays is sized by
// MAXNUMOFLIGHTS. A count below 1 gives array sizes that GLSL does not accept.
std::string LightShaderSource::LightDeclarations(std::int32_t lights) const {
    return "#define MAXNUMOFLIGHTS " + std::to_string(lights) + "\n" + ShadowUniformDeclarations(lights) +
           "uniform vec4 lightColor[MAXNUMOFLIGHTS];\n"
           "uniform vec3 lightDirection[MAXNUMOFLIGHTS];\n"
           "uniform float reach[MAXNUMOFLIGHTS];\n"
           "uniform float lightIntensity[MAXNUMOFLIGHTS];\n"
           "uniform float lightFallOff[MAXNUMOFLIGHTS];\n"
           "uniform vec3 spotParams[MAXNUMOFLIGHTS];\n"
           "uniform float lightType[MAXNUMOFLIGHTS];\n";
}

// ShadowFunctions takes samplers, not lights: one light of the shadow source passes 6. The two
// flag statements read ex_IsIllumIsShadowReceiver and must follow its declaration.
std::string LightShaderSource::LightGlobals(std::int32_t lights) const {
    return std::string("vec3 lightDir;\n"
                       "float dist;\n"
                       "uniform vec3 lightPosition[MAXNUMOFLIGHTS];\n"
                       "varying vec3 normal;\n"
                       "vec3 viewVect;\n"
                       "varying vec4 ex_ADSS;\n"
                       "varying vec3 ex_EmissiveColor;\n"
                       "varying vec2 ex_IsIllumIsShadowReceiver;\n") +
           IsIllumStatement() + IsShadowReceiverStatement() + ShadowFunctions(ShadowSamplers(lights));
}

// If lightType[0] is 0 the result starts as the plain material colour. Type 1 adds a term without
// position or normal, and types above 1 use both, with a cone for type 3. The normal is turned
// towards the light, which then counts only if the viewer is on the same side. For isIllum between
// 0.5 and 0.9 normal and view are both laid along the light, so NdotL and spec come to 1. Below
// 0.1 the shadow amount is gathered instead of colour, and the final clamp bounds the sum over the
// lights.
std::string LightShaderSource::IlluminantSource() const {
    // At reach 100 and dist 50, fall-off 2 gives 0.5 and fall-off 3 gives (2500 - 10000 + 10000) /
    // 10000 = 0.25. The cut beyond reach is needed because the squared form rises again: dist 150
    // would also give 0.25. In the cone, spotParams 0.8, 0.9, 10 and a spotDot of 0.85 give (0.85
    // - 0.8) * 10 = 0.5.
    return "vec4 Illuminant(vec4 matColor, vec3 ecPos)\n"
           "{\n"
           "\tviewVect = normalize(-ecPos);\n"
           "\tvec4 color = vec4(0.0,0.0,0.0,0.0);\n"
           "\tif (lightType[0] == 0.0)\n"
           "\t\tcolor = matColor;\n"
           "\tfloat shadowCoeff = 1.0;\n"
           "\tfloat att = 1.0;\n"
           "\tvec3 n = normalize(normal);\n"
           "\tvec3 viewVector = normalize(viewVect);\n"
           "\tfor (int i = 0; i < MAXNUMOFLIGHTS; i++)\n"
           "\t{\n"
           "\t\tlightDir = lightPosition[i] - ecPos;\n"
           "\t\tdist = length(lightDir);\n"
           "\t\tif (lightType[i] <= 0.0)\n"
           "\t\t{\n"
           "\t\t}\n"
           "\t\telse if (lightType[i] == 1.0 && isIllum > 0.1)\n"
           "\t\t{\n"
           "\t\t\tcolor += lightColor[i] * lightIntensity[i] * matColor * ex_ADSS.x;\n"
           "\t\t}\n"
           "\t\telse if (lightType[i] > 1.0)\n"
           "\t\t{\n"
           "\t\t\tif (isIllum > 0.5 && isIllum < 0.9)\n"
           "\t\t\t{\n"
           "\t\t\t\tn = normalize(-lightDir);\n"
           "\t\t\t\tviewVector = normalize(lightDir);\n"
           "\t\t\t}\n"
           "\t\t\tvec3 ldir = normalize(lightDir);\n"
           "\t\t\tif (dot(n, ldir) < 0.0)\n"
           "\t\t\t\tn = -n;\n"
           "\t\t\tif (dot(viewVector, n) > 0.0)\n"
           "\t\t\t{\n"
           "\t\t\t\tatt = 1.0;\n"
           "\t\t\t\tvec3 reflectVector = reflect(-ldir, n);\n"
           "\t\t\t\tfloat NdotL = max(dot(n, ldir), 0.0);\n"
           "\t\t\t\tif (NdotL >= 0.0001)\n"
           "\t\t\t\t{\n"
           "\t\t\t\t\tif (lightFallOff[i] == 3.0)\n"
           "\t\t\t\t\t\tatt = min((dist * dist - 2.0 * reach[i] * dist + reach[i] * reach[i]) / "
           "(reach[i] * reach[i]), 1.0);\n"
           "\t\t\t\t\telse if (lightFallOff[i] == 2.0)\n"
           "\t\t\t\t\t\tatt = min(1.0 - dist / reach[i], 1.0);\n"
           "\t\t\t\t\tif (lightFallOff[i] != 1.0 && dist > reach[i])\n"
           "\t\t\t\t\t\tatt = 0.0;\n"
           "\t\t\t\t\tif (lightType[i] == 3.0)\n"
           "\t\t\t\t\t{\n"
           "\t\t\t\t\t\tfloat spotDot = dot(normalize(-ldir), lightDirection[i]);\n"
           "\t\t\t\t\t\tfloat spotAtt = 1.0;\n"
           "\t\t\t\t\t\tif (spotDot < spotParams[i].y)\n"
           "\t\t\t\t\t\t\tspotAtt = max((spotDot - spotParams[i].x) * spotParams[i].z, 0.0);\n"
           "\t\t\t\t\t\tatt = att * spotAtt;\n"
           "\t\t\t\t\t}\n" +
           ShadowTerm() +
           "\t\t\t\t\tvec4 colorPerLight = lightColor[i] * NdotL * matColor * ex_ADSS.y;\n"
           "\t\t\t\t\tfloat spec = min(dot(reflectVector, viewVector), 1.0);\n"
           "\t\t\t\t\tif (spec > 0.0)\n"
           "\t\t\t\t\t\tcolorPerLight += ex_ADSS.z * lightColor[i] * matColor * pow(spec, ex_ADSS.w);\n"
           "\t\t\t\t\tcolorPerLight = colorPerLight * (lightIntensity[i] * att);\n"
           "\t\t\t\t\tif (isIllum < 0.1)\n"
           "\t\t\t\t\t\tcolor += vec4(1.0,1.0,1.0,1.0) * (1.0 - shadowCoeff);\n"
           "\t\t\t\t\telse\n"
           "\t\t\t\t\t\tcolor += colorPerLight * shadowCoeff;\n"
           "\t\t\t\t}\n"
           "\t\t\t}\n"
           "\t\t}\n"
           "\t}\n"
           "\tif (lightType[0] > 0.0 && isIllum < 0.1)\n"
           "\t\tcolor = clamp(color, 0.0, 1.0);\n"
           "\treturn color;\n"
           "}\n";
}

void LightShaderSource::GetLightUniformLocations(const LightBudget& budget, const KtShaderProgram& program,
                                                 LightUniformTable& table) const {
    const std::int32_t lights = LightsThatFit(budget);
    // A source for which no light fits would size the table below its 16 fixed entries; the
    // program cannot have been built then, but the table must still hold them.
    const std::int32_t size = std::max(LightUniformTableSize(lights), 16);
    // GL ignores a uniform set at location -1, so unfilled entries have no effect. Others that
    // share the old table keep it unchanged.
    table = std::make_shared<std::vector<std::int32_t>>(std::size_t(size), -1);
    for (int entry = LightPositionEntry; entry <= IsFinalPassEntry; ++entry)
        (*table)[std::size_t(entry)] =
            program.GetUniformLocation(LightUniformNames[entry - LightPositionEntry]);
    SetShadowUniformLocations(lights, program, *table);
}

LightShadowMapShaderSource::LightShadowMapShaderSource(bool readsMaps)
    : LightShaderSource(1), readsMaps_(readsMaps) {}

LightShadowMapShaderSource::LightShadowMapShaderSource(const GpuLimits& limits, bool readsMaps)
    : LightShaderSource(1, limits), readsMaps_(readsMaps) {}

void LightShadowMapShaderSource::SetShadowUniformLocations(std::int32_t lights,
                                                           const KtShaderProgram& program,
                                                           std::vector<std::int32_t>& table) const {
    const std::int32_t samplers = ShadowSamplers(lights);
    // A light count of -1 makes samplers -6; taking at least 0 still ensures 20 entries, enough
    // for the writes to 16 to 19 below.
    if (table.size() < std::size_t(FirstAlphaMapEntry + std::max(samplers, 0)))
        table.resize(std::size_t(FirstAlphaMapEntry + std::max(samplers, 0)), -1);
    for (std::int32_t k = 0; k < samplers; ++k)
        table[std::size_t(FirstAlphaMapEntry + k)] =
            program.GetUniformLocation("alphaMap" + std::to_string(k));
    table[ShadowOpacityValueEntry] = program.GetUniformLocation("shadowOpacityValue");
    table[EyeToShadowMapMatrixEntry] = program.GetUniformLocation("eyeToShadowMapMatrix");
    table[ChannelSelectorEntry] = program.GetUniformLocation("channelSelector");
    table[AlphaMapLUTEntry] = program.GetUniformLocation("alphaMapLUT");
}

std::string LightShadowMapShaderSource::ShadowUniformDeclarations(std::int32_t lights) const {
    const std::int32_t slots = MapsPerLight * lights;
    std::string text = "#define MAXNUMOFLIGHTSMULTSHADOWMAPS " + std::to_string(slots) +
                       "\n"
                       "uniform float alphaMapLUT[MAXNUMOFLIGHTSMULTSHADOWMAPS];\n"
                       "uniform float shadowOpacityValue[MAXNUMOFLIGHTS];\n"
                       "uniform mat4 eyeToShadowMapMatrix[MAXNUMOFLIGHTSMULTSHADOWMAPS];\n"
                       "uniform vec4 channelSelector[MAXNUMOFLIGHTSMULTSHADOWMAPS];\n";
    // One light declares alphaMap0 to alphaMap5, the names that SetShadowUniformLocations looks
    // up.
    if (slots >= 1) {
        text += "uniform sampler2D ";
        for (std::int32_t k = 0; k < slots; ++k)
            text += (k == 0 ? "alphaMap" : ", alphaMap") + std::to_string(k);
        text += ";\n";
    }
    return text;
}

std::string LightShadowMapShaderSource::ShadowTerm() const {
    if (!readsMaps_)
        return LightShaderSource::ShadowTerm();
    // Type 2 lights, and cones whose spotParams.x is at most 0.867, read all six slots and keep
    // the largest shadow, so overlapping maps do not darken twice; narrower cones read slot 0
    // alone. A fragment that fails the outer test keeps the shadowCoeff of 1.0 set before the
    // loop. Nothing resets it between lights, so the term relies on this source's one light a
    // pass.
    return "\t\t\t\t\tif (isShadowReceiver >= 0.8 && !(isIllum > 0.3 && isIllum < 0.7))\n"
           "\t\t\t\t\t{\n"
           "\t\t\t\t\t\tif (lightType[i] == 2.0 || spotParams[i].x <= 0.867)\n"
           "\t\t\t\t\t\t{\n"
           "\t\t\t\t\t\t\tfloat shadowValue = 0.0;\n"
           "\t\t\t\t\t\t\tfor (int m = 0; m < 6; m++)\n"
           "\t\t\t\t\t\t\t\tshadowValue = max(shadowValue, ComputeShadowValue(i, m, ecPos));\n"
           "\t\t\t\t\t\t\tshadowCoeff = 1.0 - shadowValue;\n"
           "\t\t\t\t\t\t}\n"
           "\t\t\t\t\t\telse if (lightType[i] >= 3.0)\n"
           "\t\t\t\t\t\t\tshadowCoeff = 1.0 - ComputeShadowValue(i, 0, ecPos);\n"
           "\t\t\t\t\t}\n";
}

// Light 0 with map 3 reads slot 3. The slot's alphaMapLUT value names the sampler to read; a value
// of 32 or more, or a position outside the map, gives no shadow. The samplers are compared one by
// one, and if none matches shadowColor stays zero, which also means no shadow.
std::string LightShadowMapShaderSource::ShadowFunctions(std::int32_t samplers) const {
    std::string text = "float ComputeShadowValue(int lightIndex, int shadowMapIndex, vec3 ecPos)\n"
                       "{\n"
                       "\tint slot = lightIndex * 6 + shadowMapIndex;\n"
                       "\tvec4 texCoord = eyeToShadowMapMatrix[slot] * vec4(ecPos, 1.0);\n"
                       "\tvec4 shadowCoord = vec4(0.0,0.0,0.0,0.0);\n"
                       "\tif (texCoord.w != 0.0)\n"
                       "\t\tshadowCoord = texCoord / texCoord.w;\n"
                       "\tfloat shadowValue = 0.0;\n"
                       "\tif (shadowCoord.x >= 0.0 && shadowCoord.x <= 1.0 && shadowCoord.y >= 0.0 && "
                       "shadowCoord.y <= 1.0 && alphaMapLUT[slot] < 32.0)\n"
                       "\t{\n"
                       "\t\tvec4 shadowColor = vec4(0.0,0.0,0.0,0.0);\n";
    for (std::int32_t k = 0; k < samplers; ++k) {
        const std::string index = std::to_string(k);
        text += "\t\tif (int(alphaMapLUT[slot]) == " + index + ")\n\t\t\tshadowColor = texture2D(alphaMap" +
                index + ", shadowCoord.xy);\n";
    }
    text += "\t\tshadowValue = dot(shadowColor, channelSelector[slot]) * shadowOpacityValue[lightIndex];\n"
            "\t}\n"
            "\treturn shadowValue;\n"
            "}\n";
    return text;
}

std::int32_t LightShadowMapShaderSource::ShadowSamplers(std::int32_t lights) const {
    return MapsPerLight * lights;
}

// One light gives 27 entries, of which the samplers take 20 to 25. A count of -1 gives 15, which
// is why GetLightUniformLocations applies a minimum.
std::int32_t LightShadowMapShaderSource::LightUniformTableSize(std::int32_t lights) const {
    return MapsPerLight * lights + 21;
}

// For one light the declared arrays take 6 + 1 + 6 * 16 + 6 * 4 = 127 components, and the six
// samplers at one each bring that to 133.
std::int32_t LightShadowMapShaderSource::ShadowUniformComponents(std::int32_t lights) const {
    return 133 * lights;
}

std::int32_t LightsThatFit(const LightBudget& budget, const LightShaderSource& source) {
    return source.LightsThatFit(budget);
}

// With a source the result can also be 0 or -1 when no light fits, so callers must not take it as
// a valid array size.
std::int32_t LightCapacity(const LightShaderSourcePtr& source) {
    return source ? source->LightsThatFit(GlyphLightBudget) : 0;
}

// LightGlobals embeds this same string, so code that replaces the statement can find it by its
// exact text; a change here reaches both.
const std::string& IsIllumStatement() {
    static const std::string text = "float isIllum = ex_IsIllumIsShadowReceiver.x;\n";
    return text;
}

const std::string& IsShadowReceiverStatement() {
    static const std::string text = "float isShadowReceiver = ex_IsIllumIsShadowReceiver.y;\n";
    return text;
}

// The text expects a float d, the eye distance, to be in scope. A factor of 1 means no fog. Linear
// fog with near 100, far 300 and d 150 gives (300 - 150) / 200 = 0.75; nearer than 100 it exceeds
// 1, so the clamp that follows in FogFunctionSource is needed.
const std::string& FogFactorStatements() {
    static const std::string text = "\tfloat fogFactor = 1.0;\n"
                                    "\tif (fogParams.w == 1.0)\n"
                                    "\t\tfogFactor = (fogParams.z - d) / (fogParams.z - fogParams.y);\n"
                                    "\telse if (fogParams.w == 2.0)\n"
                                    "\t\tfogFactor = exp(-fogParams.x * d * 0.001);\n"
                                    "\telse if (fogParams.w == 3.0)\n"
                                    "\t\tfogFactor = exp(-fogParams.x * fogParams.x * d * d * 0.001);\n";
    return text;
}

// The fog colour is scaled by the fragment's alpha, as for premultiplied colour, so a fully
// transparent fragment takes on no fog. The alpha is then restored, because the mix also blends it
// with that of the fog.
const std::string& FogFunctionSource() {
    static const std::string text = std::string("uniform vec4 fogParams;\n"
                                                "uniform vec4 fogColor;\n"
                                                "vec4 ComputeFoggedFragment(vec4 fragColor, vec3 ecPos)\n"
                                                "{\n"
                                                "\tfloat d = length(ecPos);\n") +
                                    FogFactorStatements() +
                                    "\tfogFactor = clamp(fogFactor, 0.0, 1.0);\n"
                                    "\tvec4 outColor = mix(fogColor * fragColor.a, fragColor, fogFactor);\n"
                                    "\toutColor.a = fragColor.a;\n"
                                    "\treturn outColor;\n"
                                    "}\n";
    return text;
}

void GetFogUniformLocations(const KtShaderProgram& program, FogLocations& locations) {
    locations[0] = program.GetUniformLocation("fogParams");
    locations[1] = program.GetUniformLocation("fogColor");
}

} // namespace oxel::glaro::lib

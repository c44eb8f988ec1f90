/*
 * Runs a lens effect in two passes: a mask goes into a target of its own, then the lens program
 * reads the source and that mask together on the host's target. BuildLensPrograms comes first,
 * since the later functions pick its programs by name. BeginLensMask returns the mask that
 * BeginLensPass binds, and SetLensSampling fills further uniforms of the program BeginLensPass
 * leaves in use. The drawing between these calls is the caller's.
 */
#include <framework/Lens.h>

#include <framework/GlslSources.h>
#include <framework/PluginEntry.h>
#include <framework/Quads.h>
#include <framework/RenderTargets.h>
#include <framework/ShapeGeometry.h>

#include <glaro/gl/GlApi.h>

namespace oxel::framework {

using kcore::gl::Gl;

std::int32_t BuildLensPrograms(tagOxelAPI* api, const char* title, const std::string& maskFragment,
                               const std::string& lensFragment, const char* programName) {
    LogModuleTitle(api, title);
    EffectData& data = DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    if (!BuildShapeMaskProgram(data, maskFragment, verbose))
        return OxelNotifyFailed;
    data.BuildProgram(StandardVertexSource(), lensFragment, verbose, programName);
    return OxelNotifySuccess;
}

void UseLensMaskProgram(EffectData& data, const tagOxelRenderContext& record) {
    data.UseProgramByName("mask");
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetUniform1f("shift", 0.0f);
}

tagOxelTexture BeginLensMask(OxelHost* host, tagOxelAPI* api, bool asFloat) {
    const tagOxelRenderContext& record = RenderRecordOf(api);
    tagOxelTexture mask{};
    AllocateTargetLike(host, api, record, mask, asFloat);
    AttachTarget(mask.name);
    // The mask pass covers the mask's own size, so the viewport follows the texture just
    // allocated.
    Gl().Viewport(0, 0, mask.width, mask.height);
    UseLensMaskProgram(DataOf(api), record);
    return mask;
}

void BeginLensPass(EffectData& data, const tagOxelRenderContext& record, const tagOxelTexture& mask,
                   const char* programName) {
    const tagOxelTexture& source = *record.source;
    RestoreTarget(record);
    data.UseProgramByName(programName);
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1i("textureMap2", 1);
    BindTextureUnit(1, mask.name);
    // Turns a source coordinate into a mask coordinate when multiplied: with mask.sMax 1.0 and
    // source.sMax 0.5 the factor is 2, so source 0.5 meets mask 1.0.
    data.SetUniform2f("texCoordScale", mask.sMax / source.sMax, mask.tMax / source.tMax);
}

void SetLensSampling(EffectData& data, const tagOxelRenderContext& record, int wrap) {
    const tagOxelTexture& source = *record.source;
    data.SetUniform4f("minMaxTexCoord", source.sMin, source.tMin, source.sMax, source.tMax);
    data.SetUniform1i("wrap", wrap);
    // The step in texture coordinates for one frame pixel: sMax 0.75 over a width of 1920 gives
    // 0.000390625.
    data.SetUniform2f("textureMapDim", source.sMax / float(record.width), source.tMax / float(record.height));
}

} // namespace oxel::framework

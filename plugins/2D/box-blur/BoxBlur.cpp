#include "BoxBlur.h"

#include <framework/BoxBlur.h>
#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <cmath>

namespace oxel::modules::box_blur {

namespace fw = oxel::framework;

namespace {

const std::int32_t kDimensionValues[3] = {0, 1, 2};
const char* const kSlowProgram = "box-blur:Slow";
const char* const kFastProgram = "box-blur:Fast";
const char* const kRunningBoxesProgram = "box-blur:RunningBoxes";
const char* const kRunningGatherProgram = "box-blur:RunningGather";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Int(u"Radius", "radius", 1, 0, 1024, 5, u"px");
    define.Int(u"Iterations", "iterations", 1, 1, 15, 2);
    define.Choice(u"Dimension", "dimension", 1, u"Horizontal & Vertical|Horizontal|Vertical",
                  kDimensionValues, 0);
    define.Bool(u"Clamp to Edge", "clampToEdge", 1, true);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Blur Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    fw::EnsurePingPongCopyProgram(data, verbose);
    fw::BuildBlurPrograms(data, verbose, kSlowProgram, kFastProgram);
    fw::BuildRunningSumPrograms(data, verbose, kRunningBoxesProgram, kRunningGatherProgram);
    return OxelNotifySuccess;
}

std::int32_t RenderGrowth(OxelHost* host, tagOxelAPI* api) {
    if (!api || !api->messageData)
        throw fw::PluginException();
    const auto& record = *static_cast<const tagOxelRenderContext*>(api->messageData);
    if (!record.growLeft || !record.growRight || !record.growTop || !record.growBottom)
        throw fw::PluginException();
    const int time = record.time;
    int horizontal = 0, vertical = 0;
    BlurGrowth(api->getInt(host, "radius", time), api->getInt(host, "iterations", time),
               api->getBool(host, "clampToEdge", time) != 0, record.pixelAspect, horizontal, vertical);
    *record.growLeft = *record.growRight = horizontal;
    *record.growTop = *record.growBottom = vertical;
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const int time = record.time;
    const int radius = api->getInt(host, "radius", time);
    const int iterations = api->getInt(host, "iterations", time);
    const int dimension = api->getChoice(host, "dimension", time);
    const bool clampToEdge = api->getBool(host, "clampToEdge", time) != 0;
    const float w = float(record.width), h = float(record.height);

    fw::Quad quad;
    fw::BuildTextureQuad(quad, *record.source, w, h);
    int workWidth = 0, workHeight = 0;
    fw::WorkingSize(record, workWidth, workHeight);
    tagOxelTexture a{}, b{};
    fw::AllocateFloatTargetSized(host, api, record, workWidth, workHeight, a);
    fw::AllocateFloatTargetSized(host, api, record, workWidth, workHeight, b);
    fw::PingPongState state;
    fw::BeginPingPong(state, record.source, &a, &b);

    fw::BoxBlur blur;
    blur.radius = float(radius);
    blur.iterations = iterations;
    blur.horizontal = dimension == 0 || dimension == 1;
    blur.vertical = dimension == 0 || dimension == 2;
    blur.clampToEdge = clampToEdge;
    BlurGrowth(radius, iterations, clampToEdge, record.pixelAspect, blur.padX, blur.padY);
    blur.frameWidth = w;
    blur.frameHeight = h;
    blur.workWidth = float(workWidth);
    blur.workHeight = float(workHeight);
    blur.pixelAspect = record.pixelAspect;
    blur.slowProgram = kSlowProgram;
    blur.fastProgram = kFastProgram;
    fw::RunningSumOutput direct{record.target, record.clipMatrix, record.eyeMatrix};
    if (fw::RunsRunningSums(state, quad, blur)) {
        fw::RunningSumTargets parts;
        int rowsW = 0, rowsH = 0, columnsW = 0, columnsH = 0;
        fw::RunningSumTargetSizes(workWidth, workHeight, rowsW, rowsH, columnsW, columnsH);
        // The parts stay half floats into an 8-bit target where several passes lead up to the last:
        // 8-bit parts round every box, and over four passes a smooth ramp comes out more than one
        // code value off the exact mean. With a single pass before the last (two repetitions in
        // one pass each way), its parts take the output's format: rounded once there and once at
        // the end, every pixel stays within one code value, and the rasteriser reads and writes
        // 8 bits. The passes run rows first, the parts along rows copied side by side into one
        // texture of their format for the pass along columns after them.
        const bool outputFormat = record.target->internalFormat != fw::kHalfFloatFormat;
        const bool roundOnce = outputFormat && fw::RunningSumPasses(blur) == 2;
        const auto allocate = [&](bool like, int width, int height, tagOxelTexture& texture) {
            if (like)
                fw::AllocateTargetLikeSized(host, api, record, width, height, texture);
            else
                fw::AllocateFloatTargetSized(host, api, record, width, height, texture);
        };
        for (int k = 0; k < fw::kRunningSumLines; ++k) {
            allocate(roundOnce, rowsW, rowsH, parts.alongRows[k]);
            allocate(false, columnsW, columnsH, parts.alongColumns[k]);
            // The last pass's parts in the output's format: an 8-bit output rounds the result once,
            // as the copy out of half floats did, and its reads and writes take the rasteriser's fast
            // path.
            if (outputFormat)
                allocate(true, columnsW, columnsH, parts.lastColumns[k]);
        }
        allocate(roundOnce, fw::kRunningSumLines * rowsW, rowsH, parts.gathered);
        fw::AllocateFloatTargetSized(host, api, record, rowsW, rowsH, parts.rowBlocks);
        fw::AllocateFloatTargetSized(host, api, record, columnsW, columnsH, parts.columnBlocks);
        fw::BlurRunningSums(state, data, quad, blur, parts, kRunningBoxesProgram, kRunningGatherProgram,
                            &direct);
    } else {
        fw::BlurByBoxes(state, data, quad, blur);
    }

    if (!direct.written) {
        tagOxelTexture output = *record.target;
        fw::FinishPingPongInto(output, data, state, record.clipMatrix, record.eyeMatrix, quad);
    }
    return fw::EndRender(data);
}

} // namespace

void BlurGrowth(int radius, int iterations, bool clampToEdge, float pixelAspect, int& horizontal,
                int& vertical) {
    horizontal = vertical = 0;
    if (clampToEdge)
        return;
    horizontal = iterations * static_cast<int>(float(radius) / pixelAspect);
    vertical = iterations * radius;
}

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x69EDFE14, 0x451CD1F9, 0xF810A085, 0xD38DE865},
         u"Blur",
         u"Blur & Sharpen",
         {1, 0, 0, 0},
         OxelFeatureRenderGrowth},
        {.queryProperties = QueryProperties,
         .renderSetup = RenderSetup,
         .renderGrowth = RenderGrowth,
         .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::box_blur

OXEL_MODULE_ENTRY_POINTS(oxel::modules::box_blur::Definition())

#pragma once
// The settings every render of one renderer shares, and the fog record of the composition drawn.

#include <cstdint>
#include <memory>

namespace oxel::project {
class CompositionRenderSettings;
}

namespace oxel::glaro::lib {

struct Camera;

// The view a render is drawn for: an orthographic viewer camera heading along one of the six axes
// (named by its heading), any other viewer camera, or no viewer camera at all. Motion blur, depth
// of field and the free grid belong to renders without a viewer camera.
enum ViewKind : std::int32_t {
    AxisViewMinusZ = 0,
    AxisViewPlusZ = 1,
    AxisViewPlusX = 2,
    AxisViewMinusX = 3,
    AxisViewMinusY = 4,
    AxisViewPlusY = 5,
    ViewerCameraView = 6,
    NoViewerCamera = 7,
};

// LORVEX_PLANE_FRAMES chooses how frames travel, in from the readers and out to the encoders:
//   unset (or any other value)  video frames enter packed; an export to an 8-bit 4:2:0 encoder
//                               reads back as planes the frames the planes pass makes from their
//                               pictures (never drawn: a pair, a clip's last run of stages) and the
//                               others packed, which their encoder converts (the default);
//   packed                      every frame read back packed;
//   export                      every frame of such an export read back as the encoder's planes;
//   1                           video frames enter as their planes too.
// Whether video frames enter as their planes: only with 1. Where the planes pass converts a clip's
// planes itself they cost about what packed frames do on the software rasteriser (the ten-clip
// export with colour effects and dissolves: 0.99 to 1.03 of the CPU, though in less time): its
// shaders' fetches and conversion cost what the reader's conversion, the larger upload and the row
// copy spare. Elsewhere
// the conversion's draw costs more than the reader's conversion, and a frame bound as the source
// needs no draw at all.
bool PlaneVideoFramesWanted();
// Whether an export reads its frames back as the encoder's planes: unless packed. Measured beside
// the packed read-back it is cheaper for a dissolve of two pictures and for clips whose last run of
// pixel stages the planes pass takes (0.8 and 0.92 of the CPU), and no cheaper in CPU, but slower at
// four rasteriser threads, for frames it converts after they are drawn (a clip with a Blur): so by
// default only the frames mixed into their planes come as planes.
bool PlaneReadBackWanted();
// Whether only the frames mixed into their planes are read back as planes: the default.
bool PlaneReadBackOnlyWhereMixed();

// LORVEX_FUSE_STAGES=0 (read once) turns the pixel stages off in every new engine: each effect draws
// its own pass and every transition its own mix, as before the engine fused them; a benchmark's
// "separate" figures. Unset or any other value: on.
bool PixelStagesFusedWanted();

struct RenderSettings {
    std::int32_t maxSamples = 0; // GL_MAX_SAMPLES when the renderer was made
    std::int32_t exportFlag = 0; // 1 in export (frame) mode: targets up to 4096 x 3112
    float background[4] = {0, 0, 0, 0};
    bool worldAxes = false;
    bool motionBlur = false;
    bool depthOfField = false;
    bool lights = true;
    bool shadows = true;
    std::int32_t viewKind = NoViewerCamera; // a ViewKind
    std::shared_ptr<Camera> camera;
    std::int32_t renderMode = 0; // 1 for export frames, 0 for viewer frames
    std::int32_t batchLimit = 0; // how many further like entries one draw batch takes in
    // The clears that may stop at a picture's used area (PingPong::Clear of a used area)
    // do so, and a multisampled batch keeps its buffer's fill, copy and resolves to the part of the
    // target it can draw into (a flat layer on whole pixels needs no buffer). Both on; a test
    // switches them off to draw the same frame with whole-texture clears and resolves.
    bool boundedClears = true;
    bool boundedMultisampleBatches = true;
    // A flat text drawn multisampled clears and resolves only the samples of its glyphs' ink box,
    // into its cleared target, instead of every sample of the target (TextLayerMaterial). On; a test
    // switches it off.
    bool boundedMultisampleText = true;
    // Particle lists of one layer whose materials show one picture through the same blend join one
    // batch though their materials differ (FindBatchEnd). On; a test switches it off.
    bool particleStateRuns = true;
    // An export frame whose placed picture spans its whole output is copied into it without the
    // output being cleared first (RenderToOutputFrame). On; a test switches it off.
    bool copyCoversOutput = true;
    // An 8-bit export frame whose finished picture is the output, unscaled and unplaced, is read back
    // from the picture's own texture with its rows put top first by the read, or its planes made from
    // it read bottom row up, instead of copied upside down into an output texture to be read
    // (RenderToOutputFrame). On; a test switches it off.
    bool readFramesInPlace = true;
    // A flat list whose every pixel a later opaque solid of its group overwrites is not drawn
    // (CoveredByLaterSolid). On; a test switches it off to draw the same frame in full.
    bool skipCoveredLists = true;
    // A layer's flat composite of a rectangle at its own pixels draws its two triangles, not the
    // subdivided mesh (EmitPlanarTriangles): a flat run, a picture composited whole into its target
    // (a 3D batch's, a text's) and a grade's blend alike. On; a test switches it off to draw the mesh.
    bool wholeFlatQuads = true;
    // Two adjacent flat layers that each lie at their own pixels over the whole frame with the normal
    // blend, nothing between them, are drawn in one pass that reads a texel of each (DrawLayerPair).
    // On; a test switches it off to draw them one by one.
    bool oneLayerPairPass = true;
    // An export frame read back as planes in place that is such a pair and nothing else is not drawn:
    // the planes pass mixes the two pictures itself (FrameDrawMayBeLeft, LeaveFrameDraw). On; a test
    // switches it off to draw the frame and read its planes.
    bool pairsMixedIntoPlanes = true;
    // An opaque video frame at its clip's size is uploaded with its rows reversed and bound as the
    // source instead of drawn flipped into it (VideoLayerMaterial). On; a test switches it off.
    bool bindVideoFrames = true;
    // A video frame the reader can hand as its Y, Cb, Cr planes enters as them and is converted by
    // the draw that puts it into the source or its own texture (PlanePictureDraw), not by the reader
    // into packed rows. PlaneVideoFramesWanted(); a test switches it either way.
    bool planeVideoFrames = PlaneVideoFramesWanted();
    // The same for an export's frames, read in step by one engine or through the reads several share:
    // PlaneVideoFramesWanted(); a test switches it either way. Measured on the ten-clip export with
    // colour effects and dissolves, where the planes pass converts every clip's planes itself, they
    // still cost 1.03 of the packed frames' CPU: the pass's three fetches and conversion a quad cost
    // more than the reader's conversion, the larger upload and the pass's row copy they spare.
    bool exportPlaneVideoFrames = PlaneVideoFramesWanted();
    // A video frame bound from its planes whose picture only the last run of its effects reads, left
    // to the planes pass (a lone clip's, a transition side's), is not drawn: the pass converts the
    // planes itself (PlanePictureLeft). On; a test switches it off to draw the picture and read it.
    bool planePicturesIntoPlanes = true;
    // A transition side whose clip covers its canvas texel for texel shows the clip's finished
    // picture instead of a clear and a copy of it (VisualObjectTransition). On; a test switches it off.
    bool lendCoveringSides = true;
    // A transition's mix with the normal blend over an empty sequence frame is drawn by its plug-in
    // into the frame itself instead of composited into it (VisualObjectTransition). On; a test
    // switches it off.
    bool mixIntoEmptyFrame = true;
    // A clip alone over an empty sequence frame with the normal blend, covering it texel for texel,
    // has its finished picture exchanged into the frame instead of composited into it
    // (VisualObjectTransition). On; a test switches it off.
    bool clipsIntoEmptyFrame = true;
    // A sequence frame's working canvases have the frame's exact size, and so do the ping-pong's for
    // the frame's length where its own differ (a viewer's are as tall as its buffer) and every clip's
    // picture fits them unscaled, so that lendCoveringSides and clipsIntoEmptyFrame reach clips
    // finished in the ping-pong, with effects (EditorSequenceMaterial). On; a test switches it off.
    bool frameSizedSequenceCanvases = true;
    // A flat grade whose blend quad lies on the target's whole pixels (8-bit canvases, unscaled, a
    // whole-pixel offset) is blended single-sampled, without a multisample buffer and its resolve
    // (CompositionLayerMaterial). On; a test switches it off.
    bool wholePixelGrades = true;
    // Likewise a flat layer composited by a blend program (screen, overlay, difference ...) at its own
    // pixels on whole pixels is drawn single-sampled over a copy of the target, without the buffer
    // (BlendsOnWholePixels). On; a test switches it off to draw the multisampled frame.
    bool wholePixelBlendPrograms = true;
    // A run of a layer's effects that offer pixel stages (consecutive, none growing the picture, none
    // asking for its own pass this frame) is drawn as one pass of the engine's own over an 8-bit
    // ping-pong, each stage rounded to the 8-bit target the effect's own pass would have drawn into
    // (AbstractMaterial::RenderEffects). On unless LORVEX_FUSE_STAGES=0; a test switches it off to draw
    // each effect's own pass.
    bool fusePixelStages = PixelStagesFusedWanted();
    // Of a run reading an opaque 8-bit video frame (AbstractMaterial::ContentInsideCube), the leading
    // stages whose modules said this render keeps every colour inside the cube are left out: they
    // would give the picture back as it is. On; a test switches it off to draw them.
    bool stagesAtRestLeftOut = true;
    // An export frame read back as planes in place whose picture is one clip's picture through the
    // last fused run of its effects, the clip alone over the empty sequence frame, is not drawn: the
    // planes pass puts the run's input through its stages itself (LeaveRunForPlanes). On; a test
    // switches it off to draw the run and read the frame's planes.
    bool runsMixedIntoPlanes = true;
    // The last fused run of a layer composited at its own pixels (a flat draw that reads its picture
    // texel for texel) is drawn by the composite's program from the run's input, with no pass or
    // target of its own (RunMayGoIntoBlend). On; a test switches it off to draw the run's own pass.
    bool runsIntoBlend = true;
    // A layer whose picture is bound from its own texture, with no mask, leaves the working canvases
    // uncleared where nothing reads them before they are drawn over or cleared: the clears of its
    // effects' canvases before its content, and the frame's clear of the scratch canvas when it is the
    // first batch, drawn in place (AbstractMaterial::LeavesCanvasesUnread). Each such clear is a pass of
    // its own on the software rasteriser. On; a test switches it off to draw the frame with them.
    bool canvasesLeftUncleared = true;
    // That first batch's one draw into the frame's target, just cleared to transparent black, with the
    // normal blend in place and single-sampled, is drawn with GL blending off: the source over zero is
    // the source, and the rasteriser spares reading the target back. On; a test switches it off.
    bool firstLayerUnblended = true;
    // A flat draw of the normal blend that reads its layer's picture texel for texel, untinted (no
    // texture function, or the layer's opacity as one modulation all its vertices share), takes its
    // blend's lean program: one varying and one fetch by the texel's index, with the run of stages
    // left for the draw folded in (PlanarCompositor::BindLean). On; a test switches it off to draw
    // the same frame with the general program.
    bool leanLayerDraws = true;
    // Likewise a frame that is one transition's mix of its two sides into the empty sequence frame,
    // the transition offering a stage: the planes pass mixes the sides through it (LastDrawMayBeLeft).
    // On unless LORVEX_FUSE_STAGES=0; a test switches it off to have the transition draw its mix.
    bool mixesMixedIntoPlanes = PixelStagesFusedWanted();
    // A lit layer pass none of whose lights has a shadow map takes the lit program that reads no maps
    // (the same lights a pass, a shadow term of 1 as the map lookups give there) (PlanarCompositor).
    // On; a test switches it off.
    bool litWithoutShadowMaps = true;

    // 4 samples when GL allows at least 4, else none.
    std::int32_t SampleCount() const { return maxSamples >= 4 ? 4 : 0; }
    // The largest off-screen target of a viewer frame: the preview size, or the size of a smaller
    // view whose scene is drawn at its canvas's size (GlaroView::SceneAtCanvasSize), so that the
    // scene's canvases, shots and effects are drawn at that scale rather than at the preview's and
    // scaled down by the last copy.
    std::int32_t viewerWidth = 1920;
    std::int32_t viewerHeight = 1088;
    // The largest off-screen target: 4096 x 3112 in export mode, else the viewer's.
    std::int32_t MaxWidth() const { return exportFlag != 0 ? 4096 : viewerWidth; }
    std::int32_t MaxHeight() const { return exportFlag != 0 ? 3112 : viewerHeight; }
};

struct Fog {
    bool enabled = false;
    float nearDistance = 0.0f;
    float farDistance = 1.0f;
    float density = 1.0f;
    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t falloff = 0; // 0 linear, 1 exponential, 2 exponential squared

    // Takes the composition's fog switch and, only when it is on, its falloff, colour, density and
    // distances: a composition without fog leaves the previous values in place.
    void Update(const project::CompositionRenderSettings& settings);

    // fogParams (density, near, far, falloff + 1 when enabled, else 0) and fogColor into the program
    // in use, at locations[0] and locations[1].
    void SetUniforms(const std::int32_t locations[2]) const;
};

// fogParams (density, near, far, kind: falloff + 1 when enabled, 0 when not) and fogColor.
void FogUniformValues(const Fog& fog, float params[4], float colour[4]);

} // namespace oxel::glaro::lib

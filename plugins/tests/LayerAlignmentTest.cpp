// The layer helpers: the layer fetch and its frame placement, the layer-image routine with its
// aligned copy, points that follow a layer, the camera in a layer, and the matrix maths under them.

#include <framework/LayerAlignment.h>
#include <framework/RenderTargets.h>
#include <plugintest/FakeHost.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace oxel::plugintest;
namespace fw = oxel::framework;
using ::glaro::testing::GlApiPatch;
using ::glaro::testing::RealGl;

namespace {

// Calls the layer helpers directly against a fake host and checks their return codes, placements,
// texture names and pixels. The fixture declares the parameters, registers the effect's own layer
// centred on the world origin and builds the alignment program; tests then add a second layer and
// point a parameter at it. Matrices are column-major, with the translation in entries 12 and 13.
// The last test takes the matrix functions alone and needs no fixture.
constexpr int W = 8, H = 6;
constexpr const char* kOwn = "0b5c4a1e-7f1d-4c62-9a57-3f0d2e9b8c41";
constexpr const char* kOther = "11111111-2222-3333-4444-555555555555";

// Declares the two parameters the routines read.
fw::ModuleDefinition Definitions() {
    fw::ModuleDefinition d;
    d.handlers.queryProperties = [](OxelHost* host, tagOxelAPI* api) {
        fw::ParameterDefinitions define(host, api);
        define.Layer(u"Map", "mapLayer", 0);
        define.Point(u"Centre", "centre", 1, 0, 0);
        define.Layer(u"Follow", "centreLayer", 0);
        return std::int32_t(OxelNotifySuccess);
    };
    return d;
}

// A layer without rotation or scale whose corner lies at (tx, ty); entries not set here stay 0
// from the braces. Placement(0, 0, 8, 6, -4, -3) spans -4 to 4 and -3 to 3, so its centre is the
// world origin.
tagOxelLayerInfo Placement(int kind, int dimensions, int width, int height, float tx, float ty) {
    tagOxelLayerInfo p{};
    p.kind = kind;
    p.dimensions = dimensions;
    p.width = width;
    p.height = height;
    p.worldMatrix[0] = p.worldMatrix[5] = p.worldMatrix[10] = p.worldMatrix[15] = 1.0f;
    p.worldMatrix[12] = tx;
    p.worldMatrix[13] = ty;
    return p;
}

// (x, y) holds ((x + 1) / W, (y + 1) / H, 0.5, 1): the far corner of the texel.
Pixels CornerGradient() {
    Pixels p(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p.Set(x, y, {(x + 1.0f) / W, (y + 1.0f) / H, 0.5f, 1.0f});
    return p;
}

class LayerRoutines : public ::glaro::testing::GlTest {
protected:
    FakeHost host{Definitions()};
    Texture input{W, H, Rgba{0.5f, 0.5f, 0.5f, 1}};
    Texture image{CornerGradient()};
    Target target{W, H};
    std::unique_ptr<EffectRecord> record;
    fw::EffectData data;

    void SetUp() override {
        GlTest::SetUp();
        ASSERT_EQ(host.Send(OxelQueryProperties), OxelNotifySuccess);
        record = std::make_unique<EffectRecord>(input.Record(), target, W, H);
        host.Prepare(&record->record);
        fw::BuildLayerAlignmentProgram(data, false);
        FakeHost::Layer own;
        own.info = Placement(0, 0, W, H, -W / 2.0f, -H / 2.0f);
        own.image = image.Record();
        host.layers[kOwn] = own;
    }
    // Replaces the entry under kOther on each call, so a loop over kinds tests one foreign layer
    // at a time. A shiftX of 2 puts the left edge at -4 + 2 = -2, two pixels right of the effect's
    // own.
    void AddOther(int kind, float shiftX) {
        FakeHost::Layer other;
        other.info = Placement(kind, 0, W, H, -W / 2.0f + shiftX, -H / 2.0f);
        other.image = image.Record();
        host.layers[kOther] = other;
        host.Set("mapLayer", std::string(kOther));
    }
    // Passes on the routine's answer: in these tests 0 comes with a texture that already existed,
    // the input or the layer's own image, and 1 with a newly drawn copy.
    int LayerImage(tagOxelTexture& texture) {
        host.Prepare(&record->record);
        return fw::LayerImage(record->record, "mapLayer", texture, &host.api, host.Host(), data);
    }
};

TEST_F(LayerRoutines, TheFetchGivesGradeTextAndMissingLayersTheFramePlacement) {
    host.timeline = tagOxelTimelineSettings{};
    host.timeline->width = 1920;
    host.timeline->height = 1080;
    for (int kind : {4, 6}) {
        FakeHost::Layer layer;
        layer.info = Placement(kind, 1, 10, 10, 3, 4);
        host.layers[kOther] = layer;
        tagOxelLayerInfo p{};
        EXPECT_EQ(fw::FetchLayerPlacement(0, kOther, host.Host(), &host.api, record->record, p), 0);
        EXPECT_EQ(p.width, 1920);
        EXPECT_EQ(p.height, 1080);
        EXPECT_EQ(p.dimensions, 0);
        const fw::Matrix4 expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -960, -540, 0, 1};
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), p.worldMatrix)) << kind;
        // The flag's other reading keeps what the host gave.
        EXPECT_EQ(fw::FetchLayerPlacement(0, kOther, host.Host(), &host.api, record->record, p, false), 0);
        EXPECT_EQ(p.width, 10);
    }
    tagOxelLayerInfo p{};
    // The error code does not mean an unfilled result: the frame placement is written as well, and
    // the code tells the caller that the layer was not found.
    EXPECT_EQ(fw::FetchLayerPlacement(0, "missing", host.Host(), &host.api, record->record, p),
              OxelErrorLayerNotFound);
    EXPECT_EQ(p.width, 1920);
    host.timeline.reset();
    EXPECT_EQ(fw::FetchLayerPlacement(0, "missing", host.Host(), &host.api, record->record, p),
              OxelErrorLayerNotFound);
    EXPECT_EQ(p.width, W) << "without timeline settings the record's size";
    EXPECT_FLOAT_EQ(p.worldMatrix[12], -W / 2.0f);
}

TEST_F(LayerRoutines, TwoDimensionalLayersLoseTheirDepthAndThreeDimensionalOnesGoThroughTheLayerMatrix) {
    FakeHost::Layer layer;
    for (int i = 0; i < 16; ++i)
        layer.info.worldMatrix[i] = float(i + 1);
    layer.info.width = layer.info.height = 4;
    host.layers[kOther] = layer;
    tagOxelLayerInfo p{};
    ASSERT_EQ(fw::FetchLayerPlacement(0, kOther, host.Host(), &host.api, record->record, p), 0);
    for (int i = 0; i < 16; ++i) {
        // In column-major order 2, 6 and 14 are the rest of the z row and 8, 9 and 11 the rest of
        // the z column. With them at 0 and entry 10 at 1, z passes through unchanged: entry 14
        // goes from 15 to 0, while the x translation in entry 12 stays 13.
        const bool depth = i == 2 || i == 6 || i == 8 || i == 9 || i == 11 || i == 14;
        EXPECT_FLOAT_EQ(p.worldMatrix[i], depth ? 0.0f : i == 10 ? 1.0f : float(i + 1)) << i;
    }
    // Dimensions 1 marks the layer as 3D. Its x translation of 1 passes through the layer matrix
    // and becomes 1 + 10 = 11, while y stays 2.
    host.layers[kOther].info = Placement(0, 1, 4, 4, 1, 2);
    record->layerMatrix[12] = 10.0f; // the layer matrix moves the world by 10 along x
    ASSERT_EQ(fw::FetchLayerPlacement(0, kOther, host.Host(), &host.api, record->record, p), 0);
    EXPECT_FLOAT_EQ(p.worldMatrix[12], 11.0f);
    EXPECT_FLOAT_EQ(p.worldMatrix[13], 2.0f);
}

TEST_F(LayerRoutines, TheLayerImageIsTheInputWithoutAUsableLayer) {
    tagOxelTexture texture{};
    EXPECT_EQ(LayerImage(texture), 0);
    EXPECT_EQ(texture.name, input.Name());
    for (int kind : {2, 3, 5}) { // camera, light, point
        AddOther(kind, 2.0f);
        EXPECT_EQ(LayerImage(texture), 0);
        EXPECT_EQ(texture.name, input.Name());
    }
    EXPECT_EQ(host.allocations, 0);
    EXPECT_TRUE(host.renderedLayers.empty());
}

TEST_F(LayerRoutines, TheEffectsOwnLayerIsUsedAsRendered) {
    host.Set("mapLayer", std::string(kOwn));
    tagOxelTexture texture{};
    EXPECT_EQ(LayerImage(texture), 0);
    EXPECT_EQ(texture.name, image.Name());
    EXPECT_EQ(host.allocations, 0);
}

TEST_F(LayerRoutines, ALayerPlacedElsewhereIsDrawnWhereItFallsInTheEffectsLayer) {
    AddOther(0, 2.0f); // two pixels to the right
    // Static because the table needs a plain function pointer, and a lambda converts to one only
    // if it captures nothing; cleared because it outlives a single run of the test.
    static std::vector<GLsizei> draws;
    draws.clear();
    GlApiPatch patch;
    patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        draws.push_back(count);
        RealGl().DrawArrays(mode, first, count);
    };
    tagOxelTexture texture{};
    EXPECT_EQ(LayerImage(texture), 1);
    EXPECT_EQ(host.allocations, 1);
    EXPECT_EQ(draws, std::vector<GLsizei>(19, 40)) << "19 strips of 40 vertices";
    EXPECT_NE(texture.name, image.Name());
    // Column 2 shows the layer's column 0, (2 - 1) / 8 = 0.125, and column 7 its column 5, 0.75.
    // The layer's last two columns fall outside the frame, and columns 0 and 1, which it does not
    // reach, stay transparent.
    ImageRGBAF expected(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            SetPixel(expected, x, y,
                     x < 2 ? Rgba{0, 0, 0, 0} : Rgba{(x - 1.0f) / W, (y + 1.0f) / H, 0.5f, 1.0f});
    EXPECT_TRUE(ImageNear(ReadUsedArea(texture), expected, kFloatTolerance, "aligned-layer"));
    // The target is attached again and the input bound on unit 0.
    GLint attached = 0, bound = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &attached);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(attached), target.Record().name);
    EXPECT_EQ(GLuint(bound), input.Name());
    fw::DisableTextureUnit0();
}

TEST_F(LayerRoutines, APointFollowsTheLayerItIsTiedTo) {
    host.Set("centre", FakeHost::Point{10, -4});
    float x = 0, y = 0;
    fw::PointWithLayer(host.Host(), &host.api, 0, "centre", "centreLayer", x, y);
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(y, -4);
    FakeHost::Layer other;
    other.info = Placement(0, 0, W, H, -W / 2.0f + 5, -H / 2.0f + 3);
    host.layers[kOther] = other;
    host.Set("centreLayer", std::string(kOther));
    // The other layer's corner is at (1, 0) and the effect's own at (-4, -3), so the point moves
    // by the difference (5, 3): 10 + 5 = 15 and -4 + 3 = -1.
    fw::PointWithLayer(host.Host(), &host.api, 0, "centre", "centreLayer", x, y);
    EXPECT_FLOAT_EQ(x, 15);
    EXPECT_FLOAT_EQ(y, -1);
    // In square-pixel units with both layers 2D, the layer's offset is divided by the aspect.
    record->record.isGradeOrText = 1;
    record->record.pixelAspect = 2.0f;
    fw::PointWithLayer(host.Host(), &host.api, 0, "centre", "centreLayer", x, y);
    // 5 + 2.5 = 7.5, and times the aspect that is 15 again. Were the offset left undivided, x
    // would be (5 + 5) * 2 = 20.
    EXPECT_FLOAT_EQ(x, (10.0f / 2.0f + 5.0f / 2.0f) * 2.0f);
    EXPECT_FLOAT_EQ(y, -1);
}

TEST_F(LayerRoutines, TheCameraOfAFlatLayerStandsWhereTheFramesHeightFillsItsView) {
    host.timeline = tagOxelTimelineSettings{};
    host.timeline->height = 720;
    float x = 0, y = 0, z = 0;
    EXPECT_EQ(fw::CameraInLayer(Placement(0, 0, W, H, -W / 2.0f, -H / 2.0f), &host.api, record->record,
                                host.Host(), x, y, z),
              0);
    EXPECT_NEAR(x, 0.0f, 1e-4f);
    EXPECT_NEAR(y, 0.0f, 1e-4f);
    // The quotient is 360 within the tolerance, half the timeline's height of 720: at that
    // distance a 90 degree view takes in the whole height.
    EXPECT_NEAR(z, 1000.0f / 2.777779f, 1e-2f);
}

TEST(LayerMaths, InversesFallBackOnSingularMatricesAndProductsActRightToLeft) {
    fw::Matrix4 scale = fw::IdentityMatrix4();
    scale[0] = 2.0f;
    fw::Matrix4 move = fw::IdentityMatrix4();
    move[12] = 3.0f;
    // scale . move: the move first, then the scale.
    const fw::Vector3 p = fw::TransformPoint(fw::Multiply(scale, move), fw::Vector3(1, 0, 0));
    // (1 + 3) * 2 = 8; the other order would give 1 * 2 + 3 = 5.
    EXPECT_FLOAT_EQ(p.x, 8.0f);
    const fw::Vector3 back = fw::TransformPoint(fw::InverseOrIdentity(fw::Multiply(scale, move)), p);
    EXPECT_NEAR(back.x, 1.0f, 1e-6f);
    fw::Matrix4 singular = fw::IdentityMatrix4();
    // A zero on the diagonal makes the determinant 0, so there is no inverse; one function then
    // answers the identity, the other its argument.
    singular[5] = 0.0f;
    EXPECT_EQ(fw::InverseOrIdentity(singular), fw::IdentityMatrix4());
    EXPECT_EQ(fw::InverseOrUnchanged(singular), singular);
    EXPECT_FLOAT_EQ(fw::Determinant(scale), 2.0f);
    EXPECT_FLOAT_EQ(fw::Transposed(move)[3], 3.0f);

    tagOxelLayerInfo a = Placement(0, 0, 8, 6, -4, -3);
    tagOxelTexture texture{};
    // The image fills half the texture each way on both sides of the mapping, so the halves have
    // to cancel; a scale applied on one side alone would leave 0.5 or 2 on the diagonal.
    texture.sMax = texture.tMax = 0.5f;
    float nine[9];
    EXPECT_EQ(fw::LayerToTextureMatrix(a, texture, a, texture, nine), 1);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(nine[i], identity[i], 1e-6f) << i;
}

} // namespace

#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/Quads.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <cstring>
#include <vector>

namespace oxel::framework {

using kcore::gl::Gl;

namespace {

Matrix4 MatrixOf(const tagOxelLayerInfo& placement) {
    return FromColumns(placement.worldMatrix);
}

void SetMatrix(tagOxelLayerInfo& placement, const Matrix4& m) {
    std::copy(m.begin(), m.end(), placement.worldMatrix);
}

bool IsLayerChosen(const char* text) {
    return std::strncmp(text, kNoLayer, 36) != 0;
}

// Flattens whichever of the two is 2D when exactly one is 3D.
void MatchDimensions(const tagOxelRenderContext& record, tagOxelAPI* api, OxelHost* host, tagOxelLayerInfo& a,
                     tagOxelLayerInfo& b) {
    if (Is3D(a) && !Is3D(b))
        FlattenPlacement(record, api, host, b);
    else if (!Is3D(a) && Is3D(b))
        FlattenPlacement(record, api, host, a);
}

// (upper 3 x 3 of A) . ((upper 3 x 3 of A^-1) . t(A) + (wA/2, hA/2, 0)): the corner of A's image.
Vector3 ImageCorner(const tagOxelLayerInfo& a, const Matrix4& inverseA) {
    const Matrix4 m = MatrixOf(a);
    return TransformVector(m, TransformVector(inverseA, Translation(m)) +
                                  Vector3(float(a.width) * 0.5f, float(a.height) * 0.5f, 0.0f));
}

} // namespace

int FetchLayerPlacement(int time, const char* layerID, OxelHost* host, tagOxelAPI* api,
                        const tagOxelRenderContext& record, tagOxelLayerInfo& placement,
                        bool frameForGradeAndText) {
    std::memset(&placement, 0, sizeof placement);
    const int answer =
        api->getLayerInfo ? api->getLayerInfo(host, layerID, time, &placement) : OxelErrorLayerNotFound;
    if (answer == OxelCallbackOK) {
        if (Is3D(placement)) {
            SetMatrix(placement, Multiply(FromColumns(record.layerMatrix), MatrixOf(placement)));
        } else {
            for (int i : {2, 6, 8, 9, 11, 14})
                placement.worldMatrix[i] = 0.0f;
            placement.worldMatrix[10] = 1.0f;
        }
        if (!frameForGradeAndText || (placement.kind != 4 && placement.kind != 6))
            return OxelCallbackOK;
    }
    int width = record.width, height = record.height;
    tagOxelTimelineSettings settings{};
    if (api->getTimelineSettings && api->getTimelineSettings(host, &settings) == OxelCallbackOK) {
        width = settings.width;
        height = settings.height;
    }
    placement.width = width;
    placement.height = height;
    placement.dimensions = 0;
    Matrix4 frame = IdentityMatrix4();
    frame[12] = -float(width) * 0.5f;
    frame[13] = -float(height) * 0.5f;
    SetMatrix(placement, frame);
    return answer;
}

void FixPlacementRows(tagOxelLayerInfo& placement) {
    for (int q = 0; q < 4; ++q) {
        float* quad = placement.worldMatrix + 4 * q;
        if (quad[0] == 0.0f && quad[1] == 0.0f && quad[2] == 0.0f && quad[3] == 0.0f)
            quad[q] = 1.0f;
    }
}

void FixPlacementLastRows(tagOxelLayerInfo& placement) {
    for (int q = 2; q < 4; ++q) {
        float* quad = placement.worldMatrix + 4 * q;
        if (quad[0] == 0.0f && quad[1] == 0.0f && quad[2] == 0.0f && quad[3] == 0.0f)
            quad[q] = 1.0f;
    }
}

bool IsDegeneratePlacement(const tagOxelLayerInfo& placement) {
    const float* m = placement.worldMatrix;
    const auto zero = [](const float* q) {
        return q[0] == 0.0f && q[1] == 0.0f && q[2] == 0.0f && q[3] == 0.0f;
    };
    return zero(m) || zero(m + 4);
}

bool SamePlacement(const tagOxelLayerInfo& a, const tagOxelLayerInfo& b) {
    return a.width == b.width && a.height == b.height && a.dimensions == b.dimensions &&
           std::memcmp(a.worldMatrix, b.worldMatrix, sizeof a.worldMatrix) == 0;
}

void FlattenPlacement(const tagOxelRenderContext& record, tagOxelAPI* api, OxelHost* host,
                      tagOxelLayerInfo& placement) {
    tagOxelTimelineSettings settings{};
    if (api->getTimelineSettings)
        api->getTimelineSettings(host, &settings);
    const float cameraScale = record.cameraClipMatrix ? record.cameraClipMatrix[5] : 1.0f;
    const float distance = cameraScale / 2.777779f * 1000.0f * (float(settings.height) / 720.0f);
    Matrix4 flat = IdentityMatrix4();
    flat[0] = record.pixelAspect;
    flat[14] = -distance;
    const Matrix4 camera = InverseOrIdentity(FromColumns(record.cameraEyeMatrix));
    SetMatrix(placement, Multiply(Multiply(camera, flat), MatrixOf(placement)));
}

Vector3 CameraWorldPosition(const tagOxelRenderContext& record) {
    const Matrix4 eye = FromColumns(record.cameraEyeMatrix);
    return -TransformVector(InverseOrIdentity(eye), Translation(eye));
}

void BuildLayerAlignmentProgram(EffectData& data, bool verbose) {
    data.BuildProgram(LayerAlignmentVertexSource(), CopyFragmentSource(), verbose, "layerAlignment");
}

void SetAlignmentUniforms(tagOxelLayerInfo other, EffectData& data, const tagOxelRenderContext& record,
                          tagOxelAPI* api, OxelHost* host, const tagOxelTexture& texture,
                          tagOxelLayerInfo own, const char* programName) {
    FixPlacementLastRows(other);
    FixPlacementLastRows(own);
    MatchDimensions(record, api, host, other, own);
    data.UseProgramByName(programName);
    BindTextureUnit(0, texture.name);

    const float halfW = float(other.width) * 0.5f, halfH = float(other.height) * 0.5f;
    const Quad quad = {{{-halfW, -halfH, texture.sMin, texture.tMin},
                        {halfW, -halfH, texture.sMax, texture.tMin},
                        {-halfW, halfH, texture.sMin, texture.tMax},
                        {halfW, halfH, texture.sMax, texture.tMax}}};

    const Matrix4 inverseOwn = InverseOrUnchanged(MatrixOf(own));
    const Matrix4 inverseOther = InverseOrUnchanged(MatrixOf(other));
    const Vector3 camera = TransformPoint(inverseOwn, CameraWorldPosition(record));
    const Vector3 shift =
        TransformVector(inverseOwn, ImageCorner(other, inverseOther) - Translation(MatrixOf(own)));

    Matrix4 otherLinear = MatrixOf(other), ownLinear = MatrixOf(own);
    for (Matrix4* m : {&otherLinear, &ownLinear}) {
        (*m)[12] = (*m)[13] = (*m)[14] = 0.0f;
        (*m)[15] = 1.0f;
    }
    const Matrix4 inverse = InverseOrUnchanged(ownLinear);

    data.SetUniform3f("cameraPosition", camera.x, camera.y, camera.z);
    data.SetUniform3f("assetShift", shift.x, shift.y, shift.z);
    data.SetUniformMatrix4("invMatrix", inverse.data());
    data.SetUniformMatrix4("eyeMatrix", otherLinear.data());
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    Gl().Clear(GL_COLOR_BUFFER_BIT);

    // A 20 x 20 grid, so that the per-vertex projection follows the plane closely.
    constexpr int kGrid = 20;
    const QuadVertex& first = quad[0];
    const QuadVertex& last = quad[3];
    auto at = [&](int row, int column) {
        const float fx = float(column) / float(kGrid - 1), fy = float(row) / float(kGrid - 1);
        return QuadVertex{first.x + (last.x - first.x) * fx, first.y + (last.y - first.y) * fy,
                          first.s + (last.s - first.s) * fx, first.t + (last.t - first.t) * fy};
    };
    std::vector<QuadVertex> strip(2 * kGrid);
    for (int row = 0; row < kGrid - 1; ++row) {
        for (int column = 0; column < kGrid; ++column) {
            strip[2 * column] = at(row, column);
            strip[2 * column + 1] = at(row + 1, column);
        }
        DrawQuad(strip.data(), 2 * kGrid);
    }
}

void RenderAlignedLayer(const tagOxelRenderContext& record, OxelHost* host, tagOxelAPI* api, EffectData& data,
                        const tagOxelLayerInfo& own, const tagOxelLayerInfo& other, tagOxelTexture& texture) {
    tagOxelTexture aligned{};
    AllocateTargetLike(host, api, record, aligned);
    AttachTarget(aligned.name);
    Gl().Viewport(0, 0, aligned.width, aligned.height);
    BindTextureUnit(0, texture.name);
    SetAlignmentUniforms(other, data, record, api, host, texture, own, "layerAlignment");
    data.UnbindProgram();
    RestoreTarget(record);
    BindTextureUnit(0, record.source->name);
    texture = aligned;
}

bool FetchLayerImage(const tagOxelRenderContext& record, const char* layerKey, tagOxelTexture& texture,
                     tagOxelLayerInfo& own, tagOxelLayerInfo& other, tagOxelAPI* api, OxelHost* host) {
    own = tagOxelLayerInfo{};
    other = tagOxelLayerInfo{};
    FetchLayerPlacement(record.globalTime, record.layerID, host, api, record, own);
    char chosen[OxelLayerTextChars] = {};
    if (api->getLayer)
        api->getLayer(host, layerKey, record.time, chosen);
    chosen[OxelLayerTextChars - 1] = '\0';
    bool rendered = false;
    if (IsLayerChosen(chosen) &&
        FetchLayerPlacement(record.globalTime, chosen, host, api, record, other) == OxelCallbackOK &&
        (other.kind == 0 || other.kind == 4 || other.kind == 6) && api->renderLayer)
        rendered = api->renderLayer(host, &record, chosen, &texture) == OxelCallbackOK;
    if (!rendered) {
        texture = *record.source;
        other = own;
    }
    return rendered;
}

int LayerImage(const tagOxelRenderContext& record, const char* layerKey, tagOxelTexture& texture,
               tagOxelAPI* api, OxelHost* host, EffectData& data) {
    tagOxelLayerInfo own{}, other{};
    FetchLayerImage(record, layerKey, texture, own, other, api, host);
    if (SamePlacement(other, own))
        return 0;
    RenderAlignedLayer(record, host, api, data, own, other, texture);
    return 1;
}

int ProjectLayerOrigin(tagOxelLayerInfo other, tagOxelAPI* api, OxelHost* host,
                       const tagOxelRenderContext& record, tagOxelLayerInfo own, float& x, float& y) {
    FixPlacementRows(other);
    FixPlacementRows(own);
    MatchDimensions(record, api, host, other, own);
    const Matrix4 inverseOwn = InverseOrIdentity(MatrixOf(own));
    const Matrix4 inverseOther = InverseOrIdentity(MatrixOf(other));
    const Vector3 halfOwn(float(own.width) * 0.5f, float(own.height) * 0.5f, 0.0f);
    const Vector3 camera = TransformPoint(inverseOwn, CameraWorldPosition(record)) - halfOwn;
    Vector3 p =
        TransformVector(inverseOwn, ImageCorner(other, inverseOther) - Translation(MatrixOf(own))) - halfOwn;
    if (!(camera.x == 0.0f && camera.y == 0.0f && camera.z == 0.0f)) {
        const Vector3 d = camera - p;
        float m = d.z != 0.0f ? -p.z / d.z : 0.0f;
        if (m >= 1.0f)
            m = -m;
        p.x += m * d.x;
        p.y += m * d.y;
    }
    x = p.x;
    y = p.y;
    return 0;
}

int CameraInLayer(tagOxelLayerInfo placement, tagOxelAPI* api, const tagOxelRenderContext& record,
                  OxelHost* host, float& x, float& y, float& z) {
    FixPlacementRows(placement);
    if (!Is3D(placement))
        FlattenPlacement(record, api, host, placement);
    const Vector3 c = TransformPoint(InverseOrIdentity(MatrixOf(placement)), CameraWorldPosition(record)) -
                      Vector3(float(placement.width) * 0.5f, float(placement.height) * 0.5f, 0.0f);
    x = c.x;
    y = c.y;
    z = c.z;
    return 0;
}

int LayerToTextureMatrix(tagOxelLayerInfo a, const tagOxelTexture& textureA, tagOxelLayerInfo b,
                         const tagOxelTexture& textureB, float* out) {
    using Kt = kcore::matl::KtMatrix<4, 4, float>;
    FixPlacementLastRows(b);
    FixPlacementLastRows(a);
    const Kt scaleA = Kt::Scaling(float(a.width) / (textureA.sMax - textureA.sMin),
                                  float(a.height) / (textureA.tMax - textureA.tMin), 1.0f);
    const Kt scaleB = Kt::Scaling(float(b.width) / (textureB.sMax - textureB.sMin),
                                  float(b.height) / (textureB.tMax - textureB.tMin), 1.0f);
    const auto inverseOrIdentity = [](const Kt& m) { return m.IsInvertible() ? m.Inverted() : Kt(); };
    const Kt r = inverseOrIdentity(scaleB) * inverseOrIdentity(Kt(MatrixOf(b))) * Kt(MatrixOf(a)) * scaleA;
    int i = 0;
    for (int row : {0, 1, 3})
        for (int column : {0, 1, 3})
            out[i++] = r(row, column);
    return 1;
}

void PointWithLayer(OxelHost* host, tagOxelAPI* api, int time, const char* pointKey, const char* layerKey,
                    float& x, float& y) {
    const tagOxelRenderContext& record = RenderRecordOf(api);
    x = 0.0f;
    y = 0.0f;
    if (api->getPoint)
        api->getPoint(host, pointKey, time, &x, &y);
    const float k = AspectFactor(record);
    x /= k;
    char chosen[OxelLayerTextChars] = {};
    if (api->getLayer)
        api->getLayer(host, layerKey, time, chosen);
    chosen[OxelLayerTextChars - 1] = '\0';
    tagOxelLayerInfo other{}, own{};
    if (IsLayerChosen(chosen) &&
        FetchLayerPlacement(record.globalTime, chosen, host, api, record, other) == OxelCallbackOK) {
        FetchLayerPlacement(record.globalTime, record.layerID, host, api, record, own);
        float dx = 0.0f, dy = 0.0f;
        ProjectLayerOrigin(other, api, host, record, own, dx, dy);
        if (record.isGradeOrText) {
            if (!Is3D(other) && !Is3D(own))
                dx /= record.pixelAspect;
        } else if (!Is3D(other) && Is3D(own)) {
            dx /= record.pixelAspect;
        } else if (Is3D(other) && !Is3D(own)) {
            dx *= record.pixelAspect;
        }
        x += dx;
        y += dy;
    }
    x *= k;
}

} // namespace oxel::framework

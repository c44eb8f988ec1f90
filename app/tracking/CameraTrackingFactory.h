#pragma once
// The import of a tracked camera and its tracked points from a camera tracker's text scene file
// ("//Maya" on its first line): the records that carry one scene from the first reading pass
// through the import dialog to the import, the statement scanner and its patterns, the second pass
// that builds a composite shot (a keyframed camera layer per animated camera, a point layer per
// tracked point), and the error box of a failed import. Stateless functions; GUI thread only (the
// import makes project objects, the error box is a prompt).
//
// Only a few statements are understood ("createNode", "setAttr", "connectAttr", "select",
// "currentUnit"), each matched by a fixed pattern; every other line is skipped.

#include <settings/LorvexAppApi.h>

#include <kcore/matl/KtPoint.h>
#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

#include <cstdint>

class QTextStream;
class QWidget;

namespace kcore::matl {
using KtVector2_64f = KtVector<2, double>;
using KtVector3_64f = KtVector<3, double>;
} // namespace kcore::matl

namespace oxel::ui::common::CameraTrackingFactory {

enum ImportResult : std::int32_t {
    NoError = 1000,
    FileNotOpened = 1001,
    ParseError = 1002,
    NotSceneFile = 1003, // the first line does not begin with "//Maya"
};

enum CoordinateSystem : std::int32_t { YUp = 6000, ZUp = 6001 };

enum NodeType : std::int32_t {
    UnsupportedNode = 4000,
    DefaultResolutionNode = 4001, // named by a "select" statement
    TransformNode = 4002,
    CameraNode = 4003,
    LocatorNode = 4004,
    LinearCurveNode = 4005,   // "animCurveTL"
    AngularCurveNode = 4006,  // "animCurveTA"
    UnitlessCurveNode = 4007, // "animCurveTU"
    ImagePlaneNode = 4008,
};

enum AttributeKind : std::int32_t {
    NoAttribute = 5000,
    TextAttribute = 5001,    // a "string" value, or an untyped single value
    Double2Attribute = 5002, // kcore::matl::KtVector2_64f
    Double3Attribute = 5003, // kcore::matl::KtVector3_64f
    KeyListAttribute = 5004, // FramesToValues under the key "ktv"
};

enum LinearUnit : std::int32_t {
    UnknownLinearUnit = 3000,
    Millimeter = 3001,
    Centimeter = 3002,
    Meter = 3003,
    Kilometer = 3004,
    Inch = 3005,
    Foot = 3006,
    Yard = 3007,
    Mile = 3008,
};

enum AngleUnit : std::int32_t { UnknownAngleUnit = 2000, Degree = 2001, Radian = 2002 };

// The most tracked points one import takes (the import dialog's limit).
inline constexpr std::int32_t kMaxImportedPoints = 250;

// Keys of a curve: frame as written in the file, value; in ascending frame order.
using FramesToValues = QMap<int, double>;

struct FileInfo {
    FileInfo() = default;
    FileInfo(const QString& name, double frameRate, std::int32_t numberOfPoints,
             std::int32_t coordinateSystem, const QString& videoPath)
        : name(name), frameRate(frameRate), numberOfPoints(numberOfPoints),
          coordinateSystem(coordinateSystem), videoPath(videoPath) {}

    QString name; // of the composite shot to make
    double frameRate = 0.0;
    std::int32_t numberOfPoints = 0; // tracked points to import
    std::int32_t coordinateSystem = YUp;
    QString videoPath; // the footage behind the track, or empty
    QString filePath;  // the scene file, absolute
};

// One node as a pass collects it: its "setAttr" statements, each followed by "\n".
struct Node {
    NodeType type = UnsupportedNode;
    QString name;   // flag "n"
    QString parent; // flag "p"
    QString statements;

    void Reset() { *this = Node(); }
};

struct Attribute {
    AttributeKind kind = NoAttribute;
    QString key; // the attribute's short name without its dot
    QVariant value;
};

struct Connection {
    QString source;      // "camera1_translateX.o"
    QString destination; // "camera1.tx"
};

using Flags = QList<QPair<QString, QString>>;

// The first pass: checks the header, names the record after the file (up to its first dot),
// counts the locators, takes the scene's time unit as the frame rate (untouched without one) and
// the footage of the last image plane whose file exists. NoError, FileNotOpened, NotSceneFile, or
// ParseError for a unit outside the tables or a second "currentUnit" statement.
LORVEX_APP_API ImportResult ReadFileInfo(const QString& path, FileInfo& info);
// Nothing for NoError; otherwise a warning titled with the application's name.
LORVEX_APP_API void ShowImportError(QWidget* parent, std::int32_t result);

// The statement patterns.
LORVEX_APP_API NodeType NodeTypeOf(const QString& statement);
// Each "-flag value" pair in order; a flag without a value gives nothing.
LORVEX_APP_API Flags ParseFlags(const QString& statement);
// "n" names the node and "p" its parent, a later one replacing an earlier one.
LORVEX_APP_API bool ApplyNodeFlags(const Flags& flags, Node& node);
// The first attribute statement of the text; for a key list, the keys up to that statement's ";".
LORVEX_APP_API Attribute ParseSetAttr(const QString& text);
// Two empty texts unless the plugs follow the keyword directly.
LORVEX_APP_API Connection ParseConnectAttr(const QString& statement);
// The units of a "currentUnit" statement's flags; the time unit as frames per second. False when
// a linear, angle or time unit is not one of the tables'.
LORVEX_APP_API bool ApplyCurrentUnit(const Flags& flags, AngleUnit& angleUnit, LinearUnit& linearUnit,
                                     double& frameRate);
// The path of the node's first string "imn" statement that names an existing file; a relative
// path is taken from sceneFolder. Empty when there is none.
QString ImagePlanePath(const Node& node, const QString& sceneFolder = QString());

// What an import keeps while it builds layers.
struct ImportState {
    // The film aperture in millimetres, replaced by each camera that states one.
    float aperture = 36.0f;
    // The most keys of any curve read so far.
    int longestKeyCount = 0;
    AngleUnit angleUnit = UnknownAngleUnit;
    LinearUnit linearUnit = UnknownLinearUnit;
};

// The second pass. composition is set to the new composite shot (named after the record) before
// the scene is scanned, so it holds an unfinished shot when the result is not NoError; callers use
// it only on NoError.
LORVEX_APP_API ImportResult ImportComposition(const FileInfo& info,
                                              project::CompositionAssetPtr& composition);
// stream stands after the header line. The shot takes the record's rate (kept within 1 to 100),
// 1920 x 1080 square pixels unless the scene's resolution says otherwise, a camera layer per camera
// with curves and a point layer per locator up to the record's number of points (at most
// kMaxImportedPoints, whatever the record says), and the length
// of the longest curve (else the default length of new composite shots).
bool ScanScene(QTextStream& stream, const FileInfo& info, const project::CompositionAssetPtr& composition);

// False for a width or height outside 1 to the largest frame or not a whole number, or a pixel
// aspect ratio that is not a positive number.
bool ApplyResolution(const Node& resolution, const project::CompositionAssetPtr& composition);
// False, building nothing, for a camera without connected curves.
bool CreateShapeLayer(const Node& shape, const Node& transform, const QList<Connection>& connections,
                      const QHash<QString, Node>& curves, const project::CompositionAssetPtr& composition,
                      ImportState& state);
project::LayerPtr CreateCameraLayer(const Node& shape, const project::CompositionAssetPtr& composition,
                                    ImportState& state);
void ApplyStaticTransform(const Node& transform, const project::LayerPtr& layer, AngleUnit angleUnit);
// One key per composition frame: the i-th key of a curve lands on frame i.
void ApplyAnimationCurves(const QMap<QString, Node>& curves, const project::LayerPtr& layer,
                          const project::CompositionAssetPtr& composition, ImportState& state);
void AddLayerToComposition(const project::LayerPtr& layer, const project::CompositionAssetPtr& composition);
// f x W x P / a in single precision, with the shot's width and pixel aspect ratio; a result that
// is not a positive float (a focal length of 0, say) gives the zoom of a new camera's 35 mm lens.
float ZoomFromFocalLength(float focalLength, float aperture, const project::CompositionAssetPtr& composition);
// Rotation angles (degrees) about x, y and z as the scene applies them, turned into the layers'
// rotation order and sense.
LORVEX_APP_API kcore::matl::KtVector3_32f ConvertRotation(double x, double y, double z);

struct SetLayerDurationFunctor {
    int frames;
    void operator()(const project::LayerPtr& layer) const { layer->SetEndFrame(frames); }
};

// The names the records and values are registered under; before the first queued connection.
LORVEX_APP_API void RegisterMetaTypes();

} // namespace oxel::ui::common::CameraTrackingFactory

Q_DECLARE_METATYPE(oxel::ui::common::CameraTrackingFactory::FileInfo)
Q_DECLARE_METATYPE(kcore::matl::KtVector2_64f)
Q_DECLARE_METATYPE(kcore::matl::KtVector3_64f)

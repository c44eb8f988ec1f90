/*
 * Turns a camera-track scene saved as Maya text into a composition of camera and point layers,
 * reading the file twice. ReadFileInfo fills a FileInfo with the name, rate, point count and video
 * path; ImportComposition opens the scene again through info.filePath and builds the layers. Both
 * passes drive WalkStatements with two callbacks sharing one working Node: handle starts a node,
 * the walk gathers its setAttr text, close files it away. ScanScene creates layers only after the
 * walk, when the nodes and curves that connections name are known. The frame size is applied
 * before the layers, whose zoom depends on it, and the length after them, because it comes from
 * the longest curve. ImportState carries the units, aperture and longest key count between these
 * steps.
 */
#include <tracking/CameraTrackingFactory.h>

#include <kit/ApplicationConstants.h>
#include <model/UserPrompts.h>
#include <settings/ApplicationSettings.h>

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtQuaternion.h>
#include <project/CameraLayer.h>
#include <project/KeyFrameList.h>
#include <project/PointLayer.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/TimeCode.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace oxel::ui::common::CameraTrackingFactory {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// Film backs are read as inches, while focal lengths are used as millimetres: a "cap" width of
// 1.41732 becomes about 36 mm.
constexpr double kMillimetresPerInch = 25.4;
// A scene that names no frame size: a full HD frame of square pixels.
constexpr int kFallbackWidth = 1920;
constexpr int kFallbackHeight = 1080;

// The context string is fixed here because these are free functions; translations of the messages
// are looked up under it.
QString Translated(const char* text) {
    return QCoreApplication::translate("CameraTrackingFactory", text);
}

// The scene as text: UTF-8, or Latin-1 for a file that is not valid UTF-8 (older trackers write
// their code page).
ImportResult OpenScene(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileNotOpened;
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoding happens in this assignment, so hasError() has an answer only after it. An empty
    // file decodes without error and is turned away later by the header check.
    text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return NoError;
}

bool HasSceneHeader(QTextStream& stream) {
    // This consumes the header line, so a walk over the same stream starts at the line after it.
    // An empty scene gives a null line and fails.
    const QString first = stream.readLine();
    // The comparison is case-sensitive and starts at the very first character: "//Maya ASCII
    // scene" passes, the same text after a space does not.
    return !first.isNull() && first.left(6) == QLatin1String("//Maya");
}

// Walks the statement lines after the header. While a node block is open, "setAttr" lines and the
// lines that continue them (up to a line with ";") go to the working node's statements; any other
// line first closes the block (close()) and is then a statement of its own (handle(line, command,
// openBlock), which may open a block and fails the walk by returning false). A block still open at
// the end is dropped.
template <class Close, class Handle>
bool WalkStatements(QTextStream& stream, Node& working, Close close, Handle handle) {
    // blockOpen is handed to handle() by reference, and that is the only way it becomes true.
    // While it is false, setAttr lines go to handle() like any other line, which is how the
    // attributes of uninteresting nodes are passed over.
    bool blockOpen = false;
    bool continuing = false;
    // Only a null line ends the walk; a blank line is empty but not null, and counts as an
    // ordinary line without a command.
    for (QString line = stream.readLine(); !line.isNull(); line = stream.readLine()) {
        // Attribute lines are usually indented, and the command is whatever stands before the
        // first space, so the indentation has to go first.
        line = line.trimmed();
        const int space = line.indexOf(QLatin1Char(' '));
        const QString command = space < 0 ? QString() : line.left(space);
        if (blockOpen) {
            if (continuing || command == QLatin1String("setAttr")) {
                working.statements += line + QLatin1Char('\n');
                // A long key list runs over several lines: after "setAttr .ktv[0:3] 1 0 2 5"
                // without a semicolon, the next line "3 7 4 9;" is taken too, although its command
                // reads as "3", and it ends the statement.
                continuing = !line.contains(QLatin1Char(';'));
                continue;
            }
            // The finished node is filed and reset before handle() sees this line, since the line
            // may be the createNode that fills the same working node again.
            close();
            blockOpen = false;
            continuing = false;
        }
        if (!handle(line, command, blockOpen))
            return false;
    }
    return true;
}

// Splits a node's gathered text back into statements and parses each. The line break after the
// last semicolon is a piece as well and matches no pattern, so it yields an attribute without key
// or value; callers therefore check kind and key before using a value.
QList<Attribute> Statements(const Node& node) {
    QList<Attribute> attributes;
    for (const QString& piece : node.statements.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        attributes.append(ParseSetAttr(piece));
    return attributes;
}

// Keeps a frame rate within 1 to 100: 0 gives 1 and 240 gives 100. The comparison is written so
// that NaN, which fails it, also ends at 1.
double Clamped(double rate) {
    return rate >= 1.0 ? std::min(rate, 100.0) : 1.0;
}

// A key for a property the layer does not have is dropped silently, so callers need not know which
// kind of layer they are filling.
void SetKey(project::PropertyManager& properties, const char* name, int time,
            const project::PropertyValue& value) {
    if (properties.HasProperty(name))
        properties.SetKeyFrame(name, time, value);
}

} // namespace

// May be called repeatedly and from several threads; the registration runs once. The strings are
// the names by which text-based lookups find the types, so changing one changes what such a lookup
// must ask for.
void RegisterMetaTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<FileInfo>("common::CameraTrackingFactory::FileInfo");
        qRegisterMetaType<kcore::matl::KtVector2_64f>("kcore::matl::KtVector2_64f");
        qRegisterMetaType<kcore::matl::KtVector3_64f>("kcore::matl::KtVector3_64f");
        qRegisterMetaType<FramesToValues>("FramesToValues");
    });
}

// Keeps only the name and the parent: "-n cam1 -p track" gives name "cam1" and parent "track".
// Other flags are ignored, a repeated flag overrides the earlier one, and the result is true in
// every case.
bool ApplyNodeFlags(const Flags& flags, Node& node) {
    for (const auto& [flag, value] : flags) {
        if (flag == QLatin1String("n"))
            node.name = value;
        else if (flag == QLatin1String("p"))
            node.parent = value;
    }
    return true;
}

// Reads both the long and the short flag names: "-l cm -a deg -t film" gives Centimeter, Degree
// and 24 frames per second. A flag that is absent leaves its output as the caller set it. One
// unknown unit makes the result false, but the remaining flags are still read, so outputs may have
// changed even on failure.
bool ApplyCurrentUnit(const Flags& flags, AngleUnit& angleUnit, LinearUnit& linearUnit, double& frameRate) {
    static const QHash<QString, LinearUnit> linearUnits = {
        {QStringLiteral("mm"), Millimeter}, {QStringLiteral("millimeter"), Millimeter},
        {QStringLiteral("cm"), Centimeter}, {QStringLiteral("centimeter"), Centimeter},
        {QStringLiteral("m"), Meter},       {QStringLiteral("meter"), Meter},
        {QStringLiteral("km"), Kilometer},  {QStringLiteral("kilometer"), Kilometer},
        {QStringLiteral("in"), Inch},       {QStringLiteral("inch"), Inch},
        {QStringLiteral("ft"), Foot},       {QStringLiteral("foot"), Foot},
        {QStringLiteral("yd"), Yard},       {QStringLiteral("yard"), Yard},
        {QStringLiteral("mi"), Mile},       {QStringLiteral("mile"), Mile}};
    static const QHash<QString, double> timeUnits = {
        {QStringLiteral("game"), 15.0}, {QStringLiteral("film"), 24.0}, {QStringLiteral("pal"), 25.0},
        {QStringLiteral("ntsc"), 30.0}, {QStringLiteral("show"), 48.0}, {QStringLiteral("palf"), 50.0},
        {QStringLiteral("ntscf"), 60.0}};
    bool ok = true;
    for (const auto& [flag, value] : flags) {
        if (flag == QLatin1String("linear") || flag == QLatin1String("l")) {
            linearUnit = linearUnits.value(value, UnknownLinearUnit);
            // ok only ever goes from true to false, so a good flag after a bad one cannot hide the
            // failure.
            ok = ok && linearUnit != UnknownLinearUnit;
        } else if (flag == QLatin1String("angle") || flag == QLatin1String("a")) {
            if (value == QLatin1String("deg") || value == QLatin1String("degree"))
                angleUnit = Degree;
            else if (value == QLatin1String("rad") || value == QLatin1String("radian"))
                angleUnit = Radian;
            else
                ok = false;
        } else if (flag == QLatin1String("time") || flag == QLatin1String("t")) {
            // No listed rate is zero, so 0.0 serves as the mark for a time unit that is not in the
            // table; frameRate then keeps its value.
            const double rate = timeUnits.value(value, 0.0);
            if (rate > 0.0)
                frameRate = rate;
            else
                ok = false;
        }
    }
    return ok;
}

// Gives the first "imn" entry that names an existing file, as a cleaned absolute path, or an empty
// string when none does.
QString ImagePlanePath(const Node& node, const QString& sceneFolder) {
    for (const Attribute& attribute : Statements(node)) {
        if (attribute.kind != TextAttribute || attribute.key != QLatin1String("imn"))
            continue;
        QString path = attribute.value.toString();
        // A relative name is taken from the scene's folder. With an empty folder it stays
        // relative, and the check below resolves it against the process's current directory.
        if (QFileInfo(path).isRelative() && !sceneFolder.isEmpty())
            path = QDir(sceneFolder).filePath(path);
        if (QFileInfo(path).isFile())
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    return QString();
}

// Fills info without creating any layer. It does not store path in info.filePath, which
// ImportComposition later opens, and fields set before a ParseError keep their new values.
ImportResult ReadFileInfo(const QString& path, FileInfo& info) {
    QString text;
    if (const ImportResult opened = OpenScene(path, text); opened != NoError)
        return opened;
    QTextStream stream(&text, QIODevice::ReadOnly);
    if (!HasSceneHeader(stream))
        return NotSceneFile;
    // baseName() stops at the first dot, so "shot.v2.ma" gives "shot".
    info.name = QFileInfo(path).baseName();

    Node working;
    Node lastImagePlane;
    bool unitsRead = false;
    AngleUnit angleUnit = UnknownAngleUnit;
    LinearUnit linearUnit = UnknownLinearUnit;
    // Each closed image plane overwrites the one before it, so the last one in the scene supplies
    // the video.
    const auto close = [&] {
        if (working.type == ImagePlaneNode)
            lastImagePlane = working;
        working.Reset();
    };
    const auto handle = [&](const QString& line, const QString& command, bool& openBlock) {
        if (command == QLatin1String("createNode")) {
            const NodeType type = NodeTypeOf(line);
            // This adds to the number info already holds, so info has to arrive with a count of
            // zero. The total is not limited here; ScanScene applies the limit.
            if (type == LocatorNode)
                ++info.numberOfPoints;
            // Only image planes open a block, because no other node's attributes matter in this
            // pass.
            if (type == ImagePlaneNode) {
                working.type = ImagePlaneNode;
                openBlock = true;
            }
        } else if (command == QLatin1String("currentUnit")) {
            // A scene may state its units once; a second currentUnit or an unknown unit fails the
            // read. The angle and linear units are parsed only for that check, while the rate goes
            // straight into info.
            if (unitsRead || !ApplyCurrentUnit(ParseFlags(line), angleUnit, linearUnit, info.frameRate))
                return false;
            unitsRead = true;
        }
        return true;
    };
    if (!WalkStatements(stream, working, close, handle))
        return ParseError;
    if (lastImagePlane.type == ImagePlaneNode && !lastImagePlane.statements.isEmpty())
        info.videoPath = ImagePlanePath(lastImagePlane, QFileInfo(path).absolutePath());
    info.coordinateSystem = YUp;
    return NoError;
}

// The result arrives as a plain integer, so a value outside the named cases is possible and gets
// the general message. NoError shows nothing.
void ShowImportError(QWidget* parent, std::int32_t result) {
    QString text;
    switch (result) {
    case NoError:
        return;
    case FileNotOpened:
        text = Translated("Unable to open file.");
        break;
    case ParseError:
        text = Translated("Error during parsing file.");
        break;
    case NotSceneFile:
        text = Translated("The file is not a 3D scene file in text form.");
        break;
    default:
        text = Translated("Error during camera tracking import.");
        break;
    }
    ShowWarning(parent, text, QMessageBox::Ok);
}

// The scene is read from disk again, so it is checked again for opening and header. Until both
// succeed, composition is left untouched.
ImportResult ImportComposition(const FileInfo& info, project::CompositionAssetPtr& composition) {
    QString text;
    if (const ImportResult opened = OpenScene(info.filePath, text); opened != NoError)
        return opened;
    QTextStream stream(&text, QIODevice::ReadOnly);
    if (!HasSceneHeader(stream))
        return NotSceneFile;
    // The caller's pointer is replaced before the scan. On ParseError it holds a new, partly
    // filled composition, so the result has to be checked before the pointer is used.
    composition = project::CompositionAsset::Create(info.name.toStdWString(),
                                                    project::AudioVideoSettings::Preset_None, 100);
    return ScanScene(stream, info, composition) ? NoError : ParseError;
}

bool ScanScene(QTextStream& stream, const FileInfo& info, const project::CompositionAssetPtr& composition) {
    project::AudioVideoSettings& settings = composition->Settings();
    // The rate chosen in the dialog holds whether or not the scene names a time unit; the frame
    // size holds until the scene's resolution replaces it.
    settings.SetFrameRate(Clamped(info.frameRate));
    settings.SetWidth(kFallbackWidth);
    settings.SetHeight(kFallbackHeight);
    settings.SetPixelAspectRatio(project::PAR_Square);

    Node working;
    Node resolution;
    QHash<QString, Node> transforms;
    QList<Node> shapes;
    QHash<QString, Node> curves;
    QList<Connection> connections;
    ImportState state;
    bool unitsRead = false;

    // Transforms and curves are kept by name because shapes and connections refer to them so; a
    // later node of the same name replaces the earlier. Shapes stay in file order, which decides
    // which points survive the limit. Other node types are discarded.
    const auto close = [&] {
        switch (working.type) {
        case DefaultResolutionNode:
            resolution = working;
            break;
        case TransformNode:
            transforms.insert(working.name, working);
            break;
        case CameraNode:
        case LocatorNode:
            shapes.append(working);
            break;
        case LinearCurveNode:
        case AngularCurveNode:
        case UnitlessCurveNode:
            curves.insert(working.name, working);
            break;
        default:
            break;
        }
        working.Reset();
    };
    const auto handle = [&](const QString& line, const QString& command, bool& openBlock) {
        if (command == QLatin1String("createNode")) {
            working.type = NodeTypeOf(line);
            ApplyNodeFlags(ParseFlags(line), working);
            // Every createNode opens a block, even for an unsupported type, so that its attributes
            // are gathered and then dropped by close() with it.
            openBlock = true;
        } else if (command == QLatin1String("connectAttr")) {
            // Connections are only recorded here and matched to nodes once the whole scene has
            // been read, so their place relative to the nodes does not matter.
            const Connection connection = ParseConnectAttr(line);
            if (!connection.source.isEmpty() && !connection.destination.isEmpty())
                connections.append(connection);
        } else if (command == QLatin1String("select")) {
            // The resolution node is selected rather than created, so this line opens the block
            // that collects its attributes.
            if (line.contains(QLatin1String("defaultResolution"))) {
                working.type = DefaultResolutionNode;
                openBlock = true;
            }
        } else if (command == QLatin1String("currentUnit")) {
            // The scene's rate goes into a throwaway variable, leaving the rate from info in
            // force. An unknown time unit still fails the import.
            double sceneRate = 0.0;
            if (unitsRead ||
                !ApplyCurrentUnit(ParseFlags(line), state.angleUnit, state.linearUnit, sceneRate))
                return false;
            unitsRead = true;
        }
        return true;
    };
    if (!WalkStatements(stream, working, close, handle))
        return false;

    // This has to precede the layers: ZoomFromFocalLength reads the width and pixel aspect ratio
    // from the settings, and zooms made earlier would be based on the fallback frame.
    if (resolution.type == DefaultResolutionNode && !ApplyResolution(resolution, composition))
        return false;
    int locators = 0;
    // With numberOfPoints at 4 and ten locators in the scene, the first four in file order become
    // layers, provided kMaxImportedPoints is not lower. Cameras are not counted.
    const int points = std::min(info.numberOfPoints, kMaxImportedPoints);
    for (const Node& shape : shapes) {
        if (shape.type == LocatorNode) {
            if (locators >= points)
                continue;
            ++locators;
        }
        // A shape whose parent is not among the transforms gets a default Node here, whose empty
        // name matches no connection and whose empty text sets nothing. The returned false for a
        // skipped camera is no error, so it is ignored.
        CreateShapeLayer(shape, transforms.value(shape.parent), connections, curves, composition, state);
    }

    // The length is a number of keys, not the last frame number: a longest curve of 48 keys gives
    // 48 frames.
    int length = state.longestKeyCount;
    if (length <= 0) {
        project::TimeCode defaultLength;
        // Without keys the configured default applies. Its text is read as a time code at 30
        // frames per second and then converted through seconds to the composition's rate: ten
        // seconds at 24 frames per second give 240 frames. Fractions are cut off.
        project::TimeCode::FromString(GetCompositionDefaultLength().toStdWString().c_str(), 30.0,
                                      defaultLength);
        length = int(defaultLength.TotalSeconds() * settings.FrameRate());
    }
    settings.SetFrameCount(length);
    composition->SetOutPoint(length);
    // The layers were added while the settings still held the earlier frame count, so each is now
    // given the final length.
    const SetLayerDurationFunctor setDuration{length};
    for (const project::LayerPtr& layer : composition->Layers())
        setDuration(layer);
    return true;
}

// Accepts "w" and "h" from 1 up to the maximum inclusive, as whole numbers only, and a positive
// finite "pa". One bad value fails the import, though settings from the attributes before it are
// already applied. An attribute that is missing leaves its fallback in place.
bool ApplyResolution(const Node& resolution, const project::CompositionAssetPtr& composition) {
    project::AudioVideoSettings& settings = composition->Settings();
    for (const Attribute& attribute : Statements(resolution)) {
        if (attribute.kind != TextAttribute)
            continue;
        const QString value = attribute.value.toString();
        bool ok = false;
        if (attribute.key == QLatin1String("w")) {
            const int width = value.toInt(&ok);
            if (!ok || width < 1 || width > MaxFrameWidth)
                return false;
            settings.SetWidth(width);
        } else if (attribute.key == QLatin1String("h")) {
            const int height = value.toInt(&ok);
            if (!ok || height < 1 || height > MaxFrameHeight)
                return false;
            settings.SetHeight(height);
        } else if (attribute.key == QLatin1String("pa")) {
            const double ratio = value.toDouble(&ok);
            // "nan", "inf" and 0 read as numbers but give pixels no shape.
            if (!ok || !std::isfinite(ratio) || ratio <= 0.0)
                return false;
            settings.SetPixelAspectRatio(project::PAR_Custom);
            settings.SetCustomPixelAspectRatio(ratio);
        }
    }
    return true;
}

// Builds the layer for one camera or locator. Curves may drive the transform (position, rotation)
// or the shape itself (focal length), so connections to either are merged into one map from
// attribute to curve.
bool CreateShapeLayer(const Node& shape, const Node& transform, const QList<Connection>& connections,
                      const QHash<QString, Node>& curves, const project::CompositionAssetPtr& composition,
                      ImportState& state) {
    QMap<QString, Node> connected;
    for (const Connection& connection : connections) {
        // A destination "cam1.tx" splits into node "cam1" and attribute "tx", and a source
        // "curveX.o" gives "curveX". The last dot is used for the destination and the first for
        // the source.
        const int lastDot = connection.destination.lastIndexOf(QLatin1Char('.'));
        const QString node = connection.destination.left(lastDot);
        const QString attribute = connection.destination.mid(lastDot + 1);
        const QString source = connection.source.left(connection.source.indexOf(QLatin1Char('.')));
        // The checks for empty names keep a shape without a transform from claiming a connection
        // whose node part is empty.
        const bool ours = (!transform.name.isEmpty() && node == transform.name) ||
                          (!shape.name.isEmpty() && node == shape.name);
        // Sources that are not animation curves are skipped. If two curves feed the same
        // attribute, the later connection wins.
        if (ours && curves.contains(source))
            connected.insert(attribute, curves.value(source));
    }
    project::LayerPtr layer;
    if (shape.type == CameraNode) {
        // A camera without animation is one of a scene's default views, not the tracked camera.
        if (connected.isEmpty())
            return false;
        // This stores the camera's aperture in state, which the focal length curve needs in
        // ApplyAnimationCurves, so the camera layer has to be created before its curves are
        // applied.
        layer = CreateCameraLayer(shape, composition, state);
    } else {
        layer = project::PointLayer::Create(shape.name.toStdWString());
    }
    ApplyStaticTransform(transform, layer, state.angleUnit);
    ApplyAnimationCurves(connected, layer, composition, state);
    AddLayerToComposition(layer, composition);
    return true;
}

// Focal length and film back may come in either order, so the zoom is worked out only after the
// loop. A camera that names no usable film back uses the aperture already in state.
project::LayerPtr CreateCameraLayer(const Node& shape, const project::CompositionAssetPtr& composition,
                                    ImportState& state) {
    float focalLength = 0.0f;
    for (const Attribute& attribute : Statements(shape)) {
        if (attribute.kind == TextAttribute && attribute.key == QLatin1String("fl")) {
            bool ok = false;
            const float value = attribute.value.toString().toFloat(&ok);
            // An unreadable focal length becomes 0, which ZoomFromFocalLength answers with its
            // default lens.
            focalLength = ok && std::isfinite(value) ? value : 0.0f;
        } else if (attribute.kind == Double2Attribute && attribute.key == QLatin1String("cap")) {
            const double horizontal = attribute.value.value<kcore::matl::KtVector2_64f>().x;
            // A film back without width gives no zoom: the aperture before it stays.
            if (horizontal > 0.0 && std::isfinite(horizontal * kMillimetresPerInch) &&
                horizontal * kMillimetresPerInch <= double(std::numeric_limits<float>::max()))
                state.aperture = float(horizontal * kMillimetresPerInch);
        }
    }
    return project::CameraLayer::Create(shape.name.toStdWString(), 25.3f,
                                        ZoomFromFocalLength(focalLength, state.aperture, composition),
                                        1777.8f, 100.0f);
}

// Takes and returns degrees. The three angles go through one matrix and one quaternion, so each
// result can depend on all three inputs and the axes cannot be converted one at a time. Rotations
// do not commute: changing the z, y, x order of the calls or the signs below would turn the layers
// differently.
kcore::matl::KtVector3_32f ConvertRotation(double x, double y, double z) {
    kcore::matl::KtMatrix44_32f matrix;
    matrix.Rotate(0.0f, 0.0f, 1.0f, float(z * kRadiansPerDegree));
    matrix.Rotate(0.0f, 1.0f, 0.0f, float(y * kRadiansPerDegree));
    matrix.Rotate(1.0f, 0.0f, 0.0f, float(x * kRadiansPerDegree));
    const kcore::matl::KtVector3_32f euler =
        kcore::matl::QuaternionToEuler(kcore::matl::QuaternionFromMatrix(matrix));
    return kcore::matl::KtVector3_32f(float(-euler.x * kDegreesPerRadian),
                                      float(-euler.y * kDegreesPerRadian),
                                      float(-euler.z * kDegreesPerRadian));
}

// Only triples typed double3 are used, under the keys "t", "s" and "r". Each is applied only if
// the layer has the matching property, and a default Node without statements changes nothing.
void ApplyStaticTransform(const Node& transform, const project::LayerPtr& layer, AngleUnit angleUnit) {
    project::PropertyManager& properties = layer->Animation();
    for (const Attribute& attribute : Statements(transform)) {
        if (attribute.kind != Double3Attribute)
            continue;
        const auto v = attribute.value.value<kcore::matl::KtVector3_64f>();
        if (attribute.key == QLatin1String("t") && properties.HasProperty(project::keys::kPosition)) {
            properties.SetStaticValue(project::keys::kPosition,
                                      project::KtPoint3_32f(float(v.x), float(v.y), float(v.z)));
        } else if (attribute.key == QLatin1String("s") && properties.HasProperty(project::keys::kScale)) {
            // The scene's scale is a factor and the layer's a percentage: 1 1 2 becomes 100, 100,
            // 200.
            properties.SetStaticValue(project::keys::kScale,
                                      project::Scale3D{100.0 * v.x, 100.0 * v.y, 100.0 * v.z});
        } else if (attribute.key == QLatin1String("r") && properties.HasProperty(project::keys::kRotationX) &&
                   properties.HasProperty(project::keys::kRotationY) &&
                   properties.HasProperty(project::keys::kRotationZ)) {
            // Without a unit statement the angles cannot be read.
            if (angleUnit == UnknownAngleUnit)
                continue;
            // The unknown unit is ruled out above, so what is not radians is degrees here. An
            // angle of 1.5708 radians becomes about 90.
            const double scale = angleUnit == Radian ? kDegreesPerRadian : 1.0;
            // The same order conversion as the keyed rotations, so that a static turn and a keyed
            // one of the same angles agree.
            const kcore::matl::KtVector3_32f r = ConvertRotation(v.x * scale, v.y * scale, v.z * scale);
            properties.SetStaticValue(project::keys::kRotationX, r.x);
            properties.SetStaticValue(project::keys::kRotationY, r.y);
            properties.SetStaticValue(project::keys::kRotationZ, r.z);
        }
    }
}

void ApplyAnimationCurves(const QMap<QString, Node>& curves, const project::LayerPtr& layer,
                          const project::CompositionAssetPtr& composition, ImportState& state) {
    project::PropertyManager& properties = layer->Animation();
    // Each axis has a curve of its own, but a position is keyed as one point and a rotation is
    // converted as one triple. The values are therefore first gathered by time, and the keys set
    // after all curves have been read.
    QMap<int, kcore::matl::KtVector3_64f> positions;
    QMap<int, kcore::matl::KtVector3_64f> rotations;
    static const QStringList translation = {QStringLiteral("tx"), QStringLiteral("ty"), QStringLiteral("tz")};
    static const QStringList rotation = {QStringLiteral("rx"), QStringLiteral("ry"), QStringLiteral("rz")};
    for (auto it = curves.cbegin(); it != curves.cend(); ++it) {
        // The whole block is parsed at once rather than by statement: the key list is looked for
        // before plain attributes, so simple settings written ahead of it do not get in the way,
        // and parsing stops at the list's own semicolon.
        const Attribute keys = ParseSetAttr(it.value().statements);
        if (keys.kind != KeyListAttribute)
            continue;
        const FramesToValues values = keys.value.value<FramesToValues>();
        // Every connected curve with a key list counts, even one for an attribute that is not
        // imported: 100 visibility keys beside 48 position keys make the composition 100 frames
        // long.
        state.longestKeyCount = std::max(state.longestKeyCount, int(values.size()));
        const int positionAxis = int(translation.indexOf(it.key()));
        const int rotationAxis = int(rotation.indexOf(it.key()));
        const bool zoom = it.key() == QLatin1String("fl");
        // The frames written in the file only order the keys: key i lands on frame i.
        int index = 0;
        for (const double value : values) {
            // Keys written at frames 10, 20 and 30 are placed at composition frames 0, 1 and 2,
            // then converted to the layer's own time. The composition is passed in because the
            // layer receives its parent only later, in AddLayerToComposition.
            const int time = layer->GlobalFrameToRelativeTime(index++, composition);
            if (positionAxis >= 0)
                positions[time][std::size_t(positionAxis)] = value;
            else if (rotationAxis >= 0)
                rotations[time][std::size_t(rotationAxis)] = value;
            else if (zoom)
                SetKey(properties, project::keys::kZoom, time,
                       ZoomFromFocalLength(float(value), state.aperture, composition));
        }
    }
    for (auto it = positions.cbegin(); it != positions.cend(); ++it)
        SetKey(properties, project::keys::kPosition, it.key(),
               project::KtPoint3_32f(float(it.value().x), float(it.value().y), float(it.value().z)));
    // Positions and zoom are already set at this point, so leaving here skips the rotations alone.
    if (!properties.HasProperty(project::keys::kRotationX) ||
        !properties.HasProperty(project::keys::kRotationY) ||
        !properties.HasProperty(project::keys::kRotationZ))
        return;
    // Any unit other than Radian, the unknown one included, is taken as degrees here, whereas
    // ApplyStaticTransform leaves out angles of unknown unit.
    const double scale = state.angleUnit == Radian ? kDegreesPerRadian : 1.0;
    for (auto it = rotations.cbegin(); it != rotations.cend(); ++it) {
        const kcore::matl::KtVector3_64f& r = it.value();
        const kcore::matl::KtVector3_32f converted = ConvertRotation(r.x * scale, r.y * scale, r.z * scale);
        properties.SetKeyFrame(project::keys::kRotationX, it.key(), converted.x);
        properties.SetKeyFrame(project::keys::kRotationY, it.key(), converted.y);
        properties.SetKeyFrame(project::keys::kRotationZ, it.key(), converted.z);
    }
}

// Each layer is inserted at index 0, so shapes read as A, B, C end up as C, B, A. The end frame
// comes from the frame count at the time of the call; ScanScene revises it once the real length is
// known.
void AddLayerToComposition(const project::LayerPtr& layer, const project::CompositionAssetPtr& composition) {
    layer->SetEndFrame(composition->Settings().FrameCount());
    composition->InsertLayer(0, layer);
    layer->SetParentComposition(composition);
    layer->SetDimensions(project::LayerDimensions::Plane3D);
}

// Focal length and aperture must share a unit, which cancels out and leaves a distance in the
// units of the frame width. A 35 mm lens on a 36 mm aperture, 1920 pixels wide with square pixels,
// gives 35 * 1920 * 1 / 36, about 1866.7.
float ZoomFromFocalLength(float focalLength, float aperture,
                          const project::CompositionAssetPtr& composition) {
    const project::AudioVideoSettings& settings = composition->Settings();
    const float width = float(settings.Width());
    const float ratio = float(settings.PixelAspectRatioValue());
    // A zero aperture gives infinity or NaN and a zero or negative lens gives no positive zoom;
    // the test below sends all of these to the default lens.
    const float zoom = focalLength * width * ratio / aperture;
    // A lens of no length (or one no float holds) sees nothing: the camera gets the lens a new
    // camera has.
    if (std::isfinite(zoom) && zoom > 0.0f)
        return zoom;
    return project::CameraLayer::CalculateLensZoom(
        project::CameraLayer::HorizontalFieldOfView(project::CameraLayer::Lens35mm), settings.Width(),
        settings.PixelAspectRatioValue());
}

} // namespace oxel::ui::common::CameraTrackingFactory

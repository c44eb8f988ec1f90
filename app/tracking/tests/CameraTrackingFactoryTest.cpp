// The camera-track scene reader and builder over scene files written by the test: the header
// check, the statement patterns (with the Qt 4 reading of their bracket expressions), the node
// blocks, the first pass that fills the import record, the composite shot the second pass builds
// (its frame, length, camera and point layers with their static values and keys) and the error
// boxes.

#include "ScriptedPrompts.h"

#include <model/UserPrompts.h>
#include <tracking/CameraTrackingFactory.h>

#include <project/AbstractLayer.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/KeyFrameList.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace oxel::ui::common;
namespace ctf = oxel::ui::common::CameraTrackingFactory;
namespace project = oxel::project;

namespace {

// The scene of the import's own examples: a camera with a translation curve, one locator, a
// default resolution and one connection.
const char* const kScene = "//Maya ASCII 2012 scene\n"
                           "currentUnit -l centimeter -a degree -t film;\n"
                           "createNode transform -n \"camera1\";\n"
                           "\tsetAttr \".t\" -type \"double3\" 1.5 2 -3 ;\n"
                           "createNode camera -n \"cameraShape1\" -p \"camera1\";\n"
                           "\tsetAttr \".cap\" -type \"double2\" 1.41732 0.94488 ;\n"
                           "\tsetAttr \".fl\" 35;\n"
                           "createNode transform -n \"locator1\";\n"
                           "\tsetAttr \".t\" -type \"double3\" 10 20 30 ;\n"
                           "createNode locator -n \"locatorShape1\" -p \"locator1\";\n"
                           "createNode animCurveTL -n \"camera1_translateX\";\n"
                           "\tsetAttr \".tan\" 18;\n"
                           "\tsetAttr -s 3 \".ktv[0:2]\"  1 0.5 2 0.6 3 0.7;\n"
                           "select -ne :defaultResolution;\n"
                           "\tsetAttr \".w\" 1920;\n"
                           "\tsetAttr \".h\" 1080;\n"
                           "\tsetAttr \".pa\" 1;\n"
                           "connectAttr \"camera1_translateX.o\" \"camera1.tx\";\n"
                           "// End of file\n";

// A curve node of count keys at frames 1, 2, ... with value(i).
QString Curve(const QString& name, const char* type, int count, const std::function<double(int)>& value) {
    // Each key adds " frame value" with a leading space, so count 2 and a constant 5 give " 1 5 2
    // 5". Seventeen significant digits let a double come back from the text unchanged.
    QString keys;
    for (int i = 0; i < count; ++i)
        keys += QStringLiteral(" %1 %2").arg(i + 1).arg(value(i), 0, 'g', 17);
    // Name and type are filled in by one call, so a percent sign in either is not taken for a
    // later marker. Each following arg() replaces the lowest marker left: the count goes to %3,
    // the last index to %4 and the keys to %5. A count of 3 gives "-s 3" with "[0:2]"; count must
    // be at least 1, or the range would end at -1.
    return QStringLiteral("createNode %1 -n \"%2\";\n\tsetAttr -s %3 \".ktv[0:%4]\" %5;\n")
        .arg(QLatin1String(type), name)
        .arg(count)
        .arg(count - 1)
        .arg(keys);
}

// A camera "cam" with a transform, connected curves and an optional static rotation.
QString CameraScene(const QString& units, const QString& transformStatements, const QString& curves,
                    const QStringList& connected) {
    QString scene = QStringLiteral("//Maya ASCII 2012 scene\n") + units;
    // The transform's own statements follow its createNode line directly, before the camera node
    // begins, so that they belong to "cam". The camera shape reaches them through its -p flag.
    scene += QStringLiteral("createNode transform -n \"cam\";\n") + transformStatements;
    scene += QStringLiteral("createNode camera -n \"camShape\" -p \"cam\";\n\tsetAttr \".fl\" 35;\n");
    scene += curves;
    // An attribute "tx" writes a connection from "cam_tx.o" to "cam.tx". A curve handed in must
    // therefore be named "cam_" plus the attribute, or it stays unconnected.
    for (const QString& attribute : connected)
        scene += QStringLiteral("connectAttr \"cam_%1.o\" \"cam.%1\";\n").arg(attribute);
    // The closing comment line ends the last node block. The reader drops a block that is still
    // open at the end of the file, as the footage test shows for an image plane.
    return scene + QStringLiteral("// End of file\n");
}

// Google Test builds a new fixture for each test, so each one starts with an empty folder of its
// own. A test writes a scene with Write, runs it through ReadFileInfo or Import, and looks at the
// resulting shot with Layer, Names, Static and Key.
class SceneTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test writes to a folder that
    // could not be made.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Opening for writing empties an existing file, so a loop over cases can reuse one name. The
    // QFile is closed and flushed when it goes out of scope, which makes the scene complete on
    // disk before the caller reads the returned path. Folders inside the name must exist already,
    // as opening a file does not create them.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A bare string literal as the second argument converts equally well to QByteArray and QString
    // and would not compile, so callers spell out the type. Text that must not become UTF-8 goes
    // through the byte overload.
    QString Write(const QString& name, const QString& text) { return Write(name, text.toUtf8()); }

    // The record is built by hand and not by ReadFileInfo, so the rate and the number of points
    // are the caller's, whatever the scene says. Tests use this to tell the record's values from
    // the scene's.
    ctf::ImportResult Import(const QString& path, project::CompositionAssetPtr& shot, double rate = 24.0,
                             int points = 10) {
        ctf::FileInfo info(QStringLiteral("scene"), rate, points, ctf::YUp, QString());
        info.filePath = path;
        return ctf::ImportComposition(info, shot);
    }
    // The layer of that name, from the top.
    static project::LayerPtr Layer(const project::CompositionAssetPtr& shot, const std::wstring& name) {
        // With two layers of one name the first in the shot's order wins. No match gives null, so
        // tests check the result before reading properties from it.
        for (const project::LayerPtr& layer : shot->Layers())
            if (layer->Name() == name)
                return layer;
        return nullptr;
    }
    // The names come in the shot's order, top layer first. Because the import puts each new layer
    // on top, this is the reverse of the order in the file.
    static std::vector<std::wstring> Names(const project::CompositionAssetPtr& shot) {
        std::vector<std::wstring> names;
        for (const project::LayerPtr& layer : shot->Layers())
            names.push_back(layer->Name());
        return names;
    }
    // boost::get throws when the stored value has another type, so T must be exactly the
    // property's type: float for the zoom or one rotation axis, KtPoint3_32f for the position,
    // Scale3D for the scale.
    template <class T> static T Static(const project::LayerPtr& layer, const char* property) {
        return boost::get<T>(layer->Animation().StaticValue(property));
    }
    // The time is relative to the layer, not a frame number. Callers turn a frame into it with
    // GlobalFrameToRelativeTime first. T must match the stored type, as in Static.
    template <class T> static T Key(const project::LayerPtr& layer, const char* property, int time) {
        return boost::get<T>(layer->Animation().KeyFrames(property).At(time).Value());
    }

    // The folder and all files in it are deleted when the fixture is destroyed, so scenes do not
    // leak from one test into another.
    QTemporaryDir folder;
};

TEST_F(SceneTest, OnlyAFirstLineStartingWithTheMarkerIsAScene) {
    const struct {
        const char* name;
        QByteArray bytes;
        ctf::ImportResult result;
    } cases[] = {
        {"marker and more", "//Maya ASCII 2012 scene\n", ctf::NoError},
        {"marker alone", "//Maya", ctf::NoError},
        {"marker then text", "//Mayan stories\n", ctf::NoError},
        {"Windows line ends", "//Maya ASCII\r\ncurrentUnit -t pal;\r\n", ctf::NoError},
        {"blank line first", "\n//Maya ASCII\n", ctf::NotSceneFile},
        {"space before", " //Maya ASCII\n", ctf::NotSceneFile},
        {"space inside", "// Maya ASCII\n", ctf::NotSceneFile},
        {"empty", "", ctf::NotSceneFile},
    };
    // Both passes run on the same file, because each has to do the header check itself: Import
    // never calls ReadFileInfo.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QStringLiteral("header.ma"), c.bytes);
        ctf::FileInfo info;
        EXPECT_EQ(ctf::ReadFileInfo(path, info), c.result);
        project::CompositionAssetPtr shot;
        EXPECT_EQ(Import(path, shot), c.result);
        // A file refused for its header leaves the shot null. This differs from a parse error
        // further in, which fails but leaves the shot set.
        EXPECT_EQ(shot != nullptr, c.result == ctf::NoError);
    }
    // This path is never written, so opening fails and both passes report that instead of a wrong
    // header.
    ctf::FileInfo info;
    EXPECT_EQ(ctf::ReadFileInfo(folder.filePath("absent.ma"), info), ctf::FileNotOpened);
    project::CompositionAssetPtr shot;
    EXPECT_EQ(Import(folder.filePath("absent.ma"), shot), ctf::FileNotOpened);
}

TEST_F(SceneTest, TheStatementPatternsReadFlagsTypesConnectionsAndAttributes) {
    // "-s" is followed by another flag and not by a value, so it leaves no entry. Quotes are
    // stripped from the values, and the pairs keep the order of the statement.
    EXPECT_EQ(ctf::ParseFlags("createNode camera -s -n \"cameraShape1\" -p \"camera1\";"),
              (ctf::Flags{{"n", "cameraShape1"}, {"p", "camera1"}}));
    EXPECT_EQ(ctf::ParseFlags("currentUnit -l centimeter -a degree -t film;"),
              (ctf::Flags{{"l", "centimeter"}, {"a", "degree"}, {"t", "film"}}));
    ctf::Node node;
    // The unknown flag "x" is passed over and does not make the call fail. Flags are applied from
    // left to right, which is why "c" ends up as the name.
    EXPECT_TRUE(ctf::ApplyNodeFlags({{"n", "a"}, {"x", "ignored"}, {"p", "b"}, {"n", "c"}}, node));
    EXPECT_EQ(node.name, "c") << "a later name replaces an earlier one";
    EXPECT_EQ(node.parent, "b");

    const struct {
        const char* statement;
        ctf::NodeType type;
    } types[] = {
        {"createNode camera -s -n \"cameraShape1\" -p \"camera1\";", ctf::CameraNode},
        {"createNode transform -n \"t\";", ctf::TransformNode},
        {"createNode locator -n \"l\";", ctf::LocatorNode},
        {"createNode animCurveTL -n \"c\";", ctf::LinearCurveNode},
        {"createNode animCurveTA -n \"c\";", ctf::AngularCurveNode},
        {"createNode animCurveTU -n \"c\";", ctf::UnitlessCurveNode},
        {"createNode imagePlane -n \"i\";", ctf::ImagePlaneNode},
        {"createNode mesh -n \"m\";", ctf::UnsupportedNode},
        {"createNode Camera -n \"c\";", ctf::UnsupportedNode},
        {"select -ne :defaultResolution;", ctf::UnsupportedNode},
    };
    // The comparison of type names is case-sensitive, so "Camera" is not a camera. A statement
    // that creates no node is unsupported as well.
    for (const auto& c : types)
        EXPECT_EQ(ctf::NodeTypeOf(c.statement), c.type) << c.statement;

    const ctf::Connection plain =
        ctf::ParseConnectAttr("connectAttr \"camera1_translateX.o\" \"camera1.tx\";");
    EXPECT_EQ(plain.source, "camera1_translateX.o");
    EXPECT_EQ(plain.destination, "camera1.tx");
    // With an option between the command and the first quoted name the pattern does not match.
    // Both ends then stay empty, which is how a caller can tell that no connection was read.
    const ctf::Connection optioned = ctf::ParseConnectAttr("connectAttr -f \"a.o\" \"b.tx\";");
    EXPECT_TRUE(optioned.source.isEmpty());
    EXPECT_TRUE(optioned.destination.isEmpty());

    // The key is stored without its leading dot, and the three numbers are kept as doubles.
    // Narrowing to the float position of a layer happens later in the import.
    const ctf::Attribute position = ctf::ParseSetAttr("setAttr \".t\" -type \"double3\" 1.5 2 -3 ;");
    EXPECT_EQ(position.kind, ctf::Double3Attribute);
    EXPECT_EQ(position.key, "t");
    const auto t = position.value.value<kcore::matl::KtVector3_64f>();
    EXPECT_EQ(t.x, 1.5);
    EXPECT_EQ(t.y, 2.0);
    EXPECT_EQ(t.z, -3.0);
    // "[0-9.e-+]" holds every character from '+' to 'e', so an upper-case exponent reads too.
    const ctf::Attribute aperture = ctf::ParseSetAttr("setAttr \".cap\" -type \"double2\" 1.5E-1 2.5e+1 ;");
    EXPECT_EQ(aperture.kind, ctf::Double2Attribute);
    EXPECT_EQ(aperture.key, "cap");
    EXPECT_DOUBLE_EQ(aperture.value.value<kcore::matl::KtVector2_64f>().x, 0.15);
    EXPECT_DOUBLE_EQ(aperture.value.value<kcore::matl::KtVector2_64f>().y, 25.0);
    // The type flag alone decides the kind, so a statement whose numbers do not match still
    // reports Double2Attribute. The empty key is the sign that no value was read; looking at the
    // kind is not enough.
    const ctf::Attribute broken = ctf::ParseSetAttr("setAttr \".cap\" -type \"double2\" 1.5 x ;");
    EXPECT_EQ(broken.kind, ctf::Double2Attribute);
    EXPECT_TRUE(broken.key.isEmpty());
    // A statement without a type flag keeps its value as text, so "35" is not yet a number here
    // and whoever uses the lens length has to convert it.
    const ctf::Attribute focal = ctf::ParseSetAttr("setAttr \".fl\" 35;");
    EXPECT_EQ(focal.kind, ctf::TextAttribute);
    EXPECT_EQ(focal.key, "fl");
    EXPECT_EQ(focal.value.toString(), "35");
    // "[ a-zA-Z0-9_:/\\.-%]" holds the space, the backslash and '%' to '.': paths with spaces,
    // dashes and Windows separators.
    const ctf::Attribute path =
        ctf::ParseSetAttr("setAttr \".imn\" -type \"string\" \"C:\\\\shots\\\\take 2\\\\plate-01.mov\";");
    EXPECT_EQ(path.kind, ctf::TextAttribute);
    EXPECT_EQ(path.key, "imn");
    EXPECT_EQ(path.value.toString(), "C:\\\\shots\\\\take 2\\\\plate-01.mov");
    EXPECT_EQ(ctf::ParseSetAttr("setAttr \".ktv[0]\" 1 0.5;").kind, ctf::NoAttribute)
        << "one key without a range is no key list";
    EXPECT_EQ(ctf::ParseSetAttr("requires maya \"2012\";").kind, ctf::NoAttribute);

    // Frames are whole numbers: in "1.5 4 2 x" the frame 1.5 cannot be read as one and becomes 0,
    // giving {0, 4.0}, and the value x becomes 0.0, giving {2, 0.0}. Line breaks between keys do
    // not matter, and neither does the order in which the frames are written.
    const struct {
        const char* text;
        ctf::FramesToValues keys;
    } lists[] = {
        {"setAttr -s 3 \".ktv[0:2]\"  1 0.5 2 0.6 3 0.7;", {{1, 0.5}, {2, 0.6}, {3, 0.7}}},
        // The keys end with their statement, whatever follows in the node.
        {"setAttr \".tan\" 18;\nsetAttr -s 3 \".ktv[0:2]\"  1 0.5 2 0.6 3 0.7;\nsetAttr -s 3 \".kit[0:2]\"  "
         "1 9 1;\n",
         {{1, 0.5}, {2, 0.6}, {3, 0.7}}},
        {"setAttr -s 2 \".ktv[0:1]\"  1.5 4 2 x;", {{0, 4.0}, {2, 0.0}}},
        {"setAttr -s 2 \".ktv[0:1]\"\n  3 1\n  1 2;", {{1, 2.0}, {3, 1.0}}},
    };
    for (const auto& c : lists) {
        const ctf::Attribute keys = ctf::ParseSetAttr(c.text);
        EXPECT_EQ(keys.kind, ctf::KeyListAttribute) << c.text;
        EXPECT_EQ(keys.key, "ktv");
        EXPECT_EQ(keys.value.value<ctf::FramesToValues>(), c.keys) << c.text;
    }
}

TEST_F(SceneTest, UnitsComeFromTheirTablesAndAnythingElseFails) {
    // Short and long flag names are equal, and an unknown flag such as "other" is ignored. An
    // unknown unit name is not: "23" is no entry of the rate table, so it fails instead of being
    // read as a number.
    const struct {
        ctf::Flags flags;
        bool ok;
        ctf::AngleUnit angle;
        ctf::LinearUnit linear;
        double rate;
    } cases[] = {
        {{{"l", "centimeter"}, {"a", "degree"}, {"t", "film"}}, true, ctf::Degree, ctf::Centimeter, 24.0},
        {{{"linear", "mm"}, {"angle", "rad"}, {"time", "ntscf"}}, true, ctf::Radian, ctf::Millimeter, 60.0},
        {{{"l", "mi"}, {"t", "game"}}, true, ctf::UnknownAngleUnit, ctf::Mile, 15.0},
        {{{"t", "palf"}, {"other", "x"}}, true, ctf::UnknownAngleUnit, ctf::UnknownLinearUnit, 50.0},
        {{{"t", "23"}}, false, ctf::UnknownAngleUnit, ctf::UnknownLinearUnit, 0.0},
        {{{"a", "grad"}}, false, ctf::UnknownAngleUnit, ctf::UnknownLinearUnit, 0.0},
        {{{"l", "parsec"}}, false, ctf::UnknownAngleUnit, ctf::UnknownLinearUnit, 0.0},
    };
    for (const auto& c : cases) {
        // The three values are reset for each case because a unit that the statement does not
        // mention keeps what was passed in. Without the reset, "mi" with "game" would show the
        // radians of the case before.
        ctf::AngleUnit angle = ctf::UnknownAngleUnit;
        ctf::LinearUnit linear = ctf::UnknownLinearUnit;
        double rate = 0.0;
        EXPECT_EQ(ctf::ApplyCurrentUnit(c.flags, angle, linear, rate), c.ok);
        // What the three values hold after a failure is left open on purpose; a caller may rely
        // only on the returned false.
        if (!c.ok)
            continue;
        EXPECT_EQ(angle, c.angle);
        EXPECT_EQ(linear, c.linear);
        EXPECT_EQ(rate, c.rate);
    }
}

TEST_F(SceneTest, TheFirstPassNamesCountsAndFindsTheFootage) {
    // The record starts with no name, rate 0 and no points, so the name, the 24 and the 1 expected
    // below must have been written by the pass.
    ctf::FileInfo info(QString(), 0.0, 0, 6001, QString());
    ASSERT_EQ(ctf::ReadFileInfo(Write("scene.ma", QString::fromLatin1(kScene)), info), ctf::NoError);
    EXPECT_EQ(info.name, "scene");
    EXPECT_EQ(info.frameRate, 24.0);
    // Only the locator node counts as a point. The transform "locator1" above it holds its
    // position and adds nothing to the number.
    EXPECT_EQ(info.numberOfPoints, 1);
    EXPECT_EQ(info.coordinateSystem, ctf::YUp);
    EXPECT_TRUE(info.videoPath.isEmpty());

    // Every locator counts, the name ends at the first dot, and without a time unit the rate stays.
    QString many = QStringLiteral("//Maya ASCII\n");
    // No line follows the last locator to close its block, and it is still counted: counting does
    // not wait for the end of a node.
    for (int i = 0; i < 300; ++i)
        many += QStringLiteral("createNode locator -n \"p%1\";\n").arg(i);
    // The 12.5 is the caller's own rate. The scene has no unit statement, so the pass must hand it
    // back untouched.
    ctf::FileInfo counted(QString(), 12.5, 0, ctf::YUp, QString());
    ASSERT_EQ(ctf::ReadFileInfo(Write("shot.v2.ma", many), counted), ctf::NoError);
    EXPECT_EQ(counted.name, "shot");
    EXPECT_EQ(counted.numberOfPoints, 300);
    EXPECT_EQ(counted.frameRate, 12.5);
    // The import builds no more points than its dialog offers, whatever the record asks.
    project::CompositionAssetPtr crowded;
    // The scene has 300 locators and 100000 are asked for, so the limit decides the result. This
    // works only while kMaxImportedPoints is at most 300; a higher limit needs a scene with more
    // locators.
    ASSERT_EQ(Import(Write("shot.v2.ma", many), crowded, 25.0, 100000), ctf::NoError);
    EXPECT_EQ(crowded->Layers().Count(), std::size_t(ctf::kMaxImportedPoints));

    // The time unit must be a name from the table, so a rate written out as "23.976fps" is an
    // error. A second unit statement is an error even when it repeats the first one and another
    // node stands between them.
    const struct {
        const char* name;
        const char* scene;
    } failures[] = {
        {"a rate in frames a second", "//Maya\ncurrentUnit -t 23.976fps;\n"},
        {"grads", "//Maya\ncurrentUnit -a grad;\n"},
        {"a second unit statement",
         "//Maya\ncurrentUnit -t film;\ncreateNode locator;\ncurrentUnit -t film;\n"},
    };
    for (const auto& c : failures) {
        ctf::FileInfo failed;
        EXPECT_EQ(ctf::ReadFileInfo(Write("bad.ma", QString::fromLatin1(c.scene)), failed), ctf::ParseError)
            << c.name;
    }
}

TEST_F(SceneTest, TheFootageIsTheLastImagePlaneWhoseFileExists) {
    // The subfolder has to exist before the two files are written, since Write only opens files.
    ASSERT_TRUE(QDir(folder.path()).mkpath("plates"));
    // A single byte is enough, because the pass is tested for finding an existing file, not for
    // reading video from it.
    Write("plates/take one.mov", QByteArray("x"));
    Write("plates/second.mov", QByteArray("x"));
    // The block is left open here. Whatever the case appends, another plane or the "// end" line,
    // closes it, and the case without such a line shows the plane being dropped.
    const auto plane = [](const QString& path) {
        return QStringLiteral(
                   "createNode imagePlane -n \"plane\";\n\tsetAttr \".imn\" -type \"string\" \"%1\";\n")
            .arg(path);
    };
    // Each image plane that closes replaces the footage found so far, even when its own file does
    // not exist. So second.mov followed by missing.mov gives an empty path, while the reverse
    // order gives second.mov.
    const struct {
        const char* name;
        QByteArray scene;
        QString footage;
    } cases[] = {
        {"relative to the scene, with a space",
         ("//Maya\n" + plane("plates/take one.mov") + "// end\n").toUtf8(),
         folder.filePath("plates/take one.mov")},
        {"absolute", ("//Maya\n" + plane(folder.filePath("plates/second.mov")) + "// end\n").toUtf8(),
         folder.filePath("plates/second.mov")},
        {"the last one closed counts even when its file is missing",
         ("//Maya\n" + plane("plates/second.mov") + plane("plates/missing.mov") + "// end\n").toUtf8(),
         QString()},
        {"the later of two",
         ("//Maya\n" + plane("plates/missing.mov") + plane("plates/second.mov") + "// end\n").toUtf8(),
         folder.filePath("plates/second.mov")},
        {"a statement over three lines",
         QByteArray("//Maya\ncreateNode imagePlane -n \"p\";\n\tsetAttr \".imn\"\n\t-type \"string\"\n"
                    "\t\"plates/second.mov\";\n// end\n"),
         folder.filePath("plates/second.mov")},
        {"a comment closes the block first",
         QByteArray("//Maya\ncreateNode imagePlane -n \"p\";\n// note\n\tsetAttr \".imn\" -type \"string\" "
                    "\"plates/second.mov\";\n// end\n"),
         QString()},
        {"a block open at the end is dropped", ("//Maya\n" + plane("plates/second.mov")).toUtf8(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case keeps the footage of one scene from showing up in the next,
        // where an empty path may be expected.
        ctf::FileInfo info;
        ASSERT_EQ(ctf::ReadFileInfo(Write("planes.ma", c.scene), info), ctf::NoError);
        EXPECT_EQ(info.videoPath, c.footage);
    }
}

TEST_F(SceneTest, TheSceneBecomesACompositeShotWithACameraAndPoints) {
    project::CompositionAssetPtr shot;
    ASSERT_EQ(Import(Write("scene.ma", QString::fromLatin1(kScene)), shot), ctf::NoError);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Name(), L"scene");
    const project::AudioVideoSettings& settings = shot->Settings();
    EXPECT_EQ(settings.FrameRate(), 24.0);
    EXPECT_EQ(settings.Width(), 1920);
    EXPECT_EQ(settings.Height(), 1080);
    // The scene states a ratio of 1, and that makes the setting custom with the value 1.0. Square
    // is what a scene without a resolution block gets, as the rotation test checks.
    EXPECT_EQ(settings.PixelAspectRatio(), project::PAR_Custom);
    EXPECT_EQ(settings.PixelAspectRatioValue(), 1.0);
    EXPECT_EQ(settings.FrameCount(), 3) << "the longest curve";
    // Built in file order, each on top of the one before.
    EXPECT_EQ(Names(shot), (std::vector<std::wstring>{L"locatorShape1", L"cameraShape1"}));

    const project::LayerPtr camera = Layer(shot, L"cameraShape1");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->Type(), project::LayerType::CameraLayer);
    // The zoom is focal length times frame width over the aperture in millimetres. The aperture is
    // given in inches: 1.41732 * 25.4 is about 36, and 35 * 1920 / 36 is about 1866.7. The next
    // check repeats this as a plain number, so that a slip in the formula here cannot hide one in
    // the import.
    EXPECT_NEAR(Static<float>(camera, project::keys::kZoom), 35.0f * 1920.0f / (1.41732f * 25.4f), 1e-2);
    EXPECT_NEAR(Static<float>(camera, project::keys::kZoom), 1866.7f, 0.1f);
    EXPECT_FLOAT_EQ(Static<float>(camera, project::keys::kAperture), 25.3f);
    EXPECT_FLOAT_EQ(Static<float>(camera, project::keys::kFocusDistance), 1777.8f);
    EXPECT_EQ(Static<project::KtPoint3_32f>(camera, project::keys::kPosition),
              project::KtPoint3_32f(1.5f, 2.0f, -3.0f));
    // Key i of a curve lands on frame i, whatever frame the file gave it; the other components
    // of a keyed position are 0, not the static value.
    const project::KeyFrameList& keys = camera->Animation().KeyFrames(project::keys::kPosition);
    // The static position and the keys exist side by side: the static value comes from the
    // transform's ".t", the three keys from the connected curve.
    ASSERT_EQ(keys.Count(), 3u);
    for (int frame = 0; frame < 3; ++frame) {
        // Key times are whole milliseconds, and a frame at 24 a second lasts about 41.67 of them.
        // Asking the layer for the time keeps the test on the same rounding as the keys.
        const int time = camera->GlobalFrameToRelativeTime(frame, shot);
        EXPECT_EQ(Key<project::KtPoint3_32f>(camera, project::keys::kPosition, time),
                  project::KtPoint3_32f(0.5f + 0.1f * frame, 0.0f, 0.0f))
            << frame;
    }
    const project::LayerPtr point = Layer(shot, L"locatorShape1");
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->Type(), project::LayerType::PointLayer);
    EXPECT_EQ(Static<project::KtPoint3_32f>(point, project::keys::kPosition),
              project::KtPoint3_32f(10.0f, 20.0f, 30.0f));
    EXPECT_TRUE(point->Animation().KeyFrames(project::keys::kPosition).IsEmpty());
    for (const project::LayerPtr& layer : shot->Layers()) {
        // The keys lie on frames 0 to 2 and the end frame is 3, so it is the frame after the last
        // one and equals the shot's frame count.
        EXPECT_EQ(layer->EndFrame(), 3);
        EXPECT_EQ(layer->Dimensions(), project::LayerDimensions::Plane3D);
    }
}

TEST_F(SceneTest, CurvesDecideTheLengthAndOnlyTheAskedPointsAreBuilt) {
    const auto constant = [](double v) { return [v](int) { return v; }; };
    // The lengths are 100, 100 and 50 so that the longest curve, and not the last one read, has to
    // set the shot's length.
    const QString curves = Curve("cam_tx", "animCurveTL", 100, constant(1)) +
                           Curve("cam_ty", "animCurveTL", 100, constant(2)) +
                           Curve("cam_tz", "animCurveTL", 50, constant(3));
    QString scene = CameraScene("currentUnit -t pal;\n", QString(), curves, {"tx", "ty", "tz"});
    // The closing comment is cut off so that more nodes can follow. The text measured here must
    // stay the same as the line CameraScene appends, or the cut would leave a remnant or eat into
    // the last connection.
    scene.chop(QStringLiteral("// End of file\n").size());
    for (int i = 1; i <= 40; ++i)
        scene += QStringLiteral("createNode locator -n \"L%1\";\n").arg(i);
    // This camera has a focal length and its block is closed by the comment, so the missing curve
    // is the one reason left for it not to be built.
    scene += QStringLiteral("createNode camera -n \"idle\";\n\tsetAttr \".fl\" 50;\n// End of file\n");
    project::CompositionAssetPtr shot;
    ASSERT_EQ(Import(Write("curves.ma", scene), shot, 25.0, 10), ctf::NoError);
    EXPECT_EQ(shot->Settings().FrameCount(), 100);
    std::vector<std::wstring> expected;
    // The file holds 40 locators and ten are asked for, so L1 to L10 are built and L10 is on top.
    // The camera comes first in the file and so lies at the bottom.
    for (int i = 10; i >= 1; --i)
        expected.push_back(L"L" + std::to_wstring(i));
    expected.push_back(L"camShape");
    EXPECT_EQ(Names(shot), expected) << "ten locators in file order; a camera without curves is left out";
    const project::LayerPtr camera = Layer(shot, L"camShape");
    const auto at = [&](int frame) {
        return Key<project::KtPoint3_32f>(camera, project::keys::kPosition,
                                          camera->GlobalFrameToRelativeTime(frame, shot));
    };
    // The z curve has 50 keys, on frames 0 to 49. From frame 50 on its component is 0 while x and
    // y go on, so the position does not hold the last z value.
    EXPECT_EQ(at(49), project::KtPoint3_32f(1, 2, 3));
    EXPECT_EQ(at(50), project::KtPoint3_32f(1, 2, 0));
    EXPECT_EQ(at(99), project::KtPoint3_32f(1, 2, 0));

    // Without curves the shot takes the default length at its rate.
    project::CompositionAssetPtr still;
    ASSERT_EQ(
        Import(Write("still.ma", QByteArray("//Maya\ncreateNode locator -n \"p\";\n// end\n")), still, 25.0),
        ctf::NoError);
    // 750 frames at 25 a second are 30 seconds.
    EXPECT_EQ(still->Settings().FrameCount(), 750);
    EXPECT_EQ(still->Layers().Count(), 1u);
}

// Values no scene can mean (a lens of no length, keys that are no numbers, translations no float
// holds) read as what the import gives when the value is absent: the lens of a new camera, a key
// of 0, the camera's own position. Each attack and what it becomes.
TEST_F(SceneTest, ValuesNoSceneCanMeanReadAsWhenTheyAreAbsent) {
    // A camera is built only with a curve: one on an attribute the import does not key.
    const QString idle = Curve("cam_v", "animCurveTU", 1, [](int) { return 1.0; });
    // The list of connections is taken by value because the lambda adds "v" to it. That extra
    // curve keys nothing but gets the camera built even when a case has no curves of its own.
    const auto scene = [&idle](const QString& focal, const QString& transform, const QString& curves,
                               QStringList connected) {
        connected << QStringLiteral("v");
        QString text = CameraScene(QString(), transform, idle + curves, connected);
        // The replacement looks for the exact focal length line that CameraScene writes. If that
        // line is changed there, nothing is found here, and the cases would all be run with a lens
        // of 35.
        text.replace(QStringLiteral("\tsetAttr \".fl\" 35;"),
                     QStringLiteral("\tsetAttr \".fl\" ") + focal + ";");
        return text;
    };
    const auto import = [&](const QString& text) {
        project::CompositionAssetPtr shot;
        // A lambda that returns a value cannot use the fatal assertions, so a failed import is
        // reported and the shot may come back null. Callers test it before reading a layer.
        EXPECT_EQ(Import(Write("attack.ma", text), shot, 25.0), ctf::NoError);
        return shot;
    };
    const auto camera = [](const project::CompositionAssetPtr& shot) { return Layer(shot, L"camShape"); };
    // The references: a healthy lens, and the lens a camera made in the program gets.
    const project::CompositionAssetPtr healthy = import(scene("35", QString(), QString(), {}));
    ASSERT_TRUE(healthy && camera(healthy));
    const float lens35 = Static<float>(camera(healthy), project::keys::kZoom);
    // The fallback zoom is worked out from the field of view of the 35 mm lens at this shot's
    // width and pixel ratio. The scenes below state no resolution, so they share that width and
    // one number fits them all.
    const float newCamera = project::CameraLayer::CalculateLensZoom(
        project::CameraLayer::HorizontalFieldOfView(project::CameraLayer::Lens35mm),
        healthy->Settings().Width(), healthy->Settings().PixelAspectRatioValue());
    // Without this check a zoom of 0 on both sides would let the lens comparisons pass while
    // showing nothing.
    ASSERT_GT(lens35, 0.0f);
    // The healthy scene has no ".t" statement, so this is the position the camera has when the
    // import sets none.
    const project::KtPoint3_32f ownPosition =
        Static<project::KtPoint3_32f>(camera(healthy), project::keys::kPosition);

    // 1e39 is a valid double but beyond the largest float, about 3.4e38, and would turn into
    // infinity when narrowed. It therefore falls back to the new camera's lens just as nan, 0 and
    // a negative length do.
    const struct {
        const char* focal;
        float zoom;
    } lenses[] = {{"35", lens35},     {"0", newCamera},    {"-35", newCamera},
                  {"nan", newCamera}, {"1e39", newCamera}, {"inf", newCamera}};
    for (const auto& c : lenses) {
        SCOPED_TRACE(std::string("focal length ") + c.focal);
        const project::CompositionAssetPtr shot = import(scene(c.focal, QString(), QString(), {}));
        ASSERT_TRUE(shot && camera(shot));
        EXPECT_FLOAT_EQ(Static<float>(camera(shot), project::keys::kZoom), c.zoom);
    }

    // One unusable component discards the whole translation: "nan 1 2" leaves the camera where it
    // was and does not give (0, 1, 2). Keys behave differently, as there the bad component alone
    // becomes 0.
    const struct {
        const char* translation;
        project::KtPoint3_32f position;
    } translations[] = {{"1 2 3", {1, 2, 3}},
                        {"1e308 0 0", ownPosition},
                        {"0 -1e39 0", ownPosition},
                        {"nan 1 2", ownPosition},
                        {"1 2 inf", ownPosition}};
    for (const auto& c : translations) {
        SCOPED_TRACE(std::string("translation ") + c.translation);
        const QString transform =
            QStringLiteral("\tsetAttr \".t\" -type \"double3\" %1 ;\n").arg(QLatin1String(c.translation));
        const project::CompositionAssetPtr shot = import(scene("35", transform, QString(), {}));
        ASSERT_TRUE(shot && camera(shot));
        const auto position = Static<project::KtPoint3_32f>(camera(shot), project::keys::kPosition);
        EXPECT_EQ(position, c.position);
    }

    // Keys: position x and the lens, each key i on frame i.
    const QString curves = QStringLiteral("createNode animCurveTL -n \"cam_tx\";\n"
                                          "\tsetAttr -s 5 \".ktv[0:4]\" 1 nan 2 1e308 3 -inf 4 4.5 5 abc;\n"
                                          "createNode animCurveTU -n \"cam_fl\";\n"
                                          "\tsetAttr -s 5 \".ktv[0:4]\" 1 0 2 nan 3 35 4 1e300 5 -2;\n");
    const project::CompositionAssetPtr keyed = import(scene("35", QString(), curves, {"tx", "fl"}));
    ASSERT_TRUE(keyed && camera(keyed));
    const project::LayerPtr cam = camera(keyed);
    // The x curve holds nan, 1e308, -inf, 4.5 and abc, so only frame 3 keeps its value and the
    // others are 0. The lens curve holds 0, nan, 35, 1e300 and -2, so only frame 2 keeps its lens.
    // A bad lens key takes the new camera's zoom, because a zoom of 0 would be no lens at all.
    const struct {
        int frame;
        float x;
        float zoom;
    } keys[] = {{0, 0.0f, newCamera},
                {1, 0.0f, newCamera},
                {2, 0.0f, lens35},
                {3, 4.5f, newCamera},
                {4, 0.0f, newCamera}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.frame);
        const int time = cam->GlobalFrameToRelativeTime(k.frame, keyed);
        // 0 and 4.5 are exact as floats, so x is compared exactly; the zoom comes from a division
        // and is compared with a tolerance.
        EXPECT_EQ(Key<project::KtPoint3_32f>(cam, project::keys::kPosition, time).x, k.x);
        EXPECT_FLOAT_EQ(Key<float>(cam, project::keys::kZoom, time), k.zoom);
    }
}

TEST_F(SceneTest, RotationsTurnIntoTheLayersOrderAndSense) {
    // The rotation about z, then y, then x of the scene, as the layers' x, y, z rotation.
    const struct {
        double x, y, z;
        double rx, ry, rz;
    } conversions[] = {
        {0, 30, 0, 0, -30, 0},
        {30, 0, 0, -30, 0, 0},
        {0, 0, 30, 0, 0, -30},
        {10, 20, 30, 1.1161, -22.2422, -28.4518},
    };
    // A turn about a single axis merely changes its sign. With several axes the different order
    // matters too: (10, 20, 30) becomes about (1.12, -22.24, -28.45) and not (-10, -20, -30), so
    // negating the angles one by one would pass the first three cases and fail the last.
    for (const auto& c : conversions) {
        const kcore::matl::KtVector3_32f r = ctf::ConvertRotation(c.x, c.y, c.z);
        EXPECT_NEAR(r.x, c.rx, 1e-3) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(r.y, c.ry, 1e-3);
        EXPECT_NEAR(r.z, c.rz, 1e-3);
    }

    const auto constant = [](double v) { return [v](int) { return v; }; };
    // Static rotations go through the same conversion as keyed ones.
    const QString staticScene =
        CameraScene("currentUnit -a degree;\n", "\tsetAttr \".r\" -type \"double3\" 10 20 30 ;\n",
                    Curve("cam_tx", "animCurveTL", 2, constant(5)), {"tx"});
    // The tx curve is in the scene only to get the camera built. No rotation axis is connected, so
    // the angles checked below come from the ".r" statement.
    project::CompositionAssetPtr shot;
    ASSERT_EQ(Import(Write("static.ma", staticScene), shot, 29.97), ctf::NoError);
    const project::LayerPtr camera = Layer(shot, L"camShape");
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(Static<float>(camera, project::keys::kRotationX), 1.1161, 1e-3);
    EXPECT_NEAR(Static<float>(camera, project::keys::kRotationY), -22.2422, 1e-3);
    EXPECT_NEAR(Static<float>(camera, project::keys::kRotationZ), -28.4518, 1e-3);
    EXPECT_DOUBLE_EQ(shot->Settings().FrameRate(), 29.97) << "the record's rate, not the scene's";

    // Keyed rotations in radians; a missing axis counts as 0.
    const QString keyed =
        CameraScene("currentUnit -a rad -t film;\n", QString(),
                    Curve("cam_ry", "animCurveTA", 2, [](int i) { return i * M_PI / 6; }), {"ry"});
    // The curve holds 0 and pi / 6 radians, which are 0 and 30 degrees, so the second key must
    // read -30 after the change of sense. The shot from the import before is replaced.
    ASSERT_EQ(Import(Write("keyed.ma", keyed), shot), ctf::NoError);
    const project::LayerPtr turned = Layer(shot, L"camShape");
    const int second = turned->GlobalFrameToRelativeTime(1, shot);
    EXPECT_NEAR(Key<float>(turned, project::keys::kRotationY, second), -30.0, 1e-3);
    EXPECT_NEAR(Key<float>(turned, project::keys::kRotationX, second), 0.0, 1e-3);
    EXPECT_NEAR(Key<float>(turned, project::keys::kRotationY, 0), 0.0, 1e-3);

    // Without a unit statement the static angles cannot be read and are left alone; a focal
    // length curve keys the zoom with the aperture in use.
    const QString lens =
        CameraScene(QString(), "\tsetAttr \".r\" -type \"double3\" 0 45 0 ;\n",
                    Curve("cam_fl", "animCurveTU", 2, [](int i) { return 35.0 + 15.0 * i; }), {"fl"});
    ASSERT_EQ(Import(Write("lens.ma", lens), shot, 25.0), ctf::NoError);
    const project::LayerPtr zoomed = Layer(shot, L"camShape");
    // The 45 degrees in the scene are not used, since no statement says which unit they are in;
    // the camera keeps its rotation of 0.
    EXPECT_EQ(Static<float>(zoomed, project::keys::kRotationY), 0.0f);
    EXPECT_EQ(shot->Settings().Width(), 1920) << "a scene without a resolution is full HD";
    EXPECT_EQ(shot->Settings().Height(), 1080);
    EXPECT_EQ(shot->Settings().PixelAspectRatio(), project::PAR_Square);
    // The curve gives 35 on frame 0 and 50 on frame 1. With an aperture of 36 mm the second key is
    // 50 * 1920 / 36, about 2666.7, while the static zoom stays at the 35 of the node, about
    // 1866.7.
    const int later = zoomed->GlobalFrameToRelativeTime(1, shot);
    // No aperture statement: 36 mm, never what an earlier import left.
    EXPECT_NEAR(Key<float>(zoomed, project::keys::kZoom, later), 50.0 * 1920 / 36.0, 1e-2);
    EXPECT_NEAR(Static<float>(zoomed, project::keys::kZoom), 35.0 * 1920 / 36.0, 1e-2);
}

TEST_F(SceneTest, APointTakesItsScaleAsAPercentageAndANameInAnOldCodePage) {
    // Not UTF-8: the file is read as Latin-1, so the name keeps its letter.
    const QByteArray scene =
        "//Maya\r\ncreateNode transform -n \"pt\";\r\n\tsetAttr \".s\" -type \"double3\" 1 2 3 ;\r\n"
        "\tsetAttr \".r\" -type \"double3\" 0 30 0 ;\r\ncurrentUnit -a deg;\r\n"
        "createNode locator -n \"caf\xe9\" -p \"pt\";\r\n// end\r\n";
    project::CompositionAssetPtr shot;
    // The scene goes in as bytes. Through the text overload the single byte 0xE9 would become two
    // bytes in UTF-8, and the fallback to Latin-1 would not be reached.
    ASSERT_EQ(Import(Write("point.ma", scene), shot), ctf::NoError);
    const project::LayerPtr point = Layer(shot, L"caf\u00e9");
    ASSERT_NE(point, nullptr);
    // A scale of 1 in the scene is 100 percent in the layer, so 1 2 3 becomes 100 200 300.
    EXPECT_EQ(Static<project::Scale3D>(point, project::keys::kScale), (project::Scale3D{100, 200, 300}));
    // The angle unit stands after the transform but before the locator in this file and still
    // applies. Angles are therefore converted when the layer is built, not when the ".r" statement
    // is read.
    EXPECT_NEAR(Static<float>(point, project::keys::kRotationY), -30.0, 1e-3);
}

TEST_F(SceneTest, ABadResolutionOrUnitFailsTheImportButLeavesTheShotSet) {
    // The comment line at the end closes the resolution block, so the statements of a case are
    // taken into account.
    const auto resolution = [](const char* statements) {
        return QStringLiteral("//Maya\nselect -ne :defaultResolution;\n%1// end\n")
            .arg(QLatin1String(statements));
    };
    const struct {
        const char* name;
        QString scene;
    } cases[] = {
        {"width 0", resolution("\tsetAttr \".w\" 0;\n")},
        {"width above the largest frame", resolution("\tsetAttr \".w\" 5000;\n")},
        {"width not a number", resolution("\tsetAttr \".w\" abc;\n")},
        {"height above the largest frame", resolution("\tsetAttr \".h\" 3113;\n")},
        {"ratio not a number", resolution("\tsetAttr \".pa\" abc;\n")},
        {"ratio zero", resolution("\tsetAttr \".pa\" 0;\n")},
        {"ratio not finite", resolution("\tsetAttr \".pa\" nan;\n")},
        {"two unit statements", "//Maya\ncurrentUnit -t film;\ncurrentUnit -t film;\n"},
        {"an angle unit outside the table", "//Maya\ncurrentUnit -a grad;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        project::CompositionAssetPtr shot;
        EXPECT_EQ(Import(Write("bad.ma", c.scene), shot), ctf::ParseError);
        // The shot exists although the import failed, so a caller has to go by the returned result
        // and not by the pointer.
        EXPECT_NE(shot, nullptr);
    }
    project::CompositionAssetPtr shot;
    // 4096 by 3112 is the largest frame accepted. Together with the failing height of 3113 above,
    // this fixes the height limit to the pixel.
    ASSERT_EQ(
        Import(Write("good.ma",
                     resolution("\tsetAttr \".w\" 4096;\n\tsetAttr \".h\" 3112;\n\tsetAttr \".pa\" 1.5;\n")),
               shot),
        ctf::NoError);
    EXPECT_EQ(shot->Settings().Width(), 4096);
    EXPECT_EQ(shot->Settings().PixelAspectRatioValue(), 1.5);
}

TEST_F(SceneTest, FailedImportsShowTheirWarning) {
    apptest::ScriptedPrompts prompts;
    QWidget parent;
    // Success shows no box, so a caller can pass on any result without testing it first.
    ctf::ShowImportError(&parent, ctf::NoError);
    EXPECT_TRUE(prompts.asked.empty());
    // The codes are written as numbers and not by their names, so the test also fails when a code
    // is renumbered.
    const struct {
        std::int32_t code;
        const char* text;
    } cases[] = {
        {1001, "Unable to open file."},
        {1002, "Error during parsing file."},
        {1003, "The file is not a 3D scene file in text form."},
        {1004, "Error during camera tracking import."},
    };
    for (const auto& c : cases) {
        // The box of the case before is dropped, so that the count of 1 below belongs to this code
        // alone.
        prompts.Clear();
        ctf::ShowImportError(&parent, c.code);
        // This check is fatal because the next line reads the first entry, which does not exist
        // when no box was shown.
        ASSERT_EQ(prompts.asked.size(), 1u) << c.code;
        const MessageBoxRequest& box = prompts.asked[0].box;
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.title, PromptTitle());
        EXPECT_EQ(box.text, QLatin1String(c.text));
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_EQ(prompts.asked[0].parent, &parent);
    }
}

} // namespace

/*
 * Checks how PanelRenderState is written to XML and read back. The access struct is the way in:
 * Write puts a state under an owner element, Read loads text into an existing state, and
 * FromElement builds a new state from text. StateElement and Element produce valid input in which
 * a test replaces one part, and Text turns a written state into a string by which two states can
 * be compared. Together the tests fix the split between input that is refused with an exception,
 * leaving the state as it was, and input that is read leniently as 0 or skipped.
 */
#include <project/Exceptions.h>
#include <project/PanelRenderState.h>
#include <project/XmlHelpers.h>

#include <project/testing/ThrownMessage.h>

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomElement>
#include <QTextStream>

#include <functional>
#include <vector>

namespace oxel::project {
// Reaches the private XML operations the owning document classes use.
struct PanelRenderStateTestAccess {
    // The element is written into an owner element, as the owning document classes do.
    static QDomDocument Write(const PanelRenderState& state) {
        QDomDocument doc;
        xml::ParseDocument(doc, QStringLiteral("<Owner/>"));
        QDomNode parent = doc.documentElement();
        state.Serialize(&doc, &parent);
        return doc;
    }
    static void Read(PanelRenderState& state, const QString& text) {
        QDomDocument doc;
        xml::ParseDocument(doc, text);
        // Text that is no XML leaves the document without a root; Deserialize then receives a null
        // element and has to answer with the wrong tag name error.
        QDomElement element = doc.documentElement();
        state.Deserialize(&element);
    }
    static PanelRenderState FromElement(const QString& text) {
        QDomDocument doc;
        xml::ParseDocument(doc, text);
        QDomElement element = doc.documentElement();
        return PanelRenderState(&element);
    }
};
} // namespace oxel::project

using namespace oxel::project;
using kcore::KtID;
using PRS = PanelRenderState;
using Access = PanelRenderStateTestAccess;

namespace {
std::vector<KtID> ListedIDs(const PRS& state) {
    std::vector<KtID> ids;
    for (const PRS::State* record : state.ViewStates())
        ids.push_back(record->id);
    return ids;
}

std::vector<QString> ChildNames(const QDomElement& element) {
    std::vector<QString> names;
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        names.push_back(c.tagName());
    return names;
}

// The document root is the owner element, so the written state is its first child. This suits
// documents from Write, not ones parsed from a bare ViewerState text.
QDomElement Root(const QDomDocument& doc) {
    return doc.documentElement().firstChildElement();
}

// The written "ViewerState" element alone, as text.
QString Text(const QDomDocument& doc) {
    QString text;
    QTextStream stream(&text);
    Root(doc).save(stream, 1);
    return text;
}

// A complete view element; the tests swap in broken attributes or children.
QString StateElement(const QString& id, const QString& attributes = QString(),
                     const QString& rotation = QString(), const QString& options = QString()) {
    // A null rotation or options string brings in the valid child, and a non-null one takes its
    // place, so a test has to pass QString() and not "" to keep the default. The four texts are
    // filled in by one arg call, which replaces the markers in a single pass, so a percent sign
    // inside one text is not taken for a marker.
    return QStringLiteral("<State ID=\"%1\" %2>"
                          "<TexturePosition X=\"1\" Y=\"2\"/>"
                          "<CameraPosition X=\"3\" Y=\"4\" Z=\"5\"/>"
                          "%3%4</State>")
        .arg(id, attributes,
             rotation.isNull() ? QStringLiteral("<CameraRotation X=\"0\" Y=\"0\" Z=\"0\"/>") : rotation,
             options.isNull()
                 ? QStringLiteral("<Options Qu=\"1\"><BGColor R=\"0\" G=\"0\" B=\"0\" A=\"1\"/></Options>")
                 : options);
}

QString Element(const QString& body, const QString& rootAttributes = QStringLiteral("Version=\"0\"")) {
    // CurrentLayout is built in because reading refuses an element without it; an empty
    // rootAttributes drops the Version.
    return QStringLiteral("<ViewerState %1><CurrentLayout>0</CurrentLayout>%2</ViewerState>")
        .arg(rootAttributes, body);
}

// The ids differ in the last digit and have the form in which the class writes ids, since a later
// test compares written attributes with these strings directly.
const QString kA = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000a");
const QString kB = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000b");
const QString kC = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000c");
KtID ID(const QString& text) {
    return KtID(text.toStdString());
}
} // namespace

TEST(ViewerStateXml, NewStateWritesFiveLayoutsAndNoViews) {
    const QDomDocument doc = Access::Write(PRS::Create());
    const QDomElement root = Root(doc);
    EXPECT_EQ(root.tagName(), "ViewerState");
    EXPECT_EQ(root.attribute("Version"), "0");
    EXPECT_EQ(ChildNames(root), (std::vector<QString>{"CurrentLayout", "Layout0", "Layout1", "Layout2",
                                                      "Layout3", "Layout4", "Views"}));
    EXPECT_EQ(root.firstChildElement("CurrentLayout").text(), "0");

    // Zero is written as "0" and not "0.0". The first two rows hold null pointers, which the
    // layout >= 2 condition in the loop below keeps from being read.
    const char* expected[5][3] = {{}, {}, {"0.5", "0", "0"}, {"0.5", "0", "0.5"}, {"0.5", "0.5", "0.5"}};
    for (int layout = 0; layout < 5; ++layout) {
        const QDomElement element = root.firstChildElement(QStringLiteral("Layout%1").arg(layout));
        const QDomNamedNodeMap attributes = element.attributes();
        EXPECT_EQ(attributes.count(), layout < 2 ? 0 : 3) << layout;
        for (int splitter = 0; layout >= 2 && splitter < 3; ++splitter)
            EXPECT_EQ(element.attribute(QStringLiteral("Sp%1").arg(splitter)), expected[layout][splitter]);
    }
    EXPECT_FALSE(root.firstChildElement("Views").hasChildNodes());
}

TEST(ViewerStateXml, WrittenStateReadsBackExactly) {
    PRS state = PRS::Create();
    state.SetLayout(PRS::LayoutFour);
    // This literal has more digits than a double holds, and the third on the next line has no
    // finite decimal form: both come back equal only if enough digits are written.
    state.SetLayoutSplitterPosition(PRS::LayoutFour, PRS::SplitterLeft, 0.1234567890123456789);
    state.SetLayoutSplitterPosition(PRS::LayoutTwo, PRS::SplitterCentral, 1.0 / 3.0);
    const KtID one = state.AddViewState(PRS::ViewFront, PRS::LayoutOne);
    const KtID back = state.AddViewState(PRS::ViewBack, PRS::LayoutFour);
    const KtID free = state.AddViewState(PRS::ViewTop, PRS::LayoutFour);
    state.SetViewStateForPosition(one, PRS::LayoutOne, 0);
    state.SetViewStateForPosition(free, PRS::LayoutFour, 0); // placed in another order than listed
    state.SetViewStateForPosition(back, PRS::LayoutFour, 3);
    state.SetActiveViewInLayout(PRS::LayoutFour, back);

    PRS::State& edited = state.ViewState(back);
    // Differs from 2 in the sixteenth significant digit, so text with fifteen digits would read
    // back as 2.
    edited.cameraScale = 2.000000000000001;
    edited.textureScale = 0.1;
    edited.texturePosition = {12345.678f, -0.001f};
    edited.cameraPosition = {1e-7f, 3.4e38f, -42.5f};
    edited.options = {2, 5, 3, false, false, true, false, false, true, true, false, {0.1f, 0.2f, 0.3f, 0.4f}};
    // These three get values other than the defaults, so that the checks after reading can tell
    // that they were not saved.
    edited.cameraStartPosition = {9, 9, 9};
    edited.orbitCentre = {8, 8, 8};
    edited.orbitState = 7;

    const QDomDocument doc = Access::Write(state);
    const QDomElement layout4 = Root(doc).firstChildElement("Layout4");
    EXPECT_EQ(layout4.attribute("Pos0"), QString::fromStdString(free.ToStdString()));
    EXPECT_EQ(layout4.attribute("Pos3"), QString::fromStdString(back.ToStdString()));
    EXPECT_FALSE(layout4.hasAttribute("Pos1"));
    // The second State child belongs to back, because the list order is one, back, free.
    const QDomElement written =
        Root(doc).firstChildElement("Views").firstChildElement("State").nextSiblingElement();
    EXPECT_EQ(ChildNames(written),
              (std::vector<QString>{"TexturePosition", "CameraPosition", "CameraRotation", "Options"}));
    EXPECT_EQ(written.attribute("Active"), "1");
    // The float nearest to 12345.678 is 12345.677734375; rounded to nine significant digits, which
    // are enough to identify a float, it gives 12345.6777.
    EXPECT_EQ(written.firstChildElement("TexturePosition").attribute("X"), "12345.6777");
    EXPECT_EQ(written.firstChildElement("Options").attribute("WoAx"), "1");

    PRS read = Access::FromElement(Text(doc));
    EXPECT_EQ(ListedIDs(read), (std::vector<KtID>{one, back, free}));
    EXPECT_EQ(read.Layout(), PRS::LayoutFour);
    for (int layout = 0; layout < 5; ++layout) {
        for (int splitter = 0; splitter < 3; ++splitter) {
            const auto l = static_cast<PRS::LayoutType>(layout);
            const auto s = static_cast<PRS::SplitterType>(splitter);
            EXPECT_EQ(read.LayoutSplitterPosition(l, s), state.LayoutSplitterPosition(l, s));
        }
        for (int position = 0; position < 4; ++position) {
            const auto l = static_cast<PRS::LayoutType>(layout);
            EXPECT_EQ(read.ViewStateForPosition(l, position), state.ViewStateForPosition(l, position));
        }
    }
    EXPECT_EQ(read.ActiveViewInLayout(PRS::LayoutFour), back);

    for (const KtID& id : {one, back, free}) {
        const PRS::State& a = state.ViewState(id);
        const PRS::State& b = read.ViewState(id);
        EXPECT_EQ(b.id, id);
        EXPECT_EQ(b.active, a.active);
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.layout, a.layout);
        EXPECT_EQ(b.cameraScale, a.cameraScale);
        EXPECT_EQ(b.textureScale, a.textureScale);
        EXPECT_TRUE(b.texturePosition.Identical(a.texturePosition));
        EXPECT_TRUE(b.cameraPosition.Identical(a.cameraPosition));
        EXPECT_TRUE(b.cameraRotation.Identical(a.cameraRotation));
        const PRS::RenderOptions &x = a.options, &y = b.options;
        EXPECT_EQ(std::tie(y.alignment, y.channels, y.quality, y.lights, y.shadows, y.motionBlur,
                           y.depthOfField, y.vol, y.floorPlane, y.trCb),
                  std::tie(x.alignment, x.channels, x.quality, x.lights, x.shadows, x.motionBlur,
                           x.depthOfField, x.vol, x.floorPlane, x.trCb));
        EXPECT_EQ(y.backgroundColor, x.backgroundColor);
        // Fields the viewer keeps in memory only come back as defaults.
        EXPECT_TRUE(b.cameraStartPosition.IsZero());
        EXPECT_TRUE(b.orbitCentre.IsZero());
        EXPECT_EQ(b.orbitState, 1);
        EXPECT_TRUE(y.showTrackingPaths);
    }
    // Writing the read state again must give the same text, which also covers written values that
    // are not compared one by one above.
    EXPECT_EQ(Text(Access::Write(read)), Text(doc));
}

TEST(ViewerStateXml, ReadingRefusesMalformedElements) {
    const QString a = kA;
    // Each row pairs an element with the exact message expected. A State without ID gives the same
    // message as an empty ID, because an absent attribute reads as an empty string. An Options
    // child that lacks BGColor is refused, whereas a view without Options is dropped silently, as
    // the next test shows.
    struct Case {
        QString text;
        std::string message;
    } cases[] = {
        {"", "Wrong tag name\nViewerState"},
        {"not xml", "Wrong tag name\nViewerState"},
        {"<PanelState Version=\"0\"/>", "Wrong tag name\nViewerState"},
        {Element("", ""), "ViewerState is missing attribute Version\n"},
        {"<ViewerState Version=\"0\"/>", "Missing element\nCurrentLayout"},
        {Element("<Layout3 Pos1=\"xyz\"/>"), "Cannot construct KtID from string"},
        {Element("<Views>" + StateElement("") + "</Views>"), "Cannot construct KtID from string"},
        {Element("<Views><State/></Views>"), "Cannot construct KtID from string"},
        {Element("<Views>" + StateElement(a, "", "<Rotation/>") + "</Views>"),
         "Missing element\nCameraRotation"},
        {Element("<Views>" + StateElement(a, "", "<CameraRotation X=\"0\" Y=\"0\"/>") + "</Views>"),
         "CameraRotation is missing attribute Z\n"},
        {Element("<Views>" + StateElement(a, "", QString(), "<Options/>") + "</Views>"),
         "Missing element\nBGColor"},
        {Element("<Views>" +
                 StateElement(a, "", QString(), "<Options><BGColor R=\"0\" G=\"0\" B=\"0\"/></Options>") +
                 "</Views>"),
         "BGColor is missing attribute A\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        PRS state = PRS::Create();
        state.SetLayout(PRS::LayoutThree); // every refused element below names layout 0
        const KtID kept = state.AddViewState(PRS::ViewFront, PRS::LayoutTwo);
        state.SetViewStateForPosition(kept, PRS::LayoutTwo, 1);
        const QString before = Text(Access::Write(state));
        // The refusal may come late: in the rows with a Views element, CurrentLayout 0 precedes
        // the broken part. Layout 3, part of the text compared below, would be lost if values were
        // taken over while reading.
        EXPECT_EQ(ThrownMessage([&] { Access::Read(state, c.text); }), c.message);
        EXPECT_EQ(Text(Access::Write(state)), before); // a refused element changes nothing
    }

    PRS state = PRS::Create();
    for (const char* version : {"1", "4294967295"})
        EXPECT_THROW(Access::Read(state, Element("", QStringLiteral("Version=\"%1\"").arg(version))),
                     InvalidProjectVersionException);
    // Text that is no unsigned number counts as version 0 and is accepted, whereas an element
    // without the attribute is refused in the table above.
    for (const char* version : {"", "abc", "0", "-1"})
        EXPECT_NO_THROW(Access::Read(state, Element("", QStringLiteral("Version=\"%1\"").arg(version))))
            << version;
    // The tag name is matched without regard to case.
    EXPECT_NO_THROW(
        Access::Read(state, "<VIEWERSTATE Version=\"0\"><CurrentLayout>2</CurrentLayout></VIEWERSTATE>"));
    EXPECT_EQ(state.Layout(), PRS::LayoutTwo);
}

TEST(ViewerStateXml, LenientValuesAndRepeatedViews) {
    const QString views =
        "<Views>" + StateElement(kA, "Active=\"7\" Type=\"abc\" Layout=\"4\" CameraScale=\"x\"") +
        StateElement(kB, "Active=\"1\"", QString(), "<NoOptions/>") + // dropped without a report
        "<Other/>" + StateElement(kC, "Type=\"6\"") +
        StateElement(kA, "Active=\"0\" Type=\"3\" TextureScale=\"2.5\"") + "</Views>";
    PRS state = Access::FromElement(Element(views));

    // The repeated kA keeps the place of its first appearance but takes the values of the second.
    EXPECT_EQ(ListedIDs(state), (std::vector<KtID>{ID(kA), ID(kC)}));
    EXPECT_FALSE(state.HasViewState(ID(kB)));
    const PRS::State& a = state.ViewState(ID(kA)); // the later element's values
    EXPECT_FALSE(a.active);
    EXPECT_EQ(a.type, PRS::ViewFront);
    EXPECT_EQ(a.layout, PRS::LayoutFixed); // absent reads as 0
    // The second kA element has no CameraScale, and that reads as 0, not as the 1.0 a new record
    // starts with.
    EXPECT_EQ(a.cameraScale, 0.0);
    EXPECT_EQ(a.textureScale, 2.5);
    EXPECT_EQ(a.options.quality, 1);
    EXPECT_FALSE(a.options.lights); // absent switches read as 0
    EXPECT_EQ(a.options.backgroundColor.A, 1.0f);

    PRS first =
        Access::FromElement(Element("<Views>" + StateElement(kA, "Active=\"7\" Type=\"abc\"") + "</Views>"));
    // A number other than 0 switches the view on, so 7 reads as active. The type "abc" reads as 0.
    EXPECT_TRUE(first.ViewState(ID(kA)).active);
    EXPECT_EQ(first.ViewState(ID(kA)).type, PRS::View2D);
}

TEST(ViewerStateXml, LayoutElementsAndCurrentLayout) {
    PRS state = PRS::Create();
    // Both layouts start with 0.9 so that the effect of a Layout element that is present can be
    // told from that of one that is absent.
    state.SetLayoutSplitterPosition(PRS::LayoutThree, PRS::SplitterRight, 0.9);
    state.SetLayoutSplitterPosition(PRS::LayoutFour, PRS::SplitterRight, 0.9);
    Access::Read(state, Element("<Layout1 Sp0=\"0.3\"/><Layout2 Sp0=\"0.25\" Sp2=\"abc\"/>"
                                "<Layout4 Sp0=\"0.75\" Pos0=\"\" Pos4=\"" +
                                kA + "\"/>"));
    EXPECT_EQ(state.LayoutSplitterPosition(PRS::LayoutOne, PRS::SplitterCentral), 0.0);
    EXPECT_EQ(state.LayoutSplitterPosition(PRS::LayoutTwo, PRS::SplitterCentral), 0.25);
    EXPECT_EQ(state.LayoutSplitterPosition(PRS::LayoutTwo, PRS::SplitterLeft), 0.0);
    EXPECT_EQ(state.LayoutSplitterPosition(PRS::LayoutTwo, PRS::SplitterRight), 0.0);
    EXPECT_EQ(state.LayoutSplitterPosition(PRS::LayoutThree, PRS::SplitterRight), 0.9); // no Layout3 element
    // Layout4 is present but gives no value for this splitter: the earlier 0.9 becomes 0, neither
    // kept nor reset to the default 0.5.
    EXPECT_EQ(state.LayoutSplitterPosition(PRS::LayoutFour, PRS::SplitterRight), 0.0);
    EXPECT_FALSE(state.HasViewStateForPosition(PRS::LayoutFour, 0)); // empty value skipped
    EXPECT_TRUE(state.ViewStates().IsEmpty());                       // Pos4 lies outside layout 4

    // Numbers outside 0 to 4 and text that is no number select LayoutFixed; the layout 2 set
    // before each reading shows that the old layout is not kept instead.
    struct Case {
        const char* text;
        PRS::LayoutType expected;
    } cases[] = {{"4", PRS::LayoutFour},  {"3", PRS::LayoutThree},  {"5", PRS::LayoutFixed},
                 {"7", PRS::LayoutFixed}, {"-1", PRS::LayoutFixed}, {"abc", PRS::LayoutFixed}};
    for (const Case& c : cases) {
        PRS read = PRS::Create();
        read.SetLayout(PRS::LayoutTwo);
        Access::Read(
            read, QStringLiteral("<ViewerState Version=\"0\"><CurrentLayout>%1</CurrentLayout></ViewerState>")
                      .arg(c.text));
        EXPECT_EQ(read.Layout(), c.expected) << c.text;
        EXPECT_EQ(read.ActivePositionInLayout(read.Layout()), -1);
    }
}

TEST(ViewerStateXml, PositionsWithoutViewsGetListedRecordsOfTheirOwn) {
    // kA is placed twice and has no view element; kB is placed before its view is read.
    const QString text =
        Element("<Layout2 Pos0=\"" + kA + "\" Pos1=\"" + kB + "\"/><Layout4 Pos2=\"" + kA + "\"/><Views>" +
                StateElement(kC, "Layout=\"5\"") + StateElement(kB, "Layout=\"2\" Type=\"2\"") + "</Views>");
    PRS state = Access::FromElement(text);
    // kC and kB come from Views in that order. kA has no view element, so a record is made for its
    // placements and appended after them, although its position is read first.
    EXPECT_EQ(ListedIDs(state), (std::vector<KtID>{ID(kC), ID(kB), ID(kA)}));
    EXPECT_EQ(state.ViewState(ID(kA)).id, ID(kA));
    EXPECT_EQ(state.ViewState(ID(kA)).layout, PRS::LayoutFour); // the last placement read
    EXPECT_EQ(state.ViewState(ID(kB)).type, PRS::ViewPerspective);
    EXPECT_EQ(state.ViewStateForPosition(PRS::LayoutTwo, 0), ID(kA));
    EXPECT_EQ(state.ViewStateForPosition(PRS::LayoutFour, 2), ID(kA));

    // Saved again, the placements and every record survive.
    const QDomDocument doc = Access::Write(state);
    const QDomElement root = Root(doc);
    EXPECT_EQ(root.firstChildElement("Layout2").attribute("Pos0"), kA);
    EXPECT_EQ(root.firstChildElement("Layout2").attribute("Pos1"), kB);
    EXPECT_EQ(root.firstChildElement("Layout4").attribute("Pos2"), kA);
    // This time kA has a view element of its own, because saving wrote the added record; the list
    // therefore comes back the same without filling in.
    PRS again = Access::FromElement(Text(doc));
    EXPECT_EQ(ListedIDs(again), ListedIDs(state));

    // An element without Views is accepted; the placed id still gets a record, whose layout comes
    // from the position.
    PRS noViews = Access::FromElement(Element("<Layout1 Pos0=\"" + kC + "\"/>"));
    EXPECT_EQ(ListedIDs(noViews), std::vector<KtID>{ID(kC)});
    EXPECT_EQ(noViews.ViewState(ID(kC)).layout, PRS::LayoutOne);
}

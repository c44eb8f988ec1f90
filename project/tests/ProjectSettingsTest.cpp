/*
 * Checks how project settings are written to XML and read back, chiefly the colour depth in the
 * BPC element. ProjectSettingsTestAccess builds the settings and drives their private Serialize
 * and Deserialize through a QDomDocument, while Element puts the input text together. The tests go
 * from the exact output of a new object, through a round trip and depth values that fall back to 8
 * bits, to elements that are refused with an exception and must change nothing.
 */
#include <project/Exceptions.h>
#include <project/ProjectSettings.h>
#include <project/XmlHelpers.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace oxel::project {
// The unit's way in to the private construction and XML operations that Project uses.
struct ProjectSettingsTestAccess {
    // Uses new directly because std::make_unique would call the private constructor from library
    // code, which the access granted to this struct does not cover.
    static std::unique_ptr<ProjectSettings> Make() {
        return std::unique_ptr<ProjectSettings>(new ProjectSettings());
    }
    // The settings' element written into a "Project" element, as the project writes it.
    static std::string Write(const ProjectSettings& settings) {
        QDomDocument doc;
        QDomElement project = doc.createElement(QStringLiteral("Project"));
        doc.appendChild(project);
        settings.Serialize(&doc, &project);
        return xml::DocumentText(doc).toStdString();
    }
    // The root element is handed over whatever its tag is, so judging the tag is left to
    // Deserialize.
    static void Read(ProjectSettings& settings, const std::string& text) {
        QDomDocument doc;
        xml::ParseDocument(doc, QString::fromStdString(text));
        QDomElement element = doc.documentElement();
        settings.Deserialize(&element);
    }
    // Reads the "ProjectSettings" child of a "Project" element.
    static void ReadChild(ProjectSettings& settings, const std::string& projectText) {
        QDomDocument doc;
        xml::ParseDocument(doc, QString::fromStdString(projectText));
        QDomElement element = doc.documentElement().firstChildElement(QStringLiteral("ProjectSettings"));
        settings.Deserialize(&element);
    }
};
} // namespace oxel::project

using namespace oxel::project;
using Access = ProjectSettingsTestAccess;

namespace {
// The version argument is the whole attribute with its leading space, so an empty string gives an
// element with no Version at all.
std::string Element(const std::string& version, const std::string& children,
                    const std::string& tag = "ProjectSettings") {
    return "<" + tag + version + ">" + children + "</" + tag + ">";
}
} // namespace

TEST(ProjectSettings, NewSettingsWriteVersionZeroAndEightBitDepth) {
    const auto settings = Access::Make();
    EXPECT_EQ(settings->ColorBitDepth(), BPC_8BitInteger);
    EXPECT_EQ(Access::Write(*settings), "<Project>\n"
                                        " <ProjectSettings Version=\"0\">\n"
                                        "  <BPC>1000</BPC>\n"
                                        " </ProjectSettings>\n"
                                        "</Project>\n");
}

TEST(ProjectSettings, DepthRoundTripsAndDepthsNoneCanMeanReadAsEightBits) {
    const auto written = Access::Make();
    written->SetColorBitDepth(BPC_16BitFloat);
    const auto read = Access::Make();
    Access::ReadChild(*read, Access::Write(*written));
    EXPECT_EQ(read->ColorBitDepth(), BPC_16BitFloat);

    // Only the 1001 row differs from the 8 bits a new object starts with, so it shows that the
    // text is really taken over. The other rows, such as 1002 or 1000.5, must neither throw nor
    // leave a different depth.
    struct Case {
        const char* bpc;
        int expected;
    } cases[] = {{"1002", BPC_8BitInteger}, {"77", BPC_8BitInteger},  {"abc", BPC_8BitInteger},
                 {"-5", BPC_8BitInteger},   {"", BPC_8BitInteger},    {"1000.5", BPC_8BitInteger},
                 {"1001", BPC_16BitFloat},  {"1000", BPC_8BitInteger}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpc);
        const auto s = Access::Make();
        Access::Read(*s, Element(" Version=\"0\"", std::string("<BPC>") + c.bpc + "</BPC>"));
        EXPECT_EQ(s->ColorBitDepth(), c.expected);
    }
    // Tag case does not matter, version texts that are no number count as 0.
    const auto s = Access::Make();
    // This freedom ends at the outer tag: the next test has a lower-case bpc child refused as
    // missing.
    Access::Read(*s, Element(" Version=\"abc\"", "<BPC>1001</BPC>", "projectSETTINGS"));
    EXPECT_EQ(s->ColorBitDepth(), BPC_16BitFloat);
}

TEST(ProjectSettings, BadElementsAreRefusedAndLeaveTheDepthAlone) {
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {Element(" Version=\"1\"", "<BPC>1001</BPC>"),
         "The project file was saved by a newer version of the application than this one."},
        {Element("", "<BPC>1001</BPC>"), "ProjectSettings is missing attribute Version\n"},
        {Element(" Version=\"0\"", ""), "Missing element\nBPC"},
        {Element(" Version=\"0\"", "<bpc>1001</bpc>"), "Missing element\nBPC"},
        {Element(" Version=\"0\"", "<BPC>1001</BPC>", "Foo"), "Wrong tag name\nProjectSettings"},
        {"not xml", "Wrong tag name\nProjectSettings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto s = Access::Make();
        // 1234 is neither the starting depth nor the 1001 in the texts, so both a reset to the
        // default and a value stored before the error would show up in the last check.
        s->SetColorBitDepth(BPC(1234));
        try {
            Access::Read(*s, c.text);
            ADD_FAILURE() << "no exception";
        } catch (const InvalidProjectVersionException& e) {
            EXPECT_EQ(e.what(), c.message);
        } catch (const XmlParseException& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(s->ColorBitDepth(), 1234);
    }
}

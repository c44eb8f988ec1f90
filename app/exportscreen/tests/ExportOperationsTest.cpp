// The export screen's shared operations and its model: error texts and their boxes, the timeline
// lists' helpers, the readers of coded attributes, and the model following the open project.

#include "ExportTestSupport.h"
#include "ScriptedPrompts.h"

#include <exportscreen/ExportJobs.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/ExportScreenOperations.h>

#include <common/formats/ScreenXmlException.h>
#include <kit/ComboBox.h>
#include <model/KtIDMetaType.h>

#include <QSignalSpy>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace ex = oxel::ui::exportscreen;

// The lookup covers codes 0 to 16. The codes just outside, 17 and -1, share one fallback text, so
// an out-of-range code still gives words to show.
TEST(ExportErrors, TextsAndBoxes) {
    EXPECT_EQ(ex::ExportErrorText(0), QStringLiteral("No error."));
    EXPECT_EQ(ex::ExportErrorText(6), QStringLiteral("Error when finalizing muxing."));
    EXPECT_EQ(ex::ExportErrorText(16), QStringLiteral("Failed to write image to disk."));
    EXPECT_EQ(ex::ExportErrorText(17), QStringLiteral("Unknown error."));
    EXPECT_EQ(ex::ExportErrorText(-1), QStringLiteral("Unknown error."));
    // Records the boxes asked for below, so it has to exist before the first of them.
    apptest::ScriptedPrompts prompts;
    QWidget parent;
    EXPECT_EQ(ex::ShowExportError(12, &parent), 0);
    ex::ShowExportMessage(QStringLiteral("Plain words."), &parent);
    // Both calls end in a critical box titled Export. They differ in where the words come from:
    // code 12 is looked up, the other text is passed through as it is.
    EXPECT_EQ(prompts.Lines(),
              (std::vector<std::string>{"critical|Export|Cannot initialize AAC audio encoder.",
                                        "critical|Export|Plain words."}));
    // An assertion that ends the test here, because the next lines index into the list.
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].parent, &parent);
    EXPECT_EQ(prompts.asked[0].box.buttons, QMessageBox::Ok);
}

TEST(TimelineLists, EntriesCarryTheirIdentifierAndTypeWithoutRunningTheListsSlot) {
    oxel::ui::common::ComboBox list(oxel::ui::common::ComboBox::IdData,
                                    oxel::ui::common::ComboBox::NotEditable);
    // Qt moves the current index from -1 to 0 when an empty list gets its first entry, and back to
    // -1 on clearing. Plain calls would therefore be counted here, and the zero expected at the
    // end shows that both helpers keep the signal from listeners.
    QSignalSpy changed(&list, &QComboBox::currentIndexChanged);
    const kcore::KtID shot = kcore::KtID::Generate();
    ex::AddTimelineItem(&list, QStringLiteral("Sequence"), 1200, kcore::KtID());
    ex::AddTimelineItem(&list, QStringLiteral("Shot 1"), 1404, shot);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemText(1), QStringLiteral("Shot 1"));
    // An entry keeps its identifier under Qt::UserRole and its timeline type one role further.
    // Code that reads the list depends on this layout.
    EXPECT_EQ(list.itemData(1, Qt::UserRole).value<kcore::KtID>(), shot);
    EXPECT_EQ(list.itemData(1, Qt::UserRole + 1).toInt(), 1404);
    // Row 0 holds a default identifier, so finding row 1 takes a comparison of the stored values.
    EXPECT_EQ(list.FindData(QVariant::fromValue(shot)), 1);
    ex::ClearComboBox(&list);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(ex::ScaleModeName(3), QStringLiteral("Keep Aspect Ratio By Expanding"));
    // A mode past the last named one gives an empty name, with no fallback text as the error codes
    // have.
    EXPECT_EQ(ex::ScaleModeName(4), QString());
}

// A reader either returns the attribute's number or throws a ScreenXmlException, so each row
// expects exactly one of the two.
TEST(ExportAttributeReaders, AcceptTheirValuesAndReportTheRest) {
    using Reader = std::function<unsigned(const QXmlStreamReader&, const QString&)>;
    struct Case {
        const char* reader;
        Reader read;
        const char* value; // null: the attribute is missing
        unsigned result;   // when no error
        // Null when the value is accepted; otherwise the text the exception must carry.
        const char* error;
    };
    // The rows separate the kinds of failure: 1300 converts but is no timeline type, while -1
    // already fails the conversion to an unsigned number. The sets differ by reader: 1002 is an
    // export area but no format, and 1007 is an EXR compression but no codec.
    const Case cases[] = {
        {"timeline", ex::ReadTimelineTypeAttribute, "1404", 1404, nullptr},
        {"timeline", ex::ReadTimelineTypeAttribute, "1300", 0, "Invalid attribute value"},
        {"area", ex::ReadExportAreaAttribute, "1002", 1002, nullptr},
        {"area", ex::ReadExportAreaAttribute, "-1", 0, "Attribute conversion error"},
        {"area", ex::ReadExportAreaAttribute, nullptr, 0, "Missing attribute"},
        {"format", ex::ReadExportFormatAttribute, "1003", 1003, nullptr},
        {"format", ex::ReadExportFormatAttribute, "1002", 0, "Invalid attribute value"},
        {"resolution", ex::ReadResolutionTypeAttribute, "2", 0, "Invalid attribute value"},
        {"scale", ex::ReadScaleModeAttribute, "3", 3, nullptr},
        {"codec", ex::ReadCodecAttribute, "1007", 0, "Invalid attribute value"},
        {"colour", ex::ReadColorDepthAttribute, "1001", 1001, nullptr},
        {"exr", ex::ReadExrCompressionAttribute, "1007", 1007, nullptr},
        {"field", ex::ReadFieldTypeAttribute, "0", 0, "Invalid attribute value"},
        {"aspect", ex::ReadAspectRatioAttribute, "7", 7, nullptr},
        {"aspect", ex::ReadAspectRatioAttribute, "8", 0, "Invalid attribute value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.reader << " " << (c.value ? c.value : "(missing)"));
        const QString text = c.value ? QStringLiteral("\n<E Name=\"%1\"/>").arg(QString::fromLatin1(c.value))
                                     : QStringLiteral("\n<E/>");
        QXmlStreamReader reader(text);
        // Attributes can be read only while the reader stands on the start element.
        reader.readNextStartElement();
        try {
            EXPECT_EQ(c.read(reader, QStringLiteral("Name")), c.result);
            // Failing rows have 0 as their result, so a reader that wrongly returned 0 would pass
            // the line above; this check catches it.
            EXPECT_EQ(c.error, nullptr);
        } catch (const oxel::ui::common::ScreenXmlException& e) {
            // Stops before a null error is turned into a std::string below, which would be
            // undefined.
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_EQ(e.Text(), QString::fromLatin1(c.error));
            EXPECT_EQ(e.Detail(), QStringLiteral("Name"));
            EXPECT_EQ(std::string(e.what()), "Line number: 2 - " + std::string(c.error) + " - Name");
        }
    }
}

TEST(ExportScreenModel, GivesTheOpenProjectAtEachCallAndHoldsNoneOfItsOwn) {
    const auto document = exporttest::Document();
    // Kept so that the document gets its own project back at the end.
    const auto before = document->GetProject();
    const auto model = std::make_shared<ex::ExportScreenModel>(document);
    EXPECT_EQ(model->GetDocument(), document);
    // Sees whether the first project is alive without keeping it so.
    std::weak_ptr<oxel::project::Project> watch;
    std::shared_ptr<oxel::project::Project> held;
    {
        // Scoped so that this reference ends with the block. Once the document takes the second
        // project, only held should keep the first alive.
        const auto first = exporttest::MakeProject();
        document->SetProject(first);
        held = model->GetProject();
        watch = first;
        EXPECT_EQ(held, first);
    }
    const auto second = exporttest::MakeProject();
    document->SetProject(second);
    EXPECT_EQ(model->GetProject(), second);
    // The earlier project lives as long as its holder, not as long as the model.
    EXPECT_FALSE(watch.expired());
    // Drops the last expected owner: a model that had cached the project would keep it alive and
    // fail the next check.
    held.reset();
    EXPECT_TRUE(watch.expired());
    document->SetProject(before);
}

} // namespace

namespace {

namespace glaro = oxel::glaro;

// Where a 64 x 36 picture lands in a 720 x 576 frame whose pixels are 16:15 or 8:9 wide (or the
// timeline's own shape), by scale mode: the crop of the expanding and centring modes is kept as a
// rectangle larger than the frame.
TEST(ExportPlacement, EachScaleModePlacesThePictureByTheOutputPixelShape) {
    struct Case {
        glaro::ScaleMode mode;
        QSize source;
        double pixelAspect;
        QRect placed;
    };
    // A 64 x 36 picture is 16:9; over pixels 16:15 wide that is 5:3 in pixel counts. Fitting 720
    // columns takes 432 rows, leaving 72 above; filling 576 rows takes 960 columns, so x is -120.
    // Unscaled, 1920 columns become 1800. With square pixels the 85.5 rows above round down to 85.
    // A source without width gets the whole frame.
    const Case cases[] = {
        {glaro::ScaleFit, {64, 36}, 16.0 / 15.0, {0, 72, 720, 432}},
        {glaro::ScaleFit, {64, 36}, 1.0, {0, 85, 720, 405}},
        {glaro::ScaleFit, {36, 64}, 16.0 / 15.0, {208, 0, 304, 576}},
        {glaro::ScaleFill, {64, 36}, 16.0 / 15.0, {-120, 0, 960, 576}},
        {glaro::ScaleFill, {64, 36}, 8.0 / 9.0, {-216, 0, 1152, 576}},
        {glaro::ScaleNone, {1920, 1080}, 16.0 / 15.0, {-540, -252, 1800, 1080}},
        {glaro::ScaleStretch, {64, 36}, 16.0 / 15.0, {0, 0, 720, 576}},
        {glaro::ScaleFit, {0, 36}, 16.0 / 15.0, {0, 0, 720, 576}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.source.width() << "x" << c.source.height()
                                        << " at " << c.pixelAspect);
        EXPECT_EQ(ex::OutputPlacement(c.mode, c.source, c.pixelAspect, {720, 576}), c.placed);
    }
    // The same pixel-aspect code is the same shape, whatever its two ratios say.
    EXPECT_EQ(ex::RelativePixelAspect(3, 12.0 / 11.0, 3, 16.0 / 15.0), 1.0);
    // The result is the second ratio divided by the first, so swapping the sides inverts it: 1
    // over 12/11 is 11/12.
    EXPECT_DOUBLE_EQ(ex::RelativePixelAspect(0, 1.0, 3, 16.0 / 15.0), 16.0 / 15.0);
    EXPECT_DOUBLE_EQ(ex::RelativePixelAspect(3, 12.0 / 11.0, 0, 1.0), 11.0 / 12.0);
}

} // namespace

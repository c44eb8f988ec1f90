// The tracking options as the user's settings keep them and as the options window edits them, and
// the rules for the areas of tracking points: the areas of a new tracker, the validation bits and
// the corrections of dragged positions and sizes, over asset layers of real planes.

#include "DialogTestSupport.h"
#include "SettingsSandbox.h"

#include <common/application/OxelApplication.h>
#include <common/dialogs/FeatureTrackingSettingsDialog.h>
#include <common/document/OxelDocument.h>
#include <kit/ApplicationConstants.h>
#include <kit/Button.h>
#include <kit/ComboBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/ToolButton.h>
#include <tracking/TrackingUtilities.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CameraLayer.h>
#include <project/ImageAsset.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QPointer>
#include <QSettings>

#include <stdexcept>

using namespace oxel::ui::common;
namespace project = oxel::project;
using Point = TrackingUtilities::Point;

namespace {

// The settings tests write through a sandbox and load the options back, either straight from
// storage or by way of the options window. The fixture for the area rules puts planes of known
// size into the application's document, builds a layer on each, and sets a tracking point's four
// values before asking for a verdict or a correction. Coordinates have their origin in the middle
// of the layer, so a plane of 100 x 100 reaches from -50 to 50 on both axes, and most expected
// numbers follow from that. Store plants raw values past the normal save, which is how unusable
// settings get in.
void Store(apptest::SettingsSandbox& sandbox, const char* key, const QVariant& value) {
    sandbox.WriteUser(QStringLiteral("%1/%2").arg(QLatin1String(kTrackingOptionsGroup), QLatin1String(key)),
                      value);
}

TEST(TrackingOptions, StoredValuesLoadWithinTheWindowsRangesAndSaveAsFourKeys) {
    apptest::SettingsSandbox sandbox;
    // Nothing has been stored in the sandbox yet, so this load yields the built-in defaults that
    // the later cases fall back to.
    const project::TrackingOptions defaults = LoadTrackingOptions();
    EXPECT_EQ(defaults.ErrorTolerance, 0.25f);
    EXPECT_EQ(defaults.Iterations, 15);
    EXPECT_EQ(defaults.TrackImageChannels, 0);
    EXPECT_EQ(defaults.ComparisonMethod, 5);

    // Every field differs from its default, so a field that silently fell back would show in the
    // comparison.
    project::TrackingOptions chosen;
    chosen.ErrorTolerance = 0.33f;
    chosen.Iterations = 40;
    chosen.TrackImageChannels = 1;
    chosen.ComparisonMethod = 2;
    SaveTrackingOptions(chosen);
    // Widening the float to double would give a longer text such as 0.3300000131; the short form
    // still reads back as the same float.
    EXPECT_EQ(sandbox.ReadUser("TrackingOptions/ErrorTolerance").toString(), "0.33") << "the shortest text";
    const project::TrackingOptions read = LoadTrackingOptions();
    EXPECT_EQ(read.ErrorTolerance, 0.33f);
    EXPECT_EQ(read.Iterations, 40);
    EXPECT_EQ(read.TrackImageChannels, 1);
    EXPECT_EQ(read.ComparisonMethod, 2);

    // Each field on its own: a value outside its range or not a number is that field's default,
    // and a missing key keeps only that field at its default.
    const struct {
        const char* key;
        QVariant value;
        project::TrackingOptions expected;
    } cases[] = {
        {"ErrorTolerance", 1.5, {0.25f, 40, 1, 2}},    {"ErrorTolerance", -0.1, {0.25f, 40, 1, 2}},
        {"ErrorTolerance", "lots", {0.25f, 40, 1, 2}}, {"ErrorTolerance", 1.0, {1.0f, 40, 1, 2}},
        {"Iterations", 51, {0.33f, 15, 1, 2}},         {"Iterations", 0, {0.33f, 0, 1, 2}},
        {"TrackImageChannels", 2, {0.33f, 40, 0, 2}},  {"ComparisonMethod", 6, {0.33f, 40, 1, 5}},
        {"ComparisonMethod", -1, {0.33f, 40, 1, 5}},   {"ComparisonMethod", "x", {0.33f, 40, 1, 5}},
    };
    for (const auto& c : cases) {
        // Saving the good record again repairs the key spoilt by the previous case, so each case
        // has exactly one bad or edge value.
        SaveTrackingOptions(chosen);
        Store(sandbox, c.key, c.value);
        const project::TrackingOptions loaded = LoadTrackingOptions();
        EXPECT_EQ(loaded.ErrorTolerance, c.expected.ErrorTolerance)
            << c.key << " " << c.value.toString().toStdString();
        EXPECT_EQ(loaded.Iterations, c.expected.Iterations) << c.key;
        EXPECT_EQ(loaded.TrackImageChannels, c.expected.TrackImageChannels) << c.key;
        EXPECT_EQ(loaded.ComparisonMethod, c.expected.ComparisonMethod) << c.key;
    }
    SaveTrackingOptions(chosen);
    // The temporary QSettings is destroyed at the end of this statement and writes the removal to
    // the file, so the next load sees it.
    QSettings(sandbox.UserFile(), QSettings::IniFormat).remove("TrackingOptions/Iterations");
    const project::TrackingOptions partly = LoadTrackingOptions();
    EXPECT_EQ(partly.Iterations, 15);
    EXPECT_EQ(partly.ComparisonMethod, 2);
}

TEST(TrackingOptions, TheWindowShowsPercentResetsPerGroupAndHandsBackWholePercent) {
    apptest::SettingsSandbox sandbox;
    // QPointer turns null if the dialog is destroyed on its own, which makes the later delete
    // harmless in that case.
    QPointer<FeatureTrackingSettingsDialog> dialog =
        new FeatureTrackingSettingsDialog(LoadTrackingOptions(), nullptr);
    dialogtest::Finished<project::TrackingOptions> finished;
    finished.Watch(dialog.data(), &FeatureTrackingSettingsDialog::SignalFinished);
    ASSERT_TRUE(dialogtest::Show(*dialog));
    EXPECT_EQ(dialog->TitleBar()->TitleLabel()->text(), "TRACK & STABILIZE OPTIONS");
    // The field shows percent, so the stored 0.25 appears as 25.
    EXPECT_EQ(dialog->ToleranceField()->text(), "25");
    EXPECT_EQ(dialog->IterationsField()->text(), "15");
    EXPECT_EQ(dialog->ChannelsList()->currentText(), "Luminance");
    EXPECT_EQ(dialog->ComparisonList()->currentText(), "Normalized Correlation Coefficient");
    // The trailing space belongs to the item text and the comparison is exact.
    EXPECT_EQ(dialog->ComparisonList()->itemText(3), "Normalized Cross Correlation ");
    const QList<ToolButton*> resets = dialog->ResetButtons();
    ASSERT_EQ(resets.size(), 3);
    for (ToolButton* reset : resets) {
        EXPECT_FALSE(reset->isHidden());
        // At the defaults there is nothing to reset, so the buttons are visible but disabled.
        EXPECT_FALSE(reset->isEnabled());
    }
    // One group at a time.
    ASSERT_TRUE(dialogtest::TypeOnly(*dialog, dialog->IterationsField(), "20"));
    // The buttons follow the order of the groups: 0 is tolerance, 1 iterations, and 2 the group
    // holding the comparison method. Typing 20 over the default 15 may wake only the middle one.
    EXPECT_FALSE(resets[0]->isEnabled());
    EXPECT_TRUE(resets[1]->isEnabled());
    EXPECT_FALSE(resets[2]->isEnabled());
    QTest::mouseClick(resets[1], Qt::LeftButton);
    EXPECT_EQ(dialog->IterationsField()->text(), "15");
    EXPECT_FALSE(resets[1]->isEnabled());
    dialogtest::Choose(dialog->ComparisonList(), 0);
    EXPECT_TRUE(resets[2]->isEnabled());
    QTest::mouseClick(resets[2], Qt::LeftButton);
    // The method number is read from the item's data, so the check does not rely on the item's
    // row.
    EXPECT_EQ(dialog->ComparisonList()->currentData().toInt(), 5);
    EXPECT_FALSE(resets[2]->isEnabled());

    ASSERT_TRUE(dialogtest::TypeOnly(*dialog, dialog->ToleranceField(), "12"));
    dialogtest::Choose(dialog->ChannelsList(), 1);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    // A fatal check, because the lines below index into the records.
    ASSERT_EQ(finished.records.size(), 1u);
    // The typed 12 becomes 0.12 by way of percent, so the comparison allows for float rounding.
    EXPECT_FLOAT_EQ(finished.records[0].ErrorTolerance, 0.12f);
    // The reset value is handed back, not the 20 typed earlier.
    EXPECT_EQ(finished.records[0].Iterations, 15);
    EXPECT_EQ(finished.records[0].TrackImageChannels, 1);
    EXPECT_EQ(finished.records[0].ComparisonMethod, 5);
    // The window is already hidden when the signal arrives, so a receiver can open another window
    // without this one in the way.
    EXPECT_FALSE(finished.dialogVisible[0]);
    delete dialog.data();

    // A stored 0.333 shows as 33.3 and comes back as 0.33; an emptied field is the default.
    project::TrackingOptions odd;
    odd.ErrorTolerance = 0.333f;
    QPointer<FeatureTrackingSettingsDialog> second = new FeatureTrackingSettingsDialog(odd, nullptr);
    // The same recorder watches all three dialogs and its records add up, hence the expected size
    // of 2 further down.
    finished.Watch(second.data(), &FeatureTrackingSettingsDialog::SignalFinished);
    ASSERT_TRUE(dialogtest::Show(*second));
    EXPECT_EQ(second->ToleranceField()->text(), "33.3");
    // A tolerance of 33.3 differs from the default 25, so reset is offered as soon as the window
    // opens.
    EXPECT_TRUE(second->ResetButtons()[0]->isEnabled());
    ASSERT_TRUE(dialogtest::TypeOnly(*second, second->IterationsField(), QString()));
    // Return in a field accepts the dialog, just as the OK button does.
    QTest::keyClick(second->IterationsField(), Qt::Key_Return);
    ASSERT_EQ(finished.records.size(), 2u);
    // The fraction of a percent is lost even though this field was never touched: 33.3 becomes 33,
    // then 0.33.
    EXPECT_FLOAT_EQ(finished.records[1].ErrorTolerance, 0.33f);
    EXPECT_EQ(finished.records[1].Iterations, 15);
    delete second.data();

    QPointer<FeatureTrackingSettingsDialog> cancelled = new FeatureTrackingSettingsDialog(odd, nullptr);
    finished.Watch(cancelled.data(), &FeatureTrackingSettingsDialog::SignalFinished);
    ASSERT_TRUE(dialogtest::Show(*cancelled));
    QTest::mouseClick(cancelled->CancelButton(), Qt::LeftButton);
    // Cancelling sends no record at all, so the count stays where the second dialog left it.
    EXPECT_EQ(finished.records.size(), 2u);
    delete cancelled.data();
}

// Supplies three planes, each with a layer: a wide one, one only 20 across, and a 100 x 100 square
// on which the edge cases are easy to work out by hand.
class TrackingRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        document->SetProject(project);
        project->Assets().AddAsset(wide);
        project->Assets().AddAsset(narrow);
        project->Assets().AddAsset(square);
    }
    // The document belongs to the application and lives on after the test, so it must let go of
    // this test's project.
    void TearDown() override { document->SetProject(nullptr); }

    static project::SolidAssetPtr Plane(int width, int height) {
        return project::SolidAsset::Create(L"Plane", {0, 0, 0, 1}, width, height, project::PAR_Square);
    }
    // Sets the whole point at once, so nothing remains from an earlier case. The offset is the
    // search area's centre measured from the feature's centre, not from the layer's.
    static void SetPoint(const project::TrackingPointPtr& point, Point centre, Point feature, Point offset,
                         Point search) {
        project::PropertyManager& p = point->Animation();
        p.SetStaticValue(project::keys::kFeaturePosition, centre);
        p.SetStaticValue(project::keys::kFeatureDimensions, feature);
        p.SetStaticValue(project::keys::kSearchPosition, offset);
        p.SetStaticValue(project::keys::kSearchDimensions, search);
    }
    project::TrackerPtr NewTracker() {
        return project::Tracker::Create(L"Tracker", {0, 0}, {30, 0}, 30.0f, 60.0f);
    }

    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::SolidAssetPtr wide = Plane(1920, 1080);
    project::SolidAssetPtr narrow = Plane(20, 100);
    project::SolidAssetPtr square = Plane(100, 100);
    // The layers are built from the planes above, so they have to be declared after them.
    project::LayerPtr wideLayer = project::AssetLayer::Create(wide);
    project::LayerPtr narrowLayer = project::AssetLayer::Create(narrow);
    project::LayerPtr squareLayer = project::AssetLayer::Create(square);
};

TEST_F(TrackingRulesTest, ANewTrackerGetsAreasThatFitItsLayer) {
    // The narrow plane limits everything to its width of 20. A feature of 20 already spans -10 to
    // 10, so the second point has no room to move aside and stays at 0. On the square, the second
    // point at 30 with a feature of 30 ends at 45, still inside 50.
    const struct {
        project::LayerPtr layer;
        float feature, search;
        Point secondary;
        bool trackable;
    } cases[] = {
        {wideLayer, 30, 60, {30, 0}, true},
        {narrowLayer, 20, 20, {0, 0}, true},
        {squareLayer, 30, 60, {30, 0}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrackingUtilities::DefaultFeatureSize(c.layer, document), c.feature);
        EXPECT_EQ(TrackingUtilities::DefaultSearchSize(c.layer, document), c.search);
        EXPECT_EQ(TrackingUtilities::DefaultPrimaryPosition(c.layer, document), Point(0, 0));
        EXPECT_EQ(TrackingUtilities::DefaultSecondaryPosition(c.layer, document), c.secondary);
        EXPECT_EQ(TrackingUtilities::IsLayerTrackable(c.layer, document), c.trackable);
    }
    const auto thin = Plane(2, 500);
    project->Assets().AddAsset(thin);
    const project::LayerPtr thinLayer = project::AssetLayer::Create(thin);
    EXPECT_FALSE(TrackingUtilities::IsLayerTrackable(thinLayer, document));
    const project::TrackerPtr tracker = NewTracker();
    // The bit is tested with a mask because other rules may be broken on so thin a layer as well.
    EXPECT_TRUE(TrackingUtilities::ValidateTracker(0, tracker, thinLayer, document) & LayerTooSmall);
    const project::LayerPtr camera = project::CameraLayer::Create(L"Camera", 25.3f, 1000.0f, 1777.8f, 100.0f);
    // A camera has no plane to measure against, so this is an exception and not one more
    // validation bit.
    EXPECT_THROW(TrackingUtilities::ValidateTracker(0, tracker, camera, document), std::domain_error);
    try {
        TrackingUtilities::ValidateTrackingPoint(0, tracker->PrimaryTrackingPoint(), camera, document);
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Invalid layer type");
    }
}

TEST_F(TrackingRulesTest, ValidationSetsOneBitPerBrokenRule) {
    const project::TrackerPtr tracker = NewTracker();
    const project::TrackingPointPtr point = tracker->PrimaryTrackingPoint();
    // All cases use the square layer, whose edges lie at -50 and 50. A feature 20 wide centred at
    // -45 reaches -55 and is outside; at 40 it just touches 50 and is valid. A search area 40 wide
    // shifted by 11 starts at -9, which no longer covers the feature's edge at -10. A search 19
    // wide breaks two rules at once, as it is both smaller than the feature and unable to contain
    // it.
    const struct {
        const char* name;
        Point centre, feature, offset, search;
        std::int32_t bits;
    } cases[] = {
        {"a sound point", {0, 0}, {20, 20}, {0, 0}, {40, 40}, TrackingValid},
        {"feature 1 x 2", {0, 0}, {1, 2}, {0, 0}, {40, 40}, FeatureTooSmall},
        {"feature 3 x 1", {0, 0}, {3, 1}, {0, 0}, {40, 40}, TrackingValid},
        {"negative size", {0, 0}, {-4, 20}, {0, 0}, {40, 40}, NegativeDimensions | FeatureTooSmall},
        {"past the left edge", {-45, 0}, {20, 20}, {0, 0}, {40, 40}, FeatureOutsideLayer},
        {"touching the right edge", {40, 0}, {20, 20}, {0, 0}, {40, 40}, TrackingValid},
        {"past the bottom edge", {0, 41}, {20, 20}, {0, 0}, {40, 40}, FeatureOutsideLayer},
        {"search of the feature's size", {0, 0}, {20, 20}, {0, 0}, {20, 20}, TrackingValid},
        {"search narrower", {0, 0}, {20, 20}, {0, 0}, {19, 40}, SearchNotLarger | FeatureOutsideSearch},
        {"search shifted", {0, 0}, {20, 20}, {11, 0}, {40, 40}, FeatureOutsideSearch},
    };
    for (const auto& c : cases) {
        SetPoint(point, c.centre, c.feature, c.offset, c.search);
        // The whole mask is compared, so a bit set without need fails the case just as a missing
        // one does.
        EXPECT_EQ(TrackingUtilities::ValidateTrackingPoint(0, point, squareLayer, document), c.bits)
            << c.name;
    }
    // The secondary point counts only while it is shown.
    SetPoint(point, {0, 0}, {20, 20}, {0, 0}, {40, 40});
    // A feature of 1 x 1 would be reported as too small if this point were counted.
    SetPoint(tracker->SecondaryTrackingPoint(), {0, 0}, {1, 1}, {0, 0}, {40, 40});
    ASSERT_FALSE(tracker->SecondaryTrackingPoint()->IsVisible());
    EXPECT_EQ(TrackingUtilities::ValidateTracker(0, tracker, squareLayer, document), TrackingValid);

    // An offline asset.
    const auto still = project::ImageAsset::Create(L"/nowhere/still.png");
    project->Assets().AddAsset(still);
    const project::LayerPtr offline = project::AssetLayer::Create(still);
    EXPECT_TRUE(TrackingUtilities::ValidateTracker(0, tracker, offline, document) & AssetOffline);
}

TEST_F(TrackingRulesTest, DraggedPositionsAndSizesAreCorrected) {
    const project::TrackerPtr tracker = NewTracker();
    const project::TrackingPointPtr point = tracker->PrimaryTrackingPoint();
    SetPoint(point, {0, 0}, {20, 20}, {0, 0}, {40, 40});
    // Half the feature is 10, so its centre may move between -40 and 40 on each axis. The axes are
    // corrected separately, and values within the bounds keep their fractions: {10.5, -60} becomes
    // {10.5, -40}.
    const struct {
        Point proposed, corrected;
    } positions[] = {
        {{-45, 0}, {-40, 0}},
        {{45.5f, 0}, {40, 0}},
        {{10.5f, -60}, {10.5f, -40}},
        {{0, 0}, {0, 0}},
    };
    for (const auto& c : positions) {
        // The correction is written into its argument, so each case works on a copy of the
        // constant table entry.
        Point p = c.proposed;
        TrackingUtilities::ConstrainFeaturePosition(0, point, p, squareLayer, document);
        EXPECT_EQ(p, c.corrected) << c.proposed.x << " " << c.proposed.y;
    }
    // A feature wider than the layer ends at the upper bound.
    SetPoint(point, {0, 0}, {130, 20}, {0, 0}, {140, 40});
    Point wideFeature(-20, 0);
    TrackingUtilities::ConstrainFeaturePosition(0, point, wideFeature, squareLayer, document);
    // Half of 130 is 65, which puts the lower bound at -50 + 65 = 15 and the upper at 50 - 65 =
    // -15. With the bounds crossed, the order matters: -20 is raised to 15 and then lowered to
    // -15. Applying the upper bound first would end at 15.
    EXPECT_EQ(wideFeature.x, -15.0f);

    SetPoint(point, {0, 0}, {20, 20}, {0, 0}, {40, 40});
    // Neither side may be below 1, and a feature as small as 2 x 1 has its longer side raised to
    // 3; from 0 x 0 it is the width that grows. The upper limit is the layer itself, so 120
    // becomes 100.
    const struct {
        Point proposed, corrected;
    } sizes[] = {
        {{0.5f, 10}, {1, 10}}, {{2, 1}, {3, 1}},       {{1, 2}, {1, 3}},     {{0, 0}, {3, 1}},
        {{10, 0.5f}, {10, 1}}, {{120, 20}, {100, 20}}, {{20, 20}, {20, 20}},
    };
    for (const auto& c : sizes) {
        Point d = c.proposed;
        TrackingUtilities::ConstrainFeatureDimensions(0, point, d, squareLayer, document);
        EXPECT_EQ(d, c.corrected) << c.proposed.x << " x " << c.proposed.y;
    }
    // Near the edge, the size shrinks to what fits around the centre.
    SetPoint(point, {40, 0}, {20, 20}, {0, 0}, {40, 40});
    Point atEdge(30, 30);
    TrackingUtilities::ConstrainFeatureDimensions(0, point, atEdge, squareLayer, document);
    // From a centre at 40 only 10 remain to the right edge, so the width is limited to 2 * 10 =
    // 20. The height has 50 on either side and keeps its 30.
    EXPECT_EQ(atEdge, Point(20, 30));

    SetPoint(point, {0, 0}, {20, 20}, {0, 0}, {40, 40});
    // The search area has to go on covering the feature, which leaves it (40 - 20) / 2 = 10 of
    // play in each direction.
    const struct {
        Point proposed, corrected;
    } offsets[] = {{{15, 0}, {10, 0}}, {{-10.5f, 3}, {-10, 3}}, {{0, -12}, {0, -10}}};
    for (const auto& c : offsets) {
        Point o = c.proposed;
        // Neither layer nor document is passed: the limits come from the point's own sizes alone.
        TrackingUtilities::ConstrainSearchPosition(0, point, o);
        EXPECT_EQ(o, c.corrected) << c.proposed.x;
    }
    SetPoint(point, {0, 0}, {20, 20}, {5, 0}, {40, 40});
    // With the search centre 5 to the right, its left half must reach back to the feature's edge
    // at -10, a distance of 15, so the width is at least 30. Vertically there is no offset and the
    // feature's own 20 is enough.
    const struct {
        Point proposed, corrected;
    } searches[] = {{{10, 10}, {30, 20}}, {{50, 50}, {50, 50}}, {{29.5f, 20}, {30, 20}}};
    for (const auto& c : searches) {
        Point s = c.proposed;
        TrackingUtilities::ConstrainSearchDimensions(0, point, s);
        EXPECT_EQ(s, c.corrected) << c.proposed.x;
    }
}

} // namespace

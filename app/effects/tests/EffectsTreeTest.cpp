// The effects tree in a real window over the model of a test document: its categories and rows,
// the search and the show filter with their count, the context menu and the deletion of presets,
// reloads, rubber bands from the rows' margins, and the row widgets' pixels and expansion.

#include "EffectsTestKit.h"

#include <effects/EffectsItemWidgets.h>
#include <effects/EffectsTreeWidget.h>

#include <kit/ToolButton.h>
#include <model/SignalSlotController.h>

#include <QContextMenuEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTreeWidgetItemIterator>

namespace {

using namespace effectstestkit;

// Holds a window with the tree in it and helpers that turn rows into text or into points for mouse
// events. A test first writes its presets, then calls Build, and only then uses the tree.
class EffectsTreeTest : public EffectsFixture {
protected:
    // Not part of the fixture's set-up, because the model scans the preset folders when it is
    // made: files and plug-ins added later show up only after a reload.
    void Build() {
        model = MakeModel();
        tree = new EffectsTreeWidget(model, &window);
        tree->SetModel(model, {ui::common::DataTypeEffectsPanelState});
        // A fixed size, as several tests click or read pixels at fixed x positions up to 250.
        tree->resize(320, 700);
        window.resize(320, 700);
        window.move(420, 40);
        ASSERT_TRUE(kittest::ShowExposed(window));
    }

    // A missing row is reported, but null is still returned, so the caller must expect it or let
    // the test end there.
    QTreeWidgetItem* Row(const QString& name) const {
        QTreeWidgetItem* row = tree->ResourceRow(name);
        EXPECT_NE(row, nullptr) << name.toStdString();
        return row;
    }
    // The path of category names down to the row, "3D/Smoke".
    static std::string PathOf(QTreeWidgetItem* row) {
        // Climbs from the parent to the top and puts each name in front. For Missile Smoke it is
        // first "Smoke", then "3D/Smoke". mid(1) cuts the leading "0" of category texts. A row at
        // the top level gives an empty path.
        std::string path;
        for (QTreeWidgetItem* up = row->parent(); up != nullptr; up = up->parent())
            path = up->text(0).mid(1).toStdString() + (path.empty() ? "" : "/" + path);
        return path;
    }
    // Needed before a test asks for a row's position: rows in a collapsed category have no
    // rectangle in the view.
    void ExpandAll() {
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
            (*it)->setExpanded(true);
    }
    // What the tree shows, depth first: "3D", "  Smoke", "    Missile Smoke", ...
    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
            QTreeWidgetItem* row = *it;
            // A row counts only if neither it nor a category above it is hidden. Whether those
            // categories are expanded makes no difference. The same walk up counts the depth, two
            // spaces per level.
            bool visible = !row->isHidden();
            int depth = 0;
            for (QTreeWidgetItem* up = row->parent(); up != nullptr; up = up->parent(), ++depth)
                visible = visible && !up->isHidden();
            if (visible)
                shown.push_back(std::string(depth * 2, ' ') + row->text(0).toStdString());
        }
        return shown;
    }
    QPoint RowPoint(QTreeWidgetItem* row, int x = 100) const {
        // Scrolls first, because visualItemRect gives viewport coordinates and scrolling
        // afterwards would make the point wrong. A point taken earlier may also be stale after a
        // later call.
        tree->scrollToItem(row);
        return QPoint(x, tree->visualItemRect(row).center().y());
    }
    // Sends the event straight to the viewport and returns the texts of the latest menu the runner
    // has recorded, or an empty list if there was none. With runner.choose set, that entry is
    // carried out too.
    std::vector<std::string> OpenMenu(RecordingRunner& runner) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50),
                                tree->viewport()->mapToGlobal(QPoint(50, 50)));
        QApplication::sendEvent(tree->viewport(), &event);
        return runner.menus.empty() ? std::vector<std::string>{} : runner.menus.back();
    }

    // Parent of the tree and so its owner; the tree pointer must not be deleted by hand.
    QWidget window;
    EffectsModelPtr model;
    EffectsTreeWidget* tree = nullptr;
};

TEST_F(EffectsTreeTest, FilesResourcesUnderTheirCategories) {
    WriteUserPreset(QStringLiteral("Looks/Warm.lvqr"), k2DVisual);
    WriteUserPreset(QStringLiteral("Sparkle.lvqr"), k3D);
    // Two plug-ins of one name in one category make one row: the later one's.
    auto twin = std::make_shared<project::testsupport::FakePlugin>();
    twin->name = L"Gaussian Blur";
    twin->categoryPath = L"|Blur|";
    // Added before Build, so the twin stands behind the fixture's own Gaussian Blur and is filed
    // after it.
    plugins->Add(twin);
    Build();

    std::vector<std::pair<std::string, std::string>> rows;
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
        if ((*it)->type() == kResourceRowType)
            rows.emplace_back(PathOf(*it), (*it)->text(0).toStdString());
    // Sub-categories come first at each level, which is why Gunfire follows everything in
    // 3D/Weather. There are 19 rows: five from seven plug-ins, as Unfiled has none and the twins
    // share one, plus twelve 3D effects and two presets.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"3D/Debris", "Falling Debris"},
        {"3D/Explosion", "Fire Explosion"},
        {"3D/Explosion", "Sci-Fi Shockwave"},
        {"3D/Fire", "Bonfire"},
        {"3D/Smoke", "Missile Smoke"},
        {"3D/Smoke", "Smoke"},
        {"3D/Sparks", "Sparks"},
        {"3D/Weather", "Fluffy Cloud"},
        {"3D/Weather", "Rain"},
        {"3D/Weather", "Storm Cloud"},
        {"3D", "Gunfire"},
        {"3D", "Particle Simulator"},
        {"Audio/Time", "Echo"},
        {"Blur/Special", "Displace [Layer only]"},
        {"Blur", "Gaussian Blur"},
        {"Presets/Looks", "Warm"},
        {"Presets", "Sparkle"},
        {"Transitions - Audio", "Fade"},
        {"Transitions - Video", "Wipe"},
    };
    EXPECT_EQ(rows, expected) << "categories before the resources of their level; Unfiled has no row";

    auto* blurRow = dynamic_cast<ResourceWidget*>(tree->itemWidget(Row("Gaussian Blur"), 0));
    ASSERT_NE(blurRow, nullptr);
    // The identifier settles which twin the row belongs to, since their names are the same.
    EXPECT_EQ(blurRow->GetResource()->ID(), twin->ID());

    QTreeWidgetItem* presets = tree->PresetsRow();
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->text(0), "0Presets");
    EXPECT_EQ(presets->type(), kCategoryRowType);
    EXPECT_EQ(presets->flags(), Qt::ItemIsEnabled) << "category rows cannot be selected";
    QTreeWidgetItem* warm = Row("Warm");
    // Resource rows can be selected and dragged, but nothing can be dropped on them.
    EXPECT_EQ(warm->flags(), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    EXPECT_EQ(warm->data(RowData::Type, Qt::UserRole).toInt(), 4);
    // Pixmaps have no comparison of their own, so both sides are turned into images.
    EXPECT_EQ(dynamic_cast<ResourceWidget*>(tree->itemWidget(warm, 0))->IconLabel()->pixmap().toImage(),
              QPixmap(":/Icons/16/preset.png").toImage());
}

TEST_F(EffectsTreeTest, SearchOpensTheWayToMatchesAndClosesItAgain) {
    Build();
    QTreeWidgetItem* blur = tree->CategoryRow(QStringLiteral("Blur"));
    QTreeWidgetItem* threeD = tree->CategoryRow(QStringLiteral("3D"));
    ASSERT_TRUE(blur && threeD);
    // Expanded before any search, so the tree has to tell this category from those that the search
    // opens.
    blur->setExpanded(true); // the user's own

    // The odd case shows that the search ignores upper and lower case. Only the match and the
    // categories above it stay visible.
    tree->SetSearchText(QStringLiteral("dISPLACE"));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"0Blur", "  0Special", "    Displace [Layer only]"}));
    EXPECT_TRUE(Row("Displace [Layer only]")->parent()->isExpanded());

    tree->SetSearchText(QStringLiteral("Smoke"));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"03D", "  0Smoke", "    Missile Smoke", "    Smoke"}));
    EXPECT_TRUE(threeD->isExpanded());
    EXPECT_FALSE(Row("Displace [Layer only]")->parent()->isExpanded()) << "closed once it no longer matches";

    tree->SetSearchText(QString());
    EXPECT_FALSE(threeD->isExpanded()) << "opened by the search, closed by it";
    EXPECT_FALSE(Row("Missile Smoke")->parent()->isExpanded());
    EXPECT_TRUE(blur->isExpanded()) << "opened by the user, left open";
    // The categories are 3D with its six sub-categories, Audio and Time, Blur and Special, and the
    // two for transitions: 7 + 2 + 2 + 2 = 13. Without presets there is no Presets category.
    EXPECT_EQ(Shown().size(), 30u) << "13 categories and 17 resources";

    // No resource has "Weather" in its own name. Rain and the clouds are not found through their
    // category.
    tree->SetSearchText(QStringLiteral("Weather"));
    EXPECT_TRUE(Shown().empty()) << "category names are not searched";
}

TEST_F(EffectsTreeTest, TheShowFilterLetsOneKindThroughAndCountsIt) {
    WriteUserPreset(QStringLiteral("Warm.lvqr"), k2DVisual);
    WriteUserPreset(QStringLiteral("Looks/Cold.lvqr"), k2DAudio);
    WriteUserPreset(QStringLiteral("Sparkle.lvqr"), k3D);
    Build();
    ExpandAll();
    EXPECT_EQ(tree->VisibleResourceCount(), 5 + 12 + 3);

    struct Case {
        int show;
        int count;
        std::vector<std::string> shown;
    };
    // With 4 the 3D preset Sparkle is left out, although the model's own list for 4 contains it.
    // Categories with no row left are hidden too, as Looks is for 5.
    const Case cases[] = {
        {4, 2, {"0Presets", "  0Looks", "    Cold", "  Warm"}},
        {5, 1, {"0Presets", "  Sparkle"}},
        {7, 1, {"0Transitions - Audio", "  Fade"}},
        {3, 1, {"0Audio", "  0Time", "    Echo"}},
    };
    for (const Case& c : cases) {
        tree->SetResourceShow(c.show);
        EXPECT_EQ(tree->VisibleResourceCount(), c.count) << c.show;
        EXPECT_EQ(Shown(), c.shown) << c.show;
    }

    tree->SetResourceShow(4);
    // A row must pass both the filter and the search. Cold passes the filter alone, so it is
    // hidden, but it still counts.
    tree->SetSearchText(QStringLiteral("warm"));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"0Presets", "  Warm"}));
    EXPECT_EQ(tree->VisibleResourceCount(), 2) << "the count does not follow the search";
    // With no match left even the Presets category goes. Clearing the text must bring back what
    // the filter allows, not all rows.
    tree->SetSearchText(QStringLiteral("nothing"));
    EXPECT_TRUE(Shown().empty());
    tree->SetSearchText(QString());
    EXPECT_EQ(Shown(), cases[0].shown) << "the presets come back with the search cleared";

    tree->SetResourceShow(ResourceShowAll);
    EXPECT_EQ(tree->VisibleResourceCount(), 20);
}

// The delete entry appears only when something is selected and all of it is presets; one effect
// among them is enough to remove it. The menu follows the selection, as the click point is the
// same each time.
TEST_F(EffectsTreeTest, TheMenuOffersDeletionForPresetsOnly) {
    const QString warm = WriteUserPreset(QStringLiteral("Warm.lvqr"), k2DVisual);
    const QString sparkle = WriteUserPreset(QStringLiteral("Sparkle.lvqr"), k3D);
    Build();
    ExpandAll();
    RecordingRunner runner;

    EXPECT_EQ(OpenMenu(runner), (std::vector<std::string>{"Collapse All"})) << "nothing selected";
    Row("Warm")->setSelected(true);
    Row("Echo")->setSelected(true);
    EXPECT_EQ(OpenMenu(runner), (std::vector<std::string>{"Collapse All"})) << "a preset and an effect";
    Row("Echo")->setSelected(false);
    Row("Sparkle")->setSelected(true);
    EXPECT_EQ(OpenMenu(runner), (std::vector<std::string>{"Collapse All", "Delete Preset(s)"}));
    // The entry is left out by hiding the shared action, so its visibility has to be restored
    // afterwards.
    EXPECT_TRUE(tree->DeletePresetsAction()->isVisible()) << "shown again once the menu is closed";

    QSignalSpy reloaded(tree, &EffectsTreeWidget::SignalPresetsReloaded);
    runner.choose = QStringLiteral("Delete Preset(s)");
    OpenMenu(runner);
    EXPECT_FALSE(QFile::exists(warm));
    EXPECT_FALSE(QFile::exists(sparkle));
    // Two files were deleted, yet the list is reloaded once, after both.
    EXPECT_EQ(reloaded.count(), 1);
    // Asked for anew: the preset rows are rebuilt by the reload, so pointers from before it must
    // not be used.
    EXPECT_EQ(tree->PresetsRow(), nullptr) << "the last preset took its category with it";
    EXPECT_EQ(tree->CategoryRow(QStringLiteral("Presets")), nullptr);
    EXPECT_EQ(tree->VisibleResourceCount(), 5 + 12);

    runner.choose = QStringLiteral("Collapse All");
    OpenMenu(runner);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_FALSE(tree->topLevelItem(i)->isExpanded());
}

// Three presets are selected together: one shipped, one reached through a link, one the user's
// own. The refused ones must neither be deleted nor keep the third from going.
TEST_F(EffectsTreeTest, DeletionRemovesOnlyTheUsersOwnPresetFiles) {
    const QString shipped = WritePreset(sandbox.InstallFolder(QStringLiteral("Presets")),
                                        QStringLiteral("Shipped.lvqr"), k2DVisual);
    QTemporaryDir elsewhere;
    const QString outside = WritePreset(elsewhere.path(), QStringLiteral("Outside.lvqr"), k2DAudio);
    // Listed under the link's name, Linked, while the file itself lies outside the user's preset
    // folder.
    ASSERT_TRUE(QFile::link(outside, QDir(userPresets).filePath(QStringLiteral("Linked.lvqr"))));
    const QString own = WriteUserPreset(QStringLiteral("Own.lvqr"), k2DBoth);
    Build();
    ExpandAll();
    for (const char* name : {"Shipped", "Linked", "Own"})
        Row(QString::fromLatin1(name))->setSelected(true);

    // Called directly, so the menu's own check of the selection plays no part here.
    tree->SlotDeletePresetsAction();
    EXPECT_FALSE(QFile::exists(own));
    EXPECT_TRUE(QFile::exists(shipped)) << "a shipped preset is kept";
    EXPECT_TRUE(QFile::exists(outside)) << "a file that a link leads out to is kept";
    EXPECT_NE(tree->ResourceRow(QStringLiteral("Shipped")), nullptr);
    EXPECT_EQ(tree->ResourceRow(QStringLiteral("Own")), nullptr);
}

TEST_F(EffectsTreeTest, ASavedPresetAppearsWhenTheHubAsksForAReload) {
    Build();
    // Filter and search are set while no preset exists. The reload has to apply them to rows that
    // are created later.
    tree->SetResourceShow(4);
    tree->SetSearchText(QStringLiteral("new"));
    ASSERT_EQ(tree->PresetsRow(), nullptr);
    QSignalSpy reloaded(tree, &EffectsTreeWidget::SignalPresetsReloaded);
    WriteUserPreset(QStringLiteral("Looks/New Look.lvqr"), k2DVisual);
    WriteUserPreset(QStringLiteral("Old Look.lvqr"), k2DVisual);

    // The tree is not called itself; the request reaches it as a signal from the document's
    // controller.
    document->GetSignalSlotController()->EmitReloadPreset();
    ASSERT_EQ(reloaded.count(), 1);
    ASSERT_NE(tree->PresetsRow(), nullptr);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"0Presets", "  0Looks", "    New Look"}))
        << "the search and the filter apply to the new rows";
    // Both new presets are 2D and pass the filter, so the count is 2 although the search hides Old
    // Look.
    EXPECT_EQ(tree->VisibleResourceCount(), 2);
    // 3D, Audio, Blur, Presets and the two transition categories. Rebuilding the presets must not
    // add the others a second time.
    EXPECT_EQ(tree->topLevelItemCount(), 6) << "only the presets were rebuilt";
}

TEST_F(EffectsTreeTest, ARubberBandFromTheMarginSelectsRows) {
    Build();
    ExpandAll();
    QTreeWidgetItem* gunfire = Row("Gunfire");
    QTreeWidgetItem* particles = Row("Particle Simulator");
    QTreeWidgetItem* echo = Row("Echo");
    // Gives the press in the margin a selection to clear.
    Click(tree->viewport(), RowPoint(echo));
    ASSERT_TRUE(echo->isSelected());

    // A press in the margin neither selects nor drags its row; the band takes what it meets.
    const QPoint from = RowPoint(gunfire, tree->visualItemRect(gunfire).left() + 5);
    Press(tree->viewport(), from);
    EXPECT_FALSE(echo->isSelected()) << "a press in the margin without Ctrl clears the selection";
    EXPECT_FALSE(gunfire->isSelected());
    MoveTo(tree->viewport(), from + QPoint(40, 3));
    MoveTo(tree->viewport(), RowPoint(particles, 150));
    Release(tree->viewport(), RowPoint(particles, 150));
    EXPECT_TRUE(gunfire->isSelected());
    EXPECT_TRUE(particles->isSelected());
    // Gunfire and Particle Simulator are neighbours in the 3D category, so the band meets these
    // two and no other row.
    EXPECT_EQ(tree->selectedItems().size(), 2);
    EXPECT_TRUE(gunfire->flags() & Qt::ItemIsEnabled) << "the row gets its flags back";

    // With Ctrl the band adds to the selection.
    Click(tree->viewport(), RowPoint(echo));
    // Computed again, because the click on Echo may have scrolled the view and moved Gunfire.
    const QPoint again = RowPoint(gunfire, tree->visualItemRect(gunfire).left() + 5);
    Press(tree->viewport(), again, Qt::LeftButton, Qt::ControlModifier);
    // Built by hand so that the move carries Ctrl. As usual for a move, the button is NoButton and
    // the held left button is in the set of pressed ones.
    QMouseEvent move(QEvent::MouseMove, QPointF(RowPoint(gunfire, 150)),
                     QPointF(tree->viewport()->mapToGlobal(RowPoint(gunfire, 150))), Qt::NoButton,
                     Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    Release(tree->viewport(), RowPoint(gunfire, 150), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(echo->isSelected());
    EXPECT_TRUE(gunfire->isSelected());
    // The plain click on Echo had replaced the first band's selection, and this band stays within
    // Gunfire's row.
    EXPECT_FALSE(particles->isSelected());

    // The same row gives both answers: x = 100 lies on its content, 10 pixels from its left edge
    // is still the margin.
    EXPECT_FALSE(tree->CanStartRubberBand(RowPoint(echo)));
    EXPECT_TRUE(tree->CanStartRubberBand(RowPoint(echo, tree->visualItemRect(echo).left() + 10)));
}

TEST_F(EffectsTreeTest, RowsShowTheSelectionAndTheHoverRightOfTheirMargin) {
    Build();
    ExpandAll();
    QTreeWidgetItem* echo = Row("Echo");
    auto* row = static_cast<EffectsWidget*>(tree->itemWidget(echo, 0));
    const QColor grey(77, 77, 77);
    struct Case {
        bool selected;
        bool active;
        QColor right;
    };
    // An unselected row is grey throughout. A selected one is blue in the active panel and light
    // grey in an inactive one, each only right of the margin.
    for (const Case& c : {Case{false, true, grey}, Case{true, true, QColor(64, 128, 255)},
                          Case{true, false, QColor(126, 126, 126)}}) {
        echo->setSelected(c.selected);
        tree->SetPanelActive(c.active);
        const QImage picture = kittest::Grab(*row);
        const std::string name = "row-" + std::to_string(c.selected) + std::to_string(c.active);
        // Probes three places: x = 3 in the margin, x = 23 just inside the content, and y = 21 at
        // the bottom. The first and last stay grey even when the row is selected.
        EXPECT_TRUE(kittest::PixelIs(picture, QPoint(3, 10), grey, 0, name + "-margin"));
        EXPECT_TRUE(kittest::PixelIs(picture, QPoint(23, 10), c.right, 0, name + "-inside"));
        EXPECT_TRUE(kittest::PixelIs(picture, QPoint(200, 21), grey, 0, name + "-bottom"));
        const QRect cell = tree->visualItemRect(echo);
        EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*tree->viewport()),
                                     QPoint(cell.left() - 5, cell.center().y()), grey, 0,
                                     name + "-indentation"))
            << "the view paints no selection of its own";
    }
    // The hover colour below is worked out over plain grey, so the selection has to go first.
    echo->setSelected(false);

    // White with alpha 64 over 77 gives 77 + 178 * 64 / 255, about 121.7 in each channel. The
    // rounding may go either way, hence the 1 in the comparison below.
    const QColor veiled = kittest::Over(grey, QColor(255, 255, 255, 64));
    ASSERT_TRUE(kittest::HoverOver(*row, QPoint(8, 10)));
    // The pointer is on the widget, yet the row doesn't count as hovered until it is right of the
    // margin.
    EXPECT_FALSE(row->IsHovered()) << "the margin";
    ASSERT_TRUE(kittest::HoverOver(*row, QPoint(200, 10)));
    ASSERT_TRUE(kittest::WaitFor([&] { return row->IsHovered(); }));
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*row), QPoint(200, 10), veiled, 1, "row-hovered"));

    auto* category = static_cast<EffectsWidget*>(tree->itemWidget(echo->parent(), 0));
    ASSERT_TRUE(kittest::HoverOver(*category, QPoint(250, 10)));
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*category), QPoint(250, 10), grey, 0, "category-hovered"))
        << "category rows draw no hover";
    ASSERT_TRUE(kittest::MoveOff(*category));
}

// The item's expanded state, the arrow and the folder icon must agree, whichever of the two ways
// the category is opened or closed.
TEST_F(EffectsTreeTest, ADoubleClickOpensACategoryAndItsArrowClosesIt) {
    Build();
    QTreeWidgetItem* blur = tree->CategoryRow(QStringLiteral("Blur"));
    auto* widget = static_cast<CategoryWidget*>(tree->itemWidget(blur, 0));
    const auto same = [](const QPixmap& shown, const char* resource) {
        return shown.toImage() == QPixmap(QString::fromLatin1(resource)).toImage();
    };
    ASSERT_FALSE(blur->isExpanded());
    EXPECT_TRUE(same(widget->FolderLabel()->pixmap(), ":/Icons/16/folder.png"));

    // Sent to the native window and not to the widget, so Qt itself finds the target. InWindow
    // turns the widget's point into one of that window.
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       InWindow(widget, QPoint(150, 10)));
    ASSERT_TRUE(blur->isExpanded());
    EXPECT_TRUE(widget->ArrowButton()->isChecked());
    EXPECT_TRUE(same(widget->ArrowButton()->icon().pixmap(16, 16), ":/Icons/16/arrow_down.png"));
    EXPECT_TRUE(same(widget->FolderLabel()->pixmap(), ":/Icons/16/folder_open.png"));

    // The arrow changes the item, not just its own look: the item is collapsed again and both
    // icons go back to their closed form.
    Click(widget->ArrowButton(), QPoint(8, 8));
    EXPECT_FALSE(blur->isExpanded());
    EXPECT_FALSE(widget->ArrowButton()->isChecked());
    EXPECT_TRUE(same(widget->ArrowButton()->icon().pixmap(16, 16), ":/Icons/16/arrow_right.png"));
    EXPECT_TRUE(same(widget->FolderLabel()->pixmap(), ":/Icons/16/folder.png"));
}

} // namespace

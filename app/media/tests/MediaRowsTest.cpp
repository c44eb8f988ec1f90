// The media bin's rows on the X server: the row base's looks and hover, the items' order and search
// match, the folder rows' drag tests, renaming in place, the info texts and view modes of every
// row, the folder's expand toggle and auto-expand, and the file rows' status looks.

#include "MediaTestFixture.h"

#include "WidgetTestSupport.h"

#include <media/AssetTreeWidgets.h>
#include <media/BinFolderTreeWidget.h>
#include <media/FileAssetTreeWidgets.h>
#include <media/MediaImport.h>
#include <media/MediaTransfer.h>
#include <media/MediaTreeWidget.h>
#include <media/TreeWidgetItem.h>

#include <common/dialogs/MediaSettingsDialog.h>
#include <common/document/RelinkAsset.h>
#include <kit/AnimatedThumbnail.h>
#include <kit/Button.h>
#include <kit/Label.h>
#include <kit/ToolButton.h>
#include <model/SignalSlotController.h>
#include <propertytree/InLineEdit.h>

#include <project/MediaAudioStream.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <memory>

namespace {

using namespace mediatestkit;
using kittest::PaintCounter;
using oxel::ui::common::AnimatedThumbnail;

// A row over a plane, for the base's looks.
class RowsTest : public MediaFixture {
protected:
    RowsTest() { host.window.resize(420, 300); }

    // The row keeps the height it chose for itself and only its width is set, so tests can check
    // heights such as 22 and 67. At 400 pixels wide, the probes at x = 200 fall well inside it.
    // Tests that show several rows pass different offsets so that none covers another.
    template <typename Row> Row* Show(Row* row, const QPoint& at = QPoint(0, 0)) {
        host.Add(row, at);
        row->resize(400, row->height());
        EXPECT_TRUE(kittest::ShowExposed(host.window));
        return row;
    }
    // Parts() is reached through the concrete row classes, so each one is tried in turn. A folder
    // row matches none of them and gives an empty string, which a test could mistake for a row
    // with no text.
    QString Info(const AbstractMediaWidget& row) const {
        if (auto* r = dynamic_cast<const SolidAssetTreeWidget*>(&row))
            return r->Parts().infoLabel->text();
        if (auto* r = dynamic_cast<const CompositionAssetTreeWidget*>(&row))
            return r->Parts().infoLabel->text();
        if (auto* r = dynamic_cast<const MediaAssetTreeWidget*>(&row))
            return r->Parts().infoLabel->text();
        if (auto* r = dynamic_cast<const ImageAssetTreeWidget*>(&row))
            return r->Parts().infoLabel->text();
        return {};
    }
    // The event is sent straight to the widget and handled before the call returns, so the result
    // does not depend on where the real pointer is. The old position equals the new one, so a row
    // can react only to where the pointer is, not to how far it moved.
    void SendHover(QWidget* w, QEvent::Type type, const QPoint& at) {
        QHoverEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), QPointF(at));
        QApplication::sendEvent(w, &event);
    }

    kittest::BackgroundWindow host{QSize(420, 300)};
};

// The hover state depends on x alone: 10 lies inside the 22-pixel margin and leaves the row
// unhovered, 30 lies right of it and turns hover on. The second half counts paints and then
// compares pixels on both sides of that margin.
TEST_F(RowsTest, RowBaseTracksHoverRightOfTheMarginAndRepaintsOnlyOnChange) {
    auto* row = Show(new SolidAssetTreeWidget(model, plane, nullptr));
    SendHover(row, QEvent::HoverEnter, QPoint(10, 10));
    SendHover(row, QEvent::HoverMove, QPoint(10, 10));
    EXPECT_FALSE(row->IsHovered()) << "inside the 22-pixel margin";
    // No new enter event is sent here. The pointer is already over the row, so hover has to be
    // worked out again on each move and not only on entering.
    SendHover(row, QEvent::HoverMove, QPoint(30, 10));
    EXPECT_TRUE(row->IsHovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_FALSE(row->IsHovered());

    // Paints still pending from showing the row and from the hover changes are delivered before
    // the counter exists, otherwise they would be counted as the effect of SetSelected.
    QCoreApplication::processEvents();
    PaintCounter paints(row);
    row->SetSelected(true);
    QCoreApplication::processEvents();
    // The first change may cause more than one paint, so the count is kept as a baseline and the
    // repeated call is compared with it, not with exactly one.
    const int afterFirst = paints.count;
    EXPECT_GE(afterFirst, 1);
    row->SetSelected(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, afterFirst) << "the same value again repaints nothing";

    // Selected in an inactive panel: grey right of the margin, background left of it; then blue
    // once the panel is active, lightened by the hover overlay.
    QImage picture = kittest::Grab(*row);
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(10, 2), QColor(77, 77, 77), 2, "row-margin"));
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(200, 2), QColor(126, 126, 126), 2, "row-inactive"));
    row->SetPanelActive(true);
    // The Leave event above cleared the hover state, so it has to be set again before the overlay
    // can show. White at alpha 64 over (64, 128, 255) adds about a quarter of the way to white,
    // giving roughly (112, 160, 255).
    SendHover(row, QEvent::HoverEnter, QPoint(30, 10));
    SendHover(row, QEvent::HoverMove, QPoint(30, 10));
    picture = kittest::Grab(*row);
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(200, 2),
                                 kittest::Over(QColor(64, 128, 255), QColor(255, 255, 255, 64)), 2,
                                 "row-hover"));
}

TEST_F(RowsTest, StoppedRowPaintsNothingOfItsOwnAndDiscardDeletesItLater) {
    auto* row = Show(new SolidAssetTreeWidget(model, plane, nullptr));
    // Selecting the row first gives it something to draw: without StopPainting the probe at x =
    // 200 would show the inactive selection grey, so the comparisons below would fail.
    row->SetSelected(true);
    row->StopPainting();
    const QImage picture = kittest::Grab(*row);
    // The palette's own fill stays; neither the row grey nor the selection is drawn.
    EXPECT_FALSE(kittest::CloseTo(picture.pixelColor(200, 2), QColor(126, 126, 126), 2));
    EXPECT_FALSE(kittest::CloseTo(picture.pixelColor(200, 2), QColor(77, 77, 77), 2));
    // A QPointer turns null when its object is destroyed, so the test can ask whether the row
    // still exists without touching freed memory. The raw pointer must not be used after the
    // deferred delete has run.
    QPointer<QWidget> guard(row);
    row->Discard();
    EXPECT_FALSE(guard.isNull()) << "deleted on the next turn, not at once";
    // Deferred deletes are asked for by type because an ordinary processEvents call made outside a
    // running event loop does not carry them out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(RowsTest, RowsAnswerTheirInterfaceNames) {
    std::unique_ptr<QWidget> rows[] = {
        std::unique_ptr<QWidget>(new BinFolderTreeWidget(model, f, nullptr)),
        std::unique_ptr<QWidget>(new MediaAssetTreeWidget(model, clip, nullptr)),
        std::unique_ptr<QWidget>(new ImageAssetTreeWidget(model, still, nullptr)),
        std::unique_ptr<QWidget>(new SolidAssetTreeWidget(model, plane, nullptr)),
        std::unique_ptr<QWidget>(new CompositionAssetTreeWidget(model, shot, nullptr))};
    // These names must stay in the same order as the rows above, since the loop pairs them by
    // index.
    const char* names[] = {"BinFolderFlyweight", "MediaAssetFlyweight", "ImageAssetFlyweight",
                           "SolidAssetFlyweight", "CompositionAssetFlyweight"};
    // qt_metacast answers for a class, its bases and its declared interfaces. Each row must know
    // its own name and the common base, and must refuse the next name in the ring; for the last
    // row, (4 + 1) % 5 leads back to the folder's name.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(rows[i]->qt_metacast(names[i]), nullptr) << names[i];
        EXPECT_NE(rows[i]->qt_metacast("oxel::ui::media::AbstractMediaWidget"), nullptr) << names[i];
        EXPECT_EQ(rows[i]->qt_metacast(names[(i + 1) % 5]), nullptr) << names[i];
    }
    MediaTreeWidget tree(model);
    EXPECT_NE(tree.qt_metacast("MediaModelObserver"), nullptr);
}

// A plain TEST is enough because the items are built by hand and compared through the static Less,
// with no project, model or window.
TEST(MediaTreeItemOrder, FoldersFirstThenNameOrTypeGroupsWithNamesAscending) {
    const auto folder = [](const char* name) {
        return std::make_unique<TreeWidgetItem>(name, DataTypeBinFolder);
    };
    // The type text is what the grouping by type compares, so it is set for assets. Folders go
    // without it, as they are sorted ahead of assets.
    const auto asset = [](const char* name, const char* type) {
        auto item = std::make_unique<TreeWidgetItem>(name, DataTypeMediaAsset);
        item->SetTypeText(type);
        return item;
    };
    struct Case {
        const char* what;
        std::unique_ptr<TreeWidgetItem> a, b;
        // An order of 0 is ascending and 1 descending; an arrange value of 1000 sorts by name and
        // 1001 groups by type first.
        int order, arrange;
        bool aBeforeB; // in the view's direction
    };
    // A descending view swaps the operands, so whatever must not flip has to be reversed inside
    // Less. For \"a\" and \"b\" in the png group, descending, the view asks Less(b, a), and this
    // must be true for \"a\" to stay on top. Folders stay ahead of assets in the same way.
    Case cases[] = {
        {"folders by name, case ignored", folder("A"), folder("b"), 0, 1000, true},
        {"folders descending", folder("A"), folder("b"), 1, 1000, false},
        {"folder before asset ascending", folder("Same"), asset("Same", "avi"), 0, 1000, true},
        {"folder before asset descending", folder("Same"), asset("Same", "avi"), 1, 1000, true},
        {"assets by name", asset("B", "x"), asset("c", "x"), 0, 1000, true},
        {"assets by name descending", asset("B", "x"), asset("c", "x"), 1, 1000, false},
        {"by type: avi group first", asset("z", "avi"), asset("a", "png"), 0, 1001, true},
        {"by type descending: png group first", asset("z", "avi"), asset("a", "png"), 1, 1001, false},
        {"by type: names ascending in a group", asset("a", "png"), asset("b", "png"), 0, 1001, true},
        {"by type descending: names still ascending", asset("a", "png"), asset("b", "png"), 1, 1001, true},
        {"MOV and mov are one group, by name", asset("a", "MOV"), asset("b", "mov"), 0, 1001, true},
        {"MOV and mov descending, names ascending", asset("b", "mov"), asset("a", "MOV"), 1, 1001, false},
    };
    for (const Case& c : cases) {
        // The view puts X before Y when X < Y ascending, and when Y < X descending.
        const bool before = c.order == 0 ? TreeWidgetItem::Less(*c.a, *c.b, c.order, c.arrange)
                                         : TreeWidgetItem::Less(*c.b, *c.a, c.order, c.arrange);
        EXPECT_EQ(before, c.aBeforeB) << c.what;
        // A strict weak ordering: never both ways.
        EXPECT_FALSE(TreeWidgetItem::Less(*c.a, *c.b, c.order, c.arrange) &&
                     TreeWidgetItem::Less(*c.b, *c.a, c.order, c.arrange))
            << c.what;
    }
}

TEST_F(RowsTest, BuildersFillTheColumnsAndSearchMatchesByNameOrFileName) {
    // The builders hand over a new item that the caller owns, so each result goes into a
    // unique_ptr at once.
    std::unique_ptr<TreeWidgetItem> folderItem(MediaModel::MakeFolderItem(g));
    // Qt keeps the types below UserType, which is 1000, for itself. Adding the data type 1400
    // gives 2400, clear of that range, and Type() gives the data type back without the offset.
    EXPECT_EQ(folderItem->type(), QTreeWidgetItem::UserType + 1400);
    // G lies inside F, and the item carries the parent's ID so that it can be placed under the
    // right folder.
    EXPECT_EQ(folderItem->ParentID(), f->ID());
    EXPECT_EQ(folderItem->TypeText(), "folder");
    std::unique_ptr<TreeWidgetItem> clipItem(MediaModel::MakeAssetItem(clip));
    EXPECT_EQ(clipItem->Type(), DataTypeMediaAsset);
    EXPECT_EQ(clipItem->FileName(), "clip.avi");
    EXPECT_EQ(clipItem->TypeText(), "avi");
    EXPECT_EQ(clipItem->Name(), "Clip 01");
    EXPECT_FALSE(clipItem->IsGroupFolder());
    std::unique_ptr<TreeWidgetItem> planeItem(MediaModel::MakeAssetItem(plane));
    EXPECT_EQ(planeItem->TypeText(), "plane");
    EXPECT_EQ(planeItem->ParentID(), g->ID());
    std::unique_ptr<TreeWidgetItem> shotItem(MediaModel::MakeAssetItem(shot));
    EXPECT_EQ(shotItem->TypeText(), "composition");

    struct Case {
        QString text;
        const TreeWidgetItem* item;
        bool match;
    };
    // A folder matches even text found nowhere in its name, so a search does not hide it. Empty
    // text matches too. Case is ignored and the text may stand anywhere: \"CLIP 0\" is found in
    // \"Clip 01\", and \".AVI\" in the file name \"clip.avi\".
    const Case cases[] = {
        {"zzz", folderItem.get(), true}, {"", planeItem.get(), true},    {"CLIP 0", clipItem.get(), true},
        {".AVI", clipItem.get(), true},  {"lan", planeItem.get(), true}, {"shot", shotItem.get(), true},
        {"x", planeItem.get(), false},   {"avi", shotItem.get(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediaModel::MatchesSearch(c.text, c.item), c.match)
            << c.text.toStdString() << " " << c.item->Name().toStdString();
    // With no asset there is no row to make, and the factory answers with a null pointer that its
    // callers have to expect.
    EXPECT_EQ(MediaModel::MakeAssetItemWidget(model, nullptr, nullptr), nullptr);
}

// A drag of the given data entering the row; whether it was accepted, and with which action.
std::pair<bool, Qt::DropAction> Enter(QWidget* row, QMimeData* data) {
    QDragEnterEvent event(QPoint(40, 10), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    // Move is set beforehand, so a result of CopyAction can only come from the row changing it.
    // The event keeps a bare pointer to the data, which the caller must keep alive during the
    // call.
    event.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(row, &event);
    return {event.isAccepted(), event.dropAction()};
}

// The caller owns the returned data. The paths under /footage are never created, so a row has to
// decide from the URLs alone and cannot rely on opening the files.
QMimeData* Files(const QStringList& names) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& name : names)
        urls.append(QUrl::fromLocalFile(QStringLiteral("/footage/") + name));
    data->setUrls(urls);
    return data;
}

TEST_F(RowsTest, FolderRowsTakeMediaFilesAndNeverTheirOwnFolder) {
    auto* fRow = Show(new BinFolderTreeWidget(model, f, nullptr), QPoint(0, 0));
    auto* gRow = Show(new BinFolderTreeWidget(model, g, nullptr), QPoint(0, 30));
    const auto sibling = Folder(nullptr, "H");
    auto* hRow = Show(new BinFolderTreeWidget(model, sibling, nullptr), QPoint(0, 60));
    auto* group = Show(new BinFolderTreeWidget(model, oxel::project::BinFolder::Create(L"Images"), nullptr),
                       QPoint(0, 90));
    // The group mark is what sets this row apart from the others: it takes no drops and cannot be
    // renamed, as the end of the test checks.
    group->SetGroupFolder(true);

    // Each call builds new data holding F alone in the tree's own format, so no case depends on
    // what an earlier one did to its data.
    const auto dragOfF = [&] {
        auto* data = new QMimeData;
        data->setData(MediaTreeMimeType(), MediaTransfer::CreateDragData({f}, {}));
        return std::unique_ptr<QMimeData>(data);
    };
    struct Case {
        const char* what;
        QWidget* row;
        // The case holds a function and not the data, because QMimeData cannot be copied. Each
        // drag is then made when it is needed and freed at the end of its turn.
        std::function<std::unique_ptr<QMimeData>()> data;
        bool accepted;
        Qt::DropAction action;
    };
    // Files are copied in, though Enter proposes a move, while a folder keeps the move. Dropping F
    // onto itself or onto G, which lies inside it, would make the folder its own ancestor, so both
    // are refused. H is outside F and takes it.
    const Case cases[] = {
        {".mov with .txt", fRow,
         [] {
             return std::unique_ptr<QMimeData>(Files({"a.mov", "notes.txt"}));
         },
         true, Qt::CopyAction},
        // Taken, so that the drop can say that its kind is not read.
        {".txt alone", fRow, [] { return std::unique_ptr<QMimeData>(Files({"notes.txt"})); }, true,
         Qt::CopyAction},
        {"mixed-case .Mts", fRow, [] { return std::unique_ptr<QMimeData>(Files({"b.Mts"})); }, true,
         Qt::CopyAction},
        {"folder onto itself", fRow, dragOfF, false, Qt::MoveAction},
        {"folder onto its sub-folder", gRow, dragOfF, false, Qt::MoveAction},
        {"folder onto a sibling", hRow, dragOfF, true, Qt::MoveAction},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<QMimeData> data = c.data();
        const auto [accepted, action] = Enter(c.row, data.get());
        EXPECT_EQ(accepted, c.accepted) << c.what;
        // The action counts only for an accepted drag; after a refusal it merely holds what Enter
        // had set.
        if (accepted) {
            EXPECT_EQ(action, c.action) << c.what;
        }
        // Several cases use the same row, so each drag is ended before the next begins. Otherwise
        // a highlight or a running expand delay would carry over.
        QDragLeaveEvent leave;
        QApplication::sendEvent(c.row, &leave);
    }
    const std::unique_ptr<QMimeData> items = dragOfF();
    // The group row does not accept drops, so Qt would not deliver the event to it. The rule is
    // therefore asked directly, with the same kind of folder drag that H accepted.
    QDragEnterEvent onGroup(QPoint(40, 10), Qt::MoveAction, items.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(MediaTreePayloadAllowed(group, &onGroup));
    EXPECT_FALSE(group->acceptDrops());
    group->SetRenaming(false);
    EXPECT_TRUE(group->NameEditor()->isReadOnly()) << "a group folder is never renamed";
}

// Times are chosen around the one-second delay: a drag that leaves after 500 ms must open nothing,
// and one that rests for 1100 ms must open the folder.
TEST_F(RowsTest, FolderRowHighlightsADragAndOpensAfterItRestsForOneSecond) {
    auto* row = Show(new BinFolderTreeWidget(model, f, nullptr));
    EXPECT_EQ(row->height(), 22);
    const std::unique_ptr<QMimeData> data(Files({"a.mov"}));
    // The enter has to be accepted before anything else, since Qt passes later moves and leaves to
    // the widget that accepted it.
    ASSERT_TRUE(Enter(row, data.get()).first);
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*row), QPoint(30, 0), QColor(29, 206, 29), 2, "drag-outline"));

    QDragMoveEvent move(QPoint(40, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(row, &move);
    QTest::qWait(500);
    QDragLeaveEvent leave;
    QApplication::sendEvent(row, &leave);
    // By now 1200 ms have passed since the move, so a delay that was not stopped by the leave
    // would already have opened the folder.
    QTest::qWait(700);
    EXPECT_FALSE(f->IsExpanded()) << "a drag that left earlier opens nothing";

    ASSERT_TRUE(Enter(row, data.get()).first);
    QApplication::sendEvent(row, &move);
    QTest::qWait(1100);
    EXPECT_TRUE(f->IsExpanded());
    // Exactly one entry also shows that the first, abandoned drag told observers nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"changed 1400 F 4800 mode 1"}));
    EXPECT_EQ(Stack().count(), 0) << "opening a folder is no edit";
}

TEST_F(RowsTest, ExpandToggleAndDoubleClickOpenTheFolderWithoutAnUndoStep) {
    auto* row = Show(new BinFolderTreeWidget(model, f, nullptr));
    QTest::mouseClick(row->ExpandToggle(), Qt::LeftButton);
    EXPECT_TRUE(f->IsExpanded());
    // The double click lands at x = 200, on the body of the row and away from the toggle, and
    // closes the folder that the toggle opened.
    QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_FALSE(f->IsExpanded());
    // Opening and closing leave the same text, because the entry names the folder and the changed
    // field, not the new value.
    EXPECT_EQ(log, (std::vector<std::string>{"changed 1400 F 4800 mode 1", "changed 1400 F 4800 mode 1"}));
    EXPECT_EQ(Stack().count(), 0);
    // The model's own change shows without sending the toggle's signal again.
    f->SetExpanded(true);
    // The folder was changed directly, so the row learns of it only through this call. If setting
    // the toggle sent its signal, the row would change the model again and a third entry would
    // appear in the log.
    row->RefreshField(DataFieldFolderExpanded);
    EXPECT_TRUE(row->ExpandToggle()->isChecked());
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(RowsTest, RenamingTrimsRefusesBlanksAndPushesOneStep) {
    auto* row = Show(new SolidAssetTreeWidget(model, plane, nullptr));
    auto* editor = static_cast<InLineEdit*>(row->Parts().nameEditor);
    // Passing false starts an ordinary rename, which gets an undo step of its own. Return commits
    // whatever the editor holds at that moment.
    const auto rename = [&](const QString& text) {
        row->SetRenaming(false);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    rename("  Sky  ");
    EXPECT_EQ(Narrow(plane->Name()), "Sky");
    EXPECT_EQ(Stack().count(), 1);
    rename("   ");
    EXPECT_EQ(Narrow(plane->Name()), "Sky");
    EXPECT_EQ(Stack().count(), 1) << "blanks push nothing";
    // Only the case differs from \"Sky\", yet this is a real change: names are compared exactly
    // when deciding whether to push a step.
    rename("SKY");
    EXPECT_EQ(Narrow(plane->Name()), "SKY");
    EXPECT_EQ(Stack().count(), 2);
    row->SetRenaming(false);
    editor->setText("Other");
    // Cancelling puts the model's name back into the editor and leaves the plane as it was, so the
    // typed \"Other\" is lost.
    row->CancelRename();
    EXPECT_EQ(editor->text(), "SKY");
    EXPECT_EQ(Narrow(plane->Name()), "SKY");
}

TEST_F(RowsTest, ANewFolderIsNamedWithinTheStepThatMadeIt) {
    // Making the folder pushes the one step that the first naming must join.
    const auto made = NewFolder(model, f, "New Folder");
    ASSERT_EQ(Stack().count(), 1);
    auto* row = Show(new BinFolderTreeWidget(model, made, nullptr), QPoint(0, 30));
    auto* editor = static_cast<InLineEdit*>(row->NameEditor());
    // Passing true marks the naming of a folder just made. The name is merged into the creating
    // step, so a single undo takes away the folder and its name together.
    row->SetRenaming(true);
    editor->setText("Shots");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Narrow(made->Name()), "Shots");
    EXPECT_EQ(Stack().count(), 1) << "no step of its own";
    Processor().Undo();
    EXPECT_EQ(f->Folders().Count(), 1u) << "only G is left";
    // The undo took the folder out of F, so it is brought back before it is renamed again, this
    // time with false and therefore as a second step.
    Processor().Redo();
    row->SetRenaming(false);
    editor->setText("Takes");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Stack().count(), 2) << "a later rename is a step";
}

TEST_F(RowsTest, InfoTextsAndViewModesOfPlanesAndCompositeShots) {
    // The size is set before the row is made, because the row fills its text when it is built and
    // is not told of these direct changes.
    plane->SetWidth(1920);
    plane->SetHeight(1080);
    auto* planeRow = Show(new SolidAssetTreeWidget(model, plane, nullptr));
    EXPECT_EQ(Info(*planeRow), "1920 x 1080 pixels");
    // Mode 1000 is the one-line look, 22 pixels high without thumbnail or info text; mode 1001 is
    // the full look at 67 pixels.
    planeRow->SetViewMode(1000);
    EXPECT_EQ(planeRow->height(), 22);
    EXPECT_FALSE(planeRow->Parts().infoLabel->isVisible());
    EXPECT_FALSE(planeRow->Parts().thumbnail->isVisible());
    planeRow->SetViewMode(1001);
    EXPECT_EQ(planeRow->height(), 67);
    EXPECT_TRUE(planeRow->Parts().infoLabel->isVisible());
    EXPECT_EQ(Info(*planeRow), "1920 x 1080 pixels");
    // The width changes without notice to the row. The old text surviving the ratio refresh shows
    // that only fields appearing in the text rebuild it, and the width refresh then picks up 640.
    plane->SetWidth(640);
    planeRow->RefreshField(DataFieldPlanePixelAspectRatio);
    EXPECT_EQ(Info(*planeRow), "1920 x 1080 pixels") << "the ratio changes nothing shown";
    planeRow->RefreshField(DataFieldPlaneWidth);
    EXPECT_EQ(Info(*planeRow), "640 x 1080 pixels");

    // The audio rate shown for the composite shot is set here on the sequence, while size, frame
    // rate and length are set on the shot itself.
    sequence->Settings().SetAudioSampleRate(oxel::project::SampleRate_48000);
    oxel::project::AudioVideoSettings& s = shot->Settings();
    s.SetWidth(1920);
    s.SetHeight(1080);
    s.SetFrameRate(25);
    // 250 frames at 25 per second make exactly ten seconds, hence 00:00:10:00.
    s.SetFrameCount(250);
    auto* shotRow = Show(new CompositionAssetTreeWidget(model, shot, nullptr), QPoint(0, 70));
    EXPECT_EQ(Info(*shotRow), "1920 x 1080 pixels\n00:00:10:00 @ 25fps, stereo @ 48000Hz");
    s.SetFrameRate(29.97);
    // At 29.97 the time code drops frame numbers 00 and 01 at the start of each minute except
    // every tenth. Frame 1799 is 00;00;59;29, so 1800 reads 00;01;00;02, with semicolons marking
    // the drop-frame count.
    s.SetFrameCount(1800);
    // Frame rate and frame count both changed, but one refresh is enough because the whole text is
    // rebuilt from the current settings.
    shotRow->RefreshField(DataFieldCompositionFrameRate);
    EXPECT_EQ(Info(*shotRow), "1920 x 1080 pixels\n00;01;00;02 @ 29.97fps, stereo @ 48000Hz");
}

TEST_F(RowsTest, CompositeShotOpensOnALeftDoubleClickAndRowsAskForProperties) {
    auto* row = Show(new CompositionAssetTreeWidget(model, shot, nullptr));
    // The signal is matched by its text, so the argument type must be spelled as in the
    // declaration. With a different spelling the spy would connect to nothing and its count would
    // stay at 0.
    QSignalSpy opened(document->GetSignalSlotController().get(), SIGNAL(SignalOpenComposition(kcore::KtID)));
    QTest::mouseDClick(row, Qt::RightButton, {}, QPoint(200, 30));
    EXPECT_EQ(opened.count(), 0);
    QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(200, 30));
    // An assertion that stops the test is needed here, since the next line reads the first
    // recorded signal.
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).value<KtID>(), shot->ID());
    QSignalSpy properties(row, SIGNAL(SignalShowProperties(kcore::KtID)));
    QTest::mouseClick(row->Parts().propertiesButton, Qt::LeftButton);
    ASSERT_EQ(properties.count(), 1);
    EXPECT_EQ(properties.at(0).at(0).value<KtID>(), shot->ID());
}

TEST_F(RowsTest, FileRowsShowLoadingThenTheirInfoTexts) {
    auto* row = Show(new MediaAssetTreeWidget(model, clip, nullptr));
    EXPECT_TRUE(row->Parts().nameEditor->font().italic());
    EXPECT_EQ(Info(*row), "Loading...");
    // isHidden asks about the button's own flag, whatever its parents do, so the result does not
    // depend on the window being shown.
    EXPECT_TRUE(row->Parts().propertiesButton->isHidden());
    EXPECT_TRUE(row->Thumbnail()->IsAnimating());
    QImage picture(60, 60, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    // Delivering the preview ends the loading state: the animation stops, the name turns from
    // italic to bold and the properties button appears.
    row->SetPreview(0, 0, 0, picture);
    EXPECT_FALSE(row->Thumbnail()->IsAnimating());
    EXPECT_TRUE(row->Parts().nameEditor->font().bold());
    EXPECT_FALSE(row->Parts().propertiesButton->isHidden());
    EXPECT_EQ(Info(*row), "16 x 16 pixels\n00:00:00:10 @ 25fps") << "a video without sound: two lines";
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*row), row->Parts().thumbnail->geometry().center(),
                                 QColor(10, 200, 30), 2, "clip-thumbnail"));
    {
        // The options are read as a copy, changed and set back as a whole. The new rate comes with
        // its flag set, and the row is not told, so the refreshes below decide when it shows.
        oxel::project::MediaAsset::OverrideOptions options = clip->Override();
        options.FrameRate = 50.0;
        options.OverrideFrameRate = true;
        clip->SetOverride(options);
    }
    row->RefreshField(DataFieldMediaName);
    EXPECT_EQ(Info(*row), "16 x 16 pixels\n00:00:00:10 @ 25fps") << "the name field leaves the text";
    // The length still reads ten frames, since the override changes how fast they play and not how
    // many there are.
    row->RefreshField(DataFieldMediaFrameRate);
    EXPECT_EQ(Info(*row), "16 x 16 pixels\n00:00:00:10 @ 50fps");

    // Sound only: the audio picture and one line.
    const QString wavPath = dir.filePath("tone.wav");
    mediatest::WriteWav(wavPath.toStdString(), 44100, 1, 44100);
    const auto tone = File(project->Media().CreateMediaAsset(wavPath.toStdWString()), nullptr, "Tone");
    ASSERT_EQ(tone->MediaFileStatus(), 0);
    ASSERT_TRUE(tone->AudioStream());
    auto* toneRow = Show(new MediaAssetTreeWidget(model, tone, nullptr), QPoint(0, 70));
    // A null picture is no failure for a file with only sound: the third argument, 1 here and 0
    // for the video above, makes the row show its audio picture.
    toneRow->SetPreview(0, 0, 1, QImage());
    EXPECT_EQ(Info(*toneRow),
              QString::fromStdString(tone->AudioStream()->DurationTimeCode()) + ", Mono @ 44100Hz");
    EXPECT_FALSE(toneRow->Thumbnail()->IsAnimating()) << "the audio picture is shown";
}

TEST_F(RowsTest, FileRowsShowOfflineAndErrorLooksAndRelinkOnAClick) {
    // Both answers are empty, as if the user had cancelled, so no dialog opens during the test and
    // nothing is relinked; the counter shows whether the row asked.
    struct RelinkRecorder : RelinkDialogs {
        QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override {
            ++asked;
            return {};
        }
        QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
        int asked = 0;
    } dialogs;
    // The recorder lives on this test's stack, so it must be taken out again before the test ends.
    // The checks in between are all EXPECT, which lets a failed one carry on to that reset.
    RelinkDialogs::Replace(&dialogs);

    auto* good = Show(new ImageAssetTreeWidget(model, still, nullptr));
    QTest::mouseClick(good->Thumbnail(), Qt::LeftButton);
    EXPECT_EQ(dialogs.asked, 0) << "a file that is there is not relinked";
    good->SetPreview(0, 10, QImage());
    EXPECT_TRUE(good->Parts().offlineLabel->isHidden()) << "a failed preview is no offline file";
    EXPECT_EQ(Info(*good), "Damaged or not a media file") << "a refused picture says why";

    // No file is ever written at this path, so the row is offline from the start and does not wait
    // for a preview.
    const auto gone =
        File(oxel::project::ImageAsset::Create(dir.filePath("gone.png").toStdWString()), nullptr, "Gone");
    auto* missing = Show(new ImageAssetTreeWidget(model, gone, nullptr), QPoint(0, 70));
    EXPECT_EQ(missing->FileStatus(), 9);
    EXPECT_FALSE(missing->Parts().offlineLabel->isHidden());
    EXPECT_EQ(missing->Parts().offlineLabel->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(missing->Parts().offlineLabel->font().italic());
    EXPECT_EQ(Info(*missing), "Missing");
    EXPECT_FALSE(missing->Thumbnail()->IsAnimating());
    QTest::mouseClick(missing->Thumbnail(), Qt::LeftButton);
    EXPECT_EQ(dialogs.asked, 1);

    // A later good preview replaces the error text with the picture's size, so a failure does not
    // stick to the row.
    good->SetPreview(0, 0, QImage(4, 4, QImage::Format_ARGB32));
    EXPECT_EQ(Info(*good), QString("%1 x %2 pixels").arg(still->Width()).arg(still->Height()));
    const QString before = Info(*good);
    good->RefreshField(DataFieldImagePixelAspectRatio);
    good->RefreshField(DataFieldImageNonSquarePixels);
    EXPECT_EQ(Info(*good), before);
    RelinkDialogs::Replace(nullptr);
}

TEST_F(RowsTest, PreviewStatusFourteenHidesOfflineAndShowsTheErrorLook) {
    auto* row = Show(new MediaAssetTreeWidget(model, clip, nullptr));
    // The clip's file exists, so the offline look is forced by hand to give the following preview
    // something to hide.
    row->SetFileStatus(1);
    EXPECT_FALSE(row->Parts().offlineLabel->isHidden());
    row->SetPreview(1, 14, 0, QImage());
    EXPECT_TRUE(row->Parts().offlineLabel->isHidden());
    // The clip's file is there: whatever the reader said, it is no missing file.
    EXPECT_EQ(Info(*row), "Damaged or not a media file");
    EXPECT_FALSE(row->Parts().propertiesButton->isHidden());
}

// The readers answer a moved file and a damaged one alike; the row and the media properties tell
// the user which it is, and a damaged file is still offered for relinking as a missing one is.
TEST_F(RowsTest, AnOfflineFileSaysWhetherItIsMissingOrDamaged) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make; // runs after the asset was made
        const char* words;
        const char* sentence;
    };
    // The cases cover three answers: nothing at the path, a regular file whose content is no
    // readable movie (cut to 300 bytes, or plain text), and something there that is no regular
    // file.
    const Case cases[] = {
        {"moved away", [](const QString& path) { QFile::rename(path, path + ".moved"); }, "Missing",
         "The file could not be found at its location."},
        {"cut short", [](const QString& path) { QFile::resize(path, 300); }, "Damaged or not a media file",
         "The file is there but is damaged or is not a media file."},
        {"text with a movie's name",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("not a movie at all\n");
         },
         "Damaged or not a media file", "The file is there but is damaged or is not a media file."},
        {"a folder in its place",
         [](const QString& path) {
             // The movie has to go first, because a folder cannot be created under a name that a
             // file still holds.
             QFile::remove(path);
             QDir().mkpath(path);
         },
         "Cannot be read",
         "The file is there but cannot be read: it is not a regular file, or its permissions do not allow "
         "reading it."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own file and, less one, its row's place: the first case
        // is offline1.mp4 at y = 0, the fourth offline4.mp4 at y = 210.
        const QString path = dir.filePath(QStringLiteral("offline%1.mp4").arg(++n));
        mediatest::WriteH264AacMp4(path.toStdString(), 5);
        // The good movie is spoiled before the asset is created from the path, so the asset meets
        // the file in its final state.
        c.make(path);
        const auto asset = File(project->Media().CreateMediaAsset(path.toStdWString()), nullptr, c.name);
        // All four cases carry the same Missing status, so the differing words below cannot come
        // from it; they depend on what is found at the path.
        ASSERT_EQ(asset->MediaFileStatus(), oxel::project::MediaAsset::Missing);
        auto* row = Show(new MediaAssetTreeWidget(model, asset, nullptr), QPoint(0, 70 * (n - 1)));
        EXPECT_FALSE(row->Parts().offlineLabel->isHidden());
        EXPECT_EQ(Info(*row), c.words);
        EXPECT_EQ(row->Parts().offlineLabel->toolTip(), c.sentence);

        // The dialog receives the status and kind the row holds, and has to reach the same
        // sentence as the row's tooltip.
        MediaSettingsDialog properties(asset, project, document, row->PreviewStatus(), row->PreviewKind(),
                                       nullptr);
        properties.show();
        // A child counts as visible only once its window is shown, so the check of the relink
        // button needs this wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&properties));
        ASSERT_TRUE(properties.IsRelinkForm());
        EXPECT_EQ(properties.MessageLabel()->text(), c.sentence);
        EXPECT_TRUE(properties.RelinkButton()->isVisible()) << "offline files are relinked as before";
        // Deleting the row also takes it out of its parent, so the next case starts without it.
        delete row;
    }
}

} // namespace

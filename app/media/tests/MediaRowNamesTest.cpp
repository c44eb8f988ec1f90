// A name typed or pasted into a bin row stops at the longest name a project file keeps, so that
// what the user sees named is what is saved and read back.

#include "MediaTestFixture.h"

#include "WidgetTestSupport.h"

#include <media/AssetTreeWidgets.h>
#include <media/BinFolderTreeWidget.h>

#include <propertytree/InLineEdit.h>

#include <project/XmlHelpers.h>

#include <QTest>

namespace {

using namespace mediatestkit;
using oxel::ui::common::InLineEdit;

class RowNamesTest : public MediaFixture {
protected:
    RowNamesTest() { host.window.resize(420, 300); }
    template <typename Row> Row* Show(Row* row, const QPoint& at) {
        host.Add(row, at);
        row->resize(400, row->height());
        EXPECT_TRUE(kittest::ShowExposed(host.window));
        return row;
    }
    // Pasted over the whole name, then Return.
    static void Paste(AbstractMediaWidget* row, QLineEdit* editor, const QString& text) {
        row->SetRenaming(false);
        editor->selectAll();
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    kittest::BackgroundWindow host{QSize(420, 300)};
};

TEST_F(RowNamesTest, APastedNameStopsAtTheLongestAFileKeeps) {
    const int limit = oxel::project::xml::kMaxNameLength;
    auto* planeRow = Show(new SolidAssetTreeWidget(model, plane, nullptr), QPoint(0, 0));
    auto* folderRow = Show(new BinFolderTreeWidget(model, g, nullptr), QPoint(0, 80));
    struct Case {
        const char* what;
        int pasted;
        int kept;
    } cases[] = {
        {"a long name", limit, limit}, {"a megabyte", 1 << 20, limit}, {"one over", limit + 1, limit}};
    for (const Case& c : cases) {
        Paste(planeRow, planeRow->Parts().nameEditor, QString(c.pasted, u'p'));
        EXPECT_EQ(plane->Name(), std::wstring(std::size_t(c.kept), L'p')) << c.what;
        Paste(folderRow, folderRow->NameEditor(), QString(c.pasted, u'f'));
        EXPECT_EQ(g->Name(), std::wstring(std::size_t(c.kept), L'f')) << c.what;
    }
}

} // namespace

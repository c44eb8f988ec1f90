// The new-preset dialog in a real window: its title and transformation box, the name field's
// rules, the tree of the user's preset folders and what Save hands over; and the whole way from
// the dialog through the save to the new preset's row in the effects panel.

#include "EffectsTestKit.h"

#include <effects/EffectsPanelWidget.h>
#include <effects/EffectsTreeWidget.h>

#include <common/dialogs/PresetDialog.h>
#include <common/dialogs/PresetFolderWidget.h>
#include <common/formats/EffectPresetFiles.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/RoundedLabel.h>
#include <kit/ToolButton.h>
#include <model/LayerMetaTypes.h>

#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/PyrelFactory.h>

#include <project/PropertyKeys.h>
#include <project/PropertyValue.h>

#include <boost/variant/get.hpp>

#include <QDomDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTreeWidgetItemIterator>

namespace {

using namespace effectstestkit;
using ui::common::PresetDialog;

// One emission of SignalFinished, its arguments kept by value in the signal's order, so a test can
// still read them after the dialog has been destroyed.
struct Finished {
    QString folderPath;
    QString presetName;
    QList<QVariant> effects;
    bool encodeLayer = false;
};

class PresetDialogTest : public EffectsFixture {
protected:
    // Leaves the tree something to show and something to hide: Blur and Blur/Soft hold no files,
    // while Looks holds a preset that must not get a row of its own. The base constructor has
    // already set userPresets.
    void SetUp() override {
        QDir().mkpath(QDir(userPresets).filePath(QStringLiteral("Blur/Soft")));
        WriteUserPreset(QStringLiteral("Looks/Warm.lvqr"), k2DVisual);
    }
    // One video and one audio effect, so a preset saved from this list must claim both kinds. Each
    // call creates new instances.
    QList<QVariant> TwoEffects() const {
        return {QVariant::fromValue(project::EffectInstance::Create(blur)),
                QVariant::fromValue(project::EffectInstance::Create(echo))};
    }
    // The variant wraps a LayerPtr instead of an effect instance, and a list like this is what
    // turns the dialog into its 3D form.
    QList<QVariant> SparksLayer() const {
        const project::LayerPtr layer =
            pyrel::PyrelFactory::Create(pyrel::EffectGUID::Sparks3DEffect, project->TextureImageCache());
        return {QVariant::fromValue(layer)};
    }
    // Opened as its owners open it, window-modal over the owner.
    PresetDialog* Open(const QList<QVariant>& effects) {
        owner.resize(200, 100);
        owner.move(40, 40);
        EXPECT_TRUE(kittest::ShowExposed(owner));
        // Owned by its parent and gone by itself once it is finished, so tests that look at it
        // after that hold it in a QPointer.
        auto* dialog = new PresetDialog(effects, &owner);
        // Connected before the dialog opens. With the dialog as context object the connection ends
        // together with it.
        QObject::connect(dialog, &PresetDialog::SignalFinished, dialog,
                         [this](QString folder, QString name, QList<QVariant> list, bool encode) {
                             finished.push_back({folder, name, list, encode});
                         });
        dialog->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return dialog;
    }
    // Finds a row by the category path kept in column 1, where each folder name follows a bar:
    // Blur/Soft on disk is "|Blur|Soft", and the top folder has an empty path.
    QTreeWidgetItem* Folder(PresetDialog& dialog, const char* path) const {
        for (QTreeWidgetItemIterator it(dialog.FolderTree()); *it != nullptr; ++it)
            if ((*it)->data(1, Qt::UserRole).toString() == QLatin1String(path))
                return *it;
        // ADD_FAILURE marks the test failed but does not stop it, so the caller gets null and has
        // to deal with it.
        ADD_FAILURE() << "no folder " << path;
        return nullptr;
    }
    // Clicks the folder's row, as the user picks a folder; its parents must be open.
    void ChooseFolder(PresetDialog& dialog, const char* path) {
        QTreeWidgetItem* item = Folder(dialog, path);
        ASSERT_NE(item, nullptr);
        QWidget* row = dialog.FolderTree()->itemWidget(item, 0);
        // The x position moves on by 7 pixels per click and wraps after ten, so two clicks in a
        // row do not hit the same point: the first lands at 67, the second at 74, the tenth at 60.
        Click(row, QPoint(60 + (++clicks % 10) * 7, 10));
        // An ASSERT in a helper leaves only the helper; the calling test runs on with the failure
        // recorded.
        ASSERT_EQ(dialog.FolderTree()->selectedItems(), QList<QTreeWidgetItem*>{item});
    }
    static void ClickSave(PresetDialog& dialog) {
        Click(dialog.SaveButton(), dialog.SaveButton()->rect().center());
    }

    // Parent of the dialogs, so one that a test leaves open is deleted with the fixture.
    QWidget owner;
    std::vector<Finished> finished;
    int clicks = 0;
};

// The same dialog class serves both kinds of list; the kind of the list's content alone decides
// the title and whether the box exists.
TEST_F(PresetDialogTest, TheTitleAndTheTransformationBoxFollowTheList) {
    QPointer<PresetDialog> plain = Open(TwoEffects());
    EXPECT_FALSE(plain->Is3DPreset());
    EXPECT_EQ(plain->TitleBar()->TitleLabel()->text(), "NEW PRESET");
    EXPECT_EQ(plain->IncludeTransformBox(), nullptr);
    // Cancelling adds nothing to finished, so the single entry counted further down comes from the
    // 3D dialog.
    plain->reject();

    QPointer<PresetDialog> threeD = Open(SparksLayer());
    EXPECT_TRUE(threeD->Is3DPreset());
    EXPECT_EQ(threeD->TitleBar()->TitleLabel()->text(), "NEW 3D PRESET");
    ASSERT_NE(threeD->IncludeTransformBox(), nullptr);
    EXPECT_EQ(threeD->IncludeTransformBox()->text(), "Include layer transformation properties");
    EXPECT_FALSE(threeD->IncludeTransformBox()->isChecked());
    // The box starts unchecked, so this one click is what makes encodeLayer true in the result.
    threeD->IncludeTransformBox()->click();
    ClickSave(*threeD);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].encodeLayer);
    EXPECT_EQ(finished[0].effects.size(), 1);
    // The dialog may be destroyed some time after the click. The QPointer turns null at that
    // moment and can be polled, where a raw pointer would dangle.
    EXPECT_TRUE(kittest::WaitFor([&] { return threeD.isNull(); })) << "the dialog goes when it is done";
}

TEST_F(PresetDialogTest, TheNameMustBeAFileNameAndNotEmpty) {
    QPointer<PresetDialog> dialog = Open(TwoEffects());
    ui::common::LineEdit* name = dialog->NameField();
    EXPECT_EQ(name->text(), "New Preset");
    // The suggested name is selected and the field has the focus, so the user's first keystroke
    // replaces the whole name.
    EXPECT_EQ(name->selectedText(), "New Preset");
    EXPECT_EQ(dialog->focusWidget(), name);
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
    EXPECT_TRUE(dialog->SaveButton()->isDefault());

    name->selectAll();
    // With the whole text selected, one Backspace empties the field. Save goes off and the field
    // shows its alert look; a single letter brings both back.
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());
    EXPECT_EQ(name->DisplayMode(), ui::common::LineEdit::AlertDisplay);
    QTest::keyClicks(name, QStringLiteral("G"));
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
    EXPECT_EQ(name->DisplayMode(), ui::common::LineEdit::NormalDisplay);

    // A refused character is dropped as it is typed: the text stays "G" after each one, with no
    // error state to recover from.
    for (const char* refused : {"/", ":", "*", "?", "\"", "<", ">", "|"}) {
        QTest::keyClicks(name, QString::fromLatin1(refused));
        EXPECT_EQ(name->text(), "G") << refused;
    }
    dialog->reject();
    EXPECT_TRUE(finished.empty()) << "Cancel hands nothing over";
}

TEST_F(PresetDialogTest, TheFolderTreeListsTheUsersFoldersByCategoryPath) {
    QPointer<PresetDialog> dialog = Open(TwoEffects());
    QTreeWidgetItem* top = dialog->TopFolderItem();
    ASSERT_NE(top, nullptr);
    std::vector<std::pair<std::string, std::string>> folders;
    // The iterator visits parents before children and siblings in order, so Soft comes between
    // Blur and Looks. The names shown in column 0 start with a 0, which the expected texts must
    // repeat.
    for (QTreeWidgetItemIterator it(dialog->FolderTree()); *it != nullptr; ++it)
        folders.emplace_back((*it)->text(0).toStdString(),
                             (*it)->data(1, Qt::UserRole).toString().toStdString());
    EXPECT_EQ(folders,
              (std::vector<std::pair<std::string, std::string>>{
                  {"0Presets", ""}, {"0Blur", "|Blur"}, {"0Soft", "|Blur|Soft"}, {"0Looks", "|Looks"}}))
        << "folders only, no preset files";
    // The top folder is selected from the start, which is why Save works without picking a folder
    // first.
    EXPECT_TRUE(top->isExpanded());
    EXPECT_TRUE(top->isSelected());

    QTreeWidgetItem* blur = Folder(*dialog, "|Blur");
    auto* row = qobject_cast<ui::common::PresetFolderWidget*>(dialog->FolderTree()->itemWidget(blur, 0));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->ExpandButton(), nullptr);
    Click(row->ExpandButton(), QPoint(8, 8));
    EXPECT_TRUE(blur->isExpanded());
    EXPECT_TRUE(row->ExpandButton()->isChecked());
    // QPixmap has no comparison of its own, so both sides are turned into images, which compare by
    // content.
    EXPECT_TRUE(row->IconLabel()->pixmap().toImage() == QPixmap(":/Icons/16/folder_open.png").toImage());
    Click(row->ExpandButton(), QPoint(9, 8));
    EXPECT_FALSE(blur->isExpanded());
    EXPECT_TRUE(row->IconLabel()->pixmap().toImage() == QPixmap(":/Icons/16/folder.png").toImage());

    dialog->FolderTree()->clearSelection();
    EXPECT_FALSE(dialog->SaveButton()->isEnabled()) << "no folder, no save";
    // The second click on the expand button closed Blur again. Soft's row has to be visible before
    // it can be clicked.
    blur->setExpanded(true);
    ChooseFolder(*dialog, "|Blur|Soft");
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
    // visualItemRect answers in viewport coordinates, and the grab is of the viewport, so the two
    // match. Five pixels left of the cell lies the indentation, which must keep the plain
    // background even though the row is selected.
    const QRect cell = dialog->FolderTree()->visualItemRect(Folder(*dialog, "|Blur|Soft"));
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*dialog->FolderTree()->viewport()),
                                 QPoint(cell.left() - 5, cell.center().y()), QColor(77, 77, 77), 0,
                                 "folder-indentation"))
        << "only the row draws the selection";
    ClickSave(*dialog);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].folderPath, "|Blur|Soft");
    EXPECT_EQ(finished[0].presetName, "New Preset");
    EXPECT_EQ(finished[0].effects.size(), 2);
    EXPECT_FALSE(finished[0].encodeLayer);

    // A new dialog starts at the top folder again rather than at the folder chosen last, and the
    // top folder's path is empty.
    dialog = Open(TwoEffects());
    ClickSave(*dialog);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[1].folderPath, "") << "the presets folder itself";
}

// Adds the effects panel and the real save behind the dialog, so a test can follow a preset from
// the click on Save to the file and its row.
class SavingThroughTheDialog : public PresetDialogTest {
protected:
    void SetUp() override {
        // The folders and the preset file must exist before the model and panel are built on top
        // of them.
        PresetDialogTest::SetUp();
        model = MakeModel();
        panel = std::make_unique<EffectsPanelWidget>(model);
        panel->resize(320, 700);
        panel->move(420, 40);
        ASSERT_TRUE(kittest::ShowExposed(*panel));
    }
    // What the sequence and composite-shot actions do with the dialog's result.
    void SaveAs(PresetDialog* dialog, bool compositeShotOnly) {
        // Connected after the recorder in Open, and Qt calls slots in connection order, so
        // finished is filled before the save runs. Both run directly inside the emission, so codes
        // can be checked right after ClickSave.
        QObject::connect(
            dialog, &PresetDialog::SignalFinished, &owner,
            [this, compositeShotOnly](QString folder, QString name, QList<QVariant> list, bool encode) {
                codes.push_back(ui::common::SaveFinishedPreset(*document, &owner, folder, name, list, encode,
                                                               compositeShotOnly));
            });
    }

    EffectsModelPtr model;
    std::unique_ptr<EffectsPanelWidget> panel;
    // One result code per finished dialog; comparing the whole vector also proves that the save
    // ran exactly once.
    std::vector<int> codes;
};

TEST_F(SavingThroughTheDialog, ASavedPresetAppearsInTheEffectsPanel) {
    apptest::ScriptedPrompts prompts;
    PresetDialog* dialog = Open(TwoEffects());
    SaveAs(dialog, false);
    dialog->NameField()->selectAll();
    QTest::keyClicks(dialog->NameField(), QStringLiteral("My Look"));
    ChooseFolder(*dialog, "|Looks");
    ClickSave(*dialog);

    ASSERT_EQ(codes, std::vector<int>{ui::common::kPresetOk});
    // A successful save must not ask or tell the user anything.
    EXPECT_TRUE(prompts.asked.empty());
    const QString path = QDir(userPresets).filePath(QStringLiteral("Looks/My Look.lvqr"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument saved;
    ASSERT_TRUE(saved.setContent(&file));
    // Blur gives the visual flag and echo the audio flag; the last one follows the false passed to
    // SaveAs.
    EXPECT_EQ(saved.documentElement().attribute("HasVisualEffects"), "1");
    EXPECT_EQ(saved.documentElement().attribute("HasAudioEffects"), "1");
    EXPECT_EQ(saved.documentElement().attribute("HasCompositeShotOnly"), "0");

    // Nothing here tells the panel to refresh; the row has to appear as a result of the save
    // itself.
    QTreeWidgetItem* row = panel->Tree()->ResourceRow(QStringLiteral("My Look"));
    ASSERT_NE(row, nullptr) << "the browser listed the presets again";
    EXPECT_EQ(row->parent()->text(0), "0Looks");
    EXPECT_EQ(row->parent()->parent(), panel->Tree()->PresetsRow());
    EXPECT_EQ(panel->CountLabel()->text(), "19 items");

    // Loading the file again shows that both effects survive in the order in which the dialog
    // received them.
    QList<project::EffectInstancePtr> loaded;
    EXPECT_EQ(ui::common::LoadEffectsPreset(path, plugins, 7, loaded), ui::common::kPresetOk);
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0]->PluginID(), blur->ID());
    EXPECT_EQ(loaded[1]->PluginID(), echo->ID());
}

TEST_F(SavingThroughTheDialog, A3DPresetKeepsTheTransformationWhenAsked) {
    apptest::ScriptedPrompts prompts;
    const QList<QVariant> sparks = SparksLayer();
    const auto layer = std::static_pointer_cast<project::Effect3DLayer>(sparks[0].value<project::LayerPtr>());
    // The list holds a shared pointer to this layer, so a value set after the list was built still
    // reaches the dialog. It serves as the mark to look for after loading.
    layer->Animation().SetStaticValue(project::keys::kMatAmbient, project::PropertyValue(40.0f));
    PresetDialog* dialog = Open(sparks);
    SaveAs(dialog, true);
    dialog->NameField()->selectAll();
    QTest::keyClicks(dialog->NameField(), QStringLiteral("Bright Sparks"));
    dialog->IncludeTransformBox()->click();
    // No folder was picked, so the file goes straight into the user's presets folder, where it is
    // loaded from below.
    ClickSave(*dialog);
    ASSERT_EQ(codes, std::vector<int>{ui::common::kPresetOk});

    QTreeWidgetItem* row = panel->Tree()->ResourceRow(QStringLiteral("Bright Sparks"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->data(5, Qt::UserRole).toInt(), 5) << "a 3D preset";
    project::Effect3DLayerPtr loaded;
    ASSERT_EQ(ui::common::Load3DEffectPreset(QDir(userPresets).filePath("Bright Sparks.lvqr"),
                                             project->TextureImageCache(), loaded),
              ui::common::kPresetOk);
    // The loaded layer bears the preset's name, and the 40 set above has come through the file.
    EXPECT_EQ(loaded->Name(), L"Bright Sparks");
    EXPECT_FLOAT_EQ(boost::get<float>(loaded->Animation().StaticValue(project::keys::kMatAmbient)), 40.0f);
}

TEST_F(SavingThroughTheDialog, AFolderGoneMeanwhileIsReportedAndNothingIsWritten) {
    apptest::ScriptedPrompts prompts;
    PresetDialog* dialog = Open(TwoEffects());
    SaveAs(dialog, false);
    // Removed on disk while the dialog is open. Its tree still holds the rows read earlier, so the
    // vanished folder can be chosen and the save is what has to notice.
    QDir(QDir(userPresets).filePath(QStringLiteral("Blur"))).removeRecursively();
    dialog->FolderTree()->expandAll();
    ChooseFolder(*dialog, "|Blur|Soft");
    ClickSave(*dialog);

    ASSERT_EQ(codes, std::vector<int>{ui::common::kPresetNoFolder});
    EXPECT_EQ(prompts.Lines(),
              std::vector<std::string>{"warning|" + ui::common::PromptTitle().toStdString() +
                                       "|Unable to retrieve the choosen path, the preset will not be save."});
    EXPECT_FALSE(QDir(QDir(userPresets).filePath(QStringLiteral("Blur"))).exists()) << "no folder was made";
    EXPECT_EQ(panel->Tree()->ResourceRow(QStringLiteral("New Preset")), nullptr);
}

} // namespace

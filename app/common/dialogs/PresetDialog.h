#pragma once
// The floating dialog in which the user names a new effect preset and picks its folder among the
// user's preset folders; for a 3D preset it also asks whether the layer's transformation goes with
// the effect. It writes nothing: Save emits SignalFinished, and its owner saves through
// SaveFinishedPreset.

#include <kit/FloatingWindow.h>
#include <settings/LorvexAppApi.h>

#include <QList>
#include <QVariant>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace oxel::ui::common {

class Button;
class CheckBox;
class LineEdit;
class OxelDocument;

class LORVEX_APP_API PresetDialog : public FloatingWindow {
    Q_OBJECT

public:
    // effects holds oxel::project::EffectInstancePtr values (a 2D preset) or one
    // oxel::project::LayerPtr of a 3D effect layer (a 3D preset); it is never empty.
    PresetDialog(const QList<QVariant>& effects, QWidget* parent);
    ~PresetDialog() override;

    bool Is3DPreset() const;
    LineEdit* NameField() const;
    QTreeWidget* FolderTree() const;
    // Null in a 2D-preset dialog.
    CheckBox* IncludeTransformBox() const;
    Button* SaveButton() const;
    Button* CancelButton() const;
    // The item of the presets folder itself; null when there is none.
    QTreeWidgetItem* TopFolderItem() const;

    void done(int result) override;

signals:
    // folderPath is the chosen folder's category path: empty for the presets folder itself, else "|"
    // before each folder name below it.
    void SignalFinished(QString folderPath, QString presetName, QList<QVariant> effects, bool encodeLayer);

public slots:
    void SlotItemSelectionChanged();
    void SlotItemExpanded(QTreeWidgetItem* item);
    void SlotItemCollapsed(QTreeWidgetItem* item);
    // Save is enabled only with a name and a chosen folder; an empty name marks the field.
    void SlotNameTextChanged(const QString& text);

private:
    void AddFolder(const QString& folder, QString categoryPath, QTreeWidgetItem* parent);
    void UpdateSaveButton();

    struct Private;
    std::unique_ptr<Private> m_d;
};

// What every owner of the dialog does with its result: the 2D or the 3D save by the list's content
// (a 3D preset over the open project's texture cache), the result told to the user with parent as
// the message's parent, then the effects browsers asked to list the presets again. Answers the
// save's result code.
LORVEX_APP_API int SaveFinishedPreset(OxelDocument& document, QWidget* parent, const QString& folderPath,
                                      const QString& presetName, const QList<QVariant>& effects,
                                      bool encodeLayer, bool compositeShotOnly);

} // namespace oxel::ui::common

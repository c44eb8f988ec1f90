#pragma once
// The panes of the options dialog. A pane edits copies of settings in its fields; Reset puts the
// fields back to their built-in defaults without storing anything, and only ApplyChanges stores,
// every field, changed or not. General edits the user's editing options (undo levels, default
// durations, render bit depth, four switches); Cache edits where the media cache lives and how long
// unused cache files are kept, shows its size and empties it.

#include <settings/LorvexAppApi.h>

#include <project/TimelineFormats.h>

#include <QHash>
#include <QString>
#include <QWidget>

namespace oxel::ui::common {

class Button;
class CheckBox;
class ComboBox;
class FrameTimeEdit;
class Label;
class LineEdit;

class AbstractOptionsPane : public QWidget {
    Q_OBJECT

public:
    explicit AbstractOptionsPane(QWidget* parent);
    ~AbstractOptionsPane() override;

    // The tab's title, in capitals.
    virtual const QString& Title() const = 0;
    virtual void ResetOptions() = 0;
    virtual void ApplyChanges() = 0;

protected:
    // The scrolled page that carries the fields, painted in the pane's grey; made and placed here.
    QWidget* MakeContentPage();
    // A number field whose validator lets it be left empty: a line edit reports no finished edit
    // for such a text, so leaving it runs the pane's own end of editing.
    void FinishOnFocusOut(LineEdit* field, void (AbstractOptionsPane::*finished)());
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_content = nullptr;
    QHash<QObject*, void (AbstractOptionsPane::*)()> m_finishers;
};

class GeneralOptionsPane : public AbstractOptionsPane {
    Q_OBJECT

public:
    LORVEX_APP_API GeneralOptionsPane(const QString& title, QWidget* parent);
    ~GeneralOptionsPane() override;

    const QString& Title() const override;
    void ResetOptions() override;
    void ApplyChanges() override;

    LineEdit* UndoLevels() const { return m_undo; }
    LineEdit* SequenceObjectLength() const { return m_imageLength; }
    FrameTimeEdit* CompositionLength() const { return m_compositionLength; }
    FrameTimeEdit* EditorSequenceLength() const { return m_editorLength; }
    ComboBox* BitDepth() const { return m_bitDepth; }
    QList<CheckBox*> Switches() const { return {m_autoSleep, m_layout, m_relative, m_scrubAudio}; }

private slots:
    void SlotUndoLevelsTextChanged(const QString& text);
    void SlotUndoLevelsEditingFinished();
    void SlotSequenceObjectLengthTextChanged(const QString& text);
    void SlotSequenceObjectLengthEditingFinished();
    void SlotCompositionLengthTextChanged(const QString& text);
    void SlotCompositionLengthEditingFinished(oxel::project::FrameNumber frame);
    void SlotEditorSequenceLengthTextChanged(const QString& text);
    void SlotEditorSequenceLengthEditingFinished(oxel::project::FrameNumber frame);

private:
    void Load();

    QString m_title;
    LineEdit* m_undo = nullptr;
    LineEdit* m_imageLength = nullptr;
    FrameTimeEdit* m_compositionLength = nullptr;
    FrameTimeEdit* m_editorLength = nullptr;
    ComboBox* m_bitDepth = nullptr;
    CheckBox* m_autoSleep = nullptr;
    CheckBox* m_layout = nullptr;
    CheckBox* m_relative = nullptr;
    CheckBox* m_scrubAudio = nullptr;
    QHash<int, QString> m_bitDepthNames;
};

class CacheOptionsPane : public AbstractOptionsPane {
    Q_OBJECT

public:
    LORVEX_APP_API CacheOptionsPane(const QString& title, QWidget* parent);
    ~CacheOptionsPane() override;

    const QString& Title() const override;
    void ResetOptions() override;
    void ApplyChanges() override;

    LineEdit* DatabasePath() const { return m_database; }
    LineEdit* FolderPath() const { return m_folder; }
    LineEdit* Days() const { return m_days; }
    Label* SizeLabel() const { return m_size; }
    Button* DatabaseBrowse() const { return m_databaseBrowse; }
    Button* FolderBrowse() const { return m_folderBrowse; }
    Button* ClearButton() const { return m_clear; }

    // The size text of cache files totalling that many bytes ("%L1 MB", "%L1 KB", "%L1 bytes").
    LORVEX_APP_API static QString SizeText(qint64 bytes);

private slots:
    void SlotChooseMediaCacheDatabaseFilename();
    void SlotChooseMediaCacheFolderPath();
    void SlotMediaCacheDaysTextChanged(const QString& text);
    void SlotMediaCacheDaysEditingFinished();
    void SlotClearCache();

private:
    void UpdateSizeText();

    QString m_title;
    LineEdit* m_database = nullptr;
    Button* m_databaseBrowse = nullptr;
    LineEdit* m_folder = nullptr;
    Button* m_folderBrowse = nullptr;
    Label* m_size = nullptr;
    LineEdit* m_days = nullptr;
    Button* m_clear = nullptr;
};

} // namespace oxel::ui::common

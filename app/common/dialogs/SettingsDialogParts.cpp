/*
 * Builds the labels, grids, button bars and validators that settings dialogs are put together
 * from, reads and formats frame rates and file sizes, and looks up the timeline last used. Larger
 * helpers are made of smaller ones: BuildRelinkForm stacks a form grid, a message and a button bar
 * in one column. Text typed in a frame-rate list goes through ReadFrameRateText as it changes and
 * FinishFrameRateEntry at the end. FindCurrentTimeline yields a record whose OwnerID can then
 * serve the Remembered functions as owner.
 */
#include <common/dialogs/SettingsDialogParts.h>

#include <common/dialogs/FeatureTrackingSettingsDialog.h>
#include <kit/Button.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <model/AssetInfo.h>
#include <model/DataType.h>
#include <model/KtIDMetaType.h>
#include <model/LayerSettingsInfo.h>

#include <kit/UiTheme.h>
#include <model/SettingsNames.h>

#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/ProjectMetadata.h>

#include <QCoreApplication>
#include <QDoubleValidator>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLocale>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace oxel::ui::common {

namespace {

const QColor kBarColor(131, 176, 36);

// Numbers use a point as decimal sign whatever the user's system locale, and "1,000" is refused
// rather than read as a thousand.
QLocale NumberLocale() {
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

void RegisterSettingsDialogTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<kcore::KtID>("kcore::KtID");
        qRegisterMetaType<MediaAssetInfo>("common::MediaAssetInfo");
        qRegisterMetaType<ImageAssetInfo>("common::ImageAssetInfo");
        qRegisterMetaType<CompositionAssetInfo>("common::CompositionAssetInfo");
        qRegisterMetaType<SolidAssetInfo>("common::SolidAssetInfo");
        qRegisterMetaType<TextLayerInfo>("common::TextLayerInfo");
        qRegisterMetaType<CameraLayerInfo>("common::CameraLayerInfo");
        qRegisterMetaType<project::TrackingOptions>("project::TrackingOptions");
    });
}

Label* MakeRowLabel(const QString& text, QWidget* parent) {
    auto* label = new Label(text, projectscreen::SectionHeadingFont(), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

Label* MakeValueLabel(const QString& text, QWidget* parent, bool indented) {
    auto* label = new Label(text, projectscreen::SectionHeadingFont(), parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->SetColor(QColor(210, 210, 210), false);
    if (indented)
        label->setStyleSheet(QStringLiteral("margin-left:9px;"));
    return label;
}

QGridLayout* MakeGroupGrid(QWidget* content) {
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(10, 10, 30, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    return grid;
}

QVBoxLayout* MakeContentColumn(QWidget* content) {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// The grid has no parent here, so the caller must add it to a layout, which then owns it, as
// BuildRelinkForm does with addLayout.
QGridLayout* MakeFormGrid(int left, int top, int right, int bottom, int labelWidth) {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(left, top, right, bottom);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(0, labelWidth);
    return grid;
}

Label* AddFormRow(QGridLayout* grid, int row, const QString& text, QWidget* field, int columnSpan,
                  Qt::Alignment fieldAlignment) {
    Label* label = MakeRowLabel(text, field->parentWidget());
    if (field->focusPolicy() != Qt::NoFocus)
        label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1, 1, columnSpan, fieldAlignment);
    return label;
}

QGridLayout* MakeFieldGrid(QWidget* content, int labelWidth, int horizontalSpacing) {
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(horizontalSpacing);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(0, labelWidth);
    grid->setColumnMinimumWidth(1, 10);
    grid->setColumnStretch(3, 1);
    // An item in column 4 holds the 50 pixels open; rows placed by AddFieldRow use columns 0 and
    // 2, so row 2 stays free for a field.
    grid->addItem(new QSpacerItem(50, 1), 2, 4);
    return grid;
}

Label* AddFieldRow(QGridLayout* grid, int row, const QString& text, QWidget* field) {
    Label* label = MakeRowLabel(text, field->parentWidget());
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 2, Qt::AlignLeft);
    return label;
}

void AddInsetGroup(QVBoxLayout* column, QWidget* group) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(0);
    row->addWidget(group);
    column->addLayout(row);
}

// The answer is the inverse of the box: checked gives false, unchecked true. Test has_value first,
// since an optional holding false and an empty one mean different things.
std::optional<bool> OverrideOfFromFileState(int state) {
    if (state == Qt::Checked)
        return false;
    if (state == Qt::Unchecked)
        return true;
    return std::nullopt;
}

// Measures with the font MakeRowLabel uses, so the result fits only labels in that font. An empty
// list gives 0, and LabelColumnWidth then gives 20.
int WidestText(const QStringList& texts) {
    const QFontMetrics metrics(projectscreen::SectionHeadingFont());
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

int LabelColumnWidth(const QStringList& texts) {
    return WidestText(texts) + 20;
}

QWidget* MakeButtonBar(QWidget* parent, QHBoxLayout*& layout, int spacing) {
    auto* bar = new QWidget(parent);
    bar->setAutoFillBackground(true);
    QPalette colors = bar->palette();
    colors.setColor(QPalette::Window, kBarColor);
    colors.setColor(QPalette::Base, kBarColor);
    bar->setPalette(colors);
    layout = new QHBoxLayout(bar);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(spacing);
    return bar;
}

Button* MakeBarButton(const QString& text, bool withArrow, QWidget* parent) {
    const QPixmap picture = withArrow ? QPixmap(QStringLiteral(":/Icons/24/arrow.png")) : QPixmap();
    return new Button(text, picture, Button::Large | Button::BrightText | Button::Green, parent);
}

// name and path come from the caller and are placed in the form. All three returned pointers are
// set in every case; Relink is merely hidden when missing is false.
RelinkFormParts BuildRelinkForm(QWidget* content, LineEdit* name, LineEdit* path, const QString& nameLabel,
                                const QString& pathLabel, bool missing, const QString& reason) {
    RelinkFormParts parts;
    parts.ok = MakeBarButton(QObject::tr("OK"), true, content);
    const QPixmap offline = QPixmap(QStringLiteral(":/Icons/Special/offline_symbol.png"))
                                .scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    parts.relink = new Button(QObject::tr("Relink"), offline,
                              Button::Large | Button::BrightText | Button::Green, content);

    QVBoxLayout* column = MakeContentColumn(content);
    QGridLayout* top = MakeFormGrid(0, 20, 20, 0, 50);
    AddFormRow(top, 0, nameLabel, name);
    AddFormRow(top, 1, pathLabel, path);
    column->addLayout(top);
    column->addSpacing(10);
    // A given reason wins over both stock texts, even when missing is true; without one, missing
    // picks between them.
    parts.message = new Label(!reason.isEmpty() ? reason
                              : missing         ? QObject::tr("The file could not be found at its location.")
                                                : QObject::tr("The file could not be imported."),
                              HeadingFont(16), content);
    parts.message->setWordWrap(true);
    parts.message->setContentsMargins(20, 20, 20, 20);
    column->addWidget(parts.message);
    column->addSpacing(10);
    QHBoxLayout* barRow = nullptr;
    column->addWidget(MakeButtonBar(content, barRow, 10));
    barRow->addStretch();
    barRow->addWidget(parts.relink);
    barRow->addWidget(parts.ok);
    parts.relink->setVisible(missing);
    parts.ok->setDefault(true);
    QWidget::setTabOrder(name, path);
    // Tab order is linked pair by pair from first to last: name, path, Relink, OK when missing,
    // else name, path, OK, so that the hidden Relink is left out.
    QWidget::setTabOrder(path, missing ? static_cast<QWidget*>(parts.relink) : parts.ok);
    if (missing)
        QWidget::setTabOrder(parts.relink, parts.ok);
    return parts;
}

QDoubleValidator* MakeDoubleValidator(double bottom, double top, int decimals, QObject* parent) {
    auto* validator = new QDoubleValidator(bottom, top, decimals, parent);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(NumberLocale());
    return validator;
}

QIntValidator* MakeIntValidator(int bottom, int top, QObject* parent) {
    auto* validator = new QIntValidator(bottom, top, parent);
    validator->setLocale(NumberLocale());
    return validator;
}

QString CleanFrameRateText(const QString& text) {
    QString cleaned = text;
    cleaned.remove(projectscreen::NameTokenRegExp());
    return cleaned;
}

// Typing "25 (PAL)" cleans to "25", which is written back and returned as 25.0. Text that is empty
// after cleaning or is no number returns nothing, marks the list and is left as typed. A number
// outside the usual rates is still returned, with the list marked.
std::optional<double> ReadFrameRateText(ComboBox* list, const QString& text) {
    const QString cleaned = CleanFrameRateText(text);
    if (cleaned.isEmpty()) {
        list->SetDisplayMode(LineEdit::AlertDisplay);
        return std::nullopt;
    }
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    list->SetDisplayMode(LineEdit::NormalDisplay);
    if (!ok) {
        list->SetDisplayMode(LineEdit::AlertDisplay);
        return std::nullopt;
    }
    if (!projectscreen::IsUsualFrameRate(value))
        list->SetDisplayMode(LineEdit::AlertDisplay);
    // Writing back changes the text and so can start this rule again; the second run finds "25"
    // equal to "25" and writes nothing, which ends the chain.
    if (list->currentText() != cleaned)
        list->setEditText(cleaned);
    return value;
}

void FinishFrameRateEntry(ComboBox* list, double lastRate) {
    QString text = CleanFrameRateText(list->currentText());
    bool number = false;
    // Only the success flag counts here; the value is dropped, because snapping works on the text.
    // An emptied list with a lastRate of 25 goes on with "25".
    text.toDouble(&number);
    if (!number)
        text = FrameRateText(lastRate);
    list->setEditText(projectscreen::SnappedFrameRateText(text));
    // Comes after setEditText, since a text-changed handler running ReadFrameRateText may have
    // marked the list for the new text.
    list->SetDisplayMode(LineEdit::NormalDisplay);
}

// Trailing zeros are dropped: 25.0 gives "25" and 24000/1001 gives "23.976". From a million up the
// 'g' format turns to exponent form.
QString FrameRateText(double rate) {
    return QString::number(rate, 'g', 6);
}

QString FormatFileSize(double bytes) {
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    int unit = 0;
    // The limit is 1000 but the step is 1024: 1000 stays "1000.00B", while 1001 becomes 0.9775 and
    // shows as "0.98KB".
    while (bytes > 1000.0) {
        bytes /= 1024.0;
        ++unit;
    }
    QString text = QString::number(bytes, 'f', 2);
    if (unit < 5)
        text += QLatin1String(units[unit]);
    return text;
}

// The Has test must come first here and in the two functions below, because reading a missing
// entry would store one. A stored 0 or false counts as remembered and wins over the default.
int RememberedInt(const project::ProjectMetadata& metadata, const kcore::KtID& owner, std::uint32_t key,
                  int defaultValue) {
    return metadata.HasIntegerValue(owner, key) ? metadata.IntegerValue(owner, key) : defaultValue;
}

float RememberedFloat(const project::ProjectMetadata& metadata, const kcore::KtID& owner, std::uint32_t key,
                      float defaultValue) {
    return metadata.HasFloatValue(owner, key) ? metadata.FloatValue(owner, key) : defaultValue;
}

bool RememberedBool(const project::ProjectMetadata& metadata, const kcore::KtID& owner, std::uint32_t key,
                    bool defaultValue) {
    return metadata.HasBooleanValue(owner, key) ? metadata.BooleanValue(owner, key) : defaultValue;
}

kcore::KtID CurrentTimeline::OwnerID() const {
    if (editor)
        return editor->ID();
    if (composition)
        return composition->ID();
    return kcore::KtID();
}

// The pointer leads into the editor sequence or composite shot and must not be used after that
// object is gone.
const project::AudioVideoSettings* CurrentTimeline::Settings() const {
    if (editor)
        return &editor->Settings();
    if (composition)
        return &composition->Settings();
    return nullptr;
}

// The text depends on the editor pointer, not on kind: a known timeline whose object was not found
// also reads "Match Composite Shot".
void PrepareMatchButton(Button* button, const CurrentTimeline& timeline) {
    button->setVisible(timeline.known);
    button->setText(timeline.editor
                        ? QCoreApplication::translate("SettingsDialogParts", "Match Editor")
                        : QCoreApplication::translate("SettingsDialogParts", "Match Composite Shot"));
}

// known can be true with both pointers null, for instance when the kind is a composite shot but no
// identifier is stored for it; callers must test the pointers, not known, before using them.
CurrentTimeline FindCurrentTimeline(const project::Project& project) {
    CurrentTimeline timeline;
    const project::ProjectMetadata& metadata = project.Metadata();
    // Reading a missing entry would store one: every read is tested first.
    if (!metadata.HasIntegerValue(project.ID(), kCurrentTimelineKindKey))
        return timeline;
    timeline.known = true;
    timeline.kind = metadata.IntegerValue(project.ID(), kCurrentTimelineKindKey);
    if (timeline.kind == DataTypeSequence) {
        timeline.editor = project.Sequence();
    } else if (timeline.kind == DataTypeCompositionAsset &&
               metadata.HasKtIDValue(project.ID(), kCurrentCompositionKey)) {
        const kcore::KtID id = metadata.KtIDValue(project.ID(), kCurrentCompositionKey);
        // The cast gives null for an asset of another type and for a null asset, so composition is
        // set only for a real composition asset.
        timeline.composition =
            std::dynamic_pointer_cast<project::CompositionAsset>(project.Assets().GetByID(id));
    }
    return timeline;
}

} // namespace oxel::ui::common

/*
 * Reads and writes the tracking options in the user settings and lets the user edit them in a
 * window of three groups. The options enter through the constructor, which fills the fields;
 * accepting and rejecting both pass through done, which reads the fields back and emits them on
 * acceptance alone. The error tolerance is a fraction from 0 to 1 in the options and settings but
 * a percentage in the window, so it is converted on the way in and out. The window itself touches
 * no settings: loading and saving are separate functions for its callers.
 */
#include <common/dialogs/FeatureTrackingSettingsDialog.h>

#include <common/dialogs/SettingsDialogParts.h>
#include <kit/ApplicationConstants.h>
#include <kit/Button.h>
#include <kit/ComboBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/PropertyContainerWidget.h>
#include <kit/ToolButton.h>
#include <kit/WidgetResetManager.h>

#include <settings/ApplicationSettings.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QIntValidator>
#include <QVBoxLayout>

#include <cmath>

namespace oxel::ui::common {

namespace {

// The control kind given to the reset managers for all four controls. The tolerance is registered
// in whole percent so that it fits this kind too.
constexpr int kIntegerControl = 1007;

// The context must equal the one in the QT_TRANSLATE_NOOP marks below, because Qt looks a text up
// by context and source string and returns the untranslated text when the pair is unknown. The tr
// calls in this class use another context, the class's own.
QString Translated(const char* text) {
    return QCoreApplication::translate("FeatureTrackingSettingsDialog_Impl", text);
}

// A stored integer within [low, high], else the default.
std::int32_t StoredInt(const char* key, std::int32_t low, std::int32_t high, std::int32_t defaultValue) {
    // The key names are Latin-1 constants, while the settings functions are called with QString.
    const QString group = QString::fromLatin1(kTrackingOptionsGroup);
    const QString name = QString::fromLatin1(key);
    // A key that was never written takes the default here, before any attempt to read a number.
    if (!SettingsContains(group, name))
        return defaultValue;
    bool ok = false;
    const int value = SettingsInt(group, name, &ok);
    // An out-of-range value is replaced by the default, not clamped: 80 stored for a range of 0 to
    // 50 yields the default, not 50. Both bounds are valid values.
    return ok && value >= low && value <= high ? value : defaultValue;
}

// The integer part of the field's number; none when the text is not a number.
std::optional<int> WholePart(const LineEdit* edit) {
    // The text is read as a double so that a fractional entry still counts: "12.7" gives 12. An
    // empty text fails the conversion, and "inf" or "nan", which Qt does convert, are refused by
    // the finite check.
    bool ok = false;
    const double value = edit->text().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return int(std::trunc(value));
}

} // namespace

// Starts from a default-constructed set of options and overwrites a field only with a usable
// stored value, so one bad key does not affect the other three.
project::TrackingOptions LoadTrackingOptions() {
    project::TrackingOptions options;
    const QString group = QString::fromLatin1(kTrackingOptionsGroup);
    const QString tolerance = QString::fromLatin1(kErrorToleranceKey);
    if (SettingsContains(group, tolerance)) {
        bool ok = false;
        const float value = SettingsFloat(group, tolerance, &ok);
        // A stored NaN fails both comparisons and so leaves the default in place. The value is a
        // fraction here: 0.25 stands for 25 percent.
        if (ok && value >= 0.0f && value <= 1.0f)
            options.ErrorTolerance = value;
    }
    // The field's current value, still the built-in default at this point, is passed as the
    // fallback. The upper bounds must follow the window: 50 is also the iterations validator's
    // limit, and 1 and 5 are the highest item codes of the two lists.
    options.Iterations = StoredInt(kIterationsKey, 0, 50, options.Iterations);
    options.TrackImageChannels = StoredInt(kTrackImageChannelsKey, 0, 1, options.TrackImageChannels);
    options.ComparisonMethod = StoredInt(kComparisonMethodKey, 0, 5, options.ComparisonMethod);
    return options;
}

// Writes the values as they come, without a range check; the ranges are applied when
// LoadTrackingOptions reads them. The tolerance is stored as the fraction, not as the percentage
// shown in the window.
void SaveTrackingOptions(const project::TrackingOptions& options) {
    const QString group = QString::fromLatin1(kTrackingOptionsGroup);
    SettingsSetFloat(group, QString::fromLatin1(kErrorToleranceKey), options.ErrorTolerance);
    SettingsSetInt(group, QString::fromLatin1(kIterationsKey), options.Iterations);
    SettingsSetInt(group, QString::fromLatin1(kTrackImageChannelsKey), options.TrackImageChannels);
    SettingsSetInt(group, QString::fromLatin1(kComparisonMethodKey), options.ComparisonMethod);
}

// The widgets are owned by their Qt parents, so these are plain pointers that must not be deleted
// here.
struct FeatureTrackingSettingsDialog::Private {
    LineEdit* tolerance = nullptr;
    LineEdit* iterations = nullptr;
    ComboBox* channels = nullptr;
    ComboBox* comparison = nullptr;
    Button* cancel = nullptr;
    Button* ok = nullptr;
    // Entry i of groups belongs to entry i of managers: 0 is General, 1 Optical Flow, 2 Template
    // Match. The order comes from the addGroup calls in the constructor.
    QList<PropertyContainerWidget*> groups;
    QList<WidgetResetManager*> managers;
};

// Builds the controls first, then registers their reset values, connects them and only then fills
// in the given options.
FeatureTrackingSettingsDialog::FeatureTrackingSettingsDialog(const project::TrackingOptions& options,
                                                             QWidget* parent)
    : FloatingWindow(kSettingsDialogFlags, tr("TRACK & STABILIZE OPTIONS"), parent,
                     FloatingTitleBar::BlueLook, false, false),
      m_d(std::make_unique<Private>()) {
    RegisterSettingsDialogTypes();
    Private& d = *m_d;
    QWidget* content = ContentWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(20);
    auto* groups = new QVBoxLayout;
    groups->setContentsMargins(20, 0, 20, 0);
    groups->setSpacing(20);
    column->addLayout(groups);

    // Makes one titled group with its own reset manager and grid. The manager's signal enables or
    // disables the group's reset button, and a click on that button resets the controls registered
    // with that manager only. Each call appends to both lists, so changing the order of the calls
    // changes the indexes used below and the order of ResetButtons.
    const auto addGroup = [&](const char* title, bool margins, bool stretch) {
        auto* group = new PropertyContainerWidget(Translated(title), 15, 7, content);
        group->ResetButton()->show();
        groups->addWidget(group);
        auto* manager = new WidgetResetManager(this);
        connect(group->ResetButton(), &QPushButton::clicked, manager, &WidgetResetManager::SlotResetAll);
        connect(manager, &WidgetResetManager::SignalEnableReset, group->ResetButton(), &QWidget::setEnabled);
        d.groups.append(group);
        d.managers.append(manager);
        auto* grid = new QGridLayout(group->ContentWidget());
        if (margins)
            grid->setContentsMargins(10, 10, 10, 10);
        grid->setColumnMinimumWidth(0, 125);
        grid->setColumnMinimumWidth(1, 50);
        // The empty third column takes up the spare width, which keeps the labels and the narrow
        // 50 pixel fields together at the left.
        if (stretch)
            grid->setColumnStretch(2, 1);
        return std::pair{group->ContentWidget(), grid};
    };
    const auto row = [](QGridLayout* grid, int at, QWidget* inner, const char* label, QWidget* field) {
        Label* text = MakeRowLabel(Translated(label), inner);
        text->setBuddy(field);
        grid->addWidget(text, at, 0);
        grid->addWidget(field, at, 1, Qt::AlignLeft);
    };

    auto [general, generalGrid] =
        addGroup(QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "General"), true, true);
    d.tolerance = new LineEdit(general);
    d.tolerance->setFixedWidth(50);
    // The validator restricts typing only. Text set by the program, as at the end of this
    // constructor, is not checked against it.
    d.tolerance->setValidator(MakeIntValidator(0, 100, d.tolerance));
    d.tolerance->setToolTip(
        Translated("Tolerance (0-100%).\nThe tracker will stop tracking if the error when "
                   "tracking the most recent frame exceeds this value."));
    row(generalGrid, 0, general,
        QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "Error Tolerance (%):"), d.tolerance);

    auto [flow, flowGrid] =
        addGroup(QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "Optical Flow"), false, true);
    d.iterations = new LineEdit(flow);
    d.iterations->setFixedWidth(50);
    d.iterations->setValidator(MakeIntValidator(0, 50, d.iterations));
    d.iterations->setToolTip(
        Translated("Number of iterations (0 - 50).\nHigher iterations improve quality but "
                   "slow tracking performance."));
    row(flowGrid, 0, flow, QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "Iterations:"),
        d.iterations);

    auto [match, matchGrid] =
        addGroup(QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "Template Match"), true, false);
    d.channels = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable, match);
    d.channels->setFixedWidth(150);
    d.channels->addItem(Translated("Luminance"), 0);
    d.channels->addItem(Translated("RGB"), 1);
    d.channels->setToolTip(Translated("The image pixel channels to track."));
    d.comparison = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable, match);
    d.comparison->setFixedWidth(150);
    // The position in this array is the code that is stored and handed to the tracker options, so
    // the order must stay as it is. A stored 2, for example, selects "Cross Correlation". A
    // further entry would also need a higher upper bound in LoadTrackingOptions.
    const char* const methods[] = {
        QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "Square Difference"),
        QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "Normalized Squared Difference"),
        QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "Cross Correlation"),
        QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "Normalized Cross Correlation "),
        QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "Correlation Coefficient"),
        QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "Normalized Correlation Coefficient")};
    for (int code = 0; code < int(std::size(methods)); ++code)
        d.comparison->addItem(Translated(methods[code]), code);
    d.comparison->setToolTip(Translated("The type of comparison method to use."));
    row(matchGrid, 0, match, QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "Channels:"),
        d.channels);
    row(matchGrid, 1, match, QT_TRANSLATE_NOOP("FeatureTrackingSettingsDialog_Impl", "Comparison Method:"),
        d.comparison);

    // Reset goes back to the built-in defaults, not to the options the window was opened with. The
    // tolerance is given in percent, the unit of its field.
    const project::TrackingOptions defaults;
    d.managers[0]->AddControl(d.tolerance, kIntegerControl, int(defaults.ErrorTolerance * 100), nullptr,
                              nullptr);
    d.managers[1]->AddControl(d.iterations, kIntegerControl, defaults.Iterations, nullptr, nullptr);
    d.managers[2]->AddControl(d.channels, kIntegerControl, defaults.TrackImageChannels, nullptr, nullptr);
    d.managers[2]->AddControl(d.comparison, kIntegerControl, defaults.ComparisonMethod, nullptr, nullptr);

    column->addSpacing(20);
    QHBoxLayout* barRow = nullptr;
    column->addWidget(MakeButtonBar(content, barRow, 0));
    d.cancel = MakeBarButton(tr("Cancel"), false, content);
    d.ok = MakeBarButton(tr("OK"), true, content);
    barRow->addWidget(d.cancel);
    barRow->addStretch();
    barRow->addWidget(d.ok, 0, Qt::AlignRight);
    d.ok->setDefault(true);

    // Both buttons end in done, which tells them apart by the result code.
    connect(d.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(d.ok, &QPushButton::clicked, this, &QDialog::accept);
    // textEdited reports typing but not setText, whereas currentIndexChanged also reports changes
    // made by the program.
    for (LineEdit* edit : {d.tolerance, d.iterations})
        connect(edit, &QLineEdit::textEdited, this, &FeatureTrackingSettingsDialog::SlotFieldChanged);
    for (ComboBox* list : {d.channels, d.comparison})
        connect(list, &QComboBox::currentIndexChanged, this,
                &FeatureTrackingSettingsDialog::SlotFieldChanged);

    // Six significant digits hide the rounding error of the float: 0.29f times 100 is about
    // 28.9999992, which is shown as "29". With more digits, done would cut the number down to 28.
    d.tolerance->setText(QString::number(double(options.ErrorTolerance) * 100.0, 'g', 6));
    d.iterations->setText(QString::number(options.Iterations));
    d.channels->SetValue(options.TrackImageChannels);
    d.comparison->SetValue(options.ComparisonMethod);
    // Setting the line edits' texts above did not trigger the slot, so the initial state of the
    // reset buttons is worked out here, once all four controls have their values.
    SlotFieldChanged();
}

// m_d is released after this body has run, but the child widgets live until the QWidget base
// destructor. A slot that ran in between would reach its fields through a destroyed m_d.
FeatureTrackingSettingsDialog::~FeatureTrackingSettingsDialog() {
    // Hidden while the fields' slots can still run: a focused field reports the end of its editing.
    hide();
}

// Has all three managers check their controls, whichever field changed, so any control's signal
// can be connected here.
void FeatureTrackingSettingsDialog::SlotFieldChanged() {
    for (WidgetResetManager* manager : m_d->managers)
        manager->SlotCheckValues();
}

// Accept and reject both arrive here. The fields are copied into a local value first, so what is
// emitted no longer depends on the widgets.
void FeatureTrackingSettingsDialog::done(int result) {
    Private& d = *m_d;
    // Read before the window closes: a field that loses the focus puts back a refused entry.
    project::TrackingOptions options;
    const std::optional<int> percent = WholePart(d.tolerance);
    // The reverse of the constructor's conversion, in whole percent: "37" becomes 0.37, and "12.5"
    // is cut to 12 and becomes 0.12. A field without a number, such as an emptied one, gives 0.25
    // here and 15 iterations below.
    options.ErrorTolerance = percent ? float(*percent * 0.01) : 0.25f;
    const std::optional<int> iterations = WholePart(d.iterations);
    options.Iterations = iterations ? *iterations : 15;
    // The item data holds the codes given to addItem, so the translated texts play no part in the
    // result.
    options.TrackImageChannels = d.channels->currentData().toInt();
    options.ComparisonMethod = d.comparison->currentData().toInt();
    FloatingWindow::done(result);
    if (result == QDialog::Accepted)
        emit SignalFinished(options);
}

LineEdit* FeatureTrackingSettingsDialog::ToleranceField() const {
    return m_d->tolerance;
}
LineEdit* FeatureTrackingSettingsDialog::IterationsField() const {
    return m_d->iterations;
}
ComboBox* FeatureTrackingSettingsDialog::ChannelsList() const {
    return m_d->channels;
}
ComboBox* FeatureTrackingSettingsDialog::ComparisonList() const {
    return m_d->comparison;
}
// In the order in which the groups were created, since it walks the same list.
QList<ToolButton*> FeatureTrackingSettingsDialog::ResetButtons() const {
    QList<ToolButton*> buttons;
    for (PropertyContainerWidget* group : m_d->groups)
        buttons.append(group->ResetButton());
    return buttons;
}
Button* FeatureTrackingSettingsDialog::OkButton() const {
    return m_d->ok;
}
Button* FeatureTrackingSettingsDialog::CancelButton() const {
    return m_d->cancel;
}

} // namespace oxel::ui::common

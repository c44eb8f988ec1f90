/*
 * Shows and edits one of two lifetime curves of a particle system, colour or alpha, with that
 * curve's settings. The particle system has to be set first; a list selection then picks the curve
 * and fills the widgets. User input leaves the slots as commands, except that scrubbing the loop
 * number writes to the system directly until the scrub ends. Model notices come back through the
 * observer methods, which read the system again. The updating flag keeps the setting slots quiet
 * while code fills their widgets.
 */
#include <composition/LifeTimeColor.h>

#include <composition/KeyFrameCommands.h>
#include <composition/OverlifeListWidget.h>
#include <composition/PropertyDataCommands.h>

#include <kit/CheckBox.h>
#include <kit/ColorGradientWidget.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LabelScrubber.h>
#include <kit/Theme.h>
#include <kit/UiTheme.h>
#include <model/CommandProcessor.h>
#include <model/ParticleMetaTypes.h>
#include <model/ValueMetaTypes.h>

#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace oxel::ui::composition {

namespace {

// These strings are both the keys the list sends and the property names in the system's animation,
// so the two uses must agree.
const std::string kColorKey = "colorOverlife";
const std::string kAlphaKey = "alphaOverlife";

// The model fields behind the four settings of one curve. Slots take the set from CurrentChannel,
// so one slot serves both curves.
struct Channel {
    common::DataField type;
    common::DataField mix;
    common::DataField loops;
    common::DataField useKey;
};

const Channel kColorChannel{common::DataFieldParticleColorType, common::DataFieldParticleColorMix,
                            common::DataFieldParticleColorLoops, common::DataFieldParticleColorUseKey};
const Channel kAlphaChannel{common::DataFieldParticleAlphaType, common::DataFieldParticleAlphaMix,
                            common::DataFieldParticleAlphaLoops, common::DataFieldParticleAlphaUseKey};

constexpr int kColourControl = 1013;
constexpr int kAlphaControl = 1023;

} // namespace

// State shared by the widget, its slots and Ops. The system pointer and the key decide together
// whether there is anything to edit, which is what Ready tests.
struct LifeTimeColor::Private {
    pyrel::ParticleSystemPtr system;
    std::string key;
    OverlifeListWidget* list = nullptr;
    int type = 0;
    bool updating = false;
    bool editing = false;
    QHash<int, QString> labels;
    QHash<int, QString> types;
    QHash<int, QString> mixes;
    common::Label* typeLabel = nullptr;
    common::Label* mixLabel = nullptr;
    common::Label* loopLabel = nullptr;
    common::Label* useKeyLabel = nullptr;
    common::ColorGradientWidget* colour = nullptr;
    common::ColorGradientWidget* alpha = nullptr;
    common::LabelScrubber* loops = nullptr;
    common::ComboBox* typeBox = nullptr;
    common::ComboBox* mixBox = nullptr;
    common::CheckBox* useKey = nullptr;

    bool IsAlpha() const { return key == kAlphaKey; }
    const Channel& CurrentChannel() const { return IsAlpha() ? kAlphaChannel : kColorChannel; }
    // Chosen by key, not by what is on screen; before a key is set this is the colour gradient.
    common::ColorGradientWidget* Visible() const { return IsAlpha() ? alpha : colour; }
    const project::KeyFrameList& Curve() const { return system->Animation().KeyFrames(key.c_str()); }
    QVariant Object() const { return QVariant::fromValue(system); }
    // Alpha is edited as a grey, so the red part alone carries its value. KeyFrameValue applies
    // the same rule; this one serves command arguments, the other new key frames, and the two have
    // to stay in step.
    QVariant StopValue(const QColor& color) const {
        if (IsAlpha())
            return QVariant(float(color.redF()));
        return QVariant::fromValue(common::ToKtColor(color));
    }
    project::PropertyValue KeyFrameValue(const QColor& color) const {
        if (IsAlpha())
            return float(color.redF());
        return common::ToKtColor(color);
    }
    // A float becomes an opaque grey with the fraction cut off: 0.5 gives 127.5 and so level 127.
    // A value that is neither float nor colour gives an invalid QColor.
    QColor StopColor(const project::PropertyValue& value) const {
        if (const float* grey = boost::get<float>(&value)) {
            const int c = int(*grey * 255.0f);
            return QColor(c, c, c, 255);
        }
        if (const auto* colour = boost::get<kcore::KtColorRGBA_32f>(&value))
            return common::ToQColor(*colour);
        return QColor();
    }
    bool Ready() const { return system && (key == kColorKey || key == kAlphaKey); }
};

LifeTimeColor::LifeTimeColor(const kcore::KtID&, OverlifeListWidget* list, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    Private& d = *m_d;
    d.list = list;
    d.labels = {{1000, tr("Type:")},
                {1001, tr("Mix With Appearance:")},
                {1002, tr("Loop Number:")},
                {1003, tr("Key Frame Only:")}};
    d.types = {{0, tr("Off")}, {1, tr("Gradient")}, {2, tr("Random")}};
    d.mixes = {{0, tr("Off")}, {2, tr("First Key Frame")}, {3, tr("Last Key Frame")}};

    const QFont font = HeadingFont(11);
    const QFontMetrics metrics(font);
    // The labels share the width of the longest text, so that the fields beside them start in one
    // column in any translation.
    int labelWidth = 0;
    for (int code = 1000; code <= 1003; ++code)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(d.labels[code]));
    const auto makeLabel = [&](int code) {
        auto* label = new common::Label(d.labels[code], font, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFixedWidth(labelWidth);
        return label;
    };
    d.typeLabel = makeLabel(1000);
    d.mixLabel = makeLabel(1001);
    d.loopLabel = makeLabel(1002);
    d.useKeyLabel = makeLabel(1003);
    // Both gradients have a place in the layout, one above the other; a list selection shows one
    // and hides the other.
    d.colour = new common::ColorGradientWidget(1001, 0, Qt::white, Qt::black, this);
    d.alpha = new common::ColorGradientWidget(1001, 1, Qt::white, Qt::black, this);
    d.loops = new common::LabelScrubber(common::LabelScrubber::UnsignedType, 0, 20, 0, this);
    d.loops->SetLabelFont(font);
    d.loops->setFixedSize(42, 19);
    d.typeBox = new common::ComboBox(1000, 1000, this);
    d.mixBox = new common::ComboBox(1000, 1000, this);
    d.typeBox->SetCompact(true);
    d.mixBox->SetCompact(true);
    // The model code travels as item data because it can differ from the row: mix has no code 1,
    // so its row 1 stands for code 2 and row 2 for code 3.
    for (int code : {0, 1, 2})
        d.typeBox->addItem(d.types[code], code);
    for (int code : {0, 2, 3})
        d.mixBox->addItem(d.mixes[code], code);
    const QFontMetrics boxMetrics(HeadingFont(12));
    int boxWidth = 0;
    for (const QString& text : d.types.values() + d.mixes.values())
        boxWidth = std::max(boxWidth, boxMetrics.horizontalAdvance(text));
    d.typeBox->setFixedWidth(boxWidth + 50);
    d.mixBox->setFixedWidth(boxWidth + 50);
    d.useKey = new common::CheckBox(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto row = [&](std::initializer_list<QWidget*> widgets, bool gap) {
        auto* box = new QHBoxLayout();
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        bool first = true;
        for (QWidget* w : widgets) {
            if (!first && gap)
                box->addSpacing(10);
            box->addWidget(w);
            first = false;
        }
        box->addStretch();
        layout->addLayout(box);
    };
    row({d.typeLabel, d.typeBox}, true);
    layout->addSpacing(10);
    layout->addWidget(d.colour);
    layout->addWidget(d.alpha);
    layout->addSpacing(10);
    row({d.mixLabel, d.mixBox}, true);
    row({d.loopLabel, d.loops}, false);
    row({d.useKeyLabel, d.useKey}, true);
    layout->addStretch(1);

    // Connected after the boxes are filled, because adding the first item to an empty combo box
    // already changes its current index.
    connect(d.typeBox, &QComboBox::currentIndexChanged, this, &LifeTimeColor::SlotTypeChanged);
    connect(d.mixBox, &QComboBox::currentIndexChanged, this, &LifeTimeColor::SlotMixChanged);
    connect(d.loops, &common::LabelScrubber::SignalValueChanged, this, &LifeTimeColor::SlotLoopValueChanged);
    connect(d.loops, &common::LabelScrubber::SignalEditingFinished, this,
            &LifeTimeColor::SlotLoopEditingFinished);
    connect(d.useKey, &QCheckBox::toggled, this, &LifeTimeColor::SlotUseKeyCheckBoxChanged);
    for (common::ColorGradientWidget* gradient : {d.colour, d.alpha}) {
        connect(gradient, &common::ColorGradientWidget::SignalColorChanged, this,
                &LifeTimeColor::SlotColorChanged);
        connect(gradient, &common::ColorGradientWidget::SignalInsertStop, this,
                &LifeTimeColor::SlotInsertStop);
        connect(gradient, &common::ColorGradientWidget::SignalDeleteStop, this,
                &LifeTimeColor::SlotDeleteStop);
        connect(gradient, &common::ColorGradientWidget::SignalMoveStop, this, &LifeTimeColor::SlotMoveStop);
    }
    d.alpha->hide();
}

LifeTimeColor::~LifeTimeColor() = default;

const std::string& LifeTimeColor::CurrentKey() const {
    return m_d->key;
}
common::ColorGradientWidget* LifeTimeColor::ColorGradient() const {
    return m_d->colour;
}
common::ColorGradientWidget* LifeTimeColor::AlphaGradient() const {
    return m_d->alpha;
}
common::ComboBox* LifeTimeColor::TypeBox() const {
    return m_d->typeBox;
}
common::ComboBox* LifeTimeColor::MixBox() const {
    return m_d->mixBox;
}
common::LabelScrubber* LifeTimeColor::LoopField() const {
    return m_d->loops;
}
common::CheckBox* LifeTimeColor::KeyFrameOnlyBox() const {
    return m_d->useKey;
}
common::Label* LifeTimeColor::MixLabel() const {
    return m_d->mixLabel;
}
common::Label* LifeTimeColor::LoopLabel() const {
    return m_d->loopLabel;
}
common::Label* LifeTimeColor::KeyFrameOnlyLabel() const {
    return m_d->useKeyLabel;
}

void LifeTimeColor::SetParticleSystem(const pyrel::ParticleSystemPtr& system) {
    m_d->system = system;
}

// Helpers that work on Private and need the widget for its model. An instance holds references
// only and is made for a single call, so it must not be kept.
struct LifeTimeColor::Ops {
    Private& d;
    LifeTimeColor& c;

    // Type 0 disables both gradients, type 1 shows the mix and loop rows, and type 2 shows the key
    // frame switch instead.
    void UpdateTypeControls(int type) {
        const bool on = type != 0;
        d.colour->setEnabled(on);
        d.alpha->setEnabled(on);
        for (QWidget* w : std::initializer_list<QWidget*>{d.mixLabel, d.mixBox, d.loopLabel, d.loops})
            w->setVisible(type == 1);
        d.useKeyLabel->setVisible(type == 2);
        d.useKey->setVisible(type == 2);
        d.colour->ClearSelection();
    }
    void SetTypeIndex(int type) {
        d.type = type;
        // This can fire SlotTypeChanged. The callers hold the updating flag, so the slot returns
        // early and the dependent controls are updated here instead.
        d.typeBox->setCurrentIndex(d.typeBox->FindData(type));
        UpdateTypeControls(type);
    }
    void SetMixIndex(int mix) { d.mixBox->setCurrentIndex(d.mixBox->FindData(mix)); }

    struct Settings {
        int type = 0;
        int mix = 0;
        unsigned loops = 1;
        bool useKey = false;
    };
    Settings Read() const {
        const pyrel::ColorSettings& s = d.system->Color();
        if (d.key == kColorKey)
            return {s.ColorType, s.ColorMix, s.ColorLoops, s.ColorUseKey};
        if (d.key == kAlphaKey)
            return {s.AlphaType, s.AlphaMix, s.AlphaLoops, s.AlphaUseKey};
        return {};
    }

    void RefreshGradient() {
        // Stops in time order, so that a later key frame at the same stop wins.
        common::ColorGradientValue value;
        // Key frames at 500 and 505 both fall on stop 50, for example; 505 is handled later, so
        // its colour is the one shown.
        const project::KeyFrameList& curve = d.Curve();
        std::vector<int> times = curve.Locations();
        std::sort(times.begin(), times.end());
        for (int time : times)
            value.replace(LifeTimeColor::LifePositionToStop(time), d.StopColor(curve.At(time).Value()));
        d.Visible()->SetValue(QVariant::fromValue(value));
    }

    void UpdateControls() {
        // Filling the widgets can fire their slots, which would push commands for values that were
        // just read. The rollback restores the former flag on every way out.
        QScopedValueRollback<bool> filling(d.updating, true);
        const Settings s = Read();
        SetTypeIndex(s.type);
        SetMixIndex(s.mix);
        d.loops->SetValue(QVariant::fromValue(s.loops));
        d.useKey->setChecked(s.useKey);
        RefreshGradient();
    }

    // Returns true just when the gradient was rebuilt, and the observer methods touch the stop
    // selection only then. It refuses during the page's own edits, for another curve or data type,
    // and for keys that are not on the list's colour page.
    bool RefreshIfCurrent(common::DataType type, const std::string& key) {
        if (d.editing || !d.list || !d.list->ColourPageKeys().contains(key) || key != d.key ||
            type != common::DataTypeParticleSystemLifeTime || !d.Ready())
            return false;
        RefreshGradient();
        return true;
    }

    void PushSetting(common::DataField field, const QVariant& value) {
        common::CommandProcessor::Instance().Push(
            new SetDataCmd(c.Shot(), common::DataTypeParticleSystem, d.system->ID(), field, value));
    }

    // Frees a life position before an insert or a move claims it, and does nothing if no key frame
    // stands there. Going through a command lets undo bring the key frame back.
    void RemoveKeyFrameAt(int life) {
        if (!d.Curve().Exists(life))
            return;
        common::CommandProcessor::Instance().Push(new RemoveKeyFrameCmd(
            c.Shot(), common::DataTypeParticleSystemLifeTime, d.Object(), d.key, d.Curve().At(life)));
    }
};

void LifeTimeColor::SlotListSelectionChanged(std::string propertyKey) {
    Private& d = *m_d;
    // Keys other than the two curves leave the page as it was. Past this check the key is set
    // first, because Visible, Curve and the settings all depend on it.
    if (!Shot() || !d.system || (propertyKey != kColorKey && propertyKey != kAlphaKey))
        return;
    d.key = propertyKey;
    d.colour->setVisible(!d.IsAlpha());
    d.alpha->setVisible(d.IsAlpha());
    Ops ops{d, *this};
    // An empty curve gets one key frame in the middle of the life, white or full alpha. It goes
    // into the animation directly, so opening the page pushes no command.
    if (d.Curve().IsEmpty()) {
        project::KeyFrame first(
            500, d.IsAlpha() ? project::PropertyValue(1.0f)
                             : project::PropertyValue(kcore::KtColorRGBA_32f{1.0f, 1.0f, 1.0f, 1.0f}));
        d.system->Animation().AddKeyFrame(d.key.c_str(), first);
        ops.RefreshGradient();
        d.Visible()->SelectStop(50);
    }
    ops.UpdateControls();
}

void LifeTimeColor::SlotTypeChanged(int index) {
    Private& d = *m_d;
    // The updating flag tells a user's choice from a box being filled by code. A negative index
    // means that no row is current, so there is no code to read.
    if (d.updating || !d.Ready() || !Shot() || index < 0)
        return;
    Ops ops{d, *this};
    d.type = d.typeBox->itemData(index, Qt::UserRole).toInt();
    ops.UpdateTypeControls(d.type);
    ops.PushSetting(d.CurrentChannel().type, d.type);
}

void LifeTimeColor::SlotMixChanged(int index) {
    Private& d = *m_d;
    if (d.updating || !d.Ready() || !Shot() || index < 0)
        return;
    Ops{d, *this}.PushSetting(d.CurrentChannel().mix, d.mixBox->itemData(index, Qt::UserRole).toInt());
}

void LifeTimeColor::SlotUseKeyCheckBoxChanged(bool checked) {
    Private& d = *m_d;
    if (d.updating || !d.Ready() || !Shot())
        return;
    Ops{d, *this}.PushSetting(d.CurrentChannel().useKey, checked);
}

// Runs while the number is being scrubbed: the value goes straight into the system and observers
// are told with the caller's change type, but no command is pushed. SlotLoopEditingFinished
// records the whole scrub as one command.
void LifeTimeColor::SlotLoopValueChanged(int32_t notifyChangedType) {
    Private& d = *m_d;
    if (d.updating || !d.Ready() || !Shot())
        return;
    const unsigned loops = d.loops->Value().toUInt();
    const bool alpha = d.IsAlpha();
    d.system->EditColor(
        [&](pyrel::ColorSettings& colors) { (alpha ? colors.AlphaLoops : colors.ColorLoops) = loops; });
    Shot()->NotifyDataChanged(common::DataTypeParticleSystem, d.system->ID(), d.CurrentChannel().loops,
                              notifyChangedType, QVariant());
}

void LifeTimeColor::SlotLoopEditingFinished() {
    Private& d = *m_d;
    if (d.updating || !d.Ready() || !Shot())
        return;
    // The system already holds the scrubbed value by now, so the command is given the last
    // committed one explicitly as the old value.
    common::CommandProcessor::Instance().Push(new SetDataCmd(Shot(), common::DataTypeParticleSystem,
                                                             d.system->ID(), d.CurrentChannel().loops,
                                                             d.loops->Value(), d.loops->CommittedValue(), 0));
}

void LifeTimeColor::SlotColorChanged(QColor color, int32_t index) {
    Private& d = *m_d;
    if (!d.Ready() || !Shot())
        return;
    const int life = StopToLifePosition(index);
    // A stop drawn from a key frame off the ten-step grid has no key frame to change.
    if (!d.Curve().Exists(life))
        return;
    // Compared with the key frame rather than the gradient, which already shows the new colour.
    const QColor stored = d.StopColor(d.Curve().At(life).Value());
    if (!color.isValid() || color == stored)
        return;
    QScopedValueRollback<bool> editing(d.editing, true);
    common::CommandProcessor::Instance().Push(new SetKeyFrameDataCmd(
        Shot(), d.IsAlpha() ? kAlphaControl : kColourControl, d.key,
        d.list ? d.list->LabelOf(d.key) : QString(), life, common::DataTypeParticleSystemLifeTime, d.Object(),
        common::DataFieldKeyFrameData, d.StopValue(color), d.StopValue(stored)));
}

// A key frame already at this position is replaced: it is removed first, and both commands share a
// transaction. Stop 37, for example, gives life 370.
void LifeTimeColor::SlotInsertStop(int32_t index, QColor color) {
    Private& d = *m_d;
    if (!d.Ready() || !Shot())
        return;
    const int life = StopToLifePosition(index);
    common::ScopedTransaction transaction(tr("Add Key Frame"));
    QScopedValueRollback<bool> editing(d.editing, true);
    Ops ops{d, *this};
    ops.RemoveKeyFrameAt(life);
    project::KeyFrame keyFrame(life, d.KeyFrameValue(color));
    keyFrame.SetType(project::KeyFrame::Linear);
    common::CommandProcessor::Instance().Push(
        new InsertKeyFrameCmd(Shot(), common::DataTypeParticleSystemLifeTime, d.Object(), d.key, keyFrame));
}

void LifeTimeColor::SlotDeleteStop(int32_t index) {
    Private& d = *m_d;
    if (!d.Ready() || !Shot())
        return;
    const int life = StopToLifePosition(index);
    if (!d.Curve().Exists(life))
        return;
    // Copied, so that the command is not handed a reference into the list it changes.
    const project::KeyFrame doomed = d.Curve().At(life);
    common::ScopedTransaction transaction(tr("Remove Key Frame"));
    QScopedValueRollback<bool> editing(d.editing, true);
    common::CommandProcessor::Instance().Push(
        new RemoveKeyFrameCmd(Shot(), common::DataTypeParticleSystemLifeTime, d.Object(), d.key, doomed));
}

void LifeTimeColor::SlotMoveStop(int32_t prevIndex, int32_t newIndex) {
    Private& d = *m_d;
    if (!d.Ready() || !Shot())
        return;
    const int from = StopToLifePosition(prevIndex);
    const int to = StopToLifePosition(newIndex);
    if (from == to || !d.Curve().Exists(from))
        return;
    // Moving stop 20 to 35 takes the key frame at 200 to 350, after removing one that already
    // stands at 350. The copy is taken first because that removal changes the list.
    const project::KeyFrame moved = d.Curve().At(from);
    common::ScopedTransaction transaction(tr("Move Key Frame"));
    QScopedValueRollback<bool> editing(d.editing, true);
    Ops{d, *this}.RemoveKeyFrameAt(to);
    common::CommandProcessor::Instance().Push(new MoveKeyFrameCmd(
        Shot(), common::DataTypeParticleSystemLifeTime, d.Object(), d.key, moved.ID(), to, from));
}

// Type and ID are not looked at; the field alone decides. A field of the curve that is not shown
// matches nothing, and its value is read when that curve is selected.
void LifeTimeColor::OnDataChanged(common::DataType, const kcore::KtID&, common::DataField field) {
    Private& d = *m_d;
    if (!d.Ready())
        return;
    common::ObserverBlocker blocked(*this);
    QScopedValueRollback<bool> filling(d.updating, true);
    Ops ops{d, *this};
    const Ops::Settings s = ops.Read();
    const Channel& channel = d.CurrentChannel();
    if (field == channel.type)
        ops.SetTypeIndex(s.type);
    else if (field == channel.mix)
        ops.SetMixIndex(s.mix);
    else if (field == channel.loops)
        d.loops->SetValue(QVariant::fromValue(s.loops));
    else if (field == channel.useKey)
        d.useKey->setChecked(s.useKey);
}

void LifeTimeColor::OnKeyFrameInserted(common::DataType type, const kcore::KtID&, const std::string& key,
                                       const kcore::KtID& keyFrame) {
    Private& d = *m_d;
    if (!Ops{d, *this}.RefreshIfCurrent(type, key))
        return;
    // The stop is found by the same rounding down that built the gradient, so a key frame at 505
    // selects stop 50.
    if (d.Curve().Exists(keyFrame))
        d.Visible()->SelectStop(LifePositionToStop(d.Curve().GetByID(keyFrame).Time()));
}

void LifeTimeColor::OnPropertyChanged(common::DataType type, const kcore::KtID& id, const std::string& key,
                                      const kcore::KtID& keyFrame, common::DataField) {
    // A changed key frame needs the same rebuild and selection as an inserted one.
    OnKeyFrameInserted(type, id, key, keyFrame);
}

void LifeTimeColor::OnKeyFrameRemoved(common::DataType type, const kcore::KtID&, const std::string& key,
                                      const kcore::KtID&) {
    Private& d = *m_d;
    // The selected stop may be the one that has gone, so the selection is dropped after the
    // rebuild.
    if (Ops{d, *this}.RefreshIfCurrent(type, key))
        d.Visible()->ClearSelection();
}

} // namespace oxel::ui::composition

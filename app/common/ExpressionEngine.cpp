/*
 * Runs property expressions as JavaScript in one long-lived QJSEngine. PrepareContext stores a
 * composition and the property's value under the calling thread's id. The next Evaluate on that
 * thread publishes them as the globals thisComp and thisValue, runs the text under a time limit,
 * and reads thisValue back in the kind of the value it replaces, so an expression answers by
 * assigning thisValue. The natives layer() and property() pass the chosen layer between them in
 * two script globals, so layer() has to run before property(). CheckSyntax compiles the text in an
 * engine of its own and leaves those globals untouched.
 */
#include <common/ExpressionEngine.h>

#include <common/ScriptWatchdog.h>

#include <project/AbstractLayer.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/ProjectSettings.h>
#include <project/PropertyManager.h>

#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QStringList>

#include <boost/variant/apply_visitor.hpp>
#include <boost/variant/static_visitor.hpp>

#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace oxel::ui::common {
namespace {

using project::PropertyValue;

// The file names the script engine reports in stack traces: an error's line is the line of the
// innermost frame of the expression itself, not of the small functions around the natives.
const QString kExpressionFile = QStringLiteral("expression");
const QString kHostFile = QStringLiteral("host");

// Makes the functions each composition gets, and the read-only definition that plain property
// assignment cannot give. Configurable, so that the next composition or layer can redefine them.
const QString kHostScript = QStringLiteral(R"((function(host) {
    return {
        layer: function(binding) {
            return function(index) { return host.layer(binding, this, arguments.length, index); };
        },
        property: function(binding) {
            return function(name) { return host.property(binding, this, arguments.length, name); };
        },
        readOnly: function(object, name, value) {
            Object.defineProperty(object, name,
                                  {value: value, writable: false, enumerable: true, configurable: true});
        }
    };
}))");

QString ErrorText(int line, const QString& message) {
    return QStringLiteral("Line %1\n%2").arg(line).arg(message);
}

// The line of the expression where the error arose: stack frames read
// "function:line:column:file", the file possibly as a URL.
int ErrorLine(const QStringList& stack, const QJSValue& error) {
    // Walks from the innermost frame outwards and takes the first that belongs to the expression.
    // With the frames "f:5:9:host" and "g:7:12:expression" the first is passed over and the answer
    // is 7, the line that called the native.
    for (const QString& frame : stack) {
        const QStringList parts = frame.split(QLatin1Char(':'));
        // A frame with fewer than four parts names no file and cannot be matched.
        if (parts.size() < 4)
            continue;
        // A URL holds colons of its own, so the tail is joined again: "g:7:12:file:expression"
        // splits into five parts, and parts 3 and 4 give back "file:expression", which ends with
        // ":expression".
        const QString file = parts.mid(3).join(QLatin1Char(':'));
        if (file != kExpressionFile && !file.endsWith(QLatin1Char(':') + kExpressionFile))
            continue;
        bool ok = false;
        const int line = parts[1].toInt(&ok);
        if (ok && line > 0)
            return line;
    }
    const QJSValue line = error.property(QStringLiteral("lineNumber"));
    return line.isNumber() && line.toInt() > 0 ? line.toInt() : 1;
}

// A member the script left out reads as 0.
double Member(const QJSValue& object, const char* name) {
    // An object that is really a plain number has none of these members either, so a script that
    // assigns 5 to a point gets 0 for x and y. A member that is present but not numeric, such as
    // "abc", becomes NaN and not 0.
    const QJSValue member = object.property(QLatin1String(name));
    return member.isUndefined() ? 0.0 : member.toNumber();
}

// Turns a property value into its script form: simple kinds become primitives, an identifier
// becomes text, and structured kinds become plain objects with one number per member. FromScript
// reads the same member names back; a name changed on one side alone would silently read as 0.
class ToScript : public boost::static_visitor<QJSValue> {
public:
    explicit ToScript(QJSEngine& engine) : m_engine(engine) {}

    QJSValue operator()(int v) const { return QJSValue(v); }
    QJSValue operator()(unsigned int v) const { return QJSValue(v); }
    QJSValue operator()(unsigned char v) const { return QJSValue(int(v)); }
    QJSValue operator()(float v) const { return QJSValue(double(v)); }
    QJSValue operator()(double v) const { return QJSValue(v); }
    QJSValue operator()(bool v) const { return QJSValue(v); }
    QJSValue operator()(const project::Scale3D& v) const {
        return Object({{"x", v.X}, {"y", v.Y}, {"z", v.Z}});
    }
    QJSValue operator()(const project::Orientation3D& v) const {
        return Object({{"x", v.X}, {"y", v.Y}, {"z", v.Z}});
    }
    QJSValue operator()(const kcore::KtColorRGBA_32f& v) const {
        return Object({{"r", v.R}, {"g", v.G}, {"b", v.B}, {"a", v.A}});
    }
    QJSValue operator()(const kcore::matl::KtPoint2_32f& v) const { return Object({{"x", v.x}, {"y", v.y}}); }
    QJSValue operator()(const kcore::matl::KtVector2_32f& v) const {
        return Object({{"x", v.x}, {"y", v.y}});
    }
    QJSValue operator()(const kcore::matl::KtPoint3_32f& v) const {
        return Object({{"x", v.x}, {"y", v.y}, {"z", v.z}});
    }
    QJSValue operator()(const kcore::matl::KtVector3_32f& v) const {
        return Object({{"x", v.x}, {"y", v.y}, {"z", v.z}});
    }
    QJSValue operator()(const kcore::KtID& v) const {
        return QJSValue(QString::fromStdString(v.ToStdString()));
    }

private:
    QJSValue Object(std::initializer_list<std::pair<const char*, double>> members) const {
        QJSValue object = m_engine.newObject();
        for (const auto& [name, value] : members)
            object.setProperty(QLatin1String(name), value);
        return object;
    }
    QJSEngine& m_engine;
};

// Reads the script's value back in the kind of the value it replaces. Throws std::runtime_error
// for a text that is no identifier.
class FromScript : public boost::static_visitor<PropertyValue> {
public:
    // Keeps a reference, so the script value must outlive the visitor. A temporary is enough
    // within one full expression, which is how Evaluate uses it.
    explicit FromScript(const QJSValue& value) : m_v(value) {}

    // The visited argument selects the overload and its content is ignored. Conversion follows the
    // script language's rules, so 2.9 becomes 2 and NaN becomes 0.
    PropertyValue operator()(int) const { return m_v.toInt(); }
    PropertyValue operator()(unsigned int) const { return m_v.toUInt(); }
    // The value wraps and is not clamped: 300 becomes 44 and -1 becomes 255.
    PropertyValue operator()(unsigned char) const { return static_cast<unsigned char>(m_v.toUInt()); }
    PropertyValue operator()(float) const { return static_cast<float>(m_v.toNumber()); }
    PropertyValue operator()(double) const { return m_v.toNumber(); }
    PropertyValue operator()(bool) const { return m_v.toBool(); }
    // Scale takes its members as doubles, while the other structured kinds go through F, which
    // narrows to float.
    PropertyValue operator()(const project::Scale3D&) const {
        return project::Scale3D{Member(m_v, "x"), Member(m_v, "y"), Member(m_v, "z")};
    }
    PropertyValue operator()(const project::Orientation3D&) const {
        return project::Orientation3D{F("x"), F("y"), F("z")};
    }
    PropertyValue operator()(const kcore::KtColorRGBA_32f&) const {
        return kcore::KtColorRGBA_32f{F("r"), F("g"), F("b"), F("a")};
    }
    PropertyValue operator()(const kcore::matl::KtPoint2_32f&) const {
        return kcore::matl::KtPoint2_32f(F("x"), F("y"));
    }
    PropertyValue operator()(const kcore::matl::KtVector2_32f&) const {
        return kcore::matl::KtVector2_32f(F("x"), F("y"));
    }
    PropertyValue operator()(const kcore::matl::KtPoint3_32f&) const {
        return kcore::matl::KtPoint3_32f(F("x"), F("y"), F("z"));
    }
    PropertyValue operator()(const kcore::matl::KtVector3_32f&) const {
        return kcore::matl::KtVector3_32f(F("x"), F("y"), F("z"));
    }
    PropertyValue operator()(const kcore::KtID&) const { return kcore::KtID(m_v.toString().toStdString()); }

private:
    float F(const char* name) const { return static_cast<float>(Member(m_v, name)); }
    const QJSValue& m_v;
};

// A property value as the number property() hands out; nothing for kinds that are no number.
class AsNumber : public boost::static_visitor<std::optional<double>> {
public:
    std::optional<double> operator()(int v) const { return v; }
    std::optional<double> operator()(unsigned int v) const { return v; }
    std::optional<double> operator()(unsigned char v) const { return v; }
    std::optional<double> operator()(float v) const { return v; }
    std::optional<double> operator()(double v) const { return v; }
    std::optional<double> operator()(bool v) const { return v ? 1.0 : 0.0; }
    // Catches the kinds without an overload of their own above, such as points, colours and
    // identifiers. property() turns the empty result into a TypeError.
    template <typename T> std::optional<double> operator()(const T&) const { return std::nullopt; }
};

} // namespace

namespace expressiondetail {

class ExpressionHost;

// The engine's script side, shared by the engine and the natives.
struct ScriptState {
    // The composition a layer function was made for, held weakly: a script may keep the function
    // in a global beyond the composition's life.
    struct Binding {
        std::weak_ptr<project::CompositionAsset> composition;
        // The two script functions made for this binding's index. They are stored so that a
        // composition seen again gets the same functions back.
        QJSValue layer;
        QJSValue property;
    };
    // What PrepareContext left for the next Evaluate of its thread.
    struct Pending {
        project::CompositionAssetPtr composition;
        PropertyValue value;
        // Set by PrepareContext and cleared by Publish, so one prepared context is published once.
        bool fresh = false;
    };

    // Makes the script's thisComp and thisValue from what this thread prepared, unless that was
    // published already.
    void Publish();
    // Returns the composition's index in bindings and adds an entry at first sight. Entries are
    // not removed, because script functions carry the index and may be called much later.
    int BindingFor(const project::CompositionAssetPtr& composition);
    // Goes through the script helper because QJSValue::setProperty makes a writable member. The
    // object is passed by value, but the copy refers to the same script object. Needs readOnly, so
    // the constructor fetches that helper first.
    void DefineReadOnly(QJSValue object, const QString& name, const QJSValue& value) {
        readOnly.call({object, name, value});
    }
    // A script error raised by a native; the native then returns undefined.
    QJSValue Raise(QJSValue::ErrorType type, const char* text) {
        // throwError only marks the exception; the script sees it once the native returns, so
        // callers return at once.
        engine->throwError(type, QString::fromLatin1(text));
        return QJSValue();
    }

    std::weak_ptr<project::Project> project;
    std::mutex mutex; // one evaluation at a time
    // Separate from mutex, so that PrepareContext does not wait for a running script. Publish
    // takes it while mutex is held; the opposite order would risk a deadlock.
    std::mutex pendingMutex;
    // Keyed by thread, so that threads preparing at the same time do not overwrite each other's
    // context.
    std::unordered_map<std::thread::id, Pending> pending;
    ScriptWatchdog watchdog{ExpressionEngine::TimeLimit};
    // Declared before the script values, which must go first.
    std::unique_ptr<QJSEngine> engine = std::make_unique<QJSEngine>();
    // The state owns the host and the engine just refers to it. Members are destroyed in reverse
    // order, so the script values go first, then the host, then the engine.
    std::unique_ptr<ExpressionHost> host;
    QJSValue makeLayer;
    QJSValue makeProperty;
    QJSValue readOnly;
    std::vector<Binding> bindings;
    // Finds the index by the composition's identifier and not by its address, which changes when
    // the composition is read again.
    std::unordered_map<kcore::KtID, int> bindingOf;
};

// The natives behind thisComp.layer and property. They run inside Evaluate, under the engine's lock.
class ExpressionHost : public QObject {
    Q_OBJECT

public:
    explicit ExpressionHost(ScriptState& d) : m_d(d) {}

    // The binding comes from the enclosing script function, self is the script's "this", and argc
    // is the real argument count, which tells a missing argument from one passed as undefined.
    Q_INVOKABLE QJSValue layer(int binding, QJSValue self, int argc, QJSValue index);
    Q_INVOKABLE QJSValue property(int binding, QJSValue self, int argc, QJSValue name);

private:
    ScriptState& m_d;
};

// Chooses a layer by its zero-based index and returns the composition object itself, now with
// visible and property on it, so that calls can be chained. The choice lives in globals, so
// property() follows the latest layer() call.
QJSValue ExpressionHost::layer(int binding, QJSValue self, int argc, QJSValue index) {
    if (argc != 1)
        return m_d.Raise(QJSValue::SyntaxError, "layer(index)");
    if (!index.isNumber())
        return m_d.Raise(QJSValue::TypeError, "Invalid index for layer()");
    // The locked pointer keeps the composition alive until the native returns.
    const project::CompositionAssetPtr composition = m_d.bindings.at(binding).composition.lock();
    if (!composition)
        return m_d.Raise(QJSValue::TypeError, "layer() composition no longer exists");
    // A negative index wraps and then fails the range check: -1 becomes 4294967295. A fraction is
    // cut, so 1.7 selects layer 1.
    const quint32 position = index.toUInt();
    if (position >= composition->Layers().Count())
        return m_d.Raise(QJSValue::TypeError, "layer() index is out of bounds");
    // A rate of 0 has to be refused here, because the frame length below divides by it.
    const int rate = project::AudioVideoSettings::IntegerFrameRate(composition->Settings().FrameRate());
    if (rate == 0)
        return m_d.Raise(QJSValue::TypeError, "layer() composition has no frame rate");
    const project::LayerPtr& chosen = composition->Layers().At(position);
    // Whole milliseconds, rounded down. At 30 frames per second a frame counts 33, so an indicator
    // at frame 100 and a layer starting at frame 10 give 90 * 33 = 2970. The time is negative
    // while the indicator stands before the layer's start.
    const int frameLength = 1000 / rate;
    const int time = (composition->CurrentTimeIndicator() - chosen->StartFrame()) * frameLength;
    QJSValue global = m_d.engine->globalObject();
    m_d.DefineReadOnly(global, QStringLiteral("currentLayerIndex"), QJSValue(position));
    m_d.DefineReadOnly(global, QStringLiteral("currentLayerTime"), QJSValue(time));
    m_d.DefineReadOnly(self, QStringLiteral("visible"), QJSValue(chosen->IsVisible()));
    // The function is attached here, so a newly published thisComp has no property() until layer()
    // has succeeded.
    self.setProperty(QStringLiteral("property"), m_d.bindings.at(binding).property);
    return self;
}

// Reads a property of the layer chosen last, at the time layer() worked out, and leaves the number
// in the read-only member value of the same object. A script can thus write
// thisComp.layer(0).property(name).value.
QJSValue ExpressionHost::property(int binding, QJSValue self, int argc, QJSValue name) {
    if (argc != 1)
        return m_d.Raise(QJSValue::SyntaxError, "property(name)");
    if (!name.isString())
        return m_d.Raise(QJSValue::TypeError, "Invalid property name for property()");
    const project::CompositionAssetPtr composition = m_d.bindings.at(binding).composition.lock();
    if (!composition)
        return m_d.Raise(QJSValue::TypeError, "layer() composition no longer exists");
    const QJSValue global = m_d.engine->globalObject();
    const quint32 position = global.property(QStringLiteral("currentLayerIndex")).toUInt();
    const int time = global.property(QStringLiteral("currentLayerTime")).toInt();
    // The layers may have changed since layer() chose one.
    if (position >= composition->Layers().Count())
        return m_d.Raise(QJSValue::TypeError, "layer() index is out of bounds");
    const project::PropertyManager& properties = composition->Layers().At(position)->Animation();
    const std::string key = name.toString().toStdString();
    // Asked first, so that an unknown name gets its own message before any value is read.
    if (!properties.HasProperty(key.c_str()))
        return m_d.Raise(QJSValue::TypeError, "property() name not found");
    // Filled inside a try block because a C++ exception must not travel through the script
    // engine's frames. It is passed on as a script TypeError with the same text.
    std::optional<double> number;
    try {
        // Without an engine: the other property's own expression is not evaluated.
        std::shared_ptr<project::AbstractExpressionEngine> none;
        number = boost::apply_visitor(AsNumber(), properties.ValueAtTime(key.c_str(), time, none, nullptr));
    } catch (const std::exception& e) {
        m_d.engine->throwError(QJSValue::TypeError, QString::fromLocal8Bit(e.what()));
        return QJSValue();
    }
    if (!number)
        return m_d.Raise(QJSValue::TypeError, "property() value is not a number");
    // Rounded to float on the way out, so a stored double of 0.1 reads as about 0.100000001.
    m_d.DefineReadOnly(self, QStringLiteral("value"), QJSValue(double(static_cast<float>(*number))));
    return self;
}

void ScriptState::Publish() {
    // The context is moved out under the lock and published after its release, so other threads
    // can prepare while the script objects are built.
    Pending context;
    {
        std::lock_guard lock(pendingMutex);
        const auto found = pending.find(std::this_thread::get_id());
        // Nothing new was prepared on this thread, so the globals stay as the last evaluation left
        // them.
        if (found == pending.end() || !found->second.fresh)
            return;
        context = std::move(found->second);
        // Drops the stored composition and clears fresh; the thread's entry itself stays in the
        // map for reuse.
        found->second = Pending();
    }
    QJSValue global = engine->globalObject();
    // Without a composition an earlier thisComp stays defined and just thisValue is replaced.
    if (context.composition) {
        const int binding = BindingFor(context.composition);
        // A new object each time, so that visible, property and value set by earlier calls do not
        // carry over.
        QJSValue composition = engine->newObject();
        DefineReadOnly(composition, QStringLiteral("layerCount"),
                       QJSValue(static_cast<quint32>(context.composition->Layers().Count())));
        composition.setProperty(QStringLiteral("layer"), bindings[binding].layer);
        DefineReadOnly(global, QStringLiteral("thisComp"), composition);
    }
    // A plain writable property, unlike thisComp, because assigning it is how the script gives its
    // result.
    global.setProperty(QStringLiteral("thisValue"), boost::apply_visitor(ToScript(*engine), context.value));
}

int ScriptState::BindingFor(const project::CompositionAssetPtr& composition) {
    const auto found = bindingOf.find(composition->ID());
    if (found != bindingOf.end()) {
        // The same composition may come back as another object (read again after an undo).
        bindings[found->second].composition = composition;
        return found->second;
    }
    // The index the new entry is about to get: 0 for the first composition, 1 for the second. The
    // functions are made with it before the entry exists, so both must stay in step.
    const int index = static_cast<int>(bindings.size());
    bindings.push_back({composition, makeLayer.call({index}), makeProperty.call({index})});
    bindingOf.emplace(composition->ID(), index);
    return index;
}

} // namespace expressiondetail

struct ExpressionEngine::Private : expressiondetail::ScriptState {};

ExpressionEngine::ExpressionEngine(const std::shared_ptr<project::Project>& project)
    : m_d(std::make_unique<Private>()) {
    m_d->project = project;
    m_d->host = std::make_unique<expressiondetail::ExpressionHost>(*m_d);
    // An object without a parent would otherwise be owned by the script engine, whose garbage
    // collector could delete it while the unique_ptr still holds it.
    QJSEngine::setObjectOwnership(m_d->host.get(), QJSEngine::CppOwnership);
    // Evaluating the host script yields a function; calling that with the wrapped host yields the
    // object holding the three helpers.
    const QJSValue helpers =
        m_d->engine->evaluate(kHostScript, kHostFile).call({m_d->engine->newQObject(m_d->host.get())});
    m_d->makeLayer = helpers.property(QStringLiteral("layer"));
    m_d->makeProperty = helpers.property(QStringLiteral("property"));
    m_d->readOnly = helpers.property(QStringLiteral("readOnly"));

    // Read once, so project.colorBitDepth keeps the depth the project had when the engine was
    // made. A null project counts as 8 bit integer.
    const project::BPC depth = project ? project->Settings().ColorBitDepth() : project::BPC_8BitInteger;
    QJSValue projectObject = m_d->engine->newObject();
    m_d->DefineReadOnly(projectObject, QStringLiteral("colorBitDepth"), QJSValue(static_cast<int>(depth)));
    m_d->DefineReadOnly(m_d->engine->globalObject(), QStringLiteral("project"), projectObject);
}

ExpressionEngine::~ExpressionEngine() = default;

// Must run on the thread that will call Evaluate. A second call before that replaces the first.
void ExpressionEngine::PrepareContext(const std::shared_ptr<project::CompositionAsset>& composition,
                                      const PropertyValue& value) {
    std::lock_guard lock(m_d->pendingMutex);
    m_d->pending[std::this_thread::get_id()] = {composition, value, true};
}

// Wraps the text in a function expression, which makes the engine parse the text without running
// it. The error text is optional and is written on failure alone.
bool ExpressionEngine::CheckSyntax(const std::string& expression, std::wstring* error) {
    const QString source = QString::fromStdString(expression);
    // The line break keeps a closing line comment from swallowing the brace.
    const QString program = QStringLiteral("(function(){") + source + QStringLiteral("\n})");
    // The scratch engine is private to this call, but the watchdog is shared with Evaluate.
    std::lock_guard lock(m_d->mutex);
    // No globals, and gone afterwards: text that breaks out of the function body runs there only.
    QJSEngine scratch;
    QStringList stack;
    QJSValue result;
    bool stopped = false;
    {
        ScriptWatchdog::Scope scope(m_d->watchdog, scratch);
        result = scratch.evaluate(program, kExpressionFile, 1, &stack);
        stopped = scope.Fired();
    }
    // The result must also be callable: text that closes the function early can finish without an
    // error and still leave something other than a function.
    if (!stopped && stack.isEmpty() && result.isCallable())
        return true;
    if (error != nullptr) {
        // An unfinished last line is reported on the line of the closing brace.
        const int lines = static_cast<int>(source.count(QLatin1Char('\n'))) + 1;
        const QJSValue message = result.property(QStringLiteral("message"));
        *error = ErrorText(std::min(ErrorLine(stack, result), lines),
                           message.isString() ? message.toString() : result.toString())
                     .toStdWString();
    }
    return false;
}

// The value's kind on entry decides how the result is read back, and its content is replaced on
// success alone.
bool ExpressionEngine::Evaluate(const std::string& expression, PropertyValue& value, std::wstring* error) {
    // Held until the result has been read, because thisValue is one global shared by the threads
    // that evaluate.
    std::lock_guard lock(m_d->mutex);
    // Runs before the watchdog's scope opens, so publishing does not use up the script's time.
    m_d->Publish();
    QStringList stack;
    QJSValue result;
    bool stopped = false;
    {
        ScriptWatchdog::Scope scope(m_d->watchdog, *m_d->engine);
        result = m_d->engine->evaluate(QString::fromStdString(expression), kExpressionFile, 1, &stack);
        stopped = scope.Fired();
    }
    // An exception leaves its stack trace (a thrown value need not be an Error object); an
    // interruption leaves none.
    if (stopped || !stack.isEmpty()) {
        if (error != nullptr)
            *error = ErrorText(ErrorLine(stack, result), result.toString()).toStdWString();
        return false;
    }
    try {
        // For a float of 1.5 and the script "thisValue = thisValue * 2", the float overload is
        // chosen and 3.0 is stored. The conversion finishes before the assignment, so an
        // identifier that cannot be read leaves the old value in place.
        value = boost::apply_visitor(
            FromScript(m_d->engine->globalObject().property(QStringLiteral("thisValue"))), value);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace oxel::ui::common

#include "ExpressionEngine.moc"

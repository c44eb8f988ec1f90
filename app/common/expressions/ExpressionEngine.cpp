#include <common/expressions/ExpressionEngine.h>

#include <common/expressions/ExpressionSequence.h>
#include <common/expressions/ScriptWatchdog.h>

#include <project/AbstractLayer.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/ProjectSettings.h>
#include <project/PropertyManager.h>

#include <QJSEngine>
#include <QJSManagedValue>
#include <QJSValue>
#include <QObject>
#include <QStringList>

#include <boost/variant/apply_visitor.hpp>
#include <boost/variant/static_visitor.hpp>

#include <cmath>
#include <exception>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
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
// publish gives thisComp (when a composition is given) and thisValue in one call from the host;
// a runner of a compiled expression publishes, runs it and gives back the thisValue it leaves,
// called with plain values only. thisComp is a read-only global whose object is made on the first
// read after a publish, as it would have been made at the publish: most expressions never read it.
const QString kHostScript = QStringLiteral(R"((function(host) {
    var global = this;
    var hasOwn = Object.prototype.hasOwnProperty;
    var layers = [];
    var composition;
    var unmade = false, madeCount, madeLayer;
    function readOnly(object, name, value) {
        Object.defineProperty(object, name, {value: value, writable: false, enumerable: true, configurable: true});
    }
    function thisComp() {
        if (unmade) {
            composition = {};
            readOnly(composition, 'layerCount', madeCount);
            composition.layer = madeLayer;
            unmade = false;
        }
        return composition;
    }
    function publish(given, layerCount, binding, value) {
        if (given) {
            unmade = true;
            madeCount = layerCount;
            madeLayer = layers[binding];
            if (!hasOwn.call(global, 'thisComp'))
                Object.defineProperty(global, 'thisComp', {get: thisComp, enumerable: true, configurable: true});
        }
        global.thisValue = value;
    }
    return {
        publish: publish,
        runner: function(expression, throwSite) {
            return function(fresh, given, layerCount, binding, value) {
                if (fresh)
                    publish(given, layerCount, binding, value);
                expression.call(global, throwSite);
                return global.thisValue;
            };
        },
        layer: function(binding) {
            var layer = function(index) { return host.layer(binding, this, arguments.length, index); };
            layers[binding] = layer;
            return layer;
        },
        property: function(binding) {
            return function(name) { return host.property(binding, this, arguments.length, name); };
        },
        readOnly: readOnly
    };
}))");

QString ErrorText(int line, const QString& message) {
    return QStringLiteral("Line %1\n%2").arg(line).arg(message);
}

// The line of the expression where the error arose: stack frames read
// "function:line:column:file", the file possibly as a URL.
int ErrorLine(const QStringList& stack, const QJSValue& error) {
    for (const QString& frame : stack) {
        const QStringList parts = frame.split(QLatin1Char(':'));
        if (parts.size() < 4)
            continue;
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
    const QJSValue member = object.property(QLatin1String(name));
    return member.isUndefined() ? 0.0 : member.toNumber();
}

// The line a frame of an Error object's stack names, "function@file:line" a frame, when the frame
// is of the expression itself; 0 when none is.
int StackLine(const QJSValue& error) {
    const QJSValue stack = error.property(QStringLiteral("stack"));
    if (!stack.isString())
        return 0;
    for (const QString& frame : stack.toString().split(QLatin1Char('\n'))) {
        const qsizetype at = frame.lastIndexOf(QLatin1Char('@'));
        const qsizetype colon = frame.lastIndexOf(QLatin1Char(':'));
        if (at < 0 || colon < at)
            continue;
        const QString file = frame.mid(at + 1, colon - at - 1);
        if (file != kExpressionFile && !file.endsWith(QLatin1Char(':') + kExpressionFile))
            continue;
        bool ok = false;
        const int line = frame.mid(colon + 1).toInt(&ok);
        if (ok && line > 0)
            return line;
    }
    return 0;
}

// The name of the compiled function's one parameter, through which a throw statement notes its
// line and value: a thrown value that is no Error object carries no line of its own.
const QString kThrowSite = QStringLiteral("expressionThrowSite__");

// An expression text made into the body of a function that behaves as the text did when it was
// run as a whole script: top-level `var` names are declared on the global object beforehand and
// the keyword is blanked out, so that they stay globals; every `throw` notes its line.
struct FunctionBody {
    QString body;
    QStringList globals;
};

// Reads the text as the script parser would, as far as the making of FunctionBody needs:
// comments, strings, templates, regular expressions, brackets and which braces are function
// bodies. Anything it cannot tell for sure, or that means something else in a function body than
// in a script (return, arguments, eval, a function declaration or a destructuring `var` at top
// level, a class, a bracket that closes the function early), gives nothing: such a text is run
// as a whole script each time, as before.
class BodyScanner {
public:
    explicit BodyScanner(const QString& source) : m_s(source) {}

    std::optional<FunctionBody> Scan() {
        // Line breaks other than \n and comments in the old HTML form are beyond this reader.
        if (m_s.contains(kThrowSite) || m_s.contains(QLatin1Char('\r')) || m_s.contains(QChar(0x2028)) ||
            m_s.contains(QChar(0x2029)) || m_s.contains(QLatin1String("<!--")) ||
            m_s.contains(QLatin1String("-->")))
            return std::nullopt;
        FunctionBody result;
        result.body = m_s;
        while (true) {
            if (!Next())
                return std::nullopt;
            if (m_token.kind == Kind::End)
                break;
            if (!Handle(result))
                return std::nullopt;
            m_prevPrev = m_prev;
            m_prev = m_token;
        }
        if (!m_stack.empty())
            return std::nullopt;
        return Finish(result);
    }

private:
    enum class Kind { End, Name, Number, String, Template, Regex, Punct };
    struct Token {
        Kind kind = Kind::End;
        QString text;
        qsizetype start = 0;
        int line = 1;
        bool newlineBefore = false;
    };
    enum class Open { Paren, ControlParen, FunctionParen, Bracket, Block, FunctionBody, Template };

    std::optional<FunctionBody> Finish(FunctionBody& result) {
        // The throw notes go in from the back, so that earlier positions hold.
        for (auto it = m_throws.rbegin(); it != m_throws.rend(); ++it)
            result.body.insert(it->first,
                               QStringLiteral(" %1.line = %2, %1.value =").arg(kThrowSite).arg(it->second));
        return result;
    }

    int FunctionDepth() const {
        int depth = 0;
        for (const Open open : m_stack)
            depth += open == Open::FunctionBody ? 1 : 0;
        return depth;
    }

    static bool EndsExpression(const Token& t) {
        if (t.kind == Kind::Name)
            return !IsOperatorWord(t.text);
        if (t.kind == Kind::Punct)
            return t.text == QLatin1String(")") || t.text == QLatin1String("]") ||
                   t.text == QLatin1String("}") || t.text == QLatin1String("++") ||
                   t.text == QLatin1String("--");
        if (t.kind == Kind::Template)
            return !OpensSubstitution(t);
        return t.kind != Kind::End;
    }
    static bool OpensSubstitution(const Token& t) {
        return t.kind == Kind::Template && t.text.endsWith(QLatin1String("${"));
    }
    static bool IsOperatorWord(const QString& w) {
        static const QStringList words = {"return", "typeof", "instanceof", "in", "of",   "new",   "delete",
                                          "void",   "throw",  "case",       "do", "else", "yield", "await"};
        return words.contains(w);
    }
    static bool IsMember(const Token& before) {
        return before.kind == Kind::Punct &&
               (before.text == QLatin1String(".") || before.text == QLatin1String("?."));
    }
    static bool IsControlWord(const QString& w) {
        return w == QLatin1String("if") || w == QLatin1String("for") || w == QLatin1String("while") ||
               w == QLatin1String("switch") || w == QLatin1String("with") || w == QLatin1String("catch");
    }

    // Whether a slash here starts a regular expression; nothing when it cannot be told.
    std::optional<bool> SlashStartsRegex() const {
        if (m_prev.kind == Kind::End)
            return true;
        if (m_prev.kind == Kind::Punct) {
            if (m_prev.text == QLatin1String("}"))
                return std::nullopt;
            if (m_prev.text == QLatin1String(")"))
                return m_lastClosed == Open::ControlParen;
            return m_prev.text != QLatin1String("]") && m_prev.text != QLatin1String("++") &&
                   m_prev.text != QLatin1String("--");
        }
        if (m_prev.kind == Kind::Name) {
            // Words that are names in some places and operators in others.
            if (m_prev.text == QLatin1String("of") || m_prev.text == QLatin1String("yield") ||
                m_prev.text == QLatin1String("await"))
                return std::nullopt;
            return IsOperatorWord(m_prev.text) && !IsMember(m_prevPrev);
        }
        return OpensSubstitution(m_prev);
    }

    bool Next() {
        bool newline = false;
        const qsizetype n = m_s.size();
        // A template continues after the brace that closes its substitution.
        if (m_resumeTemplate) {
            m_resumeTemplate = false;
            return TemplateRest(m_i, false);
        }
        while (m_i < n) {
            const QChar c = m_s[m_i];
            if (c == QLatin1Char('\n')) {
                newline = true;
                ++m_line;
                ++m_i;
            } else if (c.isSpace()) {
                ++m_i;
            } else if (c == QLatin1Char('/') && m_i + 1 < n && m_s[m_i + 1] == QLatin1Char('/')) {
                while (m_i < n && m_s[m_i] != QLatin1Char('\n'))
                    ++m_i;
            } else if (c == QLatin1Char('/') && m_i + 1 < n && m_s[m_i + 1] == QLatin1Char('*')) {
                const qsizetype close = m_s.indexOf(QLatin1String("*/"), m_i + 2);
                if (close < 0)
                    return false;
                const int lines = int(QStringView(m_s).mid(m_i, close - m_i).count(QLatin1Char('\n')));
                newline = newline || lines > 0;
                m_line += lines;
                m_i = close + 2;
            } else {
                break;
            }
        }
        m_token = Token();
        m_token.start = m_i;
        m_token.line = m_line;
        m_token.newlineBefore = newline;
        if (m_i >= n)
            return true;
        const QChar c = m_s[m_i];
        const qsizetype start = m_i;
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
            while (m_i < n && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == QLatin1Char('_') ||
                               m_s[m_i] == QLatin1Char('$')))
                ++m_i;
            m_token.kind = Kind::Name;
        } else if (c.isDigit() || (c == QLatin1Char('.') && m_i + 1 < n && m_s[m_i + 1].isDigit())) {
            const bool hex =
                c == QLatin1Char('0') && m_i + 1 < n && m_s[m_i + 1].toLower() == QLatin1Char('x');
            while (m_i < n) {
                const QChar d = m_s[m_i];
                const bool exponentSign = !hex && (d == QLatin1Char('+') || d == QLatin1Char('-')) &&
                                          m_s[m_i - 1].toLower() == QLatin1Char('e');
                if (!d.isLetterOrNumber() && d != QLatin1Char('.') && d != QLatin1Char('_') && !exponentSign)
                    break;
                ++m_i;
            }
            m_token.kind = Kind::Number;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++m_i;
            while (m_i < n && m_s[m_i] != c) {
                if (m_s[m_i] == QLatin1Char('\n'))
                    return false;
                if (m_s[m_i] == QLatin1Char('\\')) {
                    ++m_i;
                    if (m_i < n && m_s[m_i] == QLatin1Char('\n'))
                        ++m_line;
                }
                ++m_i;
            }
            if (m_i >= n)
                return false;
            ++m_i;
            m_token.kind = Kind::String;
        } else if (c == QLatin1Char('`')) {
            return TemplateRest(m_i + 1, true);
        } else if (c == QLatin1Char('/')) {
            const std::optional<bool> regex = SlashStartsRegex();
            if (!regex)
                return false;
            if (*regex) {
                ++m_i;
                bool inClass = false;
                while (m_i < n && (inClass || m_s[m_i] != QLatin1Char('/'))) {
                    if (m_s[m_i] == QLatin1Char('\n'))
                        return false;
                    if (m_s[m_i] == QLatin1Char('\\'))
                        ++m_i;
                    else if (m_s[m_i] == QLatin1Char('['))
                        inClass = true;
                    else if (m_s[m_i] == QLatin1Char(']'))
                        inClass = false;
                    ++m_i;
                }
                if (m_i >= n)
                    return false;
                ++m_i;
                while (m_i < n && m_s[m_i].isLetter())
                    ++m_i;
                m_token.kind = Kind::Regex;
            } else {
                ++m_i;
                m_token.kind = Kind::Punct;
            }
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('#')) {
            // Escaped names and private names are beyond this reader.
            return false;
        } else {
            static const QStringList pairs = {"=>", "++", "--", "?."};
            m_token.kind = Kind::Punct;
            ++m_i;
            if (m_i < n) {
                const QString two = m_s.mid(start, 2);
                if (pairs.contains(two))
                    ++m_i;
            }
        }
        m_token.text = m_s.mid(start, m_i - start);
        return true;
    }

    // The rest of a template from `from`, as far as its end or its next substitution.
    bool TemplateRest(qsizetype from, bool head) {
        const qsizetype n = m_s.size();
        const qsizetype start = head ? from - 1 : from;
        m_token = Token();
        m_token.start = start;
        m_token.line = m_line;
        m_i = from;
        while (m_i < n) {
            const QChar c = m_s[m_i];
            if (c == QLatin1Char('\\')) {
                m_i += 2;
                continue;
            }
            if (c == QLatin1Char('\n'))
                ++m_line;
            if (c == QLatin1Char('`')) {
                ++m_i;
                m_token.kind = Kind::Template;
                m_token.text = m_s.mid(start, m_i - start);
                return true;
            }
            if (c == QLatin1Char('$') && m_i + 1 < n && m_s[m_i + 1] == QLatin1Char('{')) {
                m_i += 2;
                m_token.kind = Kind::Template;
                m_token.text = m_s.mid(start, m_i - start);
                return true;
            }
            ++m_i;
        }
        return false;
    }

    bool Handle(FunctionBody& result) {
        const Token& t = m_token;
        const bool top = FunctionDepth() == 0;
        if (m_pendingThrow) {
            // A throw before a line break is an error as it is: the note must not mend it.
            if (!t.newlineBefore)
                m_throws.push_back({m_throwEnd, m_throwLine});
            m_pendingThrow = false;
        }
        if (m_declaring && !Declarator(result))
            return false;
        if (OpensSubstitution(t)) {
            m_stack.push_back(Open::Template);
            return true;
        }
        if (t.kind == Kind::Name) {
            const QString& w = t.text;
            const bool member = IsMember(m_prev);
            if (member && w == QLatin1String("target") && m_prevPrev.kind == Kind::Name &&
                m_prevPrev.text == QLatin1String("new"))
                return false;
            if (member)
                return true;
            if (w == QLatin1String("class") || w == QLatin1String("eval") || w == QLatin1String("arguments"))
                return false;
            if (top && w == QLatin1String("return"))
                return false;
            if (w == QLatin1String("function")) {
                if (top && !InExpression())
                    return false;
                m_function = true;
            } else if (w == QLatin1String("throw")) {
                m_pendingThrow = true;
                m_throwLine = t.line;
                m_throwEnd = t.start + t.text.size();
            } else if (top && w == QLatin1String("var")) {
                if (!StartsStatement())
                    return false;
                result.body.replace(t.start, 3, QStringLiteral("   "));
                m_declaring = true;
                m_expectName = true;
                m_declareDepth = m_stack.size();
            }
            return true;
        }
        if (t.kind != Kind::Punct)
            return true;
        const QString& p = t.text;
        if (p == QLatin1String("(")) {
            Open kind = Open::Paren;
            if (m_function)
                kind = Open::FunctionParen;
            else if (m_prev.kind == Kind::Name && IsControlWord(m_prev.text) && !IsMember(m_prevPrev))
                kind = Open::ControlParen;
            m_function = false;
            m_stack.push_back(kind);
        } else if (p == QLatin1String("[")) {
            m_stack.push_back(Open::Bracket);
        } else if (p == QLatin1String("{")) {
            Open kind = Open::Block;
            if (m_prev.kind == Kind::Punct && m_prev.text == QLatin1String("=>")) {
                kind = Open::FunctionBody;
            } else if (m_prev.kind == Kind::Punct && m_prev.text == QLatin1String(")")) {
                if (m_lastClosed == Open::FunctionParen)
                    kind = Open::FunctionBody;
                else if (m_lastClosed == Open::Paren) {
                    // A method, unless a line break makes it a call before a block.
                    if (t.newlineBefore)
                        return false;
                    kind = Open::FunctionBody;
                }
            }
            m_stack.push_back(kind);
        } else if (p == QLatin1String(")") || p == QLatin1String("]") || p == QLatin1String("}")) {
            if (m_stack.empty())
                return false;
            const Open open = m_stack.back();
            const bool paren =
                open == Open::Paren || open == Open::ControlParen || open == Open::FunctionParen;
            const bool fits = (p == QLatin1String(")") && paren) ||
                              (p == QLatin1String("]") && open == Open::Bracket) ||
                              (p == QLatin1String("}") &&
                               (open == Open::Block || open == Open::FunctionBody || open == Open::Template));
            if (!fits)
                return false;
            m_stack.pop_back();
            m_lastClosed = open;
            m_resumeTemplate = open == Open::Template;
        }
        return true;
    }

    // Whether a keyword here begins a statement, so that blanking it leaves a statement.
    bool StartsStatement() const {
        if (m_prev.kind == Kind::End || (m_token.newlineBefore && EndsExpression(m_prev)))
            return true;
        if (m_prev.kind == Kind::Name)
            return m_prev.text == QLatin1String("else") || m_prev.text == QLatin1String("do");
        if (m_prev.kind != Kind::Punct)
            return false;
        const QString& p = m_prev.text;
        return p == QLatin1String(";") || p == QLatin1String("{") || p == QLatin1String("}") ||
               (p == QLatin1String("(") && m_prevPrev.kind == Kind::Name &&
                m_prevPrev.text == QLatin1String("for")) ||
               (p == QLatin1String(")") && m_lastClosed == Open::ControlParen);
    }

    // Whether a `function` here is an expression: after an operator or an opening bracket only.
    bool InExpression() const {
        if (m_prev.kind == Kind::Name)
            return m_prev.text == QLatin1String("typeof") || m_prev.text == QLatin1String("void") ||
                   m_prev.text == QLatin1String("new") || m_prev.text == QLatin1String("delete") ||
                   m_prev.text == QLatin1String("in") || m_prev.text == QLatin1String("instanceof");
        if (OpensSubstitution(m_prev))
            return true;
        if (m_prev.kind != Kind::Punct)
            return false;
        static const QStringList operators = {"=", "(", "[", ",", "?", "!", "+", "-", "*",
                                              "%", "&", "|", "^", "~", "<", ">", "=>"};
        return operators.contains(m_prev.text);
    }

    // Follows a `var` statement's list of names at its own bracket depth.
    bool Declarator(FunctionBody& result) {
        const Token& t = m_token;
        if (m_stack.size() < m_declareDepth) {
            m_declaring = false;
            return true;
        }
        if (m_stack.size() > m_declareDepth)
            return true;
        if (m_expectName) {
            if (t.kind != Kind::Name)
                return false; // a destructuring pattern
            result.globals.append(t.text);
            m_expectName = false;
            m_afterName = true;
            return true;
        }
        const bool punct = t.kind == Kind::Punct;
        if (m_afterName) {
            m_afterName = false;
            // A name without a value: only what ends the declaration may follow, or the blanked
            // keyword would join the name to the next line.
            if (!(punct && t.text == QLatin1String("="))) {
                if (punct && t.text == QLatin1String(",")) {
                    m_expectName = true;
                    return true;
                }
                const bool ends = (punct && (t.text == QLatin1String(";") || t.text == QLatin1String("}"))) ||
                                  (t.kind == Kind::Name &&
                                   (t.text == QLatin1String("in") || t.text == QLatin1String("of"))) ||
                                  (t.newlineBefore && t.kind == Kind::Name && !IsOperatorWord(t.text)) ||
                                  t.kind == Kind::End;
                if (!ends)
                    return false;
                m_declaring = false;
                return true;
            }
            return true;
        }
        if (punct && t.text == QLatin1String(",")) {
            m_expectName = true;
            return true;
        }
        if (punct && (t.text == QLatin1String(";") || t.text == QLatin1String("}") ||
                      t.text == QLatin1String(")") || t.text == QLatin1String("]"))) {
            m_declaring = false;
            return true;
        }
        if (t.newlineBefore && EndsExpression(m_prev) &&
            ((t.kind == Kind::Name && !IsOperatorWord(t.text)) || t.kind == Kind::Number ||
             t.kind == Kind::String ||
             (punct && (t.text == QLatin1String("{") || t.text == QLatin1String("++") ||
                        t.text == QLatin1String("--"))))) {
            m_declaring = false;
            return true;
        }
        return true;
    }

    const QString& m_s;
    qsizetype m_i = 0;
    int m_line = 1;
    Token m_token;
    Token m_prev;
    Token m_prevPrev;
    std::vector<Open> m_stack;
    Open m_lastClosed = Open::Block;
    bool m_resumeTemplate = false;
    bool m_function = false;
    bool m_pendingThrow = false;
    int m_throwLine = 0;
    qsizetype m_throwEnd = 0;
    std::vector<std::pair<qsizetype, int>> m_throws;
    bool m_declaring = false;
    bool m_expectName = false;
    bool m_afterName = false;
    std::size_t m_declareDepth = 0;
};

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
    explicit FromScript(const QJSValue& value) : m_v(value) {}

    PropertyValue operator()(int) const { return m_v.toInt(); }
    PropertyValue operator()(unsigned int) const { return m_v.toUInt(); }
    PropertyValue operator()(unsigned char) const { return static_cast<unsigned char>(m_v.toUInt()); }
    PropertyValue operator()(float) const { return static_cast<float>(m_v.toNumber()); }
    PropertyValue operator()(double) const { return m_v.toNumber(); }
    PropertyValue operator()(bool) const { return m_v.toBool(); }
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
        QJSValue property;
    };
    // What PrepareContext left for the next Evaluate of its thread.
    struct Pending {
        project::CompositionAssetPtr composition;
        PropertyValue value;
        bool fresh = false;
    };

    // What this thread prepared, as the arguments of a runner: whether there is something to
    // publish (not when that was published already), then the arguments of publish.
    void TakeContext(QJSValueList& arguments);
    int BindingFor(const project::CompositionAssetPtr& composition);
    void DefineReadOnly(QJSValue object, const QString& name, const QJSValue& value) {
        readOnly.call({object, name, value});
    }
    // A script error raised by a native; the native then returns undefined.
    QJSValue Raise(QJSValue::ErrorType type, const char* text) {
        engine->throwError(type, QString::fromLatin1(text));
        return QJSValue();
    }

    // Remembers a text a limit stopped, once for every engine, and counts the stop.
    void NoteStopped(const std::string& expression, ScriptWatchdog::Stop stop);
    // Makes the script engine and what the host gives every script (again, after Restart).
    void Start();
    // Drops the engine with everything a script made in it, and starts a fresh one: compiled texts
    // and layer functions are made again as they are asked for.
    void Restart();

    std::weak_ptr<project::Project> project;
    project::BPC colorBitDepth = project::BPC_8BitInteger; // as the engine was made
    std::mutex mutex;                                      // one evaluation at a time
    std::mutex pendingMutex;
    std::unordered_map<std::thread::id, Pending> pending;
    ScriptWatchdog watchdog{ExpressionEngine::TimeLimit, ExpressionEngine::MemoryLimit};
    // Declared before the script values, which must go first.
    std::unique_ptr<QJSEngine> engine;
    std::unique_ptr<ExpressionHost> host;
    QJSValue makeLayer;
    QJSValue makeProperty;
    QJSValue readOnly;
    QJSValue publish;
    QJSValue runner;
    QJSValueList callArguments; // kept, so that a call makes no list
    std::vector<Binding> bindings;
    std::unordered_map<kcore::KtID, int> bindingOf;

    // A text compiled once; without a function it is run as a whole script each time.
    struct Compiled {
        std::optional<QJSManagedValue> run;
        std::list<std::string>::iterator use;
    };
    // Compiles a text not seen lately, forgetting the one unused longest when there are many.
    const Compiled& CompiledFor(const std::string& expression);
    // The texts by their last use, the latest first.
    std::list<std::string> uses;
    std::unordered_map<std::string, Compiled> compiled;
    QJSValue throwSite;
    std::size_t stops = 0; // runs the watchdog stopped
};

// Texts the watchdog stopped, in any engine of the program: each would stop again after as long,
// so none runs twice, neither in the engine that stopped it nor in the engines of the copies the
// render lanes make afresh. Not bounded: every entry cost a whole time limit to make.
class StoppedTexts {
public:
    static StoppedTexts& Instance() {
        static StoppedTexts texts;
        return texts;
    }
    // Tells the notice of a text met for the first time, on the calling thread.
    void Add(const std::string& expression, ExpressionEngine::StopReason reason) {
        std::function<void(const std::string&, ExpressionEngine::StopReason)> notice;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_texts.insert(expression).second)
                return;
            notice = m_notice;
        }
        if (notice)
            notice(expression, reason);
    }
    void SetNotice(std::function<void(const std::string&, ExpressionEngine::StopReason)> notice) {
        const std::lock_guard lock(m_mutex);
        m_notice = std::move(notice);
    }
    bool Has(const std::string& expression) const {
        const std::lock_guard lock(m_mutex);
        return m_texts.count(expression) != 0;
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_set<std::string> m_texts;
    std::function<void(const std::string&, ExpressionEngine::StopReason)> m_notice;
};

void ScriptState::NoteStopped(const std::string& expression, ScriptWatchdog::Stop stop) {
    StoppedTexts::Instance().Add(expression, stop == ScriptWatchdog::Stop::Memory
                                                 ? ExpressionEngine::StopReason::MemoryLimit
                                                 : ExpressionEngine::StopReason::TimeLimit);
    ++stops;
}

// The natives behind thisComp.layer and property. They run inside Evaluate, under the engine's lock.
class ExpressionHost : public QObject {
    Q_OBJECT

public:
    explicit ExpressionHost(ScriptState& d) : m_d(d) {}

    Q_INVOKABLE QJSValue layer(int binding, QJSValue self, int argc, QJSValue index);
    Q_INVOKABLE QJSValue property(int binding, QJSValue self, int argc, QJSValue name);

private:
    ScriptState& m_d;
};

QJSValue ExpressionHost::layer(int binding, QJSValue self, int argc, QJSValue index) {
    if (argc != 1)
        return m_d.Raise(QJSValue::SyntaxError, "layer(index)");
    if (!index.isNumber())
        return m_d.Raise(QJSValue::TypeError, "Invalid index for layer()");
    const project::CompositionAssetPtr composition = m_d.bindings.at(binding).composition.lock();
    if (!composition)
        return m_d.Raise(QJSValue::TypeError, "layer() composition no longer exists");
    const quint32 position = index.toUInt();
    if (position >= composition->Layers().Count())
        return m_d.Raise(QJSValue::TypeError, "layer() index is out of bounds");
    const int rate = project::AudioVideoSettings::IntegerFrameRate(composition->Settings().FrameRate());
    if (rate == 0)
        return m_d.Raise(QJSValue::TypeError, "layer() composition has no frame rate");
    const project::LayerPtr& chosen = composition->Layers().At(position);
    const int frameLength = 1000 / rate;
    const int time = (composition->CurrentTimeIndicator() - chosen->StartFrame()) * frameLength;
    QJSValue global = m_d.engine->globalObject();
    m_d.DefineReadOnly(global, QStringLiteral("currentLayerIndex"), QJSValue(position));
    m_d.DefineReadOnly(global, QStringLiteral("currentLayerTime"), QJSValue(time));
    m_d.DefineReadOnly(self, QStringLiteral("visible"), QJSValue(chosen->IsVisible()));
    self.setProperty(QStringLiteral("property"), m_d.bindings.at(binding).property);
    return self;
}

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
    if (!properties.HasProperty(key.c_str()))
        return m_d.Raise(QJSValue::TypeError, "property() name not found");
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
    m_d.DefineReadOnly(self, QStringLiteral("value"), QJSValue(double(static_cast<float>(*number))));
    return self;
}

void ScriptState::Start() {
    engine = std::make_unique<QJSEngine>();
    host = std::make_unique<ExpressionHost>(*this);
    QJSEngine::setObjectOwnership(host.get(), QJSEngine::CppOwnership);
    const QJSValue helpers = engine->evaluate(kHostScript, kHostFile).call({engine->newQObject(host.get())});
    makeLayer = helpers.property(QStringLiteral("layer"));
    makeProperty = helpers.property(QStringLiteral("property"));
    readOnly = helpers.property(QStringLiteral("readOnly"));
    publish = helpers.property(QStringLiteral("publish"));
    runner = helpers.property(QStringLiteral("runner"));

    QJSValue projectObject = engine->newObject();
    DefineReadOnly(projectObject, QStringLiteral("colorBitDepth"), QJSValue(static_cast<int>(colorBitDepth)));
    DefineReadOnly(engine->globalObject(), QStringLiteral("project"), projectObject);
    throwSite = engine->newObject();
}

void ScriptState::Restart() {
    // Every value of the old engine goes before the engine does.
    callArguments.clear();
    bindings.clear();
    bindingOf.clear();
    compiled.clear();
    uses.clear();
    makeLayer = makeProperty = readOnly = publish = runner = throwSite = QJSValue();
    engine.reset();
    host.reset();
    Start();
}

void ScriptState::TakeContext(QJSValueList& arguments) {
    Pending context;
    {
        std::lock_guard lock(pendingMutex);
        const auto found = pending.find(std::this_thread::get_id());
        if (found != pending.end() && found->second.fresh) {
            context = std::move(found->second);
            found->second = Pending();
        }
    }
    arguments.resize(5);
    arguments[0] = QJSValue(context.fresh);
    arguments[1] = QJSValue(bool(context.composition));
    arguments[2] = context.composition ? QJSValue(static_cast<quint32>(context.composition->Layers().Count()))
                                       : QJSValue();
    arguments[3] = context.composition ? QJSValue(BindingFor(context.composition)) : QJSValue();
    arguments[4] = context.fresh ? boost::apply_visitor(ToScript(*engine), context.value) : QJSValue();
}

const ScriptState::Compiled& ScriptState::CompiledFor(const std::string& expression) {
    const auto found = compiled.find(expression);
    if (found != compiled.end()) {
        if (found->second.use != uses.begin())
            uses.splice(uses.begin(), uses, found->second.use);
        return found->second;
    }
    if (compiled.size() >= ExpressionEngine::CompiledTextLimit) {
        compiled.erase(uses.back());
        uses.pop_back();
    }
    Compiled entry;
    const QString source = QString::fromStdString(expression);
    if (std::optional<FunctionBody> body = BodyScanner(source).Scan()) {
        // The line break keeps a closing line comment from swallowing the brace.
        const QString program =
            QStringLiteral("(function(%1){").arg(kThrowSite) + body->body + QStringLiteral("\n})");
        QStringList stack;
        const QJSValue function = engine->evaluate(program, kExpressionFile, 1, &stack);
        // A text that does not compile so keeps the error the whole script gives.
        if (stack.isEmpty() && function.isCallable()) {
            bool declared = true;
            if (!body->globals.isEmpty()) {
                // As a script's own top-level `var` does, before it runs: a name already there
                // keeps its value.
                QStringList declaration;
                engine->evaluate(QStringLiteral("var ") + body->globals.join(QStringLiteral(", ")), kHostFile,
                                 1, &declaration);
                declared = declaration.isEmpty();
            }
            if (declared)
                entry.run.emplace(runner.call({function, throwSite}), engine.get());
        }
    }
    uses.push_front(expression);
    entry.use = uses.begin();
    return compiled.emplace(expression, std::move(entry)).first->second;
}

int ScriptState::BindingFor(const project::CompositionAssetPtr& composition) {
    const auto found = bindingOf.find(composition->ID());
    if (found != bindingOf.end()) {
        // The same composition may come back as another object (read again after an undo).
        bindings[found->second].composition = composition;
        return found->second;
    }
    const int index = static_cast<int>(bindings.size());
    // The script keeps the layer function by the binding's number.
    makeLayer.call({index});
    bindings.push_back({composition, makeProperty.call({index})});
    bindingOf.emplace(composition->ID(), index);
    return index;
}

// The line of the expression a value thrown out of a compiled text came from.
int ThrownLine(const QJSValue& thrown, const QJSValue& throwSite) {
    // An Error object keeps the stack of where it was made, as the whole script's trace does.
    if (thrown.isError()) {
        const int line = StackLine(thrown);
        if (line > 0)
            return line;
        const QJSValue number = thrown.property(QStringLiteral("lineNumber"));
        return number.isNumber() && number.toInt() > 0 ? number.toInt() : 1;
    }
    // Any other value is known by the note its throw statement left.
    const QJSValue noted = throwSite.property(QStringLiteral("value"));
    const bool same =
        noted.strictlyEquals(thrown) || (noted.isNumber() && thrown.isNumber() &&
                                         std::isnan(noted.toNumber()) && std::isnan(thrown.toNumber()));
    const int line = same ? throwSite.property(QStringLiteral("line")).toInt() : 0;
    return line > 0 ? line : 1;
}

} // namespace expressiondetail

struct ExpressionEngine::Private : expressiondetail::ScriptState {};

ExpressionEngine::ExpressionEngine(const std::shared_ptr<project::Project>& project)
    : m_d(std::make_unique<Private>()) {
    m_d->project = project;
    m_d->colorBitDepth = project ? project->Settings().ColorBitDepth() : project::BPC_8BitInteger;
    m_d->Start();
}

ExpressionEngine::~ExpressionEngine() = default;

void ExpressionEngine::PrepareContext(const std::shared_ptr<project::CompositionAsset>& composition,
                                      const PropertyValue& value) {
    if (const ExpressionSequence::Frame* frame = ExpressionSequence::Frame::Current();
        frame != nullptr && &frame->Engine() != this) {
        frame->Engine().PrepareContext(composition, value);
        return;
    }
    std::lock_guard lock(m_d->pendingMutex);
    m_d->pending[std::this_thread::get_id()] = {composition, value, true};
}

bool ExpressionEngine::CheckSyntax(const std::string& expression, std::wstring* error) {
    const QString source = QString::fromStdString(expression);
    // The line break keeps a closing line comment from swallowing the brace.
    const QString program = QStringLiteral("(function(){") + source + QStringLiteral("\n})");
    std::lock_guard lock(m_d->mutex);
    // No globals, and gone afterwards: text that breaks out of the function body runs there only.
    QJSEngine scratch;
    QStringList stack;
    QJSValue result;
    bool stopped = false;
    {
        ScriptWatchdog::Scope scope(m_d->watchdog, scratch);
        result = scratch.evaluate(program, kExpressionFile, 1, &stack);
        stopped = scope.Fired() != ScriptWatchdog::Stop::None;
    }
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

bool ExpressionEngine::Evaluate(const std::string& expression, PropertyValue& value, std::wstring* error) {
    if (ExpressionSequence::Frame* frame = ExpressionSequence::Frame::Current();
        frame != nullptr && &frame->Engine() != this)
        return frame->TakeTurn().Evaluate(expression, value, error);
    std::lock_guard lock(m_d->mutex);
    QJSValueList& arguments = m_d->callArguments;
    m_d->TakeContext(arguments);
    if (expressiondetail::StoppedTexts::Instance().Has(expression)) {
        if (error != nullptr)
            *error = ErrorText(1, QStringLiteral("Error: Interrupted")).toStdWString();
        return false;
    }
    const expressiondetail::ScriptState::Compiled& compiled = m_d->CompiledFor(expression);
    QJSEngine& engine = *m_d->engine;
    QJSValue result;
    ScriptWatchdog::Stop stopped = ScriptWatchdog::Stop::None;
    if (compiled.run) {
        {
            ScriptWatchdog::Scope scope(m_d->watchdog, engine);
            result = compiled.run->call(arguments);
            stopped = scope.Fired();
        }
        if (stopped != ScriptWatchdog::Stop::None) {
            if (error != nullptr)
                *error = ErrorText(1, QStringLiteral("Error: Interrupted")).toStdWString();
        } else if (engine.hasError()) {
            const QJSValue thrown = engine.catchError();
            if (error != nullptr)
                *error = ErrorText(expressiondetail::ThrownLine(thrown, m_d->throwSite), thrown.toString())
                             .toStdWString();
            return false;
        }
    } else {
        if (arguments[0].toBool())
            m_d->publish.call(arguments.mid(1));
        QStringList stack;
        {
            ScriptWatchdog::Scope scope(m_d->watchdog, engine);
            result = engine.evaluate(QString::fromStdString(expression), kExpressionFile, 1, &stack);
            stopped = scope.Fired();
        }
        // An exception leaves its stack trace (a thrown value need not be an Error object); an
        // interruption leaves none.
        if (stopped != ScriptWatchdog::Stop::None || !stack.isEmpty()) {
            if (error != nullptr)
                *error = ErrorText(ErrorLine(stack, result), result.toString()).toStdWString();
            if (stopped == ScriptWatchdog::Stop::None)
                return false;
        } else {
            result = engine.globalObject().property(QStringLiteral("thisValue"));
        }
    }
    if (stopped != ScriptWatchdog::Stop::None) {
        m_d->NoteStopped(expression, stopped);
        // What the script made stays reachable from the globals it set (a runaway's gigabytes):
        // only a fresh engine gives it back.
        result = QJSValue();
        m_d->Restart();
        return false;
    }
    try {
        value = boost::apply_visitor(FromScript(result), value);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool ExpressionEngine::IsCompiled(const std::string& expression) const {
    std::lock_guard lock(m_d->mutex);
    const auto found = m_d->compiled.find(expression);
    return found != m_d->compiled.end() && found->second.run.has_value();
}

std::size_t ExpressionEngine::CompiledTextCount() const {
    std::lock_guard lock(m_d->mutex);
    return m_d->compiled.size();
}

void ExpressionEngine::SetStopNotice(
    std::function<void(const std::string& expression, StopReason reason)> notice) {
    expressiondetail::StoppedTexts::Instance().SetNotice(std::move(notice));
}

bool ExpressionEngine::IsStopped(const std::string& expression) const {
    return expressiondetail::StoppedTexts::Instance().Has(expression);
}

std::size_t ExpressionEngine::StopCount() const {
    std::lock_guard lock(m_d->mutex);
    return m_d->stops;
}

} // namespace oxel::ui::common

#include "ExpressionEngine.moc"

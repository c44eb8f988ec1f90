// The statement patterns of the camera-track scenes. They are written for Qt 4's regular
// expressions, whose bracket expressions swap a reversed range ("[0-9.e-+]" holds '+' to 'e')
// where Perl-style engines refuse the whole pattern; Core5Compat's QRegExp keeps that reading, so
// the patterns stay as they were written. This file alone sees QRegExp.

#include <tracking/CameraTrackingFactory.h>

#include <QRegExp>
#include <QStringList>

#include <cmath>
#include <limits>

namespace oxel::ui::common::CameraTrackingFactory {

namespace {

QRegExp Pattern(const char* text) {
    return QRegExp(QString::fromLatin1(text), Qt::CaseSensitive, QRegExp::RegExp);
}

const char* const kNodeTypeNames[] = {"transform",   "camera",      "locator",   "animCurveTL",
                                      "animCurveTA", "animCurveTU", "imagePlane"};

// Whether a number read from a scene is one a scene can mean: the layers keep single-precision
// values, so a value a float cannot hold (1e308, inf, NaN) is as damaged as an unreadable one.
bool SceneValue(double value) {
    return std::isfinite(value) && std::abs(value) <= double(std::numeric_limits<float>::max());
}

// Two or three numbers of a typed statement; false unless every one reads as a scene value.
bool ReadNumbers(const QRegExp& match, int count, double* into) {
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        into[i] = match.cap(2 + i).toDouble(&ok);
        if (!ok || !SceneValue(into[i]))
            return false;
    }
    return true;
}

} // namespace

NodeType NodeTypeOf(const QString& statement) {
    QRegExp match = Pattern("createNode\\s[|\"]*([\\w]*)[|\"]*");
    if (match.indexIn(statement) < 0)
        return UnsupportedNode;
    const QString name = match.cap(1);
    for (int i = 0; i < int(std::size(kNodeTypeNames)); ++i)
        if (name == QLatin1String(kNodeTypeNames[i]))
            return static_cast<NodeType>(TransformNode + i);
    return UnsupportedNode;
}

Flags ParseFlags(const QString& statement) {
    Flags flags;
    QRegExp match = Pattern("[-{1}]([a-z]+)\\s[|\"]*([\\w+]+)[|\"]*");
    int from = 0;
    for (;;) {
        const int at = match.indexIn(statement, from);
        if (at < 0)
            break;
        if (match.capturedTexts().size() == 3)
            flags.append({match.cap(1), match.cap(2)});
        // An empty match cannot happen (a flag has a name), but the search must always move on.
        from = at + std::max(match.matchedLength(), 1);
    }
    return flags;
}

Connection ParseConnectAttr(const QString& statement) {
    QRegExp match = Pattern("connectAttr [|\"]*([\\w.\\[\\]:]+)[|\"]*\\s[|\"]*([\\w.\\[\\]:]+)[|\"]*");
    if (match.indexIn(statement) < 0)
        return Connection();
    return Connection{match.cap(1), match.cap(2)};
}

Attribute ParseSetAttr(const QString& text) {
    Attribute attribute;
    QRegExp typed = Pattern("-type\\s[|\"]*([a-z0-9]+)[|\"]*");
    if (typed.indexIn(text) >= 0) {
        const QString type = typed.cap(1);
        if (type == QLatin1String("string")) {
            attribute.kind = TextAttribute;
            QRegExp value = Pattern("[|\"]*[.]([a-z]+)[|\"]*\\s-type\\s[|\"]*string[|\"]*\\s[|(]*\\s*[|\"]*"
                                    "([ a-zA-Z0-9_:/\\\\.-%]+)[|\"]*\\s*[|)]*");
            if (value.indexIn(text) >= 0) {
                attribute.key = value.cap(1);
                attribute.value = value.cap(2);
            }
            return attribute;
        }
        if (type == QLatin1String("double2")) {
            attribute.kind = Double2Attribute;
            QRegExp value =
                Pattern("[|\"]*[.]([a-z]+)[|\"]*\\s-type\\s[|\"]*double2[|\"]*\\s[|\"]*([-]*[0-9.e-+]*)"
                        "[|\"]*\\s[|\"]*([-]*[0-9.e-+]*)[|\"]*");
            double numbers[2];
            if (value.indexIn(text) >= 0 && ReadNumbers(value, 2, numbers)) {
                attribute.key = value.cap(1);
                attribute.value = QVariant::fromValue(kcore::matl::KtVector2_64f(numbers[0], numbers[1]));
            }
            return attribute;
        }
        if (type == QLatin1String("double3")) {
            attribute.kind = Double3Attribute;
            QRegExp value =
                Pattern("[|\"]*[.]([a-z]+)[|\"]*\\s-type\\s[|\"]*double3[|\"]*\\s[|\"]*([-]*[0-9.e-+]*)"
                        "[|\"]*\\s[|\"]*([-]*[0-9.e-+]*)[|\"]*\\s[|\"]*([-]*[0-9.e-+]*)[|\"]*");
            double numbers[3];
            if (value.indexIn(text) >= 0 && ReadNumbers(value, 3, numbers)) {
                attribute.key = value.cap(1);
                attribute.value =
                    QVariant::fromValue(kcore::matl::KtVector3_64f(numbers[0], numbers[1], numbers[2]));
            }
            return attribute;
        }
        // Any other type reads as an untyped statement.
    }

    QRegExp keyList = Pattern("[|\"]*.ktv\\[[[0-9]+:[0-9]+\\][|\"]*");
    const int at = keyList.indexIn(text);
    if (at >= 0) {
        attribute.kind = KeyListAttribute;
        attribute.key = QStringLiteral("ktv");
        QString tokens = text.mid(at + keyList.matchedLength());
        // The keys end with their own statement: a node's later statements are not keys.
        const int end = tokens.indexOf(QLatin1Char(';'));
        if (end >= 0)
            tokens.truncate(end);
        const QStringList parts = tokens.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        FramesToValues keys;
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            bool ok = false;
            int frame = parts.at(i).toInt(&ok);
            if (!ok)
                frame = 0;
            double value = parts.at(i + 1).toDouble(&ok);
            if (!ok || !SceneValue(value))
                value = 0.0;
            keys.insert(frame, value);
        }
        attribute.value = QVariant::fromValue(keys);
        return attribute;
    }

    QRegExp untyped = Pattern("[|\"]*[.]([a-z]+)[|\"]*\\s([a-z0-9.]+)");
    if (untyped.indexIn(text) >= 0) {
        attribute.kind = TextAttribute;
        attribute.key = untyped.cap(1);
        attribute.value = untyped.cap(2);
    }
    return attribute;
}

} // namespace oxel::ui::common::CameraTrackingFactory

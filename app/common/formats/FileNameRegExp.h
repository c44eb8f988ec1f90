#pragma once
// The one rule for names that become file names (workspaces, composition templates, the dialogs
// that name files): any text without "/", ":", "*", "?", '"', "<", ">" or "|". The backslash is
// allowed: in the pattern it escapes the colon.

#include <QRegularExpression>
#include <QString>

namespace oxel::ui::common {

inline QString FileNameRegExpPattern() {
    return QStringLiteral("[^/\\:*?\"<>|]*");
}

inline QRegularExpression FileNameRegExp() {
    return QRegularExpression(FileNameRegExpPattern());
}

} // namespace oxel::ui::common

/*
 * Gives screens their defaults: a fresh identifier, permission to leave, nothing done on
 * activation or loading, and empty text to save, so a subclass overrides just what it needs.
 */
#include <screens/AbstractScreen.h>

namespace oxel::ui {

QString ScreenTypeName(int screenType) {
    switch (screenType) {
    case common::ScreenTypeHome:
        return QStringLiteral("home");
    case common::ScreenTypeProject:
        return QStringLiteral("project");
    case common::ScreenTypeEffects:
        return QStringLiteral("effects");
    case common::ScreenTypeExport:
        return QStringLiteral("export");
    case common::ScreenTypeHelp:
        return QStringLiteral("help");
    default:
        return QString();
    }
}

// The identifier is generated for this object alone and cannot change later, so it must not be
// stored to recognise a screen in another run.
AbstractScreen::AbstractScreen(QWidget* parent) : QWidget(parent), m_screenId(kcore::KtID::Generate()) {}

AbstractScreen::~AbstractScreen() = default;

const kcore::KtID& AbstractScreen::ScreenId() const {
    return m_screenId;
}

void AbstractScreen::Activated() {}

bool AbstractScreen::CanLeave() {
    return true;
}

void AbstractScreen::LoadXml(const QString&) {}

QString AbstractScreen::SaveXml() {
    return QString();
}

} // namespace oxel::ui

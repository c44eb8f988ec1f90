/*
 * Stores the window state shared by the screens and chooses which layout text is loaded. The
 * setters only store; observers hear of a change when someone calls NotifyWindow. A text that came
 * with the project takes precedence over the stored setting, and that over the default layout.
 */
#include <docking/WindowSystemModel.h>

#include <settings/ApplicationSettings.h>

#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QFile>

namespace oxel::ui {

const kcore::KtID& WindowSystemNotificationId() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const kcore::KtID id(std::string("ACD3882D-8579-4244-AAD4-AE1AEB8FF88A"));
    return id;
}

struct WindowSystemModel::Private {
    int currentScreen = 0;
    QString openCompositeShots;
    QString effectsScreen;
    QString exportScreen;
};

WindowSystemModel::WindowSystemModel() : m_d(std::make_unique<Private>()) {}

WindowSystemModel::~WindowSystemModel() = default;

WindowSystemModelPtr WindowSystemModel::Create() {
    // The class derives from enable_shared_from_this, which works only for objects owned by a
    // shared_ptr, as made here.
    return std::make_shared<WindowSystemModel>();
}

int WindowSystemModel::CurrentScreen() const {
    return m_d->currentScreen;
}

void WindowSystemModel::SetCurrentScreen(int screen) {
    m_d->currentScreen = screen;
}

void WindowSystemModel::SetOpenCompositeShotsText(const QString& text) {
    m_d->openCompositeShots = text;
}

void WindowSystemModel::SetEffectsScreenText(const QString& text) {
    m_d->effectsScreen = text;
}

QString WindowSystemModel::OpenCompositeShotsText() const {
    return m_d->openCompositeShots;
}

QString WindowSystemModel::EffectsScreenText() const {
    return m_d->effectsScreen;
}

void WindowSystemModel::SetExportScreenText(const QString& text) {
    m_d->exportScreen = text;
}

QString WindowSystemModel::OpenCompositeShotsXml() const {
    return m_d->effectsScreen.isEmpty() ? m_d->openCompositeShots : QString();
}

QString WindowSystemModel::EffectsLayoutXml() const {
    if (!m_d->effectsScreen.isEmpty())
        return m_d->effectsScreen;
    const QString group = QStringLiteral("MainWindow");
    const QString key = QStringLiteral("EditEffectsLayout");
    if (SettingsContains(group, key)) {
        const QString stored = SettingsString(group, key);
        // A stored but empty setting counts as none and falls through to the default.
        if (!stored.isEmpty())
            return stored;
    }
    return DefaultLayoutXml();
}

QString WindowSystemModel::ExportScreenXml() const {
    return m_d->exportScreen;
}

QString WindowSystemModel::DefaultLayoutXml() {
    // Relative on purpose: a layout file beside where the program was started replaces the
    // built-in default.
    for (const QString& path :
         {QStringLiteral("customScreenXml.xml"), QStringLiteral(":/Data/XML/DefaultScreenLayout.xml")}) {
        QDomDocument document(QStringLiteral("screenXml"));
        QFile file(path);
        // A file that cannot be opened or parsed sends the loop on to the next path. The result is
        // the parsed document written out again with an indent of 1, so its spacing can differ
        // from the file's.
        if (file.open(QIODevice::ReadOnly) && project::xml::ParseDocument(document, file.readAll()))
            return document.toString(1);
    }
    return QString();
}

// Only the field varies: FieldShowCurrentScreen, for example, goes out as type 2200, field 1301,
// mode 1 and an empty value.
void WindowSystemModel::NotifyWindow(WindowSystemField field) {
    NotifyDataChanged(static_cast<common::DataType>(DataTypeWindow), WindowSystemNotificationId(),
                      static_cast<common::DataField>(field), 1, QVariant());
}

} // namespace oxel::ui

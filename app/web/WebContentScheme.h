#pragma once
// Content that a page script hands to a pane is served from memory under a scheme of the program's
// own. Its documents have an origin of their own, which can read no local file, and are not held
// to the 2 MB limit of the engine's data addresses.

#include <QByteArray>
#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace oxel::ui::common {

// "lorvex-content". The scheme is registered with the engine as the program loads, before any
// engine object exists.
QByteArray WebContentScheme();

class WebContentSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    // The profile's handler, installed (as the profile's child) at the first call.
    static WebContentSchemeHandler* Of(QWebEngineProfile* profile);

    // Serves the bytes, as the given media type, at a new unguessable address until it is released.
    QUrl Publish(const QByteArray& content, const QByteArray& mimeType);
    void Release(const QUrl& address);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    explicit WebContentSchemeHandler(QObject* parent);

    struct Content {
        QByteArray bytes;
        QByteArray mimeType;
    };
    QHash<QString, Content> m_content;
};

} // namespace oxel::ui::common

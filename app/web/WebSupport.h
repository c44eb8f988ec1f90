#pragma once
// What every web pane shares besides the control: the optional config.xml beside the program, the
// mapping of browser-engine load results onto the network-error numbers the control page expects,
// script string literals, and the page-action numbers of the pages' script contract.

#include <settings/LorvexAppApi.h>

#include <QString>
#include <QWebEnginePage>

class QUrl;
class QWebEngineHttpRequest;
class QWebEngineLoadingInfo;

namespace oxel::ui::common {

// The text of the first-level element `key` of config.xml beside the program; a later element
// of the same name wins; reading stops at the first XML error. Empty when absent.
LORVEX_APP_API QString ReadWebConfigValue(const QString& key);
// config.xml's `debug` read as a decimal integer other than 0.
LORVEX_APP_API bool ReadWebDebugMode();
// The folder config.xml is read from; empty (the default) means the program's folder.
LORVEX_APP_API void SetWebConfigFolder(const QString& folder);

// An http or https address with a host.
bool IsWebAddress(const QUrl& url);
// What a page script may load into a pane through the wrappers' SlotLoadUrl: a web address, or a
// file of the installed web content (GetContentPath of ContentContent).
LORVEX_APP_API bool IsPaneAddress(const QUrl& url);
// The control page address config.xml may give: https, or http to this computer (a loopback
// address or "localhost"), where no one on the network can change the page on its way.
LORVEX_APP_API bool IsAcceptableControlAddress(const QUrl& url);
// Loads the address into the page, whose documents may read local files only when they are the
// installed web content's own.
void LoadPage(QWebEnginePage* page, const QUrl& url);
void LoadPage(QWebEnginePage* page, const QWebEngineHttpRequest& request);

// A text as a JavaScript string literal (with its quotes): every control character and the two
// line separators are escaped, so the page receives exactly the text.
LORVEX_APP_API QString JavaScriptStringLiteral(const QString& text);

// The network-error number an HTTP status of 400 or more stands for; 0 below 400.
LORVEX_APP_API int NetworkErrorFromHttpStatus(int status);
// The network-error number of a browser-engine connection code (a negative network code).
LORVEX_APP_API int NetworkErrorFromConnectionCode(int code);

// A finished main-frame load as the control page hears of it: whether it is reported at all,
// its network-error number and its HTTP status (0 without one).
struct WebLoadFailure {
    bool report = false;
    int networkError = 0;
    int httpStatus = 0;
};
WebLoadFailure ClassifyWebLoad(const QWebEngineLoadingInfo& info);

// The page actions as page scripts number them (0 open link ... 11 reload, 12 cut, ...), and the
// engine action each stands for; NoWebAction where the engine has none.
LORVEX_APP_API QWebEnginePage::WebAction EngineWebAction(int scriptAction);
int ScriptWebAction(QWebEnginePage::WebAction action);
// Outside debug mode the actions 1 to 10 except 4 (new windows, downloads, image copies, history
// moves and stop) are refused.
LORVEX_APP_API bool IsScriptWebActionAllowed(int scriptAction, bool debugMode);

} // namespace oxel::ui::common

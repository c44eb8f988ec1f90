#pragma once
// The model through which the main window, the ribbon, the status bar, the screens and the docking
// classes exchange the window system's notifications, and the little state the screens share: the
// screen that is (or is to be) shown, and the screen texts that came with the opened project. It
// also chooses the layout text the effects screen loads.

#include <model/CommonModel.h>
#include <settings/LorvexAppApi.h>

#include <QString>

#include <memory>

namespace oxel::ui {

// Data types and fields of the window system's data-changed notifications (posted in mode 1 with
// an empty value).
enum WindowSystemDataType : std::int32_t {
    DataTypeWindow = 2200,   // identifier WindowSystemNotificationId
    DataTypePanel = 2201,    // identifier the panel's
    DataTypeTimeline = 2202, // the current timeline
};
enum WindowSystemField : std::int32_t {
    FieldWindowStateChanged = 1300,
    FieldShowCurrentScreen = 1301,
    FieldPanelActive = 1400,
    FieldGhostTabsEnd = 1401,
    FieldDockingDragStart = 1402,
    FieldDockingDragEnd = 1403,
    FieldPanelCurrent = 1404,
    FieldSequenceTimelineCurrent = 1500,
    FieldCompositionTimelineCurrent = 1501,
    FieldCompositionRenamed = 1502,
};

// The fixed identifier of the window's own notifications.
LORVEX_APP_API const kcore::KtID& WindowSystemNotificationId();

class WindowSystemModel;
using WindowSystemModelPtr = std::shared_ptr<WindowSystemModel>;

class WindowSystemModel : public common::CommonModel, public std::enable_shared_from_this<WindowSystemModel> {
public:
    WindowSystemModel();
    ~WindowSystemModel() override;

    LORVEX_APP_API static WindowSystemModelPtr Create();

    LORVEX_APP_API int CurrentScreen() const;
    LORVEX_APP_API void SetCurrentScreen(int screen);

    // The opened project's texts (empty when it had none).
    LORVEX_APP_API void SetOpenCompositeShotsText(const QString& text);
    LORVEX_APP_API QString OpenCompositeShotsText() const;
    LORVEX_APP_API void SetEffectsScreenText(const QString& text);
    // The effects screen's text that came with the project; empty when it brought none.
    LORVEX_APP_API QString EffectsScreenText() const;
    LORVEX_APP_API void SetExportScreenText(const QString& text);

    // The open composite shots, unless the project brought its own layout (which holds them).
    LORVEX_APP_API QString OpenCompositeShotsXml() const;
    // The project's layout, else the user's stored one ("MainWindow"/"EditEffectsLayout"), else the
    // default.
    LORVEX_APP_API QString EffectsLayoutXml() const;
    LORVEX_APP_API QString ExportScreenXml() const;

    // "customScreenXml.xml" in the working folder when it parses, else the built-in layout; empty
    // when neither does.
    LORVEX_APP_API static QString DefaultLayoutXml();

    // Posts a data change of the window (data type 2200) with the fixed identifier.
    LORVEX_APP_API void NotifyWindow(WindowSystemField field);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// The observer base of everything that follows the window-system model. Classes derive from it
// under this name, which their meta-cast answers.
using WindowSystemModelObserver = common::ModelObserverAdaptor<WindowSystemModel>;

} // namespace oxel::ui

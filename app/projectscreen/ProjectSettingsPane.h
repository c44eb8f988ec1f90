#pragma once
// The project screen's pane of the project's rendering setting: the colour bit depth. Like the
// editor settings pane it holds its own value until the screen applies it, and follows changes of
// the project's depth that reach it through the screen's model.

#include <projectscreen/ProjectScreenModel.h>
#include <settings/LorvexAppApi.h>

#include <project/ProjectSettings.h>

#include <QHash>
#include <QString>
#include <QWidget>

namespace oxel::ui::common {
class ComboBox;
}

namespace oxel::ui::projectscreen {

class ProjectSettingsPane : public QWidget, public ProjectScreenModelObserver {
    Q_OBJECT

public:
    LORVEX_APP_API ProjectSettingsPane(const project::ProjectSettings& settings, QWidget* parent);
    LORVEX_APP_API ~ProjectSettingsPane() override;

    LORVEX_APP_API bool IsModified() const;
    LORVEX_APP_API void ResetFromProject();
    project::BPC ColorBitDepth() const { return m_depth; }
    common::ComboBox* BitDepthBox() const { return m_box; }

    using ProjectScreenModelObserver::OnDataChanged;
    void OnDataChanged(const common::CommonModel::Notification& notification) override;

public slots:
    void SlotColorBitDepthChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetDepth(project::BPC depth);
    project::BPC ProjectDepth() const;

    common::ComboBox* m_box = nullptr;
    project::BPC m_depth = project::BPC_8BitInteger;
    QHash<int, QString> m_labelTexts;
    QHash<int, QString> m_depthNames;
};

} // namespace oxel::ui::projectscreen

#pragma once
// What the export screen's pane tests share: a real project with a composite shot made current in
// the document, the screen's model over it, dialogs without animation, and on the way out a picture
// of a failed test's window and the document as it was.

#include "ExportTestSupport.h"
#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"

#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/Exporter.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace exporttest {

template <class Pane> class PaneTest : public ::testing::Test {
public:
    // name begins the file name of a failed test's picture.
    explicit PaneTest(QString name) : m_name(std::move(name)) {}

    void SetUp() override {
        project = MakeProject(25.0, 10);
        shot = AddComposition(project, 64, 36, 5, L"Shot");
        previous = Document()->GetProject();
        Document()->SetProject(project);
        Document()->SetExporting(false);
        Document()->GetRenderContext()->MakeCurrent();
        model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
        oxel::ui::exportscreen::SetExportDialogAnimationLengths(0, 0);
    }
    void TearDown() override {
        if (pane && ::testing::Test::HasFailure()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            pane->window()->grab().save(QStringLiteral("%1-%2.png").arg(m_name, info->name()));
        }
        if (pane) {
            pane->SetModel(nullptr);
            delete pane->window();
        }
        oxel::ui::exportscreen::Exporter::SetWorkerFactory(nullptr);
        oxel::ui::exportscreen::SetExportDialogAnimationLengths(-1, -1);
        Document()->SetProject(previous);
        Document()->SetExporting(false);
        Document()->GetRenderContext()->MakeCurrent();
    }

    oxel::project::ProjectPtr project;
    oxel::project::ProjectPtr previous;
    oxel::project::CompositionAssetPtr shot;
    std::shared_ptr<oxel::ui::exportscreen::ExportScreenModel> model;
    apptest::SettingsSandbox settings;
    apptest::ScriptedPrompts prompts;
    QPointer<Pane> pane;

private:
    QString m_name;
};

} // namespace exporttest

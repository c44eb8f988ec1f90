#pragma once
// What the tests of the real main window share: settings in a sandbox, the application's document
// with a real Vimra and a guard block of the test's own, and the program's messages written down
// instead of shown. Everything a test gave the document is taken back afterwards, the render
// engine included, so the next test makes its own.

#include "SettingsSandbox.h"

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <model/ApplicationMessage.h>
#include <model/CommandProcessor.h>
#include <settings/ApplicationSettings.h>

#include <guardipc/GuardSharedBlock.h>
#include <vimra/Vimra.h>

#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace apptest {

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace oxel::ui::common;
        app = OxelApplication::Instance();
        document = app->GetDocument();
        SetApplicationMessageHandler([this](QMessageBox::Icon, QWidget*, const QString& text) {
            messages.push_back(text.toStdString());
        });
        std::string error;
        document->SetVimra(oxel::vimra::Vimra::Create(GetMediaCacheDB().toStdWString(),
                                                      GetMediaCacheFiles().toStdWString(), &error));
        ASSERT_NE(document->GetVimra(), nullptr) << error;
        document->SetGuardBlock(&block);
    }
    void TearDown() override {
        using namespace oxel::ui::common;
        document->GetRenderContext()->MakeCurrent();
        CommandProcessor::Instance().GetUndoStack()->clear();
        document->SetProject(nullptr);
        document->SetGlaro(nullptr);
        document->SetVimra(nullptr);
        document->SetGuardBlock(nullptr);
        document->SetExporting(false);
        document->SetLoadingProject(false);
        app->SetInputEnabled(true);
        app->SetMainWindow(nullptr);
        SetApplicationMessageHandler({});
    }

    SettingsSandbox sandbox;
    oxel::ui::common::OxelApplication* app = nullptr;
    std::shared_ptr<oxel::ui::common::OxelDocument> document;
    guardipc::GuardSharedBlock block{};
    std::vector<std::string> messages;
};

} // namespace apptest

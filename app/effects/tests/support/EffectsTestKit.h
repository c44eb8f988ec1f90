#pragma once
// What the effects browser's tests share: a document of its own over a fake plug-in manager with
// plug-ins of every kind, settings and data folders in a sandbox (the user's presets folder lives
// there, and the installation's can be installed there), preset files written by the test, a
// runner for the two blocking loops (a context menu that a test answers and a drag whose data it
// keeps), and mouse input delivered through the window as the window system would.

#include <ScriptedPrompts.h>
#include <SettingsSandbox.h>
#include <WidgetTestSupport.h>

#include <effects/EffectsModel.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <kit/ModalRunners.h>
#include <settings/ApplicationSettings.h>

#include <project/Project.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/FakePluginManager.h>

#include <QAction>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace effectstestkit {

using namespace oxel;
using namespace oxel::ui::effects;

// Answers context menus and drags without a nested event loop: a menu is recorded as it would
// open (its visible entries) and the entry named by choose, when there is one, is triggered as the
// menu's own loop would; a drag's data is kept and the drop answered with answer.
class RecordingRunner : public ui::common::ModalRunner {
public:
    RecordingRunner() { ModalRunner::Replace(this); }
    ~RecordingRunner() override { ModalRunner::Replace(nullptr); }

    QAction* RunMenu(QMenu& menu, const QPoint&) override {
        std::vector<std::string> visible;
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            if (!action->isVisible())
                continue;
            visible.push_back(action->text().toStdString());
            if (action->text() == choose)
                chosen = action;
        }
        menus.push_back(visible);
        if (chosen != nullptr)
            chosen->trigger();
        return chosen;
    }
    Qt::DropAction RunDrag(QDrag& drag, Qt::DropActions supported, Qt::DropAction defaultAction) override {
        Drag record;
        record.supported = supported;
        record.defaultAction = defaultAction;
        if (const QMimeData* data = drag.mimeData())
            for (const QString& format : data->formats())
                record.data.emplace_back(format, data->data(format));
        drags.push_back(record);
        return answer;
    }

    struct Drag {
        Qt::DropActions supported;
        Qt::DropAction defaultAction = Qt::IgnoreAction;
        std::vector<std::pair<QString, QByteArray>> data;
        QStringList Formats() const {
            QStringList formats;
            for (const auto& [format, bytes] : data)
                formats.append(format);
            formats.sort();
            return formats;
        }
        QByteArray Bytes(const QString& format) const {
            for (const auto& [f, bytes] : data)
                if (f == format)
                    return bytes;
            return QByteArray();
        }
    };

    QString choose;
    Qt::DropAction answer = Qt::CopyAction;
    std::vector<std::vector<std::string>> menus;
    std::vector<Drag> drags;
};

// The payload bytes as the drop targets expect them, written out by hand: a big-endian 32-bit byte
// length, then UTF-16 big-endian code units.
inline QByteArray TextBytes(const QString& text) {
    QByteArray bytes;
    const quint32 length = static_cast<quint32>(text.size() * 2);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((length >> shift) & 0xff));
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xff));
    }
    return bytes;
}

inline QByteArray CountBytes(qint32 count) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((static_cast<quint32>(count) >> shift) & 0xff));
    return bytes;
}

inline QString IdText(const kcore::KtID& id) {
    return QString::fromStdString(id.ToStdString());
}

// Mouse input through the widget's window, so that it reaches the child under the point and the
// application's button and modifier state follow it.
inline QPoint InWindow(QWidget* widget, const QPoint& local) {
    return widget->mapTo(widget->window(), local);
}
inline void Press(QWidget* widget, const QPoint& local, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mousePress(widget->window()->windowHandle(), button, modifiers, InWindow(widget, local));
}
inline void Release(QWidget* widget, const QPoint& local, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseRelease(widget->window()->windowHandle(), button, modifiers, InWindow(widget, local));
}
inline void MoveTo(QWidget* widget, const QPoint& local) {
    QTest::mouseMove(widget->window()->windowHandle(), InWindow(widget, local));
}
inline void Click(QWidget* widget, const QPoint& local, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, modifiers, InWindow(widget, local));
}

class EffectsFixture : public ::testing::Test {
protected:
    EffectsFixture() {
        document = std::make_shared<ui::common::OxelDocument>(
            ui::common::OxelApplication::Instance()->GetDocument()->GetRenderContext());
        blur->name = L"Gaussian Blur";
        blur->categoryPath = L"Blur";
        blur->version = {1, 2, 0, 15};
        blur->author = L"Blur maker";
        blur->copyright = L"(c) Blur maker";
        displace->name = L"Displace";
        displace->categoryPath = L"Blur|Special";
        displace->requiredFeatures = project::AbstractPlugin::FeatureReadsLayers;
        echo->name = L"Echo";
        echo->categoryPath = L"Audio|Time";
        wipe->name = L"Wipe";
        fade->name = L"Fade";
        unfiled->name = L"Unfiled";
        for (const project::AbstractPluginPtr& plugin :
             std::vector<project::AbstractPluginPtr>{blur, displace, echo, wipe, fade, unfiled})
            plugins->Add(plugin);
        document->SetPluginManager(plugins);
        document->SetProject(project);
        userPresets = ui::common::GetUserContentPath(ui::common::ContentPresets);
    }
    ~EffectsFixture() override { document->SetProject(nullptr); }

    EffectsModelPtr MakeModel() const { return std::make_shared<EffectsModel>(document); }

    // A preset file below folder (a path relative to it, "/" between folders) with the root's
    // attributes as given; the folders are made.
    static QString WritePreset(const QString& folder, const QString& relative, const QString& attributes,
                               const QString& body = QStringLiteral("<EffectsPreset/>")) {
        const QString path = QDir(folder).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Preset %1>%2</Preset>\n")
                       .arg(attributes, body)
                       .toUtf8());
        return path;
    }
    QString WriteUserPreset(const QString& relative, const QString& attributes) const {
        return WritePreset(userPresets, relative, attributes);
    }

    apptest::SettingsSandbox sandbox;
    std::shared_ptr<ui::common::OxelDocument> document;
    std::shared_ptr<project::testsupport::FakePluginManager> plugins =
        std::make_shared<project::testsupport::FakePluginManager>();
    std::shared_ptr<project::testsupport::FakePlugin> blur =
        std::make_shared<project::testsupport::FakePlugin>();
    std::shared_ptr<project::testsupport::FakePlugin> displace =
        std::make_shared<project::testsupport::FakePlugin>();
    std::shared_ptr<project::testsupport::FakeAudioPlugin> echo =
        std::make_shared<project::testsupport::FakeAudioPlugin>();
    std::shared_ptr<project::testsupport::FakeVideoTransitionPlugin> wipe =
        std::make_shared<project::testsupport::FakeVideoTransitionPlugin>();
    std::shared_ptr<project::testsupport::FakeAudioTransitionPlugin> fade =
        std::make_shared<project::testsupport::FakeAudioTransitionPlugin>();
    // A video effect without a category path: the browser files it nowhere.
    std::shared_ptr<project::testsupport::FakePlugin> unfiled =
        std::make_shared<project::testsupport::FakePlugin>();
    project::ProjectPtr project = project::Project::Create(plugins);
    QString userPresets;
};

inline const QString k2DVisual =
    QStringLiteral("Type=\"2D\" HasVisualEffects=\"1\" HasAudioEffects=\"0\" HasCompositeShotOnly=\"0\"");
inline const QString k2DAudio =
    QStringLiteral("Type=\"2D\" HasVisualEffects=\"0\" HasAudioEffects=\"1\" HasCompositeShotOnly=\"0\"");
inline const QString k2DBoth =
    QStringLiteral("Type=\"2D\" HasVisualEffects=\"1\" HasAudioEffects=\"1\" HasCompositeShotOnly=\"0\"");
inline const QString k2DLayersOnly =
    QStringLiteral("Type=\"2D\" HasVisualEffects=\"1\" HasAudioEffects=\"0\" HasCompositeShotOnly=\"1\"");
inline const QString k3D = QStringLiteral("Type=\"3D\"");

} // namespace effectstestkit

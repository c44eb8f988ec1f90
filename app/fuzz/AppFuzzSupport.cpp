#include "AppFuzzSupport.h"

#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>
#include <common/model/DataMetaTypes.h>
#include <docking/ContainerManager.h>
#include <docking/WindowSystemModel.h>
#include <exportscreen/ComputerPane.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/VideoSharingPane.h>
#include <panels/EffectsPanelManager.h>
#include <screens/EffectsLayoutMarshall.h>

#include <project/EditorSequence.h>

#include <SettingsSandbox.h>
#include <TestMedia.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

namespace appfuzz {

namespace {

void DropMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

QApplication& Application() {
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        apptest::SettingsSandbox::EnterProcessSandbox();
        // The records of files being written, too.
        qputenv("XDG_STATE_HOME", QFile::encodeName(ScratchFolder() + QStringLiteral("/state")));
        qInstallMessageHandler(DropMessage);
        oxel::ui::common::EarlyInit();
        static int argc = 1;
        static char name[] = "lorvex_fuzzer";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        oxel::ui::common::RegisterDataMetaTypes();
        static AgreeingPrompts prompts;
        oxel::ui::common::UserPrompts::Replace(&prompts);
        return made;
    }();
    return *application;
}

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

QString ScratchFolder() {
    static QTemporaryDir folder;
    return folder.path();
}

QString WriteScratchFile(const QString& name, const std::uint8_t* data, std::size_t size) {
    const QString path = ScratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch file opens");
    Require(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
            "the scratch file takes the input");
    return path;
}

void WriteScratchMedia() {
    QDir().mkpath(ScratchFolder() + QStringLiteral("/media"));
    mediatest::MovieFixture movie;
    movie.container = "avi";
    movie.video = mediatest::VideoFixture{};
    mediatest::WriteMovie((ScratchFolder() + QStringLiteral("/media/clip.avi")).toStdString(), movie);
    QImage still(4, 4, QImage::Format_ARGB32);
    still.fill(Qt::green);
    Require(still.save(ScratchFolder() + QStringLiteral("/media/still.png"), "png"), "the still is written");
}

QString RecentProjectFile() {
    const QString path = QDir::tempPath() + QStringLiteral("/lorvex-fuzz-recent-project.lvjp");
    QFile file(path);
    if (!file.exists())
        Require(file.open(QIODevice::WriteOnly), "the recent project is made");
    return path;
}

QString Text(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

namespace {

// Runs a reader whose refusals are exceptions of the standard hierarchy; anything else escapes.
bool Reads(const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool ReadEffectsScreen(const QString& layout, const QString& openCompositeShots) {
    using namespace oxel::ui;
    QWidget host;
    const WindowSystemModelPtr model = WindowSystemModel::Create();
    const auto containers = std::make_shared<ContainerManager>(model);
    const auto panels = std::make_shared<EffectsPanelManager>(&host, model);
    EffectsLayoutMarshall marshall(nullptr, model, containers, panels);
    OpenCompositeShotsRecord record;
    if (!Reads([&] { record = EffectsLayoutMarshall::ReadOpenCompositeShots(openCompositeShots); }))
        record = {};
    const bool loaded = Reads([&] {
        marshall.ReadScreen(layout);
        marshall.ApplyOpenCompositeShots(record, true, true);
        marshall.Validate();
    });
    MarkSequencePanelActive(StripLayoutForStorage(layout));
    return loaded;
}

namespace {

using oxel::ui::exportscreen::ComputerPane;
using oxel::ui::exportscreen::VideoSharingPane;

// The export screen's panes over a document of their own.
struct ExportPanes {
    explicit ExportPanes(const oxel::project::ProjectPtr& project) {
        document->SetProject(project);
        const QSet<oxel::ui::common::DataType> types{oxel::ui::common::DataTypeSequence};
        sharing->SetModel(model, types);
        computer->SetModel(model, types);
    }
    ~ExportPanes() {
        sharing->SetModel(nullptr);
        computer->SetModel(nullptr);
    }
    ExportPanes(const ExportPanes&) = delete;
    ExportPanes& operator=(const ExportPanes&) = delete;

    // Each pane reads from its element on, as the screen hands them over; a text the screen does
    // not take (unreadable, no "Screen" element, a pane that refused) gives both panes their
    // default choices, as the screen does. True when the screen took it.
    bool Load(const QString& text) {
        bool taken = false;
        try {
            QXmlStreamReader reader(text);
            bool sawScreen = false;
            while (!reader.atEnd() && !reader.hasError()) {
                reader.readNext();
                if (!reader.isStartElement())
                    continue;
                if (reader.name() == QLatin1String("Screen"))
                    sawScreen = true;
                else if (reader.name() == QLatin1String("YouTube"))
                    sharing->LoadXml(reader);
                if (reader.isStartElement() && reader.name() == QLatin1String("Computer"))
                    computer->LoadXml(reader);
            }
            taken = !reader.hasError() && sawScreen;
        } catch (const std::exception&) {
        }
        if (!taken) {
            sharing->ApplyOptions(1002);
            computer->ApplyOptions(1002, 1000);
        }
        return taken;
    }

    // The screen's own attributes as the export screen writes them around its panes.
    QString Save() const {
        QString text;
        QXmlStreamWriter writer(&text);
        writer.writeStartElement(QStringLiteral("Screen"));
        writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
        writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("Export"));
        writer.writeAttribute(QStringLiteral("Destination"), QStringLiteral("1001"));
        writer.writeStartElement(QStringLiteral("YouTube"));
        sharing->SaveXml(writer);
        writer.writeEndElement();
        writer.writeStartElement(QStringLiteral("Computer"));
        computer->SaveXml(writer);
        writer.writeEndElement();
        writer.writeEndElement();
        return text;
    }

    std::shared_ptr<oxel::ui::common::OxelDocument> document =
        std::make_shared<oxel::ui::common::OxelDocument>(nullptr);
    std::shared_ptr<oxel::ui::exportscreen::ExportScreenModel> model =
        std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(document);
    QWidget window;
    VideoSharingPane* sharing = new VideoSharingPane(&window);
    ComputerPane* computer = new ComputerPane(&window);
};

oxel::project::ProjectPtr SmallProject() {
    auto project = oxel::project::Project::Create(nullptr);
    project->SetSequence(
        oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_PAL, 50));
    return project;
}

} // namespace

QString WriteExportScreen(const oxel::project::ProjectPtr& project, int exportFormat) {
    ExportPanes panes(project);
    panes.sharing->ApplyOptions(1002);
    panes.computer->ApplyOptions(1002, exportFormat);
    return panes.Save();
}

bool ReadExportScreen(const QString& text, const oxel::project::ProjectPtr& project) {
    const oxel::project::ProjectPtr used = project && project->Sequence() ? project : SmallProject();
    ExportPanes panes(used);
    const bool taken = panes.Load(text);
    // What the panes show is what a save writes, and it reads back into panes that start afresh.
    const QString written = panes.Save();
    ExportPanes again(used);
    Require(again.Load(written), "the export screen's written text reads back");
    Require(again.Save() == written, "the export screen's text reads back to the same settings");
    return taken;
}

} // namespace appfuzz

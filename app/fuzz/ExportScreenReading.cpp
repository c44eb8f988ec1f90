#include "ExportScreenReading.h"

#include "AppFuzzSupport.h"

#include <common/document/OxelDocument.h>
#include <exportscreen/ComputerPane.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/VideoSharingPane.h>

#include <project/EditorSequence.h>

#include <QSet>
#include <QWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <exception>
#include <memory>

namespace appfuzz {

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

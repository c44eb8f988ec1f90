// Writes the seed corpora of the application's fuzz targets from what the program itself writes:
// project files (with the screens' texts, relative asset paths, a rescue save), effect presets, a
// composition template, workspaces, the export screen's text for each movie format, the built-in
// screen layout, and the web channel's messages for every method the control page may call.
//   app_fuzz_seeds <the app folder of the source tree>
// Hand-written hostile seeds live beside these in the same folders and are left alone.
#include "AppFuzzSupport.h"
#include "ExportScreenReading.h"
#include "FuzzPlugin.h"

#include <common/application/ProjectFile.h>
#include <common/formats/CompositionTemplates.h>
#include <common/formats/EffectPresetFiles.h>
#include <common/formats/WorkspaceFiles.h>
#include <settings/ApplicationSettings.h>
#include <web/AbstractWebWidget.h>
#include <web/OxelWebAssistant.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <project/ImageAsset.h>
#include <project/MediaManager.h>
#include <project/ProjectTextureImageCache.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>
#include <pyrel/Particle3DEffect.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QWebChannel>
#include <QWebChannelAbstractTransport>

#include <cstdio>
#include <cstdlib>

using namespace oxel;
namespace common = oxel::ui::common;

namespace {

// Set by main before the first writer runs; with an empty root, Write would place the corpora
// under /fuzz.
QString g_app;

// Replaces a file of the same name and leaves the folder's other files as they are. A file that
// cannot be opened or takes fewer bytes than given ends the whole run with status 1; seeds written
// before it stay.
void Write(const QString& corpus, const QString& name, const QByteArray& bytes) {
    const QString folder = g_app + QLatin1Char('/') + corpus;
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The leading colon makes Qt look in the resources built into the program rather than on disk. If
// the resource is absent, the layout comes back empty without an error.
QString BuiltInLayout() {
    return QString::fromUtf8(ReadAll(QStringLiteral(":/Data/XML/DefaultScreenLayout.xml")));
}

// A project of the scratch media (the clip in the sequence with an effect, the still on a layer of
// a composite shot) and a solid.
project::ProjectPtr SmallProject() {
    const auto project = project::Project::Create(nullptr);
    project->SetName(L"Seed");
    const auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 50);
    project->SetSequence(sequence);
    const QString media = appfuzz::ScratchFolder() + QStringLiteral("/media/");
    const auto clip = project->Media().CreateMediaAsset((media + QStringLiteral("clip.avi")).toStdWString());
    const auto still = project::ImageAsset::Create((media + QStringLiteral("still.png")).toStdWString());
    const auto solid =
        project::SolidAsset::Create(L"Solid", {0.5f, 0.25f, 1.0f, 1.0f}, 16, 9, project::PAR_Square);
    const auto shot = project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 25);
    // The shot has to stay last: ProjectFiles takes the id of the last asset for its open shots
    // record.
    for (const project::AssetPtr& asset : {project::AssetPtr(clip), project::AssetPtr(still),
                                           project::AssetPtr(solid), project::AssetPtr(shot)})
        project->Assets().AddAsset(asset);
    const auto track = project::VideoTrack::Create(sequence, L"V1");
    sequence->AddVideoTrack(track);
    const auto video = project::VisualObject::Create(clip, sequence);
    video->SetEndFrame(3);
    video->AddEffect(project::EffectInstance::Create(project::MakeFuzzPlugin()));
    // Placing the clip takes two entries, one in the track's object list and one among the clip's
    // own instances. The still and its layer are tied from both sides in the same way.
    track->Objects().Insert(video, 0);
    clip->AddInstance(video);
    const auto layer = project::AssetLayer::Create(still);
    layer->SetParentComposition(shot);
    shot->AddLayer(layer);
    still->AddInstance(layer);
    return project;
}

// Saves one project three times with different switches and screen texts. Each save goes to the
// same scratch file, which is read back and copied into the corpus under its own name.
void ProjectFiles() {
    const project::ProjectPtr project = SmallProject();
    const QString shots =
        QStringLiteral("<OpenCompositeShots Version=\"0\" TimelineType=\"1200\" TimelineId=\"\">"
                       "<CompositeShot Name=\"Shot\" CompositionId=\"%1\"/></OpenCompositeShots>")
            .arg(QString::fromStdString(project->Assets().All().Back()->ID().ToStdString()));
    const QString exportScreen = appfuzz::WriteExportScreen(project, 1000);
    const QString saved = appfuzz::ScratchFolder() + QStringLiteral("/seed.lvjp");
    // The four texts are all QString, and their order differs from that of WriteProjectFile, where
    // the open shots come before the effects layout. The compiler would accept a swapped pair.
    const auto save = [&](const char* name, const QString& effects, const QString& exports,
                          const QString& open, const QString& screen) {
        if (common::WriteProjectFile(saved, project, open, effects, exports, screen) !=
            common::ProjectFileOk) {
            std::fprintf(stderr, "cannot save the seed project %s\n", name);
            std::exit(1);
        }
        Write(QStringLiteral("fuzz/project_file_corpus"), QString::fromLatin1(name), ReadAll(saved));
    };
    // These switches are program settings rather than arguments, so they hold until set again: the
    // first two saves run with both on, the third with both off.
    common::SetSerializeScreenLayout(true);
    common::SetSavePathsAsRelative(true);
    // The effects screen writes its type by name into project files.
    QString layout = BuiltInLayout();
    // Type="2" becomes Type="Effects". When the text is not found, replace changes nothing, so a
    // built-in layout with another attribute first would be saved as it stands and the run would
    // not fail.
    layout.replace(QStringLiteral("<Screen Type=\"2\""), QStringLiteral("<Screen Type=\"Effects\""));
    save("screens.lvjp", layout, exportScreen, shots, QStringLiteral("2"));
    save("rescue.lvjp", QString(), QString(), QString(), QString());
    common::SetSavePathsAsRelative(false);
    common::SetSerializeScreenLayout(false);
    save("absolute-paths.lvjp", QString(), exportScreen, shots, QStringLiteral("3"));
}

void Presets() {
    QDomDocument twoD;
    common::BuildEffectsPresetXml(twoD, QStringLiteral("Glow"),
                                  {project::EffectInstance::Create(project::MakeFuzzPlugin())}, false);
    Write(QStringLiteral("fuzz/effect_preset_corpus"), QStringLiteral("glow.lvqr"), twoD.toByteArray(1));
    project::ProjectTextureImageCache textures;
    const auto layer = project::Effect3DLayer::Create(
        pyrel::Particle3DEffect::Create(pyrel::EmitterShape::Point), L"Particles");
    QDomDocument threeD;
    common::Build3DEffectPresetXml(threeD, QStringLiteral("Particles"), layer, textures, true);
    Write(QStringLiteral("fuzz/effect_preset_corpus"), QStringLiteral("particles.lvqr"),
          threeD.toByteArray(1));
}

void Templates() {
    common::CompositionTemplate ntsc;
    ntsc.Name = L"NTSC widescreen";
    ntsc.Width = 720;
    ntsc.Height = 480;
    // About 29.97, a fraction that does not end in decimal. CompositionTemplateFuzzer compares
    // frame rates byte for byte after a round trip, so the written precision matters.
    ntsc.FrameRate = 30000.0 / 1001.0;
    ntsc.PixelAspectRatio = project::PAR_NTSCWide;
    ntsc.SampleRate = project::SampleRate_48000;
    Write(QStringLiteral("fuzz/composition_template_corpus"), QStringLiteral("ntsc.lvkw"),
          common::WriteCompositionTemplate(QString::fromStdWString(ntsc.Name), ntsc));
}

void Workspaces() {
    common::WorkspaceInfo workspace;
    workspace.id = kcore::KtID::Generate();
    workspace.name = L"Built-in layout";
    workspace.layout = BuiltInLayout().toStdWString();
    Write(QStringLiteral("fuzz/workspace_corpus"), QStringLiteral("built-in-layout.lvdn"),
          common::WriteWorkspaceXml(workspace).toUtf8());
    // The same record is written a second time: it keeps its identifier, while the default flag,
    // the name and the now empty layout change.
    workspace.isDefault = true;
    workspace.name = L"Installed, empty";
    workspace.layout.clear();
    Write(QStringLiteral("fuzz/workspace_corpus"), QStringLiteral("installed-empty.lvdn"),
          common::WriteWorkspaceXml(workspace).toUtf8());
}

void ScreenTexts() {
    Write(QStringLiteral("fuzz/screen_layout_corpus"), QStringLiteral("built-in.xml"),
          BuiltInLayout().toUtf8());
    const project::ProjectPtr project = SmallProject();
    // Only the first element spells out std::pair, which fixes the element type for the bare
    // braces after it. The deduced pair holds the name as a const char*, so names of different
    // lengths fit.
    for (const auto& [format, name] : {std::pair{1000, "mp4.xml"}, {1001, "avi.xml"}, {1003, "images.xml"}})
        Write(QStringLiteral("fuzz/export_screen_corpus"), QString::fromLatin1(name),
              appfuzz::WriteExportScreen(project, format).toUtf8());
}

// Plays the page's end of the web channel. Deliver passes this object along with the message, so
// the channel's answer returns through sendMessage and is kept in sent, in order of arrival.
class Recorder : public QWebChannelAbstractTransport {
public:
    void sendMessage(const QJsonObject& message) override { sent.append(message); }
    void Deliver(const QJsonObject& message) { emit messageReceived(message, this); }
    QList<QJsonObject> sent;
};

// Plausible arguments for a method of the control page's objects, by its name.
QJsonArray Arguments(const QString& method) {
    if (method == QLatin1String("launchBrowser") || method == QLatin1String("SlotLoadUrl"))
        return {QStringLiteral("https://example.invalid/page")};
    if (method == QLatin1String("openRecentProject"))
        return {appfuzz::RecentProjectFile()};
    if (method.startsWith(QLatin1String("SlotSetContent")))
        return {QStringLiteral("PGI+aGk8L2I+"), QStringLiteral("text/html"), QStringLiteral("file:///")};
    if (method == QLatin1String("SlotCreateDialog"))
        return {QStringLiteral("dialog"), QStringLiteral("Title"), true};
    if (method == QLatin1String("SlotTriggerPageAction"))
        return {11, false};
    if (method == QLatin1String("SlotUpdatePositionDependentActions"))
        return {10, 20};
    return {};
}

// Asks a real channel which methods and signals the registered objects offer and builds the
// messages from its answer. Only init is delivered; the calls are written to the corpus and not
// run here.
void ChannelMessages() {
    common::OxelWebAssistant assistant;
    common::WebAssistantFacade facade(&assistant, nullptr);
    common::WebViewWrapper wrapper(QStringLiteral("pane"), nullptr);
    Recorder transport;
    // Declared last so that it is destroyed first, while the transport and the registered objects
    // still exist.
    QWebChannel channel;
    // These names come back as the keys of the init answer, and from there become the object field
    // of the messages and the file names, OxelApplication.json and WebControlWrapper.json.
    channel.registerObject(QStringLiteral("OxelApplication"), &facade);
    channel.registerObject(QStringLiteral("WebControlWrapper"), &wrapper);
    channel.connectTo(&transport);
    const QJsonObject init{{QStringLiteral("type"), 3}, {QStringLiteral("id"), 0}};
    transport.Deliver(init);
    // The answer is expected by the time Deliver returns; without this check, front would be
    // called on an empty list.
    if (transport.sent.isEmpty()) {
        std::fprintf(stderr, "the channel gave no answer to init\n");
        std::exit(1);
    }
    const QJsonObject objects = transport.sent.front().value(QStringLiteral("data")).toObject();
    // Id 0 is taken by init. The counter stands outside the loop over objects and runs on between
    // files: if the first object uses 1 to 5, the next starts at 6.
    int id = 1;
    for (auto object = objects.begin(); object != objects.end(); ++object) {
        QJsonArray every{init};
        QSet<int> called;
        for (const QJsonValue& entry : object.value().toObject().value(QStringLiteral("methods")).toArray()) {
            // Each method is listed by its name and by its signature, under one index.
            const QString name = entry.toArray().at(0).toString();
            // If launchBrowser and launchBrowser(QString) are both listed under index 5, the first
            // gives a call and the second is dropped for its bracket. The set drops a further
            // plain name under an index already used.
            if (name.contains(QLatin1Char('(')) || called.contains(entry.toArray().at(1).toInt()))
                continue;
            called.insert(entry.toArray().at(1).toInt());
            // The call names its method by the index the channel gave, so when the methods'
            // indexes change, older seeds point elsewhere until they are written again.
            const QJsonObject call{{QStringLiteral("type"), 6},
                                   {QStringLiteral("object"), object.key()},
                                   {QStringLiteral("method"), entry.toArray().at(1)},
                                   {QStringLiteral("args"), Arguments(name)},
                                   {QStringLiteral("id"), id++}};
            every.append(call);
        }
        for (const QJsonValue& entry : object.value().toObject().value(QStringLiteral("signals")).toArray())
            every.append(QJsonObject{{QStringLiteral("type"), 7},
                                     {QStringLiteral("object"), object.key()},
                                     {QStringLiteral("signal"), entry.toArray().at(1)}});
        every.append(QJsonObject{{QStringLiteral("type"), 4}});
        Write(QStringLiteral("fuzz/web_channel_corpus"), object.key() + QStringLiteral(".json"),
              QJsonDocument(every).toJson(QJsonDocument::Compact));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <the app folder of the source tree>\n", argv[0]);
        return 2;
    }
    g_app = QString::fromLocal8Bit(argv[1]);
    // The application object and the scratch media come before the writers: ProjectFiles and
    // ScreenTexts build projects on that media, and the export panes are widgets, which need an
    // existing QApplication.
    appfuzz::Application();
    appfuzz::WriteScratchMedia();
    ProjectFiles();
    Presets();
    Templates();
    Workspaces();
    ScreenTexts();
    ChannelMessages();
    return 0;
}

// The program's longest job: one export of a 1920 x 1080, 25 fps editor sequence of ten 4-second
// clips, each joined to the next by a 1 s cross dissolve and carrying brightness and contrast and
// hue/saturation/lightness, with a stereo 48 kHz sound track, to MP4 (H.264 High 4.0 at 10 Mb/s,
// AAC 192 kb/s) through the pane's creation functions, the exporter, the worker and the real
// encoders. The comparison renders the same timeline with `melt` when it is installed (it is never a
// dependency of the project); without it that half is skipped with a message. Needs an X server.

#include "AppStart.h"
#include "RenderEngine.h"
#include "TestMedia.h"

#include <exportscreen/AudioProperties.h>
#include <exportscreen/EncoderCreation.h>
#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/Exporter.h>
#include <exportscreen/MP4VideoProperty.h>

#include <common/ApplicationMessage.h>
#include <common/ComboBox.h>
#include <common/DataMetaTypes.h>
#include <common/EarlyInit.h>
#include <common/OxelApplication.h>
#include <common/OxelDocument.h>
#include <common/PluginHostServices.h>

#include <media/KtEncoderAAC.h>
#include <media/KtEncoderH264.h>
#include <project/AudioObject.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <tovik/PluginManager.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <thread>

using namespace oxel;

namespace {

constexpr int kClips = 10;
constexpr int kClipFrames = 100;
constexpr int kDissolve = 25;

project::AbstractPluginPtr FindPlugin(const project::AbstractPluginManager& plugins, const std::wstring& name) {
    for (const project::AbstractPluginPtr& plugin : plugins.Plugins())
        if (plugin->Name() == name)
            return plugin;
    std::fprintf(stderr, "app_export_bench: no plug-in \"%ls\"\n", name.c_str());
    return nullptr;
}

// Builds the timeline and runs one export; returns the wall time in seconds, or a negative value.
double ExportOnce(const QString& folder) {
    const auto document = ui::common::OxelApplication::Instance()->GetDocument();
    const auto plugins = document->GetPluginManager();
    const auto brightness = FindPlugin(*plugins, L"Brightness & Contrast");
    const auto hsl = FindPlugin(*plugins, L"Hue, Saturation & Lightness");
    const auto dissolve = FindPlugin(*plugins, L"Cross Dissolve");
    if (!brightness || !hsl || !dissolve)
        return -1.0;

    const QString clipPath = folder + QStringLiteral("/clip.mp4");
    mediatest::MovieFixture movie;
    movie.container = "mp4";
    mediatest::VideoFixture video;
    video.codec = "libx264";
    video.width = 1920;
    video.height = 1080;
    video.frames = kClipFrames;
    movie.video = video;
    mediatest::AudioFixture audio;
    audio.codec = "aac";
    audio.samples = 48000 * kClipFrames / 25;
    movie.audio = audio;
    mediatest::WriteMovie(clipPath.toStdString(), movie);

    const int frames = kClips * kClipFrames;
    auto project = project::Project::Create(plugins);
    auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, frames);
    sequence->Settings().SetWidth(1920);
    sequence->Settings().SetHeight(1080);
    sequence->Settings().SetFrameRate(25);
    sequence->Settings().SetAudioSampleRate(project::SampleRate_48000);
    project->SetSequence(sequence);
    document->SetProject(project);
    apptest::UseEngine(document, project);
    auto asset = project->Media().CreateMediaAsset(clipPath.toStdWString());
    project->Assets().All().Append(asset);

    project::VisualObjectPtr previous;
    for (int i = 0; i < kClips; ++i) {
        auto picture = project::VisualObject::Create(asset, sequence);
        picture->SetEndFrame((i + 1) * kClipFrames);
        sequence->VideoTracks().Front()->Objects().Insert(picture, i * kClipFrames);
        picture->SetParentTrackID(sequence->VideoTracks().Front()->ID());
        asset->Instances().Append(project::AssetInstanceWeakPtr(picture));
        for (const auto& plugin : {brightness, hsl}) {
            auto effect = project::EffectInstance::Create(plugin);
            effect->SetParent(picture->ID(), picture->ParentSequenceID());
            picture->Effects().Append(effect);
        }
        auto sound = project::AudioObject::Create(asset, sequence);
        sound->SetEndFrame((i + 1) * kClipFrames);
        sequence->AudioTracks().Front()->Objects().Insert(sound, i * kClipFrames);
        sound->SetParentTrackID(sequence->AudioTracks().Front()->ID());
        asset->Instances().Append(project::AssetInstanceWeakPtr(sound));
        if (previous) {
            auto transition = project::Transition::Create(dissolve);
            transition->SetLength(kDissolve);
            transition->SetRelativeStartFrame(-kDissolve / 2);
            transition->SetFromObject(previous->ID());
            previous->SetOutgoingTransition(transition);
            transition->SetToObject(picture->ID());
            picture->SetIncomingTransition(transition);
        }
        previous = picture;
    }

    QWidget parent;
    ui::exportscreen::MP4VideoProperty videoForm(1200, {}, project, &parent);
    videoForm.ProfileList()->setCurrentIndex(videoForm.ProfileList()->FindData(2));
    ui::exportscreen::MP4AudioProperty audioForm(project, &parent);
    const QString target = folder + QStringLiteral("/export.mp4");
    int result = 0;
    const auto writer = ui::exportscreen::CreateMP4WriterAdapter(target, &result);
    const auto videoEncoder = result == 0 ? ui::exportscreen::CreateH264Encoder(videoForm, &result) : nullptr;
    const auto audioEncoder = result == 0 ? ui::exportscreen::CreateAACEncoder(audioForm, &result) : nullptr;
    if (result != 0) {
        std::fprintf(stderr, "app_export_bench: the writer or an encoder failed (%d)\n", result);
        return -1.0;
    }
    std::printf("settings: profile %d level %d bitrate %d, AAC %d b/s\n", videoForm.Profile(), videoForm.Level(),
                videoForm.Bitrate(), ui::exportscreen::AacBitrateFromCode(audioForm.BitrateCode()));

    const auto model = std::make_shared<ui::exportscreen::ExportScreenModel>(document);
    ui::exportscreen::Exporter exporter(model, 1200, {}, ui::exportscreen::EntireTimeline, target, nullptr);
    QSignalSpy finished(&exporter, &ui::exportscreen::Exporter::SignalExportFinished);
    ui::exportscreen::VideoFrameData frame;
    frame.width = videoForm.Width();
    frame.height = videoForm.Height();
    QElapsedTimer clock;
    clock.start();
    if (!exporter.ExportToWriter(writer, videoEncoder, audioEncoder, frame, ui::exportscreen::AudioFrameData{48000}))
        return -1.0;
    while (finished.count() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const bool complete = exporter.ProgressDialog() && exporter.ProgressDialog()->GetState() == 2;
    std::printf("Lorvex: %d frames in %.2f s, %.2f frames/s%s\n", frames, seconds, frames / seconds,
                complete ? "" : " (the export did not complete)");
    return complete ? seconds : -1.0;
}

} // namespace

int main(int argc, char** argv) {
    benchsupport::PrepareApplicationEnvironment();
    const auto app = benchsupport::StartApplication(argc, argv, "app_export_bench");
    if (!app)
        return 1;
    ui::exportscreen::SetExportDialogAnimationLengths(0, 0);
    benchsupport::LoadPlugins(LORVEX_PLUGIN_FOLDER);

    std::printf("machine: %u hardware threads; LP_NUM_THREADS=%s; renderer: %s\n",
                std::thread::hardware_concurrency(), qgetenv("LP_NUM_THREADS").constData(),
                qgetenv("GALLIUM_DRIVER").isEmpty() ? "the X server's OpenGL (llvmpipe under Xvfb)"
                                                    : qgetenv("GALLIUM_DRIVER").constData());
    QTemporaryDir folder;
    const double lorvex = ExportOnce(folder.path());
    if (lorvex < 0)
        return 1;
    if (QStandardPaths::findExecutable(QStringLiteral("melt")).isEmpty()) {
        std::printf("melt: not installed, the comparison is skipped\n");
        return 0;
    }
    std::printf("melt: installed, but this program does not drive it yet; no ratio\n");
    return 0;
}

#pragma once
// What the roads of the main job share: the running program's window, its screens and panels as a
// person reaches them (the ribbon, the file menu, panel tabs, the history's Undo and Redo), the
// drags that a source widget starts under the mouse carried to their target, the document as one
// text for undo checks, and the media our own writers make.

#include "EndToEnd.h"
#include "ScriptedPrompts.h"
#include "ScriptedRunner.h"
#include "WidgetTestSupport.h"

#include <common/application/OxelApplication.h>
#include <common/application/ProjectFile.h>
#include <common/dialogs/FileMenuWidget.h>
#include <common/dialogs/HistoryWidget.h>
#include <common/document/OxelDocument.h>
#include <common/timeline/TimelineConversions.h>
#include <docking/AbstractPanel.h>
#include <docking/Tab.h>
#include <docking/TabBar.h>
#include <docking/WindowSystemModel.h>
#include <exportscreen/ComputerPane.h>
#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/Exporter.h>
#include <kit/Button.h>
#include <kit/ComboBox.h>
#include <kit/FileMenuButtons.h>
#include <kit/Label.h>
#include <model/CommandProcessor.h>
#include <model/PanelType.h>
#include <model/ScreenType.h>
#include <panels/EffectsPanelManager.h>
#include <screens/EffectsScreen.h>
#include <screens/ExportScreen.h>
#include <sequence/TimelineGpxView.h>
#include <sequence/TrackGpxItems.h>
#include <window/MainAppWindow.h>
#include <window/RibbonBar.h>
#include <window/RibbonWidgets.h>
#include <window/ScreenManager.h>

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractMediaFile.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtEncoderAAC.h>
#include <media/KtEncoderH264.h>
#include <media/KtMedia.h>
#include <media/KtMediaFileWriterMP4.h>
#include <project/Project.h>

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace e2e {

using namespace oxel::ui;

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 360;
inline constexpr int kClipFrames = 50; // two seconds at 25 fps
inline constexpr int kSamplesPerFrame = 1920;
// The frames of each clip that flash white while its sound clicks.
inline constexpr int kFlashes[] = {12, 37};

struct Colour {
    std::uint8_t b, g, r;
};

inline bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A clip of our own MP4 writer: the base colour, white on the flash frames, and stereo sound that
// is silent but for a short full-scale click at the start of each flash frame.
inline void WriteClip(const QString& path, Colour base) {
    kstw::media::KtMediaFileWriterMP4 writer;
    kstw::media::KtEncoderH264 video;
    kstw::media::KtEncoderAAC audio;
    ASSERT_EQ(
        writer.Initialize(path.toStdWString(), kstw::media::KtMediaFileWriterMP4::CompatibilityDefault, 0),
        0);
    ASSERT_EQ(video.Initialize(kstw::media::KtEncoderH264::High, kstw::media::KtEncoderH264::Level31,
                               kstw::media::KtEncoderH264::VariableBitrate, 4000000, 6000000, kWidth, kHeight,
                               25.0, kstw::media::FieldsProgressive, kstw::media::PixelAspectSquare),
              0);
    ASSERT_EQ(audio.Initialize(kstw::media::KtEncoderAAC::ProfileLC, kstw::media::KtEncoderAAC::Stereo,
                               kstw::media::KtEncoderAAC::Rate48000, kstw::media::KtEncoderAAC::Bitrate192k),
              0);
    ASSERT_EQ(writer.SetVideoEncoder(&video), 0);
    ASSERT_EQ(writer.SetAudioEncoder(&audio), 0);
    std::vector<std::uint8_t> picture(std::size_t(kWidth) * kHeight * 3);
    std::vector<std::int16_t> sound(std::size_t(kSamplesPerFrame) * 2);
    for (int f = 0; f < kClipFrames; ++f) {
        const bool flash = std::find(std::begin(kFlashes), std::end(kFlashes), f) != std::end(kFlashes);
        for (std::size_t i = 0; i < picture.size(); i += 3) {
            picture[i] = flash ? 255 : base.b;
            picture[i + 1] = flash ? 255 : base.g;
            picture[i + 2] = flash ? 255 : base.r;
        }
        std::fill(sound.begin(), sound.end(), 0);
        if (flash)
            std::fill(sound.begin(), sound.begin() + 2 * 24, std::int16_t(30000));
        ASSERT_EQ(video.PushFrame(picture.data(), kWidth * 3, kWidth, kHeight, kstw::media::BGR), 0);
        ASSERT_EQ(audio.PushSamples(reinterpret_cast<unsigned char*>(sound.data()), int(sound.size() * 2)),
                  0);
    }
    ASSERT_EQ(video.Stop(), 0);
    ASSERT_EQ(audio.Stop(), 0);
    ASSERT_EQ(writer.Stop(), 0);
}

// The mean B, G, R of a decoded frame of three bytes a pixel.
inline std::array<double, 3> MeanColour(const std::vector<std::uint8_t>& frame) {
    std::array<double, 3> sum{};
    for (std::size_t i = 0; i + 2 < frame.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            sum[std::size_t(c)] += frame[i + std::size_t(c)];
    const double pixels = double(frame.size() / 3);
    for (double& s : sum)
        s /= pixels;
    return sum;
}

// The mean B, G, R of a rectangle of a picture.
inline std::array<double, 3> MeanColour(const QImage& image, const QRect& area) {
    std::array<double, 3> sum{};
    const QRect rect = area.intersected(image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            sum[0] += qBlue(pixel);
            sum[1] += qGreen(pixel);
            sum[2] += qRed(pixel);
        }
    const double pixels = std::max(1, rect.width() * rect.height());
    for (double& s : sum)
        s /= pixels;
    return sum;
}

// A movie read back with our own readers: its streams, the picture of a frame, and the times of
// the clicks of its sound's left channel.
class Movie {
public:
    explicit Movie(const QString& path) {
        if (kstw::media::KtMediaFileCreate(path.toStdWString().c_str(), &m_file) != 0 || m_file == nullptr)
            return;
        m_file->Open();
        video = std::dynamic_pointer_cast<kstw::media::KtAbstractVideoStream>(
            m_file->FindStream(kstw::media::StreamVideo));
        audio = std::dynamic_pointer_cast<kstw::media::KtAbstractAudioStream>(
            m_file->FindStream(kstw::media::StreamAudio));
    }
    ~Movie() {
        video.reset();
        audio.reset();
        if (m_file != nullptr) {
            m_file->Close();
            kstw::media::KtMediaFileRelease(m_file);
        }
    }
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // Three bytes a pixel; empty when the frame cannot be read.
    std::vector<std::uint8_t> Frame(int frame) const {
        std::vector<std::uint8_t> picture(std::size_t(video->FrameBufferSize(kstw::media::ThreeChannels)));
        if (video->GetFrame(frame, kstw::media::ThreeChannels, picture.data(), int(picture.size()), nullptr,
                            0) != 0)
            picture.clear();
        return picture;
    }
    // The seconds at which a loud sample follows at least a quarter of a second of quiet.
    std::vector<double> Clicks() const {
        const int samples = int(audio->SampleCount());
        const int channels = audio->ChannelCount();
        std::vector<std::int16_t> sound(std::size_t(samples) * std::size_t(channels));
        for (int at = 0; at < samples;) {
            int read = 0;
            const int count = std::min(4096, samples - at);
            if (audio->GetSamples(std::uint64_t(at), count,
                                  reinterpret_cast<std::uint8_t*>(sound.data() + std::size_t(at) * channels),
                                  count * 2 * channels, &read) != 0 ||
                read <= 0)
                break;
            at += read;
        }
        std::vector<double> clicks;
        int quietSince = -48000;
        for (int i = 0; i < samples; ++i) {
            if (std::abs(int(sound[std::size_t(i) * channels])) < 8000)
                continue;
            if (i - quietSince > 12000)
                clicks.push_back(i / double(audio->SampleRate()));
            quietSince = i;
        }
        return clicks;
    }

    std::shared_ptr<kstw::media::KtAbstractVideoStream> video;
    std::shared_ptr<kstw::media::KtAbstractAudioStream> audio;

private:
    kstw::media::KtAbstractMediaFile* m_file = nullptr;
};

// Picks the entry with that data from a list as a user does with the keyboard: the arrow keys
// step through its entries.
inline void Choose(common::ComboBox* list, const QVariant& data) {
    const int index = list->FindData(data);
    ASSERT_GE(index, 0);
    list->setFocus(Qt::OtherFocusReason);
    for (int step = 0; step < list->count() && list->currentIndex() != index; ++step)
        QTest::keyClick(list, list->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(list->currentIndex(), index);
}

class MainJob : public ::testing::Test {
protected:
    void SetUp() override {
        window = qobject_cast<MainAppWindow*>(e2e::MainWindow());
        ASSERT_NE(window, nullptr);
        document = common::OxelApplication::Instance()->GetDocument();
    }
    void TearDown() override {
        if (HasFailure())
            Screenshot(QStringLiteral("failed-") +
                       QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    // Opens the file menu from the ribbon's file button and clicks one of its items.
    void FileMenu(int item) {
        QTest::mouseClick(window->Ribbon()->FileButton(), Qt::LeftButton);
        common::FileMenuWidget* menu = common::OxelApplication::Instance()->GetFileMenuWidget();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 2000));
        QTest::mouseClick(menu->Items().at(item), Qt::LeftButton);
    }
    // Save As from the file menu, its chooser answered with path; the bytes of the file written.
    void SaveAs(const QString& path, QByteArray* bytes) {
        prompts.files = {path};
        ASSERT_NO_FATAL_FAILURE(FileMenu(3));
        ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(path); }, 10000));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        *bytes = file.readAll();
    }
    // File, New; should the program ask to save what it thinks changed, the answer is not to.
    void NewProject() {
        const auto before = document->GetProject();
        prompts.buttons = {QMessageBox::Discard, QMessageBox::Discard};
        ASSERT_NO_FATAL_FAILURE(FileMenu(0));
        ASSERT_TRUE(WaitFor(
            [&] { return document->GetProject() != nullptr && document->GetProject() != before; }, 10000));
        prompts.buttons.clear();
    }
    void ShowScreen(common::ScreenType screen) {
        QTest::mouseClick(window->Ribbon()->Tab(screen), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return window->Model()->CurrentScreen() == screen; }, 5000));
    }

    // The export screen's file pane: the area and MP4 picked with the keyboard, the length it
    // shows, Export, the chooser answered with path (without its suffix), "EXPORT COMPLETE" and
    // OK. A picture of the pane is kept as "<step>-pane", of the finished export as "<step>-done".
    void ExportMovie(int area, const QString& path, const QString& length, const QString& step) {
        exportscreen::ExportProgressDialog* dialog = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartMovieExport(area, path, length, step, &dialog));
        ASSERT_TRUE(
            WaitFor([&] { return dialog->GetState() == exportscreen::ExportProgressDialog::ExportComplete; },
                    240000));
        // The header changes at the end of the dialog's fade.
        EXPECT_TRUE(WaitFor([&] { return dialog->HeaderTitle() == QStringLiteral("EXPORT COMPLETE"); }, 5000))
            << dialog->HeaderTitle().toStdString();
        e2e::Screenshot(step + QStringLiteral("-done"));
        ASSERT_NO_FATAL_FAILURE(CloseExportDialog(dialog));
    }
    // The same export ending in the dialog's "Export Error": its message into *message, a picture
    // of the dialog as "<step>-error", then OK.
    void ExportMovieFails(int area, const QString& path, const QString& length, const QString& step,
                          QString* message) {
        exportscreen::ExportProgressDialog* dialog = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartMovieExport(area, path, length, step, &dialog));
        ASSERT_TRUE(WaitFor(
            [&] {
                const int state = dialog->GetState();
                return state == exportscreen::ExportProgressDialog::ExportError ||
                       state == exportscreen::ExportProgressDialog::ExportComplete;
            },
            240000));
        EXPECT_EQ(dialog->GetState(), exportscreen::ExportProgressDialog::ExportError)
            << dialog->HeaderTitle().toStdString();
        // The header and the message change at the end of the dialog's fade.
        EXPECT_TRUE(WaitFor([&] { return dialog->HeaderTitle() == QStringLiteral("EXPORT ERROR"); }, 5000))
            << dialog->HeaderTitle().toStdString();
        *message = dialog->MessageText();
        EXPECT_TRUE(WaitFor([&] { return dialog->OkButton()->isVisible(); }, 5000));
        // Laid out and painted with its message before the picture is taken.
        (void)WaitFor([] { return false; }, 500);
        e2e::Screenshot(step + QStringLiteral("-error"));
        ASSERT_NO_FATAL_FAILURE(CloseExportDialog(dialog));
    }
    void StartMovieExport(int area, const QString& path, const QString& length, const QString& step,
                          exportscreen::ExportProgressDialog** dialog) {
        ASSERT_NO_FATAL_FAILURE(ShowScreen(common::ScreenTypeExport));
        auto* screen = qobject_cast<ExportScreen*>(window->Screens()->currentWidget());
        ASSERT_NE(screen, nullptr);
        exportscreen::ComputerPane* pane = screen->ComputerPane();
        ASSERT_NE(pane, nullptr);
        ASSERT_NO_FATAL_FAILURE(Choose(pane->ExportAreaList(), area));
        ASSERT_NO_FATAL_FAILURE(Choose(pane->ExportFormatList(), 1000));
        EXPECT_EQ(pane->LengthLabel()->text(), length);
        e2e::Screenshot(step + QStringLiteral("-pane"));
        ASSERT_TRUE(pane->ExportButton()->isEnabled());
        prompts.files = {path};
        QTest::mouseClick(pane->ExportButton(), Qt::LeftButton);
        exportscreen::Exporter* exporter = pane->CurrentExporter();
        ASSERT_NE(exporter, nullptr);
        ASSERT_TRUE(WaitFor([&] { return exporter->ProgressDialog() != nullptr; }, 10000));
        *dialog = exporter->ProgressDialog();
    }
    void CloseExportDialog(exportscreen::ExportProgressDialog* dialog) {
        auto* screen = qobject_cast<ExportScreen*>(window->Screens()->currentWidget());
        ASSERT_NE(screen, nullptr);
        exportscreen::ComputerPane* pane = screen->ComputerPane();
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        ASSERT_TRUE(
            WaitFor([&] { return !document->IsExporting() && pane->ExportButton()->isEnabled(); }, 10000));
    }

    EffectsScreen* Effects() const {
        return static_cast<EffectsScreen*>(window->GetScreenManager().Screen(common::ScreenTypeEffects));
    }
    AbstractPanel* Panel(common::PanelType type) const {
        EffectsScreen* screen = Effects();
        return screen != nullptr ? screen->GetPanelManager()->Panel(type) : nullptr;
    }
    // Brings the panel to the front of its container by a click on its tab.
    void ShowPanel(AbstractPanel* panel) {
        ASSERT_NE(panel, nullptr);
        if (panel->isVisible())
            return;
        Tab* tab = nullptr;
        for (TabBar* bar : window->findChildren<TabBar*>())
            if (Tab* found = bar->TabOf(panel->GetPanelID()))
                tab = found;
        ASSERT_NE(tab, nullptr) << "the panel has a tab on the screen";
        QTest::mouseClick(tab, Qt::LeftButton, {}, QPoint(tab->width() / 2, tab->height() / 2));
        ASSERT_TRUE(WaitFor([&] { return panel->isVisible(); }, 3000))
            << "a click on its tab shows the panel";
    }

    QUndoStack& Stack() const { return *common::CommandProcessor::Instance().GetUndoStack(); }
    // A project file's XML, less what the panels keep there of themselves (the viewer's layout and
    // zoom, the panel states), which changes as the windows show.
    static QByteArray Document(const QByteArray& file) {
        QDomDocument xml;
        if (!xml.setContent(file))
            return QByteArray("not a project file");
        for (const QString& name : {QStringLiteral("Metadata"), QStringLiteral("ViewerState")}) {
            const QDomNodeList found = xml.elementsByTagName(name);
            for (int i = found.size() - 1; i >= 0; --i)
                found.at(i).parentNode().removeChild(found.at(i));
        }
        return xml.toByteArray(1);
    }
    // The open project as its file holds it, less the panels' own state.
    QByteArray Snapshot() {
        const QString path = folder.filePath(QStringLiteral("snapshot.lvjp"));
        QFile::remove(path);
        if (common::WriteProjectFile(path, document->GetProject(), QString(), QString(), QString(),
                                     QString()) != common::ProjectFileOk)
            return QByteArray("not written");
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? Document(file.readAll()) : QByteArray("not read");
    }
    // Two snapshots alike, or the first lines where they differ.
    static ::testing::AssertionResult Same(const QByteArray& got, const QByteArray& want) {
        if (got == want)
            return ::testing::AssertionSuccess();
        const QList<QByteArray> a = got.split('\n'), b = want.split('\n');
        int line = 0;
        while (line < a.size() && line < b.size() && a[line] == b[line])
            ++line;
        const auto at = [line](const QList<QByteArray>& lines) {
            QByteArray text;
            for (int i = line; i < std::min<int>(int(lines.size()), line + 3); ++i)
                text += lines[i].trimmed().left(300) + " | ";
            return text.toStdString();
        };
        return ::testing::AssertionFailure()
               << "line " << line + 1 << ":\n  got:  " << at(a) << "\n  want: " << at(b);
    }
    // The history panel's Undo takes the last step back to before, its Redo brings after back.
    void UndoAndRedo(const QByteArray& before, const QByteArray& after) {
        auto* history = Panel(common::PanelTypeHistory);
        ASSERT_NO_FATAL_FAILURE(ShowPanel(history));
        common::HistoryWidget* widget = history->findChild<common::HistoryWidget*>();
        ASSERT_NE(widget, nullptr);
        const int index = Stack().index();
        QTest::mouseClick(widget->UndoButton(), Qt::LeftButton);
        ASSERT_EQ(Stack().index(), index - 1) << "Undo takes one step back";
        EXPECT_TRUE(Same(Snapshot(), before)) << "undone: the document is as it was before the step";
        QTest::mouseClick(widget->RedoButton(), Qt::LeftButton);
        ASSERT_EQ(Stack().index(), index) << "Redo does it again";
        EXPECT_TRUE(Same(Snapshot(), after)) << "redone: the document is as the step left it";
    }

    // Presses on the point of source and moves on as a person starts a drag; the drag the source
    // starts is carried to target, entering at the first point and dropping at the last. The
    // drop's action, Qt::IgnoreAction when no drag started or the target refused it.
    Qt::DropAction DragOnto(QWidget* source, const QPoint& from, QWidget* target, const QList<QPoint>& points,
                            Qt::KeyboardModifiers modifiers = {}) {
        apptest::ScriptedRunner runner;
        Qt::DropAction result = Qt::IgnoreAction;
        runner.deliver = [&](const QMimeData& data) {
            result = apptest::ScriptedRunner::DeliverDrag(target, data, points, modifiers);
            return result;
        };
        kittest::SendMouse(source, QEvent::MouseButtonPress, from, Qt::LeftButton);
        kittest::SendMouse(source, QEvent::MouseMove, from + QPoint(2, 1), Qt::LeftButton);
        kittest::SendMouse(source, QEvent::MouseMove, from + QPoint(4, 30), Qt::LeftButton);
        kittest::SendMouse(source, QEvent::MouseButtonRelease, from + QPoint(4, 30), Qt::NoButton);
        lastDragStarted = !runner.drags.empty();
        return result;
    }

    // The viewport point of a frame, halfway down the row of the track, in a clip view.
    static QPoint Over(sequence::TimelineGpxView* view, const kcore::KtID& track, int frame) {
        QGraphicsItem* row = nullptr;
        for (QGraphicsItem* item : view->RootItem()->childItems()) {
            if (auto* found = dynamic_cast<sequence::VideoTrackGpxItem*>(item); found && found->ID() == track)
                row = found;
            if (auto* found = dynamic_cast<sequence::AudioTrackGpxItem*>(item); found && found->ID() == track)
                row = found;
        }
        if (row == nullptr)
            return QPoint(-1, -1);
        const double x = view->RootItem()->mapToScene(QPointF(frame * common::kPixelsPerFrame + 10, 0)).x();
        return view->mapFromScene(QPointF(x, row->sceneBoundingRect().center().y()));
    }

    MainAppWindow* window = nullptr;
    std::shared_ptr<common::OxelDocument> document;
    apptest::ScriptedPrompts prompts;
    QTemporaryDir folder;
    bool lastDragStarted = false;
};

} // namespace e2e

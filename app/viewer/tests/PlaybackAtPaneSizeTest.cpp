// A clip played in a real viewer pane that shows it scaled down: the lane draws the picture at the
// size the pane shows it and, where every part of the scene draws alike at any scale and the picture
// is larger than the preview size or effects draw over it, decodes the clip to that size and draws
// the whole scene at it, its effects and titles too; the Render setting and a pane larger than the
// picture keep their sizes. The pane's picture while playing is the still's of the same picture (the
// full-size render that the pane scales down): within one code value where it is scaled the same
// way, and within the stated tolerance where it is scaled down elsewhere (by the decoder, or by the
// lane's draw). The clips are one picture held, written losslessly by Debian's ffmpeg, so that every
// frame is the same picture.

#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include "ClipInViewer.h"
#include "LaneUploadCount.h"
#include "ProgramPlugins.h"

#include <kit/ToolButton.h>

#include <glaro/GlaroView.h>
#include <glaro/gl/KtTexture.h>
#include <project/CompositionAsset.h>
#include <project/EffectInstance.h>
#include <project/PropertyValue.h>
#include <project/SequenceTracks.h>
#include <project/TextLayer.h>
#include <project/VisualObject.h>

#include <ToolMedia.h>
#include <WidgetTestSupport.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;

constexpr int kFrames = 100;

// Where the picture played is scaled down elsewhere than the still's (by the decoder, or by the
// lane's draw into a canvas of the shown size, rather than by the pane's draw of the full canvas),
// against the still: the mean difference of a channel, pixel by pixel, and of the 3 x 3 means, with
// the difference that at most one channel value in a hundred of those exceeds, in 8-bit code values.
// Measured on these clips: 0.9 to 2.8, 0.3 to 1.2 and 7 to 28; the picture placed a pixel aside
// gives 3.8, 3.1 and 83.
constexpr double kResampledMean = 3.5;
constexpr double kResampledSmoothedMean = 1.5;
constexpr int kResampledSmoothedRare = 32;

struct Differences {
    double mean = 0.0;
    // At most one value in a hundred is larger.
    int rare = 0;
    int most = 0;
};

// The mean of a channel over the 3 x 3 pixels about (x, y), or the pixel's own with radius 0.
int Around(const QImage& image, int x, int y, int channel, int radius) {
    int sum = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QRgb p = image.pixel(x + dx, y + dy);
            sum += channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
        }
    const int n = (2 * radius + 1) * (2 * radius + 1);
    return (sum + n / 2) / n;
}

// The channel differences of a and b inside rect, of each pixel or (radius 1) of each pixel's
// 3 x 3 mean: two samplings of one picture at slightly other places differ on its sharpest edges
// pixel by pixel, and hardly at all once each is seen a little out of focus, where a picture
// scaled otherwise, placed otherwise or of other colours still does.
Differences Compare(const QImage& a, const QImage& b, const QRect& rect, int radius = 0) {
    std::vector<int> all;
    for (int y = rect.top() + radius; y <= rect.bottom() - radius; ++y)
        for (int x = rect.left() + radius; x <= rect.right() - radius; ++x)
            for (int channel = 0; channel < 3; ++channel)
                all.push_back(std::abs(Around(a, x, y, channel, radius) - Around(b, x, y, channel, radius)));
    Differences d;
    if (all.empty())
        return d;
    double sum = 0.0;
    for (const int v : all)
        sum += v;
    d.mean = sum / double(all.size());
    std::sort(all.begin(), all.end());
    d.rare = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    d.most = all.back();
    return d;
}

class PlaybackAtPaneSize : public ::testing::Test, protected viewertest::ClipInViewer {
protected:
    static void SetUpTestSuite() {
        clipFolder = new QTemporaryDir;
        for (const auto& [w, h] : {std::pair{2560, 1440}, std::pair{640, 360}, std::pair{320, 180}}) {
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            std::string errors;
            ASSERT_TRUE(mediatest::RunFfmpegTool(
                {"-f", "lavfi", "-i",
                 "testsrc2=s=" + size + ":r=25:d=1,trim=end_frame=1,tpad=stop=" + std::to_string(kFrames) +
                     ":stop_mode=clone",
                 "-frames:v", std::to_string(kFrames), "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p",
                 ClipPath(w, h).toStdString()},
                &errors))
                << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
        }
    }
    static void TearDownTestSuite() {
        delete clipFolder;
        clipFolder = nullptr;
    }
    static QString ClipPath(int w, int h) {
        return clipFolder->filePath(QStringLiteral("still-%1x%2.mp4").arg(w).arg(h));
    }

    void TearDown() override {
        viewertest::StopLaneUploadCount();
        if (blurred)
            document->SetPluginManager(previousPlugins);
        PutAway(QStringLiteral("viewer-") + TestName());
    }

    // The clip of that size on a sequence of its size, blurred by that radius (none at 0), under a
    // title on the track above it when asked (a composite shot of one text layer), in a window of
    // that size.
    void Show(int w, int h, int windowWidth, int windowHeight, int blurRadius, bool title = false) {
        document = common::OxelApplication::Instance()->GetDocument();
        const bool blur = blurRadius > 0;
        blurred = blur;
        if (blur) {
            previousPlugins = document->GetPluginManager();
            document->SetPluginManager(viewertest::ProgramPlugins(document));
        }
        ASSERT_NO_FATAL_FAILURE(PutClip(
            ClipPath(w, h), kFrames, false,
            [&](const project::VisualObjectPtr& clip) {
                if (!blur)
                    return;
                for (const project::AbstractPluginPtr& plugin :
                     viewertest::ProgramPlugins(document)->Plugins())
                    if (plugin->Name() == L"Blur") {
                        const project::EffectInstancePtr effect = project::EffectInstance::Create(plugin);
                        effect->SetParent(clip->ID(), sequence->ID());
                        clip->AddEffect(effect);
                        // The Blur's radius is a whole number of pixels: a value of another kind reads as
                        // none.
                        effect->Animation().SetStaticValue("radius", project::PropertyValue(blurRadius));
                    }
                ASSERT_EQ(clip->Effects().size(), 1u) << "the Blur module is built beside the program";
            },
            w, h));
        if (title) {
            ASSERT_NO_FATAL_FAILURE(PutTitle(w, h));
        }
        ASSERT_NO_FATAL_FAILURE(ShowViewer(windowWidth, windowHeight));
        ASSERT_TRUE(StillDrawn()) << "the first still is on screen";
        // The strip takes a press of Play only after its first half second.
        QTest::qWait(600);
    }

    // A composite shot of the sequence's size holding a line of text in its lower third, on a video
    // track above the clip, as the program's own insert puts it there.
    void PutTitle(int w, int h) {
        const auto shot =
            project::CompositionAsset::Create(L"Title", project::AudioVideoSettings::Preset_None, kFrames);
        shot->Settings().SetWidth(w);
        shot->Settings().SetHeight(h);
        shot->Settings().SetFrameRate(25.0);
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        const auto text = project::TextLayer::Create(L"Title", w, h / 4);
        auto format = std::make_shared<project::TextLayer::Format>();
        format->Family = L"DejaVu Sans";
        format->Style = L"DejaVu Sans";
        format->Size = float(h) / 8.0f;
        format->FillColor = kcore::KtColorRGBA_32f{1, 1, 0.5f, 1};
        const project::TextLayer::FormatPtr& shared = text->GetOrAddFormat(format);
        text->AppendToken(
            project::TextLayer::CreateParagraphToken(project::TextLayer::Center, kcore::KtID::Generate()));
        for (const char c : std::string("Shown as it plays"))
            text->AppendToken(project::TextLayer::CreateCharToken(static_cast<unsigned short>(c), shared,
                                                                  kcore::KtID::Generate()));
        text->SetParentComposition(shot);
        text->SetEndFrame(kFrames);
        shot->AddLayer(text);
        project->Assets().AddAsset(shot);
        const auto upper = project::VideoTrack::Create(sequence, L"Video 2");
        sequence->AddVideoTrack(upper);
        model->Refresh();
        const project::VisualObjectPtr over = project::VisualObject::Create(shot, sequence);
        common::CommandProcessor::Instance().Push(
            new sequence::InsertObjectCmd(model, upper, over, 0, kFrames));
        ASSERT_EQ(upper->Objects().Count(), 1u) << "the title is on the track above the clip";
    }

    // The pane's Render setting, as the tool bar's menu sets it, and its still drawn again.
    void SetRender(int quality) {
        AbstractViewModel& model = *pane->Scene()->ViewModel();
        model.ViewState().options.quality = quality;
        model.RenderFlags().viewDirty = true;
        model.RenderFlags().frameDirty = true;
        pane->Scene()->update();
        ASSERT_TRUE(kittest::WaitFor(
            [&] { return model.View() && model.View()->DownsampleValue() == quality && StillDrawn(); },
            8000));
    }

    bool StillDrawn() {
        return kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
                return !pane->Scene()->IsResizing() && !pane->Scene()->IsPlaying() && !pictures.empty() &&
                       pictures.back().drawn && !pane->Scene()->ViewModel()->RenderFlags().frameDirty;
            },
            8000);
    }

    // The playhead put on frame, and that frame's still on screen in a view of that texture size.
    void StillOf(int frame, const std::array<std::uint32_t, 2>& texture) {
        AbstractViewModel& model = *pane->Scene()->ViewModel();
        model.SetCurrentTimeIndicator(frame);
        model.RenderFlags().frameDirty = true;
        pane->Scene()->update();
        ASSERT_TRUE(kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
                const glaro::GlaroViewPtr& view = model.ShownView();
                return StillDrawn() && pictures.back().frame == frame && view && view->Canvas() &&
                       std::uint32_t(view->Canvas()->Texture()->Width()) == texture[0] &&
                       std::uint32_t(view->Canvas()->Texture()->Height()) == texture[1];
            },
            8000))
            << "the still of frame " << frame << " is on screen at the view's own size";
    }

    QImage Grab() const {
        return static_cast<QOpenGLWidget*>(pane->Widget()->viewport())
            ->grabFramebuffer()
            .convertToFormat(QImage::Format_RGB32);
    }

    // The pane's rectangle the picture is drawn in, a pixel inside its edges.
    QRect PictureRect(int w, int h) const {
        const QWidget* viewport = pane->Widget()->viewport();
        const double zoom = pane->Scene()->ViewModel()->ViewState().textureScale;
        const double pw = w * zoom;
        const double ph = h * zoom;
        const double left = (viewport->width() - pw) / 2.0;
        const double top = (viewport->height() - ph) / 2.0;
        return QRect(int(std::ceil(left)) + 1, int(std::ceil(top)) + 1, int(pw) - 3, int(ph) - 3)
            .intersected(QRect(0, 0, viewport->width(), viewport->height()));
    }

    // Plays until the pane has painted a few pictures of its lane, and gives what it showed then.
    struct WhilePlaying {
        QImage shown;
        std::uint32_t textureWidth = 0;
        std::uint32_t textureHeight = 0;
        std::uint32_t renderedWidth = 0;
        std::uint32_t renderedHeight = 0;
        std::vector<std::pair<int, int>> uploads;
    };
    WhilePlaying Play() {
        WhilePlaying seen;
        viewertest::StartLaneUploadCount();
        QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
        EXPECT_TRUE(viewer->IsPlaying());
        QElapsedTimer elapsed;
        elapsed.start();
        QTimer look;
        look.start(20);
        const auto playedFar = [&] {
            const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
            return !pictures.empty() && pictures.back().drawn && pictures.back().frame >= 10;
        };
        while (!playedFar() && elapsed.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_TRUE(playedFar()) << "the pane shows the lane's pictures while playing";
        if (const glaro::GlaroViewPtr& view = pane->Scene()->ViewModel()->ShownView();
            view && view->Canvas()) {
            seen.textureWidth = std::uint32_t(view->Canvas()->Texture()->Width());
            seen.textureHeight = std::uint32_t(view->Canvas()->Texture()->Height());
            seen.renderedWidth = view->Canvas()->RenderedWidth();
            seen.renderedHeight = view->Canvas()->RenderedHeight();
        }
        seen.shown = Grab();
        viewer->StopPlayback();
        EXPECT_TRUE(StillDrawn()) << "the still after Stop is on screen";
        viewertest::StopLaneUploadCount();
        seen.uploads = viewertest::LaneUploadSizes();
        return seen;
    }

    static QTemporaryDir* clipFolder;
    bool blurred = false;
    std::shared_ptr<project::AbstractPluginManager> previousPlugins;
};

QTemporaryDir* PlaybackAtPaneSize::clipFolder = nullptr;

TEST_F(PlaybackAtPaneSize, ThePictureIsDrawnAndDecodedAtTheSizeThePaneShowsIt) {
    const struct Case {
        const char* name;
        int width, height;
        int windowWidth, windowHeight;
        int quality;
        int blurRadius;
        bool title;
        // Drawn at the shown size, and the clip decoded to it; otherwise at the view's own size and
        // the clip's.
        bool drawnAtShownSize;
        bool decodedAtShownSize;
    } cases[] = {
        {"a picture larger than the preview size, shown at a seventh of it", 2560, 1440, 420, 320, 2, 0,
         false, true, true},
        {"the same blurred: the blur's radius is the picture's", 2560, 1440, 420, 320, 2, 6, false, true,
         true},
        {"a picture shown at about half its size: decoded at its own", 640, 360, 420, 320, 2, 0, false, true,
         false},
        {"the same blurred: decoded and blurred at the shown size", 640, 360, 420, 320, 2, 6, false, true,
         true},
        {"the same under a title, blurred by 30 pixels", 640, 360, 420, 320, 2, 30, true, true, true},
        {"the same at Half, which renders smaller than shown", 640, 360, 420, 320, 1, 0, false, false, false},
        {"a picture in a pane larger than it", 320, 180, 800, 600, 2, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(
            Show(c.width, c.height, c.windowWidth, c.windowHeight, c.blurRadius, c.title));
        if (c.quality != 2) {
            ASSERT_NO_FATAL_FAILURE(SetRender(c.quality));
        }
        const double zoom = pane->Scene()->ViewModel()->ViewState().textureScale;
        const auto shownWidth = std::uint32_t(std::ceil(c.width * zoom));
        const auto shownHeight = std::uint32_t(std::ceil(c.height * zoom));
        if (c.drawnAtShownSize) {
            ASSERT_LT(zoom, 1.0) << "the pane shows the picture scaled down";
        }

        const WhilePlaying playing = Play();
        const std::array<std::uint32_t, 2> own = glaro::GlaroView::CanvasTextureSize(
            std::uint32_t(c.width), std::uint32_t(c.height), c.quality, 0, 0);
        // The still of another frame (the same picture), rendered anew at the view's own size: the
        // full-size render that the pane scales down.
        ASSERT_NO_FATAL_FAILURE(StillOf(2, own));
        const QImage still = Grab();
        if (c.drawnAtShownSize) {
            EXPECT_EQ(playing.textureWidth, shownWidth);
            EXPECT_EQ(playing.textureHeight, shownHeight);
            EXPECT_EQ(playing.renderedWidth, shownWidth);
            EXPECT_EQ(playing.renderedHeight, shownHeight);
        } else {
            EXPECT_EQ(playing.textureWidth, own[0]);
            EXPECT_EQ(playing.textureHeight, own[1]);
        }
        // The frames the lane uploaded: every one at the decoded size, none larger.
        // Past the preview size the viewer's pictures are decoded scaled down to it.
        const double fit = std::min({1.0, 1920.0 / c.width, 1088.0 / c.height});
        const std::pair<int, int> decoded =
            c.decodedAtShownSize
                ? std::pair{int(shownWidth), int(shownHeight)}
                : std::pair{int(std::lround(c.width * fit)), int(std::lround(c.height * fit))};
        // The decoder fits the picture into that size keeping its aspect: a side may come a pixel
        // short of it.
        const auto fits = [&](const std::pair<int, int>& size) {
            return size.first <= decoded.first && size.second <= decoded.second &&
                   size.first >= decoded.first - 1 && size.second >= decoded.second - 1;
        };
        const auto frames = std::count_if(playing.uploads.begin(), playing.uploads.end(), fits);
        EXPECT_GE(frames, 5) << "frames uploaded at " << decoded.first << " x " << decoded.second;
        for (const auto& [w, h] : playing.uploads) {
            EXPECT_LE(w * h, decoded.first * decoded.second) << "an upload of " << w << " x " << h;
        }

        const QRect rect = PictureRect(c.width, c.height);
        ASSERT_FALSE(rect.isEmpty());
        const Differences d = Compare(playing.shown, still, rect);
        const Differences smoothed = Compare(playing.shown, still, rect, 1);
        if (c.drawnAtShownSize) {
            EXPECT_LE(d.mean, kResampledMean);
            EXPECT_LE(smoothed.mean, kResampledSmoothedMean);
            EXPECT_LE(smoothed.rare, kResampledSmoothedRare);
        } else {
            EXPECT_LE(d.most, 1) << "mean " << d.mean;
        }
        viewertest::StopLaneUploadCount();
        if (blurred)
            document->SetPluginManager(previousPlugins);
        blurred = false;
        PutAway(QStringLiteral("viewer-") + TestName());
        project = project::Project::Create(nullptr);
        picture.reset();
        if (HasFatalFailure())
            return;
    }
}

} // namespace

// Every module's shell in this process: the answers to each message code, the title line message 8
// writes with the logging flag (and nothing without it), and a refused second definition.

#include "AdditiveDissolve.h"
#include "ClockWipe.h"
#include "CrossDissolve.h"
#include "CrossZoom.h"
#include "DitherDissolve.h"
#include "Fade.h"
#include "Iris.h"
#include "LinearWipe.h"
#include "PushTransition.h"
#include "RadialWipe.h"
#include "SlideTransition.h"
#include "Split.h"
#include "Waves.h"
#include "Zoom.h"

#include <plugintest/FakeHost.h>

#include <gtest/gtest.h>

using namespace oxel::plugintest;
namespace modules = oxel::modules;

namespace {

// Runs each listed module in this process through a fake host and compares its answers with its
// table row. A row supplies the definition, the first line the module logs and how many
// definitions it makes. The tests loop over the table and build a new host per module, so what can
// carry over between modules is the GL state, not the host's. A module is loaded before it is
// rendered, and its type decides whether it gets one picture or two.
struct Shell {
    const oxel::framework::ModuleDefinition& (*definition)();
    const char* title;
    int definitions; // parameters and group rows
};

// Rows hold the function and not its result, so filling the table runs no module code. Modules
// with fewer than two definitions are passed over by the last test.
const Shell kShells[] = {
    {modules::linear_wipe::Definition, "Linear Wipe Plugin", 2},
    {modules::radial_wipe::Definition, "Radial Wipe Plugin", 2},
    {modules::clock_wipe::Definition, "Clock Wipe Plugin", 3},
    {modules::iris::Definition, "Iris Plugin", 6},
    {modules::push_transition::Definition, "Push Plugin", 1},
    {modules::slide_transition::Definition, "Slide Plugin", 2},
    {modules::split::Definition, "Split Plugin", 4},
    {modules::zoom::Definition, "Zoom Plugin", 4},
    {modules::cross_zoom::Definition, "Cross Zoom Plugin", 2},
    {modules::cross_dissolve::Definition, "Cross Dissolve Plugin", 0},
    {modules::additive_dissolve::Definition, "Additive Dissolve Plugin", 0},
    {modules::dither_dissolve::Definition, "Dither Dissolve Plugin", 0},
    {modules::fade::Definition, "Fade to Color Plugin", 1},
    {modules::waves::Definition, "Waves Plugin", 25},
};

class ModuleShells : public ::glaro::testing::GlTest {};

TEST_F(ModuleShells, EachModuleAnswersEveryMessageCode) {
    const Texture a(4, 4, Rgba{1, 0, 0, 1}), b(4, 4, Rgba{0, 0, 1, 1});
    for (const Shell& shell : kShells) {
        SCOPED_TRACE(shell.title);
        FakeHost host(shell.definition());
        ASSERT_EQ(host.Load(), OxelNotifySuccess);
        EXPECT_EQ(int(host.definitions.size()), shell.definitions);
        Target target(4, 4);
        int answer = 0;
        if (host.module.identity.type == OxelModuleVideoTransition) {
            TransitionRecord record(a.Record(), b.Record(), target);
            answer = host.Render(record.record);
        } else {
            EffectRecord record(a.Record(), target, 4, 4);
            answer = host.Render(record.record);
        }
        EXPECT_EQ(answer, OxelNotifySuccess);
        EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
        // A module that asks for change notices has to accept them, and one that does not has to
        // report the message as not handled, so the declared flag and the handler cannot drift
        // apart.
        const bool handlesChanges = host.module.identity.requiredFeatures & OxelFeatureChangeNotices;
        EXPECT_EQ(host.ChangeParameter("none"), handlesChanges ? OxelNotifySuccess : OxelNotifyNotHandled);
        for (int message : {3, 4})
            EXPECT_EQ(host.Send(message), OxelNotifySuccess) << message;
        for (int message : {5, 6, 9, 11, 15, -1})
            EXPECT_EQ(host.Send(message), OxelNotifyNotHandled) << message;
        EXPECT_EQ(host.Send(OxelQueryRenderState), OxelNotifyStatePerRender);
        // A module with a pixel stage offers it; one without does not handle the message.
        tagOxelPixelStage offer{};
        EXPECT_EQ(host.Send(OxelQueryPixelStage, &offer),
                  host.module.stage ? OxelNotifySuccess : OxelNotifyNotHandled);
        EXPECT_EQ(offer.variantCount, host.module.stage ? 1 : 0);
    }
}

// Each pass draws over its whole target, so the clear colour the host left makes no difference.
TEST_F(ModuleShells, NoModuleDependsOnTheHostsClearColour) {
    Pixels pixels(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            pixels.Set(x, y, {x / 5.0f, y / 4.0f, 0.5f, 1.0f});
    const Texture a(pixels), b(6, 5, Rgba{0, 0, 1, 1});
    for (const Shell& shell : kShells) {
        FakeHost host(shell.definition());
        ASSERT_EQ(host.Load(), OxelNotifySuccess);
        ImageRGBAF pictures[2];
        // A pixel that a pass cleared but did not draw over would differ between the two runs:
        // transparent black against a visible colour.
        const Rgba clears[2] = {{0, 0, 0, 0}, {0.3f, 0.6f, 0.9f, 1.0f}};
        for (int i = 0; i < 2; ++i) {
            Target target(6, 5);
            if (host.module.identity.type == OxelModuleVideoTransition) {
                TransitionRecord record(a.Record(), b.Record(), target);
                record.record.time = 400;
                // Set last before the render, after the target and record are built, so that GL
                // work done in building them cannot change it.
                glClearColor(clears[i][0], clears[i][1], clears[i][2], clears[i][3]);
                host.Render(record.record);
            } else {
                EffectRecord record(a.Record(), target, 6, 5);
                glClearColor(clears[i][0], clears[i][1], clears[i][2], clears[i][3]);
                host.Render(record.record);
            }
            // The clear colour is handed over too, because the module has to leave the host's
            // value in place.
            EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record(), clears[i])) << shell.title;
            pictures[i] = target.Read();
        }
        // Back to GL's initial clear colour, so the next module and later tests do not start from
        // this one's.
        glClearColor(0, 0, 0, 0);
        EXPECT_TRUE(ImageNear(pictures[1], pictures[0], 0.0f, std::string("clear-colour-") + shell.title));
    }
}

TEST_F(ModuleShells, TheTitleLineComesFirstOnlyWhenLogging) {
    for (const Shell& shell : kShells) {
        for (bool logging : {true, false}) {
            FakeHost host(shell.definition());
            host.verbose = logging;
            ::testing::internal::CaptureStdout();
            const int answer = host.Load();
            // Ends the capture before the checks, since gtest prints its failures to stdout as
            // well and they would be swallowed.
            const std::string output = ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(answer, OxelNotifySuccess) << shell.title;
            if (logging)
                EXPECT_EQ(output.substr(0, output.find('\n')), shell.title);
            else
                EXPECT_EQ(output, "") << shell.title;
        }
    }
}

TEST_F(ModuleShells, ARefusedSecondDefinitionAnswers5AndKeepsTheFirst) {
    for (const Shell& shell : kShells) {
        if (shell.definitions < 2)
            continue;
        FakeHost host(shell.definition());
        // The index counts from 0, so this turns down the second definition.
        host.refuseDefinition = 1;
        // Sent one by one instead of through Load, so the test can tell that loading succeeds and
        // that the refusal surfaces at the property query.
        EXPECT_EQ(host.Send(OxelPluginLoaded), OxelNotifySuccess);
        EXPECT_EQ(host.Send(OxelQueryProperties), OxelNotifyFailed) << shell.title;
        // Waves makes 25 definitions when none is refused, so a count of 2 shows that it stops at
        // the refusal and tries no further ones.
        EXPECT_EQ(host.definitions.size(), 2u) << shell.title;
    }
}

} // namespace

// The standalone application's own window, built in this process as the application builds it.
#include "editor/PluginEditor.h"
#include "helpers/TestEnvironment.h"
#include "helpers/WindowSupport.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Builds the window as the application does: a holder given no settings, moved into the window, so
// destroying the window also destroys the holder and the processor it holds.
std::unique_ptr<juce::StandaloneFilterWindow> openApplicationWindow()
{
    auto holder = std::make_unique<juce::StandalonePluginHolder> (nullptr, false);
    auto window = std::make_unique<juce::StandaloneFilterWindow> (
        "Tovalix", juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), std::move (holder));
    window->setVisible (true);
    return window;
}

TEST (StandaloneApplication, StartsWithTheEditorAndClosesWithAMenuOpen)
{
    if (! tovalix::test::hasDisplay())
        GTEST_SKIP() << "no display (DISPLAY unset): scripts/test.sh runs this under a virtual X server";

    tovalix::test::clearTemporaryHome();
    // The count taken before the window exists is what the end of the test expects again, once the
    // window and its menu are gone.
    const auto componentsBefore = juce::Desktop::getInstance().getNumComponents();
    auto window = openApplicationWindow();
    ASSERT_TRUE (tovalix::test::runMessageLoopUntil ([&] { return window->isShowing(); }, 5000));

    auto* processor = window->getAudioProcessor();
    ASSERT_NE (processor, nullptr);
    // The cast yields null when the active editor is any other editor type.
    auto* editor = dynamic_cast<ZuvoRiserAudioProcessorEditor*> (processor->getActiveEditor());
    ASSERT_NE (editor, nullptr) << "the window shows another editor";
    EXPECT_TRUE (editor->isShowing());
    EXPECT_EQ (editor->getWidth(), 600);
    EXPECT_EQ (editor->getHeight(), 360);
    EXPECT_TRUE (window->isResizable());

    // Open the genre menu from the header, then quit as the application does.
    auto* pill = editor->getComponentAt (421, 27);
    // Point 421, 27, in editor coordinates, must land on the header control titled Genre, so
    // moving that control breaks this lookup.
    ASSERT_NE (pill, nullptr);
    ASSERT_EQ (pill->getTitle(), "Genre");
    const auto now = juce::Time::getCurrentTime();
    const auto local = pill->getLocalBounds().getCentre().toFloat();
    // A hand-built left-button press at the pill's centre, with the pill as both event and
    // originating component and one click, sent straight to its mouseDown.
    pill->mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), local, juce::ModifierKeys::leftButtonModifier,
                       0.0f, 0.0f, 0.0f, 0.0f, 0.0f, pill, pill, now, local, now, 1, false });
    ASSERT_TRUE (tovalix::test::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 5000));

    // Destroying the window while the menu is still modal is the quit case under test.
    window.reset();
    // Not asserted: this wait only gives deferred deletions time before the two checks below.
    tovalix::test::runMessageLoopUntil ([&] { return juce::Desktop::getInstance().getNumComponents() <= componentsBefore; }, 2000);

    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), componentsBefore);
}
} // namespace

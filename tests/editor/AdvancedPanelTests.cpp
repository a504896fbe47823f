/*
 * Tests AdvancedPanel against a LayoutHost whose AudioProcessorValueTreeState feeds the panel. The
 * tests check its layout at the design size, the order and setup of its children, and the two-way
 * binding of sliders and combo box to parameters. They also check the reset button's gestures, the
 * text and colour of a shown value, controls whose parameters are absent or of another type, and
 * painting at odd sizes. AdvancedPanelTestAccess reaches the panel's rows, box, button and value
 * formatter, and GestureLog records the listener events that reset produces.
 */
#include "editor/AdvancedPanel.h"
#include "processor/Parameters.h"
#include "helpers/WindowSupport.h"
#include "helpers/LayoutHost.h"

#include "PaintAtSizes.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuvo
{
// Row indexes are cast straight to size_t and used to index rows, so callers must pass 0 to
// numEffects - 1.
struct AdvancedPanelTestAccess
{
    static juce::Slider& slider (AdvancedPanel& panel, int row) { return panel.rows[static_cast<size_t> (row)].slider; }
    // A row counts as attached only when its attachment pointer is set; the missing-parameters
    // test expects it null for an absent parameter.
    static bool attached (const AdvancedPanel& panel, int row) { return panel.rows[static_cast<size_t> (row)].attachment != nullptr; }
    static juce::ComboBox& box (AdvancedPanel& panel) { return panel.rampCurveBox; }
    static juce::TextButton& resetButton (AdvancedPanel& panel) { return panel.resetButton; }
    static auto valueDisplay (const GenreTheme& t, double v) { return AdvancedPanel::getValueDisplay (t, v); }
};
} // namespace zuvo

namespace
{
using zuvo::AdvancedPanel;
using zuvo::findGenreTheme;
using Access = zuvo::AdvancedPanelTestAccess;

/** Records the order of gesture begins and ends over several parameters. */
class GestureLog final : public juce::AudioProcessorParameter::Listener
{
public:
    // Registers itself on each watched parameter here and unregisters in the destructor, so the
    // log must not outlive those parameters.
    explicit GestureLog (std::vector<juce::RangedAudioParameter*> watchedParameters)
        : watched (std::move (watchedParameters))
    {
        for (auto* p : watched)
            p->addListener (this);
    }

    ~GestureLog() override
    {
        for (auto* p : watched)
            p->removeListener (this);
    }

    /** One entry per event: "+index" for a begin, "=index" for a value, "-index" for an end. */
    juce::StringArray events;

private:
    // Value changes are logged with the index JUCE passes, so they interleave with gesture events
    // in the order they arrive.
    void parameterValueChanged (int index, float) override { events.add ("=" + juce::String (index)); }
    void parameterGestureChanged (int index, bool starting) override { events.add ((starting ? "+" : "-") + juce::String (index)); }

    std::vector<juce::RangedAudioParameter*> watched;
};

// Dereferences the lookup result, so the effect's amount parameter must exist in the state.
juce::RangedAudioParameter& amountParameter (juce::AudioProcessorValueTreeState& state, int effect)
{
    return *state.getParameter (ParameterIds::amount (effect));
}

class AdvancedPanelTest : public ::testing::Test
{
protected:
    tovalix::test::LayoutHost processor;
    juce::AudioProcessorValueTreeState& state = processor.state;
    // Declared after processor and state, so the panel is built from an already constructed state.
    AdvancedPanel panel { state };

    // 388 by 226 is the size the layout test's rectangles are measured against.
    void SetUp() override { panel.setBounds (198, 44, 388, 226); }

    void setAmount (int effect, float value)
    {
        auto& p = amountParameter (state, effect);
        // setValueNotifyingHost takes a normalised value, so the plain amount is converted first:
        // in a 0 to 1.5 range, 0.3 becomes 0.2.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
};

TEST_F (AdvancedPanelTest, LaysOutRowsBoxAndButtonAtTheDesignSize)
{
    // Rows stack 19 pixels apart from y 28, so row 2 sits at y 66.
    for (int i = 0; i < numEffects; ++i)
        EXPECT_EQ (Access::slider (panel, i).getBounds(), juce::Rectangle<int> (78, 28 + 19 * i, 252, 19)) << "row " << i;

    EXPECT_EQ (Access::box (panel).getBounds(), juce::Rectangle<int> (92, 200, 110, 24));
    EXPECT_EQ (Access::resetButton (panel).getBounds(), juce::Rectangle<int> (234, 200, 140, 24));
}

TEST_F (AdvancedPanelTest, ChildrenRunFromTheSlidersToTheButton)
{
    // One slider per effect, then the combo box, then the reset button, in that child order.
    ASSERT_EQ (panel.getNumChildComponents(), numEffects + 2);

    const juce::StringArray titles { "Filter", "EQ", "Delay", "Reverb", "Width", "Noise", "Stutter", "Drive", "Pitch" };

    for (int i = 0; i < numEffects; ++i)
    {
        auto& slider = Access::slider (panel, i);
        EXPECT_EQ (panel.getChildComponent (i), &slider);
        EXPECT_TRUE (slider.isVisible());
        EXPECT_EQ (slider.getTitle(), titles[i] + " amount");
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 1.0);
        EXPECT_TRUE (slider.getTooltip().isEmpty());
    }

    EXPECT_EQ (panel.getChildComponent (numEffects), &Access::box (panel));
    EXPECT_EQ (panel.getChildComponent (numEffects + 1), &Access::resetButton (panel));
    EXPECT_EQ (Access::resetButton (panel).getButtonText(), "Reset all to 100%");
    EXPECT_TRUE (Access::resetButton (panel).getTooltip().isEmpty());
    EXPECT_EQ (Access::box (panel).getTooltip(), "Shape of the auto-ramp: steady, or slow then surging at the end.");
}

TEST_F (AdvancedPanelTest, SlidersTakeTheAmountRangeAndFollowTheirParametersBothWays)
{
    for (int i = 0; i < numEffects; ++i)
    {
        auto& slider = Access::slider (panel, i);
        EXPECT_DOUBLE_EQ (slider.getMinimum(), 0.0);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), 1.5);
        EXPECT_NEAR (slider.getInterval(), 0.01, 1e-9);
        EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);

        // Each row gets 0.1 times its index, so the rows are checked against different values, and
        // row 0 at 0 tests the bottom of the range.
        const auto value = 0.1f * static_cast<float> (i);
        setAmount (i, value);
        EXPECT_NEAR (slider.getValue(), value, 1e-6) << "row " << i;

        // A synchronous notification makes the slider write its parameter before the check below.
        slider.setValue (1.25, juce::sendNotificationSync);
        EXPECT_NEAR (amountParameter (state, i).convertFrom0to1 (amountParameter (state, i).getValue()), 1.25f, 1e-6);
    }
}

TEST_F (AdvancedPanelTest, RampCurveBoxListsTheChoicesAndFollowsTheParameter)
{
    auto& box = Access::box (panel);
    auto& curve = *state.getParameter (ParameterIds::rampCurve);

    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (0), "Linear");
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemText (1), "Late surge");
    EXPECT_EQ (box.getItemId (1), 2);
    EXPECT_EQ (box.getSelectedId(), 1);

    // Normalised 1.0 is the second of two choices, shown as item id 2; ids run one above the
    // choice index.
    curve.setValueNotifyingHost (1.0f);
    EXPECT_EQ (box.getSelectedId(), 2);

    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (curve.getValue(), 0.0f);
}

TEST_F (AdvancedPanelTest, ResetPutsEveryAmountBackToOneInItsOwnGestureInEffectOrder)
{
    std::vector<juce::RangedAudioParameter*> amounts;

    for (int i = 0; i < numEffects; ++i)
    {
        // Even rows go to 0 and odd rows to 1.5, so every amount really changes on reset and
        // produces a value event.
        setAmount (i, i % 2 == 0 ? 0.0f : 1.5f);
        amounts.push_back (&amountParameter (state, i));
    }

    GestureLog log (amounts);
    Access::resetButton (panel).triggerClick();
    // Lets the message loop run for a while so any deferred click handling finishes before the log
    // is read.
    tovalix::test::runMessageLoopFor (30);

    juce::StringArray expected;

    for (auto* p : amounts)
    {
        const auto index = juce::String (p->getParameterIndex());
        // Each parameter's begin, value and end must finish before the next parameter's begin, in
        // effect order.
        expected.addArray (juce::StringArray { "+" + index, "=" + index, "-" + index });
    }

    EXPECT_EQ (log.events, expected);

    for (int i = 0; i < numEffects; ++i)
    {
        EXPECT_FLOAT_EQ (amountParameter (state, i).convertFrom0to1 (amountParameter (state, i).getValue()), 1.0f);
        EXPECT_DOUBLE_EQ (Access::slider (panel, i).getValue(), 1.0) << "row " << i;
    }
}

TEST (AdvancedPanelValues, ReadAsOffPercentOrBoostInTheirColours)
{
    const auto& t = findGenreTheme ("Techno");

    struct Case
    {
        double value;
        const char* text;
        juce::Colour colour;
    };

    // Below one percent reads "off" in textDim, up to 100% uses text, and anything above 1.0 uses
    // accent2; 0.004 probes just under the first step.
    const Case cases[] = {
        { 0.0, "off", t.textDim },
        { 0.004, "off", t.textDim },
        { 0.01, "1%", t.text },
        { 0.5, "50%", t.text },
        { 1.0, "100%", t.text },
        { 1.01, "101%", t.accent2 },
        { 1.5, "150%", t.accent2 },
    };

    for (const auto& c : cases)
    {
        const auto shown = Access::valueDisplay (t, c.value);
        EXPECT_EQ (shown.text, c.text) << c.value;
        EXPECT_EQ (shown.colour, c.colour) << c.value;
    }
}

TEST (AdvancedPanelMissingParameters, LeavesTheirControlsUnattachedAndSkipsThemOnReset)
{
    // A layout without the "eq" amount, and a ramp curve that is not a choice.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Leaves out only the eq amount; filter keeps its parameter, so the test can check one
    // attached row and one unattached.
    for (int i = 0; i < numEffects; ++i)
        if (i != static_cast<int> (EffectId::eq))
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIds::amount (i), 1 }, "Amount",
                                                                     juce::NormalisableRange<float> (0.0f, 1.5f, 0.01f), 0.4f));

    // A bool under the ramp curve id: the box gets no items but still keeps its tooltip.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParameterIds::rampCurve, 1 }, "Ramp Curve", false));

    tovalix::test::LayoutHost processor (std::move (layout));
    AdvancedPanel panel (processor.state);

    EXPECT_FALSE (Access::attached (panel, static_cast<int> (EffectId::eq)));
    EXPECT_TRUE (Access::attached (panel, static_cast<int> (EffectId::filter)));
    EXPECT_EQ (Access::box (panel).getNumItems(), 0);
    EXPECT_EQ (Access::box (panel).getTooltip(), "Shape of the auto-ramp: steady, or slow then surging at the end.");

    // Reset must skip the missing eq amount and still move the others from their 0.4 default to
    // 1.0.
    panel.resetAllAmounts();

    for (int i = 0; i < numEffects; ++i)
    {
        // getParameter gives null for eq here, so only the amounts that exist are checked.
        if (auto* p = processor.state.getParameter (ParameterIds::amount (i)))
        {
            EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getValue()), 1.0f);
        }
    }
}

TEST_F (AdvancedPanelTest, PaintsAtAnySizeWithoutComplaint)
{
    // The list includes zero and very small sizes, so painting must cope with empty or tiny
    // bounds.
    tovalix::test::paintAtSizes (panel, { juce::Point<int> (388, 226), juce::Point<int> (0, 0), juce::Point<int> (20, 10) });
}
} // namespace

/*
 * Builds and drives the plug-in's editor. The constructor places every widget on the Canvas at
 * fixed design coordinates and attaches the toggles and the ramp-length box to their parameters.
 * It then sets a fixed-aspect resizable window and starts a 33 ms timer. resized scales the whole
 * Canvas to the window width rather than laying widgets out again. Each tick copies the
 * processor's genre, preset name, displayed INTENSITY, ramp flag and output peaks to the widgets,
 * repainting only what moved past small thresholds.
 */
#include "editor/PluginEditor.h"

#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr int designWidth = 600;
constexpr int designHeight = 360;
constexpr int tickIntervalMs = 33;
// The largest time step handed to the energy animation.
constexpr double maxFrameSeconds = 0.1;
// Changes in displayed INTENSITY below these two thresholds skip the knob's and the glow's
// repaints, so a still value costs no painting per tick.
constexpr float rampRepaintThreshold = 0.0005f;
constexpr float glowRepaintThreshold = 0.002f;
} // namespace

juce::RangedAudioParameter* ZuvoRiserAudioProcessorEditor::getParameterByID (ZuvoRiserAudioProcessor& p, const juce::String& parameterID)
{
    return p.parameters.getParameter (parameterID);
}

ZuvoRiserAudioProcessorEditor::ZuvoRiserAudioProcessorEditor (ZuvoRiserAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      intensityKnob (*getParameterByID (p, ParameterIds::intensity)),
      presetSelector (p),
      genrePill (p),
      advancedPanel (p.parameters),
      tailsRingAttachment (*getParameterByID (p, ParameterIds::tailsRing), tailsRingToggle, nullptr),
      volumeRideAttachment (*getParameterByID (p, ParameterIds::volumeRide), volumeRideToggle, nullptr),
      autoRampAttachment (*getParameterByID (p, ParameterIds::autoRamp), autoRampToggle, nullptr),
      tooltipWindow (this)
{
    // The editor keeps the framework's look-and-feel; everything on the Canvas, and the
    // tooltips, draw in the genre's.
    canvas.setLookAndFeel (&lookAndFeel);
    // lookAndFeel is declared before canvas and tooltipWindow, so it outlives both; the destructor
    // still detaches it from both first.
    tooltipWindow.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (canvas);

    for (auto* widget : std::initializer_list<juce::Component*> { &energyVisual, &intensityKnob, &presetSelector, &genrePill,
                                                                   &outputMeter, &tailsRingToggle, &volumeRideToggle,
                                                                   &autoRampToggle, &rampBarsBox, &advancedButton })
        canvas.addAndMakeVisible (widget);

    // Added hidden; the ADV button's toggle state shows and hides it.
    canvas.addChildComponent (advancedPanel);

    // The box is filled and attached only when the parameter exists as a choice parameter. Item
    // IDs start at 1 because a ComboBox treats 0 as no selection.
    if (auto* rampBars = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (ParameterIds::rampBars)))
    {
        rampBarsBox.addItemList (rampBars->choices, 1);
        rampBarsAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*rampBars, rampBarsBox, nullptr);
    }

    advancedButton.setClickingTogglesState (true);
    advancedButton.onClick = [this] { advancedPanel.setVisible (advancedButton.getToggleState()); };

    tailsRingToggle.setTooltip ("Off: reverb and delay tails are cut the moment INTENSITY drops to 0. On: they ring out.");
    volumeRideToggle.setTooltip ("Gently raises the output as the low end is filtered away, so the buildup doesn't feel quieter.");
    autoRampToggle.setTooltip ("Press play and Tovalix ramps INTENSITY by itself over the chosen number of bars, then drops to 0 "
                               "on the next downbeat. No automation clip needed.");
    rampBarsBox.setTooltip ("Auto-ramp length. The ramp starts at the bar where playback starts.");
    advancedButton.setTooltip ("Advanced: set how much each effect moves.");
    genrePill.setTooltip ("Genre: switches theme and loads that genre's first preset.");

    const auto left = Canvas::leftPanelArea;
    const auto right = Canvas::rightPanelArea;

    energyVisual.setBounds (left.reduced (4));
    intensityKnob.setBounds (195, 44, 210, 210);
    presetSelector.setBounds (185, 276, 230, 36);
    genrePill.setBounds (352, 14, 138, 26);
    advancedButton.setBounds (500, 14, 80, 26);
    // All bounds are in design pixels on the 600 x 360 Canvas, and the Canvas transform supplies
    // the window's scale. The panel spans from just right of the knob's left edge to the right
    // panel's lower-right corner.
    advancedPanel.setBounds (juce::Rectangle<int>::leftTopRightBottom (198, 44, right.getRight(), right.getBottom()));
    autoRampToggle.setBounds (right.getX() + 12, right.getY() + 30, 120, 22);
    rampBarsBox.setBounds (right.getX() + 14, right.getY() + 56, 80, 22);
    volumeRideToggle.setBounds (right.getX() + 12, right.getY() + 98, 120, 22);
    tailsRingToggle.setBounds (right.getX() + 12, right.getY() + 124, 120, 22);
    outputMeter.setBounds (right.getRight() - 40, right.getY() + 10, 28, right.getHeight() - 20);

    // The Canvas places its glow from this area, so it is copied after the knob has its bounds.
    canvas.knobArea = intensityKnob.getBounds().toFloat();

    setResizable (true, true);
    setResizeLimits (450, 270, 1200, 720);
    // With the aspect fixed at 600:360, the limits 450 x 270 and 1200 x 720 are scales 0.75 and 2.
    getConstrainer()->setFixedAspectRatio (static_cast<double> (designWidth) / static_cast<double> (designHeight));
    setSize (designWidth, designHeight);

    // Stored so the first tick does not apply the same theme again.
    currentGenre = processor.getActivePresetGenre();
    applyTheme (zuvo::findGenreTheme (currentGenre));

    // Seeded here so the first tick measures its step from construction.
    lastFrameSeconds = juce::Time::getMillisecondCounterHiRes() * 0.001;
    startTimer (tickIntervalMs);
}

ZuvoRiserAudioProcessorEditor::~ZuvoRiserAudioProcessorEditor()
{
    // Stops ticks before the members that timerCallback uses are destroyed.
    stopTimer();
    tooltipWindow.setLookAndFeel (nullptr);
    canvas.setLookAndFeel (nullptr);
}

//==============================================================================
void ZuvoRiserAudioProcessorEditor::paint (juce::Graphics& g)
{
    // JUCE leaves out an opaque child's area only while the child is not transformed; the Canvas
    // is, at every width but the design's, so its area is left out here.
    g.excludeClipRegion (getLocalArea (&canvas, canvas.getLocalBounds().toFloat()).getLargestIntegerWithin());
    // Only the window area left outside the scaled Canvas is filled.
    g.fillAll (canvas.theme->bgBottom);
}

void ZuvoRiserAudioProcessorEditor::resized()
{
    // The Canvas keeps its design size; only its transform changes. A 900-pixel-wide window gives
    // a scale of 1.5.
    canvas.setBounds (0, 0, designWidth, designHeight);

    // A zero width would collapse the Canvas into a transform that cannot be inverted; the
    // last good scale stays until the window has a width again.
    const auto scale = static_cast<float> (getWidth()) / static_cast<float> (designWidth);

    if (scale > 0.0f)
        canvas.setTransform (juce::AffineTransform::scale (scale));
}

void ZuvoRiserAudioProcessorEditor::applyTheme (const zuvo::GenreTheme& t)
{
    lookAndFeel.applyTheme (t);
    canvas.theme = &t;

    energyVisual.theme = &t;
    energyVisual.repaint();
    intensityKnob.theme = &t;
    intensityKnob.repaint();
    presetSelector.theme = &t;
    presetSelector.repaint();
    genrePill.theme = &t;
    genrePill.repaint();
    outputMeter.theme = &t;
    outputMeter.repaint();
    advancedPanel.theme = &t;
    advancedPanel.repaint();

    // Lets the Canvas and its children pick up the look-and-feel's new colours.
    canvas.sendLookAndFeelChange();
    canvas.repaint();
}

//==============================================================================
float ZuvoRiserAudioProcessorEditor::getFrameTime (double previousSeconds, double nowSeconds) noexcept
{
    // A stalled message thread steps the animation by a tenth at most; a clock going back, by nothing.
    return static_cast<float> (juce::jlimit (0.0, maxFrameSeconds, nowSeconds - previousSeconds));
}

void ZuvoRiserAudioProcessorEditor::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    // Ticks 33 ms apart give a dt of 0.033; after a 2 s stall, dt is 0.1.
    const auto dt = getFrameTime (lastFrameSeconds, now);
    lastFrameSeconds = now;

    if (const auto genre = processor.getActivePresetGenre(); genre != currentGenre)
    {
        currentGenre = genre;
        applyTheme (zuvo::findGenreTheme (genre));
    }

    presetSelector.refreshName();

    const auto shown = processor.displayIntensity.load();
    const auto rampRunning = processor.autoRampRunning.load();

    // Repaints when the ramp starts or stops, or while it runs and the value has moved past the
    // threshold. A finished ramp therefore repaints once more to clear its display.
    if (rampRunning != intensityKnob.rampRunning
        || (rampRunning && std::abs (shown - intensityKnob.rampValue) > rampRepaintThreshold))
    {
        intensityKnob.rampRunning = rampRunning;
        intensityKnob.rampValue = shown;
        intensityKnob.repaint();
    }

    // Clamped to 0..1 for the energy display only; the knob and glow get the raw value.
    energyVisual.targetEnergy = juce::jlimit (0.0f, 1.0f, shown);
    energyVisual.update (dt);

    if (std::abs (canvas.intensity - shown) > glowRepaintThreshold)
    {
        canvas.intensity = shown;
        // Repaints only the glow's square, not the whole Canvas.
        canvas.repaint (canvas.getGlowRepaintArea());
    }

    // Each read also resets that channel's peak, so every tick shows the loudest level since the
    // previous tick.
    const auto rightPeak = processor.readAndResetPeak (1);
    const auto leftPeak = processor.readAndResetPeak (0);
    outputMeter.setLevels (leftPeak, rightPeak);
}

#pragma once

#include "editor/GenreTheme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace zuvo
{
/** The INTENSITY dial: a 270-degree sweep with 25 ticks, a lit value arc, a centre disc with a
    pointer, the value in percent and a caption. Drag (Ctrl for fine), wheel and double-click set
    the parameter through an attachment, inside host change gestures. While the auto-ramp plays
    it shows the ramp's value with the caption "AUTO RAMP".
*/
class IntensityKnob : public juce::Component
{
public:
    explicit IntensityKnob (juce::RangedAudioParameter& intensityParameter);
    ~IntensityKnob() override;

    /** Clamps to 0..1 and sends the value, either inside the open gesture or as one of its own. */
    void setValue (float newValue, bool asPartOfGesture);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    void paint (juce::Graphics&) override;

    const GenreTheme* theme;
    bool rampRunning = false; ///< the auto-ramp plays: show rampValue instead of the parameter
    float rampValue = 0.0f;   ///< the processor's displayed INTENSITY

private:
    friend struct IntensityKnobTestAccess;

    static constexpr int numTicks = 25;
    static constexpr float dragUnitsPerSweep = 220.0f;
    static constexpr float fineDragFactor = 10.0f;
    static constexpr float wheelStep = 0.02f;
    static constexpr float fineWheelStep = 0.002f;

    struct Geometry
    {
        juce::Point<float> centre;
        float outerRadius = 0.0f; ///< where the ticks start
        float trackRadius = 0.0f; ///< track and value arc
        float discRadius = 0.0f;
        juce::Rectangle<float> valueBox;
        juce::Rectangle<float> captionBox;
        float valueFontHeight = 0.0f;
        float captionFontHeight = 0.0f;
    };

    struct DisplayState
    {
        float shown = 0.0f; ///< the value drawn: the ramp's while it runs, else the knob's
        bool drawsValueArc = false;
        int litTicks = 0;
        juce::String valueText;
        juce::String caption;
    };

    /** Where everything lies for a knob of the given size; radii never go below 0. */
    static Geometry getGeometry (float width, float height) noexcept;

    /** The angle of a proportion of the sweep, clockwise from 12 o'clock. */
    static float getAngle (float proportion) noexcept;

    /** The point at the given radius and angle from the centre. */
    static juce::Point<float> getPointOnCircle (juce::Point<float> centre, float radius, float angle) noexcept;

    static DisplayState getDisplayState (bool rampIsRunning, float rampDisplayValue, float knobValue);
    static bool isTickLit (int tick, float shown) noexcept;
    static juce::Colour getTickColour (const GenreTheme&, int tick, float shown) noexcept;

    /** Right and up raise the value; both axes add up. */
    static float getDragDistance (juce::Point<float> from, juce::Point<float> to) noexcept;

    /** +step, -step or 0 for one wheel event, whatever its size. */
    static float getWheelChange (const juce::MouseWheelDetails&, bool fine) noexcept;

    /** The shapes that depend on the size alone, the track's outline also on the device scale
        (a stroke is flattened finer at a larger scale). Made again only when either changes.
    */
    struct Shapes
    {
        int width = -1, height = -1;
        float scale = 0.0f;
        std::array<juce::Path, numTicks> ticks;
        juce::Path trackOutline;
    };

    void updateShapes (const Geometry&, float scale);

    void attachmentCallback (float newValue);

    Shapes shapes;
    juce::ParameterAttachment attachment;
    float value = 0.0f;
    juce::Point<float> lastDragPos;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IntensityKnob)
};
} // namespace zuvo

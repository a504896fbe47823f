#pragma once

#include "editor/GenreTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZuvoRiserAudioProcessor;

namespace zuvo
{
struct GenrePillTestAccess;

/** The header's genre button: names the current theme's genre and opens a menu of the seven
    genres, where a choice loads that genre's first factory preset. The editor's timer then
    re-themes everything after the new preset; the pill never changes the theme itself.
*/
class GenrePill : public juce::Component,
                  public juce::SettableTooltipClient
{
    ZuvoRiserAudioProcessor& processor;

public:
    explicit GenrePill (ZuvoRiserAudioProcessor&);
    ~GenrePill() override;

    /** Any button, anywhere: shows the genre menu. */
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The menu's result: an id from 1 to 7 loads the first factory preset of that genre;
        anything else (0 for a dismissed menu) changes nothing.
    */
    void handleGenreChosen (int result);

    const GenreTheme* theme;

private:
    friend struct GenrePillTestAccess;

    juce::PopupMenu createMenu() const;

    bool menuOpen = false; ///< our menu is on screen; it must not outlive the look-and-feel

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenrePill)
};
} // namespace zuvo

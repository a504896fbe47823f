#pragma once

#include "editor/GenreTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ZuvoRiserAudioProcessor;

namespace zuvo
{
struct PresetSelectorTestAccess;

/** The pill below the knob that names the active preset. Its arrow ends step through the
    factory presets of the active genre; its middle opens the preset menu: a submenu per genre,
    the user presets, "Save current as..." and "Open presets folder". A "USER" badge marks a
    user preset.
*/
class PresetSelector : public juce::Component
{
    ZuvoRiserAudioProcessor& processor;

public:
    explicit PresetSelector (ZuvoRiserAudioProcessor&);

    /** Closes an open menu or save dialog: neither may outlive the selector or the
        look-and-feel they draw with.
    */
    ~PresetSelector() override;

    /** Brings the shown name and badge in line with the processor; repaints only on a change. */
    void refreshName();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    const GenreTheme* theme;

    enum HitZone
    {
        none = 0,
        previous = 1,
        menu = 2,
        next = 3
    };

    static constexpr int userItemIdBase = 10000;
    static constexpr int saveAsItemId = 20001;
    static constexpr int openFolderItemId = 20002;

    /** The most user presets the menu lists, so that their ids stay below saveAsItemId. */
    static constexpr int maxUserMenuItems = saveAsItemId - 1 - userItemIdBase;

private:
    friend struct PresetSelectorTestAccess;

    juce::String displayedName;
    bool showingUserPreset = false;
    int hoverZone = none;

    bool menuOpen = false;                                ///< our menu is on screen
    juce::Component::SafePointer<juce::AlertWindow> saveDialog; ///< the open save dialog, if any

    /** How a failure reaches the user: an asynchronous warning box titled "Tovalix". */
    std::function<void (const juce::String& message)> showWarning;

    /** How the user preset folder is shown: the system's file browser. */
    std::function<void (const juce::File& folder)> revealFolder;

    HitZone hitTestZone (juce::Point<float> position) const noexcept;
    void stepPreset (int delta);

    void showMenu();
    juce::PopupMenu createMenu (const juce::Array<juce::File>& userFiles) const;
    void handleMenuResult (int result, const juce::Array<juce::File>& userFiles);

    void showSaveDialog();
    std::unique_ptr<juce::AlertWindow> createSaveDialog();
    void handleSaveResult (int result, const juce::String& typedName);

    void drawArrowZone (juce::Graphics&, juce::Rectangle<float> zone, bool pointsLeft, bool hovered, float height) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSelector)
};
} // namespace zuvo

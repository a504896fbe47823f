/*
 * A pill-shaped preset control. The left and right zones step through the active genre's factory
 * presets. The middle zone opens an asynchronous menu of factory presets by genre, the user preset
 * files, a save command and a folder command. Every action goes through the processor, and
 * refreshName copies the processor's name and user flag back, repainting only when either changed.
 * Warnings and folder reveals go through the stored showWarning and revealFolder functions.
 */
#include "editor/PresetSelector.h"

#include "editor/Painting.h"
#include "presets/FactoryBank.h"
#include "presets/UserPresetFiles.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace zuvo
{
namespace
{
void showWarningBox (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Tovalix", message);
}

// startAsProcess on a folder opens it with the system's default handler.
void openInFileBrowser (const juce::File& folder)
{
    folder.startAsProcess();
}
} // namespace

PresetSelector::PresetSelector (ZuvoRiserAudioProcessor& p)
    : processor (p),
      theme (&findGenreTheme ("Classic")),
      showWarning (showWarningBox),
      revealFolder (openInFileBrowser)
{
    setTitle ("Preset");
    // Shows the current preset from the start, without waiting for the editor's first tick.
    refreshName();
}

PresetSelector::~PresetSelector()
{
    // The menu's callback holds a SafePointer, so it does nothing once this object is gone;
    // dismissing here closes the menu itself.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();

    // The modal manager notices the deletion and runs the dialog's callback with nothing to do.
    if (saveDialog != nullptr)
        delete saveDialog.getComponent();
}

//==============================================================================
void PresetSelector::refreshName()
{
    const auto name = processor.getActivePresetName();
    const auto user = processor.isUserPresetActive();

    // The editor calls this every tick, so it repaints only on a change.
    if (name != displayedName || user != showingUserPreset)
    {
        displayedName = name;
        showingUserPreset = user;
        repaint();
    }
}

//==============================================================================
void PresetSelector::paint (juce::Graphics& g)
{
    const auto w = std::max (static_cast<float> (getWidth()) - 2.0f, 0.0f);
    const auto h = std::max (static_cast<float> (getHeight()) - 2.0f, 0.0f);

    g.setColour (theme->panel);
    // A radius of half the height makes the ends fully round. The one-pixel inset keeps the
    // 1.5-pixel outline inside the bounds.
    g.fillRoundedRectangle (1.0f, 1.0f, w, h, h / 2.0f);
    g.setColour (theme->outline);
    g.drawRoundedRectangle (1.0f, 1.0f, w, h, h / 2.0f, 1.5f);

    // Each arrow zone is a square of the inner height at one end; hitTestZone splits the full
    // width the same way.
    drawArrowZone (g, { 1.0f, 1.0f, h, h }, true, hoverZone == previous, h);
    drawArrowZone (g, { w + 1.0f - h, 1.0f, h, h }, false, hoverZone == next, h);

    const auto middleWidth = std::max (w - 2.0f * h, 0.0f);
    juce::Rectangle<float> nameArea { 1.0f + h, 1.0f, middleWidth, h };

    if (showingUserPreset)
    {
        // The badge takes the top third of the middle; the name moves below it in a smaller font.
        const auto badge = std::min (h, 0.34f * h);
        g.setColour (theme->accent);
        g.setFont (drawing::makeFont (9.0f, true));
        g.drawText ("USER", juce::Rectangle<float> (1.0f + h, 3.0f, middleWidth, badge), juce::Justification::centredBottom, false);
        nameArea = { 1.0f + h, 1.0f + badge, middleWidth, h - badge };
    }

    g.setColour (hoverZone == menu ? theme->accent2 : theme->text);
    g.setFont (drawing::makeFont ((showingUserPreset ? 0.38f : 0.42f) * h, true));

    const juce::Rectangle<int> rounded { juce::roundToInt (nameArea.getX()), juce::roundToInt (nameArea.getY()),
                                         juce::roundToInt (nameArea.getWidth()), juce::roundToInt (nameArea.getHeight()) };
    // The name is fitted on one line and may be squeezed horizontally to 70% before it is
    // shortened.
    g.drawFittedText (displayedName, rounded, juce::Justification::centred, 1, 0.7f);
}

void PresetSelector::drawArrowZone (juce::Graphics& g, juce::Rectangle<float> zone, bool pointsLeft, bool hovered, float height) const
{
    if (hovered)
    {
        g.setColour (theme->outline);
        g.fillEllipse (zone.reduced (4.0f));
    }

    const auto s = 0.17f * height;
    const auto centre = zone.getCentre();
    const auto tipX = pointsLeft ? centre.x - s : centre.x + s;
    const auto baseX = pointsLeft ? centre.x + 0.8f * s : centre.x - 0.8f * s;

    juce::Path arrow;
    arrow.addTriangle (tipX, centre.y, baseX, centre.y - s, baseX, centre.y + s);
    g.setColour (hovered ? theme->accent2 : theme->text);
    g.fillPath (arrow);
}

//==============================================================================
PresetSelector::HitZone PresetSelector::hitTestZone (juce::Point<float> p) const noexcept
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    if (p.x < 0.0f || p.y < 0.0f || p.x >= width || p.y >= height)
        return none;

    // A 230 x 36 pill gives previous for x below 36, next above 194, and the menu between them.
    // When the pill is narrower than twice its height, previous wins where the zones overlap.
    if (p.x < height)
        return previous;

    if (p.x > width - height)
        return next;

    return menu;
}

void PresetSelector::mouseMove (const juce::MouseEvent& e)
{
    const auto zone = hitTestZone (e.position);

    if (zone != hoverZone)
    {
        hoverZone = zone;
        repaint();
    }
}

void PresetSelector::mouseExit (const juce::MouseEvent&)
{
    hoverZone = none;
    repaint();
}

void PresetSelector::mouseDown (const juce::MouseEvent& e)
{
    switch (hitTestZone (e.position))
    {
        case previous: stepPreset (-1); break;
        case menu:     showMenu(); break;
        case next:     stepPreset (1); break;
        case none:     break;
    }
}

void PresetSelector::stepPreset (int delta)
{
    const auto list = findPresetsOfGenre (processor.factoryPresets, processor.getActivePresetGenre());
    const auto count = list.size();

    if (count == 0)
        return;

    // The current preset's position within this genre's list, or -1 when the preset is not in it.
    const auto n = list.indexOf (processor.getCurrentPresetIndex());
    auto base = n;

    // With a user preset active, or the current preset outside the genre, next picks the first
    // preset and previous picks the last.
    if (processor.isUserPresetActive() || n < 0)
        base = delta > 0 ? -1 : 0;

    // Wraps both ways; the outer count brings a negative C++ remainder back into range. With 5
    // presets at position 0 and a delta of -1: (5 + (-1 % 5)) % 5 = 4.
    const auto k = (count + (delta + base) % count) % count;
    processor.selectFactoryPreset (list[k]);
    refreshName();
}

//==============================================================================
juce::PopupMenu PresetSelector::createMenu (const juce::Array<juce::File>& userFiles) const
{
    const auto user = processor.isUserPresetActive();
    const auto current = processor.getCurrentPresetIndex();
    const auto activeName = processor.getActivePresetName();
    const auto& bank = processor.factoryPresets;
    // An out-of-range index, -1 included, gives an empty genre, so no genre submenu is ticked.
    const auto currentGenre = juce::isPositiveAndBelow (current, static_cast<int> (bank.size()))
                                  ? bank[static_cast<size_t> (current)].genre
                                  : juce::String();

    juce::PopupMenu popup;
    popup.setLookAndFeel (&getLookAndFeel());

    for (const auto& genre : getGenreNames())
    {
        juce::PopupMenu genreMenu;

        for (const auto index : findPresetsOfGenre (bank, genre))
        {
            // Factory ids end below the user range, however large the bank.
            if (index + 1 < userItemIdBase)
                genreMenu.addItem (index + 1, bank[static_cast<size_t> (index)].name, true, ! user && index == current);
        }

        popup.addSubMenu (genre, genreMenu, true, nullptr, ! user && currentGenre == genre);
    }

    popup.addSeparator();

    juce::PopupMenu userMenu;

    if (userFiles.isEmpty())
        userMenu.addItem (-1, "(no user presets yet)", false, false);

    // The active user preset is found by comparing file stems, ignoring case, with the active name
    // turned into a file name.
    const auto activeFileName = makePresetFileName (activeName);

    for (int i = 0; i < std::min (userFiles.size(), maxUserMenuItems); ++i)
    {
        const auto stem = userFiles.getReference (i).getFileNameWithoutExtension();
        // A user item's ID is userItemIdBase plus its position, which handleMenuResult maps back
        // to the same list.
        userMenu.addItem (userItemIdBase + i, stem, true, user && stem.equalsIgnoreCase (activeFileName));
    }

    popup.addSubMenu ("User", userMenu, true, nullptr, user);
    popup.addItem (saveAsItemId, "Save current as...");
    popup.addItem (openFolderItemId, "Open presets folder");
    return popup;
}

void PresetSelector::showMenu()
{
    // The list is trimmed here and the callback captures this same list. Each ID then maps to the
    // file that was shown, even if the folder changes while the menu is open.
    auto files = findUserPresetFiles (processor.userPresetFolder);

    if (files.size() > maxUserMenuItems)
        files.removeRange (maxUserMenuItems, files.size() - maxUserMenuItems);

    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth());

    menuOpen = true;
    // The SafePointer lets the callback do nothing if the selector is deleted before a choice is
    // made.
    createMenu (files).showMenuAsync (options, [safeThis = juce::Component::SafePointer<PresetSelector> (this), files] (int result)
                                      {
                                          if (safeThis == nullptr)
                                              return;

                                          safeThis->menuOpen = false;
                                          safeThis->handleMenuResult (result, files);
                                      });
}

void PresetSelector::handleMenuResult (int result, const juce::Array<juce::File>& userFiles)
{
    // 0 means the menu was dismissed without a choice.
    if (result == 0)
        return;

    const auto numUserItems = std::min (userFiles.size(), maxUserMenuItems);
    const auto bankSize = static_cast<int> (processor.factoryPresets.size());

    if (result == saveAsItemId)
    {
        showSaveDialog();
    }
    else if (result == openFolderItemId)
    {
        const auto folder = processor.userPresetFolder;
        // The folder is created if missing, and its existence is checked instead of the return
        // value.
        [[maybe_unused]] const auto created = folder.createDirectory();

        if (folder.exists())
            revealFolder (folder);
    }
    else if (result >= userItemIdBase && result < userItemIdBase + numUserItems)
    {
        UserPreset preset;

        // A file that fails to load leaves the current preset in place and warns.
        if (loadUserPresetFile (userFiles[result - userItemIdBase], preset))
            processor.loadUserPreset (preset);
        else
            showWarning ("That preset file could not be read.");
    }
    else if (result >= 1 && result <= bankSize && result < userItemIdBase)
    {
        processor.selectFactoryPreset (result - 1);
    }

    // Runs after every choice so the pill shows whatever the processor now holds.
    refreshName();
}

//==============================================================================
std::unique_ptr<juce::AlertWindow> PresetSelector::createSaveDialog()
{
    auto window = std::make_unique<juce::AlertWindow> ("Save preset", "Saves the current flavour and your Advanced settings.",
                                                       juce::MessageBoxIconType::NoIcon, this);
    window->setLookAndFeel (&getLookAndFeel());

    const auto activeName = processor.getActivePresetName();
    // A user preset offers its own name; a factory preset offers its name plus " (mine)".
    window->addTextEditor ("name", processor.isUserPresetActive() ? activeName : activeName + " (mine)", "Name:");
    // Save returns 1 and Cancel returns 0; handleSaveResult acts only on 1.
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void PresetSelector::showSaveDialog()
{
    // Only one dialog at a time: a second request brings the open one to the front.
    if (saveDialog != nullptr)
    {
        saveDialog->toFront (true);
        return;
    }

    auto* window = createSaveDialog().release();
    // saveDialog becomes null again once the window is deleted, which is what lets a later request
    // open a new dialog.
    saveDialog = window;

    // The final true has the modal manager delete the window when it is dismissed. The callback
    // checks both pointers before it reads the typed name.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis = juce::Component::SafePointer<PresetSelector> (this),
                                  safeWindow = juce::Component::SafePointer<juce::AlertWindow> (window)] (int result)
                                 {
                                     if (safeThis == nullptr || safeWindow == nullptr)
                                         return;

                                     safeThis->handleSaveResult (result, safeWindow->getTextEditorContents ("name"));
                                 }),
                             true);
}

void PresetSelector::handleSaveResult (int result, const juce::String& typedName)
{
    if (result != 1)
        return;

    // A blank or all-space name saves nothing.
    const auto name = typedName.trim();

    if (name.isEmpty())
        return;

    // The library turns the name into a legal file name inside the user folder.
    if (processor.saveUserPreset (name) == juce::File())
        showWarning ("Couldn't save the preset to\n" + processor.userPresetFolder.getFullPathName());

    refreshName();
}
} // namespace zuvo

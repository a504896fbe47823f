/*
 * Draws the current theme's genre name in a rounded outline with a small downward triangle, and on
 * any mouse press opens an asynchronous popup menu of the genre names. The menu's result goes to
 * handleGenreChosen, which asks the processor to load the first factory preset of the chosen
 * genre. The theme pointer starts at the "Classic" theme and is only read here. menuOpen is set
 * before the menu shows and cleared in its callback, so the destructor knows whether a menu is
 * still on screen.
 */
#include "editor/GenrePill.h"

#include "editor/Painting.h"
#include "presets/FactoryBank.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace zuvo
{
GenrePill::GenrePill (ZuvoRiserAudioProcessor& p)
    : processor (p),
      theme (&findGenreTheme ("Classic"))
{
    setTitle ("Genre");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

GenrePill::~GenrePill()
{
    // An open menu draws with the editor's look-and-feel, which goes away with the editor.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

juce::PopupMenu GenrePill::createMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader ("Genre (loads its first preset)");

    const auto& genres = getGenreNames();

    for (int i = 0; i < genres.size(); ++i)
        menu.addItem (i + 1, genres[i], true, genres[i] == theme->name);

    return menu;
}

void GenrePill::mouseDown (const juce::MouseEvent&)
{
    menuOpen = true;
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                [safeThis = juce::Component::SafePointer<GenrePill> (this)] (int result)
                                {
                                    // The pill can be deleted while its menu is open; the
                                    // SafePointer is then null and the result is dropped.
                                    if (safeThis == nullptr)
                                        return;

                                    safeThis->menuOpen = false;
                                    safeThis->handleGenreChosen (result);
                                });
}

void GenrePill::handleGenreChosen (int result)
{
    const auto& genres = getGenreNames();

    // A result of 0 (dismissed) or any id outside 1..size changes nothing.
    if (result < 1 || result > genres.size())
        return;

    const auto list = findPresetsOfGenre (processor.factoryPresets, genres[result - 1]);

    // A genre with no factory presets leaves the current preset in place.
    if (! list.isEmpty())
        processor.selectFactoryPreset (list.getFirst());
}

void GenrePill::paint (juce::Graphics& g)
{
    // The box is inset half a pixel and one pixel smaller, so the 1.5-pixel outline stays inside
    // the component; the max keeps a zero-sized pill from producing negative sizes.
    const auto w = std::max (static_cast<float> (getWidth()) - 1.0f, 0.0f);
    const auto h = std::max (static_cast<float> (getHeight()) - 1.0f, 0.0f);
    const auto corner = h / 2.0f;
    const juce::Rectangle<float> box { 0.5f, 0.5f, w, h };

    g.setColour (theme->panel);
    g.fillRoundedRectangle (box, corner);

    // A pill squeezed to nothing has no direction for the gradient.
    if (w > 0.0f)
        g.setGradientFill (juce::ColourGradient (theme->accent, 0.5f, 0.0f, theme->accent2, w + 0.5f, 0.0f, false));
    else
        g.setColour (theme->accent);

    g.drawRoundedRectangle (box, corner, 1.5f);

    const auto d = 0.14f * h;
    // The triangle is centred one corner radius in from the right edge. For example, with w 120
    // and h 24: corner 12, d 3.36, x0 108.5.
    const auto x0 = w + 0.5f - corner;
    const auto y0 = corner + 0.5f;
    juce::Path triangle;
    triangle.addTriangle (x0 - d, y0 - 0.5f * d, x0 + d, y0 - 0.5f * d, x0, y0 + 0.7f * d);
    g.setColour (theme->text);
    g.fillPath (triangle);

    g.setFont (drawing::makeFont (12.0f, true));
    // The text runs from 10.5 to four pixels short of the triangle's corner area. With w 120 and h
    // 24 that width is 120 - 12 - 4 - 10 = 94, ending at 104.5, just left of the triangle's left
    // point at 105.14.
    g.drawText (theme->name.toUpperCase(),
                juce::Rectangle<float> (10.5f, 0.5f, std::max (std::max (w - corner - 4.0f, 0.0f) - 10.0f, 0.0f), h),
                juce::Justification::centred, true);
}
} // namespace zuvo

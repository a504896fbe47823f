#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tovalix::test
{
/** One entry of a popup menu, as the user would see it. */
struct MenuEntry
{
    juce::String text;
    int id = 0;
    bool enabled = false;
    bool ticked = false;
    bool separator = false;
    bool sectionHeader = false;
    bool hasSubMenu = false;
    std::vector<MenuEntry> subMenu;
};

/** The entries of a menu in order, with every submenu walked as well. */
inline std::vector<MenuEntry> describeMenu (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        MenuEntry entry { item.text, item.itemID, item.isEnabled, item.isTicked, item.isSeparator, item.isSectionHeader,
                          item.subMenu != nullptr, {} };

        if (item.subMenu != nullptr)
            entry.subMenu = describeMenu (*item.subMenu);

        entries.push_back (std::move (entry));
    }

    return entries;
}
} // namespace tovalix::test

#pragma once

/* The menu of a track's MIDI controllers: the names its instrument's MIDNAM
 * model gives them (in groups per named list), or the generic controllers
 * 1 to 127 in four submenus. Bank select (0 and 32) is never offered. The
 * items themselves are made by the caller's callbacks: one for a controller
 * on at most one channel, one for a controller on several (with the mask of
 * those channels). Names are shortened to max_name_length when it is 1 or
 * more. */

#include <cstdint>
#include <functional>
#include <string>

#include <gtkmm/menu.h>

namespace VELMOR {
class InstrumentInfo;
}

typedef std::function<void (Gtk::Menu_Helpers::MenuList&, int, std::string const&)> SingleChannelControllerCallback;
typedef std::function<void (Gtk::Menu_Helpers::MenuList&, uint16_t, int, std::string const&)> MultiChannelControllerCallback;

void build_controller_menu (Gtk::Menu& menu, VELMOR::InstrumentInfo const& info, uint16_t channel_mask, SingleChannelControllerCallback single,
                            MultiChannelControllerCallback multi, int max_name_length);

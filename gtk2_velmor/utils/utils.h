#pragma once

/* Helper functions shared by the views, dialogs and tool windows of the GUI. */

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <gdkmm/color.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/menu.h>
#include <gtkmm/selectiondata.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <pangomm/fontdescription.h>

namespace VELMOR {
class Auditioner;
class Session;
class Trigger;
}

namespace Temporal {
class timepos_t;
}

namespace VELMOR_UI_UTILS {

/* Fonts */
Pango::FontDescription sanitized_font (std::string const&);
Pango::FontDescription velmor_font (std::string const&);
Pango::FontDescription get_font_for_style (std::string widgetname);

/* Colour themes shipped with the program: display name -> theme key. */
void get_color_themes (std::map<std::string, std::string>&);

/* Icons and pixmaps */
// the icon file's path (name plus ".png" when is_image): in the set, else the
// resources, else the default set ("" when nowhere)
std::string get_icon_path (const char* name, std::string icon_set = std::string (), bool is_image = true);
// the icon image of the set; null when its file is missing or unreadable
Glib::RefPtr<Gdk::Pixbuf> get_icon (const char* name, std::string const& icon_set);
Glib::RefPtr<Gdk::Pixbuf> get_icon (const char* name);
std::vector<std::string> get_icon_sets ();
Glib::RefPtr<Gdk::Pixbuf> get_xpm (std::string const& name);
/* An image file read by the loader its extension names (".png", ".jpg",
 * ".jpeg", ".xpm"), else, or when that loader refuses it, as the toolkit
 * reads any image (which guesses the type from the contents first, at a
 * cost above decoding a small icon). Throws as Gdk::Pixbuf::create_from_file. */
Glib::RefPtr<Gdk::Pixbuf> image_from_file (std::string const& path);
uint8_t* xpm2rgb (const char** xpm, uint32_t& w, uint32_t& h);
uint8_t* xpm2rgba (const char** xpm, uint32_t& w, uint32_t& h);

/* Menus and windows */
void add_item_with_sensitivity (Gtk::Menu_Helpers::MenuList&, Gtk::Menu_Helpers::MenuElem, bool sensitive);
// a delete-event handler that only hides the window (and lets the event go on)
bool just_hide_it (GdkEventAny*, Gtk::Window*);
Gtk::Menu* shared_popup_menu ();
// the window's size: at most the given one (pixels) and 80% of the first monitor
void resize_window_to_proportion_of_monitor (Gtk::Window*, int max_width, int max_height);
bool windows_overlap (Gtk::Window* a, Gtk::Window* b);
// a modal question; true for "Overwrite"
bool overwrite_file_dialog (Gtk::Window& parent, std::string const& title, std::string const& text);
/** Border, focus events, dialog type hint, the window manager's transient parent and
 *  the placement (whole on the screen; shown again where it was left), as every
 *  VelmorDialog and VelmorWindow is set up. */
void setup_dialog_window (Gtk::Window&);
/** The placement of setup_dialog_window alone, for the toolkit's own dialogs
 *  (a file chooser, the About box): opened where the program's dialogs open
 *  (the default window position), over the window manager's transient
 *  parent, whole on the screen, shown again where it was left. */
void place_like_dialogs (Gtk::Window&);

/* Keys */
// hands a key to the application's key dispatcher (false when there is none
// or it did not take the key)
bool relay_key_press (GdkEventKey* ev, Gtk::Window* win);
bool emulate_key_event (unsigned int keyval);
bool key_is_legal_for_numeric_entry (guint keyval);

/* Text and numbers */
// each '_' doubled, so that a label shows it instead of a mnemonic
std::string escape_underscores (std::string const&);
// the longest of the texts ("" for none)
std::string longest (std::vector<std::string>&);
// "44.1 kHz", "48 kHz" (rate in Hz); samples_as_time_string gives a count of
// samples at a rate as "12 spl" (up to 999, when asked), µs, ms, s or minutes
std::string rate_as_string (float rate);
std::string samples_as_time_string (int64_t samples, float rate, bool show_samples = false);
// channels 1 to 16 of a bit mask as "1,3-5,9"; "none" for 0
std::string midi_channels_as_string (uint16_t channel_mask);
void format_position (VELMOR::Session*, Temporal::timepos_t const& pos, char* buf, size_t bufsize, bool onoff = true);

/* Colours */
// the shared palette's colours in turn (just_peek: without moving on); a mid
// grey when the palette is unusable
Gdk::Color round_robin_palette_color (bool just_peek = false);
// a random colour visibly apart from those in the list (and added to it)
Gdk::Color unique_random_color (std::list<Gdk::Color>&);

/* Files and drops */
// the local paths of dropped URIs (or of a plain text with one per line);
// false when the drop holds none
bool convert_drop_to_paths (std::vector<std::string>& paths, Gtk::SelectionData const& data);
// the themes come from a source tree (VELMOR_THEMES_PATH points into gtk2_velmor)
bool running_from_source_tree ();

/* Engine */
// false (and, once at a time, a notice at the next idle) while the engine is stopped
bool engine_is_running ();
/* A MIDI clip put into a slot from the preview plays with the patches it
 * was auditioned with: each channel's patch of the auditioner goes to the
 * slot, a channel without one is cleared there. Nothing happens without
 * both, or for a slot that is not a MIDI slot. */
void copy_patch_changes (std::shared_ptr<VELMOR::Auditioner>, std::shared_ptr<VELMOR::Trigger>);

// the scale in percent a first start assumes (100)
int guess_default_ui_scale ();

/* Deletes `obj` from the main loop once the handler that asked for it has
 * returned (a dialog closing itself from its own response handler). */
template <typename T>
void
delete_when_idle (T* obj)
{
	Glib::signal_idle ().connect ([obj] () { delete obj; return false; }, Glib::PRIORITY_HIGH_IDLE);
}

} /* namespace VELMOR_UI_UTILS */

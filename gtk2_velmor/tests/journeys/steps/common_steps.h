/* Steps several journeys take the same way, as a user takes them: files
 * imported through the import dialog, tracks added through the add-track
 * dialog; and what they read alike: the program's session, the tooltip on
 * the screen, the texts a window shows. */

#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/treemodel.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "look.h"

typedef struct _GtkWidget GtkWidget;

namespace Gtk {
class TreePath;
class TreeView;
}

class MixerStrip;
class RecorderUI;
class TriggerEntry;
class TriggerPage;
class RouteTimeAxisView;
class SoundFileOmega;

namespace VELMOR {
class PluginInsert;
class Route;
class Session;
class Track;
}

namespace journey {

/* a menu entry of the main window's menu bar: its path of labels and the
 * accelerator path of its action ("<Actions>/Group/name") */
struct MenuEntry {
	std::vector<std::string> path;
	std::string action;
	bool sensitive = false;
};

/* GUI thread: the entries of the main window's menus, submenus walked */
std::vector<MenuEntry> main_menu_entries ();
/* a menu path as a user reads it ("Session > Open...") */
std::string joined_menu_path (std::vector<std::string> const& path);
/* GUI thread: the titles of the program's windows on the screen (its
 * menus, tooltips and other pop-ups left out: no user closes those) */
std::set<std::string> shown_program_windows ();


class JourneyHome;
class User;
struct Point;
struct Area;

/* GUI thread: the program's session (null while none is open). */
VELMOR::Session* program_session ();

/* GUI thread: the session's tracks that have a playlist, in route order
 * (none while no session is open). */
std::vector<std::shared_ptr<VELMOR::Track>> tracks_with_playlists ();

/* GUI thread: the session's route named `name` (null while there is none). */
std::shared_ptr<VELMOR::Route> route_named (std::string const& name);

/* Waits until the main window's title starts with `start`. */
::testing::AssertionResult title_starts_with (User&, std::string const& start);

/* Waits until the start-up splash is gone (it stays over the main window
 * for a while after the session opens, taking the clicks under it). */
::testing::AssertionResult the_splash_gone (User&);

/* GUI thread: whether the shown window titled `title` lies wholly on the
 * screen; `frame` says where it is ("x,y wxh on WxH"), or that there is
 * no such window. */
bool wholly_on_screen (std::string const& title, std::string& frame);

/* A search path variable set to `path` for as long as it lives, and put
 * back as it was (or unset) after: the plug-ins a journey's program finds
 * (it adds its own). */
class SearchPathAs
{
public:
	SearchPathAs (char const* variable, std::string const& path);
	~SearchPathAs ();
	SearchPathAs (SearchPathAs const&) = delete;
	SearchPathAs& operator= (SearchPathAs const&) = delete;

private:
	char const* _variable;
	bool _had;
	std::string _was;
};

class LV2PathAs : public SearchPathAs
{
public:
	explicit LV2PathAs (std::string const& path) : SearchPathAs ("LV2_PATH", path) {}
};

class LADSPAPathAs : public SearchPathAs
{
public:
	explicit LADSPAPathAs (std::string const& path) : SearchPathAs ("LADSPA_PATH", path) {}
};

/* Waits until the plug-in scan of a first start has ended as the user sees
 * it: its window ("Scanning for plugins") gone, and no scan under way (the
 * scan may not have shown its window yet). Until then the plug-in menus and
 * the selector hold only what it has found so far. */
::testing::AssertionResult the_plugin_scan_over (User&, int wait_ms = 40000);

/* GUI thread: the creator an LV2 plug-in named `name` is listed under in
 * the plug-in menus' "By Creator" ("Unknown" for one without; "" when no
 * such plug-in is known). */
std::string menu_creator_of (std::string const& name);

/* In the plug-in selector once it is up, with every plug-in listed (the
 * plug-in scan over): `filter` typed into its search entry, the row showing
 * `row` double-clicked, "Insert Plugin(s)"; waits until the selector is
 * gone. */
::testing::AssertionResult insert_from_plugin_selector (User&, std::string const& filter, std::string const& row);

/* In the "Track/bus Group" dialog once it is up: the name it proposes
 * rubbed out with the keys, `name` typed, "New"; waits until the dialog is
 * gone. */
::testing::AssertionResult name_the_new_group (User&, std::string const& name);

/* GUI thread: whether the check box (a toggle button) a look finds is ticked */
bool checked (Look const&);

/* GUI thread: where row `n` of the pop-up list that is up shows (empty
 * when none is up). */
Area popup_row (int n);
/* how many pixels of two grabs of one area differ clearly (-1: not alike in size) */
int pixels_apart (GdkPixbuf* a, GdkPixbuf* b);
/* Drops down the choice shown at `choice` and clicks its row `n` ("what",
 * for the waits' messages). */
::testing::AssertionResult pick_in_choice (User&, Area const& choice, int n, std::string const& what);
/* ... the choice a Look finds, clicked as a user does once its window has
 * settled (a dialog a window manager is still placing, or laying out anew
 * for what was chosen in it, moves it under the pointer), and clicked again
 * where it is then while no list dropped down. */
::testing::AssertionResult pick_in_choice (User&, Look const& choice, int n, std::string const& what);

/* Window > "Audio/MIDI Setup", "JACK" picked from its list of audio systems
 * (the user's default server); waits until the engine has JACK. */
::testing::AssertionResult choose_jack_in_the_setup (User&);
/* ... and its "Start": waits until the window says "Running" and the engine
 * runs on the server. */
::testing::AssertionResult start_the_engine_on_jack (User&);

/* In the "Stem Export" window once it is up: its "Channels" page, with
 * "Apply track/bus processing" turned `on` (or off). */
::testing::AssertionResult stem_export_processing (User&, bool on);

/* GUI thread: the cue page (null before the program has one), and slot
 * `slot` of its first cue strip (null while there is none). */
TriggerPage* cue_page ();
/* GUI thread: the recorder page (null before the program has one) */
RecorderUI* recorder_page ();
TriggerEntry* first_strip_slot (uint32_t slot);
/* GUI thread: the name of the clip a cue slot holds ("" when it is empty
 * or there is no slot) */
std::string held_clip (TriggerEntry*);
/* GUI thread: whether a cue slot (a canvas item) is on the screen, where it
 * is there, and where its launch button is (empty when it is not shown) */
bool slot_shown (TriggerEntry*);
Area slot_on_screen (TriggerEntry*);
Area launch_button_on_screen (TriggerEntry*);

/* GUI thread: where the row of the region named `name` (or, with
 * `prefix`, whose name starts with `name`) of the cue page's "Regions"
 * list is on the screen (empty while it is not shown). */
Area cue_region_row (std::string const& name, bool prefix = false);

/* A stereo tone of `seconds` at `hz` (at half scale) in the home's clip
 * library, "data/praxel<major version>/Clips/<file>": its path ("" when it
 * could not be written). */
std::string clip_in_the_library (JourneyHome const&, std::string const& file, double seconds, double hz);

/* Window > "Show Cues", then waits until slot A of the first cue strip
 * shows on the screen. */
::testing::AssertionResult show_the_cue_strip (User&);

/* The clip library chosen in the folder dropdown of the cue page's clip
 * picker (the picker first lists the dropdown's first folder, and the
 * library comes last of them); waits until the picker lists it. */
::testing::AssertionResult list_the_clip_library (User&);

/* Waits until the cue page's clip picker lists just `files`. */
::testing::AssertionResult picker_lists (User&, std::vector<std::string> const& files);

/* Drags the first clip the cue page's picker lists onto slot `slot` of the
 * first strip and waits until the slot holds a clip. */
::testing::AssertionResult drag_the_first_picked_clip_onto_slot (User&, uint32_t slot);

/* GUI thread: where row `path` of a list shows on the screen: its first
 * column, 4 pixels in from either side (empty when it does not show). */
Area row_on_screen (Gtk::TreeView&, Gtk::TreePath const&);
/* ... and the whole cell of that row in view column `column` */
Area cell_on_screen (Gtk::TreeView&, Gtk::TreePath const&, int column);
/* ... of the first row of `model` (the list `view` shows) whose column
 * `text` holds `name` (empty when there is none, or while the list is not
 * mapped) */
Area cell_of_row_named (Gtk::TreeView& view, Glib::RefPtr<Gtk::TreeModel> const& model, Gtk::TreeModelColumn<std::string> const& text,
                        std::string const& name, int column);

/* GUI thread: the swatches of the palette of the shown colour selection in
 * the window titled `title`, in the palette's order (rows, then columns) */
std::vector<GtkWidget*> palette_swatches (std::string const& title);

/* GUI thread: the mixer strips on the screen (the mixer's and the
 * editor's), in the order of the widget tree. */
std::vector<MixerStrip*> shown_mixer_strips ();

/* GUI thread: the mixer's strip of the route named `name` (null while it
 * has none on the screen), never the editor's strip of that route. */
MixerStrip* mixer_strip_of (std::string const& name);

/* GUI thread: where the processor list of the mixer's strip of `track` is
 * on the screen (empty while it has no strip shown) */
Area processor_list_of (std::string const& track);

/* GUI thread: the plug-in insert called `name` on the route `track` (null
 * while it has none); where the entry of that insert in the track's mixer
 * strip is on the screen, and the LED (on/bypass) of that entry (empty
 * while they are not shown) */
std::shared_ptr<VELMOR::PluginInsert> plugin_on (std::string const& track, std::string const& name);
Area plugin_entry_of (std::string const& track, std::string const& name);
Area plugin_led_of (std::string const& track, std::string const& name);

/* GUI thread: where a plug-in's own GUI is on the screen, in the window
 * titled `window` (in any window when empty); empty while none is shown */
Area own_plugin_gui (std::string const& window = std::string ());

/* The processor list's menu of the mixer strip of `track` (shown):
 * "New Plugin" > "Plugin Selector..."; waits for the selector. */
::testing::AssertionResult open_plugin_selector (User&, std::string const& track);

/* A right click on the processor list of `track`'s mixer strip, at `fy` of
 * its height, once the plug-in scan's window is gone; made again where the
 * list is then while no menu holding `entry` came up. */
::testing::AssertionResult processor_list_menu (User&, std::string const& track, std::string const& entry, double fy = 0.95);

/* GUI thread: where the console fader of the mixer's strip of `track` is on
 * the screen (empty while it has none shown); the track's fader level (its
 * gain, -1 without such a track) */
Area fader_of (std::string const& track);
double gain_of (std::string const& track);

/* A drag of the console fader of `track`'s strip by `dy` pixels (up for a
 * negative one); waits until its level has moved. */
::testing::AssertionResult drag_fader (User&, std::string const& track, int dy);

/* GUI thread: the editor's row of the track named `name` (null while it
 * has none); the screen point of `sample` on the middle of that row
 * ((-1, -1) without one). */
RouteTimeAxisView* editor_row (std::string const& name);
Point on_editor_row (std::string const& name, long long sample);

/* Editor > "Import Audio/MIDI files...": in the import window, the home
 * folder from the places, then its folder `folder`, the files `names`
 * picked together, the mapping `mapping` from its list (when not empty),
 * the check boxes labelled `ticks` clicked, "Import"; when the import is
 * done the window is closed with Escape. */
::testing::AssertionResult import_files (User&, std::string const& folder, std::vector<std::string> const& names,
                                         std::string const& mapping = std::string (), std::vector<std::string> const& ticks = {});

/* The track `name`'s name on its editor row (its header's name field). */
Look track_row_name (std::string const& name);

/* GUI thread: the names of the session's armed tracks, in route order. */
std::vector<std::string> armed_tracks ();

/* GUI thread: how many tracks the session has. */
int track_count ();

/* GUI thread: how many of the session's locations are marks: of every kind,
 * the plain ones (no sections, cue markers or dropout marks), or the
 * sections. */
enum class Marks { All, Plain, Sections };
int marks (Marks = Marks::All);

/* GUI thread: the import window (null before the first import). */
SoundFileOmega* import_window ();

/* GUI thread: the text of the import window's location entry (the entry of
 * its chooser that has the keys), "(no entry)" while none has them. */
std::string import_location_typed ();

/* In the import window, once it has changed its folder: until the chooser
 * has read the whole folder it shows the busy pointer over the window; then
 * it chooses the folder's first file, its name shown in the location. A row
 * clicked or a name typed before that choice is overtaken by it. */
::testing::AssertionResult the_folder_read (User&);

/* In the import window: Ctrl+L, what the location entry holds replaced by
 * `typed` key by key, and Return once the entry holds it as typed; waits
 * until the chooser is in `folder`, the folder it names, and has read it. */
::testing::AssertionResult open_a_typed_folder (User&, std::string const& typed, std::string const& folder);

/* The folder "takes" in `home`'s media, made and holding a room take
 * "a_room.wav" (3 s) and `take` (1.5 s), both stereo tones; the folder, or
 * empty where it could not be written. */
std::string write_two_takes (JourneyHome& home, std::string const& take);

/* In the import window, once the folder it shows lists `listed` files: the
 * location entry's text replaced by `name` typed key by key, "Import" once
 * it is offered, and the import waited for until `tracks` tracks hold it. */
::testing::AssertionResult import_a_typed_file (User&, std::string const& name, size_t listed, size_t tracks);

/* Ctrl+I: in the import window, the home folder from the places, then its
 * folder "media", and there `file` picked (for its preview). */
::testing::AssertionResult pick_in_the_import_window (User&, std::string const& file);

/* In the window `window`, once its file chooser shows: `path` typed (which
 * opens the chooser's location entry) until the chooser is on it. The entry
 * completes names as they are typed, from folders it reads meanwhile: a
 * completion that lands late garbles what was typed, and the user rubs it
 * out and types it again, three times at the most. */
::testing::AssertionResult type_into_file_chooser (User&, std::string const& window, std::string const& path);

/* Track > "Add New Track, Bus, VCA or Foldback...": `n` stereo audio tracks
 * (the input configuration set to "Stereo", the rest as the dialog offers
 * it), "Add and Close"; waits until the session has them. */
/* picks "Stereo" as the input configuration of the add-track dialog `dialog` */
::testing::AssertionResult choose_stereo_input (User&, std::string const& dialog);
::testing::AssertionResult add_audio_tracks (User&, int n);
/* ... one track, and the name the session gave it in `name` */
::testing::AssertionResult add_audio_track (User&, std::string& name);
/* ... `n` audio tracks for the cue page: the count typed in (when more
 * than one), "Show on Cue Page" ticked, the input "Stereo" when `stereo`,
 * "Add and Close"; waits until the dialog is gone. */
::testing::AssertionResult add_cue_page_tracks (User&, int n, bool stereo);

/* A script chosen in the script chooser `chooser` ("Add Shortcut or Lua
 * Script", say) once it is up: its list opened, row `row` picked
 * ("Shortcut", the separator, then the scripts by name); waits until the
 * chooser describes it with `description`. */
::testing::AssertionResult pick_script (User&, std::string const& chooser, int row, std::string const& description);
/* ... and its "Add" clicked: waits until the chooser is gone. */
::testing::AssertionResult add_the_script (User&, std::string const& chooser);

/* Recording as a user starts it with the buttons: one new audio track (as
 * the add-track dialog offers it) with a tone played into the sound card's
 * first two inputs (440 Hz at 0.5 and 0.25), armed with its header's button,
 * the transport armed with its record button and rolled; waits until the
 * session records. */
::testing::AssertionResult start_recording_with_the_buttons (User&);
/* ... the tracks already armed: the transport's record button, then its
 * roll button, until the session records */
::testing::AssertionResult record_with_the_buttons (User&);

/* Saves as a user does with the keys: Ctrl+S, then waits until the session
 * is saved (no longer dirty), `wait_ms` at the most. */
::testing::AssertionResult save_with_the_keys (User&, int wait_ms = 20000);
/* ... and waits until the main window's title no longer has the "*" of
 * unsaved changes */
::testing::AssertionResult save_with_the_keys_by_title (User&);
/* Window > Big Clock, a click on its clock and `digits` typed there, then
 * Return: the playhead moved as a user moves it with the big clock. The
 * click comes once the window has the keyboard focus, and again while the
 * clock is not editing: under a window manager the focus may come to the
 * new window after the click, and a focus change ends a clock's edit. */
::testing::AssertionResult type_into_the_big_clock (User&, std::string const& digits);

/* From a saved session to a new one named `name`, as a user makes it: Ctrl+N,
 * the name typed into the "Session Setup" dialog, Return; waits until the
 * main window is in the new session and the splash of its load has gone. */
::testing::AssertionResult switch_to_a_new_session (User&, std::string const& name);

/* Session > "Save Session Copy As..." of a saved session: in the "Save As"
 * window the name `name` filled in, the check boxes labelled `ticks` clicked
 * (the window keeps its boxes as they were left in the run), OK; waits
 * until the window is gone and the program is in the session `in_then` (the
 * copy or the session as it was). */
::testing::AssertionResult save_a_copy_as (User&, std::string const& name, std::vector<std::string> const& ticks,
                                           std::string const& in_then);

/* Records as a user does with the keys: Shift+R arms the transport, space
 * rolls until the take is `seconds` long and stops it; waits for the take's
 * file in `sound_dir`, then saves with Ctrl+S and waits until it is saved. */
::testing::AssertionResult record_and_save (User&, double seconds, std::string const& sound_dir);

/* The "length" of each region of the playlists in the saved state file
 * `state_file`, in file order: "<length>@<position>", each a time as
 * samples_of reads it. */
std::vector<std::string> saved_region_lengths (std::string const& state_file);
/* A saved time, "a<superclock>" or "<samples>" (what follows it, from an
 * "@" on, passed over), in samples at `rate` (48 kHz unless said). */
long long samples_of (std::string const& saved_time, long long rate = 48000);
/* Whether the saved state file `state_file` holds regions, every one
 * `samples` long, one of them named from `name`, and nothing named from
 * `absent`: what a session holds after one file was imported. */
::testing::AssertionResult saved_only_regions_of (std::string const& state_file, long long samples, std::string const& name,
                                                  std::string const& absent);

/* The regions of the playlists in the saved state file `state_file` (a
 * session recorded at 48 kHz): their lengths in samples, in file order. */
std::vector<long long> saved_take_lengths (std::string const& state_file);

/* The cue slots of the saved session text `state` that hold a clip named
 * `name`: their `<Trigger .../>` elements, in file order. */
std::vector<std::string> saved_triggers_named (std::string const& state, std::string const& name);

/* The value of `attr` in the element that starts at `at` of an XML text
 * ("" when it has none). */
std::string attribute_at (std::string const& xml, std::string::size_type at, std::string const& attr);

/* GUI thread: the names of the routes of the session's group `name`, with
 * commas between them ("" without such a group). */
std::string group_members (std::string const& name);

/* Whether the first route group of the saved session text `state` is
 * named `name` and holds two routes (two route ids, one space between
 * them). */
::testing::AssertionResult first_saved_group_is_a_pair (std::string const& state, std::string const& name);

/* Whether the saved session text `state` connects the input of the IO named
 * `io` to the port `port`. */
bool input_connected (std::string const& state, std::string const& io, std::string const& port);

/* GUI thread: where the control of the session option `id` (its key, as
 * "timecode-format") is on the screen in the shown Session Properties
 * window; empty while none shows it. */
Area session_option_on_screen (std::string const& id);

/* The text of the tooltip on the screen ("" when none is up): what its
 * label shows, mark-up taken as mark-up. */
std::string shown_tooltip (User&);

/* The texts of the shown labels of the windows whose titles hold
 * `window` (the main window's when empty). */
std::vector<std::string> shown_texts (User&, std::string const& window = std::string ());

/* GUI thread: the shown message window (a message dialog) one of whose
 * texts holds `text` (null when none is up), and in `texts`, when given,
 * all its texts, one a line. */
GtkWidget* message_showing (std::string const& text, std::string* texts = nullptr);

/* GUI thread: where on the screen the start marker of the location named
 * `name` is grabbed ({-1, -1} when it is not shown). */
Point marker_grip (std::string const& name);
/* ... and the middle of its name beside the flag ({-1, -1} when the name
 * is not drawn). */
Point marker_label (std::string const& name);

/* Whether one of `texts` starts with `prefix`. */
bool has_text_starting (std::vector<std::string> const& texts, std::string const& prefix);

/* The value an option holds in the text of a saved option file (the
 * engine's "config", the GUI's "ui_config"), "" without it (the files keep
 * only what differs from the defaults). */
std::string saved_option (std::string const& file_text, std::string const& name);

/* The mixer shown, the context menu of the processor list of `track`'s strip
 * opened with a right click below its entries (processor_list_menu: again
 * where the list is then while no menu came). */
::testing::AssertionResult open_strip_menu (User&, std::string const& track);

} // namespace journey

/*
 * Plays a user's steps in the running program and looks into its objects to see what came of them.
 * Functions that take a User run on the test's side: they send clicks and keys, reach widgets and
 * the session through u.gui, and wait by asking again and again. Their AssertionResult is carried
 * from step to step, so that after a failure the later steps are skipped and the first reason is
 * returned. Functions without a User mostly read live widgets and session objects and belong
 * inside u.gui, while some just read saved session text or write sound files. A place on the
 * screen is an Area, empty when the thing is not shown, or a Point of -1,-1.
 */
#include "common_steps.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include <gtk/gtk.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/table.h>
#include <gtkmm/frame.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/colorselection.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/spinbutton.h>
#include <glib/gstdio.h>
#include <gtkmm/treeview.h>
#include <gtkmm/menubar.h>
#include <gtkmm/window.h>

#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/cues/trigger.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include "app/startup/splash.h"
#include "app/ui/velmor_ui.h"
#include "canvas/canvas.h"
#include "dialogs/engine/engine_dialog.h"
#include "dialogs/routes/add_route_dialog.h"
#include "editing/editor/editor.h"
#include "editing/lists/region_list_base.h"
#include "editing/markers/velmor_marker.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "import/sound_file_omega.h"
#include "plugins/windows/lv2_plugin_ui.h"
#include "preferences/editor/option_editor_page.h"
#include "preferences/options/option_editor_component.h"
#include "preferences/session/session_option_editor.h"

#include "../../common/test_support.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/window/mixer_strip.h"
#include "strips/console/praxel_fader.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"
#include "pages/cues/trigger_clip_picker.h"
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_strip.h"
#include "pages/recorder_ui.h"
#include "pages/trigger_page.h"
#include "shared_widgets/audio_clock.h"
#include "transport/big_clock_window.h"

#include "journey_home.h"
#include "look.h"
#include "sound_file.h"
#include "user.h"

namespace journey {

namespace {

/* GUI thread: what stands in the way of a click on `b`, for a message: the
 * button's state and place, the widget that holds the toolkit's grab, and
 * whether the pointer is held by a grab */
std::string
what_the_click_met (Look const& b)
{
	// Gives nothing for a widget outside any window or in a window without a title.
	// gtk_widget_get_toplevel hands back the topmost parent even when that is no window, hence the
	// type check before the title is asked.
	auto in_window = [] (GtkWidget* w) {
		GtkWidget* top = gtk_widget_get_toplevel (w);
		char const* t = GTK_IS_WINDOW (top) ? gtk_window_get_title (GTK_WINDOW (top)) : nullptr;
		return t && *t ? " in \"" + std::string (t) + "\"" : std::string ();
	};
	std::string s;
	GtkWidget* w = b.find ();
	if (!w) {
		s = b.describe () + " not found";
	} else {
		Area const a = on_screen (w);
		s = b.describe () + (GTK_WIDGET_MAPPED (w) ? " mapped" : " not mapped") + (GTK_WIDGET_IS_SENSITIVE (w) ? ", sensitive" : ", insensitive") + ", at " +
		    std::to_string (a.x) + "," + std::to_string (a.y) + " " + std::to_string (a.width) + "x" + std::to_string (a.height);
		if (GTK_IS_BUTTON (w)) {
			/* the toolkit's own record of the pointer over the button and a press held on it */
			s += std::string (GTK_BUTTON (w)->in_button ? ", pointer in it" : ", pointer not in it") + (GTK_BUTTON (w)->button_down ? ", pressed" : "");
		}
	}
	// Two different grabs are told here: the toolkit's, which sends the program's events to one
	// widget, and the pointer grab of the window system. Either can keep a click from its button,
	// and one can be held without the other.
	GtkWidget* g = gtk_grab_get_current ();
	s += "; grab held by ";
	s += g ? std::string (G_OBJECT_TYPE_NAME (g)) + in_window (g) : std::string ("nothing");
	s += gdk_pointer_is_grabbed () ? "; the pointer grabbed" : "; the pointer free";
	int rx = 0, ry = 0;
	gdk_display_get_pointer (gdk_display_get_default (), nullptr, &rx, &ry, nullptr);
	s += " at " + std::to_string (rx) + "," + std::to_string (ry);
	if (w) {
		Area const d = on_screen (gtk_widget_get_toplevel (w));
		s += "; its window at " + std::to_string (d.x) + "," + std::to_string (d.y) + " " + std::to_string (d.width) + "x" + std::to_string (d.height);
	}
	int px = 0, py = 0;
	// Null when the pointer is over another program's window. The toolkit keeps the owning widget
	// as the user data of a GdkWindow, which is how the window leads back to a widget; `data`
	// stays null when there is none.
	GdkWindow* under = gdk_window_at_pointer (&px, &py);
	gpointer data = nullptr;
	if (under) {
		gdk_window_get_user_data (under, &data);
	}
	s += "; under the pointer: " + (data && GTK_IS_WIDGET (data) ? std::string (G_OBJECT_TYPE_NAME (data)) : std::string ("no widget of the program's"));
	if (data && GTK_IS_WIDGET (data)) {
		s += in_window (GTK_WIDGET (data));
	}
	return s;
}

/* the button labelled `button` of the window `window` clicked; waits until
 * the window is gone */
::testing::AssertionResult
close_with (User& u, std::string const& button, std::string const& window)
{
	Look const b = Look::text (button).in (window);
	::testing::AssertionResult r = u.click (b);
	if (r) {
		// Taken straight after the click: by the time the wait has failed, the grabs and the
		// pointer may have changed. The message then carries both states, which tells a click that
		// met an obstacle from a dialog that was slow to close.
		std::string const at_once = u.gui ([&] { return what_the_click_met (b); });
		r = u.wait_for_window_gone (window);
		if (!r) {
			r << "; as the click was made, " << at_once << "; then, " << u.gui ([&] { return what_the_click_met (b); });
		}
	}
	return r;
}

/* Track > "Add New Track, Bus, VCA or Foldback...": `n` audio tracks (the
 * count typed in when more than one), "Show on Cue Page" ticked when
 * `on_cue_page`, the input "Stereo" when `stereo`, "Add and Close"; waits
 * until the dialog is gone */
::testing::AssertionResult
add_tracks_in_the_dialog (User& u, int n, bool on_cue_page, bool stereo)
{
	std::string const dialog = "Add Track/Bus/VCA";
	::testing::AssertionResult r = u.menu ({ "Track", "Add New Track, Bus, VCA or Foldback..." });
	if (r) {
		r = u.wait_for_window (dialog);
	}
	// A count of 1 is left as the dialog shows it, so no keys are sent to the field for a single
	// track.
	if (r && n != 1) {
		/* the count as typed: on a loaded desktop the keys that clear the
		 * field can reach it before the click that gives it the keyboard,
		 * and the number is then typed beside the one it held */
		auto const typed = [&] {
			return u.gui ([&] {
				GtkWidget* w = Look::of<Gtk::SpinButton> ().in (dialog).find ();
				return w && GTK_IS_ENTRY (w) && std::string (gtk_entry_get_text (GTK_ENTRY (w))) == std::to_string (n);
			});
		};
		for (int attempt = 0; r && attempt < 3; ++attempt) {
			r = u.fill (Look::of<Gtk::SpinButton> ().in (dialog), std::to_string (n));
			// A wait that runs out does not touch `r`, so the loop goes on to the next of three
			// attempts; a failed fill does end it.
			if (r && u.wait_until ("the count typed", typed, 3000)) {
				break;
			}
		}
		// Asked once more after the loop, because a third attempt that timed out leaves `r` a
		// success. Without this the dialog would be closed with a wrong count and the failure
		// would show up later, as a wrong number of tracks.
		if (r && !typed ()) {
			r = ::testing::AssertionFailure () << "the track count would not take " << n;
		}
	}
	if (r && on_cue_page) {
		r = u.click (Look::text ("Show on Cue Page").in (dialog));
	}
	if (r && stereo) {
		r = choose_stereo_input (u, dialog);
	}
	if (r) {
		r = close_with (u, "Add and Close", dialog);
	}
	return r;
}

/* the texts of the shown labels under `w` */
void
labels_under (GtkWidget* w, std::vector<std::string>& out)
{
	// A widget that is not mapped is left out with everything under it, so the labels on the
	// hidden pages of a notebook are not taken for text the user can read.
	if (!GTK_WIDGET_VISIBLE (w) || !GTK_WIDGET_MAPPED (w)) {
		return;
	}
	if (GTK_IS_LABEL (w)) {
		char const* t = gtk_label_get_text (GTK_LABEL (w));
		if (t && *t) {
			out.push_back (t);
		}
	}
	if (GTK_IS_CONTAINER (w)) {
		/* the internal children too: a notebook's tab labels */
		std::vector<GtkWidget*> children;
		// The callback is a plain C function pointer, so the lambda captures nothing and gets the
		// vector through `data`. The children are gathered first and walked afterwards, which
		// gives the texts in the container's own order.
		gtk_container_forall (
		    GTK_CONTAINER (w), [] (GtkWidget* c, gpointer data) { static_cast<std::vector<GtkWidget*>*> (data)->push_back (c); }, &children);
		for (GtkWidget* c : children) {
			labels_under (c, out);
		}
	}
}

} // namespace

// Null while the user interface does not exist or has no session, as during a start or a change of
// session. Steps that can run at such a time check it; those that use the result directly count on
// a loaded session.
VELMOR::Session*
program_session ()
{
	return VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->session () : nullptr;
}

/* how many pixels of two grabs of one area differ clearly (-1: not alike in size) */
int
pixels_apart (GdkPixbuf* a, GdkPixbuf* b)
{
	// Grabs that are missing count as not alike too, so a caller has to look for -1 before it
	// takes the result as a number of pixels.
	if (!a || !b || gdk_pixbuf_get_width (a) != gdk_pixbuf_get_width (b) || gdk_pixbuf_get_height (a) != gdk_pixbuf_get_height (b)) {
		return -1;
	}
	const int w = gdk_pixbuf_get_width (a), h = gdk_pixbuf_get_height (a);
	// Each grab is stepped through with its own channel count and row stride, since rows can be
	// padded and one grab may have an alpha channel the other lacks. Alpha itself is not compared.
	const int na = gdk_pixbuf_get_n_channels (a), nb = gdk_pixbuf_get_n_channels (b);
	int apart = 0;
	for (int y = 0; y < h; ++y) {
		guchar const* ra = gdk_pixbuf_get_pixels (a) + y * gdk_pixbuf_get_rowstride (a);
		guchar const* rb = gdk_pixbuf_get_pixels (b) + y * gdk_pixbuf_get_rowstride (b);
		for (int x = 0; x < w; ++x) {
			for (int c = 0; c < 3; ++c) {
				// A pixel counts once, as soon as its red, green or blue is off by more than 24:
				// 100 against 124 is still alike, 100 against 125 is apart. The break keeps a
				// pixel that differs in all three from counting three times.
				if (std::abs ((int) ra[x * na + c] - (int) rb[x * nb + c]) > 24) {
					++apart;
					break;
				}
			}
		}
	}
	return apart;
}

// The place of row `n`, counted from 0, of a menu or dropped-down list that is up; empty when none
// is up or it has fewer rows. Separators count as rows. With several menus up at once, as with an
// open submenu, the last one in the toolkit's list that has such a row gives the place.
Area
popup_row (int n)
{
	Area a;
	// The list is the caller's to free, the windows in it are not; the same holds for the list of
	// the menu's items below.
	GList* top = gtk_window_list_toplevels ();
	for (GList* w = top; w; w = w->next) {
		GtkWidget* win = GTK_WIDGET (w->data);
		if (!gtk_widget_get_visible (win) || !GTK_IS_BIN (win)) {
			continue;
		}
		// A menu that pops up is the child of a toplevel window made for it, which is how it is
		// told from the program's other windows.
		GtkWidget* child = gtk_bin_get_child (GTK_BIN (win));
		if (!child || !GTK_IS_MENU (child)) {
			continue;
		}
		GList* items = gtk_container_get_children (GTK_CONTAINER (child));
		if (GtkWidget* it = (GtkWidget*) g_list_nth_data (items, n)) {
			a = on_screen (it);
		}
		g_list_free (items);
	}
	g_list_free (top);
	return a;
}

::testing::AssertionResult
pick_in_choice (User& u, Area const& choice, int n, std::string const& what)
{
	// One click on a place found earlier: the choice must not have moved since, and its list must
	// be closed, as a click on an open one would close it. The other form, which takes a Look,
	// finds the choice anew and clicks again when nothing drops down.
	u.click_point (choice.centre ());
	Area item;
	::testing::AssertionResult r = u.wait_until (what + " offered in the list dropped down", [&] {
		item = u.gui ([n] { return popup_row (n); });
		return !item.empty ();
	});
	if (r) {
		u.click_point (item.centre ());
	}
	return r;
}

::testing::AssertionResult
pick_in_choice (User& u, Look const& choice, int n, std::string const& what)
{
	Area item;
	// Asking also stores the row's place in `item`, so the last successful look leaves behind the
	// point to click.
	auto const dropped = [&] {
		item = u.gui ([n] { return popup_row (n); });
		return !item.empty ();
	};
	::testing::AssertionResult r = ::testing::AssertionSuccess ();
	// Looked at before each click, so that a list already open is not closed by another one. A
	// list that takes longer than four seconds gets a second and a third click.
	for (int click = 0; r && click < 3 && !dropped (); ++click) {
		r = u.click (choice);
		if (r) {
			u.wait_until ("the list dropped down", dropped, 4000);
		}
	}
	if (r) {
		// The loop can end with the third click's wait run out, so this last wait decides. When
		// the list is up it passes at its first look, with the row's place just refreshed.
		r = u.wait_until (what + " offered in the list dropped down", dropped);
	}
	if (r) {
		u.click_point (item.centre ());
	}
	return r;
}

namespace {

/* GUI thread: the Audio/MIDI Setup's list of audio systems on the screen,
 * and which of its rows is `name` (-1 none) */
Area
audio_system_list (std::string const& name, int& row)
{
	// Set first, so that a return before the list is read does not leave a row from an earlier
	// call.
	row = -1;
	EngineControl* ec = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->engine_control (false) : nullptr;
	if (!ec || !ec->get_visible ()) {
		return Area ();
	}
	GtkComboBox* combo = GTK_COMBO_BOX (ec->backend_panel ().backend_combo.gobj ());
	GtkTreeModel* model = gtk_combo_box_get_model (combo);
	GtkTreeIter it;
	int n = 0;
	// `n` moves along with the model's rows, so the row found is the number popup_row takes once
	// the list has dropped down.
	for (gboolean more = gtk_tree_model_get_iter_first (model, &it); more; more = gtk_tree_model_iter_next (model, &it), ++n) {
		gchar* text = nullptr;
		gtk_tree_model_get (model, &it, 0, &text, -1);
		if (text && name == text) {
			row = n;
		}
		// gtk_tree_model_get gives out a copy of the text, which has to be freed here; a row
		// without text gives null, which g_free accepts.
		g_free (text);
	}
	// Returned even when the name is not among the rows, so a caller has to look at `row` as well
	// as at the area.
	return on_screen (GTK_WIDGET (combo));
}

} // namespace

::testing::AssertionResult
choose_jack_in_the_setup (User& u)
{
	::testing::AssertionResult r = u.menu ({ "Window", "Audio/MIDI Setup" });
	if (r) {
		r = u.wait_for_window ("Audio/MIDI Setup");
	}
	Area list;
	int row = -1;
	if (r) {
		// The window can be up before its list is filled, so the wait asks for both the list's
		// place and a row for JACK. The last look leaves `list` and `row` matching each other for
		// the click that follows.
		r = u.wait_until ("the list of audio systems, with JACK", [&] {
			list = u.gui ([&] { return audio_system_list ("JACK", row); });
			return !list.empty () && row >= 0;
		});
	}
	if (r) {
		r = pick_in_choice (u, list, row, "JACK");
	}
	if (r) {
		// Asked of the engine and not of the dialog: the text in the choice can change before the
		// engine has taken the new backend.
		r = u.wait_until ("JACK chosen", [&] { return u.gui ([] { return VELMOR::AudioEngine::instance ()->current_backend_name () == "JACK"; }); });
	}
	return r;
}

::testing::AssertionResult
start_the_engine_on_jack (User& u)
{
	::testing::AssertionResult r = choose_jack_in_the_setup (u);
	if (r) {
		r = u.click (Look::text ("Start").in ("Audio/MIDI Setup"));
	}
	if (r) {
		r = u.wait_for (Look::text ("Running").in ("Audio/MIDI Setup"), 20000);
	}
	// The label and the engine are compared because the steps after this one need an engine that
	// runs, whatever the window says.
	if (r && !u.gui ([] { return VELMOR::AudioEngine::instance ()->running (); })) {
		r = ::testing::AssertionFailure () << "the window says \"Running\", the engine does not run";
	}
	return r;
}

::testing::AssertionResult
stem_export_processing (User& u, bool on)
{
	std::string const stems = "Stem Export";
	Look const processing = Look::text ("Apply track/bus processing").in (stems);
	// A box that is not there reads as not ticked, which is why the callers of this lambda wait
	// for the box to appear first.
	auto checked = [&] {
		return u.gui ([&] {
			GtkWidget* w = processing.find ();
			return w && GTK_IS_TOGGLE_BUTTON (w) && gtk_toggle_button_get_active (GTK_TOGGLE_BUTTON (w));
		});
	};
	::testing::AssertionResult r = u.click (Look::text ("Channels").in (stems));
	if (r) {
		r = u.wait_for (processing);
	}
	// A click flips the box, so it is made only when the state is not yet the wanted one; asking
	// for "on" with the box already ticked clicks nothing.
	if (r && checked () != on) {
		r = u.click (processing);
	}
	if (r) {
		r = u.wait_until (on ? "processing on" : "processing off", [&] { return checked () == on; });
	}
	return r;
}


// Looks for the name inside a track's header in the editor, so that the same name shown elsewhere,
// as on a mixer strip, is not the one clicked.
Look
track_row_name (std::string const& name)
{
	return Look::text (name).within (Look::named ("AudioTrackControlsBase*"));
}

// The names of the tracks whose record switch is on, in the order of the session's routes. Buses
// fail the cast and are passed over. Needs a loaded session and the GUI thread.
std::vector<std::string>
armed_tracks ()
{
	std::vector<std::string> names;
	for (auto const& r : *program_session ()->get_routes ()) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		// The control holds a number; above 0.5 counts as on.
		if (t && t->rec_enable_control ()->get_value () > 0.5) {
			names.push_back (t->name ());
		}
	}
	return names;
}

int
track_count ()
{
	int n = 0;
	for (auto const& r : *program_session ()->get_routes ()) {
		// Adds 1 for a route that is a track and 0 for a bus.
		n += std::dynamic_pointer_cast<VELMOR::Track> (r) != nullptr;
	}
	return n;
}

// Counts the marks of one kind; ranges are left out by the is_mark check. Plain and Sections both
// leave out cue markers and xruns, so those show up under All alone: with two plain marks, one
// section and one xrun, the counts are 2, 1 and 4.
int
marks (Marks kind)
{
	int n = 0;
	for (VELMOR::Location* l : program_session ()->locations ()->list ()) {
		if (!l->is_mark ()) {
			continue;
		}
		const bool plain = !l->is_section () && !l->is_cue_marker () && !l->is_xrun ();
		const bool section = l->is_section () && !l->is_cue_marker () && !l->is_xrun ();
		n += kind == Marks::All || (kind == Marks::Plain && plain) || (kind == Marks::Sections && section);
	}
	return n;
}

// The first toplevel of that type, shown or hidden, or null when it was not made yet. A hidden one
// is found too, so a caller that needs it on the screen has to wait for its window.
SoundFileOmega*
import_window ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (SoundFileOmega* o = dynamic_cast<SoundFileOmega*> (w)) {
			return o;
		}
	}
	return nullptr;
}

std::string
import_location_typed ()
{
	SoundFileOmega* w = import_window ();
	Gtk::Entry* e = w ? dynamic_cast<Gtk::Entry*> (w->get_focus ()) : nullptr;
	// The focus has to be in an entry inside the file chooser; an entry elsewhere in the window,
	// such as one for tags, is not the location. The text given back otherwise also reads well in
	// the failure message of open_a_typed_folder.
	if (!e || !e->is_ancestor (w->chooser)) {
		return "(no entry)";
	}
	return e->get_text ();
}

::testing::AssertionResult
the_folder_read (User& u)
{
	return u.wait_until ("the chooser done reading its folder (the busy pointer gone)", [&] {
		return u.gui ([] {
			SoundFileOmega* w = import_window ();
			// The toolkit's chooser sets a busy pointer on its window while it reads a folder and
			// takes it off afterwards, so no cursor means it is done. Realized is asked first,
			// since before that the window has no GdkWindow to ask.
			return w && w->get_realized () && !gdk_window_get_cursor (w->get_window ()->gobj ());
		});
	});
}

::testing::AssertionResult
open_a_typed_folder (User& u, std::string const& typed, std::string const& folder)
{
	// Control+L brings up the chooser's location entry and Control+A selects what it holds, so the
	// typed text replaces it. `typed` is checked against the entry and `folder` against the path
	// the chooser reports, so the two may be written differently.
	std::string const dialog = "Add Existing Media";
	::testing::AssertionResult r = u.key ("<Control>l", dialog);
	if (r) {
		r = u.key ("<Control>a", dialog);
	}
	if (r) {
		r = u.type (typed, dialog);
	}
	if (r) {
		// Return goes only after the whole text has arrived: on a slow machine it could otherwise
		// confirm half a path and open some other folder.
		r = u.wait_until ("the location entry holding what was typed", [&] { return u.gui ([] { return import_location_typed (); }) == typed; });
		if (!r) {
			r << " (the entry holds \"" << u.gui ([] { return import_location_typed (); }) << "\")";
		}
	}
	if (r) {
		r = u.key ("Return", dialog);
	}
	if (r) {
		r = u.wait_until ("the chooser in the typed folder", [&] {
			// The import window is used without a null check here, so it must stay open throughout
			// these steps.
			return u.gui ([&] { return import_window ()->chooser.get_current_folder () == folder; });
		});
		if (!r) {
			r << " (it is in \"" << u.gui ([] { return import_window ()->chooser.get_current_folder (); }) << "\")";
		}
	}
	if (r) {
		r = the_folder_read (u);
	}
	return r;
}

std::string
write_two_takes (JourneyHome& home, std::string const& take)
{
	std::string const takes = home.media () + "/takes";
	// An existing folder is fine for g_mkdir_with_parents. The two takes differ in length, 3
	// seconds against 1.5, so the length of a saved region tells which of them was imported. An
	// empty string tells the caller that a folder or a file could not be written.
	if (g_mkdir_with_parents (takes.c_str (), 0755) != 0 || !write_stereo_tone (takes + "/a_room.wav", 3.0, 220, 0.5, 0.5)
	    || !write_stereo_tone (takes + "/" + take, 1.5, 440, 0.5, 0.5)) {
		return std::string ();
	}
	return takes;
}

namespace {

/* once the import window has been asked for (`asked`): waits for it, then
 * the home folder from the places and its folder `folder` opened */
::testing::AssertionResult
import_window_on (User& u, ::testing::AssertionResult asked, std::string const& folder)
{
	// `asked` is the result of the menu entry or the keys that open the window; a failure in it
	// passes through untouched and nothing is clicked.
	std::string const dialog = "Add Existing Media";
	::testing::AssertionResult r = asked;
	if (r) {
		r = u.wait_for_window (dialog);
	}
	Look const files = Look::of<Gtk::TreeView> ().in (dialog);
	if (r) {
		// A single click picks the place; the folder in the file list below needs a double click
		// to open.
		r = u.click_row (files, "home");
	}
	if (r) {
		r = u.click_row (files, folder, 2);
	}
	/* the folder open: a window manager may take a window's first clicks
	 * for itself, and the user double-clicks the folder again */
	auto open = [&] {
		return u.gui ([&] {
			SoundFileOmega* w = import_window ();
			std::string const at = w ? std::string (w->chooser.get_current_folder ()) : std::string ();
			// Compares the end of the path with "/" and the folder's name. For "/h/media" and
			// "media" the comparison starts at 8 - 5 - 1 = 2 and finds "/media", while
			// "/h/oldmedia" does not match. The size check before it keeps the subtraction from
			// wrapping around on a short path.
			return at.size () > folder.size () && at.compare (at.size () - folder.size () - 1, std::string::npos, "/" + folder) == 0;
		});
	};
	// The folder is looked for before it is clicked again, since once it is open its own row is no
	// longer in the list.
	if (r && !u.wait_until ("the folder " + folder + " open", open, 5000)) {
		r = u.click_row (files, folder, 2);
		if (r) {
			r = u.wait_until ("the folder " + folder + " open", open);
		}
	}
	if (r) {
		r = the_folder_read (u);
	}
	return r;
}

} // namespace

::testing::AssertionResult
import_a_typed_file (User& u, std::string const& name, size_t listed, size_t tracks)
{
	std::string const dialog = "Add Existing Media";
	::testing::AssertionResult r = u.wait_until ("the folder's files listed", [&] {
		// `listed` is the exact number of rows expected; fewer means the chooser is still reading
		// the folder, and typing then would race with its completions.
		return u.gui ([&] {
			Gtk::TreeView* v = import_window () ? import_window ()->file_list_view () : nullptr;
			return v && v->get_model () && v->get_model ()->children ().size () == listed;
		});
	});
	if (r) {
		// The keys go to whatever has the focus in the window, so the location entry has to be
		// open already; open_a_typed_folder is the step that opens it.
		r = u.key ("<Control>a", dialog);
	}
	if (r) {
		r = u.type (name, dialog);
	}
	if (r) {
		r = u.wait_until ("Import offered for the typed file", [&] { return u.gui ([&] { return import_window ()->get_action_sensitive (); }); });
	}
	if (r) {
		r = u.click (Look::text ("Import").in (dialog));
	}
	if (r) {
		// Not importing is also true before the import has begun, so the status is asked as well.
		r = u.wait_until ("the import done", [&] {
			return u.gui ([] { return !import_window ()->importing () && import_window ()->status () == Gtk::RESPONSE_OK; });
		}, 30000);
	}
	if (r) {
		// `tracks` is the session's whole number of tracks with a playlist after the import, not
		// the number that this file adds.
		r = u.wait_until ("a track for the typed file", [&] { return u.gui ([&] { return tracks_with_playlists ().size () == tracks; }); });
	}
	return r;
}

::testing::AssertionResult
import_files (User& u, std::string const& folder, std::vector<std::string> const& names, std::string const& mapping,
              std::vector<std::string> const& ticks)
{
	if (names.empty ()) {
		return ::testing::AssertionFailure () << "no files to import";
	}
	std::string const dialog = "Add Existing Media";
	Look const files = Look::of<Gtk::TreeView> ().in (dialog);
	/* the home folder from the places, then the folder of the media */
	::testing::AssertionResult r = import_window_on (u, u.menu ({ "Editor", "Import Audio/MIDI files..." }), folder);
	for (size_t i = 0; r && i < names.size (); ++i) {
		// The plain first click replaces whatever was selected, and the ones with Control add to
		// it: for three names the clicks are plain, Control, Control. A plain click on a later
		// name would drop the earlier ones.
		r = u.click_row (files, names[i], 1, i == 0 ? std::string () : std::string ("<Control>"));
	}
	if (r && !mapping.empty ()) {
		/* the mapping's row in the list the choice drops down */
		int row = -1;
		// The row is found by the mapping's text, so the order of the choices may change; the wait
		// covers a list that does not offer the mapping yet. The same number then picks the item
		// in the dropped-down list through popup_row.
		r = u.wait_until ("the mapping offered", [&] {
			row = u.gui ([&] {
				SoundFileOmega* w = import_window ();
				std::vector<std::string> const t = w ? SoundFileOmega::texts_of (w->channel_combo) : std::vector<std::string> ();
				auto i = std::find (t.begin (), t.end (), mapping);
				return i == t.end () ? -1 : (int) (i - t.begin ());
			});
			return row >= 0;
		});
		if (r) {
			r = u.click (Look::named ("ImportMappingChoice").in (dialog));
		}
		Area item;
		if (r) {
			r = u.wait_until ("the mapping's row", [&] {
				item = u.gui ([&] { return popup_row (row); });
				return !item.empty ();
			});
		}
		if (r) {
			u.click_point (item.centre ());
		}
		if (r) {
			// Read back from the choice before going on, because a click beside the row would
			// close the list and leave the old mapping in place.
			r = u.wait_until ("the mapping chosen", [&] {
				return u.gui ([&] { return import_window () && import_window ()->channel_combo.get_active_text () == mapping; });
			});
		}
	}
	for (size_t i = 0; r && i < ticks.size (); ++i) {
		// Each of these is clicked once, which flips it, so `ticks` should name boxes whose state
		// is to change.
		r = u.click (Look::text (ticks[i]).in (dialog));
	}
	if (r) {
		r = u.click (Look::text ("Import").in (dialog));
	}
	/* the window stays up for more: closed once the import is done */
	if (r) {
		r = u.wait_until ("the import done", [&] {
			// The window is checked for null at each look, as it is not certain to exist for the
			// whole wait.
			return u.gui ([] { return import_window () && !import_window ()->importing () && import_window ()->status () == Gtk::RESPONSE_OK; });
		}, 30000);
	}
	if (r) {
		r = u.key ("Escape", dialog);
	}
	if (r) {
		r = u.wait_for_window_gone (dialog);
	}
	if (r) {
		/* the start-up splash lies over the middle of the canvas, where the
		 * new tracks' rows are (below the master bus's), until it goes */
		r = the_splash_gone (u);
	}
	return r;
}

::testing::AssertionResult
start_recording_with_the_buttons (User& u)
{
	::testing::AssertionResult r = add_audio_tracks (u, 1);
	// Neither this pattern nor the armed check further down says which track is meant, so these
	// steps count on the new track being the only one in the session.
	Look const header = Look::named ("AudioTrackControlsBase*").in_main_window ();
	if (r) {
		r = u.wait_for (header);
	}
	if (!r) {
		return r;
	}
	// The same tone goes into both inputs at different levels, so the two channels of the take can
	// be told apart. It starts before the track is armed, so the take has sound from its first
	// sample.
	u.play_into_input (0, 440, 0.5f);
	u.play_into_input (1, 440, 0.25f);
	r = u.click (Look::named ("record enable button").within (header));
	if (r) {
		// The arming is read from the session before the transport is touched; a roll with no
		// armed track would record nothing.
		r = u.wait_until ("the track armed", [&] {
			return u.gui ([] {
				for (auto const& rt : *program_session ()->get_routes ()) {
					std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (rt);
					if (t && t->rec_enable_control ()->get_value () > 0.5) {
						return true;
					}
				}
				return false;
			});
		}, 5000);
	}
	return r ? record_with_the_buttons (u) : r;
}

::testing::AssertionResult
record_with_the_buttons (User& u)
{
	::testing::AssertionResult r = u.click (Look::action ("Transport/Record").in_main_window ());
	if (r) {
		// Roll is clicked once the session itself reports Enabled: a roll that came earlier could
		// start plain playback. A track has to be armed before this function is called, which
		// start_recording_with_the_buttons does.
		r = u.wait_until ("the transport armed for recording", [&] { return u.gui ([] { return program_session ()->record_status () == VELMOR::Session::Enabled; }); }, 5000);
	}
	if (r) {
		r = u.click (Look::action ("Transport/Roll").in_main_window ());
	}
	if (r) {
		r = u.wait_until ("recording", [&] { return u.gui ([] { return program_session ()->actively_recording (); }); }, 5000);
	}
	return r;
}

::testing::AssertionResult
pick_script (User& u, std::string const& chooser, int row, std::string const& description)
{
	::testing::AssertionResult r = u.wait_for_window (chooser);
	if (r) {
		r = u.click (Look::of<Gtk::ComboBox> ().in (chooser));
	}
	Area item;
	if (r) {
		// `row` counts from 0 and the message from 1, so row 2 is reported as row 3.
		r = u.wait_until ("the list's row " + std::to_string (row + 1), [&] {
			item = u.gui ([row] { return popup_row (row); });
			return !item.empty ();
		});
	}
	if (r) {
		u.click_point (item.centre ());
		// The script's description appearing in the chooser shows that the click landed on the
		// wanted row.
		r = u.wait_for (Look::text (description).in (chooser));
	}
	return r;
}

::testing::AssertionResult
add_the_script (User& u, std::string const& chooser)
{
	::testing::AssertionResult r = u.click (Look::text ("Add").in (chooser));
	if (r) {
		r = u.wait_for_window_gone (chooser);
	}
	return r;
}

// Empty without a session. The pointers share ownership, so a caller that keeps them also keeps
// the tracks alive, even after they leave the session.
std::vector<std::shared_ptr<VELMOR::Track>>
tracks_with_playlists ()
{
	std::vector<std::shared_ptr<VELMOR::Track>> out;
	if (!program_session ()) {
		return out;
	}
	for (auto const& r : *program_session ()->get_routes ()) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (t && t->playlist ()) {
			out.push_back (t);
		}
	}
	return out;
}

// The first route, track or bus, whose name is exactly `name`; null when there is none or no
// session. Further steps build on it, such as plugin_on, and it can be polled while a session is
// loading.
std::shared_ptr<VELMOR::Route>
route_named (std::string const& name)
{
	VELMOR::Session* s = program_session ();
	if (!s) {
		return std::shared_ptr<VELMOR::Route> ();
	}
	for (auto const& r : *s->get_routes ()) {
		if (r->name () == name) {
			return r;
		}
	}
	return std::shared_ptr<VELMOR::Route> ();
}

::testing::AssertionResult
title_starts_with (User& u, std::string const& start)
{
	// A comparison of the beginning only, so that the marks and words the program puts after the
	// session's name do not matter. It also means that "song2" would do for "song".
	return u.wait_until ("the main window's title to start with \"" + start + "\"", [&] {
		std::string const t = u.main_window_title ();
		return t.compare (0, start.size (), start) == 0;
	});
}

::testing::AssertionResult
the_splash_gone (User& u)
{
	// The splash is gone when its object does not exist or when it is merely hidden. The first is
	// asked first, so that instance is not called without one.
	return u.wait_until ("the splash gone", [&] { return u.gui ([] { return !Splash::exists () || !Splash::instance ()->is_visible (); }); }, 10000);
}

// Tells whether the visible window with exactly this title lies inside the screen. `frame` is
// filled on every way out, with the place and size or with the note that no such window is there,
// so a test can put it into its message.
bool
wholly_on_screen (std::string const& title, std::string& frame)
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_visible () && w->get_title () == title && w->get_window ()) {
			Gdk::Rectangle r;
			// The extents include the title bar and borders a window manager adds, so a window
			// whose title bar sticks out above the top does not count as whole.
			w->get_window ()->get_frame_extents (r);
			Glib::RefPtr<Gdk::Screen> const s = w->get_screen ();
			frame = std::to_string (r.get_x ()) + "," + std::to_string (r.get_y ()) + " " + std::to_string (r.get_width ()) + "x" +
			        std::to_string (r.get_height ()) + " on " + std::to_string (s->get_width ()) + "x" + std::to_string (s->get_height ());
			// The far edges may touch the screen's: on a 1600x1000 screen a 400x300 frame at
			// 1200,700 ends at 1600,1000 and is whole, one pixel further right it is not.
			return r.get_x () >= 0 && r.get_y () >= 0 && r.get_x () + r.get_width () <= s->get_width () && r.get_y () + r.get_height () <= s->get_height ();
		}
	}
	frame = "no window \"" + title + "\"";
	return false;
}

// Sets an environment variable for as long as the object lives. The name is kept as the pointer
// given, so it has to outlive the object, as a string literal does. Objects for the same variable
// have to end in the reverse order of their making, which nested scopes see to.
SearchPathAs::SearchPathAs (char const* variable, std::string const& path)
	: _variable (variable)
{
	// The old value is copied before setenv, which may make the pointer from getenv invalid.
	char const* was = getenv (variable);
	_had = was != nullptr;
	_was = was ? was : "";
	setenv (variable, path.c_str (), 1);
}

SearchPathAs::~SearchPathAs ()
{
	// A variable that was not set and one that was set to nothing are different things to a
	// program, so the first is removed again and the second put back empty.
	if (_had) {
		setenv (_variable, _was.c_str (), 1);
	} else {
		unsetenv (_variable);
	}
}

::testing::AssertionResult
the_plugin_scan_over (User& u, int wait_ms)
{
	// The wait goes on while either the window is up or the manager still scans. The window is
	// looked for from the test's side, the manager is asked in the GUI thread.
	return u.wait_until ("the plug-in scan over (its window gone)", [&] {
		return !u.window_shown ("Scanning for plugins") && !u.gui ([] { return VELMOR::PluginManager::instance ().scan_running (); });
	}, wait_ms);
}

// The name under which the menus by creator list the LV2 plug-in `name`. A creator shorter than
// two characters goes under "Unknown": "" and "-" do, "Ab" stays as it is. An empty result means
// that no LV2 plug-in has that name.
std::string
menu_creator_of (std::string const& name)
{
	for (VELMOR::PluginInfoPtr const& p : VELMOR::PluginManager::instance ().lv2_plugin_info ()) {
		if (p->name == name) {
			return p->creator.size () < 2 ? std::string ("Unknown") : p->creator;
		}
	}
	return std::string ();
}

::testing::AssertionResult
insert_from_plugin_selector (User& u, std::string const& filter, std::string const& row)
{
	std::string const selector = "Plugin Selector";
	::testing::AssertionResult r = the_plugin_scan_over (u);
	if (r) {
		r = u.wait_for_window (selector);
	}
	if (r) {
		r = u.fill (Look::of<Gtk::Entry> ().in (selector), filter);
	}
	if (r) {
		// The double click puts the plug-in among the ones to insert; it reaches the track when
		// "Insert Plugin(s)" is clicked.
		r = u.click_row (Look::of<Gtk::TreeView> ().in (selector), row, 2);
	}
	if (r) {
		r = close_with (u, "Insert Plugin(s)", selector);
	}
	return r;
}

::testing::AssertionResult
name_the_new_group (User& u, std::string const& name)
{
	std::string const dialog = "Track/bus Group";
	::testing::AssertionResult r = u.wait_for_window (dialog);
	Look const entry = Look::of<Gtk::Entry> ().in (dialog);
	if (r) {
		r = u.click (entry);
	}
	if (r) {
		// The cursor has to be at the end before the proposed name is deleted backwards, since the
		// click may have put it in the middle.
		r = u.key ("End", dialog);
	}
	// One BackSpace deletes one character, so characters are counted and not bytes: a letter
	// stored in two bytes takes one key. A field that is not found gives 0 and no key is sent.
	const int proposed = r ? u.gui ([&] {
		GtkWidget* e = entry.find ();
		return e ? (int) g_utf8_strlen (gtk_entry_get_text (GTK_ENTRY (e)), -1) : 0;
	}) : 0;
	for (int i = 0; i < proposed && r; ++i) {
		r = u.key ("BackSpace", dialog);
	}
	if (r) {
		r = u.type (name, dialog);
	}
	if (r) {
		r = close_with (u, "New", dialog);
	}
	return r;
}

// The saved text of the triggers with exactly this name, each from its opening up to the first
// "/>". The space in the searched text keeps a "<Triggers" node from matching, and the closing
// quote keeps "loop" from finding "loop2".
std::vector<std::string>
saved_triggers_named (std::string const& state, std::string const& name)
{
	std::vector<std::string> out;
	for (size_t i = state.find ("<Trigger "); i != std::string::npos; i = state.find ("<Trigger ", i + 1)) {
		std::string const node = state.substr (i, state.find ("/>", i) - i);
		if (node.find ("name=\"" + name + "\"") != std::string::npos) {
			out.push_back (node);
		}
	}
	return out;
}

// The first row of the cue page's region list whose region has that name; with `prefix` the
// beginning is enough, so "tone" also finds "tone-1". Empty when the list is not on the screen or
// no row matches.
Area
cue_region_row (std::string const& name, bool prefix)
{
	TriggerPage* p = cue_page ();
	if (!p || !p->region_list ().view ().get_mapped ()) {
		return Area ();
	}
	RegionListBase& l = p->region_list ();
	for (auto const& row : l.model ()->children ()) {
		std::shared_ptr<VELMOR::Region> r = row[l.columns ().region];
		if (!r || (prefix ? r->name ().compare (0, name.size (), name) != 0 : r->name () != name)) {
			continue;
		}
		return row_on_screen (l.view (), l.model ()->get_path (row));
	}
	return Area ();
}

::testing::AssertionResult
save_with_the_keys (User& u, int wait_ms)
{
	::testing::AssertionResult r = u.key ("<Control>s");
	if (r) {
		// The session's own mark of unsaved changes is what counts. On a session with nothing to
		// save the wait ends at once, so the test has to make its change and see it arrive before
		// calling this.
		r = u.wait_until ("saved", [&] { return u.gui ([] { return !program_session ()->dirty (); }); }, wait_ms);
	}
	return r;
}

::testing::AssertionResult
type_into_the_big_clock (User& u, std::string const& digits)
{
	::testing::AssertionResult r = u.menu ({ "Window", "Big Clock" });
	if (r) {
		r = u.wait_for_window ("Big Clock");
	}
	Look const clock = Look::named ("big clock").in ("Big Clock");
	if (r) {
		r = u.wait_for (clock);
	}
	/* the window's focus and the clock's edit, as the program holds them */
	auto editing = [&u] {
		return u.gui ([] {
			BigClockWindow* w = test_support::find_toplevel<BigClockWindow> ([] (BigClockWindow* b) { return b->get_mapped (); });
			// Both are needed for the digits to arrive: the window's focus sends the keys to it,
			// the clock's edit takes them.
			return w && gtk_window_has_toplevel_focus (GTK_WINDOW (w->gobj ())) && w->clock ().editing ();
		});
	};
	// Stops as soon as an edit has begun, and gives up after five clicks with a message of its
	// own, so that digits are not typed into a clock that would ignore them.
	for (int tries = 0; r && !editing (); ++tries) {
		if (tries == 5) {
			return ::testing::AssertionFailure () << "the big clock did not start an edit after " << tries << " clicks";
		}
		/* nothing typed: the window given the focus first, as the window
		 * manager gives it a window clicked into */
		r = u.type ("", "Big Clock");
		if (r) {
			r = u.click (clock);
		}
		/* an edit that a late focus change ends is over within a few looks */
		int still = 0;
		if (r) {
			// Counts looks in a row that find the edit on: on, on, off, on, on, on passes at the
			// sixth look. One look that finds it off sets the count back to 0, and the loop then
			// asks editing again before it clicks anew.
			u.wait_until ("the big clock editing", [&] { return editing () ? ++still >= 3 : (still = 0, false); }, 2000);
		}
	}
	if (r) {
		r = u.type (digits, "Big Clock");
	}
	if (r) {
		r = u.key ("Return", "Big Clock");
	}
	return r;
}

::testing::AssertionResult
save_with_the_keys_by_title (User& u)
{
	::testing::AssertionResult r = u.key ("<Control>s");
	if (r) {
		// Goes by the star in the main window's title, the mark a user sees, and needs no look
		// into the session.
		r = u.wait_until ("the session saved", [&] { return u.main_window_title ().find ('*') == std::string::npos; });
	}
	return r;
}

::testing::AssertionResult
switch_to_a_new_session (User& u, std::string const& name)
{
	std::string const dialog = "Session Setup";
	::testing::AssertionResult r = u.key ("<Control>n");
	if (r) {
		r = u.wait_for_window (dialog);
	}
	if (r) {
		r = u.wait_for (Look::text ("Session name:").in (dialog));
	}
	if (r) {
		// The newline at the end presses Return, which accepts the dialog, so no button has to be
		// found.
		r = u.type (name + "\n", dialog);
	}
	if (r) {
		r = u.wait_for_window_gone (dialog);
	}
	if (r) {
		// The title is compared by its beginning and the session's name in full, so a switch from
		// "song2" to "song" is not taken for done early. The session can be null in the middle of
		// the change, hence the check.
		r = u.wait_until ("the main window in the session \"" + name + "\"", [&] {
			return u.main_window_title ().compare (0, name.size (), name) == 0 &&
			       u.gui ([&] { return program_session () && program_session ()->name () == name; });
		});
	}
	/* the splash the load showed stays a moment after it (above every window
	 * under a window manager, where a click meant for a dialog would land on
	 * it): the user goes on once it has gone */
	if (r) {
		r = the_splash_gone (u);
	}
	return r;
}

::testing::AssertionResult
save_a_copy_as (User& u, std::string const& name, std::vector<std::string> const& ticks, std::string const& in_then)
{
	std::string const dialog = "Save As";
	::testing::AssertionResult r = u.menu ({ "Session", "Save Session Copy As..." });
	if (r) {
		r = u.wait_for_window (dialog);
	}
	if (r) {
		r = u.fill (Look::of<Gtk::Entry> ().in (dialog), name);
	}
	for (size_t i = 0; r && i < ticks.size (); ++i) {
		// Each of these boxes is clicked once, so name the ones whose state is to change from what
		// the dialog opens with.
		r = u.click (Look::text (ticks[i]).in (dialog));
	}
	if (r) {
		r = u.click (Look::text ("OK").in (dialog));
	}
	if (r) {
		r = u.wait_for_window_gone (dialog, 30000);
	}
	if (r) {
		// `in_then` is the session the program should be in afterwards: the old one or the copy,
		// depending on the boxes ticked. No session at all reads as an empty name and the wait
		// goes on.
		r = u.wait_until ("the session " + in_then, [&] { return u.gui ([] { return program_session () ? program_session ()->name () : std::string (); }) == in_then; }, 30000);
	}
	return r;
}

::testing::AssertionResult
pick_in_the_import_window (User& u, std::string const& file)
{
	::testing::AssertionResult r = import_window_on (u, u.key ("<Control>i"), "media");
	// Leaves the import window open with the file selected, so that a test can set the options and
	// import by itself.
	if (r) {
		r = u.click_row (Look::of<Gtk::TreeView> ().in ("Add Existing Media"), file);
	}
	return r;
}

::testing::AssertionResult
record_and_save (User& u, double seconds, std::string const& sound_dir)
{
	::testing::AssertionResult r = u.key ("<Shift>r");
	// The first space starts the transport and the second, further down, stops it. A track must be
	// armed beforehand, otherwise the wait for recording runs out.
	if (r) {
		r = u.key ("space");
	}
	if (r) {
		r = u.wait_until ("recording", [&] { return u.gui ([] { return program_session ()->actively_recording (); }); }, 10000);
	}
	if (r) {
		r = u.wait_until ("the take's length", [&] {
			return u.gui ([&] {
				VELMOR::Session* s = program_session ();
				// The take is measured in samples and not by the clock: 2 seconds at a rate of
				// 48000 are 96000 samples. A loaded machine that records late still gets the full
				// length.
				return (double) s->capture_duration () >= seconds * s->sample_rate ();
			});
		}, 20000);
	}
	if (r) {
		r = u.key ("space");
	}
	if (r) {
		r = u.wait_until ("stopped", [&] { return u.gui ([] { return !program_session ()->transport_rolling (); }); }, 10000);
	}
	if (r) {
		// `sound_dir` should hold no sound files beforehand, or this wait ends at once and says
		// nothing about the new take.
		r = u.wait_until ("the take on the track", [&] { return !wav_files_in (sound_dir).empty (); }, 10000);
	}
	if (r) {
		r = save_with_the_keys (u);
	}
	return r;
}

// The lengths, as written in the file, of the regions inside playlists; regions kept elsewhere in
// the session file are not looked at. A file that cannot be read gives an empty list, just as one
// without regions does.
std::vector<std::string>
saved_region_lengths (std::string const& state_file)
{
	std::vector<std::string> out;
	XMLTree tree;
	if (!tree.read (state_file)) {
		return out;
	}
	XMLNode const* media = tree.root ()->child ("Media");
	// A session file without one of these nodes ends in the empty list, not in a null pointer.
	XMLNode const* playlists = media ? media->child ("Playlists") : nullptr;
	if (!playlists) {
		return out;
	}
	for (XMLNode const* pl : playlists->children ("Playlist")) {
		for (XMLNode const* r : pl->children ("Region")) {
			std::string length;
			if (r->get_property ("length", length) && !length.empty ()) {
				out.push_back (length);
			}
		}
	}
	return out;
}

// Turns a saved time into samples. An "a" in front marks superclocks, which are divided by the
// superclocks in one sample: at 48000 that is 282240000 / 48000 = 5880, so "a282240000" gives
// 48000. A number without the letter is taken as samples already. `rate` must not be 0.
long long
samples_of (std::string const& saved_time, long long rate)
{
	long long const v = std::atoll (saved_time.c_str () + (!saved_time.empty () && saved_time[0] == 'a' ? 1 : 0));
	return !saved_time.empty () && saved_time[0] == 'a' ? v / (282240000LL / rate) : v; /* 282240000 superclocks a second */
}

::testing::AssertionResult
saved_only_regions_of (std::string const& state_file, long long samples, std::string const& name, std::string const& absent)
{
	std::vector<std::string> const lengths = saved_region_lengths (state_file);
	// Without this a file with no regions would pass the loop below, which would have nothing to
	// compare.
	if (lengths.empty ()) {
		return ::testing::AssertionFailure () << "no region in " << state_file;
	}
	for (std::string const& l : lengths) {
		if (samples_of (l) != samples) {
			return ::testing::AssertionFailure () << "a region " << samples_of (l) << " samples long, not " << samples;
		}
	}
	std::string const state = test_support::read_file (state_file);
	// The closing quote is left out on purpose here: a region's name may go on after the file's,
	// as "tone.1" does after "tone".
	if (state.find ("name=\"" + name) == std::string::npos) {
		return ::testing::AssertionFailure () << "no region of " << name;
	}
	// Searched in the whole text of the session file, not just in region names, so `absent` has to
	// be a text that occurs nowhere else; an empty one would be found at once.
	if (state.find (absent) != std::string::npos) {
		return ::testing::AssertionFailure () << absent << " was imported too";
	}
	return ::testing::AssertionSuccess ();
}

// The same regions as saved_region_lengths, in samples, counted at the rate samples_of takes when
// none is given.
std::vector<long long>
saved_take_lengths (std::string const& state_file)
{
	std::vector<long long> out;
	for (std::string const& length : saved_region_lengths (state_file)) {
		out.push_back (samples_of (length));
	}
	return out;
}

// The value of `attr` in the tag that starts at `at`, or nothing when the tag does not have it.
// The value comes as written in the file, with escapes such as &amp; left in.
std::string
attribute_at (std::string const& xml, std::string::size_type at, std::string const& attr)
{
	std::string::size_type const end = xml.find ('>', at);
	// The space in front keeps a longer attribute name that ends the same way from matching, so
	// "name" is not found inside "nickname".
	std::string::size_type const a = xml.find (" " + attr + "=\"", at);
	// A match after the tag's ">" belongs to a later node and does not count.
	if (a == std::string::npos || a > end) {
		return std::string ();
	}
	// Skips the space, the attribute's name, the equals sign and the opening quote: 4 + 3 = 7
	// characters for "name".
	std::string::size_type const v = a + attr.size () + 3;
	return xml.substr (v, xml.find ('"', v) - v);
}

::testing::AssertionResult
first_saved_group_is_a_pair (std::string const& state, std::string const& name)
{
	size_t const group = state.find ("<RouteGroup ");
	if (group == std::string::npos) {
		return ::testing::AssertionFailure () << "no group is saved";
	}
	if (attribute_at (state, group, "name") != name) {
		return ::testing::AssertionFailure () << "the group saved first is named \"" << attribute_at (state, group, "name") << "\"";
	}
	std::string const ids = attribute_at (state, group, "routes");
	// The ids are separated by single spaces, so one space means two routes: "12 34" is a pair,
	// "12" and "12 34 56" are not.
	if (std::count (ids.begin (), ids.end (), ' ') != 1) {
		return ::testing::AssertionFailure () << "the group holds the routes \"" << ids << "\"";
	}
	return ::testing::AssertionSuccess ();
}

// The names of the group's routes in the group's own order, with commas between, as in
// "kick,snare". An unknown group and an empty one both give an empty string.
std::string
group_members (std::string const& name)
{
	VELMOR::RouteGroup* g = program_session () ? program_session ()->route_group_by_name (name) : nullptr;
	if (!g) {
		return std::string ();
	}
	std::string names;
	for (auto const& r : *g->route_list ()) {
		names += (names.empty () ? "" : ",") + r->name ();
	}
	return names;
}

bool
input_connected (std::string const& state, std::string const& io, std::string const& port)
{
	std::string const head = "<IO name=\"" + io + "\"";
	// A route's input and output can be saved under the same name, so a node that does not fit
	// does not end the search; the next with that name is tried. Both the direction and the
	// connection have to be in the same node.
	for (size_t at = state.find (head); at != std::string::npos; at = state.find (head, at + 1)) {
		std::string const node = state.substr (at, state.find ("</IO>", at) - at);
		if (node.find ("direction=\"Input\"") != std::string::npos && node.find ("<Connection other=\"" + port + "\"") != std::string::npos) {
			return true;
		}
	}
	return false;
}

::testing::AssertionResult
choose_stereo_input (User& u, std::string const& dialog)
{
	// Reads the number of channels from the dialog object, so a click that closed the list without
	// choosing anything does not pass.
	auto chosen = [&] {
		return u.gui ([] {
			for (GtkWidget* t : shown_toplevels ()) {
				AddRouteDialog* d = dynamic_cast<AddRouteDialog*> (Glib::wrap (t, false));
				if (d && d->get_visible ()) {
					return d->channel_count () == 2;
				}
			}
			return false;
		});
	};
	/* "Mono", then "Stereo". A dialog that has just opened under a window
	 * manager may still be taken and framed as the click comes, and a list
	 * that has just popped up may still be placed over its selector: a press
	 * that lands beside either does nothing, as a user's would, and the user
	 * clicks again where they stand now. A row is clicked once two looks
	 * find it in the same place. */
	::testing::AssertionResult r = ::testing::AssertionFailure () << "\"Stereo\" was not chosen";
	for (int attempt = 0; attempt < 3 && !r; ++attempt) {
		// A list still open from the attempt before is used as it is; a click on the selector
		// would close it.
		if (u.gui ([] { return popup_row (1); }).empty ()) {
			if (auto c = u.click (Look::named ("ChannelCountSelector").in (dialog)); !c) {
				return c;
			}
		}
		Area stereo, last;
		r = u.wait_until ("the list's second row standing still", [&] {
			// At the first look `last` is still empty and cannot equal a real place, so it takes
			// at least two looks that agree.
			last = stereo;
			stereo = u.gui ([] { return popup_row (1); });
			return !stereo.empty () && stereo.x == last.x && stereo.y == last.y && stereo.width == last.width && stereo.height == last.height;
		}, 6000);
		// `r` holds the failure of this wait, so the loop goes on, and after the third attempt
		// that failure is what the caller gets.
		if (!r) {
			continue;
		}
		u.click_point (stereo.centre ());
		r = u.wait_until ("\"Stereo\" chosen", chosen, 6000);
	}
	return r;
}

::testing::AssertionResult
add_audio_tracks (User& u, int n)
{
	// Counted before the dialog opens, as the tracks can be made while it is still closing. The
	// wait then asks for exactly `n` more, so nothing else may add or remove tracks at the same
	// time.
	int const before = u.gui ([] { return program_session () ? (int) program_session ()->get_tracks ()->size () : 0; });
	/* the dialog opens on "Mono": these tracks are stereo */
	::testing::AssertionResult r = add_tracks_in_the_dialog (u, n, false, true);
	if (r) {
		r = u.wait_until (std::to_string (n) + " new tracks", [&] {
			return u.gui ([] { return program_session () ? (int) program_session ()->get_tracks ()->size () : 0; }) == before + n;
		});
	}
	return r;
}

::testing::AssertionResult
type_into_file_chooser (User& u, std::string const& window, std::string const& path)
{
	// The chooser is waited for by its type, since the title of the window can be up before its
	// contents.
	if (auto r = u.wait_for (Look::of<Gtk::FileChooserWidget> ().in (window)); !r) {
		return r;
	}
	auto chooser_on_path = [&] {
		return u.gui ([&] {
			for (GtkWidget* w : Look::of<Gtk::FileChooserWidget> ().in (window).find_all ()) {
				// The name comes as a newly allocated string, or null when nothing is chosen, so
				// it is freed on each round.
				gchar* f = gtk_file_chooser_get_filename (GTK_FILE_CHOOSER (w));
				bool const on = f && path == f;
				g_free (f);
				if (on) {
					return true;
				}
			}
			return false;
		});
	};
	/* The path is pasted into the location entry, as a user pastes a path
	 * copied elsewhere: typed a key at a time, the chooser lists each folder
	 * on the way for its completions, and a folder of thousands of files (a
	 * busy /tmp) holds the window up for many seconds under load. The "/"
	 * opens the entry; the pasted text replaces it whole. */
	::testing::AssertionResult typed = ::testing::AssertionFailure ();
	for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
		// One "/" is enough for all attempts: once the entry is open, Control+A and the paste
		// replace its contents.
		if (attempt == 0) {
			if (auto r = u.type ("/", window); !r) {
				return r;
			}
		}
		// Set anew for each attempt, because the clipboard may have been taken by something else
		// meanwhile. It is set from within the program, in its GUI thread, and the -1 says that
		// the text ends at its null byte.
		u.gui ([&] { gtk_clipboard_set_text (gtk_clipboard_get (GDK_SELECTION_CLIPBOARD), path.c_str (), -1); });
		for (char const* k : { "<Control>a", "<Control>v" }) {
			if (auto r = u.key (k, window); !r) {
				return r;
			}
		}
		typed = u.wait_until ("the chooser on \"" + path + "\"", chooser_on_path, 5000);
	}
	return typed;
}

::testing::AssertionResult
add_cue_page_tracks (User& u, int n, bool stereo)
{
	return add_tracks_in_the_dialog (u, n, true, stereo);
}

::testing::AssertionResult
add_audio_track (User& u, std::string& name)
{
	auto track_names = [] {
		// The names are compared before and after, so the caller does not have to know how the
		// program numbers new tracks. With "Audio 1" before and "Audio 1", "Audio 2" after, `name`
		// becomes "Audio 2".
		std::set<std::string> out;
		for (auto const& r : *program_session ()->get_routes ()) {
			if (std::dynamic_pointer_cast<VELMOR::Track> (r)) {
				out.insert (r->name ());
			}
		}
		return out;
	};
	std::set<std::string> const before = u.gui (track_names);
	::testing::AssertionResult r = add_audio_tracks (u, 1);
	if (!r) {
		return r;
	}
	// Cleared here, so that a stale name from the caller is not taken for a new track. When adding
	// the track failed, the function has already returned and `name` is as it was.
	name.clear ();
	for (std::string const& n : u.gui (track_names)) {
		if (!before.count (n)) {
			name = n;
		}
	}
	if (name.empty ()) {
		return ::testing::AssertionFailure () << "the session has no new track";
	}
	return ::testing::AssertionSuccess ();
}

// The text of the tooltip now shown, its labels put together without anything between them, or an
// empty string when none is up.
std::string
shown_tooltip (User& u)
{
	return u.gui ([] {
		std::string text;
		for (GtkWidget* t : shown_toplevels ()) {
			char const* n = gtk_widget_get_name (t);
			// The toolkit gives its tooltip windows this widget name; they have no title to go by.
			if (!n || std::string (n) != "gtk-tooltip") {
				continue;
			}
			std::vector<std::string> labels;
			labels_under (t, labels);
			for (std::string const& l : labels) {
				text += l;
			}
		}
		return text;
	});
}

// The label texts a user can read in the windows whose title contains `window`; several windows
// that match all add theirs. An empty `window` means the main window, which is told by its pointer
// because its title changes with the session.
std::vector<std::string>
shown_texts (User& u, std::string const& window)
{
	return u.gui ([&] {
		std::vector<std::string> out;
		GtkWidget* main = VELMOR_UI::theVelmorUI ? GTK_WIDGET (VELMOR_UI::theVelmorUI->main_window_ref ().gobj ()) : nullptr;
		for (GtkWidget* t : shown_toplevels ()) {
			char const* title = GTK_IS_WINDOW (t) ? gtk_window_get_title (GTK_WINDOW (t)) : nullptr;
			bool const wanted = window.empty () ? t == main : (title && std::string (title).find (window) != std::string::npos);
			if (wanted) {
				labels_under (t, out);
			}
		}
		return out;
	});
}

// The first shown message dialog whose labels contain `text`, or null. Belongs in the GUI thread,
// where the dialog cannot go away while it is looked at.
GtkWidget*
message_showing (std::string const& text, std::string* texts)
{
	for (GtkWidget* t : shown_toplevels ()) {
		if (!GTK_IS_MESSAGE_DIALOG (t)) {
			continue;
		}
		std::vector<std::string> labels;
		labels_under (t, labels);
		std::string all;
		for (std::string const& l : labels) {
			// Every label ends with a newline, so a `text` that spans the heading and the body has
			// to have one between them.
			all += l + "\n";
		}
		if (all.find (text) != std::string::npos) {
			// `texts` is written only when a dialog was found; otherwise the caller's string is
			// left as it was.
			if (texts) {
				*texts = all;
			}
			return t;
		}
	}
	return nullptr;
}

// A text shorter than the prefix does not match, and an empty prefix matches any text, so it only
// fails on an empty list.
bool
has_text_starting (std::vector<std::string> const& texts, std::string const& prefix)
{
	for (std::string const& t : texts) {
		if (t.compare (0, prefix.size (), prefix) == 0) {
			return true;
		}
	}
	return false;
}

// Reads an option from the text of an option file, where the value stands right after the name:
// from name="a-b" value="0.95" it gives 0.95. An option that is not there and one saved with an
// empty value both give an empty string.
std::string
saved_option (std::string const& file_text, std::string const& name)
{
	std::string const key = "name=\"" + name + "\" value=\"";
	size_t const at = file_text.find (key);
	if (at == std::string::npos) {
		return std::string ();
	}
	size_t const from = at + key.size ();
	return file_text.substr (from, file_text.find ('"', from) - from);
}

::testing::AssertionResult
open_strip_menu (User& u, std::string const& track)
{
	::testing::AssertionResult r = u.click (Look::action ("Common/show-mixer").in_main_window ());
	if (r) {
		// The mixer page can be up before its strips are laid out, and without a place for the
		// list there is nothing to right-click.
		r = u.wait_until ("the track's strip", [&] { return !u.gui ([&] { return processor_list_of (track); }).empty (); });
	}
	if (r) {
		r = processor_list_menu (u, track, "New Plugin");
	}
	return r;
}

namespace {

/* where a point of the start marker of the location named `name` is on
 * the screen; `x_of` gives the point's x in the marker's own coordinates
 * (below 0: not drawn) */
Point
on_start_marker (std::string const& name, std::function<double (VelmorMarker const&)> const& x_of)
{
	Editor* e = dynamic_cast<Editor*> (PublicEditor::instance ());
	GtkWidget* canvas = e && e->get_canvas () ? GTK_WIDGET (e->get_canvas ()->gobj ()) : nullptr;
	if (!canvas) {
		return Point { -1, -1 };
	}
	for (VelmorMarker* m : e->location_markers ()) {
		bool is_start = false;
		VELMOR::Location* l = e->find_location_from_marker (m, is_start);
		// A range has a marker at each end and both lead to the same location, so the end marker
		// is passed over here.
		if (l && l->name () == name && is_start) {
			double const x = x_of (*m);
			if (x < 0) {
				return Point { -1, -1 };
			}
			// 6 units down from the marker's top, in its own coordinates; the canvas turns this
			// into a point in its window, and on_screen then adds the window's place and gives an
			// empty area for a point that is not shown.
			VelmorCanvas::Duple const at = m->the_item ().item_to_window (VelmorCanvas::Duple (x, 6));
			Area const a = on_screen (canvas, Area { (int) at.x, (int) at.y, 1, 1 });
			return a.empty () ? Point { -1, -1 } : Point { a.x, a.y };
		}
	}
	return Point { -1, -1 };
}

} // namespace

// A point just inside the left edge of the start marker, for picking it up.
Point
marker_grip (std::string const& name)
{
	return on_start_marker (name, [] (VelmorMarker const&) { return 2.0; });
}

Point
marker_label (std::string const& name)
{
	// The middle of the label: one that starts at 10 and is 40 wide gives 30. A label without
	// width gives -1, which on_start_marker reads as not drawn.
	return on_start_marker (name, [] (VelmorMarker const& m) { return m.label_width () > 0 ? m.label_x () + m.label_width () / 2 : -1.0; });
}

RecorderUI*
recorder_page ()
{
	return VELMOR_UI::theVelmorUI ? dynamic_cast<RecorderUI*> (VELMOR_UI::theVelmorUI->tabbable_by_name ("recorder")) : nullptr;
}

TriggerPage*
cue_page ()
{
	return VELMOR_UI::theVelmorUI ? dynamic_cast<TriggerPage*> (VELMOR_UI::theVelmorUI->tabbable_by_name ("trigger")) : nullptr;
}

// Writes a tone into the clip folder of this home and returns its path, or an empty string when
// the folder or the file could not be made. The folder may exist already.
std::string
clip_in_the_library (JourneyHome const& home, std::string const& file, double seconds, double hz)
{
	if (g_mkdir_with_parents ((home.program_data () + "/Clips").c_str (), 0755) != 0) {
		return std::string ();
	}
	const std::string clip = home.program_data () + "/Clips/" + file;
	return write_stereo_tone (clip, seconds, hz, 0.5, 0.5) ? clip : std::string ();
}

::testing::AssertionResult
show_the_cue_strip (User& u)
{
	::testing::AssertionResult shown = u.menu ({ "Window", "Show Cues" });
	if (!shown) {
		return shown;
	}
	// A slot that has a height and a mapped canvas shows that the strip is laid out, so later
	// steps can take its place on the screen.
	return u.wait_until ("the first cue strip on the cue page", [&] { return u.gui ([] { return slot_shown (first_strip_slot (0)); }); });
}

::testing::AssertionResult
list_the_clip_library (User& u)
{
	::testing::AssertionResult up = u.wait_until ("the clip picker's folder dropdown", [&] {
		return u.gui ([] { return cue_page () && cue_page ()->clip_picker ().folder_dropdown ().get_mapped (); });
	});
	if (!up) {
		return up;
	}
	// The full path is fetched for the comparison at the end, while the menu offers the folder
	// under a display name; folder_display_name leads from one to the other.
	const std::string library = u.gui ([] { return VELMOR::clip_library_dir (false); });
	Area const dd = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->clip_picker ().folder_dropdown ().gobj ())); });
	if (dd.empty ()) {
		return ::testing::AssertionFailure () << "the picker's folder dropdown is not on the screen";
	}
	u.click_point (dd.centre ());
	::testing::AssertionResult chosen = u.popup_entry ({ TriggerClipPicker::folder_display_name (library) });
	if (!chosen) {
		return chosen;
	}
	return u.wait_until ("the clip library listed", [&] {
		// The folder can be set while its files are still being read, so the listing has to be
		// over as well.
		return u.gui ([&] { return cue_page ()->clip_picker ().folder () == library && !cue_page ()->clip_picker ().listing (); });
	});
}

::testing::AssertionResult
picker_lists (User& u, std::vector<std::string> const& files)
{
	return u.wait_until ("the clip in the picker", [&] {
		// The whole list is compared, in its order, so a file too many fails just as a missing one
		// does.
		return u.gui ([&] { return cue_page () && cue_page ()->clip_picker ().listed_files () == files; });
	});
}

::testing::AssertionResult
drag_the_first_picked_clip_onto_slot (User& u, uint32_t slot)
{
	// Both places are taken before the pointer moves and are checked first, so a missing clip and
	// a missing slot give different messages.
	Area const row = u.gui ([] { return cue_page () ? row_on_screen (cue_page ()->clip_picker ().view (), Gtk::TreePath ("0")) : Area (); });
	Area const target = u.gui ([&] { return slot_on_screen (first_strip_slot (slot)); });
	if (row.empty ()) {
		return ::testing::AssertionFailure () << "the picker's first clip is not on the screen";
	}
	if (target.empty ()) {
		return ::testing::AssertionFailure () << "slot " << slot << " is not on the screen";
	}
	u.drag_points (row.centre (), target.centre ());
	// A drop may be followed by the loading of the sound, so the slot is polled. A slot that
	// already held a clip passes at once; the test has to begin with an empty one.
	return u.wait_until ("the slot holding the clip", [&] {
		return u.gui ([&] {
			TriggerEntry* e = first_strip_slot (slot);
			return e && e->trigger () && e->trigger ()->has_data ();
		});
	});
}

Area
row_on_screen (Gtk::TreeView& v, Gtk::TreePath const& path)
{
	Gdk::Rectangle cell;
	// The cell's place is in the coordinates of the tree's inner window, which begins below the
	// column headers; the conversion adds their height, without which a click would land too high.
	v.get_cell_area (path, *v.get_column (0), cell);
	int wx = 0, wy = 0;
	v.convert_bin_window_to_widget_coords (cell.get_x (), cell.get_y (), wx, wy);
	// 4 pixels are cut off at each side of the first column's cell, so one 100 wide becomes 92.
	// The width and height are kept at 1 or more, so that a very narrow cell still has a centre to
	// click.
	return on_screen (GTK_WIDGET (v.gobj ()), Area { wx + 4, wy, std::max (1, cell.get_width () - 8), std::max (1, cell.get_height ()) });
}

// Like row_on_screen but for any column and with the cell's full size, for clicks that must meet
// what a certain column shows.
Area
cell_on_screen (Gtk::TreeView& v, Gtk::TreePath const& path, int column)
{
	Gdk::Rectangle r;
	v.get_cell_area (path, *v.get_column (column), r);
	int x = 0, y = 0;
	v.convert_bin_window_to_widget_coords (r.get_x (), r.get_y (), x, y);
	return on_screen (GTK_WIDGET (v.gobj ()), Area { x, y, r.get_width (), r.get_height () });
}

// Goes through the top rows of the model and takes the first whose text is exactly `name`. The
// path comes from `model`, so it has to be the one the view shows. Empty when the view is not on
// the screen.
Area
cell_of_row_named (Gtk::TreeView& view, Glib::RefPtr<Gtk::TreeModel> const& model, Gtk::TreeModelColumn<std::string> const& text,
                   std::string const& name, int column)
{
	if (!view.get_mapped ()) {
		return Area ();
	}
	for (Gtk::TreeModel::iterator i = model->children ().begin (); i != model->children ().end (); ++i) {
		if (std::string ((*i)[text]) == name) {
			return cell_on_screen (view, model->get_path (i), column);
		}
	}
	return Area ();
}

// Slots count from 0: with 8 entries, 7 is the last and 8 gives null. Also null while the cue page
// is not made or shows no strip, so it can be polled while the page comes up.
TriggerEntry*
first_strip_slot (uint32_t slot)
{
	TriggerPage* p = cue_page ();
	if (!p || p->shown_strips ().empty () || p->shown_strips ().front ()->entries ().size () <= slot) {
		return nullptr;
	}
	return p->shown_strips ().front ()->entries ()[slot];
}

// Takes the null that first_strip_slot may give. An empty string means no slot, no trigger or a
// trigger without a clip.
std::string
held_clip (TriggerEntry* e)
{
	VELMOR::TriggerPtr t = e ? e->trigger () : VELMOR::TriggerPtr ();
	return t && t->has_data () ? t->name () : std::string ();
}

// Accepts null. An entry can be visible on a canvas that is itself on a hidden page or not laid
// out yet, hence the checks of the canvas and the height.
bool
slot_shown (TriggerEntry* e)
{
	return e && e->visible () && e->canvas_widget () && e->canvas_widget ()->get_mapped () && e->get ().height () > 0;
}

Area
slot_on_screen (TriggerEntry* e)
{
	if (!slot_shown (e)) {
		return Area ();
	}
	VelmorCanvas::Rect const r = e->item_to_window (e->get ());
	return on_screen (GTK_WIDGET (e->canvas_widget ()->gobj ()), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

Area
launch_button_on_screen (TriggerEntry* e)
{
	if (!slot_shown (e)) {
		return Area ();
	}
	Gdk::Rectangle const lr = e->launch_rect ();
	// Only the corner goes through the canvas's conversion, because the rectangle is in the
	// entry's own coordinates; its width and height are kept as they are.
	VelmorCanvas::Duple const o = e->item_to_window (VelmorCanvas::Duple (lr.get_x (), lr.get_y ()));
	return on_screen (GTK_WIDGET (e->canvas_widget ()->gobj ()), Area { (int) o.x, (int) o.y, lr.get_width (), lr.get_height () });
}

namespace {

void
collect_strips (GtkWidget* w, std::vector<MixerStrip*>& out)
{
	// Ends the search at a hidden page or window, so the strips under it do not come out.
	if (!gtk_widget_get_mapped (w)) {
		return;
	}
	/* only widgets made by the program have a wrapper */
	if (Glib::ObjectBase* o = Glib::ObjectBase::_get_current_wrapper ((GObject*) w)) {
		if (MixerStrip* s = dynamic_cast<MixerStrip*> (o)) {
			// Nothing is looked for inside a strip once it is found.
			out.push_back (s);
			return;
		}
	}
	if (GTK_IS_CONTAINER (w)) {
		gtk_container_forall (GTK_CONTAINER (w), [] (GtkWidget* c, gpointer data) { collect_strips (c, *static_cast<std::vector<MixerStrip*>*> (data)); }, &out);
	}
}

} // namespace

std::vector<GtkWidget*>
palette_swatches (std::string const& title)
{
	std::vector<GtkWidget*> out;
	for (GtkWidget* w : Look::of<Gtk::ColorSelection> ().in (title).find_all ()) {
		/* the palette is the table whose cells are frames holding drawing areas */
		std::vector<std::pair<std::pair<int, int>, GtkWidget*>> cells;
		// Held in a std::function because the lambda calls itself for the children.
		std::function<void (Gtk::Widget*)> walk = [&] (Gtk::Widget* x) {
			if (Gtk::Table* t = dynamic_cast<Gtk::Table*> (x)) {
				for (Gtk::Widget* c : t->get_children ()) {
					Gtk::Frame* f = dynamic_cast<Gtk::Frame*> (c);
					Gtk::DrawingArea* d = f ? dynamic_cast<Gtk::DrawingArea*> (f->get_child ()) : nullptr;
					if (d) {
						guint left = 0, top = 0;
						// The cell's row and column are properties the table keeps for its child,
						// not of the child itself. The list ends with a null.
						gtk_container_child_get (GTK_CONTAINER (t->gobj ()), c->gobj (), "left-attach", &left, "top-attach", &top, nullptr);
						cells.push_back ({ { (int) top, (int) left }, GTK_WIDGET (d->gobj ()) });
					}
				}
			}
			if (Gtk::Container* k = dynamic_cast<Gtk::Container*> (x)) {
				for (Gtk::Widget* c : k->get_children ()) {
					walk (c);
				}
			}
		};
		walk (Glib::wrap (w));
		// Sorted by row and then by column, because a table gives its children in no order one
		// could count on: (0,0), (0,1), (1,0). Only the places are compared, so the result does
		// not depend on addresses.
		std::sort (cells.begin (), cells.end (), [] (auto const& a, auto const& b) { return a.first < b.first; });
		for (auto const& c : cells) {
			out.push_back (c.second);
		}
	}
	return out;
}

std::vector<MixerStrip*>
shown_mixer_strips ()
{
	std::vector<MixerStrip*> out;
	GList* top = gtk_window_list_toplevels ();
	for (GList* i = top; i; i = i->next) {
		collect_strips (GTK_WIDGET (i->data), out);
	}
	g_list_free (top);
	return out;
}

// The strip on the mixer page for the route `name`. Only mapped strips are searched, so it is null
// while the mixer is hidden, which the steps here use to wait for the page.
MixerStrip*
mixer_strip_of (std::string const& name)
{
	for (MixerStrip* s : shown_mixer_strips ()) {
		/* not the editor's strip, which may show the same route */
		if (!s->embedded () && s->route () && s->route ()->name () == name) {
			return s;
		}
	}
	return nullptr;
}

// Empty without a strip on the screen; open_strip_menu and processor_list_menu rely on that.
Area
processor_list_of (std::string const& track)
{
	MixerStrip* s = mixer_strip_of (track);
	return s ? on_screen (GTK_WIDGET (s->processor_box ()->display ().gobj ())) : Area ();
}

Area
own_plugin_gui (std::string const& window)
{
	// Without a title the boxes of all windows are searched.
	Look const boxes = window.empty () ? Look::of<Gtk::VBox> () : Look::of<Gtk::VBox> ().in (window);
	for (GtkWidget* w : boxes.find_all ()) {
		if (LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (Glib::wrap (w))) {
			// The plug-in's window can be up before its own interface is, so a widget that is
			// missing or not mapped is passed over.
			if (ui->gui_widget () && ui->gui_widget ()->get_mapped ()) {
				return on_screen (GTK_WIDGET (ui->gui_widget ()->gobj ()));
			}
		}
	}
	return Area ();
}

// The first plug-in on the track with this name, or null. Two copies of one plug-in have the same
// name, and the one earlier in the chain is found.
std::shared_ptr<VELMOR::PluginInsert>
plugin_on (std::string const& track, std::string const& name)
{
	std::shared_ptr<VELMOR::Route> r = route_named (track);
	// nth_plugin gives null past the last plug-in, which ends the loop; a track that is not found
	// ends it before the first round.
	for (uint32_t n = 0; r && r->nth_plugin (n); ++n) {
		std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (r->nth_plugin (n));
		if (pi && pi->name () == name) {
			return pi;
		}
	}
	return std::shared_ptr<VELMOR::PluginInsert> ();
}

namespace {

// Null unless the track's strip is on the screen and the plug-in is on the track; both places
// below are found through it.
ProcessorEntry*
plugin_entry (std::string const& track, std::string const& name)
{
	MixerStrip* s = mixer_strip_of (track);
	std::shared_ptr<VELMOR::PluginInsert> const pi = plugin_on (track, name);
	return s && pi ? s->processor_box ()->entry_of (pi) : nullptr;
}

} // namespace

Area
plugin_entry_of (std::string const& track, std::string const& name)
{
	ProcessorEntry* e = plugin_entry (track, name);
	return e ? on_screen (GTK_WIDGET (e->action_widget ().gobj ())) : Area ();
}

Area
plugin_led_of (std::string const& track, std::string const& name)
{
	ProcessorEntry* e = plugin_entry (track, name);
	if (!e) {
		return Area ();
	}
	Gdk::Rectangle const led = e->button ().led_rect ();
	// A button without a drawn LED gives a rectangle with no width, and there is then nothing to
	// click.
	if (led.get_width () <= 0) {
		return Area ();
	}
	return on_screen (GTK_WIDGET (e->button ().gobj ()), Area { led.get_x (), led.get_y (), led.get_width (), led.get_height () });
}

::testing::AssertionResult
processor_list_menu (User& u, std::string const& track, std::string const& entry, double fy)
{
	/* as a user does, the right click again where the list is then when no
	 * menu came: under a window manager a press on the page can go to
	 * giving the window the focus, and a page just shown may still be
	 * laying its strips out */
	auto const menu_up = [&] {
		return u.gui ([&] {
			for (GtkWidget* w : Look::text (entry).kind (GTK_TYPE_MENU_ITEM).find_all ()) {
				// The entry has to sit in a popped-up menu: one in the menu bar itself has another
				// kind of parent, and one in a closed menu is not mapped.
				if (GTK_IS_MENU (gtk_widget_get_parent (w)) && gtk_widget_get_mapped (w)) {
					return true;
				}
			}
			return false;
		});
	};
	/* the scan a start makes holds the pointer while its window is up */
	::testing::AssertionResult r = the_plugin_scan_over (u);
	for (int click = 0; r && click < 3 && !menu_up (); ++click) {
		// Asked again before each click, since the list may have moved as the page was laid out.
		Area const list = u.gui ([&] { return processor_list_of (track); });
		if (list.empty ()) {
			return ::testing::AssertionFailure () << "the processor list of \"" << track << "\" is not on the screen";
		}
		// The right button, in the middle of the list's width and at `fy` of its height, where 0
		// is the top and 1 the bottom. The height decides whether the click meets a processor or
		// the empty part of the list.
		u.click_point (list.at (0.5, fy), 3);
		u.wait_until ("the processor list's menu", menu_up, 4000);
	}
	return r;
}

::testing::AssertionResult
open_plugin_selector (User& u, std::string const& track)
{
	::testing::AssertionResult r = processor_list_menu (u, track, "New Plugin");
	if (!r) {
		return r;
	}
	r = u.popup_entry ({ "New Plugin", "Plugin Selector..." });
	if (r) {
		r = u.wait_for_window ("Plugin Selector");
	}
	/* every plug-in listed: a first start's scan over (its end refills the list) */
	if (r) {
		r = the_plugin_scan_over (u);
	}
	return r;
}

// False for a box that is not ticked and also for one that is not there, so a test for "off" has
// to know that the box is shown. Belongs in the GUI thread.
bool
checked (Look const& l)
{
	GtkWidget* w = l.find ();
	return w && GTK_IS_TOGGLE_BUTTON (w) && gtk_toggle_button_get_active (GTK_TOGGLE_BUTTON (w));
}

// The fader's rectangle, turned from canvas coordinates into a place on the screen. Empty while
// the strip or its fader is not shown.
Area
fader_of (std::string const& track)
{
	MixerStrip* ms = mixer_strip_of (track);
	PraxelStripFaderCanvas* c = ms ? ms->fader_canvas () : nullptr;
	if (!c || !c->get_mapped ()) {
		return Area ();
	}
	PraxelFader* f = c->fader ()->fader;
	VelmorCanvas::Rect const r = f->item_to_window (f->rect (), false);
	return on_screen (GTK_WIDGET (c->gobj ()), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

// The track's gain as a factor, or -1 when there is no such track or no session; a real gain is
// not below 0, so the two cannot be mixed up.
double
gain_of (std::string const& track)
{
	std::shared_ptr<VELMOR::Route> r = program_session () ? program_session ()->route_by_name (track) : nullptr;
	return r ? r->gain_control ()->get_value () : -1.0;
}

::testing::AssertionResult
drag_fader (User& u, std::string const& track, int dy)
{
	// Read before the drag, because the wait below asks for a level that differs from it. A
	// positive `dy` drags down the screen. A drag that cannot move the fader, as one further up
	// from the top, makes the wait run out.
	double const before = u.gui ([&] { return gain_of (track); });
	Area const f = u.gui ([&] { return fader_of (track); });
	if (f.empty ()) {
		return ::testing::AssertionFailure () << "no fader of " << track << " on the screen";
	}
	Point const from = f.centre ();
	u.drag_points (from, Point { from.x, from.y + dy });
	return u.wait_until (track + "'s level moved", [&] { return u.gui ([&] { return gain_of (track); }) != before; }, 5000);
}

// The editor's row of the route `name`. A row that has no view yet is passed over, so callers can
// use view without a check.
RouteTimeAxisView*
editor_row (std::string const& name)
{
	Editor* e = dynamic_cast<Editor*> (PublicEditor::instance ());
	if (!e) {
		return nullptr;
	}
	for (TimeAxisView* tv : e->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->route ()->name () == name && rtv->view ()) {
			return rtv;
		}
	}
	return nullptr;
}

// The point on the screen at `sample` in the middle of the track's row. It is calculated and not
// clipped, so a sample scrolled out of sight gives a point outside the canvas.
Point
on_editor_row (std::string const& name, long long sample)
{
	Editor* e = dynamic_cast<Editor*> (PublicEditor::instance ());
	RouteTimeAxisView* rtv = editor_row (name);
	if (!e || !rtv || !e->get_canvas ()) {
		return Point { -1, -1 };
	}
	// Zoom is in samples per pixel: with the left edge at 48000 and a zoom of 100, sample 96000
	// lies at 480. The signed type lets a sample before the left edge come out negative.
	const double x = (sample - (long long) e->leftmost_sample ()) / (double) e->get_current_zoom ();
	VelmorCanvas::Duple const w = rtv->view ()->canvas_item ()->item_to_window (VelmorCanvas::Duple (x, rtv->current_height () / 2.0));
	Area const c = on_screen (GTK_WIDGET (e->get_canvas ()->gobj ()));
	return Point { c.x + (int) w.x, c.y + (int) w.y };
}

// Goes through all pages of the session's options in the first such window that is visible; the
// option's page need not be the one in front, and `id` is the option's own name, not its label.
Area
session_option_on_screen (std::string const& id)
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		SessionOptionEditor* e = dynamic_cast<SessionOptionEditor*> (w);
		if (!e || !e->get_visible ()) {
			continue;
		}
		for (auto const& p : e->pages ()) {
			for (OptionEditorComponent* c : p.second->components) {
				Option* o = dynamic_cast<Option*> (c);
				if (o && o->id () == id) {
					return on_screen (GTK_WIDGET (o->tip_widget ().gobj ()));
				}
			}
		}
	}
	return Area ();
}

namespace {

// Goes down through a menu bar or menu; `at` holds the titles above it. Each item gets its own
// copy of that path, so neighbours do not see each other's titles.
void
walk (GtkWidget* shell, std::vector<std::string> const& at, std::vector<MenuEntry>& out)
{
	GList* kids = gtk_container_get_children (GTK_CONTAINER (shell));
	for (GList* k = kids; k; k = k->next) {
		GtkWidget* item = GTK_WIDGET (k->data);
		if (!GTK_IS_MENU_ITEM (item) || GTK_IS_SEPARATOR_MENU_ITEM (item)) {
			continue;
		}
		GtkWidget* child = gtk_bin_get_child (GTK_BIN (item));
		if (!child || !GTK_IS_LABEL (child)) {
			continue;
		}
		std::vector<std::string> path = at;
		path.push_back (gtk_label_get_text (GTK_LABEL (child)));
		// An item that opens a submenu is not listed itself, just what lies in it: "Session" and
		// "Export" appear as the beginning of a path.
		if (GtkWidget* sub = gtk_menu_item_get_submenu (GTK_MENU_ITEM (item))) {
			walk (sub, path, out);
			continue;
		}
		// Entries are known by the accelerator path of their action, so an item without an action
		// or without such a path is left out.
		GtkAction* a = gtk_activatable_get_related_action (GTK_ACTIVATABLE (item));
		char const* ap = a ? gtk_action_get_accel_path (a) : nullptr;
		if (ap) {
			out.push_back (MenuEntry { path, ap, a && gtk_action_is_sensitive (a) });
		}
	}
	g_list_free (kids);
}

} // namespace

std::vector<MenuEntry>
main_menu_entries ()
{
	std::vector<MenuEntry> out;
	if (GtkWidget* bar = Look::of<Gtk::MenuBar> ().in_main_window ().find ()) {
		walk (bar, {}, out);
	}
	return out;
}

// Puts the titles into one line for messages: "Session" and "Export" give "Session > Export". An
// empty path gives an empty string.
std::string
joined_menu_path (std::vector<std::string> const& path)
{
	std::string s;
	for (auto const& p : path) {
		s += (s.empty () ? "" : " > ") + p;
	}
	return s;
}

// The titles of the windows on the screen. As a set it holds a title once, even when two windows
// share it, so comparing two of these sets shows new titles and not new windows.
std::set<std::string>
shown_program_windows ()
{
	std::set<std::string> out;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		/* (a tooltip shown where the pointer rests after a click has no
		 * title and stays while the pointer does) */
		if (w->get_mapped () && w->get_window () && w->get_window ()->is_viewable () && w->get_window_type () != Gtk::WINDOW_POPUP) {
			out.insert (w->get_title ());
		}
	}
	return out;
}

} // namespace journey

/*
 * Steps for journeys with MIDI: adding tracks through the dialog, putting a clip into a cue slot,
 * drawing a region and working on it in the piano roll. Functions that take a User act from the
 * journey's thread and chain their actions on one assertion result, so the first failure skips the
 * rest and is returned. They read the program's objects through u.gui; the helpers without a User
 * touch those objects directly and belong inside such a reading. Waits poll these helpers, which
 * mostly answer null or an empty value while the thing looked for is not there yet.
 */
#include <algorithm>
#include "midi_steps.h"

#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "velmor/cues/trigger.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"

#include "dialogs/routes/add_route_dialog.h"

#include "editing/editor/editor.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/midi/piano_roll_header.h"
#include "editing/rows/route_time_axis_view.h"
#include "midi/pianoroll.h"
#include "midi/pianoroll_midi_view.h"
#include "midi/pianoroll_midi_background.h"
#include "midi/pianoroll_window.h"
#include "pages/cues/trigger_entry.h"
#include "pages/trigger_page.h"
#include "plugins/processors/processor_window_proxy.h"

#include "common_steps.h"
#include "editor_steps.h"
#include "look.h"
#include "user.h"

namespace journey {

MidiTimeAxisView*
first_midi_row ()
{
	Editor* e = program_editor ();
	if (!e) {
		return nullptr;
	}
	for (TimeAxisView* tv : e->get_track_views ()) {
		if (MidiTimeAxisView* m = dynamic_cast<MidiTimeAxisView*> (tv)) {
			// A row counts only once it has both its route and its MIDI view, so waiting for this
			// function to return a row also waits for those two.
			if (m->route () && m->midi_view ()) {
				return m;
			}
		}
	}
	return nullptr;
}

std::shared_ptr<VELMOR::MidiRegion>
midi_region_on (std::string const& name)
{
	RouteTimeAxisView* rtv = editor_row (name);
	if (rtv && rtv->playlist ()) {
		// The first MIDI region in the playlist's own order is taken, which need not be the
		// earliest one; midi_regions_on gives them by position. A missing row, a missing playlist
		// and a playlist without MIDI regions all give null.
		for (std::shared_ptr<VELMOR::Region> const& r : rtv->playlist ()->region_list ()) {
			if (std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r)) {
				return mr;
			}
		}
	}
	return std::shared_ptr<VELMOR::MidiRegion> ();
}

std::vector<std::shared_ptr<VELMOR::MidiRegion>>
midi_regions_on (std::string const& name)
{
	std::vector<std::shared_ptr<VELMOR::MidiRegion>> out;
	RouteTimeAxisView* rtv = editor_row (name);
	if (rtv && rtv->playlist ()) {
		for (std::shared_ptr<VELMOR::Region> const& r : rtv->playlist ()->region_list ()) {
			if (std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r)) {
				out.push_back (mr);
			}
		}
	}
	// Sorted here so that callers can count regions from left to right, whatever order the
	// playlist lists them in.
	std::sort (out.begin (), out.end (), [] (auto const& a, auto const& b) { return a->position () < b->position (); });
	return out;
}

Point
on_pianoroll (Temporal::timepos_t const& t, int pitch)
{
	Editor* e = program_editor ();
	PianorollWindow* w = e ? e->pianoroll_window () : nullptr;
	if (!w) {
		// The point that stands for "no piano roll window"; callers have to test for it before
		// they click.
		return Point { -1, -1 };
	}
	Pianoroll& pr (w->pianoroll ());
	PianorollMidiBackground& bg = pr.background ();
	// Canvas positions become screen positions by taking off the scrolling and adding the canvas's
	// corner: a time at canvas x 500, scrolled by 200, on a canvas starting at screen x 100 lands
	// at 400. Vertically, half a note's height is added to aim at the middle of the pitch's lane.
	// Nothing checks that the result lies in the visible part.
	const double x = pr.time_to_canvas_x (t) - pr.horizontal_adjustment.get_value ();
	const double y = pr.timebar_height () + bg.note_to_y ((uint8_t) pitch) + bg.note_height () / 2;
	Area const c = on_screen (GTK_WIDGET (pr.get_canvas ()->gobj ()));
	return Point { c.x + (int) x, c.y + (int) y };
}

::testing::AssertionResult
midi_tracks_in_the_add_track_dialog (User& u)
{
	// The dialog is left open with the MIDI row chosen; the caller sets what else it needs and
	// then presses "Add and Close".
	std::string const dialog = "Add Track/Bus/VCA";
	::testing::AssertionResult r = u.menu ({ "Track", "Add New Track, Bus, VCA or Foldback..." });
	if (r) {
		r = u.wait_for_window (dialog);
	}
	if (r) {
		r = u.click_row (Look::of<Gtk::TreeView> ().in (dialog), "MIDI Tracks");
	}
	return r;
}

InstrumentSelector*
instrument_choice ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		AddRouteDialog* d = dynamic_cast<AddRouteDialog*> (w);
		// Dialogs that exist but are not on the screen are passed over. The pointer belongs to the
		// dialog, so it is looked up anew in each reading and not kept across steps.
		if (d && d->get_mapped ()) {
			return &d->instrument_chooser ();
		}
	}
	return nullptr;
}

::testing::AssertionResult
add_midi_track (User& u)
{
	std::string const dialog = "Add Track/Bus/VCA";
	::testing::AssertionResult r = midi_tracks_in_the_add_track_dialog (u);
	if (r) {
		r = u.click (Look::text ("Add and Close").in (dialog));
	}
	if (r) {
		r = u.wait_for_window_gone (dialog);
	}
	if (r) {
		// The dialog being gone does not yet mean that the editor has its row, so the row is
		// waited for separately.
		r = u.wait_until ("the MIDI track's row", [&] { return u.gui ([] { return first_midi_row () != nullptr; }); });
	}
	return r;
}

::testing::AssertionResult
add_midi_track_with_instrument (User& u, std::string const& listed_as, std::string const& uri)
{
	std::string const dialog = "Add Track/Bus/VCA";
	::testing::AssertionResult r = u.wait_until ("the plug-in scan", [&] {
		return u.gui ([&] {
			// The scan must be over and the plug-in known before the dialog is opened to look for
			// it. The wait is given 60000 ms, as a scan can be long.
			VELMOR::PluginManager& pm = VELMOR::PluginManager::instance ();
			return !pm.scan_running () && (bool) pm.find_plugin (VELMOR::LV2, uri);
		});
	}, 60000);
	if (r) {
		r = midi_tracks_in_the_add_track_dialog (u);
	}
	// Filled in by the wait below and used to pick the entry; it stays at -1 while the chooser is
	// absent, hidden or without a fitting entry.
	int row = -1;
	if (r) {
		r = u.wait_until (listed_as + " offered", [&] {
			row = u.gui ([&] {
				InstrumentSelector* c = instrument_choice ();
				std::vector<std::string> const t = c && c->is_visible () ? c->texts () : std::vector<std::string> ();
				// Only the start of an entry is compared, and the first fit wins: "Synth" would
				// also take "Synth 2" if that came earlier in the list.
				auto i = std::find_if (t.begin (), t.end (), [&] (std::string const& x) { return x.compare (0, listed_as.size (), listed_as) == 0; });
				return i == t.end () ? -1 : (int) (i - t.begin ());
			});
			return row >= 0;
		});
	}
	if (r) {
		r = pick_in_choice (u, Look::of<InstrumentSelector> ().in (dialog), row, listed_as);
	}
	if (r) {
		r = u.wait_until (listed_as + " chosen", [&] {
			return u.gui ([&] {
				VELMOR::PluginInfoPtr p = instrument_choice ()->selected_instrument ();
				// The choice is confirmed by the plug-in's unique id, since a text that merely
				// starts alike could belong to another plug-in.
				return p && p->unique_id == uri;
			});
		});
	}
	if (r) {
		r = u.click (Look::text ("Add and Close").in (dialog));
	}
	if (r) {
		r = u.wait_for_window_gone (dialog);
	}
	return r;
}

Gtk::Window*
instrument_window ()
{
	// The first MIDI track whose instrument has a visible window decides. A session must be
	// loaded, as it is used without a test; tracks without an instrument or a window are skipped.
	for (auto const& r : *program_session ()->get_routes ()) {
		std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (r);
		std::shared_ptr<VELMOR::Processor> inst = mt ? mt->the_instrument () : std::shared_ptr<VELMOR::Processor> ();
		ProcessorWindowProxy* wp = inst ? ProcessorWindowProxy::find (inst) : nullptr;
		Gtk::Window* w = wp ? wp->get (false) : nullptr;
		if (w && w->get_visible ()) {
			return w;
		}
	}
	return nullptr;
}

::testing::AssertionResult
add_midi_track_for_cues (User& u)
{
	std::string const dialog = "Add Track/Bus/VCA";
	::testing::AssertionResult r = midi_tracks_in_the_add_track_dialog (u);
	if (r) {
		// The option belongs to the dialog, so it has to be clicked before the track is added.
		// Unlike add_midi_track, this ends when the dialog is gone and does not wait for a row in
		// the editor.
		r = u.click (Look::text ("Show on Cue Page").in (dialog));
	}
	if (r) {
		r = u.click (Look::text ("Add and Close").in (dialog));
	}
	if (r) {
		r = u.wait_for_window_gone (dialog);
	}
	return r;
}

::testing::AssertionResult
midi_file_in_the_first_cue_slot (User& u, std::string const& file, int notes)
{
	// The region is looked up by the file's name without its last extension: "tune.v2.mid" gives
	// "tune.v2", and a name without a dot stays whole.
	std::string const stem = file.substr (0, file.rfind ('.'));
	::testing::AssertionResult r = add_midi_track_for_cues (u);
	if (r) {
		r = import_files (u, "media", { file });
	}
	if (r) {
		r = show_the_cue_strip (u);
	}
	/* the side pane's second pager: its "Regions" page */
	if (r) {
		Area const pager = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->sidebar_pager (2).gobj ())); });
		if (pager.empty ()) {
			return ::testing::AssertionFailure () << "the cue page's side pager is not on the screen";
		}
		u.click_point (pager.centre ());
		r = u.popup_entry ({ "Regions" });
	}
	if (r) {
		r = u.wait_until ("the MIDI region in the Regions list", [&] { return !u.gui ([&] { return cue_region_row (stem, true); }).empty (); });
	}
	if (r) {
		// One test serves the loop, the wait and the verdict after it, so the second drag is made
		// only when the first left the slot empty.
		auto held = [&] {
			return u.gui ([] { VELMOR::TriggerPtr t = first_strip_slot (0) ? first_strip_slot (0)->trigger () : VELMOR::TriggerPtr (); return t && t->has_data (); });
		};
		/* held over the slot until the program has seen the drag there, as
		 * a user waits for the slot to take it, then let go; dragged again
		 * where a window manager took the press for itself */
		for (int attempt = 0; attempt < 2 && !held (); ++attempt) {
			// Both places are read again for each attempt, as the first drag may have changed what
			// is shown.
			Area const row = u.gui ([&] { return cue_region_row (stem, true); });
			Area const slot = u.gui ([] { return slot_on_screen (first_strip_slot (0)); });
			u.press_and_move (row.centre (), slot.centre ());
			u.gui ([] {});
			// The short move gives the slot another motion event while the button is still down,
			// and the empty readings before and after it give the GUI thread its turn before the
			// release.
			u.move_pointer (Point { slot.centre ().x + 2, slot.centre ().y });
			u.gui ([] {});
			u.release_button ();
			(void) u.wait_until ("slot A holds the MIDI clip", held, attempt == 0 ? 5000 : User::default_wait_ms);
		}
		// The waits' own results are dropped in the loop, because a failed first drag (given 5000
		// ms) is no failure of the step; what the slot holds now decides.
		if (!held ()) {
			r = ::testing::AssertionFailure () << "slot A does not hold the MIDI clip dragged onto it";
		}
	}
	/* a click on the slot's name selects it: its piano roll below the grid */
	if (r) {
		u.click_point (u.gui ([] { return slot_on_screen (first_strip_slot (0)).centre (); }));
		r = u.wait_until ("the piano roll below the grid with the clip's notes", [&] {
			return u.gui ([&] {
				// All conditions are needed together: the MIDI editor is the one shown and is
				// mapped, its view has exactly the expected number of notes, and its canvas is
				// over 100 pixels high, so that a pane still without its real size does not pass.
				TriggerPage* p = cue_page ();
				PianorollMidiView* v = p->midi_editor ().active_view ();
				return p->shown_editor () == (CueEditor*) &p->midi_editor () && p->midi_editor ().contents ().get_mapped () && v
				       && (int) v->events ().size () == notes && p->midi_editor ().get_canvas ()->get_height () > 100;
			});
		});
	}
	return r;
}

std::shared_ptr<VELMOR::MidiTrack>
make_midi_track (std::string const& name)
{
	// The track is asked of the session directly, with one MIDI channel in and out and an empty
	// plug-in pointer for the instrument. Anything but exactly one track made counts as a failure
	// and gives null.
	VELMOR::MidiTrackList mt = program_session ()->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1),
	                                                               true, std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, name,
	                                                               VELMOR::PresentationInfo::max_order);
	return mt.size () == 1 ? mt.front () : std::shared_ptr<VELMOR::MidiTrack> ();
}

::testing::AssertionResult
make_the_first_midi_row_largest (User& u, Area& keys)
{
	/* the row header's own menu, below its buttons */
	Area const header = u.gui ([] {
		MidiTimeAxisView* row = first_midi_row ();
		return row ? on_screen (GTK_WIDGET (row->get_controls_table ().gobj ())) : Area ();
	});
	if (header.empty ()) {
		return ::testing::AssertionFailure () << "no MIDI row's header on the screen";
	}
	u.click_point (header.at (0.5, 0.9), 3);
	::testing::AssertionResult r = u.popup_entry ({ "Height" });
	if (r) {
		r = u.popup_entry ({ "Largest" });
	}
	if (!r) {
		return r;
	}
	return u.wait_until ("the keyboard beside the taller row", [&] {
		// The area is written on every try, so the caller may use it only when the step succeeds.
		// A hidden keyboard gives an empty area, which does not reach the 200 pixels waited for.
		keys = u.gui ([] {
			PianoRollHeaderWidget* k = first_midi_row ()->piano_roll_header ();
			return k->get_visible () ? on_screen (GTK_WIDGET (k->gobj ())) : Area ();
		});
		return keys.height >= 200;
	});
}

::testing::AssertionResult
draw_a_midi_region (User& u, std::string const& name, Point& from)
{
	// The track is made through the session and not the dialog, since the drawing is what matters
	// here; its row in the editor follows later and is waited for.
	const bool added = u.gui ([&] { return make_midi_track (name) != nullptr; });
	if (!added) {
		return ::testing::AssertionFailure () << "no MIDI track \"" << name << "\" made";
	}
	::testing::AssertionResult r = u.wait_until ("the track's row", [&] { return u.gui ([&] { return editor_row (name) != nullptr; }); });
	/* the window of the plug-in scan a start makes holds the pointer while
	 * it is up: the drag would draw nothing but the shortest region */
	if (r) {
		r = the_plugin_scan_over (u);
	}
	if (!r) {
		return r;
	}
	/* from the session's start */
	from = u.gui ([&] { return on_editor_row (name, program_editor ()->leftmost_sample ()); });
	// A negative x stands for a place that is not on the screen; dragging from there would draw
	// nothing.
	if (from.x < 0) {
		return ::testing::AssertionFailure () << "the row of \"" << name << "\" is not on the screen";
	}
	u.move_pointer (Point { from.x + 5, from.y });
	r = u.key ("d");
	if (r) {
		r = u.wait_until ("the draw tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseDraw; }); });
	}
	if (!r) {
		return r;
	}
	// With the session's start at screen x 300, the drag runs from 302 to 700. The caller gets the
	// 300 back in `from` and can reckon points on the region from it.
	u.drag_points (Point { from.x + 2, from.y }, Point { from.x + 400, from.y });
	return u.wait_until ("a MIDI region drawn", [&] { return u.gui ([&] { return (bool) midi_region_on (name); }); }, 5000);
}

::testing::AssertionResult
open_in_the_pianoroll (User& u, Point const& on_region)
{
	::testing::AssertionResult r = u.key ("g");
	// Drawing a region leaves the editor in draw mode, so the mode must really have changed before
	// the double click, which would otherwise go to the draw tool.
	if (r) {
		r = u.wait_until ("the grab tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseObject; }); });
	}
	if (!r) {
		return r;
	}
	u.click_point (on_region, 1, 2);
	return u.wait_for_window ("Pianoroll: ");
}

::testing::AssertionResult
pianoroll_shows (User& u, std::string const& track)
{
	return u.wait_until ("the region in the piano roll", [&] {
		return u.gui ([&] {
			PianorollWindow* w = program_editor ()->pianoroll_window ();
			// The window can be there before it shows this region or has its size. The region must
			// be the very object on the track's playlist, and a canvas over 400 pixels wide tells
			// that the layout is done.
			return w && w->pianoroll ().midi_region () == midi_region_on (track) && w->pianoroll ().get_canvas ()->get_width () > 400;
		});
	});
}

::testing::AssertionResult
take_the_pianorolls_draw_tool (User& u, std::function<Pianoroll&()> roll)
{
	// The piano roll is fetched through the caller's function inside each GUI reading, so the step
	// suits any piano roll the caller can reach. It expects the content tool at the start; with
	// another tool already chosen it fails at once.
	if (u.gui ([&] { return roll ().current_mouse_mode (); }) != Editing::MouseContent) {
		return ::testing::AssertionFailure () << "the piano roll did not start with the content tool";
	}
	::testing::AssertionResult r = u.wait_until ("the draw tool's button", [&] {
		// A button that is not mapped has no place on the screen to click, so its position is read
		// only after this wait.
		return u.gui ([&] { return (bool) roll ().mouse_mode_buttons[Editing::MouseDraw].get_mapped (); });
	});
	if (!r) {
		return r;
	}
	u.click_point (u.gui ([&] { return on_screen (GTK_WIDGET (roll ().mouse_mode_buttons[Editing::MouseDraw].gobj ())).centre (); }));
	return u.wait_until ("the piano roll's draw tool", [&] { return u.gui ([&] { return roll ().current_mouse_mode () == Editing::MouseDraw; }); });
}

} // namespace journey

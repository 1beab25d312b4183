/* The context menus of location markers and their commands: locate or play
 * there, move the marker to the playhead, loop, zoom to or select a range,
 * rename, lock, hide or remove a location, make a mark an arrangement
 * boundary or the time origin, separate or select the regions in a range;
 * and new loop, punch and named ranges from the ruler. Every
 * command that changes the session's locations is one undo step. */

#include <glibmm/main.h>
#include <gtkmm/menu.h>

#include "zelt/memento_command.h"
#include "zelt/transmitter.h"

#include "velmor/cues/trigger.h"
#include "velmor/media/region.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "canvas/item.h"

#include "text/i18n.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/markers/location_edit_dialog.h"
#include "editing/markers/location_markers.h"
#include "editing/regions/region_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "editing/rows/time_axis_view.h"
#include "editing/markers/velmor_marker.h"

using namespace VELMOR;
using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

// Gives the position the clicked marker stands for. For a range from 100 to 500 that is 100 at its
// start marker and 500 at its end marker; a mark gives its start whatever is_start says.
timepos_t
marker_position (Location* l, bool is_start)
{
	return (l->is_mark () || is_start) ? l->start () : l->end ();
}

} // namespace

// Runs the change at once, between two states of the whole list, and records an undo step only if
// they differ. Commands can therefore make a change that may turn out to have no effect without
// leaving an empty step behind. Without a session the change is not run at all. get_state leaves
// its node to the caller: the command is given both, or they are deleted here.
void
Editor::locations_command (std::string const& name, std::function<void ()> change)
{
	if (!_session || !_session->locations ()) {
		return;
	}
	Locations* locs = _session->locations ();
	XMLNode* before = &locs->get_state ();
	change ();
	XMLNode* after = &locs->get_state ();
	if (*before == *after) {
		/* nothing changed: no step */
		delete before;
		delete after;
		return;
	}
	_session->begin_reversible_command (name);
	_session->add_command (new ZELT::MementoCommand<Locations> (*locs, before, after));
	_session->commit_reversible_command ();
}

// Commands pass an uninitialised is_start, so it gets a value before any return. The result is 0
// when no marker menu is in use, and each command then does nothing.
Location*
Editor::menu_marker_location (bool& is_start) const
{
	is_start = false;
	if (!_marker_menu_marker) {
		return 0;
	}
	return find_location_from_marker (_marker_menu_marker, is_start);
}

void
Editor::marker_context_menu (GdkEventButton* ev, VelmorMarker* m)
{
	if (!m || m->type () == VelmorMarker::RegionCueMark) {
		return;
	}
	bool is_start = false;
	Location* l = find_location_from_marker (m, is_start);
	if (!l) {
		return;
	}
	Gtk::Menu* menu = 0;
	// These three are tested first so that they get the range menu with some entries left out,
	// whatever their other flags say.
	if (l->is_auto_loop () || l->is_auto_punch () || l->is_session_range ()) {
		menu = build_range_marker_menu (l, l->is_auto_loop () || l->is_auto_punch (), l->is_session_range ());
	} else if (l->is_mark ()) {
		menu = build_marker_menu (l);
	} else if (l->is_range_marker ()) {
		menu = build_range_marker_menu (l, false, false);
	}
	if (!menu) {
		return;
	}
	// The menu entries are not bound to a location: they ask menu_marker_location for it when
	// chosen, so this has to be set before the menu pops up. It is set only once a menu exists, so
	// a marker without one leaves the earlier value alone.
	_marker_menu_marker = m;
	/* the marker is that of the open menu only: its entries run as it closes,
	 * the menu bar's commands later find none */
	menu->signal_hide ().connect ([this] () { Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &Editor::forget_marker_menu_marker)); });
	menu->popup (ev->button, ev->time);
}

Gtk::Menu*
Editor::build_marker_menu (Location* l)
{
	using namespace Gtk::Menu_Helpers;
	// The editor owns the menu and keeps it after it closes. The next build deletes it, so a
	// pointer returned earlier must not be used after that.
	delete _marker_menu;
	_marker_menu = new Gtk::Menu;
	_marker_menu->set_name ("VelmorContextMenu");
	MenuList& items = _marker_menu->items ();

	if (l->is_cue_marker ()) {
		Gtk::Menu* cues = Gtk::manage (new Gtk::Menu);
		cues->set_name ("VelmorContextMenu");
		// The cue ids run from 0 to 15, and each entry carries its own to marker_menu_change_cue.
		for (int32_t n = 0; n < 16; ++n) {
			cues->items ().push_back (MenuElem (VELMOR::cue_marker_name (n), sigc::bind (sigc::mem_fun (*this, &Editor::marker_menu_change_cue), n)));
		}
		items.push_back (MenuElem (X_("Set Cue:"), *cues));
		items.push_back (SeparatorElem ());
	}
	items.push_back (MenuElem (_("Move Playhead to Marker"), sigc::mem_fun (*this, &Editor::marker_menu_set_playhead)));
	items.push_back (MenuElem (_("Play from Marker"), sigc::mem_fun (*this, &Editor::marker_menu_play_from)));
	items.push_back (MenuElem (_("Move Marker to Playhead"), sigc::mem_fun (*this, &Editor::marker_menu_set_from_playhead)));
	items.push_back (SeparatorElem ());
	// Unlike its neighbours this entry carries its own marker, looked up from the location's id,
	// and it is left out when there is none.
	if (VelmorMarker* sm = find_marker_from_location_id (l->id (), true)) {
		items.push_back (MenuElem (_("Edit Marker"), [this, sm] () { edit_marker (sm, true); }));
		items.push_back (SeparatorElem ());
	}
	if (!l->is_cue_marker ()) {
		items.push_back (MenuElem (_("Create Range to Next Marker"), sigc::mem_fun (*this, &Editor::marker_menu_range_to_next)));
		items.push_back (MenuElem (_("Promote to Time Origin"), sigc::mem_fun (*this, &Editor::marker_menu_set_origin)));
		items.push_back (MenuElem (_("Rename..."), sigc::mem_fun (*this, &Editor::marker_menu_rename)));
		items.push_back (CheckMenuElem (_("Lock")));
		Gtk::CheckMenuItem* lock = static_cast<Gtk::CheckMenuItem*> (&items.back ());
		// Set before the handler is connected: set_active emits activate when the state changes,
		// which would toggle the lock while the menu is still being built.
		lock->set_active (l->locked ());
		lock->signal_activate ().connect (sigc::mem_fun (*this, &Editor::toggle_marker_menu_lock));
	}
	items.push_back (SeparatorElem ());
	if (!(l->is_auto_punch () || l->is_auto_loop () || l->is_cd_marker () || l->is_range_marker () || l->is_session_range () || l->is_xrun ())) {
		items.push_back (CheckMenuElem (_("Arrangement Boundary")));
		Gtk::CheckMenuItem* section = static_cast<Gtk::CheckMenuItem*> (&items.back ());
		// Set before connecting, for the same reason as the lock entry.
		section->set_active (l->is_section ());
		section->signal_activate ().connect (sigc::mem_fun (*this, &Editor::toggle_marker_section));
		items.push_back (SeparatorElem ());
	}
	items.push_back (MenuElem (_("Remove"), sigc::mem_fun (*this, &Editor::marker_menu_remove)));
	return _marker_menu;
}

// The flags only take entries away. A loop or punch range cannot be hidden or renamed, the session
// range cannot be removed either, and a plain range marker gets the full menu.
Gtk::Menu*
Editor::build_range_marker_menu (Location*, bool loop_or_punch, bool session_range)
{
	using namespace Gtk::Menu_Helpers;
	delete _range_marker_menu;
	_range_marker_menu = new Gtk::Menu;
	_range_marker_menu->set_name ("VelmorContextMenu");
	MenuList& items = _range_marker_menu->items ();

	items.push_back (MenuElem (_("Play Range"), sigc::mem_fun (*this, &Editor::marker_menu_play_range)));
	items.push_back (MenuElem (_("Move Playhead to Marker"), sigc::mem_fun (*this, &Editor::marker_menu_set_playhead)));
	items.push_back (MenuElem (_("Play from Marker"), sigc::mem_fun (*this, &Editor::marker_menu_play_from)));
	items.push_back (MenuElem (_("Loop Range"), sigc::mem_fun (*this, &Editor::marker_menu_loop_range)));
	items.push_back (MenuElem (_("Move Marker to Playhead"), sigc::mem_fun (*this, &Editor::marker_menu_set_from_playhead)));
	items.push_back (MenuElem (_("Set Range from Selection"), sigc::mem_fun (*this, &Editor::marker_menu_set_from_selection)));
	items.push_back (MenuElem (_("Zoom to Range"), sigc::mem_fun (*this, &Editor::marker_menu_zoom_to_range)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Loudness Assistant..."), sigc::mem_fun (*this, &Editor::loudness_assistant_marker)));
	items.push_back (MenuElem (_("Export Range..."), sigc::mem_fun (*this, &Editor::export_range)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Promote to Time Origin"), sigc::mem_fun (*this, &Editor::marker_menu_set_origin)));
	if (!loop_or_punch && !session_range) {
		items.push_back (MenuElem (_("Hide Range"), sigc::mem_fun (*this, &Editor::marker_menu_hide)));
		items.push_back (MenuElem (_("Rename Range..."), sigc::mem_fun (*this, &Editor::marker_menu_rename)));
	}
	if (!session_range) {
		items.push_back (MenuElem (_("Remove Range"), sigc::mem_fun (*this, &Editor::marker_menu_remove)));
		items.push_back (SeparatorElem ());
	}
	items.push_back (MenuElem (_("Separate Regions in Range"), sigc::mem_fun (*this, &Editor::marker_menu_separate_regions_using_location)));
	items.push_back (MenuElem (_("Select All in Range"), sigc::mem_fun (*this, &Editor::marker_menu_select_all_selectables_using_range)));
	items.push_back (MenuElem (_("Select Range"), sigc::mem_fun (*this, &Editor::marker_menu_select_using_range)));
	return _range_marker_menu;
}

// Gives one string per item in menu order, so an index here is also the item's place in the menu.
// Items whose child is not a label, such as separators, give an empty string, and a null menu
// gives an empty list.
std::vector<std::string>
Editor::menu_labels (Gtk::Menu* m)
{
	std::vector<std::string> out;
	if (!m) {
		return out;
	}
	for (Gtk::MenuItem& i : m->items ()) {
		if (Gtk::Label* lab = dynamic_cast<Gtk::Label*> (i.get_child ())) {
			out.push_back (lab->get_text ());
		} else {
			out.push_back ("");
		}
	}
	return out;
}

// Goes to the marker that was clicked, so the end marker of a range leads to the range's end.
// MustStop leaves the transport stopped there, where marker_menu_play_from asks for MustRoll.
void
Editor::marker_menu_set_playhead ()
{
	bool is_start;
	if (Location* l = menu_marker_location (is_start)) {
		_session->request_locate (marker_position (l, is_start).samples (), false, MustStop, TRS_UI);
	}
}

void
Editor::marker_menu_play_from ()
{
	bool is_start;
	if (Location* l = menu_marker_location (is_start)) {
		_session->request_locate (marker_position (l, is_start).samples (), false, MustRoll, TRS_UI);
	}
}

void
Editor::marker_menu_set_from_playhead ()
{
	bool is_start;
	Location* l = menu_marker_location (is_start);
	if (!l) {
		return;
	}
	timepos_t pos (_session->audible_sample ());
	// The playhead is read in samples. When the editor works in beats, the position is turned into
	// beats so that the marker is kept in musical time; the conversion needs a tempo map, hence
	// the scope around it.
	if (time_domain () == Temporal::BeatTime) {
		Temporal::TempoMapScope scope (*this);
		pos = timepos_t (pos.beats ());
	}
	locations_command (_("move marker to playhead"), [l, is_start, pos] () {
		// Only the end marker of a range moves the end; a mark or a start marker moves the start.
		// If the location does not take the new position, nothing differs and no undo step is
		// made.
		if (!l->is_mark () && !is_start) {
			l->set_end (pos);
		} else {
			l->set_start (pos);
		}
	});
}

void
Editor::marker_menu_range_to_next ()
{
	bool is_start;
	Location* l = menu_marker_location (is_start);
	if (!l) {
		return;
	}
	timepos_t before, after;
	const timepos_t pos = marker_position (l, is_start);
	_session->locations ()->marks_either_side (pos, before, after);
	// The largest position of its time domain stands for no later mark. A mark that is not after
	// pos is refused too, as the range would have no length. From a mark "verse" at 1000 with the
	// next at 5000, the result is "verse-range" from 1000 to 5000.
	if (after == timepos_t::max (after.time_domain ()) || after <= pos) {
		return;
	}
	const std::string name = l->name () + "-range";
	locations_command (_("new range marker"), [this, pos, after, name] () {
		_session->locations ()->add (new Location (*_session, pos, after, name, Location::IsRangeMarker, 0), false);
	});
}

void
Editor::marker_menu_rename ()
{
	bool is_start;
	Location* l = menu_marker_location (is_start);
	if (!l || l->is_auto_loop () || l->is_auto_punch () || l->is_session_range ()) {
		return;
	}
	edit_location (l, false, true);
}

void
Editor::edit_marker (VelmorMarker* m, bool edit)
{
	bool is_start;
	Location* l = find_location_from_marker (m, is_start);
	if (!l || l->is_auto_loop () || l->is_auto_punch () || l->is_session_range ()) {
		return;
	}
	edit_location (l, edit, true);
}

// Waits for the dialog's answer and returns true only if it was accepted; otherwise apply is not
// called and the location keeps its values. with_command is passed on to apply.
bool
Editor::edit_location (Location* l, bool edit, bool with_command)
{
	if (!_session || !l) {
		return false;
	}
	LocationEditDialog d (*_session, *l, edit);
	d.show_all ();
	if (run_dialog (d) != Gtk::RESPONSE_ACCEPT) {
		return false;
	}
	d.apply (with_command);
	return true;
}

void
Editor::toggle_marker_menu_lock ()
{
	bool is_start;
	if (Location* l = menu_marker_location (is_start)) {
		// The step's name is picked before the lambda runs, so it describes the change about to be
		// made and not the state after it.
		locations_command (l->locked () ? _("unlock marker") : _("lock marker"), [l] () {
			if (l->locked ()) {
				l->unlock ();
			} else {
				l->lock ();
			}
		});
	}
}

// Flips the location's own flag and does not read the check item. The two agree because the item
// was set from that flag when the menu was built.
void
Editor::toggle_marker_section ()
{
	bool is_start;
	if (Location* l = menu_marker_location (is_start)) {
		locations_command (_("change arrangement boundary"), [l] () { l->set_section (!l->is_section ()); });
	}
}

void
Editor::marker_menu_remove ()
{
	if (_marker_menu_marker) {
		remove_marker (_marker_menu_marker);
	}
}

// Only schedules the removal, so the marker still exists on return. A location is passed on by its
// id, which can be looked up again even if the location has gone by then; a region cue marker is
// passed as a pointer. The 200 given to the idle signal is its priority, not a delay.
void
Editor::remove_marker (VelmorMarker* m)
{
	if (!_session || !m) {
		return;
	}
	// Forgotten at once, so that it does not point at a marker that is about to go.
	if (_entered_marker == m) {
		_entered_marker = 0;
	}
	if (m->type () == VelmorMarker::RegionCueMark) {
		/* later, as for a location: the marker's handlers may still be running */
		Glib::signal_idle ().connect (sigc::bind (sigc::mem_fun (*this, &Editor::really_remove_region_marker), m), 200);
		return;
	}
	bool is_start;
	Location* l = find_location_from_marker (m, is_start);
	if (!l) {
		return;
	}
	/* later: the marker's own handlers may still be running */
	Glib::signal_idle ().connect (sigc::bind (sigc::mem_fun (*this, &Editor::really_remove_global_marker), l->id ()), 200);
}

// Finds the location again by its id and does nothing if it has left the list since. It returns
// false on every path, so the idle handler runs once.
bool
Editor::really_remove_global_marker (ZELT::ID id)
{
	if (!_session) {
		return false;
	}
	Location* l = 0;
	for (Location* x : _session->locations ()->list ()) {
		if (x->id () == id) {
			l = x;
		}
	}
	if (l) {
		locations_command (_("remove marker"), [this, l] () { _session->locations ()->remove (l); });
	}
	return false;
}

void
Editor::marker_menu_play_range ()
{
	bool is_start;
	if (Location* l = menu_marker_location (is_start)) {
		// A mark has no length to play, so playback simply rolls on from its position.
		if (l->is_mark ()) {
			_session->request_locate (l->start ().samples (), false, MustRoll, TRS_UI);
		} else {
			play_location (*l);
		}
	}
}

void
Editor::marker_menu_loop_range ()
{
	bool is_start;
	Location* l = menu_marker_location (is_start);
	if (!l) {
		return;
	}
	// The loop range itself already has the right bounds and only needs playing. Any other
	// location first lends its bounds to the loop, which has to happen before looped playback is
	// requested.
	if (l != transport_loop_location ()) {
		set_loop_range (l->start (), l->end (), _("loop range from marker"));
	}
	_session->request_play_loop (true, false);
}

void
Editor::marker_menu_set_from_selection ()
{
	bool is_start;
	Location* l = menu_marker_location (is_start);
	if (!l || l->is_mark ()) {
		return;
	}
	timepos_t s, e;
	// A time selection wins over selected regions. For regions the range spans them all: 100 to
	// 300 and 250 to 900 give 100 to 900. The start begins at the largest position so that the
	// first region replaces it. With nothing selected the range stays as it is.
	if (!selection->time.empty ()) {
		s = selection->time.start_time ();
		e = selection->time.end_time ();
	} else if (!selection->regions.empty ()) {
		s = timepos_t::max (Temporal::AudioTime);
		for (RegionView* rv : selection->regions) {
			s = std::min (s, rv->region ()->position ());
			e = std::max (e, rv->region ()->end_position ());
		}
	} else {
		return;
	}
	locations_command (_("set range from selection"), [l, s, e] () { l->set (s, e); });
}

void
Editor::marker_menu_zoom_to_range ()
{
	bool is_start;
	Location* l = menu_marker_location (is_start);
	if (!l || l->is_mark ()) {
		return;
	}
	const samplepos_t s = l->start ().samples ();
	const samplepos_t e = l->end ().samples ();
	// Adds a twentieth of the length on both sides: 10000 to 30000 has a margin of 1000 and shows
	// 9000 to 31000. Multiplying before dividing keeps the whole-number result exact enough for
	// short ranges. Where the margin would reach below 0, the view starts at the range itself, so
	// 500 to 20500 shows 500 to 21500.
	const samplecnt_t margin = (e - s) * 5 / 100;
	const samplepos_t zs = s >= margin ? s - margin : s;
	const samplepos_t ze = e + margin;
	temporal_zoom_by_sample (zs, ze);
}

// The flag belongs to the location and not to the marker, so it covers the whole range whichever
// end was clicked, and the location stays in the list.
void
Editor::marker_menu_hide ()
{
	bool is_start;
	if (Location* l = menu_marker_location (is_start)) {
		locations_command (_("hide range"), [this, l] () { l->set_hidden (true, this); });
	}
}

void
Editor::hide_marker (VelmorCanvas::Item* item, GdkEvent*)
{
	// The cast is unchecked, so what an item keeps under "marker" has to be a VelmorMarker
	// pointer.
	VelmorMarker* m = item ? static_cast<VelmorMarker*> (item->get_data ("marker")) : 0;
	if (!m) {
		ZELT::fatal << _("programming error: marker canvas item has no marker object pointer!") << ZELT::endmsg;
		return;
	}
	bool is_start;
	if (Location* l = find_location_from_marker (m, is_start)) {
		locations_command (_("hide marker"), [this, l] () { l->set_hidden (true, this); });
	}
}

void
Editor::marker_menu_select_using_range ()
{
	bool is_start;
	Location* l = menu_marker_location (is_start);
	// Marks and ranges without length leave the present selection alone. Only the selection
	// changes here, not the locations, so there is no locations_command.
	if (l && !l->is_mark () && l->end () > l->start ()) {
		selection->set (l->start (), l->end ());
	}
}

void
Editor::marker_menu_set_origin ()
{
	bool is_start;
	Location* l = menu_marker_location (is_start);
	// A location that is the origin already is left alone before any state is taken.
	if (!l || l->is_clock_origin ()) {
		return;
	}
	locations_command (_("set time origin"), [this, l] () { _session->locations ()->set_clock_origin (l, this); });
}

void
Editor::marker_menu_separate_regions_using_location ()
{
	bool is_start;
	Location* l = menu_marker_location (is_start);
	if (l && l->end () > l->start ()) {
		separate_regions_using_location (*l);
	}
}

void
Editor::marker_menu_select_all_selectables_using_range ()
{
	bool is_start;
	Location* l = menu_marker_location (is_start);
	// A location without length covers nothing, so the selection is kept as it was.
	if (!l || l->end () <= l->start ()) {
		return;
	}
	select_regions_touching (l->start (), l->end (), track_views);
}

void
Editor::mouse_add_new_range (timepos_t const& where)
{
	if (!_session) {
		return;
	}
	// The range is an eighth of the visible page, so its size on screen is the same at every zoom:
	// a page of 480000 samples gives 60000. New loop and punch ranges use the same length.
	const timepos_t end = where + timecnt_t ((samplepos_t) (current_page_samples () / 8));
	std::string name;
	_session->locations ()->next_available_name (name, _("range"));
	locations_command (_("new range marker"), [this, where, end, name] () {
		_session->locations ()->add (new Location (*_session, where, end, name, Location::IsRangeMarker, 0), true);
	});
}

// Sets the session's loop through set_loop_range and does not create a location here, so no name
// has to be found.
void
Editor::mouse_add_new_loop (timepos_t const& where)
{
	if (_session) {
		set_loop_range (where, where + timecnt_t ((samplepos_t) (current_page_samples () / 8)), _("set loop range"));
	}
}

void
Editor::mouse_add_new_punch (timepos_t const& where)
{
	if (_session) {
		set_punch_range (where, where + timecnt_t ((samplepos_t) (current_page_samples () / 8)), _("set punch range"));
	}
}

void
Editor::marker_menu_change_cue (int32_t n)
{
	bool is_start;
	Location* l = menu_marker_location (is_start);
	// n comes from the cue submenu. Choosing the cue the marker already has leaves the state
	// equal, so no undo step is recorded.
	if (_session && l && l->is_cue_marker ()) {
		locations_command (_("change cue"), [l, n] () { l->set_cue_id (n); });
	}
}

// The entries keep their own copy of where, as the caller's may be gone by the time one is chosen.
// They need no marker, so they do not depend on _marker_menu_marker. As with the marker menus,
// building a new one deletes the last.
Gtk::Menu*
Editor::build_ruler_menu (timepos_t const& where)
{
	using namespace Gtk::Menu_Helpers;
	delete _ruler_menu;
	_ruler_menu = new Gtk::Menu;
	_ruler_menu->set_name ("VelmorContextMenu");
	MenuList& items = _ruler_menu->items ();
	items.push_back (MenuElem (_("New Loop Range"), [this, where] () { mouse_add_new_loop (where); }));
	items.push_back (MenuElem (_("New Punch Range"), [this, where] () { mouse_add_new_punch (where); }));
	items.push_back (MenuElem (_("New Range"), [this, where] () { mouse_add_new_range (where); }));
	return _ruler_menu;
}

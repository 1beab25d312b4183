/*
 * Lists the regions at one position of one track, topmost first, and raises the one the user
 * selects to the top. set_context () stores the row and position, follows the playlist and calls
 * refill (); maybe_present () relies on the count refill () left and shows the window only for two
 * or more regions, so it has to come after. Playlist changes, including those caused by a raise,
 * come back through playlist_modified (), which postpones refill () to idle time. _in_row_change
 * marks selection changes made by the code itself, which row_selected () must ignore.
 */
#include "editing/dialogs/region_layering_order_editor.h"

#include <algorithm>
#include <set>

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/table.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"
#include "zelt/event_loop.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "editing/editor/public_editor.h"
#include "editing/context/region_selection.h"
#include "editing/regions/region_view.h"
#include "editing/rows/time_axis_view.h"
#include "editing/context/track_view_list.h"

RegionLayeringOrderEditor::RegionLayeringOrderEditor (PublicEditor& pe)
	: VelmorWindow (_("RegionLayeringOrderEditor"))
	, _position (0)
	, _in_row_change (false)
	, _regions_at_position (0)
	, _model (Gtk::ListStore::create (_columns))
	, _clock (X_("layer dialog"), true, "", false, false, false, false, false)
	, _track_label (_("Track:"))
	, _position_label (_("Position:"))
	, _editor (pe)
	, _time_axis_view (nullptr)
{
	set_name ("RegionLayeringOrderEditorWindow");

	_layering_order_display.set_model (_model);
	_layering_order_display.append_column (_("Region Name"), _columns.name);
	_layering_order_display.set_headers_visible (true);
	_layering_order_display.set_reorderable (false);
	_layering_order_display.set_rules_hint (true);

	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_scroller.add (_layering_order_display);

	_clock.set_mode (AudioClock::BBT);

	Gtk::Table* scroller_table = Gtk::manage (new Gtk::Table (1, 1, false));
	scroller_table->set_size_request (300, 250);
	scroller_table->attach (_scroller, 0, 1, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);
	scroller_table->set_col_spacings (5);
	scroller_table->set_row_spacings (5);

	_track_label.set_name ("RegionLayeringOrderEditorLabel");
	_track_label.set_alignment (0, 0.5);
	_position_label.set_name ("RegionLayeringOrderEditorLabel");
	_position_label.set_alignment (0, 0.5);
	_track_name_label.set_name ("RegionLayeringOrderEditorNameLabel");
	_track_name_label.set_alignment (0, 0.5);
	_clock.set_mode (AudioClock::BBT);

	Gtk::Table* info_table = Gtk::manage (new Gtk::Table (2, 2, false));
	info_table->set_col_spacings (5);
	info_table->set_row_spacings (5);
	info_table->attach (_track_label, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL);
	info_table->attach (_track_name_label, 1, 2, 0, 1, Gtk::FILL, Gtk::FILL);
	info_table->attach (_position_label, 0, 1, 1, 2, Gtk::FILL, Gtk::FILL);
	info_table->attach (_clock, 1, 2, 1, 2, Gtk::AttachOptions (0), Gtk::FILL);

	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox ());
	vbox->set_spacing (12);
	vbox->pack_start (*info_table, false, false);
	vbox->pack_start (*scroller_table, true, true);
	add (*vbox);

	info_table->set_name ("RegionLayeringOrderTable");
	scroller_table->set_name ("RegionLayeringOrderTable");
	_layering_order_display.set_name ("RegionLayeringOrderDisplay");

	_layering_order_display.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	_layering_order_display.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &RegionLayeringOrderEditor::row_selected));
	_layering_order_display.grab_focus ();

	set_title (_("Choose Top Region"));
	show_all ();
}

RegionLayeringOrderEditor::~RegionLayeringOrderEditor ()
{
	// The idle handler is a lambda holding this, which sigc does not track, so it has to be cut
	// off by hand before the object goes.
	_refill_idle.disconnect ();
	_playlist_connection.disconnect ();
	_layering_connection.disconnect ();
}

void
RegionLayeringOrderEditor::set_context (std::string const& name, VELMOR::Session* s, TimeAxisView* row, std::shared_ptr<VELMOR::Playlist> pl,
                                        Temporal::timepos_t const& pos)
{
	_track_name_label.set_text (name);
	set_session (s);
	_clock.set_session (s);
	_clock.set (pos, true, false);

	// Dropped first, so the playlist of the previous context can no longer cause a refill.
	_playlist_connection.disconnect ();
	_layering_connection.disconnect ();
	if (pl) {
		/* an undone raise changes the layers without a contents change */
		ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
		pl->ContentsChanged.connect (_playlist_connection, ZELT::invalidator (*this), [this] () { playlist_modified (); }, loop);
		pl->LayeringChanged.connect (_layering_connection, ZELT::invalidator (*this), [this] () { playlist_modified (); }, loop);
	}
	_time_axis_view = row;
	_position = pos;
	refill ();
}

void
RegionLayeringOrderEditor::session_going_away ()
{
	_refill_idle.disconnect ();
	_playlist_connection.disconnect ();
	_layering_connection.disconnect ();
	// Clearing the model can change the selection; the flag keeps row_selected () from acting on
	// it.
	_in_row_change = true;
	_model->clear ();
	_in_row_change = false;
	_regions_at_position = 0;
	// With a null row refill () asks the editor for nothing, so no row of the closed session is
	// looked up later.
	_time_axis_view = nullptr;
	hide ();
	VelmorWindow::session_going_away ();
}

void
RegionLayeringOrderEditor::maybe_present ()
{
	if (_regions_at_position < 2) {
		hide ();
		return;
	}
	present ();
}

void
RegionLayeringOrderEditor::refill ()
{
	_refill_idle.disconnect ();
	_regions_at_position = 0;
	_in_row_change = true;
	_model->clear ();

	RegionSelection rs;
	if (_time_axis_view) {
		TrackViewList rows;
		rows.push_back (_time_axis_view);
		_editor.get_regions_at (rs, _position, rows);
	}
	_regions_at_position = rs.size ();

	// With layers 1, 4 and 2 the rows come out as 4, 2, 1. A single region leaves the list empty.
	if (_regions_at_position > 1) {
		std::vector<RegionView*> views (rs.begin (), rs.end ());
		/* topmost first; regions on one layer keep the editor's order */
		std::stable_sort (views.begin (), views.end (),
		                  [] (RegionView* a, RegionView* b) { return a->region ()->layer () > b->region ()->layer (); });
		for (RegionView* rv : views) {
			Gtk::TreeModel::Row row = *_model->append ();
			row[_columns.name] = rv->region ()->name ();
			row[_columns.region_view] = rv;
		}
		// Highlights the region now on top; as _in_row_change is still set, this raises nothing.
		_layering_order_display.get_selection ()->select (_model->children ().begin ());
	} else {
		/* nothing to choose: stop following the playlist until the next context */
		_playlist_connection.disconnect ();
		_layering_connection.disconnect ();
		hide ();
	}
	_in_row_change = false;
}

void
RegionLayeringOrderEditor::playlist_modified ()
{
	// One pending refill covers all the changes that arrive before it runs. Waiting for idle also
	// keeps the model from being cleared while row_selected () is still at work.
	if (_refill_idle.connected ()) {
		return;
	}
	_refill_idle = Glib::signal_idle ().connect ([this] () {
		refill ();
		return false;
	});
}

void
RegionLayeringOrderEditor::row_selected ()
{
	if (_in_row_change) {
		return;
	}
	Gtk::TreeModel::iterator i = _layering_order_display.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	RegionView* rv = (*i)[_columns.region_view];
	if (!rv) {
		return;
	}
	std::vector<RegionView*> views;
	// The list shows one track, but the regions that the editor finds equivalent for the
	// group-select property are raised too.
	_editor.get_equivalent_regions (rv, views, VELMOR::Properties::group_select.property_id);

	/* what was raised comes back with undo */
	std::vector<std::pair<std::shared_ptr<VELMOR::Region>, std::shared_ptr<VELMOR::Playlist>>> raise;
	for (RegionView* v : views) {
		// The shared pointers keep region and playlist alive through the loops below; a region
		// without a playlist is left out.
		std::shared_ptr<VELMOR::Region> r = v->region ();
		if (std::shared_ptr<VELMOR::Playlist> pl = r->playlist ()) {
			raise.emplace_back (r, pl);
		}
	}
	if (raise.empty ()) {
		return;
	}
	VELMOR::Session* s = session ();
	if (s) {
		s->begin_reversible_command (_("raise region to top"));
		// Forgets changes recorded earlier, so that the rdiff () below holds only what this raise
		// does. It must come before the raising loop.
		for (auto const& e : raise) {
			e.second->clear_owned_changes ();
		}
	}
	for (auto const& e : raise) {
		e.second->raise_region_to_top (e.first);
	}
	if (s) {
		std::set<std::shared_ptr<VELMOR::Playlist>> done;
		for (auto const& e : raise) {
			// A playlist's diff covers all its raised regions, so it is taken once: for the pairs
			// (r1, A), (r2, A), (r3, B) the second is skipped, and A and B are each diffed once.
			if (!done.insert (e.second).second) {
				continue;
			}
			std::vector<ZELT::Command*> cmds;
			e.second->rdiff (cmds);
			s->add_commands (cmds);
		}
		s->commit_reversible_command ();
	}
}

std::vector<RegionView*>
RegionLayeringOrderEditor::listed () const
{
	// Follows the row order, topmost first; empty when fewer than two regions were found.
	std::vector<RegionView*> v;
	for (Gtk::TreeModel::Row const& row : _model->children ()) {
		v.push_back (row[_columns.region_view]);
	}
	return v;
}

bool
RegionLayeringOrderEditor::on_key_press_event (GdkEventKey* ev)
{
	/* Return activates the list before any global shortcut bound to it;
	 * every other key reaches the global bindings first */
	if (ev->keyval == GDK_KEY_Return) {
		if (Gtk::Window::on_key_press_event (ev)) {
			return true;
		}
	}
	// A Return the window did not use gets here too, and the last line offers what the relay did
	// not take to the window's own handler.
	if (VELMOR_UI_UTILS::relay_key_press (ev, this)) {
		return true;
	}
	return Gtk::Window::on_key_press_event (ev);
}

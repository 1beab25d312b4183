/*
 * Keeps a table with a row for each listed track, bus and VCA, and carries changes both ways
 * between it and the session. Engine signals enter through set_session and the connections made in
 * add_stripables. Most status changes queue one idle pass that rereads the icon cells, while name,
 * order, hidden and selection changes go to their rows directly. A click on a cell changes the
 * engine, and the cell follows when the engine's signal comes back. Dragged rows and bulk
 * visibility changes go the other way, with the row order and shown cells written to the engine.
 * Guard flags shared by the methods stop either direction from answering its own changes.
 */
#include <algorithm>
#include <numeric>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "zedor2ezu/cell_renderers.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"
#include "zelt/event_loop.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "widgets/misc_widgets.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "export/rta_manager.h"
#include "routing/io_name_rules.h"
#include "strips/route/route_ui.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/lists/route_list_base.h"
#include "editing/rows/time_axis_view.h"

using namespace VELMOR;

namespace {

// Gives the loop of the calling thread, so it yields the GUI's loop only when called from the GUI
// thread. The connect calls below evaluate it while connecting, not when the signal is emitted, so
// the code that connects has to run in the GUI thread.
ZELT::EventLoop*
gui_loop ()
{
	return ZELT::EventLoop::get_event_loop_for_thread ();
}

/* saves a guard, sets it, and gives it its old value back */
struct Guard {
	// The old value is restored rather than plain false, so guards on one flag can nest: an inner
	// guard that found true leaves true behind, and only the outermost one puts false back. The
	// flag is held by reference and must outlive the guard.
	explicit Guard (bool& g) : flag (g), was (g) { flag = true; }
	~Guard () { flag = was; }
	bool& flag;
	bool was;
};

/* the editor's rows are laid out once after a change of many of them */
struct RedisplaySuspension {
	// Enter and leave must balance, which the scope of the object ensures even on an early return,
	// as in on_tv_visible_changed. Without an editor both ends do nothing.
	RedisplaySuspension ()
	{
		if (PublicEditor* e = PublicEditor::instance ()) {
			e->enter_track_list_suspension ();
		}
	}
	~RedisplaySuspension ()
	{
		if (PublicEditor* e = PublicEditor::instance ()) {
			e->leave_track_list_suspension ();
		}
	}
};

bool
is_praxel_bus (Stripable const& s)
{
	return s.presentation_info ().flags () & PresentationInfo::PraxelBus;
}

// A praxel bus carries a hidden flag of its own for the editor, apart from the ordinary one. Code
// that writes visibility back has to choose the flag by the same test, or the shown cell and the
// engine would disagree.
bool
shown_of (Stripable const& s)
{
	PresentationInfo const& pi = s.presentation_info ();
	return is_praxel_bus (s) ? !pi.praxel_editor_hidden () : !pi.hidden ();
}

// Null when there is no editor yet or the instance is of another type, so callers test the result
// before use.
Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

} // namespace

RouteListBase::RouteListBase ()
{
	// The name column has to be appended first: key_press moves between rows with the view's
	// column 0 and means this one.
	add_name_column ();
	_view.set_headers_visible (true);
	_view.get_selection ()->set_mode (Gtk::SELECTION_MULTIPLE);
	_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &RouteListBase::selection_changed));
	_view.set_reorderable (true);
	_view.set_name ("EditGroupList");
	_view.set_rules_hint (true);
	_view.set_size_request (100, -1);
	_scroll_box.add (_view);
	_scroll_box.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);

	_store = Gtk::ListStore::create (_cols);
	_view.set_model (_store);
	// GTK asks select_function before it changes a row's selection, which lets a click on a toggle
	// cell leave the selection as it was.
	_view.get_selection ()->set_select_function (sigc::mem_fun (*this, &RouteListBase::select_function));
	_store->signal_row_deleted ().connect (sigc::mem_fun (*this, &RouteListBase::row_deleted));
	_store->signal_rows_reordered ().connect (sigc::mem_fun (*this, &RouteListBase::reordered));

	// The false argument runs the handler ahead of GTK's own. button_press must come first because
	// it sets _toggle_click_guard, which select_function reads when GTK's handler then tries to
	// select the row. Running first also lets a true result stop GTK from handling the click at
	// all.
	_view.signal_button_press_event ().connect (sigc::mem_fun (*this, &RouteListBase::button_press), false);
	_view.signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteListBase::button_release), false);
	/* the name asks for Alt before a click renames it: a click selects, a drag moves */
	Zedor2ezu::require_mod1_for_marked_mouse_edits (_view);
	_scroll_box.signal_key_press_event ().connect (sigc::mem_fun (*this, &RouteListBase::key_press), false);
	_scroll_box.signal_focus_in_event ().connect (sigc::mem_fun (*this, &RouteListBase::focus_in), false);
	_scroll_box.signal_focus_out_event ().connect (sigc::mem_fun (*this, &RouteListBase::focus_out));
	_view.signal_enter_notify_event ().connect (sigc::mem_fun (*this, &RouteListBase::enter_notify), false);
	_view.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &RouteListBase::leave_notify), false);
	// GTK's type-to-search would otherwise take letter keys such as m and s, which key_press uses
	// for mute and solo.
	_view.set_enable_search (false);
}

RouteListBase::~RouteListBase ()
{
	delete _list_menu;
	_row_connections.drop_connections ();
	// The pending idle call holds a bare pointer to this object, so it must not outlive it.
	_refresh_connection.disconnect ();
}

/* ---- columns */

void
RouteListBase::setup_col (Gtk::TreeViewColumn* col, const char* label, const char* tooltip, bool require_mod1)
{
	// The label goes through sgettext, which drops a context prefix: "Rec|R" appears as "R" when
	// untranslated, while "Name" has no bar and stays whole. Callers mark their texts with N_ so
	// that they can be looked up here at run time.
	Gtk::Label* l = Gtk::manage (new Gtk::Label (ZELT::sgettext (label)));
	VelmorWidgets::set_tooltip (*l, _(tooltip));
	col->set_widget (*l);
	l->show ();
	if (require_mod1) {
		col->set_data ("mouse-edits-require-mod1", (gpointer) 0x1);
	}
}

void
RouteListBase::add_name_column ()
{
	Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn ("", _cols.label_text));
	setup_col (col, N_("Name"), N_("Track/Bus name"), true);
	col->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
	col->set_expand (true);
	col->set_min_width (50);
	// gtkmm makes a text renderer by itself for a string column, so the cell is fetched from the
	// column and cast. Its editable property is then bound to a model column, which lets renaming
	// be switched off row by row, as happens for an armed track.
	Gtk::CellRendererText* cell = dynamic_cast<Gtk::CellRendererText*> (col->get_first_cell_renderer ());
	col->add_attribute (cell->property_editable (), _cols.name_editable);
	cell->signal_editing_started ().connect (sigc::mem_fun (*this, &RouteListBase::name_edit_started));
	cell->signal_edited ().connect ([this] (Glib::ustring const& path, Glib::ustring const& text) { name_edit (path, text); });
	_view.append_column (*col);
}

void
RouteListBase::add_toggle_column (Gtk::TreeModelColumn<bool>& shown_by, Gtk::TreeModelColumn<bool>& visible_where,
                                  void (RouteListBase::*handler) (std::string const&), const char* label, const char* tooltip)
{
	Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn ("", shown_by));
	col->set_fixed_width (30);
	col->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
	col->set_expand (false);
	col->set_alignment (Gtk::ALIGN_CENTER);
	Gtk::CellRendererToggle* cell = dynamic_cast<Gtk::CellRendererToggle*> (col->get_first_cell_renderer ());
	cell->property_activatable () = true;
	cell->property_radio () = false;
	// The handler is a member pointer held in the lambda, so one builder serves several columns.
	// The renderer does not flip its own cell: the handler changes the engine, and the cell is
	// written again later from the engine's state.
	cell->signal_toggled ().connect ([this, handler] (Glib::ustring const& path) { (this->*handler) (path); });
	col->add_attribute (cell->property_visible (), visible_where);
	_view.append_column (*col);
	// button_press looks the clicked column up in this set. A column left out of it would change
	// the row selection when its cell is clicked.
	_toggle_columns.insert (col);
	setup_col (col, label, tooltip, false);
}

// Builds a column whose cell shows one of several pictures, picked by the number in the state
// column. The visible_where column blanks the cell in rows it does not apply to, for example the
// record cell of a bus. The caller must still load the pictures, and their order has to match the
// state numbers.
Zedor2ezu::CellRendererPixbufMulti*
RouteListBase::append_state_column (const char* label, const char* tooltip, Gtk::TreeModelColumn<uint32_t>& state,
                                    Gtk::TreeModelColumn<bool>& visible_where, void (RouteListBase::*handler) (std::string const&))
{
	Zedor2ezu::CellRendererPixbufMulti* cell = Gtk::manage (new Zedor2ezu::CellRendererPixbufMulti);
	cell->signal_changed ().connect ([this, handler] (std::string const& path) { (this->*handler) (path); });
	Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn (ZELT::sgettext (label), *cell));
	col->add_attribute (cell->property_state (), state);
	col->add_attribute (cell->property_visible (), visible_where);
	col->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
	col->set_alignment (Gtk::ALIGN_CENTER);
	col->set_expand (false);
	col->set_fixed_width (24);
	setup_col (col, label, tooltip, false);
	_view.append_column (*col);
	_toggle_columns.insert (col);
	return cell;
}

namespace {

void
pictures (Zedor2ezu::CellRendererPixbufMulti* cell, std::vector<const char*> const& names)
{
	// The place in the list is the state number, so the first name is the picture for state 0 and
	// the second for state 1. Reordering a list changes what the cells show.
	for (uint32_t i = 0; i < names.size (); ++i) {
		cell->set_pixbuf (i, VELMOR_UI_UTILS::get_icon (names[i]));
	}
}

} // namespace

void
RouteListBase::append_col_input_active ()
{
	/* the bool column read as states 0 and 1 */
	Zedor2ezu::CellRendererPixbufMulti* cell = Gtk::manage (new Zedor2ezu::CellRendererPixbufMulti);
	cell->signal_changed ().connect ([this] (std::string const& path) { on_tv_input_active_changed (path); });
	Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn (ZELT::sgettext (N_("MidiInput|I")), *cell));
	// midi_input_on is a bool column while the cell's state is a number, so a data function
	// converts it at drawing time where the other icon columns bind an attribute.
	col->set_cell_data_func (*cell, [this, cell] (Gtk::CellRenderer*, Gtk::TreeModel::iterator const& i) {
		cell->property_state () = (*i)[_cols.midi_input_on] ? 1u : 0u;
	});
	col->add_attribute (cell->property_visible (), _cols.midi_row);
	col->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
	col->set_alignment (Gtk::ALIGN_CENTER);
	col->set_expand (false);
	col->set_fixed_width (24);
	setup_col (col, N_("MidiInput|I"), N_("MIDI input enabled"), false);
	_view.append_column (*col);
	_toggle_columns.insert (col);
	pictures (cell, { "midi-input-inactive", "midi-input-active" });
}

void
RouteListBase::append_col_rec_enable ()
{
	// The four pictures follow the numbers that idle_update_mute_rec_solo_etc writes: 0 not armed,
	// 1 armed while recording, 2 armed, 3 step entry.
	pictures (append_state_column (N_("Rec|R"), N_("Record enabled"), _cols.record_icon, _cols.track_row, &RouteListBase::on_tv_rec_enable_changed),
	          { "record-normal-disabled", "record-normal-in-progress", "record-normal-enabled", "record-step" });
}

void
RouteListBase::append_col_rec_safe ()
{
	pictures (append_state_column (N_("Rec|RS"), N_("Record Safe"), _cols.record_safe_icon, _cols.track_row, &RouteListBase::on_tv_rec_safe_toggled),
	          { "rec-safe-disabled", "rec-safe-enabled" });
}

void
RouteListBase::append_col_mute ()
{
	pictures (append_state_column (N_("Mute|M"), N_("Muted"), _cols.mute_icon, _cols.every_row, &RouteListBase::on_tv_mute_enable_toggled),
	          { "mute-disabled", "mute-enabled", "muted-by-others" });
}

void
RouteListBase::append_col_solo ()
{
	pictures (append_state_column (N_("Solo|S"), N_("Soloed"), _cols.solo_icon, _cols.solo_shown, &RouteListBase::on_tv_solo_enable_toggled),
	          { "solo-disabled", "solo-enabled", "soloed-by-others" });
	// Isolate and safe share one visibility column, which is narrower than the solo cell's own: it
	// also needs active_shown to be set.
	pictures (append_state_column (N_("SoloIso|SI"), N_("Solo Isolated"), _cols.isolate_icon, _cols.isolate_and_safe_shown,
	                               &RouteListBase::on_tv_solo_isolate_toggled),
	          { "solo-isolate-disabled", "solo-isolate-enabled" });
	pictures (append_state_column (N_("SoloLock|SS"), N_("Solo Safe (Locked)"), _cols.safe_icon, _cols.isolate_and_safe_shown,
	                               &RouteListBase::on_tv_solo_safe_toggled),
	          { "solo-safe-disabled", "solo-safe-enabled" });
}

bool
RouteListBase::select_function (Glib::RefPtr<Gtk::TreeModel> const&, Gtk::TreeModel::Path const&, bool)
{
	return !_toggle_click_guard;
}

/* ---- the session */

void
RouteListBase::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	// Runs even for a null session, where it empties the table. The session's signals are
	// connected only after the first fill.
	initial_display ();
	if (!_session) {
		return;
	}
	/* these pass their lists by reference: copied here, in the emitting
	 * thread, before anything is posted */
	ZELT::EventLoop* loop = gui_loop ();
	// Routes and VCAs may be announced from another thread. In the GUI thread the rows are added
	// at once; otherwise the call is posted to the loop captured above, with its own copy of the
	// list. The posted lambda is mutable because add_stripables sorts the list it is given.
	auto add = [this, loop] (StripableList sl) {
		if (ZELT::EventLoop::get_event_loop_for_thread () == loop) {
			add_stripables (sl);
		} else {
			loop->call_slot (ZELT::invalidator (_scroll_box), [this, sl] () mutable { add_stripables (sl); });
		}
	};
	_session->vca_manager ().VCAAdded.connect_same_thread (_session_connections, [add] (VCAList& v) { add (StripableList (v.begin (), v.end ())); });
	_session->RouteAdded.connect_same_thread (_session_connections, [add] (RouteList& r) { add (StripableList (r.begin (), r.end ())); });
	_session->SoloChanged.connect (_session_connections, ZELT::invalidator (_scroll_box), [this] () { queue_idle_update (); }, gui_loop ());
	_session->RecordStateChanged.connect (_session_connections, ZELT::invalidator (_scroll_box), [this] () { queue_idle_update (); }, gui_loop ());
	PresentationInfo::Change.connect (_session_connections, ZELT::invalidator (_scroll_box),
	                                  [this] (ZELT::PropertyChange const& pc) { presentation_info_changed (pc); }, gui_loop ());
}

void
RouteListBase::initial_display ()
{
	if (!_session) {
		clear ();
		return;
	}
	{
		// Clearing the store reports each row as deleted. Without the guard, row_deleted would
		// take that for a drag and renumber the session from a half-emptied table.
		Guard rg (_removal_guard);
		_store->clear ();
	}
	// add_stripables connects afresh for each row it makes, so connections left from the previous
	// fill would run their handlers twice.
	_row_connections.drop_connections ();
	StripableList sl;
	_session->get_stripables (sl, PresentationInfo::MixerStripables);
	/* the engine's mixer set leaves the master bus out; it has a row here
	 * all the same (without solo and active cells) */
	if (std::shared_ptr<Route> master = _session->master_out ()) {
		if (std::find (sl.begin (), sl.end (), std::static_pointer_cast<Stripable> (master)) == sl.end ()) {
			sl.push_back (master);
		}
	}
	add_stripables (sl);
	// add_stripables places a batch only by its first order number, so a full sort by the engine's
	// order follows. It also selects the rows again if it had to move any.
	ZELT::PropertyChange pc;
	pc.add (Properties::order);
	sync_treeview_from_presentation_info (pc);
}

void
RouteListBase::clear ()
{
	Guard sg (_selection_guard);
	Guard rg (_removal_guard);
	_row_connections.drop_connections ();
	// With the model detached the view does not follow each removal, and it gets the empty store
	// back at the end.
	_view.set_model (Glib::RefPtr<Gtk::TreeModel> ());
	_store->clear ();
	_view.set_model (_store);
}

void
RouteListBase::add_masters (VCAList& vl)
{
	StripableList sl (vl.begin (), vl.end ());
	add_stripables (sl);
}

void
RouteListBase::add_routes (RouteList& rl)
{
	StripableList sl (rl.begin (), rl.end ());
	add_stripables (sl);
}

void
RouteListBase::add_stripables (StripableList& slist)
{
	// An empty list has to leave here, since the code below reads slist.front ().
	if (slist.empty ()) {
		return;
	}
	Guard ag (_adding_guard);
	slist.sort (Stripable::Sorter (false));

	/* in front of the row whose order follows the new ones, else at the end */
	Gtk::TreeModel::iterator insert_before = _store->children ().end ();
	// The batch is taken to hold consecutive order numbers, with the rows behind it already
	// shifted by the engine. Two new tracks with orders 3 and 4 give 3 + 2 = 5, so they go in
	// front of the row whose order is 5. If no row has that order, they are appended.
	const PresentationInfo::order_t next = slist.front ()->presentation_info ().order () + (PresentationInfo::order_t) slist.size ();
	for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i) {
		std::shared_ptr<Stripable> s = (*i)[_cols.stripable_ref];
		if (s && s->presentation_info ().order () == next) {
			insert_before = i;
			break;
		}
	}

	{
		Guard sg (_selection_guard);
		// Detaching the view avoids an update per row but loses the view's selection. It is
		// rebuilt from the engine at the end, under the selection guard; unguarded,
		// selection_changed would pass the passing states on to the editor.
		_view.set_model (Glib::RefPtr<Gtk::TreeModel> ());
		for (std::shared_ptr<Stripable> const& s : slist) {
			std::shared_ptr<Route> route = std::dynamic_pointer_cast<Route> (s);
			std::shared_ptr<VCA> vca = std::dynamic_pointer_cast<VCA> (s);
			const PresentationInfo::Flag flags = s->presentation_info ().flags ();
			// A VCA is listed whatever its flags are. Anything else must be a route with none of
			// the masked flags set, and is skipped otherwise.
			if (!vca && (!route || (flags & 0xa0c0))) {
				continue;
			}
			// Inserting each new row before the same iterator keeps the batch in order: A and then
			// B put before X give A, B, X. An end iterator tests false, which selects append.
			Gtk::TreeModel::Row row = *(insert_before ? _store->insert (insert_before) : _store->append ());
			std::shared_ptr<Track> track = std::dynamic_pointer_cast<Track> (s);
			std::shared_ptr<MidiTrack> midi = std::dynamic_pointer_cast<MidiTrack> (s);
			if (vca) {
				row[_cols.track_row] = false;
				row[_cols.midi_input_on] = false;
				row[_cols.midi_row] = false;
				row[_cols.active_shown] = true;
			} else {
				row[_cols.track_row] = (bool) track;
				row[_cols.active_shown] = !(flags & 0x8060);
				row[_cols.midi_input_on] = midi ? midi->input_active () : false;
				row[_cols.midi_row] = (bool) midi;
			}
			row[_cols.every_row] = true;
			row[_cols.shown] = shown_of (*s);
			row[_cols.label_text] = s->name ();
			row[_cols.on_cue_page] = (flags & PresentationInfo::TriggerTrack) && track;
			// Provisional: the idle pass queued below puts in the real active state. The record,
			// record-safe and analyser cells are not set here at all and get their first values
			// from that pass too.
			row[_cols.route_active] = true;
			row[_cols.stripable_ref] = s;
			// An armed track cannot be renamed. A VCA, a bus, or a track without a record control
			// is always editable. The idle pass applies the same rule for tracks when the control
			// changes, so the two must stay alike.
			row[_cols.name_editable] = !track || !track->rec_enable_control () || track->rec_enable_control ()->get_value () == 0.0;
			row[_cols.mute_icon] = (uint32_t) RouteUI::mute_active_state (_session, s);
			row[_cols.solo_icon] = (uint32_t) RouteUI::solo_active_state (s);
			row[_cols.isolate_icon] = (uint32_t) RouteUI::solo_isolate_active_state (s);
			row[_cols.safe_icon] = (uint32_t) RouteUI::solo_safe_active_state (s);
			row[_cols.solo_shown] = !(flags & PresentationInfo::MasterOut);
			// Reads back two cells written above and so has to come after them. For the master bus
			// solo_shown is false, which hides its isolate and safe cells as well.
			row[_cols.isolate_and_safe_shown] = row[_cols.solo_shown] && row[_cols.active_shown];

			// The handlers hold the stripable weakly so that a connection does not keep it alive.
			// The row itself holds a strong reference in stripable_ref, which is let go when
			// remove_strip erases the row.
			std::weak_ptr<Stripable> ws (s);
			ZELT::EventLoop::InvalidationRecord* ir = ZELT::invalidator (_scroll_box);
			s->PropertyChanged.connect (_row_connections, ir, [this, ws] (ZELT::PropertyChange const& pc) { route_property_changed (pc, ws); },
			                            gui_loop ());
			s->presentation_info ().PropertyChanged.connect (
			        _row_connections, ZELT::invalidator (_scroll_box), [this, ws] (ZELT::PropertyChange const& pc) { route_property_changed (pc, ws); },
			        gui_loop ());
			// One handler for all the icon states: it rereads the whole table later instead of
			// working out which cell changed, so forty controls changed together still cost a
			// single pass.
			auto refresh = [this] () { queue_idle_update (); };
			if (track) {
				if (track->rec_enable_control ()) {
					track->rec_enable_control ()->Changed.connect (_row_connections, ZELT::invalidator (_scroll_box),
					                                               [refresh] (bool, ZELT::Controllable::GroupControlDisposition) { refresh (); }, gui_loop ());
				}
				if (track->rec_safe_control ()) {
					track->rec_safe_control ()->Changed.connect (_row_connections, ZELT::invalidator (_scroll_box),
					                                             [refresh] (bool, ZELT::Controllable::GroupControlDisposition) { refresh (); }, gui_loop ());
				}
			}
			if (midi) {
				midi->StepEditStatusChange.connect (_row_connections, ZELT::invalidator (_scroll_box), [refresh] (bool) { refresh (); }, gui_loop ());
				midi->InputActiveChanged.connect (_row_connections, ZELT::invalidator (_scroll_box), [this] () { update_input_active_display (); },
				                                  gui_loop ());
			}
			// A stripable need not have all four controls, so null ones are passed over.
			for (std::shared_ptr<AutomationControl> c : std::vector<std::shared_ptr<AutomationControl>> {
			             s->mute_control (), s->solo_control (), s->solo_isolate_control (), s->solo_safe_control () }) {
				if (c) {
					c->Changed.connect (_row_connections, ZELT::invalidator (_scroll_box),
					                    [refresh] (bool, ZELT::Controllable::GroupControlDisposition) { refresh (); }, gui_loop ());
				}
			}
			if (route) {
				route->active_changed.connect (_row_connections, ZELT::invalidator (_scroll_box), refresh, gui_loop ());
				route->gui_changed.connect (_row_connections, ZELT::invalidator (_scroll_box),
				                            [this] (std::string what, void* src) { handle_gui_changes (what, src); }, gui_loop ());
			}
			s->DropReferences.connect (_row_connections, ZELT::invalidator (_scroll_box), [this, ws] () { remove_strip (ws); }, gui_loop ());
		}
	}
	queue_idle_update ();
	update_input_active_display ();
	{
		Guard sg (_selection_guard);
		_view.set_model (_store);
		select_rows_of_selected_stripables ();
	}
}

// Makes the view's selection match the engine's, row by row. Each select or unselect can emit the
// view's changed signal, so callers hold _selection_guard; otherwise the editor's selection would
// be overwritten with a partly updated one.
void
RouteListBase::select_rows_of_selected_stripables ()
{
	for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i) {
		std::shared_ptr<Stripable> s = (*i)[_cols.stripable_ref];
		if (s && s->is_selected ()) {
			_view.get_selection ()->select (i);
		} else {
			_view.get_selection ()->unselect (i);
		}
	}
}

// A plain walk over the rows, so its cost grows with the table. The iterator returned when nothing
// matches tests false, and callers check it.
Gtk::TreeModel::iterator
RouteListBase::row_of (std::shared_ptr<Stripable> const& s) const
{
	for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i) {
		std::shared_ptr<Stripable> r = (*i)[_cols.stripable_ref];
		if (r == s) {
			return i;
		}
	}
	return Gtk::TreeModel::iterator ();
}

// Null for a path that no longer leads to a row, so the cell handlers built on it can treat a
// stale path and an empty row alike.
std::shared_ptr<Stripable>
RouteListBase::stripable_at (std::string const& path) const
{
	Gtk::TreeModel::iterator i = _store->get_iter (path);
	if (!i) {
		return std::shared_ptr<Stripable> ();
	}
	return (*i)[_cols.stripable_ref];
}

void
RouteListBase::remove_strip (std::weak_ptr<Stripable> ws)
{
	std::shared_ptr<Stripable> s = ws.lock ();
	if (!s) {
		return;
	}
	Gtk::TreeModel::iterator i = row_of (s);
	if (!i) {
		return;
	}
	// Both guards are needed around the erase: losing a selected row would change the editor's
	// selection, and row_deleted would take the removal for the end of a drag and write visibility
	// and order back to the engine.
	Guard sg (_selection_guard);
	Guard rg (_removal_guard);
	_store->erase (i);
}

void
RouteListBase::queue_idle_update ()
{
	// A live connection means a pass is already waiting, and that pass will read the newest state
	// anyway, so further requests are dropped.
	if (_refresh_connection.connected ()) {
		return;
	}
	_refresh_connection = Glib::signal_idle ().connect (
	        [this] () {
		        idle_update_mute_rec_solo_etc ();
		        return false;
	        },
	        Glib::PRIORITY_DEFAULT_IDLE);
}

void
RouteListBase::idle_update_mute_rec_solo_etc ()
{
	// Disconnecting first makes queue_idle_update see no waiting pass, so a change that arrives
	// while this one runs can queue another.
	_refresh_connection.disconnect ();
	for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i) {
		std::shared_ptr<Stripable> s = (*i)[_cols.stripable_ref];
		if (!s) {
			continue;
		}
		(*i)[_cols.mute_icon] = (uint32_t) RouteUI::mute_active_state (_session, s);
		(*i)[_cols.solo_icon] = (uint32_t) RouteUI::solo_active_state (s);
		(*i)[_cols.isolate_icon] = (uint32_t) RouteUI::solo_isolate_active_state (s);
		(*i)[_cols.safe_icon] = (uint32_t) RouteUI::solo_safe_active_state (s);
		std::shared_ptr<Route> route = std::dynamic_pointer_cast<Route> (s);
		// A VCA has no active state, analyser or recording of its own: it gets fixed values and
		// skips the rest. The four icon cells above apply to it as well.
		if (!route) {
			(*i)[_cols.route_active] = true;
			(*i)[_cols.analyzer_attached] = false;
			continue;
		}
		(*i)[_cols.route_active] = route->active ();
		(*i)[_cols.analyzer_attached] = RTAManager::instance ()->attached (route);
		std::shared_ptr<Track> track = std::dynamic_pointer_cast<Track> (route);
		if (!track) {
			continue;
		}
		/* armed counts before step entry */
		const bool armed = track->rec_enable_control () && track->rec_enable_control ()->get_value () != 0.0;
		// The number picks a picture in the record column. An armed track gives 1 while the
		// session is recording and 2 otherwise; an unarmed MIDI track in step entry gives 3. An
		// armed MIDI track in step entry therefore shows 1 or 2, not 3.
		uint32_t rec = 0;
		std::shared_ptr<MidiTrack> midi = std::dynamic_pointer_cast<MidiTrack> (track);
		if (armed) {
			rec = (_session && _session->actively_recording ()) ? 1 : 2;
		} else if (midi && midi->step_editing ()) {
			rec = 3;
		}
		(*i)[_cols.record_icon] = rec;
		(*i)[_cols.name_editable] = !armed;
		(*i)[_cols.record_safe_icon] = track->rec_safe_control () && track->rec_safe_control ()->get_value () != 0.0 ? 1u : 0u;
	}
}

void
RouteListBase::handle_gui_changes (std::string const& what, void*)
{
	if (what == "rta") {
		queue_idle_update ();
	}
}

void
RouteListBase::update_input_active_display ()
{
	// Writes its cells at once instead of waiting for the idle pass, which does not touch them.
	// Rows that are not MIDI tracks keep the false they were made with.
	for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i) {
		std::shared_ptr<Stripable> s = (*i)[_cols.stripable_ref];
		if (std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (s)) {
			(*i)[_cols.midi_input_on] = mt->input_active ();
		}
	}
}

// Serves both the stripable's own property signal and that of its presentation info, so one call
// may carry a name change, a flag change or several at once.
void
RouteListBase::route_property_changed (ZELT::PropertyChange const& what, std::weak_ptr<Stripable> ws)
{
	// While rows are being made, their cells are filled from the current state, so a change
	// reported in the meantime needs no answer.
	if (_adding_guard) {
		return;
	}
	// Unrelated changes leave before the search for the row, which walks the table.
	if (!what.contains (Properties::name) && !what.contains (Properties::hidden) && !what.contains (Properties::trigger_track)) {
		return;
	}
	std::shared_ptr<Stripable> s = ws.lock ();
	if (!s) {
		return;
	}
	Gtk::TreeModel::iterator i = row_of (s);
	if (!i) {
		return;
	}
	if (what.contains (Properties::name)) {
		(*i)[_cols.label_text] = s->name ();
	}
	if (what.contains (Properties::hidden)) {
		(*i)[_cols.shown] = shown_of (*s);
	}
	if (what.contains (Properties::trigger_track)) {
		(*i)[_cols.on_cue_page] = (s->presentation_info ().flags () & PresentationInfo::TriggerTrack) && (*i)[_cols.track_row];
	}
}

void
RouteListBase::presentation_info_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (Properties::order) || what.contains (Properties::selected)) {
		sync_treeview_from_presentation_info (what);
	}
}

// Carries order and selection from the engine to the table; sync_presentation_info_from_treeview
// is its counterpart. A set _reorder_guard means the table is being rearranged by this method
// itself.
void
RouteListBase::sync_treeview_from_presentation_info (ZELT::PropertyChange const& what)
{
	if (_reorder_guard || !_session || _session->deletion_in_progress () || _store->children ().empty ()) {
		return;
	}
	bool reselect = what.contains (Properties::selected);
	if (what.contains (Properties::order)) {
		std::vector<std::pair<int, std::shared_ptr<Stripable>>> rows;
		int n = 0;
		for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i, ++n) {
			rows.push_back (std::make_pair (n, std::shared_ptr<Stripable> ((*i)[_cols.stripable_ref])));
		}
		Stripable::Sorter sorter (false);
		std::stable_sort (rows.begin (), rows.end (), [&sorter] (std::pair<int, std::shared_ptr<Stripable>> const& a,
		                                                       std::pair<int, std::shared_ptr<Stripable>> const& b) {
			// The sorter needs two real stripables, so empty rows are dealt with here and go last.
			// Two empty rows compare as equal, which the sort requires of a valid ordering.
			if (!a.second || !b.second) {
				return (bool) a.second && !b.second;
			}
			return sorter (a.second, b.second);
		});
		// reorder () wants, for each new place, the old place of the row that goes there. Rows C,
		// A, B at places 0, 1, 2 sort to A, B, C and give 1, 2, 0.
		std::vector<int> order;
		bool changed = false;
		for (size_t k = 0; k < rows.size (); ++k) {
			order.push_back (rows[k].first);
			changed = changed || rows[k].first != (int) k;
		}
		// A table already in order is left attached and untouched. When rows do move, the reorder
		// guard stops the reordered handler from writing the order straight back, and the lost
		// view selection has to be made again.
		if (changed) {
			Guard og (_reorder_guard);
			Guard sg (_selection_guard);
			_view.set_model (Glib::RefPtr<Gtk::TreeModel> ());
			_store->reorder (order);
			_view.set_model (_store);
			reselect = true;
		}
	}
	if (reselect) {
		Guard sg (_selection_guard);
		select_rows_of_selected_stripables ();
	}
}

// Makes the table the authority: each row's shown cell and its place become the engine's hidden
// flag and order. It writes all rows and not just the changed one, so the cells must be up to date
// before it is called.
void
RouteListBase::sync_presentation_info_from_treeview ()
{
	if (_reorder_guard || !_session || _session->deletion_in_progress () || _store->children ().empty ()) {
		return;
	}
	// Held back until the last row is written; otherwise a change announced midway could sort the
	// table by a mixture of old and new numbers. The early returns are all above this line, and
	// any exit added below it must release the signal too.
	PresentationInfo::suspend_change_signal ();
	PresentationInfo::order_t order = 0;
	for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i) {
		std::shared_ptr<Stripable> s = (*i)[_cols.stripable_ref];
		if (!s) {
			continue;
		}
		const bool hidden = !(*i)[_cols.shown];
		if (is_praxel_bus (*s)) {
			s->presentation_info ().set_praxel_editor_hidden (hidden);
		} else {
			s->presentation_info ().set_hidden (hidden);
		}
		// Only rows with a stripable use up a number, so a row A, an empty row and a row B give A
		// order 0 and B order 1.
		s->set_presentation_order (order++);
	}
	PresentationInfo::unsuspend_change_signal ();
}

void
RouteListBase::row_deleted (Gtk::TreeModel::Path const&)
{
	// The removal guard marks rows taken away by this class, which are no drag and must not
	// renumber anything.
	if (!_session || _session->deletion_in_progress () || _removal_guard) {
		return;
	}
	/* a row dragged to a new place ends with its old row deleted */
	sync_presentation_info_from_treeview ();
}

void
RouteListBase::reordered (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&, int*)
{
	// Also called for the reorder made by sync_treeview_from_presentation_info, where
	// _reorder_guard turns it into nothing.
	sync_presentation_info_from_treeview ();
}

/* ---- the cells */

void
RouteListBase::toggle_control (std::string const& path, std::shared_ptr<AutomationControl> (*get) (Stripable const&))
{
	// Any value other than 0 counts as on, so 0.0 becomes 1.0 and everything else becomes 0.0. The
	// icon is not written here: the control's Changed signal queues the refresh.
	std::shared_ptr<Stripable> s = stripable_at (path);
	if (!s) {
		return;
	}
	std::shared_ptr<AutomationControl> c = get (*s);
	if (!c) {
		return;
	}
	c->set_value (c->get_value () == 0.0 ? 1.0 : 0.0, ZELT::Controllable::GroupControlDisposition (2));
}

void
RouteListBase::on_tv_rec_enable_changed (std::string const& path)
{
	toggle_control (path, [] (Stripable const& s) -> std::shared_ptr<AutomationControl> { return s.rec_enable_control (); });
}

void
RouteListBase::on_tv_rec_safe_toggled (std::string const& path)
{
	toggle_control (path, [] (Stripable const& s) -> std::shared_ptr<AutomationControl> { return s.rec_safe_control (); });
}

void
RouteListBase::on_tv_mute_enable_toggled (std::string const& path)
{
	toggle_control (path, [] (Stripable const& s) -> std::shared_ptr<AutomationControl> { return s.mute_control (); });
}

void
RouteListBase::on_tv_solo_enable_toggled (std::string const& path)
{
	toggle_control (path, [] (Stripable const& s) -> std::shared_ptr<AutomationControl> { return s.solo_control (); });
}

void
RouteListBase::on_tv_solo_isolate_toggled (std::string const& path)
{
	toggle_control (path, [] (Stripable const& s) -> std::shared_ptr<AutomationControl> { return s.solo_isolate_control (); });
}

void
RouteListBase::on_tv_solo_safe_toggled (std::string const& path)
{
	toggle_control (path, [] (Stripable const& s) -> std::shared_ptr<AutomationControl> { return s.solo_safe_control (); });
}

void
RouteListBase::on_tv_input_active_changed (std::string const& path)
{
	if (std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (stripable_at (path))) {
		mt->set_input_active (!mt->input_active ());
	}
}

void
RouteListBase::on_tv_visible_changed (std::string const& path)
{
	// set_all_audio_midi_visibility writes the shown cells itself and holds the bulk guard
	// meanwhile, so a single-row change is ignored during that time.
	if (!_session || _session->deletion_in_progress () || _bulk_visibility_guard) {
		return;
	}
	Gtk::TreeModel::iterator i = _store->get_iter (path);
	if (!i) {
		return;
	}
	std::shared_ptr<Stripable> s = (*i)[_cols.stripable_ref];
	if (!s) {
		return;
	}
	RedisplaySuspension rs;
	/* the click turns the cell round */
	const bool hidden = (*i)[_cols.shown];
	// The old shown value serves as the new hidden value: a shown row has true, so it becomes
	// hidden, and a hidden row has false, so it is shown. The cell itself follows through
	// route_property_changed.
	if (is_praxel_bus (*s)) {
		if (s->presentation_info ().praxel_editor_hidden () != hidden) {
			s->presentation_info ().set_praxel_editor_hidden (hidden);
		}
		return;
	}
	if (s->presentation_info ().hidden () != hidden) {
		s->presentation_info ().set_hidden (hidden);
	}
	std::shared_ptr<Route> route = std::dynamic_pointer_cast<Route> (s);
	RouteGroup* g = route ? route->route_group () : 0;
	// Hiding or showing one member of an active group that is itself hidden does the same to all
	// its routes. Other groups leave their members alone.
	if (g && g->is_active () && g->is_hidden ()) {
		for (std::shared_ptr<Route> const& r : *g->route_list ()) {
			r->presentation_info ().set_hidden (hidden);
		}
	}
}

void
RouteListBase::on_tv_trigger_changed (std::string const& path)
{
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	Gtk::TreeModel::iterator i = _store->get_iter (path);
	if (!i) {
		return;
	}
	std::shared_ptr<Stripable> s = (*i)[_cols.stripable_ref];
	if (s) {
		// The cell still holds the old state and is negated for the engine; it is rewritten when
		// the trigger_track property change comes back.
		s->presentation_info ().set_trigger_track (!(*i)[_cols.on_cue_page]);
	}
}

void
RouteListBase::on_tv_active_changed (std::string const& path)
{
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	Gtk::TreeModel::iterator i = _store->get_iter (path);
	if (!i) {
		return;
	}
	// A VCA is not a route, so a click on its active cell does nothing.
	if (std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (std::shared_ptr<Stripable> ((*i)[_cols.stripable_ref]))) {
		r->set_active (!(*i)[_cols.route_active], this);
	}
}

void
RouteListBase::on_tv_rta_enable_toggled (std::string const& path)
{
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (stripable_at (path));
	if (!r) {
		return;
	}
	if (RTAManager::instance ()->attached (r)) {
		RTAManager::instance ()->remove (r);
	} else {
		RTAManager::instance ()->attach (r);
		/* the analyser's window shows what was attached */
		if (VELMOR_UI::theVelmorUI) {
			VELMOR_UI::theVelmorUI->show_realtime_analyzer ();
		}
	}
}

/* ---- selection and the pointer */

void
RouteListBase::selection_changed ()
{
	// Changes made by the table itself, or by a click on a toggle cell, must not reach the
	// editor's selection.
	if (_selection_guard || _toggle_click_guard) {
		return;
	}
	Editor* e = editor ();
	if (!e) {
		return;
	}
	// Collected in table order, so the first entry is the topmost selected row that has a view in
	// the editor, and that is the one scrolled to. A selected row without such a view is left out,
	// and if none remains the editor's track selection is cleared.
	TrackViewList selected;
	for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i) {
		if (!_view.get_selection ()->is_selected (i)) {
			continue;
		}
		std::shared_ptr<Stripable> s = (*i)[_cols.stripable_ref];
		if (TimeAxisView* tv = dynamic_cast<TimeAxisView*> (e->axis_view_by_stripable (s))) {
			selected.push_back (tv);
		}
	}
	// Begin and commit enclose the change as one reversible selection step, so nothing between
	// them may return early.
	e->begin_reversible_selection_op (_("Select Track from Route List"));
	if (!selected.empty ()) {
		e->get_selection ().set (selected);
		e->ensure_time_axis_view_is_visible (*selected.front (), true);
	} else {
		e->get_selection ().clear_tracks (true);
	}
	e->commit_reversible_selection_op ();
}

bool
RouteListBase::button_press (GdkEventButton* ev)
{
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		if (!_list_menu) {
			build_menu ();
		}
		_list_menu->popup (ev->button, ev->time);
		return true;
	}
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col = 0;
	int cx, cy;
	if (!_view.get_path_at_pos ((int) ev->x, (int) ev->y, path, col, cx, cy)) {
		// A click below the last row clears the selection and stops there, since there is no path
		// to work with.
		_view.get_selection ()->unselect_all ();
		_view.grab_focus ();
		return true;
	}
	if (col && _toggle_columns.count (col)) {
		// Stays set until button_release, covering the time in which GTK asks select_function
		// about this click.
		_toggle_click_guard = true;
	}
	// A click with the primary modifier also scrolls the editor to the track. The event still goes
	// on, so GTK handles the click as usual.
	if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
		Editor* e = editor ();
		Gtk::TreeModel::iterator i = _store->get_iter (path);
		if (e && i) {
			if (TimeAxisView* tv = dynamic_cast<TimeAxisView*> (e->axis_view_by_stripable ((*i)[_cols.stripable_ref]))) {
				e->ensure_time_axis_view_is_visible (*tv, true);
			}
		}
	}
	return false;
}

bool
RouteListBase::button_release (GdkEventButton*)
{
	_toggle_click_guard = false;
	return false;
}

// Adds at most one route: that of the first selected row or, with nothing selected, of the row
// under the pointer. If the first selected row is a VCA the result is false, without trying the
// pointer or the other selected rows.
bool
RouteListBase::get_relevant_routes (std::shared_ptr<RouteList> rl)
{
	std::vector<Gtk::TreeModel::Path> selected = _view.get_selection ()->get_selected_rows ();
	Gtk::TreeModel::iterator i;
	if (!selected.empty ()) {
		i = _store->get_iter (selected.front ());
	} else {
		int x, y;
		_view.get_pointer (x, y);
		int bx, by;
		// get_pointer counts from the widget's corner, headers included, while get_path_at_pos
		// expects coordinates of the area that holds the rows. Unconverted, the header's height
		// would push the hit to a lower row.
		_view.convert_widget_to_bin_window_coords (x, y, bx, by);
		Gtk::TreeModel::Path path;
		Gtk::TreeViewColumn* col;
		int cx, cy;
		if (_view.get_path_at_pos (bx, by, path, col, cx, cy)) {
			i = _store->get_iter (path);
		}
	}
	if (i) {
		if (std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (std::shared_ptr<Stripable> ((*i)[_cols.stripable_ref]))) {
			rl->push_back (r);
		}
	}
	return !rl->empty ();
}

std::shared_ptr<AutomationControlList>
RouteListBase::collect_route_controls (std::shared_ptr<RouteList> rl, std::shared_ptr<AutomationControl> (*get) (Route const&))
{
	std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
	for (std::shared_ptr<Route> const& r : *rl) {
		// Routes without the control are left out, so the result can be shorter than the route
		// list, or empty.
		if (std::shared_ptr<AutomationControl> c = get (*r)) {
			cl->push_back (c);
		}
	}
	return cl;
}

bool
RouteListBase::key_press (GdkEventKey* ev)
{
	std::shared_ptr<RouteList> rl (new RouteList);
	switch (ev->keyval) {
	case GDK_m:
		if (_session && get_relevant_routes (rl)) {
			std::shared_ptr<AutomationControlList> cl =
			        collect_route_controls (rl, [] (Route const& r) -> std::shared_ptr<AutomationControl> { return r.mute_control (); });
			// The first route decides for the whole list: if it is muted, everything goes to 0.0,
			// otherwise to 1.0. Solo below works alike but asks self_soloed (), so a route soloed
			// only through others is switched on.
			const bool muted = rl->front ()->mute_control () && rl->front ()->mute_control ()->muted ();
			_session->set_controls (cl, muted ? 0.0 : 1.0, ZELT::Controllable::GroupControlDisposition (1));
		}
		return true;
	case GDK_s:
		if (_session && get_relevant_routes (rl)) {
			std::shared_ptr<AutomationControlList> cl =
			        collect_route_controls (rl, [] (Route const& r) -> std::shared_ptr<AutomationControl> { return r.solo_control (); });
			const bool soloed = rl->front ()->solo_control () && rl->front ()->solo_control ()->self_soloed ();
			_session->set_controls (cl, soloed ? 0.0 : 1.0, ZELT::Controllable::GroupControlDisposition (1));
		}
		return true;
	case GDK_r:
		if (_session && get_relevant_routes (rl)) {
			std::shared_ptr<Track> first;
			for (std::shared_ptr<Route> const& r : *rl) {
				if ((first = std::dynamic_pointer_cast<Track> (r))) {
					break;
				}
			}
			// The new state is the opposite of the first track's. Without a track, as for a bus,
			// nothing is armed.
			if (first && first->rec_enable_control ()) {
				std::shared_ptr<AutomationControlList> cl =
				        collect_route_controls (rl, [] (Route const& r) -> std::shared_ptr<AutomationControl> { return r.rec_enable_control (); });
				_session->set_controls (cl, first->rec_enable_control ()->get_value () == 0.0 ? 1.0 : 0.0,
				                        ZELT::Controllable::GroupControlDisposition (1));
			}
		}
		/* the key goes on to the next handler */
		return false;
	case GDK_Tab:
	// Shift with Tab can arrive as this key value of its own, so both are accepted and the
	// modifier state decides the direction.
	case GDK_ISO_Left_Tab:
		if (_name_entry) {
			// The edit is finished before the selection moves, so the text goes to the row it was
			// typed for.
			_name_entry->editing_done ();
			_name_entry = 0;
		}
		if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::TertiaryModifier)) {
			Zedor2ezu::treeview_select_previous (&_view, _store, _view.get_column (0));
		} else {
			Zedor2ezu::treeview_select_next (&_view, _store, _view.get_column (0));
		}
		return true;
	default:
		return false;
	}
}

bool
RouteListBase::focus_in (GdkEventFocus*)
{
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (_scroll_box.get_toplevel ());
	// Remembered so that focus_out or leave_notify can hand the focus back. Whichever comes first
	// clears the pointer, and the other then does nothing.
	_focus_before_entry = win ? win->get_focus () : 0;
	_name_entry = 0;
	return true;
}

bool
RouteListBase::focus_out (GdkEventFocus*)
{
	if (_focus_before_entry) {
		_focus_before_entry->grab_focus ();
		_focus_before_entry = 0;
	}
	return false;
}

bool
RouteListBase::enter_notify (GdkEventCrossing*)
{
	// Taking the focus now would pull it out of the name entry in the middle of an edit.
	if (_name_entry) {
		return true;
	}
	Zedor2ezu::Keyboard::magic_widget_grab_focus ();
	return false;
}

bool
RouteListBase::leave_notify (GdkEventCrossing*)
{
	if (_focus_before_entry) {
		_focus_before_entry->grab_focus ();
		_focus_before_entry = 0;
	}
	Zedor2ezu::Keyboard::magic_widget_drop_focus ();
	return false;
}

/* ---- the menu */

void
RouteListBase::build_menu ()
{
	// Made on the first request by button_press and then reused; the list owns it and deletes it
	// in its destructor. The entries are managed and go with the menu.
	_list_menu = new Gtk::Menu;
	_list_menu->set_name ("VelmorContextMenu");
	struct Item {
		const char* label;
		std::function<void ()> run;
	};
	const Item items[] = {
		{ N_("Show All"), [this] () { set_all_audio_midi_visibility (0, true); } },
		{ N_("Hide All"), [this] () { set_all_audio_midi_visibility (0, false); } },
		{ N_("Show All Audio Tracks"), [this] () { set_all_audio_midi_visibility (1, true); } },
		{ N_("Hide All Audio Tracks"), [this] () { set_all_audio_midi_visibility (1, false); } },
		{ N_("Show All Midi Tracks"), [this] () { set_all_audio_midi_visibility (3, true); } },
		{ N_("Hide All Midi Tracks"), [this] () { set_all_audio_midi_visibility (3, false); } },
		{ N_("Show All Busses"), [this] () { set_all_audio_midi_visibility (2, true); } },
		{ N_("Hide All Busses"), [this] () { set_all_audio_midi_visibility (2, false); } },
		{ N_("Only Show Tracks with Regions Under Playhead"), [this] () { show_tracks_with_regions_at_playhead (); } },
	};
	for (Item const& it : items) {
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (_(it.label)));
		mi->signal_activate ().connect (it.run);
		_list_menu->append (*mi);
	}
	_list_menu->show_all ();
}

void
RouteListBase::set_all_audio_midi_visibility (int kind, bool show)
{
	if (kind < 0 || kind > 3) {
		return;
	}
	{
		RedisplaySuspension rs;
		// Keeps on_tv_visible_changed out while the shown cells are rewritten. The cells are
		// changed first and then sent to the engine in one go by the call after the loop, inside
		// the same suspension so that the editor lays out its rows once.
		Guard bg (_bulk_visibility_guard);
		for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i) {
			std::shared_ptr<Stripable> s = (*i)[_cols.stripable_ref];
			if (!s) {
				continue;
			}
			const bool vca = (bool) std::dynamic_pointer_cast<VCA> (s);
			const bool audio = (bool) std::dynamic_pointer_cast<AudioTrack> (s);
			const bool midi = (bool) std::dynamic_pointer_cast<MidiTrack> (s);
			bool match = false;
			switch (kind) {
			case 0:
				match = true;
				break;
			case 1:
				match = audio;
				break;
			case 2:
				// A bus is whatever is neither a VCA nor an audio or MIDI track, so the master bus
				// counts as one. VCAs are reached only by kind 0.
				match = !vca && !audio && !midi;
				break;
			case 3:
				match = midi;
				break;
			}
			if (match) {
				(*i)[_cols.shown] = show;
			}
		}
		sync_presentation_info_from_treeview ();
	}
}

void
RouteListBase::show_tracks_with_regions_at_playhead ()
{
	if (!_session) {
		return;
	}
	std::shared_ptr<RouteList> const with = _session->get_routes_with_regions_at (Temporal::timepos_t (_session->transport_sample ()));
	RedisplaySuspension rs;
	for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i) {
		std::shared_ptr<Stripable> s = (*i)[_cols.stripable_ref];
		if (!s) {
			continue;
		}
		std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
		// Anything that is not a route, such as a VCA, counts as having no region here and is
		// hidden along with the routes missing from the list.
		const bool has = r && std::find (with->begin (), with->end (), r) != with->end ();
		// Only the engine is changed; the shown cells follow through each row's hidden property
		// change.
		s->presentation_info ().set_hidden (!has);
	}
}

/* ---- renaming */

void
RouteListBase::name_edit_started (Gtk::CellEditable* ce, std::string const& path)
{
	// A non-null entry marks an edit in progress: enter_notify then leaves the focus alone, and
	// Tab knows there is something to finish.
	_name_entry = ce;
	if (Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (ce)) {
		e->set_name ("RouteNameEditorEntry");
		if (std::shared_ptr<Stripable> s = stripable_at (path)) {
			// Editing starts from the engine's name and not from the cell's text.
			e->set_text (s->name ());
		}
	}
}

void
RouteListBase::name_edit (std::string const& path, std::string const& new_text)
{
	_name_entry = 0;
	std::shared_ptr<Stripable> s = stripable_at (path);
	// An unchanged name ends here, so closing the entry without typing neither runs the name check
	// nor sets anything.
	if (s && s->name () != new_text) {
		/* a route's name names its ports too: one that cannot is refused, saying why */
		std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
		Gtk::Window* const top = dynamic_cast<Gtk::Window*> (_view.get_toplevel ());
		if (r && !accept_io_name (new_text, std::dynamic_pointer_cast<Track> (r) ? _("track") : _("bus"), r->name (), top)) {
			return;
		}
		// The label is not written here; it follows from the name property change. A VCA reaches
		// this line without the port name check, which applies to routes only.
		s->set_name (new_text);
	}
}

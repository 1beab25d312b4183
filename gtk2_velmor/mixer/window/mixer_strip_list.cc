/*
 * Keeps the sidebar's rows and the engine's strip order and hidden flags in step, in both
 * directions. sync_from_presentation_info and stripable_property_changed bring engine state into
 * the rows; sync_presentation_info, set_strip_shown and set_all_audio_midi_visibility write the
 * user's choices back. These paths end in Mixer_UI::redisplay_track_list when strips have to be
 * packed again, while append, clear and forget change the rows alone. A deleted row counts as the
 * end of a user's drag unless _ignore_reorder is set, so code here that deletes rows has to raise
 * that flag first.
 */
#include "mixer/window/mixer_strip_list.h"

#include <algorithm>

#include <gtkmm/cellrenderertoggle.h>

#include "zelt/transmitter.h"
#include "zelt/unwinder.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/stripable.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "text/i18n.h"
#include "mixer/window/mixer_ui.h"

using namespace VELMOR;

MixerStripList::MixerStripList (Mixer_UI& m)
	: _mixer (m)
{
	_model = Gtk::ListStore::create (_columns);
	_view.set_model (_model);
	Gtk::CellRendererToggle* show = Gtk::manage (new Gtk::CellRendererToggle);
	show->property_activatable () = true;
	show->signal_toggled ().connect (sigc::mem_fun (*this, &MixerStripList::visibility_toggled));
	// append_column returns the new number of columns, so the first one gives 1 and its index is
	// 0. The attribute ties the tick to the model: a click only emits toggled, and the box changes
	// once visibility_toggled has had the row rewritten.
	int const c = _view.append_column (_("Show"), *show) - 1;
	_view.get_column (c)->add_attribute (show->property_active (), _columns.shown);
	_view.append_column (_("Strips"), _columns.label);
	_view.set_reorderable (true);
	_view.set_headers_visible (true);
	_view.set_name ("MixerTrackDisplayList");
	/* a drag in the list reorders it: the engine takes the new order */
	_model->signal_row_deleted ().connect ([this] (Gtk::TreeModel::Path const&) {
		// GTK carries out a drag inside a list store by inserting a copy of the row and then
		// deleting the source, so the deletion is the moment when the new order is complete.
		if (!_ignore_reorder) {
			sync_presentation_info ();
		}
	});
	/* a context click: show or hide many; a click on a shown row: its strip
	 * scrolled into view */
	_view.signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStripList::button_press), false);
	_scroller.add (_view);
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
}

std::vector<MixerStripList::Row>
MixerStripList::rows () const
{
	// A copy, so a caller can walk it while the model changes; its shared pointers keep the
	// stripables alive as long as it exists.
	std::vector<Row> v;
	for (Gtk::TreeModel::Row row : _model->children ()) {
		v.push_back (Row { row[_columns.stripable], row[_columns.shown] });
	}
	return v;
}

void
MixerStripList::append (std::shared_ptr<Stripable> const& s)
{
	Gtk::TreeModel::Row row = *_model->append ();
	ZELT::Unwinder<bool> quiet (_ignore_reorder, true);
	row[_columns.label] = s->name ();
	row[_columns.shown] = !s->presentation_info ().hidden ();
	row[_columns.stripable] = s;
}

void
MixerStripList::clear ()
{
	// Rows are deleted one at a time and each deletion signals: without the flag the first one
	// would renumber the strips still listed.
	ZELT::Unwinder<bool> quiet (_ignore_reorder, true);
	_model->clear ();
}

void
MixerStripList::forget (Stripable const* raw)
{
	ZELT::Unwinder<bool> quiet (_ignore_reorder, true);
	for (Gtk::TreeModel::iterator i = _model->children ().begin (); i != _model->children ().end (); ++i) {
		std::shared_ptr<Stripable> st = (*i)[_columns.stripable];
		// The raw pointer is compared and never dereferenced. The loop ends after the erase
		// because the iterator no longer names a row.
		if (st.get () == raw) {
			_model->erase (i);
			break;
		}
	}
}

void
MixerStripList::stripable_property_changed (std::weak_ptr<Stripable> ws, ZELT::PropertyChange const& pc)
{
	std::shared_ptr<Stripable> s = ws.lock ();
	if (!s || !(pc.contains (Properties::hidden) || pc.contains (Properties::name))) {
		return;
	}
	for (Gtk::TreeModel::Row row : _model->children ()) {
		std::shared_ptr<Stripable> st = row[_columns.stripable];
		if (st != s) {
			continue;
		}
		// A new name alone rewrites the label; only a hidden change has the strips packed again.
		if (pc.contains (Properties::name)) {
			row[_columns.label] = s->name ();
		}
		if (pc.contains (Properties::hidden)) {
			row[_columns.shown] = !s->presentation_info ().hidden ();
			_mixer.redisplay_track_list ();
		}
		return;
	}
	/* the master and the surround master never have a row; the master's
	 * strip is shown by its hidden flag all the same */
	if (s->presentation_info ().flags () & PresentationInfo::MasterOut) {
		if (pc.contains (Properties::hidden)) {
			_mixer.redisplay_track_list ();
		}
	} else if (!(s->presentation_info ().flags () & PresentationInfo::SurroundMaster)) {
		// Reached by a hidden change as well as by a rename, when a stripable other than the two
		// masters has no row.
		ZELT::error << _("track display list item for renamed strip not found!") << endmsg;
	}
}

void
MixerStripList::sync_from_presentation_info (ZELT::PropertyChange const& what)
{
	if (!_mixer.session ()) {
		return;
	}
	Gtk::TreeModel::Children rows = _model->children ();
	if (what.contains (Properties::order) && !rows.empty ()) {
		std::vector<std::pair<int, std::shared_ptr<Stripable>>> records;
		int n = 0;
		for (Gtk::TreeModel::Row row : rows) {
			// Each record pairs a row's present index with its stripable. Once sorted, the indices
			// form what ListStore::reorder takes, the old index for each new place: rows A, B, C
			// that belong in the order C, A, B give 2, 0, 1. The result 0, 1, 2 means nothing
			// moved, and the model is left alone.
			records.push_back (std::make_pair (n++, std::shared_ptr<Stripable> (row[_columns.stripable])));
		}
		Stripable::Sorter sorter (false);
		std::sort (records.begin (), records.end (), [&sorter] (auto const& a, auto const& b) { return sorter (a.second, b.second); });
		std::vector<int> order;
		bool changed = false;
		for (size_t i = 0; i < records.size (); ++i) {
			order.push_back (records[i].first);
			changed |= records[i].first != (int) i;
		}
		if (changed) {
			ZELT::Unwinder<bool> quiet (_ignore_reorder, true);
			_model->reorder (order);
		}
	}
	if (what.contains (Properties::hidden)) {
		for (Gtk::TreeModel::Row row : _model->children ()) {
			std::shared_ptr<Stripable> s = row[_columns.stripable];
			row[_columns.shown] = !s->presentation_info ().hidden ();
		}
	}
	_mixer.redisplay_track_list ();
}

void
MixerStripList::sync_presentation_info ()
{
	Session* session = _mixer.session ();
	if (_ignore_reorder || _mixer.track_reorder_ignored () || !session || session->deletion_in_progress ()) {
		return;
	}
	Gtk::TreeModel::Children rows = _model->children ();
	if (rows.empty ()) {
		return;
	}
	std::shared_ptr<Route> master = session->master_out ();
	// Without a master the value is -1, which a count running up from 0 does not meet, so no
	// number is skipped.
	PresentationInfo::order_t const master_order = master ? master->presentation_info ().order () : PresentationInfo::order_t (-1);
	// Held back until each row has its number: midway, two strips can share the same order.
	PresentationInfo::suspend_change_signal ();
	PresentationInfo::order_t order = 0;
	for (Gtk::TreeModel::Row row : rows) {
		std::shared_ptr<Stripable> s = row[_columns.stripable];
		if (!s) {
			continue;
		}
		bool const shown = row[_columns.shown];
		s->presentation_info ().set_hidden (!shown);
		// The master has no row, so its number is left free. With the master at 2, four rows get
		// 0, 1, 3 and 4.
		if (order == master_order) {
			++order;
		}
		s->set_presentation_order (order);
		++order;
	}
	PresentationInfo::unsuspend_change_signal ();
	_mixer.redisplay_track_list ();
}

void
MixerStripList::visibility_toggled (Glib::ustring const& path)
{
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	std::shared_ptr<Stripable> s = (*i)[_columns.stripable];
	// The model still holds the state from before the click, so its opposite is what the user
	// asked for.
	set_strip_shown (s, !(*i)[_columns.shown]);
}

void
MixerStripList::set_strip_shown (std::shared_ptr<Stripable> s, bool yn)
{
	Session* session = _mixer.session ();
	if (!s || (session && session->deletion_in_progress ())) {
		return;
	}
	// A stripable without a row, such as the master, matches nothing here, yet its hidden flag is
	// still set below and the strips are packed again.
	for (Gtk::TreeModel::Row row : _model->children ()) {
		std::shared_ptr<Stripable> st = row[_columns.stripable];
		if (st == s) {
			row[_columns.shown] = yn;
		}
	}
	s->presentation_info ().set_hidden (!yn);
	_mixer.redisplay_track_list ();
}

void
MixerStripList::set_all_audio_midi_visibility (int kind, bool yn)
{
	if (!_mixer.session ()) {
		return;
	}
	for (Gtk::TreeModel::Row row : _model->children ()) {
		std::shared_ptr<Stripable> st = row[_columns.stripable];
		std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (st);
		/* VCA rows, and the master, monitor and surround master, keep theirs */
		if (!r || r->is_master () || r->is_monitor () || r->is_surround_master ()) {
			continue;
		}
		bool const audio = (bool) std::dynamic_pointer_cast<AudioTrack> (r);
		bool const midi = (bool) std::dynamic_pointer_cast<MidiTrack> (r);
		bool take = false;
		// 0 takes every route left by the test above, 1 audio tracks, 2 routes that are neither
		// audio nor MIDI tracks (the busses), 3 MIDI tracks. Another value changes no row.
		switch (kind) {
		case 0: take = true; break;
		case 1: take = audio; break;
		case 2: take = !audio && !midi; break;
		case 3: take = midi; break;
		default: break;
		}
		if (take) {
			row[_columns.shown] = yn;
			r->presentation_info ().set_hidden (!yn);
		}
	}
	_mixer.redisplay_track_list ();
}

Gtk::Menu*
MixerStripList::build_menu ()
{
	if (_menu) {
		return _menu.get ();
	}
	using namespace Gtk::Menu_Helpers;
	_menu.reset (new Gtk::Menu);
	_menu->set_name ("VelmorContextMenu");
	MenuList& items = _menu->items ();
	struct Item {
		char const* label;
		int kind;
		bool yn;
	} const list[] = {
		{ _("Show All"), 0, true },
		{ _("Hide All"), 0, false },
		{ _("Show All Audio Tracks"), 1, true },
		{ _("Hide All Audio Tracks"), 1, false },
		{ _("Show All Midi Tracks"), 3, true },
		{ _("Hide All Midi Tracks"), 3, false },
		{ _("Show All Busses"), 2, true },
		{ _("Hide All Busses"), 2, false },
	};
	for (Item const& i : list) {
		// Copied out because the handlers outlive this call, while the list they are read from is
		// local to it. The menu is built once and reused on later clicks.
		int const kind = i.kind;
		bool const yn = i.yn;
		items.push_back (MenuElem (i.label, [this, kind, yn] () { set_all_audio_midi_visibility (kind, yn); }));
	}
	return _menu.get ();
}

// Connected to run before the tree view's own handler. True for a context click keeps the press
// from the view; false otherwise lets it go on to select, toggle or start a drag.
bool
MixerStripList::button_press (GdkEventButton* ev)
{
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		build_menu ()->popup (ev->button, ev->time);
		return true;
	}
	if (ev->type == GDK_BUTTON_PRESS && ev->button == 1) {
		Gtk::TreeModel::Path path;
		Gtk::TreeViewColumn* column = nullptr;
		int cx, cy;
		if (_view.get_path_at_pos ((int) ev->x, (int) ev->y, path, column, cx, cy)) {
			Gtk::TreeModel::iterator i = _model->get_iter (path);
			if (i && (*i)[_columns.shown]) {
				std::shared_ptr<Stripable> st = (*i)[_columns.stripable];
				_mixer.move_stripable_into_view (st);
			}
		}
	}
	return false;
}

void
MixerStripList::move_row (int from, int to)
{
	Gtk::TreeModel::Children rows = _model->children ();
	int const n = rows.size ();
	if (from < 0 || to < 0 || from >= n || to >= n || from == to) {
		return;
	}
	// The list holds the old index for each new place, and `to` is the row's final index. With
	// four rows, from 0 to 2: 0, 1, 2, 3 becomes 1, 2, 3 and then 1, 2, 0, 3.
	std::vector<int> order (n);
	for (int i = 0; i < n; ++i) {
		order[i] = i;
	}
	order.erase (order.begin () + from);
	order.insert (order.begin () + to, from);
	{
		ZELT::Unwinder<bool> quiet (_ignore_reorder, true);
		_model->reorder (order);
	}
	// Called after the quiet scope has closed: with _ignore_reorder still set it would return
	// without writing the order.
	sync_presentation_info ();
}

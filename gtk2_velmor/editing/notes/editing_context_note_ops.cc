/* The editing context's operations on the notes of several MIDI views at
 * once (transpose, legatize, remove overlap, transform, strum), each run
 * through one of the engine's MIDI operators as a single undo step, the
 * note properties dialog, and the context menu of a note that offers them. */

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_operator.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/item.h"

#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"

#include "editing/context/editing_context.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/note_drag.h"
#include "editing/drags/note_resize_drag.h"
#include "editing/notes/midi_view.h"
#include "editing/notes/note_base.h"
#include "editing/context/region_selection.h"
#include "editing/regions/region_view.h"
#include "editing/context/selection.h"

#include "editing/dialogs/edit_note_dialog.h"
#include "editing/dialogs/transform_dialog.h"
#include "editing/dialogs/transpose_dialog.h"

Gtk::Window*
EditingContext::current_toplevel () const
{
	if (VelmorCanvas::GtkCanvas* c = get_canvas ()) {
		if (Gtk::Window* w = dynamic_cast<Gtk::Window*> (c->get_toplevel ())) {
			return w;
		}
	}
	return VELMOR_UI::theVelmorUI ? &VELMOR_UI::theVelmorUI->main_window_ref () : nullptr;
}

void
EditingContext::transpose_regions (std::vector<MidiView*> const& views)
{
	if (views.empty ()) {
		return;
	}
	Gtk::Window* parent = current_toplevel ();
	if (!parent) {
		return;
	}
	TransposeDialog d (*parent);
	const int r = d.run ();
	d.hide ();
	if (r != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	VELMOR::Transpose op (d.semitones ());
	apply_midi_note_edit_op (op, views);
}

void
EditingContext::legatize_regions (std::vector<MidiView*> const& views, bool shrink_only)
{
	if (views.empty ()) {
		return;
	}
	VELMOR::Legatize op (shrink_only);
	apply_midi_note_edit_op (op, views);
}

void
EditingContext::transform_regions (std::vector<MidiView*> const& views)
{
	if (views.empty ()) {
		return;
	}
	Gtk::Window* parent = current_toplevel ();
	if (!parent) {
		return;
	}
	TransformDialog d (*parent);
	d.present ();
	const int r = d.run ();
	d.hide ();
	if (r != Gtk::RESPONSE_OK) {
		return;
	}
	VELMOR::Transform op (d.get ());
	apply_midi_note_edit_op (op, views);
}

void
EditingContext::strum_notes (std::vector<MidiView*> const& views, bool forward)
{
	if (views.empty ()) {
		return;
	}
	VELMOR::Strum op (forward, false);
	apply_midi_note_edit_op (op, views);
}

void
EditingContext::edit_notes (MidiView* v)
{
	if (!v || v->selection ().empty ()) {
		return;
	}
	/* a copy: the view's selection changes while the dialog is open */
	const std::set<NoteBase*> notes (v->selection ().begin (), v->selection ().end ());
	EditNoteDialog* d = new EditNoteDialog (current_toplevel (), v, notes);
	d->show_all ();
	d->signal_response ().connect (sigc::bind (sigc::mem_fun (*this, &EditingContext::note_edit_done), d));
}

void
EditingContext::note_edit_done (int response, EditNoteDialog* d)
{
	d->done (response);
	/* not from inside its own response handler */
	d->hide ();
	Glib::signal_idle ().connect_once ([d] () { delete d; });
}

void
EditingContext::transpose_region ()
{
	if (!_session) {
		return;
	}
	/* a copy: the dialog's main loop may change the selection */
	const RegionSelection rs (get_selection ().regions);
	transpose_regions (midiviews_from_region_selection (rs));
}

void
EditingContext::legatize_region (bool shrink_only)
{
	if (!_session) {
		return;
	}
	const RegionSelection rs (get_selection ().regions);
	legatize_regions (midiviews_from_region_selection (rs), shrink_only);
}

void
EditingContext::transform_region ()
{
	if (!_session) {
		return;
	}
	const RegionSelection rs (get_selection ().regions);
	transform_regions (midiviews_from_region_selection (rs));
}

std::vector<MidiView*>
EditingContext::midiviews_from_region_selection (RegionSelection const& rs) const
{
	std::vector<MidiView*> views;
	for (RegionView* rv : rs) {
		if (MidiView* mv = dynamic_cast<MidiView*> (rv)) {
			views.push_back (mv);
		}
	}
	return views;
}

std::vector<MidiView*>
EditingContext::filter_to_unique_midi_region_views (std::vector<MidiView*> const& views) const
{
	/* one view per (first MIDI source, start offset in it): regions that
	 * share their notes are changed once */
	typedef std::pair<VELMOR::MidiSource const*, Temporal::timepos_t> Key;
	struct Less {
		bool operator() (Key const& a, Key const& b) const
		{
			if (a.first != b.first) {
				return a.first < b.first;
			}
			return a.second < b.second;
		}
	};
	std::set<Key, Less> seen;
	std::vector<MidiView*> unique;
	for (MidiView* v : views) {
		std::shared_ptr<VELMOR::MidiRegion> r = v ? v->midi_region () : nullptr;
		if (!r) {
			continue;
		}
		std::shared_ptr<VELMOR::MidiSource> src = r->midi_source (0);
		if (seen.insert (Key (src.get (), r->start ())).second) {
			unique.push_back (v);
		}
	}
	return unique;
}

std::vector<MidiView*>
EditingContext::filter_to_unique_midi_region_views (RegionSelection const& rs) const
{
	return filter_to_unique_midi_region_views (midiviews_from_region_selection (rs));
}

namespace {

/* runs the command of each view as one undo step named after the operator,
 * in the history of the editor (a clip editor keeps its own) */
template <typename MakeCommand>
void
apply_to_views (ZELT::HistoryOwner* s, VELMOR::MidiOperator& op, std::vector<MidiView*> const& unique, MakeCommand make)
{
	bool open = false;
	for (MidiView* v : unique) {
		ZELT::Command* c = make (*v);
		if (!c) {
			continue;
		}
		if (!s) {
			(*c) ();
			delete c;
			continue;
		}
		if (!open) {
			s->begin_reversible_command (op.name ());
			open = true;
		}
		(*c) ();
		s->add_command (c);
	}
	if (open) {
		s->commit_reversible_command ();
		if (VELMOR::Session* session = dynamic_cast<VELMOR::Session*> (s)) {
			session->set_dirty ();
		}
	}
}

} // namespace

void
EditingContext::apply_midi_note_edit_op (VELMOR::MidiOperator& op, std::vector<MidiView*> const& views)
{
	if (views.empty ()) {
		return;
	}
	apply_to_views (_session ? history () : nullptr, op, filter_to_unique_midi_region_views (views),
	                [this, &op] (MidiView& v) { return apply_midi_note_edit_op_to_region (op, v); });
}

void
EditingContext::apply_midi_note_edit_op (VELMOR::MidiOperator& op, RegionSelection const& rs)
{
	apply_midi_note_edit_op (op, midiviews_from_region_selection (rs));
}

void
EditingContext::apply_midi_note_edit_op_no_selection (VELMOR::MidiOperator& op, std::vector<MidiView*> const& views)
{
	if (views.empty ()) {
		return;
	}
	apply_to_views (_session ? history () : nullptr, op, filter_to_unique_midi_region_views (views),
	                [this, &op] (MidiView& v) { return apply_midi_note_edit_op_to_region_no_selection (op, v); });
}

namespace {

Temporal::Beats
source_position_in_beats (VELMOR::MidiRegion const& r)
{
	return r.source_position ().beats ();
}

} // namespace

ZELT::Command*
EditingContext::apply_midi_note_edit_op_to_region (VELMOR::MidiOperator& op, MidiView& v)
{
	std::shared_ptr<VELMOR::MidiModel> model = v.model ();
	std::shared_ptr<VELMOR::MidiRegion> region = v.midi_region ();
	if (!model || !region) {
		return nullptr;
	}
	/* the selected notes, or all of them when none is selected */
	std::vector<VELMOR::MidiOperator::Notes> seqs (1);
	v.selection_as_notelist (seqs.front (), true);
	if (seqs.front ().empty ()) {
		return nullptr;
	}
	return op (model, source_position_in_beats (*region), seqs);
}

ZELT::Command*
EditingContext::apply_midi_note_edit_op_to_region_no_selection (VELMOR::MidiOperator& op, MidiView& v)
{
	std::shared_ptr<VELMOR::MidiModel> model = v.model ();
	std::shared_ptr<VELMOR::MidiRegion> region = v.midi_region ();
	if (!model || !region) {
		return nullptr;
	}
	std::vector<VELMOR::MidiOperator::Notes> seqs (1);
	v.notes_as_notelist (seqs.front ());
	/* called even with no notes: the operator decides */
	return op (model, source_position_in_beats (*region), seqs);
}

/* ---- the note menu */

void
EditingContext::popup_note_context_menu (VelmorCanvas::Item* item, GdkEvent* ev)
{
	NoteBase* note = item ? static_cast<NoteBase*> (item->get_data ("notebase")) : nullptr;
	if (!note) {
		return;
	}
	MidiView* clicked = &note->midi_view ();
	const size_t selected = clicked->selection ().size ();

	/* the selected MIDI regions, and the clicked note's view even when its
	 * region is not among them */
	std::vector<MidiView*> views = midiviews_from_region_selection (get_selection ().regions);
	if (std::find (views.begin (), views.end (), clicked) == views.end ()) {
		views.push_back (clicked);
	}

	if (!_note_menu) {
		_note_menu.reset (new Gtk::Menu);
	}
	for (Gtk::Widget* w : _note_menu->get_children ()) {
		delete w; /* leaves the menu */
	}
	auto add = [this] (std::string const& label, std::function<void ()> const& f, bool sensitive = true) {
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (label));
		mi->signal_activate ().connect (f);
		mi->set_sensitive (sensitive);
		_note_menu->append (*mi);
		mi->show ();
	};
	const bool several = selected >= 2;
	if (selected > 0) {
		add (_("Delete"), [clicked] () { clicked->delete_selection (); });
	}
	add (_("Edit..."), [this, clicked] () { edit_notes (clicked); });
	add (_("Transpose..."), [this, views] () { transpose_regions (views); });
	add (_("Legatize"), [this, views] () { legatize_regions (views, false); }, several);
	add (_("Quantize..."), [this, views] () { quantize_regions (views); });
	add (_("Remove Overlap"), [this, views] () { legatize_regions (views, true); }, several);
	add (_("Transform..."), [this, views] () { transform_regions (views); });
	add (_("Strum Forward"), [this, views] () { strum_notes (views, true); }, several);
	add (_("Strum Backward"), [this, views] () { strum_notes (views, false); }, several);

	_note_menu->popup (ev ? ev->button.button : 3, ev ? ev->button.time : gtk_get_current_event_time ());
}

/* ---- events on note items */

bool
EditingContext::canvas_note_event (GdkEvent* ev, VelmorCanvas::Item* item)
{
	/* the stretch tool takes a note's ends: it resizes the note, not its
	 * region */
	const bool stretching = current_mouse_mode () == Editing::MouseTimeFX;
	if ((!internal_editing () && !stretching) || !item) {
		return false;
	}
	NoteBase* note = static_cast<NoteBase*> (item->get_data ("notebase"));
	if (!note) {
		return false;
	}
	if (stretching) {
		switch (ev->type) {
		case GDK_BUTTON_PRESS:
			if (ev->button.button != 1 || _drags->active ()) {
				return false;
			}
			/* a note too short to trim is left alone, and the region too */
			if (note->big_enough_to_trim ()) {
				_drags->set (new NoteResizeDrag (*this, item), ev);
			}
			return true;
		case GDK_MOTION_NOTIFY:
			return _drags->active () && _drags->motion_handler (ev, false);
		case GDK_BUTTON_RELEASE:
			if (!_drags->active ()) {
				return false;
			}
			_drags->end_grab (ev);
			return true;
		default:
			return false;
		}
	}
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		if (ev->button.button == 3 && !_drags->active ()) {
			/* the note's menu comes with the release, not the region's;
			 * it is about this note: unless the note is part of the
			 * selection already, it becomes the only selected note */
			if (!(ev->button.state & Zedor2ezu::Keyboard::RelevantModifierKeyMask) && !(note->selected () && !note->midi_view ().selection ().empty ())) {
				get_selection ().clear_points ();
				note->midi_view ().unique_select (note);
				/* (an internal history name) */
				begin_reversible_selection_op (X_("Button 3 Note Selection"));
				commit_reversible_selection_op ();
			}
			return true;
		}
		if (ev->button.button != 1 || _drags->active ()) {
			return false;
		}
		if (note->big_enough_to_trim () && note->mouse_near_ends ()) {
			_drags->set (new NoteResizeDrag (*this, item), ev);
		} else {
			_drags->set (new NoteDrag (*this, item), ev);
		}
		return true;
	case GDK_MOTION_NOTIFY:
		return _drags->active () && _drags->motion_handler (ev, false);
	case GDK_BUTTON_RELEASE:
		if (!_drags->active ()) {
			if (ev->button.button == 3) {
				popup_note_context_menu (item, ev);
				return true;
			}
			return false;
		}
		_drags->end_grab (ev);
		return true;
	default:
		return false;
	}
}

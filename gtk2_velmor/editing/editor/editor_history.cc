/* The editor's two histories beside the session's undo: the views a zoom
 * or reposition left (for "Toggle Zoom State"), and the selections the
 * user made (undone and redone on their own). */

#include <algorithm>
#include <iterator>

#include "zelt/xml.h"

#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "config/gui_object_state.h"

#include "editing/editor/editor.h"
#include "editing/rows/time_axis_view.h"
#include "editing/context/selection_memento.h"

/* ---- views */

Editor::VisualState
Editor::current_visual_state (bool with_gui_state) const
{
	VisualState vs;
	vs.y_position = vertical_adjustment.get_value ();
	vs.samples_per_pixel = _samples_per_pixel;
	vs.leftmost_sample = _leftmost_sample;
	vs.zoom_focus = zoom_focus ();
	// Without the GUI state a view holds only the scroll position, zoom and zoom focus. With it,
	// the rows' state is copied through an XML tree, so later changes to the live state leave the
	// stored view alone. The tree belongs to the caller, hence the delete.
	if (with_gui_state) {
		vs.gui_state.reset (new GUIObjectState);
		XMLNode& n = AxisView::gui_object_state ().get_state ();
		vs.gui_state->set_state (n);
		delete &n;
	}
	return vs;
}

void
Editor::reposition_and_zoom (samplepos_t sample, double fpp)
{
	/* the view as it is before the change */
	if (!_no_save_visual) {
		// Pushed without the GUI state, so undoing a plain zoom leaves the rows' heights and
		// visibility as they are.
		_visual_undo.push_back (current_visual_state ());
	}
	EditingContext::reposition_and_zoom (sample, fpp);
}

void
Editor::use_visual_state (VisualState const& vs)
{
	// reposition_and_zoom () below would otherwise record the view being left as a new undo step.
	// The earlier value is put back rather than false, so a caller that had already set the flag
	// keeps it set.
	const bool was = _no_save_visual;
	_no_save_visual = true;
	if (vs.gui_state) {
		/* the rows' heights and visibility first, so that the scroll
		 * position has the rows' extent to lie in */
		XMLNode& n = vs.gui_state->get_state ();
		AxisView::gui_object_state ().set_state (n);
		delete &n;
		for (TimeAxisView* tv : track_views) {
			tv->clear_property_cache ();
			tv->reset_visual_state ();
		}
		redisplay_track_views ();
	}
	vertical_adjustment.set_value (vs.y_position);
	set_zoom_focus (vs.zoom_focus);
	reposition_and_zoom (vs.leftmost_sample, (double) vs.samples_per_pixel);
	_no_save_visual = was;
}

void
Editor::undo_visual_state ()
{
	if (_visual_undo.empty ()) {
		return;
	}
	// A copy, because pop_back () destroys the element.
	const VisualState vs = _visual_undo.back ();
	_visual_undo.pop_back ();
	// Taken before the view changes, and with the GUI state only if the restored view carries one,
	// so that redo brings back as much as undo replaced.
	_visual_redo.push_back (current_visual_state ((bool) vs.gui_state));
	use_visual_state (vs);
}

void
Editor::redo_visual_state ()
{
	if (_visual_redo.empty ()) {
		return;
	}
	const VisualState vs = _visual_redo.back ();
	_visual_redo.pop_back ();
	_visual_undo.push_back (current_visual_state ((bool) vs.gui_state));
	use_visual_state (vs);
}

void
Editor::swap_visual_state ()
{
	// With one stored view A while B shows, the first call shows A and moves B to the redo list;
	// the next finds undo empty and shows B again.
	if (!_visual_undo.empty ()) {
		undo_visual_state ();
	} else {
		redo_visual_state ();
	}
}

/* ---- selections */

void
Editor::sensitize_selection_op_actions (bool undo, bool redo)
{
	if (!_editor_actions) {
		return;
	}
	if (Glib::RefPtr<Gtk::Action> a = _editor_actions->get_action ("undo-last-selection-op")) {
		a->set_sensitive (undo);
	}
	if (Glib::RefPtr<Gtk::Action> a = _editor_actions->get_action ("redo-last-selection-op")) {
		a->set_sensitive (redo);
	}
}

void
Editor::begin_selection_op_history ()
{
	_selection_op_depth = 0;
	_selection_history_position = 0;
	for (XMLNode* n : _selection_history) {
		delete n;
	}
	_selection_history.clear ();
	sensitize_selection_op_actions (false, false);
	// The present selection is the baseline that the first undo returns to. The list runs newest
	// first and owns its nodes; the position counts steps back from the front.
	_selection_history.push_front (&selection_memento->get_state ());
}

void
Editor::begin_reversible_selection_op (std::string const&)
{
	if (_session) {
		// Operations nest, and only the outermost commit records: begin, begin, commit, commit
		// adds one entry, at the second commit.
		++_selection_op_depth;
	}
}

void
Editor::commit_reversible_selection_op ()
{
	if (!_session) {
		return;
	}
	if (_selection_op_depth == 1) {
		/* a new selection after undone ones: those are gone */
		if (_selection_history_position > 0 && _selection_history_position < _selection_history.size ()) {
			// With D, C, B, A stored and position 2, B is selected; committing E drops D and C and
			// leaves E, B, A.
			for (uint32_t n = 0; n < _selection_history_position; ++n) {
				delete _selection_history.front ();
				_selection_history.pop_front ();
			}
		}
		_selection_history.push_front (&selection_memento->get_state ());
		_selection_history_position = 0;
		sensitize_selection_op_actions (true, false);
		/* a press or release that recorded its own step has nothing left
		 * for the button's catch-all step, unless it changes more later */
		_mouse_changed_selection = false;
	}
	if (_selection_op_depth > 0) {
		--_selection_op_depth;
	}
}

void
Editor::abort_reversible_selection_op ()
{
	if (_session && _selection_op_depth > 0) {
		// Closes the level without recording; the selection itself is not put back.
		--_selection_op_depth;
	}
}

void
Editor::undo_selection_op ()
{
	if (!_session) {
		return;
	}
	/* never past the oldest selection */
	if (_selection_history_position + 1 < _selection_history.size ()) {
		++_selection_history_position;
	}
	auto i = _selection_history.begin ();
	// On an empty list this stays at the end, and nothing is restored.
	std::advance (i, std::min<size_t> (_selection_history_position, _selection_history.size ()));
	if (i != _selection_history.end ()) {
		selection_memento->set_state (**i, ZELT::Stateful::current_state_version);
		sensitize_selection_op_actions (true, true);
	}
	if (_selection_history_position + 1 >= _selection_history.size ()) {
		// Overrides the call above at the oldest entry: with three entries, position 2 turns undo
		// off.
		sensitize_selection_op_actions (false, true);
	}
}

void
Editor::redo_selection_op ()
{
	if (!_session) {
		return;
	}
	if (_selection_history_position > 0) {
		// Stops at 0, the newest entry, which is then simply applied again.
		--_selection_history_position;
	}
	auto i = _selection_history.begin ();
	std::advance (i, std::min<size_t> (_selection_history_position, _selection_history.size ()));
	if (i != _selection_history.end ()) {
		selection_memento->set_state (**i, ZELT::Stateful::current_state_version);
		sensitize_selection_op_actions (true, true);
	}
	if (_selection_history_position == 0) {
		sensitize_selection_op_actions (true, false);
	}
}

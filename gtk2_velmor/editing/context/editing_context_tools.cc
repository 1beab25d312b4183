/* What every timeline editor shares besides time and zoom: the mouse-button
 * bindings ("editor-mouse"), the commands on automation points and lines
 * (select the two points around a click on a line, type a point's value,
 * remove a point, put the selected points back at their defaults) and the note tools' buttons (sounding selected notes, the
 * note mode, the visible MIDI channel). */

#include <algorithm>
#include <cmath>

#include "velmor/control/automation_list.h"
#include "velmor/session/session.h"

#include "zelt/memento_command.h"
#include "zelt/string_convert.h"
#include "zelt/xml.h"

#include "canvas/container.h"
#include "canvas/item.h"
#include "widgets/misc_widgets.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/automation/control_point_dialog.h"
#include "editing/context/editing_context.h"
#include "editing/context/selection.h"

// One set of bindings shared by the editors, null until the first setup_tools.
Zedor2ezu::Bindings* EditingContext::button_bindings = nullptr;
ZELT::Signal<void ()> EditingContext::DropDownKeys;

void
EditingContext::setup_tools ()
{
	// Only the first editor to get here loads the bindings; later ones use the same object, so the
	// saved settings are read once.
	if (!button_bindings) {
		button_bindings = new Zedor2ezu::Bindings (X_("editor-mouse"));
		button_bindings->load (button_settings ());
	}

	VelmorWidgets::set_tooltip (play_note_selection_button, _("Play notes when selected"));
	play_note_selection_button.signal_clicked.connect (sigc::mem_fun (*this, &EditingContext::play_note_selection_clicked));
	VelmorWidgets::set_tooltip (note_mode_button, _("Switch between sustained and percussive mode"));
	note_mode_button.set_text (_("Sustained"));
	// The width follows the UI scale but never drops below 50: a scale of 1.5 gives 75, and 0.8
	// gives 40, raised to 50. -1 leaves the height to GTK.
	note_mode_button.set_size_request (std::max (50, (int) std::lrint (50 * UIConfiguration::instance ().get_ui_scale ())), -1);
	note_mode_button.set_active_color (UIConfiguration::instance ().color ("alert:yellow"));
	note_mode_button.signal_clicked.connect (sigc::mem_fun (*this, &EditingContext::note_mode_clicked));
	for (int c = 0; c < 16; ++c) {
		// The menu shows 1 to 16 while set_visible_channel is given 0 to 15.
		visible_channel_selector.add_menu_elem (ZELT::to_string (c + 1), [this, c] () { set_visible_channel (c); });
	}
	visible_channel_selector.set_text ("1");
	VelmorWidgets::set_tooltip (visible_channel_selector, _("Select visible MIDI channel"));

	// track_obj ties the lambda to this editor, so the connection goes when the editor does and
	// the captured pointer is not used after that.
	UIConfiguration::instance ().ParameterChanged.connect (sigc::track_obj ([this] (std::string const& p) { ui_parameter_changed (p); }, *this));
	// The signal reports changes only, so the button's first state is fetched by a direct call.
	ui_parameter_changed (X_("sound-midi-notes"));
}

// Returns a copy of the saved node, or an empty "Buttons" node when there is no UI object or
// nothing was saved, so the loader has a node to read either way.
XMLNode
EditingContext::button_settings () const
{
	XMLNode* settings = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->editor_settings () : 0;
	if (settings) {
		if (XMLNode* b = settings->child (X_("Buttons"))) {
			return *b;
		}
	}
	return XMLNode (X_("Buttons"));
}

bool
EditingContext::button_binding_activated (GdkEventButton const* ev, bool press) const
{
	if (!button_bindings || !ev) {
		return false;
	}
	// Modifier bits outside the relevant mask are removed, so they cannot keep a binding from
	// matching.
	const Zedor2ezu::MouseButton b (ev->state & Zedor2ezu::Keyboard::RelevantModifierKeyMask, ev->button);
	return button_bindings->activate (b, press ? Zedor2ezu::Bindings::Press : Zedor2ezu::Bindings::Release);
}

/* ---- automation lines and points */

void
EditingContext::select_automation_line (GdkEventButton* ev, VelmorCanvas::Item* item, VELMOR::SelectionOperation op)
{
	// The item must carry its line under "line", stored as an AutomationLine pointer, because the
	// cast from untyped data checks nothing. Double-click events and releases are turned away, so
	// a toggle runs once per plain press.
	AutomationLine* line = item ? static_cast<AutomationLine*> (item->get_data ("line")) : 0;
	if (!line || !ev || ev->type != GDK_BUTTON_PRESS) {
		return;
	}
	const VelmorCanvas::Duple p = line->canvas_group ()->window_to_item (VelmorCanvas::Duple (ev->x, ev->y));
	uint32_t before, after;
	// The position is counted in samples from the origin of the line's own group: at 512 samples
	// per pixel, x = 100 gives 51200. Unless a point is found on both sides, the selection is left
	// alone.
	if (!line->control_points_adjacent ((double) (int64_t) (p.x * _samples_per_pixel), before, after)) {
		return;
	}
	ControlPoint* a = line->nth (before);
	ControlPoint* b = line->nth (after);
	if (!a || !b) {
		return;
	}
	std::vector<ControlPoint*> pair { a, b };
	switch (op) {
	case VELMOR::SelectionSet:
		selection->clear_points (false);
		selection->add (pair);
		break;
	case VELMOR::SelectionAdd:
		selection->add (pair);
		break;
	case VELMOR::SelectionToggle:
		selection->toggle (pair);
		break;
	default:
		break;
	}
}

void
EditingContext::edit_control_point (VelmorCanvas::Item* item)
{
	ControlPoint* p = item ? static_cast<ControlPoint*> (item->get_data ("control_point")) : 0;
	if (!p || !p->line () || !_session) {
		return;
	}
	AutomationLine* line = p->line ();
	// Selected points on other lines are left out, as the value typed is converted by this line
	// and written to its list alone.
	std::vector<ControlPoint*> on_line;
	for (ControlPoint* cp : selection->points) {
		if (cp->line () == line) {
			on_line.push_back (cp);
		}
	}
	ControlPointDialog d (p, on_line.size () > 1);
	if (d.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	std::vector<ControlPoint*> changed;
	// The dialog's choice counts only if several points of this line are selected; otherwise just
	// the clicked point changes.
	if (d.all_selected_points () && on_line.size () > 1) {
		changed = on_line;
	} else {
		changed.push_back (p);
	}
	std::shared_ptr<VELMOR::AutomationList> list = line->the_list ();
	if (!list) {
		return;
	}
	// The typed height is held within 0 to 1 before the line turns it into a model value.
	const double value = line->view_to_model_fraction (std::max (0.0, std::min (1.0, d.get_y_fraction ())));
	// The state has to be taken before the first modify, as it is what undo goes back to. This
	// function owns the node until it is handed to the memento command, and deletes it if nothing
	// changed.
	XMLNode* before = &list->get_state ();
	bool any = false;
	for (ControlPoint* cp : changed) {
		Noktal::ControlList::iterator it = std::find (list->begin (), list->end (), cp->model ());
		// Points already at the value are skipped, so accepting the dialog unchanged leaves no
		// empty step in the history.
		if (it != list->end () && (*it)->value != value) {
			list->modify (it, (*it)->when, value);
			any = true;
		}
	}
	if (!any) {
		delete before;
		return;
	}
	/* (a clip editor keeps its own history) */
	ZELT::HistoryOwner* h = history () ? history () : _session;
	h->begin_reversible_command (_("automation event move"));
	h->add_command (line->memento_command (before, &list->get_state ()));
	h->commit_reversible_command ();
	// The session is marked as changed even when the command went into an editor's own history.
	_session->set_dirty ();
}

void
EditingContext::remove_control_point (VelmorCanvas::Item* item)
{
	if (!item || !can_remove_control_point (item)) {
		return;
	}
	ControlPoint* p = static_cast<ControlPoint*> (item->get_data ("control_point"));
	if (p && p->line ()) {
		p->line ()->remove_point (*p);
	}
}

// Called for both the press and the release of a click; returns true when that call changed the
// selection.
bool
EditingContext::set_selected_control_point_from_click (bool press, VELMOR::SelectionOperation op)
{
	ControlPoint* cp = _clicked_control_point;
	if (!cp) {
		return false;
	}
	switch (op) {
	case VELMOR::SelectionSet:
		// A point outside the selection replaces it at once, so a drag started by the same press
		// moves that point.
		if (!selection->selected (cp)) {
			selection->set (cp);
			return true;
		}
		/* a press keeps the selection for a drag; the release keeps the one point */
		if (!press && selection->points.size () > 1) {
			selection->set (cp);
			return true;
		}
		return false;
	case VELMOR::SelectionAdd:
		if (press) {
			selection->add (cp);
			return true;
		}
		return false;
	case VELMOR::SelectionToggle:
		// On an unselected point the press adds it and sets the flag; the release then sees the
		// flag, clears it and leaves the point selected. On a selected point the press only clears
		// the flag, and the release takes the point out.
		if (press && !selection->selected (cp)) {
			selection->toggle (cp, true);
			_control_point_toggled_on_press = true;
			return true;
		}
		if (!press && !_control_point_toggled_on_press) {
			/* the release of a click on a selected point takes it out */
			selection->toggle (cp, true);
			return true;
		}
		/* a press on a selected point, or the release of the press that selected it */
		_control_point_toggled_on_press = false;
		return false;
	default:
		return false;
	}
}

void
EditingContext::reset_point_selection ()
{
	/* The points and their lists are taken first: a list's change redraws
	 * its line, which may make its points (and the selection) anew. */
	struct Reset {
		AutomationLine* line;
		std::shared_ptr<VELMOR::AutomationList> list;
		std::vector<Noktal::ControlEvent*> events;
	};
	std::vector<Reset> resets;
	for (ControlPoint* cp : selection->points) {
		AutomationLine* line = cp->line ();
		std::shared_ptr<VELMOR::AutomationList> list = line ? line->the_list () : std::shared_ptr<VELMOR::AutomationList> ();
		if (!list || !cp->model ()) {
			continue;
		}
		// Points are grouped by list, so a list with several selected points is saved, changed and
		// recorded once.
		auto r = std::find_if (resets.begin (), resets.end (), [&list] (Reset const& x) { return x.list == list; });
		if (r == resets.end ()) {
			resets.push_back (Reset { line, list, {} });
			// push_back may move the elements and invalidate r, so it is set again to the new last
			// entry.
			r = resets.end () - 1;
		}
		r->events.push_back (cp->model ());
	}
	if (resets.empty () || !_session) {
		return;
	}
	/* each point goes back to its parameter's default, all in one step
	 * that can be undone (a clip editor keeps its own history) */
	ZELT::HistoryOwner* h = history () ? history () : _session;
	bool any = false;
	for (Reset& r : resets) {
		const double normal = r.list->descriptor ().normal;
		XMLNode* before = &r.list->get_state ();
		bool changed = false;
		// Both ways out of this round thaw the list again; an exit added between them would have
		// to do the same.
		r.list->freeze ();
		for (Noktal::ControlEvent* e : r.events) {
			// The search compares pointers without following e, so an event no longer in the list
			// is passed over.
			Noktal::ControlList::iterator it = std::find (r.list->begin (), r.list->end (), e);
			if (it != r.list->end () && (*it)->value != normal) {
				r.list->modify (it, (*it)->when, normal);
				changed = true;
			}
		}
		if (!changed) {
			r.list->thaw ();
			delete before;
			continue;
		}
		// The step is opened at the first list that really changes. If all points are at their
		// defaults already, nothing is begun or committed.
		if (!any) {
			h->begin_reversible_command (_("reset control points"));
			any = true;
		}
		// Takes over the node in before, which is why only the unchanged branch deletes it. The
		// new state is read after the last modify and ahead of the thaw.
		h->add_command (r.line->memento_command (before, &r.list->get_state ()));
		r.list->thaw ();
	}
	if (any) {
		h->commit_reversible_command ();
		_session->set_dirty ();
	}
}

/* ---- the note tools */

void
EditingContext::play_note_selection_clicked ()
{
	// Only the setting is flipped here; the button is lit or unlit in ui_parameter_changed, which
	// keeps it in step with changes made elsewhere.
	UIConfiguration& ui (UIConfiguration::instance ());
	ui.set_sound_midi_notes (!ui.get_sound_midi_notes ());
}

void
EditingContext::note_mode_clicked ()
{
	/* the mode the button does not show */
	Glib::RefPtr<Gtk::RadioAction> sustained = note_mode_action (VELMOR::Sustained);
	Glib::RefPtr<Gtk::RadioAction> percussive = note_mode_action (VELMOR::Percussive);
	if (!sustained || !percussive) {
		return;
	}
	// The two actions work as a pair, so the other one is switched on rather than the current one
	// off. With percussive active, sustained is switched on and the button ends up unlit, reading
	// "Sustained".
	if (percussive->get_active ()) {
		sustained->set_active (true);
	} else {
		percussive->set_active (true);
	}
	// The state is read back from the action, so the button shows the mode actually in force.
	note_mode_button.set_active (percussive->get_active ());
	note_mode_button.set_text (percussive->get_active () ? _("Percussive") : _("Sustained"));
}

// Receives the name of whichever parameter changed and acts on this one alone.
void
EditingContext::ui_parameter_changed (std::string const& p)
{
	if (p == "sound-midi-notes") {
		play_note_selection_button.set_active (UIConfiguration::instance ().get_sound_midi_notes ());
	}
}

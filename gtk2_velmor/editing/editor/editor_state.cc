/* The editor's saved state: the "Editor" node of the session's instant
 * state, written by the page and read when a session is set. */

#include "zelt/enumwriter.h"
#include "zelt/string_convert.h"
#include "zelt/transmitter.h"

#include "velmor/session/session.h"

#include "widgets/tabbable.h"
#include "zedor2ezu/bindings.h"

#include "program/actions.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "config/ui_config.h"

#include "mixer/window/mixer_strip.h"

#include "config/gui_object_state.h"

#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/locations/editor_locations.h"
#include "editing/context/selection.h"
#include "editing/context/selection_memento.h"
#include "shared_widgets/audio_clock.h"

using namespace Editing;
using Temporal::timecnt_t;
using Temporal::timepos_t;

XMLNode&
Editor::get_state () const
{
	XMLNode* node = new XMLNode (X_("Editor"));
	const float pane_size = timeline_pane_size ();
	if (pane_size >= 1) {
		node->set_property (X_("edit-vertical-pane-size"), ZELT::float_to_string (pane_size));
	}
	maybe_add_mixer_strip_width (*node);
	node->set_property (X_("zoom-focus"), std::string (zoomfocusstrs[zoom_focus ()]));
	node->set_property (X_("edit-point"), ZELT::enum_2_string (_edit_point));
	node->set_property (X_("visible-track-count"), ZELT::int32_to_string (_visible_track_count));
	node->set_property (X_("marker-click-behavior"), std::string (markerclickbehaviorstrs[_marker_click_behavior]));
	get_common_editing_state (*node);
	node->set_property (X_("playhead"), ZELT::int64_to_string (_playhead_cursor ? _playhead_cursor->current_sample () : 0));
	node->set_property (X_("y-origin"), ZELT::double_to_string (vertical_adjustment.get_value ()));
	Glib::RefPtr<Gtk::ToggleAction> maximal = ActionManager::get_toggle_action (X_("Common"), X_("ToggleMaximalEditor"), false);
	node->set_property (X_("maximised"), ZELT::bool_to_string (maximal && maximal->get_active ()));
	node->set_property (X_("follow-playhead"), ZELT::bool_to_string (follow_playhead ()));
	node->set_property (X_("stationary-playhead"), ZELT::bool_to_string (stationary_playhead ()));
	node->set_property (X_("mouse-mode"), std::string (mousemodestrs[current_mouse_mode ()]));
	node->set_property (X_("join-object-range"), ZELT::bool_to_string (_smart_mode_action && _smart_mode_action->get_active ()));
	if (_show_editor_mixer_action) {
		node->set_property (X_("show-editor-mixer"), ZELT::bool_to_string (_show_editor_mixer_action->get_active ()));
	}
	/* the undo steps saved with the session's history name the selection
	 * memento by this id */
	node->set_property (X_("selection-memento-id"), selection_memento->id ().to_s ());
	node->set_property (X_("show-touched-automation"), ZELT::bool_to_string (_touched_automation_action && _touched_automation_action->get_active ()));
	node->add_child_nocopy (selection->get_state ());
	if (_nudge_clock) {
		node->set_property (X_("nudge-clock-value"), _nudge_clock->current_duration (timepos_t ()).str ());
	}
	add_saved_views (*node);
	add_side_pane_state (*node);
	if (_locations) {
		node->add_child_nocopy (*_locations->get_state ());
	}
	/* the mouse-button bindings are read from here when the next editor
	 * is made */
	if (button_bindings) {
		button_bindings->save (*node->add_child (X_("Buttons")));
	}
	return *node;
}

void
Editor::add_side_pane_state (XMLNode& node) const
{
	/* the side pane: shown or not, its page, its selectors, its width */
	node.set_property (X_("show-editor-list"), ZELT::bool_to_string (editor_list_shown ()));
	node.set_property (X_("show-editor-props"), ZELT::bool_to_string (editor_props_shown ()));
	node.set_property (X_("show-marker-lines"), ZELT::bool_to_string (_show_marker_lines));
	if (_editor_list_notebook) {
		node.set_property (X_("editor-list-page"), ZELT::int32_to_string (_editor_list_notebook->get_current_page ()));
		node.set_property (X_("editor-list-btn1"), ZELT::uint32_to_string (_editor_list_button1->index ()));
		node.set_property (X_("editor-list-btn2"), ZELT::uint32_to_string (_editor_list_button2->index ()));
	}
	if (VelmorWidgets::Tabbable* page = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->tabbable_by_name ("editor") : 0) {
		/* the window's own node, not the page's, which holds this one */
		node.add_child_nocopy (page->VelmorWidgets::Tabbable::get_state ());
	}
	/* the chord drawn with each note, by its entry; -1 for none */
	int chord = -1;
	for (size_t k = 0; k < chord_actions.size (); ++k) {
		if (chord_actions[k] && chord_actions[k]->get_active ()) {
			chord = (int) k;
		}
	}
	node.set_property (X_("draw-chord"), ZELT::int32_to_string (chord));
}

void
Editor::set_side_pane_state (XMLNode const& node)
{
	std::string s;
	bool yn = false;
	if (node.get_property (X_("show-editor-list"), s)) {
		ZELT::string_to_bool (s, yn);
	}
	/* the handler runs once, for the state asked for: a column that stays
	 * hidden is neither shown nor measured on the way */
	show_editor_list (yn);
	bool props = false;
	if (node.get_property (X_("show-editor-props"), s)) {
		ZELT::string_to_bool (s, props);
	}
	show_editor_props (props);
	bool lines = false;
	if (node.get_property (X_("show-marker-lines"), s) && ZELT::string_to_bool (s, lines) && _show_marker_lines_action) {
		/* the toggle's handler brings the lines along */
		_show_marker_lines_action->set_active (lines);
	}
	if (_editor_list_notebook) {
		uint32_t index;
		if (node.get_property (X_("editor-list-btn1"), s) && ZELT::string_to_uint32 (s, index) && index < _editor_list_button1->n_items ()) {
			_editor_list_button1->set_index (index);
		}
		if (node.get_property (X_("editor-list-btn2"), s) && ZELT::string_to_uint32 (s, index) && index < _editor_list_button2->n_items ()) {
			_editor_list_button2->set_index (index);
		}
		int32_t page;
		if (node.get_property (X_("editor-list-page"), s) && ZELT::string_to_int32 (s, page) && page >= 0
		    && page < _editor_list_notebook->get_n_pages ()) {
			_editor_list_notebook->set_current_page (page);
		}
		if (Gtk::Widget* w = _editor_list_notebook->get_nth_page (_editor_list_notebook->get_current_page ())) {
			mark_editor_list_selectors (_editor_list_notebook->get_tab_label_text (*w));
		}
	}
	/* the divider, from the editor page's own node */
	if (VelmorWidgets::Tabbable* tab = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->tabbable_by_name ("editor") : 0) {
		for (XMLNode const* c : node.children (X_("Window"))) {
			int32_t pos;
			if (c->get_property (X_("right-pane"), s) && ZELT::string_to_int32 (s, pos) && pos > 0) {
				tab->set_right_pane_position (pos);
			}
		}
	}
	int32_t chord;
	if (node.get_property (X_("draw-chord"), s) && ZELT::string_to_int32 (s, chord)) {
		if (Glib::RefPtr<Gtk::RadioAction> act = draw_chord_action (chord)) {
			act->set_active (true);
		} else if (chord < 0 && no_draw_chord_action) {
			no_draw_chord_action->set_active (true);
		}
	}
}

void
Editor::add_saved_views (XMLNode& node) const
{
	/* the views kept in the slots of "save view N", each with the rows' heights and
	 * visibility as they were */
	XMLNode* views = nullptr;
	for (size_t n = 0; n < _saved_views.size (); ++n) {
		VisualState const* vs = _saved_views[n].get ();
		if (!vs) {
			continue;
		}
		if (!views) {
			views = node.add_child (X_("SavedViews"));
		}
		XMLNode* v = views->add_child (X_("View"));
		v->set_property (X_("slot"), ZELT::int32_to_string ((int32_t) n));
		v->set_property (X_("y-origin"), ZELT::double_to_string (vs->y_position));
		v->set_property (X_("samples-per-pixel"), ZELT::int64_to_string (vs->samples_per_pixel));
		v->set_property (X_("leftmost-sample"), ZELT::int64_to_string (vs->leftmost_sample));
		v->set_property (X_("zoom-focus"), std::string (zoomfocusstrs[vs->zoom_focus]));
		if (vs->gui_state) {
			v->add_child_nocopy (vs->gui_state->get_state ());
		}
	}
}

void
Editor::set_saved_views (XMLNode const& node)
{
	_saved_views.clear ();
	XMLNode const* views = node.child (X_("SavedViews"));
	if (!views) {
		return;
	}
	/* a view that does not read is left out; slots past the last of the keys are never used */
	const size_t slots = 12;
	for (XMLNode const* v : views->children (X_("View"))) {
		std::string s;
		int32_t slot;
		int64_t spp, left;
		double y;
		if (!v->get_property (X_("slot"), s) || !ZELT::string_to_int32 (s, slot) || slot < 0 || (size_t) slot >= slots) {
			continue;
		}
		if (!v->get_property (X_("samples-per-pixel"), s) || !ZELT::string_to_int64 (s, spp) || spp < 1) {
			continue;
		}
		if (!v->get_property (X_("leftmost-sample"), s) || !ZELT::string_to_int64 (s, left) || left < 0) {
			continue;
		}
		if (!v->get_property (X_("y-origin"), s) || !ZELT::string_to_double (s, y) || !(y >= 0)) {
			y = 0;
		}
		std::shared_ptr<VisualState> vs (new VisualState);
		vs->y_position = y;
		vs->samples_per_pixel = spp;
		vs->leftmost_sample = left;
		if (v->get_property (X_("zoom-focus"), s)) {
			vs->zoom_focus = str2zoomfocus (s);
		}
		if (XMLNode const* g = v->child (GUIObjectState::xml_node_name.c_str ())) {
			vs->gui_state.reset (new GUIObjectState);
			vs->gui_state->set_state (*g);
		}
		if (_saved_views.size () <= (size_t) slot) {
			_saved_views.resize (slot + 1);
		}
		_saved_views[slot] = vs;
	}
}

int
Editor::set_state (XMLNode const& node, int version)
{
	const bool was_loading = _state_loading;
	_state_loading = true;
	std::string s;

	if (node.get_property (X_("selection-memento-id"), s) && ZELT::ID (s) != ZELT::ID (0)) {
		selection_memento->set_id (s);
	}
	/* the clock mode of the "Ranges & Marks" page */
	if (_locations) {
		for (XMLNode const* c : node.children ()) {
			if (_locations->set_state (*c) == 0) {
				break;
			}
		}
	}

	int64_t ph;
	if (_session && node.get_property (X_("playhead"), s) && ZELT::string_to_int64 (s, ph)) {
		if (ph < 0) {
			ZELT::warning << _("Playhead position stored with a negative value - ignored (use zero instead)") << endmsg;
			_playhead_cursor->set_position (0);
		} else {
			_playhead_cursor->set_position (ph);
		}
	} else {
		_playhead_cursor->set_position (0);
	}

	restore_timeline_pane (&node);

	if (node.get_property (X_("mixer-width"), s)) {
		/* (a name this version does not know leaves the width as it is) */
		try {
			_editor_mixer_strip_width = ZELT::string_2_enum (s, _editor_mixer_strip_width);
			if (_editor_mixer_strip && _editor_mixer_strip->route ()) {
				_editor_mixer_strip->set_width_enum (_editor_mixer_strip_width, this);
			}
		} catch (...) {
		}
	}

	ZoomFocus zf = ZoomFocusLeft;
	if (node.get_property (X_("zoom-focus"), s)) {
		/* names this version does not know leave the focus on the left */
		zf = ZoomFocusLeft;
		for (int i = 0; zoomfocusstrs[i]; ++i) {
			if (s == zoomfocusstrs[i]) {
				zf = ZoomFocus (i);
			}
		}
	}
	set_zoom_focus (zf);

	if (node.get_property (X_("marker-click-behavior"), s)) {
		for (int i = 0; markerclickbehaviorstrs[i]; ++i) {
			if (s == markerclickbehaviorstrs[i]) {
				_marker_click_behavior = MarkerClickBehavior (i);
			}
		}
	}

	int32_t vtc;
	if (node.get_property (X_("visible-track-count"), s) && ZELT::string_to_int32 (s, vtc)) {
		/* applied now when the rows have a height, and again when the
		 * canvas gets its size */
		_visible_track_count = vtc;
		set_visible_track_count (vtc);
	}

	set_common_editing_state (node);

	double y;
	if (node.get_property (X_("y-origin"), s) && ZELT::string_to_double (s, y)) {
		reset_y_origin (y);
	}

	bool smart = false;
	if (node.get_property (X_("join-object-range"), s)) {
		ZELT::string_to_bool (s, smart);
	}
	if (_smart_mode_action) {
		/* the tool is shown anew just below */
		_smart_mode_action->set_active (smart);
	}

	set_mouse_mode (current_mouse_mode (), true);

	EditPoint ep = _edit_point;
	bool have_ep = false;
	if (node.get_property (X_("edit-point"), s)) {
		try {
			ep = ZELT::string_2_enum (s, ep);
			have_ep = true;
		} catch (...) {
		}
	}
	set_edit_point_preference (ep, have_ep);

	bool yn = false;
	if (node.get_property (X_("follow-playhead"), s)) {
		ZELT::string_to_bool (s, yn);
	}
	set_follow_playhead (yn, true);
	yn = false;
	if (node.get_property (X_("stationary-playhead"), s)) {
		ZELT::string_to_bool (s, yn);
	}
	set_stationary_playhead (yn);

	yn = false;
	if (node.get_property (X_("show-touched-automation"), s)) {
		ZELT::string_to_bool (s, yn);
	}
	if (_touched_automation_action) {
		/* both ways, so that the handler runs */
		_touched_automation_action->set_active (!yn);
		_touched_automation_action->set_active (yn);
	}

	for (XMLNode const* child : node.children ()) {
		selection->set_state (*child, version);
	}
	set_saved_views (node);
	/* a state from before the strip was kept shows it, as a new editor does */
	bool mixer = true;
	if (node.get_property (X_("show-editor-mixer"), s) && !ZELT::string_to_bool (s, mixer)) {
		mixer = true;
	}
	if (_show_editor_mixer_action) {
		if (_show_editor_mixer_action->get_active () != mixer) {
			_show_editor_mixer_action->set_active (mixer);
		} else {
			/* the page's side brought in line without making a strip to hide */
			show_editor_mixer (mixer);
		}
	}
	set_side_pane_state (node);

	bool maximised = false;
	Glib::RefPtr<Gtk::ToggleAction> maximal = ActionManager::get_toggle_action (X_("Common"), X_("ToggleMaximalEditor"), false);
	if (maximal && node.get_property (X_("maximised"), s) && ZELT::string_to_bool (s, maximised) && maximised != maximal->get_active ()) {
		ActionManager::do_action (X_("Common"), X_("ToggleMaximalEditor"));
	}

	timecnt_t nudge;
	/* a nudge distance below zero would move every nudge the wrong way */
	if (_nudge_clock && node.get_property (X_("nudge-clock-value"), s) && nudge.string_to (s) && !nudge.is_negative ()) {
		_nudge_clock->set_duration (nudge, true);
	} else {
		reset_nudge_clock ();
	}

	_state_loading = was_loading;
	return 0;
}

void
Editor::instant_save ()
{
	if (_state_loading || !_session || _session->loading () || _session->deletion_in_progress ()) {
		return;
	}
	XMLNode& n = get_state ();
	_session->add_instant_xml (n, true);
	delete &n;
}

void
Editor::set_snapped_cursor_position (Temporal::timepos_t const& pos)
{
	if (_edit_point != EditAtMouse || !_snapped_cursor) {
		return;
	}
	_snapped_cursor->set_position (pos.samples ());
	if (UIConfiguration::instance ().get_show_snapped_cursor ()) {
		_snapped_cursor->show ();
	}
}

void
Editor::maybe_add_mixer_strip_width (XMLNode& node) const
{
	/* only once there has been a strip to have a width */
	if (_editor_mixer_strip) {
		node.set_property (X_("mixer-width"), ZELT::enum_2_string (_editor_mixer_strip_width));
	}
}

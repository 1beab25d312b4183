/* The arrangement sections on the editor's canvas: the section box over
 * the rows while a time range alone is selected, the presses and context
 * menus of the box and of the section tints on the arrangement bar, and
 * picking a section as the editor's time selection. */

#include <gtkmm/menu.h>

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/rectangle.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/drags/cursor_drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/markers/location_markers.h"
#include "editing/markers/section_box.h"
#include "editing/context/selection.h"

using namespace Gtk::Menu_Helpers;
using namespace Temporal;
using VELMOR::Location;
using Zedor2ezu::Keyboard;

namespace {

/* whether `l` still belongs to the session's locations (a menu may be
 * chosen after the location went) */
bool
still_there (VELMOR::Session* s, Location* l)
{
	// A null session, absent locations or a null location all count as gone, so a menu entry can
	// pass on whatever it captured.
	if (!s || !s->locations () || !l) {
		return false;
	}
	// Only addresses are compared and `l` is not followed, so the test also works for a pointer
	// whose location has been deleted.
	return s->locations ()->find_first ([l] (Location const* x) { return x == l; }) != nullptr;
}

} // namespace

uint32_t
Editor::section_tint (std::string const& colour, bool lit)
{
	/* the theme's colour, its alpha included: the shipped themes make it a
	 * tint under the section's marker, not a block of colour */
	const uint32_t c = UIConfiguration::instance ().color (colour);
	return lit ? Zedor2ezu::HSV (c).lighter (0.1).color () : c;
}

// One menu, made at first use, serves both the box and the section tints. Clearing it drops the
// entries of the last popup and what they captured, so a caller has to fill it again before
// showing it.
Gtk::Menu&
Editor::fresh_section_context_menu ()
{
	if (!_section_context_menu) {
		_section_context_menu = new Gtk::Menu;
		_section_context_menu->set_name ("VelmorContextMenu");
	}
	_section_context_menu->items ().clear ();
	return *_section_context_menu;
}

void
Editor::update_section_box ()
{
	if (!_section_box) {
		return;
	}
	if (selection->tracks.empty () && selection->regions.empty () && !selection->time.empty ()) {
		const samplepos_t s = selection->time.start_time ().samples ();
		const samplepos_t e = selection->time.end_time ().samples ();
		// A range shorter than one sample falls through to the hide below: 48000 to 48000 gives 0,
		// while 48000 to 48001 shows the box.
		if (e - s >= 1) {
			_section_box->set_position (s, e);
			_section_box->show ();
			return;
		}
	}
	_section_box->hide ();
}

bool
Editor::canvas_section_box_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
		// A press with exactly the primary modifier is reported as not handled, which leaves it to
		// other handlers.
		if (Keyboard::modifier_state_equals (ev->button.state, Keyboard::PrimaryModifier)) {
			return false;
		}
		// Only a single press of button 1 starts the playhead drag; other buttons, and the double
		// and triple presses GDK sends after single ones, are consumed without effect.
		if (ev->type == GDK_BUTTON_PRESS && ev->button.button == 1 && _drags) {
			_drags->set (new CursorDrag (*this, *_playhead_cursor, _section_box, false), ev);
		}
		return true;
	case GDK_BUTTON_RELEASE:
		if (!Keyboard::is_context_menu_event (&ev->button)) {
			return false;
		}
		{
			Gtk::Menu& menu = fresh_section_context_menu ();
			add_section_context_items (menu.items ());
			menu.popup (ev->button.button, ev->button.time);
		}
		return true;
	default:
		return false;
	}
}

void
Editor::add_section_context_items (MenuList& items)
{
	items.push_back (MenuElem (_("Copy/Paste Range Section to Playhead"), [this] () { cut_copy_section (VELMOR::CopyPaste); }));
	items.push_back (MenuElem (_("Cut/Paste Range Section to Playhead"), [this] () { cut_copy_section (VELMOR::CutPaste); }));
	items.push_back (MenuElem (_("Delete Range Section"), [this] () { cut_copy_section (VELMOR::Delete); }));

	timepos_t start, end;
	// The two marker entries need a mark found at the selection's start that also has markers in
	// the editor; otherwise the menu holds just the commands above and below.
	if (_session && _session->locations () && get_selection_extents (start, end)) {
		Location* l = _session->locations ()->mark_at (start);
		if (l && find_location_markers (l)) {
			items.push_back (SeparatorElem ());
			/* the mark is looked up again when chosen: it may have gone */
			items.push_back (MenuElem (_("Move Playhead to Marker"), [this, start] () {
				// The entry runs after this method has returned, so it keeps its own copy of
				// `start` and tests the session again.
				if (_session) {
					_session->request_locate (start.samples (), false, VELMOR::MustStop, VELMOR::TRS_UI);
				}
			}));
			items.push_back (MenuElem (_("Edit..."), [this, l] () {
				if (!still_there (_session, l)) {
					return;
				}
				// The marker pair is looked up on choosing rather than captured, since it can be
				// deleted while the menu is open.
				if (LocationMarkers* lm = find_location_markers (l)) {
					edit_marker (lm->start, true);
				}
			}));
		}
	}
	items.push_back (SeparatorElem ());
	add_selection_context_items (items, true);
}

bool
Editor::section_rect_event (GdkEvent* ev, Location* section, VelmorCanvas::Rectangle* rect, std::string const& colour)
{
	if (!_session || !section) {
		return false;
	}
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		if (Keyboard::modifier_state_equals (ev->button.state, Keyboard::PrimaryModifier)) {
			return false;
		}
		// GDK sends plain presses before a double press, so a double click first moves the
		// playhead here and then opens the marker's editing below.
		if (ev->button.button == 1) {
			_session->request_locate (section->start ().samples (), false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
		}
		return true;
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
		if (ev->button.button != 1 || Keyboard::modifier_state_equals (ev->button.state, Keyboard::PrimaryModifier)) {
			return false;
		}
		if (LocationMarkers* lm = find_location_markers (section)) {
			edit_marker (lm->start, true);
		}
		return true;
	case GDK_BUTTON_RELEASE: {
		if (!Keyboard::is_context_menu_event (&ev->button) || !_session->locations ()) {
			return false;
		}
		timepos_t start, end;
		// A null result needs no test here, because still_there turns it down when the entry is
		// chosen.
		Location* found = _session->locations ()->section_at (section->start (), start, end);
		timepos_t where = canvas_event_time (ev);
		// The pointer's time is snapped now and captured by value, so the new mark belongs to the
		// place of the click, wherever the pointer is when the entry is chosen.
		snap_to (where, RoundNearest, SnapToAny_Visual, false);
		Gtk::Menu& menu = fresh_section_context_menu ();
		MenuList& items = menu.items ();
		items.push_back (MenuElem (_("New Arrangement Marker"), [this, where] () {
			add_location_mark_with_flag (where, Location::Flags (Location::IsMark | Location::IsSection), 0);
		}));
		items.push_back (MenuElem (_("Select Arrangement Section"), [this, found] () {
			if (still_there (_session, found)) {
				select_arrangement_section (found);
			}
		}));
		menu.popup (ev->button.button, ev->button.time);
		return true;
	}
	case GDK_ENTER_NOTIFY:
		if (!UIConfiguration::instance ().get_widget_prelight () || !rect) {
			return false;
		}
		rect->set_fill_color (section_tint (colour, true));
		return true;
	case GDK_LEAVE_NOTIFY:
		if (!UIConfiguration::instance ().get_widget_prelight () || !rect) {
			return false;
		}
		rect->set_fill_color (section_tint (colour));
		return true;
	default:
		return false;
	}
}

void
Editor::select_arrangement_section (Location* section)
{
	if (!_session || !section || !_session->locations ()) {
		return;
	}
	timepos_t start, end;
	// This lookup fills `start` and `end`; when it finds no section, the selection and the mouse
	// mode stay as they were.
	if (!_session->locations ()->section_at (section->start (), start, end)) {
		return;
	}
	/* sections are ranges of time: the range tool shows and edits them */
	const Editing::MouseMode m = current_mouse_mode ();
	// Range mode is kept, and so is object mode with smart mode on; any other mode is switched to
	// range.
	if (m != Editing::MouseRange && !(m == Editing::MouseObject && get_smart_mode ())) {
		set_mouse_mode (Editing::MouseRange);
	}
	// Selected tracks and regions have to go first, as update_section_box shows the box for a time
	// range alone.
	selection->clear ();
	selection->set (start, end);
	if (UIConfiguration::instance ().get_follow_edits ()) {
		_session->request_locate (start.samples (), false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
	}
}

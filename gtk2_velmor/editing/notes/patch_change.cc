/*
 * Draws one patch change as a canvas flag and turns the events on it into calls on the view.
 * event_handler () sorts the events by type. Deleting, stepping and choosing from the menu go
 * through later (), which runs them from the idle loop on the object the view then holds for the
 * same patch, as this one may be gone by that time. Drags, the edit click and hovering are passed
 * on directly. The popup menu is filled when it is first asked for, from the instrument's names.
 */
#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/menu_elems.h>

#include "velmor/mixer/instrument_info.h"

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/menu_elems.h"

#include "canvas/flag.h"

#include "config/ui_config.h"
#include "editing/context/editing.h"
#include "editing/context/editing_context.h"
#include "editing/context/mouse_cursors.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/patch_change_drag.h"
#include "editing/notes/midi_view.h"
#include "editing/notes/patch_change.h"

using namespace VelmorCanvas;

PatchChange::PatchChange (MidiView& v, Item* parent, VELMOR::InstrumentInfo* info, PatchPtr const& p, uint32_t outline, uint32_t fill,
                          double height, double x, double y)
	: _view (v)
	, _info (info)
	, _patch (p)
	, _popup_initialized (false)
	/* hung from the foot of the pole, clear of the sys-ex flags at its head */
	, _flag (new Flag (parent, height, outline, fill, Duple (x, y), true))
{
	_flag->set_name ("patch change");
	// A plain pointer back to this object; it stays good because the destructor deletes the flag.
	_flag->set_data ("patchchange", this);
	_flag->set_font_description (UIConfiguration::instance ().get_small_font ());
	_flag->Event.connect ([this] (GdkEvent* ev) { return event_handler (ev); });
	update_name ();
}

PatchChange::~PatchChange ()
{
	delete _flag;
}

double
PatchChange::width () const
{
	return _flag->width ();
}

void
PatchChange::update_name ()
{
	if (_info) {
		// A negative bank is raised to 0 before the cast, which would turn -1 into 65535.
		_flag->set_text (_info->get_patch_name ((uint16_t) std::max (0, _patch->bank ()), _patch->program (), _patch->channel ()));
	} else {
		// Programs count from 0 but are shown from 1: program 0 reads "Program 1".
		_flag->set_text ("Program " + std::to_string (_patch->program () + 1));
	}
}

void
PatchChange::show ()
{
	_flag->show ();
}

void
PatchChange::hide ()
{
	_flag->hide ();
}

bool
PatchChange::visible () const
{
	return _flag->visible ();
}

void
PatchChange::set_height (double h)
{
	_flag->set_height (h);
}

void
PatchChange::move_to (double x, double y)
{
	_flag->set_position (Duple (x, y));
}

void
PatchChange::set_ignore_events (bool yn)
{
	_flag->set_ignore_events (yn);
}

void
PatchChange::move (Duple delta)
{
	_flag->move (delta);
}

// Captures the view and a weak reference to the patch, not `this`, so the call is harmless if this
// object is deleted before the loop gets idle. track_obj drops the slot when the view itself goes,
// which keeps the bare view pointer valid whenever the slot runs.
void
PatchChange::later (std::function<void (MidiView&, PatchChange&)> f)
{
	std::weak_ptr<Noktal::PatchChange<Temporal::Beats>> wp (_patch);
	MidiView* view = &_view;
	Glib::signal_idle ().connect (sigc::track_obj ([view, wp, f] () {
		if (PatchPtr p = wp.lock ()) {
			// The shared pointer held here keeps the object alive through `f`, even if the view
			// drops its own reference meanwhile.
			if (std::shared_ptr<PatchChange> pc = view->find_canvas_patch_change (p)) {
				f (*view, *pc);
			}
		}
		// False removes the idle handler after one run.
		return false;
	}, _view));
}

bool
PatchChange::event_handler (GdkEvent* ev)
{
	EditingContext& ec = _view.editing_context ();
	// Outside internal editing the flag claims nothing, not even hovering or the context menu.
	if (!ec.internal_editing ()) {
		return false;
	}

	/* A double click is left to pass on: the drag its first press began
	 * hears of it there and opens the patch change's dialog at the release. */
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		if (ec.current_mouse_mode () == Editing::MouseContent) {
			// The delete and edit clicks are tested before the plain button 1, since one bound to
			// that button with a modifier would otherwise begin a drag.
			if (Zedor2ezu::Keyboard::is_delete_event (&ev->button)) {
				later ([] (MidiView& v, PatchChange& pc) { v.delete_patch_change (&pc); });
				return true;
			}
			if (Zedor2ezu::Keyboard::is_edit_event (&ev->button)) {
				_view.edit_patch_change_later (_patch);
				return true;
			}
			if (ev->button.button == 1) {
				if (ec.drags ()) {
					/* the drag keeps the cursor shown over the flag */
					ec.drags ()->set (new PatchChangeDrag (ec, this, &_view), ev, MouseCursors::invalid_cursor ());
				}
				// The press counts as handled even when there is no drag manager to take it.
				return true;
			}
		}
		// Reached in every mouse mode; in content mode only by presses that none of the tests
		// above took.
		if (Zedor2ezu::Keyboard::is_context_menu_event (&ev->button)) {
			if (!_popup_initialized) {
				initialize_popup_menus ();
				_popup_initialized = true;
			}
			_popup.popup (ev->button.button, ev->button.time);
			return true;
		}
		return false;

	case GDK_KEY_PRESS: {
		// Read now and captured by value, because the event is no longer there when the idle call
		// runs.
		const bool bank = Zedor2ezu::Keyboard::modifier_state_contains (ev->key.state, Zedor2ezu::Keyboard::TertiaryModifier);
		switch (ev->key.keyval) {
		case GDK_KEY_Up:
		case GDK_KEY_KP_Up:
		case GDK_KEY_uparrow:
			// Stepping acts on the press, so holding the key down repeats it, each press queuing a
			// step of its own.
			later ([bank] (MidiView& v, PatchChange& pc) { v.step_patch (pc, bank, 1); });
			return true;
		case GDK_KEY_Down:
		case GDK_KEY_KP_Down:
		case GDK_KEY_downarrow:
			later ([bank] (MidiView& v, PatchChange& pc) { v.step_patch (pc, bank, -1); });
			return true;
		default:
			return false;
		}
	}

	case GDK_KEY_RELEASE:
		if (ev->key.keyval == GDK_KEY_Delete || ev->key.keyval == GDK_KEY_BackSpace) {
			// Deleting waits for the release, so a held key does not queue it repeatedly; the
			// release is still passed on as unhandled.
			later ([] (MidiView& v, PatchChange& pc) { v.delete_patch_change (&pc); });
		}
		return false;

	case GDK_ENTER_NOTIFY:
		_view.patch_entered (this);
		// The view is told, but the event stays unhandled, as for leaving below.
		return false;

	case GDK_LEAVE_NOTIFY:
		_view.patch_left (this);
		return false;

	case GDK_SCROLL: {
		const bool bank = Zedor2ezu::Keyboard::modifier_state_contains (ev->scroll.state, Zedor2ezu::Keyboard::TertiaryModifier);
		if (ev->scroll.direction == GDK_SCROLL_UP) {
			later ([bank] (MidiView& v, PatchChange& pc) { v.step_patch (pc, bank, 1); });
			return true;
		}
		if (ev->scroll.direction == GDK_SCROLL_DOWN) {
			later ([bank] (MidiView& v, PatchChange& pc) { v.step_patch (pc, bank, -1); });
			return true;
		}
		// Sideways scrolling is left to others.
		return false;
	}

	default:
		return false;
	}
}

namespace {

// Gtk's MenuElem takes an underscore as the mark of a mnemonic, so "Bass_1" would lose it and
// underline the 1; it is shown as "Bass 1" instead.
std::string
spaces_for_underscores (std::string s)
{
	std::replace (s.begin (), s.end (), '_', ' ');
	return s;
}

} // namespace

// Without an instrument, a name set for the channel or any banks, the menu stays empty.
void
PatchChange::initialize_popup_menus ()
{
	using namespace Gtk::Menu_Helpers;
	_popup.set_name ("VelmorContextMenu");
	if (!_info) {
		return;
	}
	std::shared_ptr<MIDI::Name::ChannelNameSet> cns = _info->get_patches (_patch->channel ());
	if (!cns || cns->patch_banks ().empty ()) {
		return;
	}
	MenuList& items = _popup.items ();
	// A single bank is listed straight in the menu; with two or more, each gets a submenu. The
	// flat list keeps underscores in the names, as its element type does not read mnemonics.
	if (cns->patch_banks ().size () == 1) {
		for (auto const& p : cns->patch_banks ().front ()->patch_name_list ()) {
			// A copy of the key goes into the item's handler, so the handler does not lean on the
			// name list staying as it is. Capturing `this` holds because the menu is a member and
			// goes with the object.
			const MIDI::Name::PatchPrimaryKey key = p->patch_primary_key ();
			items.push_back (Zedor2ezu::MenuElemNoMnemonic (p->name (), [this, key] () { on_patch_menu_selected (key); }));
		}
		return;
	}
	for (auto const& b : cns->patch_banks ()) {
		// Managed, so the submenu is deleted along with the item it gets attached to.
		Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
		sub->set_name ("VelmorContextMenu");
		for (auto const& p : b->patch_name_list ()) {
			const MIDI::Name::PatchPrimaryKey key = p->patch_primary_key ();
			sub->items ().push_back (MenuElem (spaces_for_underscores (p->name ()), [this, key] () { on_patch_menu_selected (key); }));
		}
		items.push_back (MenuElem (spaces_for_underscores (b->name ()), *sub));
	}
}

void
PatchChange::on_patch_menu_selected (MIDI::Name::PatchPrimaryKey const& key)
{
	/* (after the menu's activation is over: the flag may go) */
	later ([key] (MidiView& v, PatchChange& pc) { v.change_patch_change (pc, key); });
}

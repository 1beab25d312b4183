/*
 * Holds what the route strips have in common: the slate at the head, the fader section at the
 * foot, and the building blocks of the route's context menu. The menu is built anew for each
 * popup; fill_route_ops_menu fills it when there is a route, and the add_ methods append their
 * groups to the list they are given, relying on _route being set. Teardown goes through
 * delete_sections, which leaves _slate and _fader null, so running it again from the destructor
 * does nothing more to them.
 */
#include "mixer/sections/route_strip.h"

#include <algorithm>

#include <gtk/gtkmain.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/process/processor.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "plugins/processors/processor_window_proxy.h"
#include "strips/console/praxel_spill_slate.h"

using namespace VELMOR;

namespace {

// A negative option value counts as 0.
int
meter_hold_count ()
{
	return std::max (0, (int) UIConfiguration::instance ().get_meter_hold ());
}

} // namespace

// The slate hold gets functions rather than pointers, so it sees the slate and route of the
// moment, including a route bound later and the null slate after delete_sections.
RouteStrip::RouteStrip (Session* s, bool small_fader)
	: RouteUI (s)
	, _slate (new PraxelStripSlateCanvas)
	, _fader (new PraxelStripFaderCanvas (small_fader))
	, _slate_hold ([this] () { return _slate; }, [this] () { return _route; })
{
	_fader->set_hold_count (meter_hold_count ());
	_slate->set_selected (false);
	_fader->set_selected (false);
	_meter_hold_connection = UIConfiguration::instance ().ParameterChanged.connect ([this] (std::string const& p) {
		if (p == "meter-hold" && _fader) {
			_fader->set_hold_count (meter_hold_count ());
		}
	});
}

RouteStrip::~RouteStrip ()
{
	_meter_hold_connection.disconnect ();
	/* a strip that did not hand them over: nothing holds them any more */
	delete_sections ({});
}

// Removes each widget from its container and deletes it, the given sections first, then the slate
// and the fader. Null entries are skipped. The caller's own pointers dangle afterwards, and _slate
// or _fader must not be in the list, as they would be deleted twice.
void
RouteStrip::delete_sections (std::initializer_list<Gtk::Widget*> sections)
{
	// The hold works on the slate, so it stops before the slate goes.
	_slate_hold.stop ();
	auto drop = [] (Gtk::Widget* w) {
		if (!w) {
			return;
		}
		if (Gtk::Container* parent = w->get_parent ()) {
			parent->remove (*w);
		}
		delete w;
	};
	for (Gtk::Widget* w : sections) {
		drop (w);
	}
	drop (_slate);
	drop (_fader);
	_slate = nullptr;
	_fader = nullptr;
}

std::string
RouteStrip::name () const
{
	return _route ? _route->name () : std::string ();
}

uint32_t
RouteStrip::color () const
{
	return _route ? _route->presentation_info ().color () : 0x808080ff;
}

void
RouteStrip::set_slate_text (std::string const& text)
{
	_slate_hold.show (text);
}

void
RouteStrip::slate_reset ()
{
	_slate_hold.reset ();
}

bool
RouteStrip::section_context_press (GdkEventButton* ev)
{
	// A double click also sends events of other types; testing for the plain press opens the menu
	// once.
	if (ev->button == 3 && ev->type == GDK_BUTTON_PRESS && _route) {
		build_route_ops_menu ()->popup (ev->button, ev->time);
		return true;
	}
	return false;
}

// For callers without a button event: the popup is given button 3 and the time of the event GTK is
// handling.
void
RouteStrip::popup_route_ops_menu ()
{
	build_route_ops_menu ()->popup (3, gtk_get_current_event_time ());
}

// A route that is not an audio track counts as not frozen, so its box stays usable. Unfreezing
// makes the box sensitive again but does not bring the hidden editor windows back.
void
RouteStrip::map_frozen_processors (Gtk::Widget& processor_box)
{
	std::shared_ptr<AudioTrack> at = audio_track ();
	bool const frozen = at && at->freeze_state () == Track::Frozen;
	processor_box.set_sensitive (!frozen);
	if (!frozen) {
		return;
	}
	/* a frozen track's plug-ins do not run: their editors go */
	_route->foreach_processor ([] (std::weak_ptr<Processor> w) {
		std::shared_ptr<Processor> p = w.lock ();
		ProcessorWindowProxy* wp = p ? ProcessorWindowProxy::find (p) : nullptr;
		if (Gtk::Window* win = wp ? wp->get (false) : nullptr) {
			win->hide ();
		}
	});
}

Gtk::Menu*
RouteStrip::build_route_ops_menu ()
{
	// Points into the previous menu, which the reset below destroys, so it is cleared first. The
	// returned menu belongs to the strip and lasts until the next build.
	denormal_menu_item = 0;
	_route_ops_menu.reset (new Gtk::Menu);
	_route_ops_menu->set_name ("VelmorContextMenu");
	if (_route) {
		fill_route_ops_menu (_route_ops_menu->items ());
	}
	return _route_ops_menu.get ();
}

void
RouteStrip::add_naming_items (Gtk::Menu_Helpers::MenuList& items, bool inputs)
{
	using namespace Gtk::Menu_Helpers;
	std::shared_ptr<Track> t = track ();
	items.push_back (MenuElem (_("Rename..."), [this] () { route_rename (); }));
	// No renaming for the master bus or a record-armed track. A bus has no track, so only the
	// master test applies to it.
	items.back ().set_sensitive (!_route->is_master () && !(t && t->rec_enable_control () && t->rec_enable_control ()->get_value () != 0));
	items.push_back (MenuElem (_("Color..."), [this] () { choose_color (dynamic_cast<Gtk::Window*> (get_toplevel ())); }));
	items.push_back (MenuElem (_("Comments..."), [this] () { open_comment_editor (); }));
	if (inputs) {
		items.push_back (MenuElem (_("Inputs..."), [this] () { edit_input_configuration (); }));
	}
	items.push_back (MenuElem (_("Outputs..."), [this] () { edit_output_configuration (); }));
}

void
RouteStrip::add_active_item (Gtk::Menu_Helpers::MenuList& items)
{
	using namespace Gtk::Menu_Helpers;
	bool const active = _route->active ();
	items.push_back (CheckMenuElem (_("Active")));
	Gtk::CheckMenuItem* i = static_cast<Gtk::CheckMenuItem*> (&items.back ());
	// Set before the handler is connected: GTK activates the item when its state changes, and a
	// connected handler would switch the route while the menu is being built.
	i->set_active (active);
	i->set_sensitive (!_session || !_session->transport_rolling ());
	// Captures the state the menu showed, so a click asks for its opposite even if the route has
	// changed meanwhile.
	i->signal_activate ().connect ([this, active] () { set_route_active (!active, false); });
}

void
RouteStrip::add_processing_items (Gtk::Menu_Helpers::MenuList& items, bool pins)
{
	using namespace Gtk::Menu_Helpers;
	if (pins) {
		items.push_back (MenuElem (_("Pin Connections..."), [this] () { manage_pins (); }));
	}
	items.push_back (CheckMenuElem (_("Protect Against Denormals")));
	Gtk::CheckMenuItem* dn = static_cast<Gtk::CheckMenuItem*> (&items.back ());
	// Also set before connecting, or opening the menu on a protected route would run the toggle.
	dn->set_active (_route->denormal_protection ());
	/* the route view's own item: its toggle reads it */
	denormal_menu_item = dn;
	dn->signal_activate ().connect ([this] () { toggle_denormal_protection (); });
}

void
RouteStrip::add_instrument_items (Gtk::Menu_Helpers::MenuList& items)
{
	using namespace Gtk::Menu_Helpers;
	std::shared_ptr<Processor> inst = _route->the_instrument ();
	// A MIDI track gets the patch selector even without an instrument, and another route gets it
	// if it has one.
	if (std::dynamic_pointer_cast<MidiTrack> (_route) || inst) {
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Patch Selector..."), [this] () { select_midi_patch (); }));
	}
	// A stereo instrument has nothing to fan out; one with 8 audio outputs gets both items. The
	// separator is already there, since an instrument passes the test above too.
	if (inst && inst->output_streams ().n_audio () > 2) {
		items.push_back (MenuElem (_("Fan out to Busses"), [this] () { fan_out (true, true); }));
		items.push_back (MenuElem (_("Fan out to Tracks"), [this] () { fan_out (false, true); }));
	}
}

// Returns the route's row in the editor, or null when there is no editor, route or row.
StripableTimeAxisView*
RouteStrip::select_editor_row ()
{
	PublicEditor* e = PublicEditor::instance ();
	StripableTimeAxisView* row = e && _route ? e->get_stripable_time_axis_by_id (_route->id ()) : nullptr;
	// An already selected row leaves the selection alone, so a selection of several rows survives;
	// otherwise this row replaces it.
	if (row && !e->get_selection ().selected (row)) {
		e->get_selection ().set (row);
	}
	return row;
}

void
RouteStrip::add_duplicate_item (Gtk::Menu_Helpers::MenuList& items)
{
	using namespace Gtk::Menu_Helpers;
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Duplicate..."), [this] () { duplicate_selected_routes (); }));
}

void
RouteStrip::add_remove_item (Gtk::Menu_Helpers::MenuList& items)
{
	using namespace Gtk::Menu_Helpers;
	items.push_back (SeparatorElem ());
	// The action is called by name and is not told which strip's menu it came from.
	items.push_back (MenuElem (_("Remove"), [] () { ActionManager::do_action ("Editor", "remove-track"); }));
}

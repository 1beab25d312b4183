/* MixerStrip: its menus, the level meter menu of meter points and types
 * (with the meter point button's label) and the route operations menu.
 * The rest of the strip is in mixer_strip.cc. */

#include "mixer/window/mixer_strip.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/send.h"

#include "text/control_names.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "export/rta_manager.h"
#include "app_hooks/gui_shell.h"
#include "strips/meters/gain_meter.h"
#include "strips/meters/velmor_meter.h"

using namespace VELMOR;

// Reads the meter point back from the route, so the button shows what the route has and not what a
// menu item asked for.
void
MixerStrip::meter_changed ()
{
	if (!_route) {
		return;
	}
	_send_gain->meter_point_button_widget ().set_text (meter_point_string (_route->meter_point ()));
	_send_gain->setup_meters (0);
	_send_gain->reset_peak_display ();
}

std::string
MixerStrip::meter_point_string (MeterPoint mp) const
{
	if (_strip_width < 0) {
		/* no width yet: nothing to label */
		return std::string ();
	}
	// The part before the bar is context for translators and is not displayed. MeterCustom falls
	// to the default, as does a value not listed.
	switch (mp) {
	case MeterInput:
		return S_("MeterWide|In");
	case MeterPreFader:
		return S_("MeterWide|Pre");
	case MeterPostFader:
		return S_("MeterWide|Post");
	case MeterOutput:
		return S_("MeterWide|Out");
	default:
		return S_("MeterWide|Custom");
	}
}

bool
MixerStrip::level_meter_button_press (GdkEventButton* ev)
{
	// While the strip shows a send, or has no route, the press is left unhandled and no menu
	// opens.
	if (std::dynamic_pointer_cast<Send> (current_delivery ()) || !_route) {
		return false;
	}
	if (ev->button == 3) {
		popup_level_meter_menu (ev);
		return true;
	}
	return false;
}

void
MixerStrip::popup_level_meter_menu (GdkEventButton* ev)
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* m = VELMOR_UI_UTILS::shared_popup_menu ();
	m->set_name (X_("VelmorContextMenu"));
	MenuList& items = m->items ();
	/* the radio items made active below must not act */
	struct Building {
		// Restores the earlier value on each way out, the early return below included. popup ()
		// returns without waiting for a choice, so the flag is down again by the time the user
		// picks an item.
		bool& flag;
		bool const was;
		Building (bool& f) : flag (f), was (f) { flag = true; }
		~Building () { flag = was; }
	} building (_meter_menu_building);

	// Points and types need a group each: a radio group has one active item, and the menu marks
	// both the current point and the current type.
	Gtk::RadioMenuItem::Group points;
	add_level_meter_item_point (items, points, _("Input"), MeterInput);
	add_level_meter_item_point (items, points, _("Pre Fader"), MeterPreFader);
	add_level_meter_item_point (items, points, _("Post Fader"), MeterPostFader);
	add_level_meter_item_point (items, points, _("Output"), MeterOutput);
	add_level_meter_item_point (items, points, _("Custom"), MeterCustom);

	// With no channels to meter, the menu ends after the points.
	if (_send_gain->meter_channels () == ChanCount::ZERO) {
		m->popup (ev->button, ev->time);
		return;
	}

	items.push_back (SeparatorElem ());
	Gtk::RadioMenuItem::Group types;
	for (MeterType t : { MeterPeak, MeterPeak0dB, MeterKrms, MeterIEC1DIN, MeterIEC1NOR, MeterIEC2BBC, MeterIEC2EBU, MeterK20, MeterK14, MeterK12, MeterVU }) {
		add_level_meter_item_type (items, types, ControlNames::meter_type_string (t), t);
	}

	// 4 is the master, 1 an audio track, 2 a MIDI track, 3 anything else. These are not the
	// numbers of MixerStripList::set_all_audio_midi_visibility, where 2 means busses and 3 MIDI
	// tracks.
	int const kind = _route->is_master () ? 4 : (is_audio_track () ? 1 : (is_midi_track () ? 2 : 3));
	MeterType const cur = _route->meter_type ();
	std::string const label = ControlNames::meter_type_string (cur);
	RouteGroup* g = _route->route_group ();
	items.push_back (SeparatorElem ());
	// The three entries keep the type the route had when the menu was opened, the same one their
	// labels name. The first argument picks the reach: -1 the group, 0 all, or the kind worked out
	// above.
	items.push_back (MenuElem (ZELT::string_compose (_("Change all in Group to %1"), label), [g, cur] () { VelmorMeter::SetMeterTypeMulti (-1, g, cur); }));
	items.push_back (MenuElem (ZELT::string_compose (_("Change all to %1"), label), [g, cur] () { VelmorMeter::SetMeterTypeMulti (0, g, cur); }));
	items.push_back (MenuElem (ZELT::string_compose (_("Change same track-type to %1"), label), [g, cur, kind] () { VelmorMeter::SetMeterTypeMulti (kind, g, cur); }));
	m->popup (ev->button, ev->time);
}

void
MixerStrip::add_level_meter_item_point (Gtk::Menu_Helpers::MenuList& items, Gtk::RadioMenuItem::Group& group, std::string const& label, MeterPoint point)
{
	using namespace Gtk::Menu_Helpers;
	items.push_back (RadioMenuElem (group, label));
	// The element pushed is only a description; the widget made from it is the last item of the
	// list.
	Gtk::RadioMenuItem* i = dynamic_cast<Gtk::RadioMenuItem*> (&items.back ());
	i->signal_activate ().connect ([this, point] () { set_meter_point (point); });
	// set_active emits activate, and the handler is already connected. Only _meter_menu_building
	// stops it from writing to the route, so these helpers must be called with that flag set.
	i->set_active (_route && _route->meter_point () == point);
}

void
MixerStrip::add_level_meter_item_type (Gtk::Menu_Helpers::MenuList& items, Gtk::RadioMenuItem::Group& group, std::string const& label, MeterType type)
{
	using namespace Gtk::Menu_Helpers;
	items.push_back (RadioMenuElem (group, label));
	Gtk::RadioMenuItem* i = dynamic_cast<Gtk::RadioMenuItem*> (&items.back ());
	i->signal_activate ().connect ([this, type] () { set_meter_type (type); });
	i->set_active (_route && _route->meter_type () == type);
}

void
MixerStrip::set_meter_point (MeterPoint p)
{
	// Turns away the activations caused by building the menu; a user's pick comes later, with the
	// flag down.
	if (_meter_menu_building || !_route) {
		return;
	}
	_route->set_meter_point (p);
}

void
MixerStrip::set_meter_type (MeterType t)
{
	if (_meter_menu_building || !_route) {
		return;
	}
	_route->set_meter_type (t);
}

void
MixerStrip::fill_route_ops_menu (Gtk::Menu_Helpers::MenuList& items)
{
	using namespace Gtk::Menu_Helpers;
	// The RTA handler below captures this shared pointer, so the route stays alive as long as the
	// menu item does, even if the strip lets go of it.
	std::shared_ptr<Route> r = _route;
	bool const bus = r->praxel_bus_number () != 0;
	add_naming_items (items, !r->is_master () && !bus);
	if (!r->is_singleton () && !bus) {
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Save As Template..."), [this] () { save_as_template (); }));
		items.push_back (SeparatorElem ());
		add_active_item (items);
	}
	// The second argument tells whether the route has at least one plug-in.
	add_processing_items (items, (bool) r->nth_plugin (0));
	if (!(r->presentation_info ().flags () & 0x80c0)) {
		items.push_back (CheckMenuElem (_("RTA")));
		Gtk::CheckMenuItem* rta = static_cast<Gtk::CheckMenuItem*> (&items.back ());
		// Set before the handler is connected, so showing the present state does not attach or
		// remove anything; the radio items above connect first and need a flag instead.
		rta->set_active (RTAManager::instance ()->attached (r));
		rta->signal_activate ().connect ([r] () {
			// Asks the manager again and ignores the tick, so the choice is right even if the
			// route was attached or removed elsewhere while the menu was open.
			if (RTAManager::instance ()->attached (r)) {
				RTAManager::instance ()->remove (r);
			} else {
				/* attached: the analyser's window shows what it measures */
				RTAManager::instance ()->attach (r);
				// A hook that may be unset; the route is attached either way.
				if (GUIShell::show_realtime_analyzer) {
					GUIShell::show_realtime_analyzer ();
				}
			}
		});
	}
	add_instrument_items (items);
	/* both act on the editor's selected tracks: without a row of this
	 * route there there is nothing to select for them */
	StripableTimeAxisView* row = select_editor_row ();
	// The master and the other singletons, and the mix busses, get neither item, even with a row
	// in the editor.
	if (row && !r->is_singleton () && !bus) {
		add_duplicate_item (items);
		add_remove_item (items);
	}
}

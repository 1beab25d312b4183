/* RouteUI: the context menus of the mute, solo and record buttons. */

#include "strips/route/route_ui.h"

#include <gtkmm/separatormenuitem.h>

#include "velmor/control/controls.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"

using namespace VELMOR;

namespace {

// The item is managed, so the menu it is appended to destroys it. It is shown here because the
// mute and record menus never call show_all, and an item left hidden would not appear.
Gtk::CheckMenuItem*
append_check (Gtk::Menu* m, std::string const& text)
{
	Gtk::CheckMenuItem* i = Gtk::manage (new Gtk::CheckMenuItem (text));
	m->append (*i);
	i->show ();
	return i;
}

} // namespace

// Runs from mute_press the first time the menu is wanted. Without a route it leaves mute_menu
// unset.
void
RouteUI::build_mute_menu ()
{
	if (!_route) {
		return;
	}
	mute_menu = new Gtk::Menu;
	mute_menu->set_name ("VelmorContextMenu");

	struct Row {
		char const* text;
		MuteMaster::MutePoint point;
		// Address of the RouteUI pointer that receives the item, so that muting_change can find it
		// later.
		Gtk::CheckMenuItem** member;
	} const rows[] = {
		{ _("Pre Fader Sends"), MuteMaster::PreFader, &pre_fader_mute_check },
		{ _("Post Fader Sends"), MuteMaster::PostFader, &post_fader_mute_check },
		{ _("Control Outs"), MuteMaster::Listen, &control_outs_mute_check },
		{ _("Main Outs"), MuteMaster::Main, &main_outs_mute_check },
		{ _("Surround Send"), MuteMaster::SurroundSend, &surround_send_mute_check },
	};
	for (auto const& r : rows) {
		Gtk::CheckMenuItem* i = append_check (mute_menu, r.text);
		// The tick is set before the handler is connected; in the other order, filling in the
		// initial state would write the mute points back to the route.
		init_mute_menu (r.point, i);
		// The handler outlives this table, so it captures a copy of the point and not the loop's
		// reference.
		MuteMaster::MutePoint const point = r.point;
		i->signal_toggled ().connect ([this, point, i] () { toggle_mute_menu (point, i); });
		*r.member = i;
	}

	_route->mute_master ()->MutePointChanged.connect (route_connections, ZELT::invalidator (*this), [this] () { muting_change (); }, gui_loop ());
}

void
RouteUI::init_mute_menu (MuteMaster::MutePoint mp, Gtk::CheckMenuItem* check)
{
	check->set_active (_route->mute_control ()->mute_points () & mp);
}

// Changes one bit and keeps the rest: with PreFader and Main set, unticking Main writes back
// PreFader alone.
void
RouteUI::toggle_mute_menu (MuteMaster::MutePoint mp, Gtk::CheckMenuItem* check)
{
	MuteMaster::MutePoint const points = _route->mute_control ()->mute_points ();
	if (check->get_active ()) {
		_route->mute_control ()->set_mute_points (MuteMaster::MutePoint (points | mp));
	} else {
		_route->mute_control ()->set_mute_points (MuteMaster::MutePoint (points & ~mp));
	}
}

// Brings the ticks in line when the mute points change elsewhere, for instance through another
// view of the same route.
void
RouteUI::muting_change ()
{
	if (!_route) {
		return;
	}
	MuteMaster::MutePoint const current = _route->mute_control ()->mute_points ();
	struct {
		Gtk::CheckMenuItem* item;
		MuteMaster::MutePoint point;
	} const rows[] = {
		{ pre_fader_mute_check, MuteMaster::PreFader },
		{ post_fader_mute_check, MuteMaster::PostFader },
		{ control_outs_mute_check, MuteMaster::Listen },
		{ main_outs_mute_check, MuteMaster::Main },
		{ surround_send_mute_check, MuteMaster::SurroundSend },
	};
	for (auto const& r : rows) {
		bool const yn = (current & r.point) != 0;
		// Setting a tick emits toggled, which runs toggle_mute_menu; touching only the items that
		// differ keeps a change made in this menu from echoing.
		if (r.item && r.item->get_active () != yn) {
			r.item->set_active (yn);
		}
	}
}

// As in the mute menu, each item gets its state before its handler. The items are not shown one by
// one, hence the show_all at the end.
void
RouteUI::build_solo_menu ()
{
	if (!_route) {
		return;
	}
	solo_menu = new Gtk::Menu;
	solo_menu->set_name ("VelmorContextMenu");

	Gtk::CheckMenuItem* isolate = Gtk::manage (new Gtk::CheckMenuItem (_("Solo Isolate")));
	isolate->set_active (_route->solo_isolate_control ()->solo_isolated ());
	isolate->signal_toggled ().connect ([this, isolate] () { toggle_solo_isolated (isolate); });
	solo_menu->append (*isolate);
	solo_isolated_check = isolate;

	Gtk::CheckMenuItem* safe = Gtk::manage (new Gtk::CheckMenuItem (_("Solo Safe (Locked)")));
	safe->set_active (_route->solo_safe_control ()->solo_safe ());
	safe->signal_toggled ().connect ([this, safe] () { toggle_solo_safe (safe); });
	solo_menu->append (*safe);
	solo_safe_check = safe;

	solo_menu->show_all ();
}

void
RouteUI::toggle_solo_isolated (Gtk::CheckMenuItem* check)
{
	if (!_route) {
		return;
	}
	bool const view = check->get_active ();
	bool const model = _route->solo_isolate_control ()->solo_isolated ();
	// A tick that merely catches up with the control must not set it again.
	if (view != model) {
		// No list of routes is built here as the indicator's click does; UseGroup leaves the
		// group's share to the control.
		_route->solo_isolate_control ()->set_value (view ? 1.0 : 0.0, ZELT::Controllable::UseGroup);
	}
}

void
RouteUI::toggle_solo_safe (Gtk::CheckMenuItem* check)
{
	if (!_route) {
		return;
	}
	_route->solo_safe_control ()->set_value (check->get_active () ? 1.0 : 0.0, ZELT::Controllable::UseGroup);
}

// Called at every context click on the record button: the menu is made once, but its ticks and
// sensitivity are refreshed each time. Without a track nothing is built, which is why
// rec_enable_release tests record_menu before the popup.
void
RouteUI::build_record_menu ()
{
	std::shared_ptr<Track> t = track ();
	if (!t) {
		return;
	}

	if (!record_menu) {
		record_menu = new Gtk::Menu;
		record_menu->set_name ("VelmorContextMenu");
		rec_safe_item = append_check (record_menu, _("Rec-Safe"));
		rec_safe_item->signal_toggled ().connect (sigc::mem_fun (*this, &RouteUI::toggle_rec_safe));
		// Only a MIDI track gets the step entry item, so later uses test step_edit_item first.
		if (is_midi_track ()) {
			Gtk::SeparatorMenuItem* sep = Gtk::manage (new Gtk::SeparatorMenuItem);
			record_menu->append (*sep);
			sep->show ();
			step_edit_item = append_check (record_menu, _("Step Entry"));
			step_edit_item->signal_toggled ().connect (sigc::mem_fun (*this, &RouteUI::toggle_step_edit));
		}
	}

	bool const armed = t->rec_enable_control ()->get_value () != 0;

	/* the items' toggles must not write back while they are brought up to date */
	++_i_am_the_modifier;
	if (step_edit_item) {
		// Both items are greyed while the track is armed, matching the refusal in their handlers.
		step_edit_item->set_sensitive (!armed);
		step_edit_item->set_active (midi_track ()->step_editing ());
	}
	if (rec_safe_item) {
		rec_safe_item->set_sensitive (!armed);
		rec_safe_item->set_active (t->rec_safe_control ()->get_value () != 0);
	}
	// Nothing may return between the increment and this line, or both handlers would ignore the
	// user's clicks from then on.
	--_i_am_the_modifier;
}

// The armed state is read again here because it can change while the menu is open. A refused
// toggle leaves the tick out of step with the control until build_record_menu next refreshes it.
void
RouteUI::toggle_rec_safe ()
{
	if (_i_am_the_modifier || !rec_safe_item) {
		return;
	}
	std::shared_ptr<Track> t = track ();
	if (!t || !t->rec_safe_control ()) {
		return;
	}
	/* an armed track keeps its protection as it is */
	if (t->rec_enable_control ()->get_value () != 0) {
		return;
	}
	t->rec_safe_control ()->set_value (rec_safe_item->get_active () ? 1.0 : 0.0, ZELT::Controllable::UseGroup);
}

void
RouteUI::toggle_step_edit ()
{
	if (_i_am_the_modifier || !step_edit_item) {
		return;
	}
	std::shared_ptr<MidiTrack> mt = midi_track ();
	// No MIDI track, or an armed one, leaves step editing unchanged.
	if (!mt || mt->rec_enable_control ()->get_value () != 0) {
		return;
	}
	mt->set_step_editing (step_edit_item->get_active ());
}

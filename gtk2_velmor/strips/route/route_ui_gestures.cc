/* RouteUI: the clicks on mute, solo, record, monitoring and the isolate and
 * safe indicators. One gesture decides which routes a change reaches (the
 * route with what selection and groups add, the route alone against its
 * group, or every route); every change goes through the session's control
 * operations, so the engine applies group and VCA rules once for the list. */

#include "strips/route/route_ui.h"

#include <optional>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "widgets/binding_proxy.h"
#include "widgets/velmor_button.h"
#include "zedor2ezu/keyboard.h"

#include "config/ui_config.h"
#include "utils/utils.h"
#include "editing/editor/public_editor.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;
typedef ZELT::Controllable::GroupControlDisposition Disposition;

namespace {

bool
is_multi_click (GdkEventButton* ev)
{
	return ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS;
}

bool
primary_tertiary (GdkEventButton* ev)
{
	return Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
}

std::shared_ptr<RouteList>
routes_of (StripableList const& sl)
{
	std::shared_ptr<RouteList> rl (new RouteList);
	for (auto const& s : sl) {
		if (std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s)) {
			rl->push_back (r);
		}
	}
	return rl;
}

StripableList
all_routes (Session* s)
{
	std::shared_ptr<RouteList const> rl = s->get_routes ();
	return StripableList (rl->begin (), rl->end ());
}

StripableList
just (std::shared_ptr<Route> r)
{
	StripableList sl;
	sl.push_back (r);
	return sl;
}

/* the stripables a click on `r` reaches through the selection and its groups */
StripableList
selection_list (Session* s, std::shared_ptr<Route> r, bool (RouteGroup::*test) () const)
{
	StripableList sl;
	s->selection ().get_stripables_for_op (sl, r, test);
	return sl;
}

/* What a press on a mute or solo button answers before the button acts: a
 * double or triple click is taken; a press without a route and session, or
 * a binding gesture (the binding proxy's), is not; nothing otherwise. */
std::optional<bool>
early_press_answer (GdkEventButton* ev, bool routed)
{
	if (is_multi_click (ev)) {
		return true;
	}
	if (!routed || VelmorWidgets::BindingProxy::is_bind_action (ev)) {
		return false;
	}
	return std::nullopt;
}

/* A release on a solo isolate or solo safe indicator that shows `view`,
 * the route's own state being `model`: with the primary and tertiary
 * modifiers every route takes the opposite of the route's state; else,
 * while the indicator has not changed yet, the route and what its selection
 * and solo group reach take the opposite of what it shows. */
template <typename Control>
void
toggle_solo_flag (Session* s, std::shared_ptr<Route> r, GdkEventButton* ev, bool view, bool model,
                  std::shared_ptr<Control> (Stripable::*control) () const)
{
	if (primary_tertiary (ev)) {
		StripableList sl = all_routes (s);
		s->set_controls (Session::stripable_list_to_control_list (sl, control), model ? 0.0 : 1.0, ZELT::Controllable::NoGroup);
	} else if (model == view) {
		StripableList sl = selection_list (s, r, &RouteGroup::is_solo);
		s->set_controls (Session::stripable_list_to_control_list (sl, control), view ? 0.0 : 1.0, ZELT::Controllable::NoGroup);
	}
}

/* nested suspensions of the editor's route redisplay: the first one and the
 * last resumption act */
struct RedisplaySuspension {
	RedisplaySuspension ()
	{
		if (PublicEditor::instance ()) {
			PublicEditor::instance ()->enter_track_list_suspension ();
		}
	}
	~RedisplaySuspension ()
	{
		if (PublicEditor::instance ()) {
			PublicEditor::instance ()->leave_track_list_suspension ();
		}
	}
};

} // namespace

int
RouteUI::group_override_disposition ()
{
	return (Config && Config->get_group_override_inverts ()) ? ZELT::Controllable::InverseGroup : ZELT::Controllable::NoGroup;
}

bool
RouteUI::mute_press (GdkEventButton* ev)
{
	if (std::optional<bool> const early = early_press_answer (ev, _route && _session)) {
		return *early;
	}
	if (Keyboard::is_context_menu_event (ev)) {
		if (!mute_menu) {
			build_mute_menu ();
		}
		mute_menu->popup (ev->button, ev->time);
		return true;
	}

	if (Keyboard::is_momentary_push_event (ev)) {
		delete _mute_release;
		_mute_release = new SoloMuteRelease (_route->mute_control ()->muted ());
	}

	if (ev->button != 1 && !Keyboard::is_button2_event (ev)) {
		return false;
	}

	double const toggled = _route->mute_control ()->muted_by_self () ? 0.0 : 1.0;

	if (primary_tertiary (ev)) {
		/* mute all: never the master, the monitor bus or the surround master */
		StripableList all;
		_session->get_stripables (all, PresentationInfo::AllStripables);
		StripableList sl;
		for (auto const& s : all) {
			if (!(s->presentation_info ().flags () & (PresentationInfo::MasterOut | PresentationInfo::MonitorOut | PresentationInfo::SurroundMaster | PresentationInfo::Auditioner))) {
				sl.push_back (s);
			}
		}
		if (_mute_release) {
			_mute_release->set (routes_of (sl));
		}
		_session->set_controls (Session::stripable_list_to_control_list (sl, &Stripable::mute_control), toggled, ZELT::Controllable::NoGroup);
	} else if (Keyboard::is_group_override_event (ev)) {
		if (ev->button != 1) {
			return false;
		}
		StripableList sl = just (_route);
		if (_mute_release) {
			_mute_release->set (routes_of (sl));
		}
		_route->mute_control ()->start_touch (Temporal::timepos_t (_session->audible_sample ()));
		_session->set_controls (Session::stripable_list_to_control_list (sl, &Stripable::mute_control), toggled, ZELT::Controllable::InverseGroup);
	} else {
		StripableList sl = selection_list (_session, _route, &RouteGroup::is_mute);
		if (_mute_release) {
			_mute_release->set (routes_of (sl));
		}
		_session->set_controls (Session::stripable_list_to_control_list (sl, &Stripable::mute_control), toggled, ZELT::Controllable::NoGroup);
	}
	return false;
}

bool
RouteUI::mute_release (GdkEventButton*)
{
	if (_mute_release) {
		_mute_release->release (_session, true);
		delete _mute_release;
		_mute_release = 0;
	}
	if (_route && _session) {
		_route->mute_control ()->stop_touch (Temporal::timepos_t (_session->audible_sample ()));
	}
	return false;
}

bool
RouteUI::solo_press (GdkEventButton* ev)
{
	if (std::optional<bool> const early = early_press_answer (ev, _route && _session)) {
		return *early;
	}
	if (Keyboard::is_context_menu_event (ev)) {
		if (!solo_menu) {
			build_solo_menu ();
		}
		solo_menu->popup (ev->button, ev->time);
		return false;
	}

	std::shared_ptr<SoloControl> sc = _route->solo_control ();

	if (Keyboard::is_momentary_push_event (ev)) {
		delete _solo_release;
		_solo_release = new SoloMuteRelease (sc->self_soloed ());
	}

	if (ev->button != 1 && !Keyboard::is_button2_event (ev)) {
		return false;
	}

	if (primary_tertiary (ev)) {
		/* solo all: the value decides, not the self-solo flag */
		StripableList sl;
		_session->get_stripables (sl, PresentationInfo::AllRoutes);
		if (_solo_release) {
			_solo_release->set (routes_of (sl));
		}
		_session->set_controls (Session::stripable_list_to_control_list (sl, &Stripable::solo_control),
		                        sc->get_value () == 0 ? 1.0 : 0.0, ZELT::Controllable::NoGroup);
		return false;
	}

	bool const exclusive = Keyboard::modifier_state_contains (ev->state, Keyboard::PrimaryModifier | Keyboard::SecondaryModifier)
	                       || (!sc->self_soloed () && Config && Config->get_exclusive_solo ());

	if (exclusive) {
		_session->prepare_momentary_solo (_solo_release, true, _route);
		{
			RedisplaySuspension rs;
			_session->set_control (sc, 1.0, ZELT::Controllable::NoGroup);
		}
		if (!_solo_release && UIConfiguration::instance ().get_exclusive_solo_selects_route ()) {
			/* the editor's own selection of the route's row */
			_session->selection ().select_stripable_and_maybe_group (_route, SelectionSet, false);
		}
		return false;
	}

	double const toggled = sc->self_soloed () ? 0.0 : 1.0;

	if (Keyboard::is_group_override_event (ev)) {
		if (ev->button == 1) {
			StripableList sl = just (_route);
			_session->set_controls (Session::stripable_list_to_control_list (sl, &Stripable::solo_control), toggled, ZELT::Controllable::InverseGroup);
		}
		/* no momentary release for an override click */
		delete _solo_release;
		_solo_release = 0;
		return false;
	}

	StripableList sl = selection_list (_session, _route, &RouteGroup::is_solo);
	if (_solo_release) {
		_solo_release->set (routes_of (sl));
	}
	_session->set_controls (Session::stripable_list_to_control_list (sl, &Stripable::solo_control), toggled, ZELT::Controllable::NoGroup);
	return false;
}

bool
RouteUI::solo_release (GdkEventButton*)
{
	if (_solo_release) {
		_solo_release->release (_session, false);
		delete _solo_release;
		_solo_release = 0;
	}
	return false;
}

bool
RouteUI::rec_enable_press (GdkEventButton* ev)
{
	if (is_multi_click (ev)) {
		return true;
	}
	if (VelmorWidgets::BindingProxy::is_bind_action (ev)) {
		return false;
	}
	if (!VELMOR_UI_UTILS::engine_is_running ()) {
		return false;
	}
	if (!_route || !_session) {
		return false;
	}

	if (is_midi_track () && midi_track ()->step_editing () && !Keyboard::is_context_menu_event (ev)) {
		midi_track ()->set_step_editing (false);
		return false;
	}
	if (is_track () && Keyboard::is_context_menu_event (ev)) {
		/* the button's own menu comes at the release: the row's menu
		 * must not come up under it */
		return true;
	}

	if (!is_track () || !rec_enable_button || Keyboard::is_momentary_push_event (ev)) {
		return false;
	}

	std::shared_ptr<Track> t = track ();
	double const toggled = t->rec_enable_control ()->get_value () == 0 ? 1.0 : 0.0;

	if (primary_tertiary (ev)) {
		StripableList sl = all_routes (_session);
		_session->set_controls (Session::stripable_list_to_control_list (sl, &Stripable::rec_enable_control), toggled, ZELT::Controllable::NoGroup);
	} else if (Keyboard::is_group_override_event (ev) && ev->button == 1) {
		_session->set_control (t->rec_enable_control (), toggled, Disposition (group_override_disposition ()));
	} else if (!Keyboard::is_context_menu_event (ev) && ev->button == 1) {
		StripableList sl = selection_list (_session, _route, &RouteGroup::is_recenable);
		_session->set_controls (Session::stripable_list_to_control_list (sl, &Stripable::rec_enable_control), toggled, ZELT::Controllable::NoGroup);
	}
	return false;
}

bool
RouteUI::rec_enable_release (GdkEventButton* ev)
{
	if (is_track () && Keyboard::is_context_menu_event (ev)) {
		build_record_menu ();
		if (record_menu) {
			record_menu->popup (ev->button, ev->time);
			/* the row beneath must not pop its own menu over this one */
			return true;
		}
	}
	return false;
}

bool
RouteUI::monitor_input_press (GdkEventButton*)
{
	return false;
}

bool
RouteUI::monitor_input_release (GdkEventButton* ev)
{
	return monitor_release (ev, MonitorInput);
}

bool
RouteUI::monitor_disk_press (GdkEventButton*)
{
	return false;
}

bool
RouteUI::monitor_disk_release (GdkEventButton* ev)
{
	return monitor_release (ev, MonitorDisk);
}

bool
RouteUI::monitor_release (GdkEventButton* ev, MonitorChoice monitor_choice)
{
	if (ev->button != 1) {
		return false;
	}
	std::shared_ptr<Track> t = track ();
	if (!t || !_session) {
		return true;
	}

	int const mc = (int) t->monitoring_control ()->get_value ();
	/* input and disk may be on together: each button flips its own bit */
	int const value = (mc & monitor_choice) ? (mc & ~monitor_choice) : (mc | monitor_choice);

	if (primary_tertiary (ev)) {
		StripableList sl = all_routes (_session);
		_session->set_controls (Session::stripable_list_to_control_list (sl, &Stripable::monitoring_control), value, ZELT::Controllable::NoGroup);
	} else if (Keyboard::is_group_override_event (ev)) {
		_session->set_control (t->monitoring_control (), value, Disposition (group_override_disposition ()));
	} else {
		StripableList sl = selection_list (_session, _route, &RouteGroup::is_monitoring);
		_session->set_controls (Session::stripable_list_to_control_list (sl, &Stripable::monitoring_control), value, ZELT::Controllable::NoGroup);
	}
	return false;
}

bool
RouteUI::solo_isolate_button_release (GdkEventButton* ev)
{
	if (is_multi_click (ev)) {
		return true;
	}
	if (ev->button != 1 || !_route || !_session || !solo_isolated_led) {
		return false;
	}
	bool const view = solo_isolated_led->active_state () != Zedor2ezu::Off;
	bool const model = _route->solo_isolate_control ()->solo_isolated ();
	toggle_solo_flag (_session, _route, ev, view, model, &Stripable::solo_isolate_control);
	return false;
}

bool
RouteUI::solo_safe_button_release (GdkEventButton* ev)
{
	if (is_multi_click (ev)) {
		return true;
	}
	if (ev->button != 1 || !_route || !_session || !solo_safe_led) {
		return false;
	}
	bool const view = solo_safe_led->active_state () != Zedor2ezu::Off;
	bool const model = _route->solo_safe_control ()->solo_safe ();
	toggle_solo_flag (_session, _route, ev, view, model, &Stripable::solo_safe_control);
	return false;
}

/*
 * Implements the editor row of a VCA: header buttons, a gain slider, a number label, a context
 * menu and two child lanes for fader and mute automation. The constructor builds the parts that
 * need no VCA; set_vca then attaches one and adds the slider, the lanes and the signal
 * connections. Clicks write to the VCA's controls, and the Changed signals of solo and mute bring
 * the new state back into the buttons. When the VCA drops its references, the row lets go of it
 * and deletes itself from an idle callback, so most methods test _vca first.
 */
#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/menu.h>

#include "zelt/event_loop.h"
#include "zelt/string_convert.h"
#include "zelt/transmitter.h"

#include "velmor/control/automation_list.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/vca.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/editor/public_editor.h"
#include "editing/rows/vca_time_axis_view.h"
#include "mixer/window/mixer_ui.h"
#include "strips/route/stripable_colour_dialog.h"

using namespace VelmorWidgets;

VCATimeAxisView::VCATimeAxisView (PublicEditor& ed, VELMOR::Session* s, VelmorCanvas::Canvas& c)
	: StripableTimeAxisView (ed, s, c)
	, gain_slider (0)
	, automation_action_menu (0)
	, _number_char_width (0)
{
	controls_base_unselected_name = "ControlMasterBaseUnselected";
	controls_base_selected_name = "ControlMasterBaseSelected";

	solo_button.set_name ("solo button");
	solo_button.set_tooltip_text (_("Solo assigned channels"));
	mute_button.set_name ("mute button");
	mute_button.set_text (S_("Mute|M"));
	mute_button.set_tooltip_text (_("Mute assigned channels"));
	drop_button.set_name ("mute button");
	drop_button.set_text (S_("VCA|D"));
	drop_button.set_tooltip_text (_("Unassign all channels"));
	automation_button.set_name ("route button");
	automation_button.set_text (S_("RTAV|A"));
	automation_button.set_tooltip_text (_("Automation"));

	for (VelmorButton* b : { &solo_button, &mute_button, &drop_button, &automation_button }) {
		b->unset_flags (Gtk::CAN_FOCUS);
		b->set_tweaks (VelmorButton::TrackHeader);
	}
	solo_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &VCATimeAxisView::solo_release), false);
	mute_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &VCATimeAxisView::mute_release), false);
	drop_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &VCATimeAxisView::drop_release), false);
	automation_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &VCATimeAxisView::automation_click), false);

	// Row 0 of the table takes the spacer, mute, solo and, when enabled, the number label. Row 2
	// takes automation, drop and the gain slider that set_vca attaches, which are the widgets
	// set_height hides on low rows.
	controls_table.attach (_spacer, 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_table.attach (mute_button, 1, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_table.attach (solo_button, 2, 3, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_table.attach (automation_button, 1, 2, 2, 3, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_table.attach (drop_button, 2, 3, 2, 3, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	/* the spacer is one button large */
	const Gtk::Requisition req = mute_button.size_request ();
	// The size was requested after the label and tweaks were applied to the mute button, because a
	// button's request depends on them.
	_spacer.set_size_request (req.width, req.height);
	_spacer.show ();
	for (VelmorButton* b : { &solo_button, &mute_button, &drop_button, &automation_button }) {
		b->show ();
	}

	// The event loop of the constructing thread is handed to both connections, so their handlers
	// run there, where touching widgets is allowed.
	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	if (s) {
		s->config.ParameterChanged.connect (config_connections, ZELT::invalidator (*this), [this] (std::string p) { parameter_changed (p); }, loop);
	}
	if (VELMOR::Config) {
		VELMOR::Config->ParameterChanged.connect (config_connections, ZELT::invalidator (*this), [this] (std::string p) { parameter_changed (p); }, loop);
	}
	// This connection is not part of config_connections, so the destructor disconnects it
	// separately.
	_ui_config_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &VCATimeAxisView::parameter_changed));
	controls_ebox.set_name (controls_base_unselected_name);
	time_axis_frame.set_name (controls_base_unselected_name);
}

// The connections go first, so no VCA or configuration change can call into a row that is being
// taken apart. CatchDeletion is emitted while the object is still a complete VCATimeAxisView with
// its slider in place. The slider is deleted afterwards, while controls_table, a base class
// member, still exists.
VCATimeAxisView::~VCATimeAxisView ()
{
	_ui_config_connection.disconnect ();
	vca_connections.drop_connections ();
	config_connections.drop_connections ();
	delete automation_action_menu;
	CatchDeletion (this); /* EMIT SIGNAL */
	delete gain_slider;
}

std::shared_ptr<VELMOR::Stripable>
VCATimeAxisView::stripable () const
{
	return _vca;
}

// The id is built from the VCA's own id, so it stays distinct between VCA rows. Without a VCA
// there is nothing to key on and the result is empty.
std::string
VCATimeAxisView::state_id () const
{
	return _vca ? std::string ("vtv ") + _vca->id ().to_s () : std::string ();
}

uint32_t
VCATimeAxisView::color () const
{
	return _vca ? _vca->presentation_info ().color () : AxisView::color ();
}

// A row without a VCA counts as not shown, both before set_vca and after self_delete.
bool
VCATimeAxisView::marked_for_display () const
{
	return _vca && !_vca->presentation_info ().hidden ();
}

// Returns true only if the visibility really changed. The stored flag is "hidden", the opposite of
// yn, so hidden () != yn means the row is already as asked: with hidden false and yn true it is
// shown already, and the result is false.
bool
VCATimeAxisView::set_marked_for_display (bool yn)
{
	if (!_vca || _vca->presentation_info ().hidden () != yn) {
		return false;
	}
	_vca->presentation_info ().set_hidden (!yn);
	return true;
}

// Expects a single call with a non-null VCA, since it creates the slider, the connections and the
// lanes outright. _vca has to be set first, because the lane creators and the update methods below
// read it.
void
VCATimeAxisView::set_vca (std::shared_ptr<VELMOR::VCA> v)
{
	_vca = v;
	gain_slider = new HSliderController (v->gain_control (), 75, 14);
	controls_table.attach (*gain_slider, 3, 5, 2, 3, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND, 1, 0);
	gain_slider->show ();

	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	// All VCA connections share vca_connections, so the destructor can cut them together.
	v->PropertyChanged.connect (vca_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& what) {
		if (what.contains (VELMOR::Properties::name)) {
			update_vca_name ();
		}
	}, loop);
	v->solo_control ()->Changed.connect (vca_connections, ZELT::invalidator (*this), [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_solo_display (); }, loop);
	v->mute_control ()->Changed.connect (vca_connections, ZELT::invalidator (*this), [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_mute_display (); }, loop);
	v->DropReferences.connect (vca_connections, ZELT::invalidator (*this), [this] () { self_delete (); }, loop);
	solo_button.set_controllable (v->solo_control ());
	mute_button.set_controllable (v->mute_control ());
	number_label.set_text (ZELT::to_string (v->number ()));

	// Runs once the slider exists, so that set_height also decides whether the slider is visible.
	set_height (preset_height (HeightNormal), OnlySelf);
	// False is only the default for a lane with no saved visibility; see saved_visibility.
	create_gain_automation_child (false);
	create_mute_automation_child (false);

	update_vca_name ();
	set_button_names ();
	// Sets the mute button as well, since update_solo_display ends by calling update_mute_display.
	update_solo_display ();
	update_track_number_visibility ();
	controls_table.show ();
	reset_visual_state ();
}

void
VCATimeAxisView::update_vca_name ()
{
	if (_vca) {
		name_label.set_text (_vca->name ());
	}
}

// The solo button's text follows the global configuration: "S" for plain solo, or "P" or "A" when
// solo acts as listen, depending on the listen position. With no configuration object it falls
// back to plain solo.
void
VCATimeAxisView::set_button_names ()
{
	if (!VELMOR::Config || !VELMOR::Config->get_solo_control_is_listen_control ()) {
		solo_button.set_text (S_("Solo|S"));
		solo_button.set_tooltip_text (_("Solo"));
		return;
	}
	switch (VELMOR::Config->get_listen_position ()) {
	case VELMOR::PreFaderListen:
		solo_button.set_text (S_("PreFader|P"));
		solo_button.set_tooltip_text (_("Pre-fade listen (PFL)"));
		break;
	case VELMOR::AfterFaderListen:
		solo_button.set_text (S_("AfterFader|A"));
		solo_button.set_tooltip_text (_("After-fade listen (AFL)"));
		break;
	}
}

// One handler serves the session, global and UI configurations, so it is told apart by parameter
// name alone and ignores names it does not know.
void
VCATimeAxisView::parameter_changed (std::string const& p)
{
	if (p == "track-name-number") {
		update_track_number_visibility ();
	} else if (p == "solo-control-is-listen-control" || p == "listen-position") {
		set_button_names ();
	}
}

// The VCA's own solo wins over solo from its masters: with both in force the button shows
// ExplicitActive, and ImplicitActive appears only when a master alone is responsible.
void
VCATimeAxisView::update_solo_display ()
{
	if (!_vca) {
		return;
	}
	std::shared_ptr<VELMOR::SoloControl> sc = _vca->solo_control ();
	if (sc->self_soloed ()) {
		solo_button.set_active_state (Zedor2ezu::ExplicitActive);
	} else if (sc->get_masters_value () != 0) {
		solo_button.set_active_state (Zedor2ezu::ImplicitActive);
	} else {
		solo_button.set_active_state (Zedor2ezu::Off);
	}
	update_mute_display ();
}

// Uses the same precedence as solo: muted by itself is explicit, muted only through masters is
// implicit.
void
VCATimeAxisView::update_mute_display ()
{
	if (!_vca) {
		return;
	}
	std::shared_ptr<VELMOR::MuteControl> mc = _vca->mute_control ();
	if (mc->muted_by_self ()) {
		mute_button.set_active_state (Zedor2ezu::ExplicitActive);
	} else if (mc->muted_by_masters ()) {
		mute_button.set_active_state (Zedor2ezu::ImplicitActive);
	} else {
		mute_button.set_active_state (Zedor2ezu::Off);
	}
}

void
VCATimeAxisView::update_track_number_visibility ()
{
	// The label is always detached first, so repeated calls never attach it twice and a disabled
	// option leaves no cell occupied.
	if (number_label.get_parent ()) {
		controls_table.remove (number_label);
	}
	if (!_session || !_session->config.get_track_name_number ()) {
		number_label.hide ();
		return;
	}
	controls_table.attach (number_label, 3, 4, 0, 1, Gtk::SHRINK, Gtk::EXPAND | Gtk::FILL, 1, 0);
	// The width of a "0" is measured once and kept for later calls.
	if (_number_char_width == 0) {
		Glib::RefPtr<Pango::Layout> layout = number_label.create_pango_layout ("0");
		int h;
		layout->get_pixel_size (_number_char_width, h);
	}
	int digits = 0;
	// Counts the decimal digits of the route count. The minimum of 1 makes a session without
	// routes count one digit instead of none.
	for (uint32_t n = std::max<uint32_t> (1, _session->nroutes ()); n; n /= 10) {
		++digits;
	}
	// Room for at least two digits plus two characters of margin, rounded down to an even number.
	// With 120 routes and a 7 pixel character: 3 digits, 7 * 5 = 35, so 34 pixels. With 5 routes:
	// 7 * 4 = 28.
	const int width = (_number_char_width * (2 + std::max (2, digits))) & ~1;
	number_label.set_size_request (width, -1);
	number_label.show ();
}

void
VCATimeAxisView::set_height (uint32_t h, TrackHeightMode m, bool from_idle)
{
	TimeAxisView::set_height (h, m, from_idle);
	// Compares the height the base class actually applied, not the requested h, which may have
	// been raised to the minimum or shared with child rows. A row of exactly the normal preset
	// still shows everything.
	const bool full = current_height () >= preset_height (HeightNormal);
	for (Gtk::Widget* w : { static_cast<Gtk::Widget*> (&drop_button), static_cast<Gtk::Widget*> (&automation_button), static_cast<Gtk::Widget*> (gain_slider) }) {
		// The slider pointer is null until set_vca has run.
		if (w) {
			w->set_visible (full);
		}
	}
	set_gui_property ("height", h);
}

bool
VCATimeAxisView::name_entry_changed (std::string const& str_arg)
{
	/* a VCA's name is never empty or only white space */
	const size_t b = str_arg.find_first_not_of (" \t\n\r");
	// Returning false refuses the entry and leaves the VCA's name as it was.
	if (b == std::string::npos || !_vca) {
		return false;
	}
	const size_t e = str_arg.find_last_not_of (" \t\n\r");
	// Trims both ends and keeps inner blanks: "  Drums " gives b = 2 and e = 6, so five
	// characters, "Drums". The label is not set here; it follows through the VCA's PropertyChanged
	// signal.
	_vca->set_name (str_arg.substr (b, e - b + 1));
	return true;
}

bool
VCATimeAxisView::solo_release (GdkEventButton*)
{
	if (_vca) {
		std::shared_ptr<VELMOR::SoloControl> sc = _vca->solo_control ();
		// Toggles the VCA's own solo only. If a master alone has it soloed, self_soloed () is
		// false, so a click adds the VCA's own solo rather than clearing the master's. NoGroup
		// keeps the change to this control.
		sc->set_value (sc->self_soloed () ? 0 : 1, ZELT::Controllable::NoGroup);
	}
	// The handler is connected ahead of the button's default one, and returning true ends the
	// handling of the event here.
	return true;
}

bool
VCATimeAxisView::mute_release (GdkEventButton*)
{
	if (_vca) {
		std::shared_ptr<VELMOR::MuteControl> mc = _vca->mute_control ();
		// As with solo, only the VCA's own mute is toggled; a mute coming from a master stays in
		// force.
		mc->set_value (mc->muted_by_self () ? 0 : 1, ZELT::Controllable::NoGroup);
	}
	return true;
}

bool
VCATimeAxisView::drop_release (GdkEventButton*)
{
	if (_vca) {
		_vca->Drop (); /* EMIT SIGNAL */
	}
	return true;
}

void
VCATimeAxisView::drop_all_slaves ()
{
	if (!_vca) {
		return;
	}
	_vca->Drop (); /* EMIT SIGNAL */
	if (Mixer_UI* m = Mixer_UI::instance ()) {
		// If the mixer is spilling this VCA, passing a null stripable ends the spill, which would
		// otherwise stay on a VCA whose channels were just told to leave.
		if (m->showing_spill_for (_vca)) {
			m->show_spill (std::shared_ptr<VELMOR::Stripable> ());
		}
	}
}

bool
VCATimeAxisView::automation_click (GdkEventButton* ev)
{
	// Other mouse buttons are swallowed, so they do not reach the handlers behind this button.
	if (ev->button != 1) {
		return true;
	}
	conditionally_add_to_selection ();
	// Built anew for each click, so the check marks match the lanes' current visibility.
	build_automation_action_menu (false);
	Zedor2ezu::anchored_menu_popup (automation_action_menu, &automation_button, "", 1, ev->time);
	return true;
}

bool
VCATimeAxisView::saved_visibility (AutomationTimeAxisView const& lane, bool show)
{
	/* a lane the session saved shown or hidden comes back so */
	bool yn = show;
	// The lane must already exist, as the value is read from its own GUI properties. A missing
	// value or one that does not parse as a boolean yields the caller's default.
	const std::string v = lane.gui_property ("visible");
	if (!v.empty () && ZELT::string_to_bool (v, yn)) {
		return yn;
	}
	return show;
}

void
VCATimeAxisView::create_gain_automation_child (bool show)
{
	// Without the control the lane pointer stays null; show_lane, show_existing_automation and the
	// menu builder all allow for that.
	if (!_vca->gain_control ()) {
		ZELT::error << _("VCA has no gain automation, unable to add automation track view.") << endmsg;
		return;
	}
	_gain_lane.reset (new AutomationTimeAxisView (_session, _vca, _vca->gain_control (), _vca->gain_control ()->parameter (), _editor, *this, _canvas, _("Fader")));
	// The lane is now held twice, by _gain_lane and by the row's child list.
	add_child (_gain_lane);
	_gain_lane->set_marked_for_display (saved_visibility (*_gain_lane, show));
}

void
VCATimeAxisView::create_mute_automation_child (bool show)
{
	if (!_vca->mute_control ()) {
		ZELT::error << _("VCA has no mute automation, unable to add automation track view.") << endmsg;
		return;
	}
	_mute_lane.reset (new AutomationTimeAxisView (_session, _vca, _vca->mute_control (), _vca->mute_control ()->parameter (), _editor, *this, _canvas, _("Mute")));
	add_child (_mute_lane);
	_mute_lane->set_marked_for_display (saved_visibility (*_mute_lane, show));
}

void
VCATimeAxisView::show_lane (std::shared_ptr<AutomationTimeAxisView> const& lane, bool yn)
{
	// A redisplay is queued only when the lane reports a change, so showing a lane that is already
	// visible costs no new layout.
	if (lane && lane->set_marked_for_display (yn)) {
		_editor.queue_redisplay_track_views ();
	}
}

void
VCATimeAxisView::show_all_automation ()
{
	/* the row acts on itself only, whatever the selection */
	show_lane (_gain_lane, true);
	show_lane (_mute_lane, true);
}

void
VCATimeAxisView::show_existing_automation ()
{
	for (std::shared_ptr<AutomationTimeAxisView> const& lane : { _gain_lane, _mute_lane }) {
		// Each link is tested before the next is used: lane, control, automation list, then
		// whether the list has any points. Lanes without data keep their present visibility.
		if (lane && lane->control () && lane->control ()->alist () && !lane->control ()->alist ()->empty ()) {
			show_lane (lane, true);
		}
	}
}

void
VCATimeAxisView::hide_all_automation ()
{
	show_lane (_gain_lane, false);
	show_lane (_mute_lane, false);
}

void
VCATimeAxisView::build_automation_action_menu (bool)
{
	using namespace Gtk::Menu_Helpers;
	// Deleting the old menu also drops its items and their handlers. Pointers to the previous menu
	// are invalid after this call.
	delete automation_action_menu;
	automation_action_menu = new Gtk::Menu;
	automation_action_menu->set_name ("VelmorContextMenu");
	MenuList& items = automation_action_menu->items ();
	items.push_back (MenuElem (_("Show All Automation"), sigc::mem_fun (*this, &VCATimeAxisView::show_all_automation)));
	items.push_back (MenuElem (_("Show Existing Automation"), sigc::mem_fun (*this, &VCATimeAxisView::show_existing_automation)));
	items.push_back (MenuElem (_("Hide All Automation"), sigc::mem_fun (*this, &VCATimeAxisView::hide_all_automation)));
	for (auto const& lane : { std::make_pair (_gain_lane, std::string (_("Fader"))), std::make_pair (_mute_lane, std::string (_("Mute"))) }) {
		if (!lane.first) {
			continue;
		}
		items.push_back (CheckMenuElem (lane.second));
		Gtk::CheckMenuItem* c = dynamic_cast<Gtk::CheckMenuItem*> (&items.back ());
		// Set before signal_toggled is connected, otherwise ticking the item here would already
		// run show_lane.
		c->set_active (lane.first->marked_for_display ());
		// A weak pointer keeps the menu from prolonging the lane's life; if the lane is gone when
		// the item is toggled, nothing happens. The raw item pointer c is fine to capture, since
		// the handler belongs to that item.
		std::weak_ptr<AutomationTimeAxisView> w (lane.first);
		c->signal_toggled ().connect ([this, c, w] () {
			if (std::shared_ptr<AutomationTimeAxisView> l = w.lock ()) {
				show_lane (l, c->get_active ());
			}
		});
	}
}

void
VCATimeAxisView::build_display_menu ()
{
	using namespace Gtk::Menu_Helpers;
	// The base class has to run first, as it makes the display_menu that the items below are added
	// to.
	TimeAxisView::build_display_menu ();
	MenuList& items = display_menu->items ();
	items.push_back (MenuElem (_("Color..."), sigc::mem_fun (*this, &VCATimeAxisView::choose_color)));
	// Must come before *size_menu is used as a submenu; the same order holds for the automation
	// menu further down.
	build_size_menu ();
	items.push_back (MenuElem (_("Height"), *size_menu));
	items.push_back (SeparatorElem ());
	build_automation_action_menu (true);
	items.push_back (MenuElem (_("Automation"), *automation_action_menu));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Drop All Assigned Channels"), sigc::mem_fun (*this, &VCATimeAxisView::drop_all_slaves)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Remove"), [] () {
		if (Editor* e = dynamic_cast<Editor*> (PublicEditor::instance ())) {
			e->remove_tracks ();
		}
	}));
}

void
VCATimeAxisView::choose_color ()
{
	if (!_vca) {
		return;
	}
	StripableColorDialog::open_for (_vca)->popup (_editor.current_toplevel ());
}

void
VCATimeAxisView::self_delete ()
{
	// Letting go of the VCA at once frees it from this row's reference and turns the methods that
	// test _vca into no-ops until the idle callback runs. Deletion waits because this is called
	// from a signal handler of the VCA, whose connection the destructor would drop.
	_vca.reset ();
	/* bound to the row: a row deleted before the idle runs takes it along */
	Glib::signal_idle ().connect (sigc::mem_fun (*this, &VCATimeAxisView::idle_delete), Glib::PRIORITY_HIGH_IDLE);
}

bool
VCATimeAxisView::idle_delete ()
{
	// No member may be touched after this; the constant false only tells the main loop not to call
	// again.
	delete this;
	return false;
}

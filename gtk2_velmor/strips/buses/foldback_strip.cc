/*
 * Shows one foldback bus at a time as a mixer strip, with a row for every route that feeds it
 * through an internal send. The strip owns the rows and throws them away and builds them anew
 * whenever a route's processors or the presentation order change, so no pointer to a row may be
 * kept across such a change. Row edits go straight to the send's controls, and the controls'
 * signals come back through the GUI loop to refresh the widgets. Moving the strip to another bus
 * goes through set_route, which renews what depends on the bus; init must have built the widgets
 * before that. Menu actions such as duplicate and remove change the session's routes and then
 * point the strip at a bus that exists.
 */
#include "strips/buses/foldback_strip.h"

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "zelt/string_convert.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "widgets/fastmeter.h"
#include "widgets/misc_widgets.h"

#include "event_loop/gui_loop.h"
#include "text/control_value_format.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/processors/processor_box.h"

using namespace VELMOR;
using namespace VelmorWidgets;
using Zedor2ezu::Keyboard;

namespace {

// Scales a size but never lets it fall below its unscaled value: 80 at scale 1.5 gives 120, while
// 80 at scale 0.5 stays 80.
int
scaled (double v, double s)
{
	return std::max ((int) v, (int) rint (v * s));
}

/* the size rules read "W - 19 x s": the base stays, only the offset scales */
int
scaled_offset (double base, double offset, double s)
{
	// The unscaled sum is the floor here too. For base 80 and offset 34 at scale 1.5 this gives 80
	// + 51 = 131. With a negative offset the floor wins above scale 1: 80 and -19 at 1.5 would
	// round to 52, so 61 is returned.
	return std::max ((int) (base + offset), (int) rint (base + offset * s));
}

// Counts audio ports only, and gives 0 for a null route or one without an input. Callers compare
// the result with 2 to decide whether a send to this bus has a pan worth showing or keeping.
uint32_t
bus_inputs (std::shared_ptr<Route> r)
{
	return r && r->input () ? r->input ()->n_ports ().n_audio () : 0;
}

// Any missing link on the way (send, panner shell, pannable) yields a null control instead of a
// crash, so callers test the result before they use it or hand it to the knob as "nothing to
// control".
std::shared_ptr<AutomationControl>
send_pan (std::shared_ptr<Send> s)
{
	if (!s || !s->panner_shell ()) {
		return std::shared_ptr<AutomationControl> ();
	}
	std::shared_ptr<Pannable> p = s->panner_shell ()->pannable ();
	return p ? p->pan_azimuth_control : std::shared_ptr<AutomationControl> ();
}

} // namespace

/* ---------------------------------------------------------------- send row */

FoldbackSend::FoldbackSend (std::shared_ptr<Send> snd, std::shared_ptr<Route> sr, std::shared_ptr<Route> fr, uint32_t wd)
	: Gtk::VBox (false, 0)
	, _name_button (VelmorButton::led_default_elements)
	, _send (snd)
	, _source_route (sr)
	, _foldback_bus (fr)
	, _send_processor (snd)
	, _send_delivery (snd)
	, _row_width (wd)
	, _pan_knob (VelmorKnob::default_elements, VelmorCtrlBase::Flags (VelmorCtrlBase::Detent | VelmorCtrlBase::ArcToZero))
	, _level_adjustment ((float) gain_to_slider_position_with_max (1.0, Config->get_max_gain ()), 0, 1, 0.01, 0.1, 0)
	, _level_slider (&_level_adjustment, std::shared_ptr<ZELT::Controllable> (), 0, scaled (13, UIConfiguration::instance ().get_ui_scale ()))
	, _updating_level (true)
	, _level_tooltip (&_level_slider, false, 0)
{
	double const s = UIConfiguration::instance ().get_ui_scale ();
	Gtk::HBox* inner = Gtk::manage (new Gtk::HBox (false, 0));
	// The LED toggles the send while the rest of the button belongs to the row, so the two kinds
	// of click have to be reported apart.
	_name_button.set_distinct_led_click (true);
	/* a plain click on the name is the row's, as on the strip's number */
	_name_button.set_fallthrough_to_parent (true);
	_name_button.set_led_left (true);
	_name_button.signal_led_clicked.connect (sigc::hide_return (sigc::mem_fun (*this, &FoldbackSend::led_clicked)));
	// The widget name selects the button's colours, so the placement of the send is visible in the
	// row. It is set just here: moving a send makes a new send, and with it a new row.
	_name_button.set_name (pre_fader (_source_route, _send_processor) ? "foldback prefader" : "foldback postfader");
	_name_button.set_text_ellipsize (Pango::ELLIPSIZE_END);
	// The ellipsize width is in Pango units, not pixels, hence the factor PANGO_SCALE (1024): a
	// row of 80 pixels at scale 1 gives 81920.
	_name_button.set_layout_ellipsize_width (scaled (_row_width, s) * PANGO_SCALE);
	name_changed ();
	inner->pack_start (_name_button, true, true, 0);
	_name_button.set_active (_send_processor->active ());
	_name_button.show ();

	// The pan knob is packed only for a bus with exactly two audio inputs. The name then gives up
	// 19 pixels of its width, the unscaled size of the knob.
	if (bus_inputs (_foldback_bus) == 2) {
		_name_button.set_layout_ellipsize_width (scaled_offset (_row_width, -19, s) * PANGO_SCALE);
		int const k = scaled (19, s);
		_pan_knob.set_size_request (k, k);
		_pan_knob.set_tooltip_prefix (_("Pan: "));
		// Keeps a show_all on a parent from deciding about the knob; it is shown by the explicit
		// show below.
		_pan_knob.set_no_show_all (true);
		inner->pack_start (_pan_knob, false, false, 0);
		_pan_knob.show ();
		_pan_knob.set_controllable (send_pan (_send_delivery));
		_pan_knob.set_name (_send->panner_linked_to_route () ? "trim knob" : "pan knob");
	}

	_level_slider.set_controllable (_send->gain_control ());
	_level_slider.set_name ("ProcessorControlSlider");
	_level_slider.set_text (_("Level"));

	pack_start (*inner, Gtk::PACK_SHRINK);
	inner->show ();
	pack_start (_level_slider, true, true, 0);
	_level_slider.show ();

	// Takes over the send's present gain before the adjustment's signal is connected, so building
	// a row never writes to the gain control. With a gain control this also clears
	// _updating_level, which starts out true; without one the flag stays set and level_adjusted
	// does nothing.
	level_changed ();
	_level_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &FoldbackSend::level_adjusted));
	if (_send->gain_control ()) {
		// The control may change from automation or another view; the handler is run through the
		// GUI loop, because widgets may be touched in the GUI thread only.
		_send->gain_control ()->Changed.connect (_send_connections, ZELT::invalidator (*this),
		                                         [this] (bool, ZELT::Controllable::GroupControlDisposition) { level_changed (); }, gui_loop ());
	}
	_send_processor->ActiveChanged.connect (_send_connections, ZELT::invalidator (*this), [this] () { send_state_changed (); }, gui_loop ());
	// The false places these handlers before the button's own, so a context click or a delete
	// click is taken here before the button can react to it.
	_name_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &FoldbackSend::button_press), false);
	_name_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &FoldbackSend::button_release), false);
	_pan_knob.signal_button_press_event ().connect (sigc::mem_fun (*this, &FoldbackSend::pan_knob_press), false);
	_source_route->PropertyChanged.connect (_send_connections, ZELT::invalidator (*this),
	                                        [this] (ZELT::PropertyChange const& pc) { route_property_changed (pc); }, gui_loop ());
	if (_send_delivery->panner_shell ()) {
		_send_delivery->panner_shell ()->PannableChanged.connect (_send_connections, ZELT::invalidator (*this), [this] () { send_pan_changed (); }, gui_loop ());
	}
	show ();
}

FoldbackSend::~FoldbackSend ()
{
	// The connections go first, so that no queued change reaches a row whose widgets and pointers
	// are being taken down. The slider and the knob then let go of their controls before the send
	// itself is released.
	_send_connections.drop_connections ();
	_level_slider.set_controllable (std::shared_ptr<ZELT::Controllable> ());
	_pan_knob.set_controllable (std::shared_ptr<ZELT::Controllable> ());
	_send.reset ();
	_send_processor.reset ();
	_send_delivery.reset ();
}

// Walks the route's processors in signal order and reports which comes first, the given processor
// or the amp (the fader). For the order send, amp the answer is true, for amp, send it is false. A
// processor that is not in the route at all also gives false, as do null arguments.
bool
FoldbackSend::pre_fader (std::shared_ptr<Route> r, std::shared_ptr<Processor> p)
{
	if (!r || !p) {
		return false;
	}
	for (std::shared_ptr<Processor> const& q : r->processors ()) {
		if (q == p) {
			return true;
		}
		if (q == r->amp ()) {
			return false;
		}
	}
	return false;
}

void
FoldbackSend::name_changed ()
{
	_name_button.set_text (_source_route->name ());
	// The tooltip is read as markup, so a name such as "Bass & Keys" must be escaped or the text
	// would not parse.
	VelmorWidgets::set_tooltip (_name_button, Zedor2ezu::markup_escape_text (_source_route->name ()));
}

void
FoldbackSend::route_property_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (Properties::name)) {
		name_changed ();
	}
}

// The button's lit state follows the processor and is not set by the click handlers, so it stays
// right when the send is switched from elsewhere.
void
FoldbackSend::send_state_changed ()
{
	_name_button.set_active (_send_processor && _send_processor->active ());
}

// Chooses by what the button shows at the moment of the click. The button itself changes later,
// when ActiveChanged arrives and runs send_state_changed.
bool
FoldbackSend::led_clicked (GdkEventButton*)
{
	if (!_send_processor) {
		return true;
	}
	if (_name_button.get_active ()) {
		_send_processor->deactivate ();
	} else {
		_send_processor->activate ();
	}
	return true;
}

bool
FoldbackSend::button_press (GdkEventButton* ev)
{
	if (!Keyboard::is_context_menu_event (ev)) {
		return false;
	}
	Gtk::Menu* m = build_send_menu ();
	if (m) {
		Zedor2ezu::anchored_menu_popup (m, &_name_button, "", ev->button, ev->time);
	}
	return true;
}

// Delete and middle-button clicks act on the release. remove_me can lead to this row being
// deleted, so nothing of the row is used after it.
bool
FoldbackSend::button_release (GdkEventButton* ev)
{
	if (!_send_processor) {
		return false;
	}
	if (Keyboard::is_delete_event (ev)) {
		remove_me ();
		return true;
	}
	if (Keyboard::is_button2_event (ev)) {
		if (_send_processor->active ()) {
			_send_processor->deactivate ();
		} else {
			_send_processor->activate ();
		}
		return true;
	}
	return false;
}

bool
FoldbackSend::pan_knob_press (GdkEventButton* ev)
{
	if (!Keyboard::is_context_menu_event (ev) || !_send) {
		return false;
	}
	// A context click flips the link between the send's panner and the route's. The knob's name
	// changes with it, by the same rule as in the constructor: linked is "trim knob", independent
	// is "pan knob".
	bool const linked = !_send->panner_linked_to_route ();
	_send->set_panner_linked_to_route (linked);
	_pan_knob.set_name (linked ? "trim knob" : "pan knob");
	return true;
}

// The panner shell may have put another pannable in place, and the knob would go on driving the
// old azimuth control without this.
void
FoldbackSend::send_pan_changed ()
{
	_pan_knob.set_controllable (send_pan (_send_delivery));
}

void
FoldbackSend::level_changed ()
{
	std::shared_ptr<AutomationControl> c = _send ? _send->gain_control () : std::shared_ptr<GainControl> ();
	if (!c) {
		return;
	}
	// set_value emits the adjustment's signal at once, which calls level_adjusted. The flag makes
	// that call return, otherwise a change that came from the control would be written back to it,
	// with rounding from the conversion both ways.
	_updating_level = true;
	double const x = c->internal_to_interface (c->get_value (), false);
	if (_level_adjustment.get_value () != x) {
		_level_adjustment.set_value (x);
		set_tooltip ();
	}
	_updating_level = false;
}

// The direction from slider to control, for moves made by the user. The write uses NoGroup, so it
// changes this send's gain alone and no grouped controls.
void
FoldbackSend::level_adjusted ()
{
	if (_updating_level) {
		return;
	}
	std::shared_ptr<AutomationControl> c = _send ? _send->gain_control () : std::shared_ptr<GainControl> ();
	if (!c) {
		return;
	}
	c->set_value (c->interface_to_internal (_level_adjustment.get_value (), false), ZELT::Controllable::NoGroup);
	set_tooltip ();
}

void
FoldbackSend::set_tooltip ()
{
	std::shared_ptr<AutomationControl> c = _send ? _send->gain_control () : std::shared_ptr<GainControl> ();
	if (!c) {
		return;
	}
	// The text is kept in a member and serves both the tooltip and the label drawn on the slider,
	// so the two always show the same value.
	_level_tip = Zedor2ezu::markup_escape_text (format_control_value (c->desc (), c->get_value ()));
	_level_tooltip.set_tip (_level_tip);
	_level_slider.set_text (_level_tip);
}

// Returns null when the row has no send. The menu offers only the placement that the send does not
// have now, and it is built anew for each click, so that choice is current.
Gtk::Menu*
FoldbackSend::build_send_menu ()
{
	if (!_send) {
		return nullptr;
	}
	Gtk::Menu* menu = Gtk::manage (new Gtk::Menu);
	menu->set_name ("VelmorContextMenu");
	auto item = [menu] (std::string const& label, sigc::slot<void> act) {
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (label));
		mi->signal_activate ().connect (act);
		menu->append (*mi);
	};
	// The negative value is a marker, not a gain: set_gain replaces anything below zero with the
	// source route's own fader gain. The other two entries are plain gain factors, 0 for silence
	// and 1 for unity.
	item (_("Copy track/bus gain to send"), sigc::bind (sigc::mem_fun (*this, &FoldbackSend::set_gain), -0.1f));
	item (_("Set send gain to -inf"), sigc::bind (sigc::mem_fun (*this, &FoldbackSend::set_gain), 0.f));
	item (_("Set send gain to 0dB"), sigc::bind (sigc::mem_fun (*this, &FoldbackSend::set_gain), 1.f));
	menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	if (pre_fader (_source_route, _send_processor)) {
		item (_("Set send post fader"), sigc::bind (sigc::mem_fun (*this, &FoldbackSend::set_send_position), true));
	} else {
		item (_("Set send pre fader"), sigc::bind (sigc::mem_fun (*this, &FoldbackSend::set_send_position), false));
	}
	menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	item (_("Remove This Send"), sigc::mem_fun (*this, &FoldbackSend::remove_me));
	menu->show_all ();
	return menu;
}

void
FoldbackSend::set_gain (float value)
{
	if (value < 0) {
		// Reads the fader at the time the entry is chosen. A fader at 0.5 gives the send a gain of
		// 0.5; later moves of the fader do not follow.
		value = (float) _source_route->gain_control ()->get_value ();
	}
	if (_send && _send->gain_control ()) {
		_send->gain_control ()->set_value (value, ZELT::Controllable::NoGroup);
	}
}

// Moves a send between pre and post fader by removing it and making another, then carries over
// gain, active state and, for a two-input bus, pan. Everything needed is copied to locals first,
// and no member may be read after remove_me.
void
FoldbackSend::set_send_position (bool post_fader)
{
	/* the row may be gone once the send is: keep what the new send needs */
	std::shared_ptr<Route> const source = _source_route;
	std::shared_ptr<Route> const bus = _foldback_bus;
	float const gain = (float) _send->gain_control ()->get_value ();
	bool const on = _send_processor->active ();
	bool const two = bus_inputs (bus) == 2;
	std::shared_ptr<AutomationControl> pan = send_pan (_send_delivery);
	float const azimuth = (two && pan) ? (float) pan->get_value () : 0.f;

	/* a route feeds a bus through one send only: the old one goes first.
	 * Should the new one not come, the old placement is made again, so
	 * the monitor mix keeps its send. */
	remove_me ();

	std::shared_ptr<InternalSend> ns;
	if (source->add_foldback_send (bus, post_fader) == 0) {
		ns = source->internal_send_for (bus);
	}
	if (!ns) {
		ZELT::error << ZELT::string_compose (_("Cannot move the send of %1 to %2"), source->name (), bus->name ()) << ZELT::endmsg;
		// Falls back to the opposite placement, which is the one the send had, since the menu
		// offers only the other one. The values saved above are then put on whichever send came
		// out of this.
		if (source->add_foldback_send (bus, !post_fader) == 0) {
			ns = source->internal_send_for (bus);
		}
		if (!ns) {
			return;
		}
	}
	// The new send starts with its own defaults, so the saved values are written in full,
	// including an explicit deactivate for a send that was off.
	ns->gain_control ()->set_value (gain, ZELT::Controllable::NoGroup);
	if (on) {
		ns->activate ();
	} else {
		ns->deactivate ();
	}
	if (two) {
		if (std::shared_ptr<AutomationControl> np = send_pan (ns)) {
			np->set_value (azimuth, ZELT::Controllable::NoGroup);
		}
	}
}

void
FoldbackSend::remove_me ()
{
	// From here on the row takes no more signals from its send or source, as it may be replaced
	// while the processor is being removed.
	_send_connections.drop_connections ();
	// The local copies keep the route and the processor alive through the call even if the row,
	// and its members with it, is deleted meanwhile.
	std::shared_ptr<Route> const source = _source_route;
	std::shared_ptr<Processor> const p = _send_processor;
	source->remove_processor (p, nullptr, true);
}

/* ---------------------------------------------------------------- the strip */

ZELT::Signal<void (FoldbackStrip*)> FoldbackStrip::CatchDeletion;

FoldbackStrip::FoldbackStrip (Mixer_UI& mx, Session* sess, std::shared_ptr<Route> rt)
	: SessionHandlePtr (sess)
	, RouteUI (sess)
	, _mixer (mx)
	, _sends_spilled (false)
	, _strip_width (80)
	, _output_button (false)
	, _comment_button (_("Comments"))
	, _level_knob (VelmorKnob::default_elements, VelmorCtrlBase::Flags (1))
	, _peak_meter (nullptr)
	, _processor_box (nullptr)
	, _panners (sess)
{
	// Has to come before set_route, which uses the processor box and the other widgets that init
	// creates and packs.
	init ();
	set_route (rt);
}

FoldbackStrip::~FoldbackStrip ()
{
	// Announced first, while the strip is still whole, so that listeners can still look at it.
	CatchDeletion (this);
	_spill_connection.disconnect ();
	// A panner refresh may still be waiting in the idle queue; its lambda holds this strip's
	// address and must not run after the strip is gone.
	_panner_choices_idle.disconnect ();
	clear_send_box ();
	delete _peak_meter;
	_peak_meter = nullptr;
	delete _processor_box;
	_processor_box = nullptr;
}

void
FoldbackStrip::init ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	double const s = ui.get_ui_scale ();
	double const W = _strip_width;

	_prev_button.set_name ("mixer strip button");
	_prev_button.set_icon (VelmorIcon::ScrollPrevious);
	_prev_button.set_tweaks (VelmorButton::Square);
	VelmorWidgets::set_tooltip (_prev_button, _("Previous foldback bus"));
	_prev_button.set_sensitive (false);

	_next_button.set_name ("mixer strip button");
	_next_button.set_icon (VelmorIcon::ScrollNext);
	_next_button.set_tweaks (VelmorButton::Square);
	VelmorWidgets::set_tooltip (_next_button, _("Next foldback bus"));
	_next_button.set_sensitive (false);

	_hide_button.set_name ("mixer strip button");
	_hide_button.set_icon (VelmorIcon::HideEye);
	_hide_button.set_tweaks (VelmorButton::Square);
	VelmorWidgets::set_tooltip (_hide_button, _("Hide Foldback strip"));

	_number_label.set_elements (VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body | VelmorButton::Text | VelmorButton::VectorIcon));
	_number_label.set_no_show_all (true);
	_number_label.set_name ("generic button");
	_number_label.set_alignment (.5, .5);
	// Lets a plain click on the number pass on to the strip around it; number_button_press returns
	// false for such a click.
	_number_label.set_fallthrough_to_parent (true);

	_nav_box.set_spacing (2);
	_nav_box.pack_start (_prev_button, false, true);
	_nav_box.pack_start (_next_button, false, true);
	_nav_box.pack_start (_number_label, true, true);
	_nav_box.pack_end (_hide_button, false, true);

	_name_button.set_name ("mixer strip button");
	_name_button.set_text_ellipsize (Pango::ELLIPSIZE_END);
	_name_button.set_layout_ellipsize_width (scaled (W, s) * PANGO_SCALE);

	_send_list.set_can_focus (true);
	_send_list.set_spacing (4);
	_send_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_send_scroller.add (_send_list);
	// A plain box cannot scroll by itself, so GTK wraps it in a viewport when it is added. That
	// viewport draws the background and needs the strip's style name.
	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (_send_scroller.get_child ())) {
		vp->set_name ("FoldbackBusStripBase");
	}

	_peak_meter = new FastMeter ((long) floorf (ui.get_meter_hold ()), 8, FastMeter::Horizontal, scaled (100, s),
	                             ui.color ("meter color0"), ui.color ("meter color1"), ui.color ("meter color2"), ui.color ("meter color3"),
	                             ui.color ("meter color4"), ui.color ("meter color5"), ui.color ("meter color6"), ui.color ("meter color7"),
	                             ui.color ("meter color8"), ui.color ("meter color9"),
	                             ui.color ("meter background bottom"), ui.color ("meter background top"),
	                             0x991122ff, 0x551111ff, 71.875f, 89.125f, 106.375f, 115.f,
	                             ui.get_meter_style_led () ? 3 : 1);

	int const k = scaled (50, s);
	_level_knob.set_size_request (k, k);
	_level_knob.set_tooltip_prefix (_("Level: "));
	_level_knob.set_name ("foldback knob");
	_level_knob_box.pack_start (_level_knob, true, false);
	_level_box.pack_start (_level_knob_box, true, false);
	_level_box.set_size_request (scaled_offset (W, 34, s), scaled (80, s));
	_level_box.set_name ("FoldbackBusStripBase");

	/* the bus's plug-ins, with a clipboard of its own */
	_processor_box = new ProcessorBox (nullptr, [this] () { return plugin_selector (); }, _processor_selection, nullptr, false);
	_processor_box->set_no_show_all (true);
	_processor_box->show ();
	_processor_box->set_session (_session);
	_processor_box->set_width (Wide);
	_processor_box->set_size_request (scaled_offset (W, 34, s), scaled (160, s));

	_output_button.set_text (_("Output"));
	_output_button.set_name ("mixer strip button");
	_output_button.set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	_output_button.set_layout_ellipsize_width (scaled (W, s) * PANGO_SCALE);

	_comment_button.set_name ("mixer strip button");
	_comment_button.set_text_ellipsize (Pango::ELLIPSIZE_END);
	_comment_button.set_layout_ellipsize_width (scaled (W, s) * PANGO_SCALE);

	_strip_box.set_border_width (1);
	_strip_box.set_spacing (2);
	_strip_box.pack_start (_nav_box, false, false);
	_strip_box.pack_start (_name_button, false, false);
	_strip_box.pack_start (*show_sends_button, false, false);
	_strip_box.pack_start (_invert_buttons_box, false, false);
	_strip_box.pack_start (_send_scroller, true, true);
	// Widgets packed at the end stack upwards: the comment button is the lowest, then output,
	// level knob, meter, solo, panners and, on top of these, the processor box. The send list
	// above takes the remaining height because it alone is packed to expand.
	_strip_box.pack_end (_comment_button, false, false);
	_strip_box.pack_end (_output_button, false, false);
	_strip_box.pack_end (_level_box, false, false);
	_strip_box.pack_end (*_peak_meter, false, false);
	_strip_box.pack_end (*solo_button, false, false);
	_panners.set_width (Wide);
	_strip_box.pack_end (_panners, false, false);
	_strip_box.pack_end (*_processor_box, false, false);

	_strip_frame.set_shadow_type (Gtk::SHADOW_IN);
	_strip_frame.set_name ("MixerStripFrame");
	_strip_frame.add (_strip_box);
	add (_strip_frame);

	_number_label.signal_button_press_event ().connect (sigc::mem_fun (*this, &FoldbackStrip::number_button_press), false);
	_name_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &FoldbackStrip::name_button_button_press), false);
	_prev_button.signal_clicked.connect (sigc::bind (sigc::mem_fun (*this, &FoldbackStrip::cycle_foldbacks), false));
	_next_button.signal_clicked.connect (sigc::bind (sigc::mem_fun (*this, &FoldbackStrip::cycle_foldbacks), true));
	_hide_button.signal_clicked.connect (sigc::mem_fun (*this, &FoldbackStrip::hide_clicked));
	_send_scroller.signal_button_press_event ().connect (sigc::mem_fun (*this, &FoldbackStrip::send_scroller_press));
	_comment_button.signal_clicked.connect (sigc::mem_fun (*this, &RouteUI::toggle_comment_editor));

	add_events (Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK);
	set_can_focus (true);
	signal_enter_notify_event ().connect (sigc::mem_fun (*this, &FoldbackStrip::fb_strip_enter_event));

	_spill_connection = _mixer.signal_spill_change.connect (sigc::mem_fun (*this, &FoldbackStrip::spill_change));
	PresentationInfo::Change.connect (_strip_connections, ZELT::invalidator (static_cast<RouteUI&> (*this)),
	                                  [this] (ZELT::PropertyChange const& pc) { presentation_info_changed (pc); }, gui_loop ());
}

RouteList
FoldbackStrip::foldbacks () const
{
	return _session ? _session->get_routelist (true, PresentationInfo::FoldbackBus) : RouteList ();
}

std::string
FoldbackStrip::name () const
{
	return _route ? _route->name () : std::string ();
}

void
FoldbackStrip::set_route (std::shared_ptr<Route> rt)
{
	// Without a route only the send rows go; the rest of the strip is left as it is.
	if (!rt) {
		clear_send_box ();
		return;
	}
	// Sets _route, which all the code below reads, so it has to be the first step.
	RouteUI::set_route (rt);
	_output_button.set_route (_route, this);

	RouteList const fb = foldbacks ();
	int pos = 0;
	for (std::shared_ptr<Route> const& r : fb) {
		if (r == _route) {
			break;
		}
		++pos;
	}
	// The number shown is the place in the session's list counted from 1: the second of three
	// buses has pos 1 and shows 2.
	_number_label.set_text (ZELT::int32_to_string (pos + 1));
	_number_label.set_fixed_colors (_route->presentation_info ().color (), _route->presentation_info ().color ());
	_number_label.show ();

	_processor_box->set_route (_route);
	_level_knob.set_controllable (_route->gain_control ());
	_level_knob.show ();

	// The meter's scale in deflection is in decibels with 0 at full deflection, so the route must
	// be metered as 0 dB peak; taking it after the fader shows what the bus really sends out.
	_route->set_meter_point (MeterPostFader);
	_route->set_meter_type (MeterPeak0dB);

	/* the panner of the bus's outputs */
	_panner_connections.drop_connections ();
	_panners.set_panner (_route->main_outs ()->panner_shell (), _route->main_outs ()->panner ());
	_panners.setup_pan ();
	_panners.set_send_drawing_mode (false);
	if (_route->panner_shell ()) {
		update_panner_choices ();
		_route->panner_shell ()->Changed.connect (_panner_connections, ZELT::invalidator (static_cast<RouteUI&> (*this)), [this] () { connect_to_pan (); }, gui_loop ());
	}

	_route->output ()->changed.connect (route_connections, ZELT::invalidator (static_cast<RouteUI&> (*this)),
	                                    [this] (IOChange, void*) { update_output_display (); io_changed_proxy (); }, gui_loop ());
	_route->comment_changed.connect (route_connections, ZELT::invalidator (static_cast<RouteUI&> (*this)),
	                                 [this] (void*) { setup_comment_button (); }, gui_loop ());

	name_changed ();
	update_send_box ();
	if (_route->panner ()) {
		update_panner_choices ();
	}
	reset_strip_style ();
	setup_comment_button ();
	add_events (Gdk::BUTTON_RELEASE_MASK);
	update_sensitivity ();
	show_all ();
	// Must follow show_all, which would bring back panners that this call hides for a bus without
	// audio outputs.
	update_output_display ();
}

// The rows are made with plain new in update_send_box and belong to the strip, so they are deleted
// here as well as taken out of the list. The child list is copied beforehand, because removing
// rows changes the box's own list.
void
FoldbackStrip::clear_send_box ()
{
	std::vector<Gtk::Widget*> const rows = _send_list.get_children ();
	// Dropped with the rows, since update_send_box connects anew on every run. Left in place, the
	// handlers would pile up and one change would cause several rebuilds.
	_send_connections.drop_connections ();
	for (Gtk::Widget* w : rows) {
		_send_list.remove (*w);
		delete w;
	}
}

void
FoldbackStrip::update_send_box ()
{
	clear_send_box ();
	if (!_route) {
		return;
	}
	std::set<std::shared_ptr<Route>> const srcs = _route->signal_sources (true);
	std::vector<std::shared_ptr<Route>> sources (srcs.begin (), srcs.end ());
	// The set is ordered by pointer, which means nothing to the user; sorting by presentation
	// order lists the rows as the mixer lists the routes.
	std::stable_sort (sources.begin (), sources.end (), [] (std::shared_ptr<Route> const& a, std::shared_ptr<Route> const& b) {
		return a->presentation_info ().order () < b->presentation_info ().order ();
	});
	for (std::shared_ptr<Route> const& s : sources) {
		std::shared_ptr<InternalSend> snd = s->internal_send_for (_route);
		if (!snd) {
			continue;
		}
		FoldbackSend* row = new FoldbackSend (snd, s, _route, _strip_width);
		_send_list.pack_start (*row, Gtk::PACK_SHRINK);
		row->show ();
		s->processors_changed.connect (_send_connections, ZELT::invalidator (static_cast<RouteUI&> (*this)),
		                               [this] (RouteProcessorChange) { update_send_box (); }, gui_loop ());
	}
	/* a route that starts feeding the bus is not a source yet: every route's
	 * processor changes are heard, once each */
	if (_session) {
		for (std::shared_ptr<Route> const& r : *_session->get_routes ()) {
			// The sources that got a row are already connected above, and a second connection
			// would rebuild the list twice for one change. The bus itself is left out too.
			if (r == _route || srcs.count (r)) {
				continue;
			}
			r->processors_changed.connect (_send_connections, ZELT::invalidator (static_cast<RouteUI&> (*this)),
			                               [this] (RouteProcessorChange) { update_send_box (); }, gui_loop ());
		}
	}
	update_sensitivity ();
}

// Collected from the container on each call, so there is no second list that could keep a deleted
// row.
std::vector<FoldbackSend*>
FoldbackStrip::send_rows () const
{
	std::vector<FoldbackSend*> out;
	for (Gtk::Widget* w : const_cast<Gtk::VBox&> (_send_list).get_children ()) {
		if (FoldbackSend* f = dynamic_cast<FoldbackSend*> (w)) {
			out.push_back (f);
		}
	}
	return out;
}

void
FoldbackStrip::update_sensitivity ()
{
	RouteList const fb = foldbacks ();
	bool const several = fb.size () >= 2;
	// At the first bus the button for the previous one is off, at the last bus the one for the
	// next; with fewer than two buses both are off.
	_prev_button.set_sensitive (several && _route && fb.front () != _route);
	_next_button.set_sensitive (several && _route && fb.back () != _route);
	bool const active = _route && _route->active ();
	show_sends_button->set_sensitive (active && !send_rows ().empty ());
	// A foldback bus is listened to, not soloed, so the button works only while the solo control
	// acts as a listen control.
	solo_button->set_sensitive (active && Config->get_solo_control_is_listen_control ());
}

void
FoldbackStrip::reset_strip_style ()
{
	bool const active = _route && _route->active ();
	set_name (active ? "FoldbackBusStripBase" : "AudioBusStripBaseInactive");
	update_phase_invert_sensitivty ();
	update_sensitivity ();
	_comment_button.set_sensitive (active);
	_output_button.set_sensitive (active);
	_level_knob.set_sensitive (active);
	_processor_box->set_sensitive (active);
}

void
FoldbackStrip::route_active_changed ()
{
	reset_strip_style ();
}

void
FoldbackStrip::set_button_names ()
{
	show_sends_button->set_text (_("Show Sends"));
	switch (Config->get_listen_position ()) {
	case AfterFaderListen:
		solo_button->set_text (_("AFL"));
		break;
	case PreFaderListen:
		solo_button->set_text (_("PFL"));
		break;
	default:
		return;
	}
	update_sensitivity ();
}

void
FoldbackStrip::route_property_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (Properties::name)) {
		name_changed ();
	}
}

void
FoldbackStrip::name_changed ()
{
	if (!_route) {
		return;
	}
	_name_button.set_text (_route->name ());
	VelmorWidgets::set_tooltip (_name_button, Zedor2ezu::markup_escape_text (_route->name ()));
}

void
FoldbackStrip::route_color_changed ()
{
	if (_route) {
		_number_label.set_fixed_colors (_route->presentation_info ().color (), _route->presentation_info ().color ());
	}
}

void
FoldbackStrip::setup_comment_button ()
{
	std::string const c = _route ? _route->comment () : std::string ();
	VelmorWidgets::set_tooltip (_comment_button, c.empty () ? _("Click to add/edit comments") : c);
	if (c.empty ()) {
		_comment_button.set_name ("generic button");
		_comment_button.set_text (_("Comments"));
		return;
	}
	_comment_button.set_name ("comment button");
	// Only the first word fits on the button: "Loud in verse" shows "Loud". A comment without any
	// separator is shown whole, and one that starts with a space or a line break gives an empty
	// word, for which the default label is used.
	std::string const first = c.substr (0, c.find_first_of (" \t\n"));
	_comment_button.set_text (first.empty () ? _("Comments") : first);
}

void
FoldbackStrip::update_output_display ()
{
	_panners.setup_pan ();
	if (has_audio_outputs ()) {
		_panners.show_all ();
	} else {
		_panners.hide ();
	}
}

void
FoldbackStrip::update_panner_choices ()
{
	if (!_route || !_route->panner_shell ()) {
		return;
	}
	uint32_t const out = _route->output ()->n_ports ().n_audio ();
	// Without a panner there is no input count to ask for, so the output count stands in for it.
	uint32_t const in = _route->panner () ? _route->panner ()->in ().n_audio () : out;
	_panners.set_available_panners (PannerUI::available_panners (in, out));
}

void
FoldbackStrip::connect_to_pan ()
{
	if (_route && _route->panner ()) {
		update_panner_choices ();
	}
}

// Changing the outputs can signal many times in a row. The first signal queues an idle call and
// the others find it connected and return. The callback returns false, which ends the connection
// and lets the next change queue a new one.
void
FoldbackStrip::io_changed_proxy ()
{
	/* many changes of the outputs at once: one refresh when they are done */
	if (_panner_choices_idle.connected ()) {
		return;
	}
	_panner_choices_idle = Glib::signal_idle ().connect ([this] () {
		update_panner_choices ();
		return false;
	}, 200);
}

bool
FoldbackStrip::send_scroller_press (GdkEventButton* ev)
{
	if (Keyboard::is_context_menu_event (ev)) {
		return show_sends_press (ev);
	}
	// Other presses on the empty part of the list are swallowed, so they do not reach the strip.
	return true;
}

void
FoldbackStrip::deselect_all_processors ()
{
	if (_processor_box) {
		_processor_box->processor_operation (ProcessorBox::OpDeselectAll);
	}
}

PluginSelector*
FoldbackStrip::plugin_selector ()
{
	return _mixer.plugin_selector ();
}

bool
FoldbackStrip::fb_strip_enter_event (GdkEventCrossing*)
{
	deselect_all_processors ();
	// Returning false lets the enter event go on to its other handlers.
	return false;
}

void
FoldbackStrip::spill_change (std::shared_ptr<Stripable> s)
{
	// The test for null matters: null means that nothing is spilled, and it would compare equal to
	// a strip that has no route yet.
	_sends_spilled = s && s == _route;
}

void
FoldbackStrip::hide_clicked ()
{
	Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::get_toggle_action ("Mixer", "ToggleFoldbackStrip", false);
	if (act) {
		act->set_active (false);
	}
}

void
FoldbackStrip::presentation_info_changed (ZELT::PropertyChange const& what)
{
	// Other properties do not affect which rows there are or their order, so only a change of
	// order rebuilds them.
	if (what.contains (Properties::order)) {
		update_send_box ();
	}
}

// Maps decibels to 0..100 percent in straight pieces that meet at their ends, so the meter does
// not jump: -60 gives 2.5 from either side, -40 gives 15, -20 gives 50. The quiet part is
// squeezed, with the top 20 dB taking half the length. Below -70 the result is 0, and from 0 dB up
// it stays at 100.
float
FoldbackStrip::deflection (float v)
{
	if (v < -70.f) return 0.f;
	if (v < -60.f) return v * .25f + 17.5f;
	if (v < -50.f) return v * .5f + 32.5f;
	if (v < -40.f) return v * .75f + 45.f;
	if (v < -30.f) return v * 1.5f + 75.f;
	if (v < -20.f) return v * 2.f + 90.f;
	if (v < 0.f) return v * 2.5f + 100.f;
	return 100.f;
}

void
FoldbackStrip::fast_update ()
{
	if (!_route || !_peak_meter) {
		return;
	}
	float const v = _route->peak_meter ()->meter_level (0, MeterMCP);
	// The meter widget takes a fraction, so the percent value is brought to 0..1: a level of -20
	// becomes 0.5.
	_peak_meter->set (deflection (v) * .01f, -1);
}

/* ---------------------------------------------------------------- navigation */

void
FoldbackStrip::cycle_foldbacks (bool next)
{
	RouteList const fb = foldbacks ();
	if (fb.size () < 2) {
		return;
	}
	std::vector<std::shared_ptr<Route>> const l (fb.begin (), fb.end ());
	auto i = std::find (l.begin (), l.end (), _route);
	std::shared_ptr<Route> to;
	if (next) {
		// Wraps at the ends. With buses A, B and C, next from C is A and previous from A is C. A
		// route that is no longer in the list leads to the first or the last bus.
		to = (i == l.end () || i + 1 == l.end ()) ? l.front () : *(i + 1);
	} else {
		to = (i == l.end () || i == l.begin ()) ? l.back () : *(i - 1);
	}
	// Has to come before show_spill, because spill_change compares the spilled strip with _route
	// and would otherwise clear _sends_spilled for the new bus.
	set_route (to);
	if (_sends_spilled) {
		RouteUI::set_showing_sends_to (to);
		_mixer.show_spill (to);
	}
}

bool
FoldbackStrip::number_button_press (GdkEventButton* ev)
{
	_mixer.select_none ();
	if (ev->type == GDK_2BUTTON_PRESS) {
		choose_color (dynamic_cast<Gtk::Window*> (get_toplevel ()));
		return true;
	}
	if (Keyboard::is_context_menu_event (ev)) {
		return name_button_button_press (ev);
	}
	return false;
}

bool
FoldbackStrip::name_button_button_press (GdkEventButton* ev)
{
	_mixer.select_none ();
	if (ev->button == 1 && ev->type == GDK_BUTTON_PRESS && !Keyboard::is_context_menu_event (ev)) {
		StripableList sl;
		if (_session) {
			_session->get_stripables (sl, PresentationInfo::FoldbackBus);
		}
		// The menu leaves out the bus already shown, so with a single bus it would be empty and is
		// not opened.
		if (sl.size () >= 2) {
			Zedor2ezu::anchored_menu_popup (build_route_select_menu (), &_name_button, "", 1, ev->time);
		}
		return true;
	}
	if (Keyboard::is_context_menu_event (ev)) {
		build_route_ops_menu ()->popup (ev->button, ev->time);
		return true;
	}
	return false;
}

Gtk::Menu*
FoldbackStrip::build_route_select_menu ()
{
	Gtk::Menu* menu = Gtk::manage (new Gtk::Menu);
	menu->set_name ("VelmorContextMenu");
	for (std::shared_ptr<Route> const& r : foldbacks ()) {
		if (r == _route) {
			continue;
		}
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (r->name ()));
		// The menu holds only a weak reference. A bus removed while the menu is open is not kept
		// alive by it, and choosing its entry then does nothing.
		std::weak_ptr<Route> wr (r);
		mi->signal_activate ().connect ([this, wr] () {
			if (std::shared_ptr<Route> r = wr.lock ()) {
				set_route (r);
			}
		});
		menu->append (*mi);
	}
	menu->show_all ();
	return menu;
}

Gtk::Menu*
FoldbackStrip::build_route_ops_menu ()
{
	Gtk::Menu* menu = Gtk::manage (new Gtk::Menu);
	menu->set_name ("VelmorContextMenu");
	bool const active = _route && _route->active ();
	auto item = [menu] (std::string const& label, sigc::slot<void> act) {
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (label));
		mi->signal_activate ().connect (act);
		menu->append (*mi);
	};
	auto sep = [menu] () { menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem)); };
	if (active) {
		item (_("Color..."), [this] () { choose_color (dynamic_cast<Gtk::Window*> (get_toplevel ())); });
		item (_("Comments..."), sigc::mem_fun (*this, &RouteUI::open_comment_editor));
		item (_("Outputs..."), sigc::mem_fun (*this, &RouteUI::edit_output_configuration));
		sep ();
		item (_("Save As Template..."), sigc::mem_fun (*this, &RouteUI::save_as_template));
		item (_("Rename..."), sigc::mem_fun (*this, &RouteUI::route_rename));
		sep ();
	}
	Gtk::CheckMenuItem* act = Gtk::manage (new Gtk::CheckMenuItem (_("Active")));
	// Set before the handler is connected: set_active emits the activate signal, and connected
	// first it would switch the route merely by opening the menu.
	act->set_active (active);
	// A bus cannot be switched on or off from here while the transport is rolling.
	act->set_sensitive (!(_session && _session->transport_rolling ()));
	act->signal_activate ().connect ([this, active] () { set_route_active (!active, false); });
	menu->append (*act);
	if (active) {
		sep ();
		item (_("Duplicate Foldback Bus"), sigc::mem_fun (*this, &FoldbackStrip::duplicate_current_fb));
	}
	sep ();
	item (_("Remove"), sigc::mem_fun (*this, &FoldbackStrip::remove_current_fb));
	menu->show_all ();
	return menu;
}

// Makes a second bus fed by the same routes, each with a send of the same placement and gain, then
// shows it and opens the rename dialog.
void
FoldbackStrip::duplicate_current_fb ()
{
	if (!_route || !_session) {
		return;
	}
	std::shared_ptr<Route> const old_fb = _route;
	// The new bus is mono or stereo only: 0 or 1 outputs give 1, two or more give 2. The same
	// number is used for its inputs and outputs.
	int const n = old_fb->output ()->n_ports ().n_audio () <= 1 ? 1 : 2;
	RouteList const made = _session->new_audio_route (n, n, nullptr, 1, "Foldback", PresentationInfo::FoldbackBus, (PresentationInfo::order_t) -1);
	if (made.empty ()) {
		ZELT::error << _("Unable to create new FoldbackBus.") << endmsg;
		return;
	}
	std::shared_ptr<Route> const new_fb = made.front ();
	// The copy starts much quieter than the bus it comes from: a fader gain of 1.0 becomes 0.25,
	// about 12 dB less.
	new_fb->gain_control ()->set_value (old_fb->gain_control ()->get_value () * 0.25, ZELT::Controllable::NoGroup);
	for (std::shared_ptr<Route> const& s : old_fb->signal_sources (true)) {
		std::shared_ptr<InternalSend> old_send = s->internal_send_for (old_fb);
		if (!old_send) {
			continue;
		}
		bool const post = !FoldbackSend::pre_fader (s, old_send);
		s->add_foldback_send (new_fb, post);
		if (std::shared_ptr<InternalSend> ns = s->internal_send_for (new_fb)) {
			ns->gain_control ()->set_value ((float) old_send->gain_control ()->get_value (), ZELT::Controllable::NoGroup);
		}
	}
	// The rename that follows acts on the strip's current route, so the strip has to be on the new
	// bus by then.
	set_route (new_fb);
	route_rename ();
}

// Picks the first other foldback bus as the next one to show. The strip moves there before the
// session removes the old bus, and the local pointer keeps that bus valid until the call is done.
void
FoldbackStrip::remove_current_fb ()
{
	clear_send_box ();
	if (!_route || !_session) {
		return;
	}
	std::shared_ptr<Route> const old_fb = _route;
	StripableList sl;
	_session->get_stripables (sl, PresentationInfo::FoldbackBus);
	std::shared_ptr<Route> next;
	for (std::shared_ptr<Stripable> const& s : sl) {
		if (s != old_fb) {
			next = std::dynamic_pointer_cast<Route> (s);
			break;
		}
	}
	set_route (next);
	_session->remove_route (old_fb);
}

// Adds a send to this bus from every selected route that may feed it. Foldback buses and the
// master, monitor and surround master are passed over. The rows are not made here: the routes'
// processors_changed signals lead to update_send_box.
void
FoldbackStrip::create_selected_sends (Placement p, bool)
{
	if (!_route || !_session) {
		return;
	}
	StripableList sl;
	_session->get_stripables (sl, PresentationInfo::MixerRoutes);
	for (std::shared_ptr<Stripable> const& s : sl) {
		std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
		if (!r || !r->is_selected () || r->is_foldbackbus ()) {
			continue;
		}
		if (r->is_master () || r->is_monitor () || r->is_surround_master ()) {
			continue;
		}
		r->add_foldback_send (_route, p == PostFader);
	}
	update_sensitivity ();
}

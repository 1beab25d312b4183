/*
 * Builds the meter bridge's strips, two kinds in one class: a scale strip, which has no route and
 * draws only a metric area, and a route strip with its level meter, peak light, buttons and name.
 * Signals from the route, its meter and the configurations arrive on the GUI loop and end in new
 * sizes, style names or shown and hidden rows. Peak resets and meter-type changes meant for
 * several strips travel as static VelmorMeter signals, which each route strip hears and filters
 * for itself. A reset only raises a flag; the next fast_update carries it out on the display.
 */
#include "pages/meter_strip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <gtkmm/radiomenuitem.h>

#include "zelt/compose.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"

#include "text/control_names.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "strips/meters/level_meter.h"
#include "strips/meters/velmor_meter.h"
#include "strips/route/route_ui_support.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;

ZELT::Signal<void (MeterStrip*)> MeterStrip::CatchDeletion;
// Sent when a meter's type changes, when MIDI channels come or go, or when an allocation changed
// the label sizes; other channel changes send ConfigurationChanged instead.
ZELT::Signal<void ()> MeterStrip::MetricChanged;
ZELT::Signal<void ()> MeterStrip::ConfigurationChanged;

namespace {

/* the peak, name and number buttons: edge, body, text and the vector icon bit */
const VelmorButton::Element peak_elements = (VelmorButton::Element) 3;
const VelmorButton::Element label_elements = (VelmorButton::Element) 135;

} // namespace

// Sizes grow with the interface scale but never fall below their plain value: scaled (18) is 27 at
// a scale of 1.5 and still 18 at 0.8.
int
MeterStrip::scaled (int n) const
{
	const float u = UIConfiguration::instance ().get_ui_scale ();
	return (int) std::nearbyint (std::max ((float) n, n * u));
}

// Options 1 to 4 are fixed heights; any other value follows the strip's height, at 12 percent
// rounded up and kept within 52 and 148. A height of 610 gives 74, 300 gives 36 and so 52, 1400
// gives 168 and so 148.
int
MeterStrip::label_height (uint32_t option, int height)
{
	switch (option) {
	case 1: return 52;
	case 2: return 88;
	case 3: return 106;
	case 4: return 148;
	default: break;
	}
	const float l = std::ceil (0.12f * (float) height);
	return std::min (148, std::max (52, (int) l));
}

// The number is drawn turned by 90 degrees, so its digits run along the height. One or two digits
// need 20, three need 28.
int
MeterStrip::number_height (int digits)
{
	return 8 * std::max (digits, 2) + 4;
}

/* ---- a scale strip */

MeterStrip::MeterStrip (int metric_mode, MeterType mt)
	: Gtk::VBox (false, 0)
	, RouteUI ((Session*) 0)
	, _peak_display (peak_elements)
	, _trim_knob (VelmorWidgets::VelmorKnob::default_elements, VelmorWidgets::VelmorCtrlBase::NoFlags)
	, _name_label ("", label_elements)
	, _number_label ("-", label_elements)
{
	build_frame ();
	const float u = UIConfiguration::instance ().get_ui_scale ();
	// As high as the peak row of a route strip; with another height the scale would not line up
	// with the meters beside it.
	_peak_row.set_size_request (-1, scaled (14));
	// 18 by 52 at a scale of 1; the floors of 16 and 32 take over only below scales of about 0.89
	// and 0.62.
	_namebx.set_size_request ((int) std::nearbyint (std::max (16.f, 18.f * u)), (int) std::nearbyint (std::max (32.f, 52.f * u)));
	_spacer.set_size_request (-1, 0);
	set_metric_mode (metric_mode, mt);
	_meter_metric_area.set_size_request (scaled (25), 10);
	// The type and the data types are read at each expose, so a later set_metric_mode shows
	// without connecting again.
	_meter_metric_area.signal_expose_event ().connect ([this] (GdkEventExpose* ev) {
		return VelmorMeter::meter_expose_metrics (ev, meter_type (), _types, &_meter_metric_area);
	});
	VelmorMeter::RedrawMetrics.connect (_config_connections, ZELT::invalidator (*this), [this] () { redraw_metrics (); }, gui_loop ());

	_meterbox.pack_start (_meter_metric_area, true, false);
	pack_columns ();
	_meter_metric_area.show ();

	_ui_connections.push_back (UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &MeterStrip::on_theme_changed)));
	_ui_connections.push_back (UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &MeterStrip::on_theme_changed)));
	if (Zedor2ezu::UI::instance ()) {
		_ui_connections.push_back (Zedor2ezu::UI::instance ()->theme_changed.connect (sigc::mem_fun (*this, &MeterStrip::on_theme_changed)));
	}
}

/* ---- a route strip */

MeterStrip::MeterStrip (Session* sess, std::shared_ptr<Route> rt)
	: Gtk::VBox (false, 0)
	, SessionHandlePtr (sess)
	, RouteUI (sess)
	, _peak_display (peak_elements)
	, _trim_knob (VelmorWidgets::VelmorKnob::default_elements, VelmorWidgets::VelmorCtrlBase::Detent)
	, _name_label ("", label_elements)
	, _number_label ("-", label_elements)
{
	build_frame ();
	// Sets _route, which nearly everything below uses without checking.
	RouteUI::set_route (rt);

	std::shared_ptr<PeakMeter> pm = _route->peak_meter ();
	const ChanCount cc = pm ? pm->input_streams () : ChanCount ();
	// A single stream gets one wide bar of 12, anything else bars of 6: mono is 12, stereo 6, and
	// one audio plus one MIDI stream also 6. on_theme_changed repeats this rule, so both must
	// change together.
	const int width = (cc.n_audio () + cc.n_midi ()) == 1 ? 12 : 6;

	_level_meter = new LevelMeterHBox (sess);
	_level_meter->set_meter (pm.get ());
	_level_meter->clear_meters (true);
	_level_meter->setup_meters (220, width, 6);
	_level_meter->ButtonPress.connect_same_thread (_level_meter_connection, [this] (GdkEventButton* ev) { return level_meter_button_press (ev); });
	if (pm) {
		pm->MeterTypeChanged.connect (_route_connections, ZELT::invalidator (*this), [this] (MeterType t) { meter_type_changed (t); }, gui_loop ());
	}

	_meter_align.set (0.5, 0.5, 0, 1);
	_meter_align.add (*_level_meter);
	_meterbox.pack_start (_meter_ticks1, true, false);
	_meterbox.pack_start (_meter_align, true, true);
	_meterbox.pack_start (_meter_ticks2, true, false);

	/* the peak display */
	_peak_display.set_name ("meterbridge peakindicator");
	_peak_display.unset_flags (Gtk::CAN_FOCUS);
	_peak_display.set_size_request (scaled (12), scaled (8));
	_peak_display.set_corner_radius (2);
	VelmorWidgets::set_tooltip (_peak_display, _("Reset Peak"));
	_peak_align.set (0.5, 1.0, 1.0, 0.8);
	_peak_align.add (_peak_display);
	_peak_row.set_size_request (-1, scaled (14));
	_peak_row.pack_start (_peak_align, true, true, 2);

	_number_label.set_name ("tracknumber label");
	_number_label.set_corner_radius (2);
	_number_label.set_angle (-90);
	// Ellipsize widths are given in Pango units, hence pixels times PANGO_SCALE.
	_number_label.set_layout_ellipsize_width (18 * PANGO_SCALE);
	_number_label.set_alignment (.5, .5);
	_number_label.set_size_request (scaled (18), scaled (18));
	// Fills both labels. With track numbers on it also replaces the square size just given to the
	// number label by one that fits the digits.
	name_changed ();

	_name_label.set_name ("meterbridge label");
	_name_label.set_corner_radius (2);
	_name_label.set_angle (-90);
	_name_label.set_text_ellipsize (Pango::ELLIPSIZE_END);
	_name_label.set_layout_ellipsize_width (48 * PANGO_SCALE);
	_name_label.set_size_request (scaled (18), scaled (50));
	_name_label.set_alignment (-1.0, .5);
	VelmorWidgets::set_tooltip (_name_label, Zedor2ezu::markup_escape_text (_route->name ()));
	VelmorWidgets::set_tooltip (*_level_meter, Zedor2ezu::markup_escape_text (_route->name ()));
	_namebx.set_size_request (scaled (18), scaled (52));
	_namenumberbx.pack_start (_name_label, true, false);
	_namenumberbx.pack_start (_number_label, false, false);
	_namebx.pack_start (_namenumberbx, true, false);

	/* the buttons and the trim knob, one to a row */
	VelmorButton* buttons[] = { monitor_input_button, monitor_disk_button, rec_enable_button, mute_button, solo_button };
	// The place in the array is the row's number: 0 and 1 monitoring, 2 record, 3 mute, 4 solo,
	// with the trim knob in row 5. update_button_box shows rows by these numbers and the
	// destructor takes the buttons out by them, so a new order has to be made in all three.
	for (int i = 0; i < 5; ++i) {
		_btn_rows[i].pack_start (*buttons[i], true, false);
		buttons[i]->set_corner_radius (2);
		buttons[i]->set_size_request (scaled (18), scaled (18));
	}
	_trim_knob.set_size_request (scaled (18), scaled (18));
	_trim_knob.set_tooltip_prefix (_("Level: "));
	_trim_knob.set_name ("trim knob");
	_trim_knob.StartGesture.connect (sigc::mem_fun (*this, &MeterStrip::gain_start_touch));
	_trim_knob.StopGesture.connect (sigc::mem_fun (*this, &MeterStrip::gain_end_touch));
	_trim_knob.set_controllable (_route->trim_control ());
	_btn_rows[5].pack_start (_trim_knob, true, false);
	for (Gtk::HBox& row : _btn_rows) {
		row.set_size_request (scaled (18), scaled (18));
		_btnbox.pack_start (row, false, false, 1);
	}
	_spacer.set_size_request (-1, 0);

	update_button_box ();
	update_name_box ();
	update_background (_route->meter_type ());

	_separator.set_name ("BlackSeparator");
	_separator.set_size_request (-1, 1);
	pack_columns ();

	_name_label.show ();
	_peak_display.show ();
	_trim_knob.show ();
	_meter_ticks1.show ();
	_meter_ticks2.show ();
	_level_meter->show ();
	_meter_align.show ();
	_peak_align.show ();
	_namenumberbx.show ();

	// Only the buttons are hidden on a bus. Their rows still follow the monitoring option and keep
	// their height, so the other buttons stay level with those of the track strips.
	if (is_track ()) {
		monitor_input_button->show ();
		monitor_disk_button->show ();
	} else {
		monitor_input_button->hide ();
		monitor_disk_button->hide ();
	}

	if (pm) {
		pm->ConfigurationChanged.connect (_route_connections, ZELT::invalidator (*this), [this] (ChanCount c) { meter_configuration_changed (c); }, gui_loop ());
	}
	VelmorMeter::ResetAllPeakDisplays.connect (_route_connections, ZELT::invalidator (*this), [this] () { reset_peak_display (); }, gui_loop ());
	VelmorMeter::ResetRoutePeakDisplays.connect (_route_connections, ZELT::invalidator (*this), [this] (Route* r) { reset_route_peak_display (r); }, gui_loop ());
	VelmorMeter::ResetGroupPeakDisplays.connect (_route_connections, ZELT::invalidator (*this), [this] (RouteGroup* g) { reset_group_peak_display (g); }, gui_loop ());
	VelmorMeter::RedrawMetrics.connect (_route_connections, ZELT::invalidator (*this), [this] () { redraw_metrics (); }, gui_loop ());
	VelmorMeter::SetMeterTypeMulti.connect (_route_connections, ZELT::invalidator (*this),
	                                        [this] (int w, RouteGroup* g, MeterType t) { set_meter_type_multi (w, g, t); }, gui_loop ());

	// Run once by hand, since the signal connected above only tells of later changes: it fills
	// _types and names the tick areas, both of which the expose handlers need.
	meter_configuration_changed (cc);

	_meter_ticks1.set_size_request (scaled (3), -1);
	_meter_ticks2.set_size_request (scaled (3), -1);
	// Connected with true, so the ticks are drawn after the area's default expose handler has run.
	_meter_ticks1.signal_expose_event ().connect ([this] (GdkEventExpose* ev) {
		return VelmorMeter::meter_expose_ticks (ev, meter_type (), _types, &_meter_ticks1);
	}, true);
	_meter_ticks2.signal_expose_event ().connect ([this] (GdkEventExpose* ev) {
		return VelmorMeter::meter_expose_ticks (ev, meter_type (), _types, &_meter_ticks2);
	}, true);

	/* the drop-references signal is RouteUI's: it runs self_delete */
	_peak_display.add_events (Gdk::BUTTON_RELEASE_MASK);
	// Connected with false, ahead of the button's own release code.
	_peak_display.signal_button_release_event ().connect (sigc::mem_fun (*this, &MeterStrip::peak_button_release), false);
	_name_label.add_events (Gdk::BUTTON_RELEASE_MASK);
	_name_label.signal_button_release_event ().connect (sigc::mem_fun (*this, &MeterStrip::name_label_button_release), false);

	_ui_connections.push_back (UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &MeterStrip::on_theme_changed)));
	_ui_connections.push_back (UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &MeterStrip::on_theme_changed)));
	if (Zedor2ezu::UI::instance ()) {
		_ui_connections.push_back (Zedor2ezu::UI::instance ()->theme_changed.connect (sigc::mem_fun (*this, &MeterStrip::on_theme_changed)));
	}
	if (Config) {
		Config->ParameterChanged.connect (_config_connections, ZELT::invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui_loop ());
	}
	if (sess) {
		sess->config.ParameterChanged.connect (_config_connections, ZELT::invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui_loop ());
	}

	// The kind that "Change same track-type" sends and set_meter_type_multi compares. It has to
	// stay above 0, as -1 and 0 stand for the group and for all strips. The master is tested
	// first, or it would end up among the buses as 3.
	if (_route->is_master ()) {
		_strip_type = 4;
	} else if (is_audio_track ()) {
		_strip_type = 1;
	} else if (is_midi_track ()) {
		_strip_type = 2;
	} else {
		_strip_type = 3;
	}
}

void
MeterStrip::build_frame ()
{
	_mtr_vbox.set_spacing (scaled (2));
	_info_column.set_spacing (scaled (2));
	_btnbox.set_size_request (scaled (18), -1);
}

MeterStrip::~MeterStrip ()
{
	// These signals belong to objects that outlive the strip, so their connections are cut by
	// hand.
	for (sigc::connection& c : _ui_connections) {
		c.disconnect ();
	}
	// Only a route strip has a level meter, so a scale strip goes without sending CatchDeletion.
	// Listeners get a strip whose meter is already null, and a fast_update on it returns at once.
	if (_level_meter) {
		// The meter was made with plain new and is deleted here, once its container has let go of
		// it.
		_meter_align.remove ();
		delete _level_meter;
		_level_meter = 0;
		CatchDeletion (this);
	}
	/* the RouteUI buttons are its own: out of the rows before it deletes them */
	VelmorButton* buttons[] = { monitor_input_button, monitor_disk_button, rec_enable_button, mute_button, solo_button };
	for (int i = 0; i < 5; ++i) {
		// A scale strip never packed these buttons, so their parent is not the row and they are
		// left alone.
		if (buttons[i] && buttons[i]->get_parent () == &_btn_rows[i]) {
			_btn_rows[i].remove (*buttons[i]);
		}
	}
}

// The strip must have been made with new, and nothing may touch it once this returns.
void
MeterStrip::self_delete ()
{
	delete this;
}

std::string
MeterStrip::name () const
{
	return _route ? _route->name () : std::string ();
}

uint32_t
MeterStrip::color () const
{
	// Without a route the colour is an opaque mid grey, written as red, green, blue, alpha.
	return _route ? Zedor2ezu::gdk_color_to_rgba (route_color ()) : 0x808080ff;
}

std::string
MeterStrip::state_id () const
{
	return _route ? ZELT::string_compose ("mtrs %1", _route->id ().to_s ()) : std::string ();
}

void
MeterStrip::set_session (Session* s)
{
	RouteUI::set_session (s);
	if (!s) {
		return;
	}
	s->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui_loop ());
	update_button_box ();
	update_name_box ();
}

void
MeterStrip::blink_rec_display (bool onoff)
{
	RouteUI::blink_rec_display (onoff);
}

void
MeterStrip::fast_update ()
{
	if (!_level_meter) {
		return;
	}
	// Done before the new reading, and _peak_lit is cleared with it, so a signal that is still too
	// loud lights the display again in this same pass.
	if (_reset_pending) {
		_level_meter->clear_meters (true);
		_peak_display.set_active_state (Zedor2ezu::Off);
		_reset_pending = false;
		_peak_lit = false;
	}
	const float mpeak = _level_meter->update_meters ();
	// _peak_lit latches: one reading above the threshold lights the display, and it stays lit
	// through quieter ones until a reset. The button's state is set only at the change, not on
	// every poll.
	if (mpeak > UIConfiguration::instance ().get_meter_peak () && !_peak_lit) {
		_peak_display.set_active_state (Zedor2ezu::ExplicitActive);
		_peak_lit = true;
	}
}

// A scale strip answers with the type last given to set_metric_mode, so the drawing code can ask
// both kinds of strip alike.
MeterType
MeterStrip::meter_type () const
{
	/* a route that is going may have lost its meter already */
	return _route && _route->peak_meter () ? _route->meter_type () : _metric_type;
}

// The container's name picks its style in the theme. A type without a case falls to
// "meterstripDPM", so a new type needs a case only if it should sit on another background.
void
MeterStrip::update_background (MeterType type)
{
	switch (type) {
	case MeterIEC1DIN:
	case MeterIEC1NOR:
	case MeterIEC2BBC:
	case MeterIEC2EBU:
	case MeterK12:
	case MeterK14:
	case MeterK20:
		_mtr_container.set_name ("meterstripPPM");
		break;
	case MeterVU:
		_mtr_container.set_name ("meterstripVU");
		break;
	default:
		_mtr_container.set_name ("meterstripDPM");
		break;
	}
}

void
MeterStrip::meter_type_changed (MeterType type)
{
	update_background (type);
	MetricChanged ();
}

// Takes the meter's new channel count, works out which data types the ticks must show, then names,
// rebuilds and reports in that order. It also runs once from the constructor.
void
MeterStrip::meter_configuration_changed (ChanCount c)
{
	const bool old_has_midi = _has_midi;
	_types.clear ();
	if (c.n_audio () > 0) {
		_types.push_back (DataType::AUDIO);
	}
	if (c.n_midi () > 0) {
		_types.push_back (DataType::MIDI);
	}

	const bool midi_track = is_midi_track ();
	const bool audio_track = is_audio_track ();
	// A MIDI track counts as MIDI whatever its channels, an audio track never does, and a bus does
	// only when it carries MIDI alone: one with two audio and one MIDI channel gets the audio bus
	// names.
	if (midi_track || (!audio_track && c.n_midi () > 0 && c.n_audio () == 0)) {
		_meter_ticks1.set_name ("MidiTrackMetricsLeft");
		_meter_ticks2.set_name ("MidiTrackMetricsRight");
	} else if (audio_track || !_route) {
		_meter_ticks1.set_name ("AudioTrackMetricsLeft");
		_meter_ticks2.set_name ("AudioTrackMetricsRight");
	} else {
		_meter_ticks1.set_name ("AudioBusMetricsLeft");
		_meter_ticks2.set_name ("AudioBusMetricsRight");
	}
	// The names set above carry no "Bar" prefix, so the same mask is applied again to put it back.
	set_tick_bar (_tick_bar);
	_has_midi = c.n_midi () > 0;
	// Called for its work on the meter: it sets the bars up anew for the current channel count.
	on_theme_changed ();
	// One of the two signals goes out on every call, even when the count is the same as before.
	if (old_has_midi != _has_midi) {
		MetricChanged ();
	} else {
		ConfigurationChanged ();
	}
}

// Bit 0 stands for the left ticks, bit 1 for the right. With a mask of 2 the left area loses its
// prefix and the right becomes, say, "BarAudioTrackMetricsRight". Looking for the prefix first
// keeps repeated calls from stacking it.
void
MeterStrip::set_tick_bar (int m)
{
	_tick_bar = m;
	Gtk::DrawingArea* areas[] = { &_meter_ticks1, &_meter_ticks2 };
	for (int i = 0; i < 2; ++i) {
		std::string n = areas[i]->get_name ();
		const bool bar = n.compare (0, 3, "Bar") == 0;
		if ((m & (1 << i)) && !bar) {
			areas[i]->set_name ("Bar" + n);
		} else if (!(m & (1 << i)) && bar) {
			areas[i]->set_name (n.substr (3));
		}
	}
}

// Mode 0 is MIDI and 1 audio, both with the left-hand style; 2 is MIDI and any other value audio
// with the right-hand one. When mode and type are both as before, nothing is renamed or redrawn.
void
MeterStrip::set_metric_mode (int mode, MeterType type)
{
	if (_metric_mode == mode && _metric_type == type) {
		return;
	}
	_metric_mode = mode;
	_metric_type = type;
	_types.clear ();
	switch (mode) {
	case 0:
		_meter_metric_area.set_name ("MidiTrackMetricsLeft");
		_types.push_back (DataType::MIDI);
		break;
	case 1:
		_meter_metric_area.set_name ("AudioTrackMetricsLeft");
		_types.push_back (DataType::AUDIO);
		break;
	case 2:
		_meter_metric_area.set_name ("MidiTrackMetricsRight");
		_types.push_back (DataType::MIDI);
		break;
	default:
		_meter_metric_area.set_name ("AudioTrackMetricsRight");
		_types.push_back (DataType::AUDIO);
		break;
	}
	update_background (type);
	_meter_metric_area.queue_draw ();
}

// A strip packs either the metric area or the two tick areas; asking an area that is not on screen
// to redraw has no effect.
void
MeterStrip::redraw_metrics ()
{
	_meter_metric_area.queue_draw ();
	_meter_ticks1.queue_draw ();
	_meter_ticks2.queue_draw ();
}

// Sets the level meter up again for the channels it has now: when a route goes from one stream to
// two, its bars narrow from 12 to 6. Scale strips, and routes whose meter has gone, return at
// once.
void
MeterStrip::on_theme_changed ()
{
	if (!_level_meter || !_route || !_route->peak_meter ()) {
		return;
	}
	const ChanCount cc = _route->peak_meter ()->input_streams ();
	const int width = (cc.n_audio () + cc.n_midi ()) == 1 ? 12 : 6;
	_level_meter->setup_meters (220, width, 6);
}

/* ---- peak resets */

void
MeterStrip::reset_peak_display ()
{
	// The meter's stored maximum goes at once, while the bars and the light wait for the next
	// fast_update, which sees the flag.
	if (_route && _route->peak_meter ()) {
		_route->peak_meter ()->reset_max ();
	}
	_reset_pending = true;
}

void
MeterStrip::reset_route_peak_display (Route* r)
{
	if (_route && _route.get () == r) {
		reset_peak_display ();
	}
}

// The test is plain equality, so a null group matches each route whose own group is null.
void
MeterStrip::reset_group_peak_display (RouteGroup* g)
{
	if (_route && _route->route_group () == g) {
		reset_peak_display ();
	}
}

// With a left click, primary and tertiary together reset every strip and primary alone the route's
// group. Any other click, with whatever button or modifier, resets this route. The reset goes out
// as a signal even then, so this strip gets it back through its own handler, as does any other
// strip showing the same route.
bool
MeterStrip::peak_button_release (GdkEventButton* ev)
{
	using Zedor2ezu::Keyboard;
	if (ev->button == 1 && Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		VelmorMeter::ResetAllPeakDisplays ();
	} else if (ev->button == 1 && Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
		if (_route) {
			VelmorMeter::ResetGroupPeakDisplays (_route->route_group ());
		}
	} else {
		VelmorMeter::ResetRoutePeakDisplays (_route.get ());
	}
	return false;
}

// Both constructors call this after filling the meter box, so scales and meters share one skeleton
// and stay level. Only the meter part expands, so extra height goes to the meters and not to the
// buttons or the name.
void
MeterStrip::pack_columns ()
{
	_mtr_vbox.pack_start (_peak_row, false, false);
	_mtr_vbox.pack_start (_meterbox, true, true);
	_mtr_vbox.pack_start (_spacer, false, false);
	_mtr_container.add (_mtr_vbox);
	_info_column.pack_start (_separator, false, false);
	_info_column.pack_start (_btnbox, false, false);
	_info_column.pack_start (_namebx, false, false);
	pack_start (_mtr_container, true, true);
	pack_start (_info_column, false, false);
	// _namebx is left out on purpose of this list: update_name_box shows or hides it by the
	// session's option.
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_peak_row, &_btnbox, &_meterbox, &_spacer, &_mtr_vbox, &_mtr_container, &_separator, &_info_column }) {
		w->show ();
	}
}

/* ---- the meter-type menu */

bool
MeterStrip::level_meter_button_press (GdkEventButton* ev)
{
	// Other buttons are passed on. A right press is always taken, even when the route has no audio
	// and so no menu opens.
	if (ev->button != 3) {
		return false;
	}
	if (_route && _route->peak_meter () && _route->peak_meter ()->input_streams ().n_audio () > 0) {
		popup_level_meter_menu (ev);
	}
	return true;
}

// Marking the current choice with set_active activates that item, which would run its action as if
// the user had picked it. The flag makes set_meter_type and set_label_height do nothing meanwhile.
// popup returns without waiting for a choice, so the flag is down again when the user picks. The
// earlier value is put back, not false, so a nested call does not lift an outer suspension.
void
MeterStrip::popup_radio_menu (GdkEventButton* ev, std::function<void (Gtk::Menu_Helpers::MenuList&, Gtk::RadioMenuItem::Group&)> const& fill)
{
	Gtk::Menu* m = VELMOR_UI_UTILS::shared_popup_menu ();
	m->set_name (X_("VelmorContextMenu"));
	Gtk::RadioMenuItem::Group group;
	const bool was = _suspend_menu_callbacks;
	_suspend_menu_callbacks = true;
	fill (m->items (), group);
	m->popup (ev->button, ev->time);
	_suspend_menu_callbacks = was;
}

void
MeterStrip::add_radio_item (Gtk::Menu_Helpers::MenuList& items, Gtk::RadioMenuItem::Group& group, std::string const& label, bool active, std::function<void ()> const& act)
{
	items.push_back (Gtk::Menu_Helpers::RadioMenuElem (group, label));
	Gtk::RadioMenuItem* i = dynamic_cast<Gtk::RadioMenuItem*> (&items.back ());
	// Connected before set_active below, so the action does run while the menu is filled, and it
	// relies on the suspend flag to have no effect.
	i->signal_activate ().connect (act);
	if (active) {
		i->set_active (true);
	}
}

void
MeterStrip::popup_level_meter_menu (GdkEventButton* ev)
{
	popup_radio_menu (ev, [this] (Gtk::Menu_Helpers::MenuList& items, Gtk::RadioMenuItem::Group& group) {
		using namespace Gtk::Menu_Helpers;
		for (MeterType t : { MeterPeak, MeterPeak0dB, MeterKrms, MeterIEC1DIN, MeterIEC1NOR, MeterIEC2BBC, MeterIEC2EBU, MeterK20, MeterK14, MeterK12, MeterVU }) {
			add_radio_item (items, group, ControlNames::meter_type_string (t), _route && _route->meter_type () == t, [this, t] () { set_meter_type (t); });
		}
		// Read once and copied into the actions, so they apply the type their label names even if
		// the route's type changes while the menu is open.
		const MeterType cur = _route->meter_type ();
		const std::string label = ControlNames::meter_type_string (cur);
		RouteGroup* g = _route->route_group ();
		const int kind = _strip_type;
		items.push_back (SeparatorElem ());
		// The first argument picks the receivers: -1 the strips of group g, 0 all of them, and a
		// positive number the strips of that kind.
		items.push_back (MenuElem (ZELT::string_compose (_("Change all in Group to %1"), label), [g, cur] () { VelmorMeter::SetMeterTypeMulti (-1, g, cur); }));
		items.push_back (MenuElem (ZELT::string_compose (_("Change all to %1"), label), [g, cur] () { VelmorMeter::SetMeterTypeMulti (0, g, cur); }));
		items.push_back (MenuElem (ZELT::string_compose (_("Change same track-type to %1"), label), [g, cur, kind] () { VelmorMeter::SetMeterTypeMulti (kind, g, cur); }));
	});
}

void
MeterStrip::set_meter_type (MeterType type)
{
	if (_suspend_menu_callbacks || !_route) {
		return;
	}
	_route->set_meter_type (type);
}

// Runs on every route strip for each signal, and each decides for itself. A menu opened on a MIDI
// track sends 2, so only strips whose _strip_type is 2 change their route's meter.
void
MeterStrip::set_meter_type_multi (int what, RouteGroup* group, MeterType type)
{
	if (!_route) {
		return;
	}
	switch (what) {
	case -1:
		if (_route->route_group () == group) {
			_route->set_meter_type (type);
		}
		break;
	case 0:
		_route->set_meter_type (type);
		break;
	default:
		if (what == _strip_type) {
			_route->set_meter_type (type);
		}
		break;
	}
}

/* ---- the label-height menu */

bool
MeterStrip::name_label_button_release (GdkEventButton* ev)
{
	// While the names are hidden, or without a session, the release is taken and no menu opens.
	if (!_session || !_session->config.get_show_name_on_meterbridge ()) {
		return true;
	}
	if (ev->button == 3) {
		popup_name_label_menu (ev);
		return true;
	}
	return false;
}

void
MeterStrip::popup_name_label_menu (GdkEventButton* ev)
{
	popup_radio_menu (ev, [this] (Gtk::Menu_Helpers::MenuList& items, Gtk::RadioMenuItem::Group& group) {
		// Without a session the value equals none of the five options, so no item is marked as
		// current.
		const uint32_t now = _session ? _session->config.get_meterbridge_label_height () : UINT32_MAX;
		const std::pair<std::string, uint32_t> heights[] = {
			{ _("Variable height"), 0 }, { _("Short"), 1 }, { _("Tall"), 2 }, { _("Grande"), 3 }, { _("Venti"), 4 },
		};
		for (auto const& h : heights) {
			const uint32_t n = h.second;
			add_radio_item (items, group, h.first, now == n, [this, n] () { set_label_height (n); });
		}
	});
}

void
MeterStrip::set_label_height (uint32_t h)
{
	if (_suspend_menu_callbacks || !_session) {
		return;
	}
	// Only the option is written here. The strips learn of it through parameter_changed, which
	// queues the resize.
	_session->config.set_meterbridge_label_height (h);
}

/* ---- sizes and the option-driven parts */

void
MeterStrip::on_size_request (Gtk::Requisition* r)
{
	Gtk::VBox::on_size_request (r);
}

// The label sizes depend on the strip's height, so they are worked out here. With variable height,
// a scale of 1, a strip 610 high and three-digit numbers, the name part is 74 and the number part
// 28: the box asks for 102 and the name label for 73.
void
MeterStrip::on_size_allocate (Gtk::Allocation& a)
{
	const float u = UIConfiguration::instance ().get_ui_scale ();
	const uint32_t opt = _session ? _session->config.get_meterbridge_label_height () : 0;
	// An option outside 1 to 4 counts as 0, the variable height.
	const int l = label_height ((opt >= 1 && opt <= 4) ? opt : 0, a.get_height ());
	int n = 0;
	if (_session && _session->config.get_track_name_number ()) {
		n = number_height (track_number_digits (*_session));
	}
	const int la = (int) (l * u);
	const int nb = (int) (n * u);
	const int w = scaled (18);

	/* a size request is set only when it changes: each one asks for a new allocation */
	bool changed = false;
	auto request = [&changed] (Gtk::Widget& wdg, int rw, int rh) {
		int ow, oh;
		wdg.get_size_request (ow, oh);
		if (ow != rw || oh != rh) {
			wdg.set_size_request (rw, rh);
			changed = true;
		}
	};
	request (_namebx, w, la + nb);
	request (_namenumberbx, w, la + nb);
	if (_route) {
		const bool master = _route->is_master ();
		// The master's name takes the number's share of the height as well: 102 in the example,
		// not 73.
		request (_name_label, w, master ? la + nb : la - 1);
		// Ellipsizes a little short of the label's own height, in Pango units; set only on a
		// change.
		const int ew = (master ? la + nb - 4 : la - 4) * PANGO_SCALE;
		if (ew != _name_ellipsize_width) {
			_name_ellipsize_width = ew;
			_name_label.set_layout_ellipsize_width (ew);
		}
	}
	Gtk::VBox::on_size_allocate (a);
	// The new requests count from the next allocation on. At the same height that pass finds them
	// already set and leaves changed false, which ends the round; without the comparison it would
	// go on for ever.
	if (changed) {
		queue_resize ();
		MetricChanged ();
	}
}

void
MeterStrip::update_button_box ()
{
	if (!_session) {
		return;
	}
	// A row is 18 high plus 2 for the padding around it. At a scale of 1, mute, solo and record
	// make 60, and monitoring, which takes two rows, brings it to 100.
	const int row = scaled (18) + scaled (2);
	int height = 0;
	auto show_rows = [&] (std::initializer_list<int> rows, bool yn) {
		for (int i : rows) {
			if (yn) {
				_btn_rows[i].show ();
				height += row;
			} else {
				_btn_rows[i].hide ();
			}
		}
	};
	SessionConfiguration const& c (_session->config);
	show_rows ({ 3 }, c.get_show_mute_on_meterbridge ());
	show_rows ({ 4 }, c.get_show_solo_on_meterbridge ());
	show_rows ({ 2 }, c.get_show_rec_on_meterbridge ());
	show_rows ({ 0, 1 }, c.get_show_monitor_on_meterbridge ());
	show_rows ({ 5 }, c.get_show_fader_on_meterbridge ());
	// The sum of the rows just shown, 0 when every option is off.
	_btnbox.set_size_request (scaled (18), height);
	check_resize ();
}

void
MeterStrip::update_name_box ()
{
	if (!_session) {
		return;
	}
	if (_session->config.get_show_name_on_meterbridge ()) {
		_namebx.show ();
	} else {
		_namebx.hide ();
	}
}

// Sets the name, then the number if the session shows numbers. A route numbered 0 has none to
// show, so its label is hidden with a dash in it.
void
MeterStrip::name_changed ()
{
	if (!_route) {
		return;
	}
	_name_label.set_text (_route->name ());
	if (!_session || !_session->config.get_track_name_number ()) {
		_number_label.hide ();
		return;
	}
	const int tn = track_number_of (*_route);
	if (tn == 0) {
		_number_label.set_text ("-");
		_number_label.hide ();
	} else {
		_number_label.set_text (ZELT::string_compose ("%1", tn));
		_number_label.show ();
	}
	// The digits are counted for the whole session, not for this track, so the number labels have
	// one height on all strips: track 7 still gets 28 when the session needs three digits.
	const float u = UIConfiguration::instance ().get_ui_scale ();
	_number_label.set_size_request (scaled (18), (int) (number_height (track_number_digits (*_session)) * u));
}

void
MeterStrip::route_property_changed (ZELT::PropertyChange const& what)
{
	if (!what.contains (VELMOR::Properties::name)) {
		return;
	}
	name_changed ();
	VelmorWidgets::set_tooltip (_name_label, _route->name ());
	if (_level_meter) {
		VelmorWidgets::set_tooltip (*_level_meter, _route->name ());
	}
}

void
MeterStrip::route_color_changed ()
{
	const uint32_t c = color ();
	_number_label.set_fixed_colors (c, c);
}

void
MeterStrip::set_button_names ()
{
	mute_button->set_text (S_("Mute|M"));
	// Only the Insensitive bit is changed; the button's other state bits, such as being active,
	// stay as they are.
	if (_route && _route->solo_safe_control () && _route->solo_safe_control ()->solo_safe ()) {
		solo_button->set_visual_state (Zedor2ezu::VisualState (solo_button->visual_state () | Zedor2ezu::Insensitive));
	} else {
		solo_button->set_visual_state (Zedor2ezu::VisualState (solo_button->visual_state () & ~Zedor2ezu::Insensitive));
	}
	// The letter tells what soloing does at present: S for solo itself, P or A when it listens
	// before or after the fader. The part before the bar is context for translators and is not
	// shown.
	if (!Config->get_solo_control_is_listen_control ()) {
		solo_button->set_text (S_("Solo|S"));
	} else if (Config->get_listen_position () == PreFaderListen) {
		solo_button->set_text (S_("PreFader|P"));
	} else if (Config->get_listen_position () == AfterFaderListen) {
		solo_button->set_text (S_("AfterFader|A"));
	}
	monitor_input_button->set_text (S_("MonitorInput|I"));
	monitor_disk_button->set_text (S_("MonitorDisk|D"));
}

void
MeterStrip::parameter_changed (std::string const& p)
{
	// fast_update compares against this threshold. A light lit under the old value may no longer
	// be right, so it is cleared and judged afresh.
	if (p == "meter-peak") {
		_reset_pending = true;
	} else if (p == "show-rec-on-meterbridge" || p == "show-mute-on-meterbridge" || p == "show-solo-on-meterbridge" || p == "show-monitor-on-meterbridge"
	           || p == "show-fader-on-meterbridge") {
		update_button_box ();
	} else if (p == "show-name-on-meterbridge") {
		update_name_box ();
	} else if (p == "meterbridge-label-height") {
		queue_resize ();
	} else if (p == "track-name-number") {
		// The number affects both its own label and the height of the name box, which
		// on_size_allocate works out, hence the resize as well.
		name_changed ();
		queue_resize ();
	}
}

// Tells the trim control, with the transport's present position, that the knob is held. The
// position comes from the session, so without one nothing is sent; gain_end_touch closes the
// gesture in the same way.
void
MeterStrip::gain_start_touch ()
{
	if (_route && _route->trim_control () && _session) {
		_route->trim_control ()->start_touch (Temporal::timepos_t (_session->transport_sample ()));
	}
}

void
MeterStrip::gain_end_touch ()
{
	if (_route && _route->trim_control () && _session) {
		_route->trim_control ()->stop_touch (Temporal::timepos_t (_session->transport_sample ()));
	}
}

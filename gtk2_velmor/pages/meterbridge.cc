#include <algorithm>
#include <cmath>

#include "zelt/compose.h"

#include "velmor/mixer/meter.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "widgets/fastmeter.h"

#include "config/gui_loop.h"
#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_config.h"

#include "app/startup/program.h"
#include "pages/meterbridge.h"
#include "strips/meters/velmor_meter.h"

using namespace std;
using ZELT::string_compose;
using VelmorWidgets::FastMeter;

Meterbridge* Meterbridge::_instance = 0;

namespace {

/* the routes the bridge has a strip for: the visible, active tracks and, as
 * the session's options say, the busses, the master and the MIDI tracks */
bool
shown_on_bridge (VELMOR::Route const& r, VELMOR::Session const& s)
{
	if (r.is_auditioner () || r.is_monitor () || r.presentation_info ().hidden () || !r.active ()) {
		return false;
	}
	if (r.is_master ()) {
		return s.config.get_show_master_on_meterbridge ();
	}
	if (!r.is_track ()) {
		return s.config.get_show_busses_on_meterbridge ();
	}
	if (dynamic_cast<VELMOR::MidiTrack const*> (&r)) {
		return s.config.get_show_midi_on_meterbridge ();
	}
	return true;
}

} // namespace

Meterbridge*
Meterbridge::instance ()
{
	if (!_instance) {
		_instance = new Meterbridge;
	}
	return _instance;
}

Meterbridge::Meterbridge ()
	: VelmorWindow (S_("Window|Meterbridge"))
	, _outer (false, 0)
	, _row (false, 2)
	, _left_column (false, 0)
	, _right_column (false, 0)
	, _hadj (0, 0, 1)
	, _vadj (0, 0, 1)
	, _viewport (_hadj, _vadj)
	, _scrollbar (_hadj)
	, _strip_box (false, 2)
	, _show_wanted (false)
{
	set_name ("Meter Bridge");
	set_border_width (2);
	const int scale_width = (int) rintf (std::max (24.f * UIConfiguration::instance ().get_ui_scale (), 24.f));
	for (auto* a : { &_left_scale, &_right_scale }) {
		a->set_size_request (scale_width, -1);
		a->signal_expose_event ().connect ([a] (GdkEventExpose* ev) {
			return VelmorMeter::meter_expose_metrics (ev, VELMOR::MeterPeak, std::vector<VELMOR::DataType> (1, VELMOR::DataType::AUDIO), a);
		});
	}
	/* the side of its meter a scale stands on is in its name */
	_left_scale.set_name ("MeterbridgeScaleLeft");
	_right_scale.set_name ("MeterbridgeScaleRight");
	_left_column.pack_start (_left_scale, true, true);
	_left_column.pack_start (_left_spacer, false, false);
	_right_column.pack_start (_right_scale, true, true);
	_right_column.pack_start (_right_spacer, false, false);
	_viewport.set_shadow_type (Gtk::SHADOW_NONE);
	_viewport.add (_strip_box);
	_row.pack_start (_left_column, false, false);
	_row.pack_start (_viewport, true, true);
	_row.pack_start (_right_column, false, false);
	_outer.pack_start (_row, true, true);
	_outer.pack_start (_scrollbar, false, false);
	add (_outer);
	_outer.show_all ();
	VelmorMeter::ResetAllPeakDisplays.connect_same_thread (_reset_connection, [this] () { reset_peak_displays (); });
}

Meterbridge::~Meterbridge ()
{
	stop_updating ();
	clear_strips ();
	if (_instance == this) {
		_instance = 0;
	}
}

void
Meterbridge::set_session (VELMOR::Session* s)
{
	VelmorWindow::set_session (s);
	rebuild ();
	if (_session) {
		/* the options that choose the strips, and routes turned on or off */
		_session->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string const& p) {
			if (p == "show-busses-on-meterbridge" || p == "show-master-on-meterbridge" || p == "show-midi-on-meterbridge" || p == "show-name-on-meterbridge") {
				rebuild ();
			}
		}, gui_loop ());
		set_title (string_compose ("%1 - %2", S_("Window|Meterbridge"), _session->name ()));
		if (_show_wanted) {
			show_window ();
		}
	} else {
		set_title (S_("Window|Meterbridge"));
	}
}

void
Meterbridge::session_going_away ()
{
	stop_updating ();
	clear_strips ();
	hide ();
	VelmorWindow::session_going_away ();
}

void
Meterbridge::show_window ()
{
	_show_wanted = true;
	if (routes_changed ()) {
		rebuild ();
	}
	show_all ();
}

void
Meterbridge::hide_window ()
{
	_show_wanted = false;
	hide ();
}

bool
Meterbridge::on_delete_event (GdkEventAny*)
{
	/* closed by the window manager: hidden, to come back with its strips */
	hide_window ();
	return true;
}

void
Meterbridge::on_show ()
{
	VelmorWindow::on_show ();
	start_updating ();
}

void
Meterbridge::on_hide ()
{
	stop_updating ();
	VelmorWindow::on_hide ();
}

void
Meterbridge::start_updating ()
{
	if (!_update_connection.connected ()) {
		_update_connection = Timers::rapid_connect (sigc::mem_fun (*this, &Meterbridge::update_meters));
	}
}

void
Meterbridge::stop_updating ()
{
	_update_connection.disconnect ();
}

void
Meterbridge::clear_strips ()
{
	for (Strip& s : _strips) {
		_strip_box.remove (*s.box);
		delete s.box; /* and the managed meters and label in it */
	}
	_strips.clear ();
}

bool
Meterbridge::routes_changed () const
{
	if (!_session) {
		return !_strips.empty ();
	}
	std::shared_ptr<VELMOR::RouteList const> routes = _session->get_routes ();
	size_t n = 0;
	for (auto const& r : *routes) {
		if (shown_on_bridge (*r, *_session)) {
			++n;
		}
	}
	if (n != _strips.size ()) {
		return true;
	}
	for (Strip const& s : _strips) {
		std::shared_ptr<VELMOR::Route> r = s.route.lock ();
		if (!r || !r->peak_meter () || s.meters.size () != r->peak_meter ()->input_streams ().n_total ()) {
			return true;
		}
	}
	return false;
}

void
Meterbridge::rebuild ()
{
	clear_strips ();
	if (!_session) {
		return;
	}

	std::shared_ptr<VELMOR::RouteList const> all = _session->get_routes ();
	std::vector<std::shared_ptr<VELMOR::Route>> routes;
	for (auto const& r : *all) {
		if (shown_on_bridge (*r, *_session)) {
			routes.push_back (r);
		}
	}
	/* in the mixer's order, the master bus at the right */
	std::stable_sort (routes.begin (), routes.end (), [] (std::shared_ptr<VELMOR::Route> const& a, std::shared_ptr<VELMOR::Route> const& b) {
		if (a->is_master () != b->is_master ()) {
			return b->is_master ();
		}
		return a->presentation_info ().order () < b->presentation_info ().order ();
	});

	long const hold = std::max (1l, (long) std::lround (UIConfiguration::instance ().get_meter_hold ()));

	for (auto const& r : routes) {
		Strip s;
		s.route = r;
		s.box = new Gtk::VBox (false, 2);
		Gtk::HBox* bars = Gtk::manage (new Gtk::HBox (false, 1));
		uint32_t const n = r->peak_meter () ? r->peak_meter ()->input_streams ().n_total () : 0;
		for (uint32_t c = 0; c < n; ++c) {
			FastMeter* m = Gtk::manage (new FastMeter (hold, 6, FastMeter::Vertical, 200));
			bars->pack_start (*m, false, false);
			s.meters.push_back (m);
		}
		s.name = Gtk::manage (new Gtk::Label (r->name ()));
		s.name->set_angle (90);
		s.name->set_alignment (0.5, 0.0);
		s.box->pack_start (*bars, true, true);
		s.box->pack_start (*s.name, false, false);
		_strip_box.pack_start (*s.box, false, false);
		_strips.push_back (s);
	}
	/* every name as tall as the tallest, and the
	 * scales end where the bars do */
	int label_height = 0;
	for (Strip const& s : _strips) {
		label_height = std::max (label_height, s.name->size_request ().height);
	}
	const bool names = _session->config.get_show_name_on_meterbridge ();
	for (Strip const& s : _strips) {
		s.name->set_size_request (-1, label_height);
		s.name->set_no_show_all (!names);
	}
	_left_spacer.set_size_request (-1, names ? label_height + 2 : 0);
	_right_spacer.set_size_request (-1, names ? label_height + 2 : 0);
	_strip_box.show_all ();
	_left_scale.queue_draw ();
	_right_scale.queue_draw ();
}

float
Meterbridge::meter_deflection (float db)
{
	/* piecewise scale of the usual peak-programme meters: fine steps near
	 * full scale, coarse ones below -40 dB */
	if (db < -70.f) {
		return 0.f;
	}
	/* the engine reads input that is not finite as infinitely loud: an over, at the
	 * top of the scale like any level past it */
	if (!std::isfinite (db)) {
		return 1.f;
	}
	float def;
	if (db < -60.f) {
		def = (db + 70.f) * 0.25f;
	} else if (db < -50.f) {
		def = (db + 60.f) * 0.5f + 2.5f;
	} else if (db < -40.f) {
		def = (db + 50.f) * 0.75f + 7.5f;
	} else if (db < -30.f) {
		def = (db + 40.f) * 1.5f + 15.f;
	} else if (db < -20.f) {
		def = (db + 30.f) * 2.0f + 30.f;
	} else if (db < 6.f) {
		def = (db + 20.f) * 2.5f + 50.f;
	} else {
		def = 115.f;
	}
	return std::min (1.f, def / 115.f);
}

void
Meterbridge::update_meters ()
{
	if (routes_changed ()) {
		rebuild ();
	}
	for (Strip& s : _strips) {
		std::shared_ptr<VELMOR::Route> r = s.route.lock ();
		if (!r || !r->peak_meter ()) {
			continue;
		}
		std::shared_ptr<VELMOR::PeakMeter> pm = r->peak_meter ();
		for (size_t c = 0; c < s.meters.size (); ++c) {
			s.meters[c]->set (meter_deflection (pm->meter_level (c, VELMOR::MeterPeak)));
		}
	}
}

void
Meterbridge::reset_peak_displays ()
{
	for (Strip& s : _strips) {
		for (FastMeter* m : s.meters) {
			m->clear ();
		}
		if (std::shared_ptr<VELMOR::Route> r = s.route.lock ()) {
			if (r->peak_meter ()) {
				r->peak_meter ()->reset_max ();
			}
		}
	}
}

XMLNode&
Meterbridge::get_state () const
{
	XMLNode* node = new XMLNode (X_("Meterbridge"));
	XMLNode* geometry = node->add_child (X_("geometry"));
	int x = 0, y = 0, w = 0, h = 0;
	if (get_window ()) {
		const_cast<Meterbridge*> (this)->get_position (x, y);
		const_cast<Meterbridge*> (this)->get_size (w, h);
	}
	geometry->set_property (X_("x-off"), x);
	geometry->set_property (X_("y-off"), y);
	geometry->set_property (X_("x-size"), w);
	geometry->set_property (X_("y-size"), h);
	node->set_property (X_("show-meterbridge"), _show_wanted);
	return *node;
}

int
Meterbridge::set_state (XMLNode const& node)
{
	if (XMLNode const* g = node.child (X_("geometry"))) {
		int x, y, w, h;
		if (g->get_property (X_("x-size"), w) && g->get_property (X_("y-size"), h) && w > 0 && h > 0) {
			resize (w, h);
		}
		if (g->get_property (X_("x-off"), x) && g->get_property (X_("y-off"), y)) {
			move (x, y);
		}
	}
	bool yn;
	if (node.get_property (X_("show-meterbridge"), yn)) {
		_show_wanted = yn;
	}
	return 0;
}

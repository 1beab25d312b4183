/*
 * Shows a horizontally scrolling row of level meter strips, with a scale at either edge and
 * further scales wherever the meter type changes along the row. Changes of routes, order,
 * activity, meter type or display options lead to sync_order_keys, which sorts the strips, decides
 * which are shown and places the inner scales. It then calls on_scroll, which gives the edge
 * scales the type of the group found at the visible edges. A timer updates the shown strips while
 * the window is mapped. Strips announce their end from their destructors, so an entry has to leave
 * _strips before the list is walked again.
 */
#include <algorithm>
#include <cmath>

#include <gtkmm/scrollbar.h>
#include <gtkmm/viewport.h>

#include "zelt/compose.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/window_title.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"

#include "pages/meter_strip.h"
#include "pages/meterbridge.h"
#include "strips/meters/velmor_meter.h"

using namespace VELMOR;

// Null until instance() is first called; the destructor clears it, so a later call would build a
// new window instead of returning a dead one.
Meterbridge* Meterbridge::_instance = 0;

namespace {

/* the routes that get a strip: neither the monitor bus, the auditioner, the
 * surround master nor a foldback bus */
bool
bridge_candidate (Route const& r)
{
	const uint32_t f = r.presentation_info ().flags ();
	// The excluding flags are tested first and win over the accepting ones below.
	if (f & (0x0040 | 0x0080 | 0x8000 | PresentationInfo::FoldbackBus)) {
		return false;
	}
	return f & (PresentationInfo::MixerRoutes | PresentationInfo::MasterOut);
}

/* mixer order, the master and monitor busses last */
bool
bridge_before (MeterStrip* a, MeterStrip* b)
{
	const bool a_main = (a->route ()->presentation_info ().flags () & 0x60) != 0;
	const bool b_main = (b->route ()->presentation_info ().flags () & 0x60) != 0;
	// Two main strips compare false both ways, so they count as equal and the stable sort keeps
	// their present order. Testing b first would put each before the other, which std::stable_sort
	// does not allow.
	if (a_main) {
		return false;
	}
	if (b_main) {
		return true;
	}
	return Stripable::Sorter (true) (a->route (), b->route ());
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
	, _show_busses (false)
	, _show_master (false)
	, _show_midi (false)
	, _show_wanted (false)
	, _strip_packer (false, 0)
	, _left_scale (new MeterStrip (1, (MeterType) 4))
	, _right_scale (new MeterStrip (2, (MeterType) 4))
	, _cached_max_width (-1)
	, _x_pos (-1)
	, _y_pos (-1)
	, _x_size (600)
	, _y_size (400)
	, _left_mode (1)
	, _right_mode (3)
	, _left_type ((MeterType) 4)
	, _right_type ((MeterType) 4)
	, _in_sync (false)
{
	set_name ("Meter Bridge");
	set_border_width (0);
	update_title ();
	set_position (UIConfiguration::instance ().get_default_window_position ());
	set_wmclass (X_("velmor_mixer"), PROGRAM_NAME);
	set_type_hint (Gdk::WINDOW_TYPE_HINT_DIALOG);
	resize (_x_size, _y_size);

	// Zero height for now; on_size_allocate raises the spacers when the scrollbar appears, so that
	// the edge scales end level with the strips.
	_left_spacer.set_size_request (-1, 0);
	_right_spacer.set_size_request (-1, 0);
	_left_column.pack_start (*_left_scale, true, true);
	_left_column.pack_start (_left_spacer, false, false);
	_right_column.pack_start (*_right_scale, true, true);
	_right_column.pack_start (_right_spacer, false, false);

	_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_scroller.set_border_width (0);
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
	_strip_column_spacer.set_size_request (-1, 1);
	_strip_column.pack_start (_strip_packer, true, true);
	_strip_column.pack_start (_strip_column_spacer, false, false);
	_scroller.add (_strip_column);
	// A plain box cannot scroll by itself, so the scrolled window has wrapped it in a viewport,
	// which brings a shadow of its own to be switched off.
	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (_scroller.get_child ())) {
		vp->set_shadow_type (Gtk::SHADOW_NONE);
		vp->set_border_width (0);
	}

	_row_box.pack_start (_left_column, false, false);
	_row_box.pack_start (_scroller, true, true);
	_row_box.pack_start (_right_column, false, false);
	_top_box.pack_start (_row_box, true, true);
	add (_top_box);
	_top_box.show_all ();

	/* heard at once: the strip is going while it says so */
	MeterStrip::CatchDeletion.connect_same_thread (_bridge_connections, [this] (MeterStrip* s) { remove_strip (s); });
	// A changed type or MIDI state can split or join groups, so the whole layout is worked out
	// again.
	MeterStrip::MetricChanged.connect (_bridge_connections, ZELT::invalidator (*this), [this] () { sync_order_keys (); }, gui_loop ());
	// The groups and scale sides stay valid here, only widths may differ, so a resize is enough.
	MeterStrip::ConfigurationChanged.connect (_bridge_connections, ZELT::invalidator (*this), [this] () { queue_resize (); }, gui_loop ());
	PresentationInfo::Change.connect (_bridge_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& pc) { resync_order (pc); }, gui_loop ());
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &Meterbridge::on_theme_changed));
	UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &Meterbridge::on_theme_changed));
	if (Zedor2ezu::UI::instance ()) {
		Zedor2ezu::UI::instance ()->theme_changed.connect (sigc::mem_fun (*this, &Meterbridge::on_theme_changed));
	}
}

Meterbridge::~Meterbridge ()
{
	stop_updating ();
	clear_strips ();
	// Deleting the last strip normally makes sync_order_keys drop the inner scales too. They are
	// still here if there were no strips to announce anything, or if the session was being deleted
	// and remove_strip returned early.
	for (MeterStrip* s : _inner_scales) {
		_strip_packer.remove (*s);
		delete s;
	}
	_inner_scales.clear ();
	if (_instance == this) {
		_instance = 0;
	}
}

void
Meterbridge::update_title ()
{
	Zedor2ezu::WindowTitle title;
	if (_session) {
		std::string n = _session->snap_name ();
		if (_session->dirty ()) {
			n = "*" + n;
		}
		title = Zedor2ezu::WindowTitle (n);
	}
	title += S_("Window|Meterbridge");
	title += Glib::get_application_name ();
	set_title (title.get_string ());
}

// Binds the window to a session, or to none when s is null. The old strips go while the old
// session is still set, because remove_strip asks it whether it is being deleted.
void
Meterbridge::set_session (Session* s)
{
	if (s && s == _session) {
		/* bound already */
		return;
	}
	if (_session) {
		clear_strips ();
		_route_connections.drop_connections ();
	}
	VelmorWindow::set_session (s);
	if (!_session) {
		stop_updating ();
		update_title ();
		return;
	}
	_left_scale->set_session (s);
	_right_scale->set_session (s);
	// Restores size, position and the wish to be shown; set_state applies the geometry itself,
	// which is why show_window below need not do it again.
	if (XMLNode* node = _session->instant_xml (X_("Meterbridge"))) {
		set_state (*node);
	}
	update_title ();
	// Read before add_strips, whose layout pass already decides by these three flags which strips
	// to show.
	_show_busses = _session->config.get_show_busses_on_meterbridge ();
	_show_master = _session->config.get_show_master_on_meterbridge ();
	_show_midi = _session->config.get_show_midi_on_meterbridge ();

	RouteList routes;
	std::shared_ptr<RouteList const> all = _session->get_routes ();
	for (auto const& r : *all) {
		routes.push_back (r);
	}
	// The session's list is const and shared, so a copy is sorted and handed on.
	routes.sort ([] (std::shared_ptr<Route> const& a, std::shared_ptr<Route> const& b) { return Stripable::Sorter (true) (a, b); });
	add_strips (routes);

	/* the list comes by reference: copied where it is sent on to the GUI thread */
	ZELT::EventLoop* loop = gui_loop ();
	_session->RouteAdded.connect_same_thread (_session_connections, [this, loop] (RouteList& rl) {
		// The signal arrives on whichever thread added the routes, but widgets may only be made on
		// the GUI thread. There the strips are added at once; from elsewhere a copy travels with
		// the queued call, as the reference would not outlive the signal.
		if (ZELT::EventLoop::get_event_loop_for_thread () == loop) {
			add_strips (rl);
		} else {
			RouteList copy (rl);
			loop->call_slot (ZELT::invalidator (*this), [this, copy] () mutable { add_strips (copy); });
		}
	});
	_session->DirtyChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_title (); }, gui_loop ());
	_session->StateSaved.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string) { update_title (); }, gui_loop ());
	_session->config.ParameterChanged.connect (_route_connections, ZELT::invalidator (*this), [this] (std::string const& p) { parameter_changed (p); }, gui_loop ());
	if (Config) {
		Config->ParameterChanged.connect (_route_connections, ZELT::invalidator (*this), [this] (std::string const& p) { parameter_changed (p); }, gui_loop ());
	}
	if (_show_wanted) {
		show_window ();
		present ();
	}
	// Harmless while the window is hidden: update_meters does nothing until it is mapped, and
	// on_show will not start a second timer.
	start_updating ();
}

void
Meterbridge::session_going_away ()
{
	clear_strips ();
	_route_connections.drop_connections ();
	stop_updating ();
	VelmorWindow::session_going_away ();
	update_title ();
}

// Deletes all route strips. Each destructor calls remove_strip through CatchDeletion, and since
// the swap has emptied _strips, that call finds nothing to erase and no layout pass can reach a
// strip that is half destroyed.
void
Meterbridge::clear_strips ()
{
	/* the strips announce their end; the list is emptied here, not there */
	std::list<BridgeStripEntry> gone;
	gone.swap (_strips);
	for (BridgeStripEntry& e : gone) {
		delete e.strip;
	}
}

// Makes a strip for each eligible route, skipping null ones, and runs one layout pass at the end.
// Strips are appended and shown at first; the pass moves them into place and hides those the
// options leave out.
void
Meterbridge::add_strips (RouteList& routes)
{
	for (auto const& r : routes) {
		if (!r || !bridge_candidate (*r)) {
			continue;
		}
		MeterStrip* strip = new MeterStrip (_session, r);
		_strips.push_back (BridgeStripEntry { strip, true });
		// Kept with the route connections, so it is dropped when the session changes or goes.
		r->active_changed.connect (_route_connections, ZELT::invalidator (*this), [this] () { sync_order_keys (); }, gui_loop ());
		_strip_packer.pack_start (*strip, false, false, 0);
		strip->show ();
	}
	ZELT::PropertyChange pc;
	pc.add (Properties::order);
	resync_order (pc);
}

// Runs inside the strip's destructor, so the pointer is only compared, never used. The entry has
// to be erased before resync_order, which calls methods on every strip in the list.
void
Meterbridge::remove_strip (MeterStrip* strip)
{
	if (_session && _session->deletion_in_progress ()) {
		return;
	}
	for (auto i = _strips.begin (); i != _strips.end (); ++i) {
		if (i->strip == strip) {
			_strips.erase (i);
			break;
		}
	}
	ZELT::PropertyChange pc;
	pc.add (Properties::order);
	resync_order (pc);
}

void
Meterbridge::resync_order (ZELT::PropertyChange const& what)
{
	if (what.contains (Properties::order)) {
		sync_order_keys ();
	}
}

// Returns the inner scale at index, reusing one from an earlier pass or appending a new one. The
// index may be at most the current count, since only one scale is added per call. A new scale is
// packed at the end and the caller moves it into place.
MeterStrip*
Meterbridge::inner_scale (size_t index, int mode, MeterType type)
{
	if (_inner_scales.size () <= index) {
		MeterStrip* s = new MeterStrip (mode, type);
		_inner_scales.push_back (s);
		_strip_packer.pack_start (*s, false, false, 0);
		s->set_session (_session);
		s->show ();
		return s;
	}
	_inner_scales[index]->set_metric_mode (mode, type);
	return _inner_scales[index];
}

// Lays out the whole row in one walk over the sorted strips. Inner scales come in pairs: even
// indices close a group on its right, odd ones open the next on its left. With types A, A, B and
// all shown, the strips of type A take positions 0 and 1, the closing scale 2, the opening scale 3
// and the strip of type B position 4. The right edge scale then closes the last group.
void
Meterbridge::sync_order_keys ()
{
	/* a strip's size change during the pass asks for another pass: one at a time */
	if (_in_sync) {
		return;
	}
	_in_sync = true;

	std::vector<BridgeStripEntry> v (_strips.begin (), _strips.end ());
	std::stable_sort (v.begin (), v.end (), [] (BridgeStripEntry const& a, BridgeStripEntry const& b) { return bridge_before (a.strip, b.strip); });
	_strips.assign (v.begin (), v.end ());

	_left_scale->set_metric_mode (1, (MeterType) 4);
	int right_mode = 3;
	MeterType prev = (MeterType) 4;

	if (!_strips.empty ()) {
		// pos counts every child of the packer, hidden strips included, since they stay packed;
		// shown counts visible strips only, and used the inner scales taken so far.
		int shown = 0;
		int pos = 0;
		size_t used = 0;
		bool midi_seen = false;
		MeterStrip* last = 0;
		for (BridgeStripEntry& e : _strips) {
			std::shared_ptr<Route> r = e.strip->route ();
			bool show;
			if (!r->active ()) {
				show = false;
			} else if (r->is_master ()) {
				show = _show_master;
			} else if (std::dynamic_pointer_cast<AudioTrack> (r)) {
				show = true;
			} else if (std::dynamic_pointer_cast<MidiTrack> (r)) {
				show = _show_midi;
			} else {
				show = _show_busses;
			}
			if (show) {
				e.strip->show ();
				e.visible = true;
				++shown;
			} else {
				e.strip->hide ();
				e.visible = false;
			}

			e.strip->set_tick_bar (0);
			MeterType type = e.strip->meter_type ();
			// Both types share one scale, so neighbours of these two types form a single group.
			if (type == MeterKrms) {
				type = MeterPeak;
			}
			// The first shown strip needs no inner scale before it: the left edge scale takes its
			// type.
			if (shown == 1) {
				e.strip->set_tick_bar (1);
				if (type != prev && show) {
					_left_scale->set_metric_mode (1, type);
					prev = type;
				}
			} else if (type != prev && show) {
				/* a group gap: the scale that closes the group before, and the one that opens this */
				if (last) {
					last->set_tick_bar (last->tick_bar () | 2);
				}
				e.strip->set_tick_bar (e.strip->tick_bar () | 1);
				// The closing scale belongs to the group just ended, hence prev and the MIDI state
				// gathered so far; both are reset for the new group below.
				MeterStrip* closing = inner_scale (used, midi_seen ? 2 : 3, prev);
				_strip_packer.reorder_child (*closing, pos);
				MeterStrip* opening = inner_scale (used + 1, 1, type);
				_strip_packer.reorder_child (*opening, pos + 1);
				used += 2;
				pos += 2;
				midi_seen = false;
				prev = type;
			}
			if (show && e.strip->has_midi ()) {
				midi_seen = true;
			}
			_strip_packer.reorder_child (*e.strip, pos);
			if (show) {
				last = e.strip;
			}
			++pos;
		}
		if (last) {
			last->set_tick_bar (last->tick_bar () | 2);
		}
		right_mode = midi_seen ? 2 : 3;

		// Scales left over from a pass with more groups: if four exist and this pass used two, the
		// last two go.
		while (_inner_scales.size () > used) {
			MeterStrip* s = _inner_scales.back ();
			_strip_packer.remove (*s);
			delete s;
			_inner_scales.pop_back ();
		}
	} else {
		for (MeterStrip* s : _inner_scales) {
			_strip_packer.remove (*s);
			delete s;
		}
		_inner_scales.clear ();
	}
	_right_scale->set_metric_mode (right_mode, prev);

	// The edge scales as they are with nothing scrolled out of view. on_scroll starts from these
	// values and never changes them, so scrolling back restores the original scales.
	_left_mode = _left_scale->metric_mode ();
	_left_type = _left_scale->meter_type ();
	_right_mode = _right_scale->metric_mode ();
	_right_type = _right_scale->meter_type ();

	on_scroll ();
	queue_resize ();
	_in_sync = false;
}

std::vector<MeterStrip*>
Meterbridge::shown_strips () const
{
	std::vector<MeterStrip*> v;
	for (BridgeStripEntry const& e : _strips) {
		if (e.visible) {
			v.push_back (e.strip);
		}
	}
	return v;
}

void
Meterbridge::parameter_changed (std::string const& p)
{
	if (!_session) {
		// The handler serves both the session's and the global configuration and may run when no
		// session is bound.
		return;
	}
	if (p == "show-busses-on-meterbridge") {
		_show_busses = _session->config.get_show_busses_on_meterbridge ();
		sync_order_keys ();
	} else if (p == "show-master-on-meterbridge") {
		_show_master = _session->config.get_show_master_on_meterbridge ();
		sync_order_keys ();
	} else if (p == "show-midi-on-meterbridge") {
		_show_midi = _session->config.get_show_midi_on_meterbridge ();
		sync_order_keys ();
	} else if (p == "meter-line-up-level") {
		VelmorMeter::meter_clear_pattern_cache (7);
	} else if (p == "show-rec-on-meterbridge" || p == "show-mute-on-meterbridge" || p == "show-solo-on-meterbridge" || p == "show-name-on-meterbridge"
	           || p == "meterbridge-label-height" || p == "show-monitor-on-meterbridge" || p == "show-fader-on-meterbridge" || p == "track-name-number") {
		// These options change what the strips contain, not which are shown or how they are
		// grouped, so new sizes suffice.
		_scroller.queue_resize ();
	}
}

void
Meterbridge::on_theme_changed ()
{
	VelmorMeter::meter_clear_pattern_cache (7);
}

/* ---- showing, hiding, updating */

void
Meterbridge::show_window ()
{
	/* where it was left, asked for before it is shown */
	if (!_show_wanted) {
		// Only when coming from hidden; if the window is already wanted, the user may have moved
		// it since.
		set_window_pos_and_size ();
	}
	present ();
	_show_wanted = true;
}

void
Meterbridge::set_window_pos_and_size ()
{
	resize (std::max (1, _x_size), std::max (1, _y_size));
	if (_x_pos >= 0 && _y_pos >= 0) {
		move (_x_pos, _y_pos);
	}
}

// Remembers each move and resize, so that get_state can save the geometry and show_window can
// restore it.
bool
Meterbridge::on_configure_event (GdkEventConfigure* ev)
{
	get_position (_x_pos, _y_pos);
	get_size (_x_size, _y_size);
	return VelmorWindow::on_configure_event (ev);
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
	if (!_show_wanted) {
		return true;
	}
	hide_window ();
	// True stops GTK's default handling, which would destroy the window.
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
	// Called from both set_session and on_show; the test keeps it to one timer.
	if (!_fast_update_connection.connected ()) {
		_fast_update_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &Meterbridge::update_meters));
	}
}

void
Meterbridge::stop_updating ()
{
	_fast_update_connection.disconnect ();
}

void
Meterbridge::update_meters ()
{
	if (!get_mapped () || !_session) {
		return;
	}
	for (BridgeStripEntry& e : _strips) {
		if (e.visible) {
			e.strip->fast_update ();
		}
	}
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

/* ---- scrolling and the edge scales */

void
Meterbridge::on_scroll ()
{
	Gtk::HScrollbar* bar = _scroller.get_hscrollbar ();
	if (!bar || !bar->get_visible ()) {
		return;
	}
	const int x = (int) _scroller.get_hadjustment ()->get_value ();
	const int w = _scroller.get_width ();
	int lm = _left_mode, rm = _right_mode;
	MeterType lt = _left_type, rt = _right_type;
	for (MeterStrip* s : _inner_scales) {
		int sx = 0, sy = 0;
		// Bit 1 of the mode tells the sides apart: 0 and 1 are left scales, 2 and 3 right ones.
		if (!(s->metric_mode () & 2)) {
			s->translate_coordinates (_strip_packer, 0, 0, sx, sy);
			if (sx < x) {
				lm = s->metric_mode ();
				lt = s->meter_type ();
			}
		} else {
			s->translate_coordinates (_strip_packer, s->get_width (), 0, sx, sy);
			if (sx > x + w) {
				rm = s->metric_mode ();
				rt = s->meter_type ();
				// The scales are walked from left to right, so any later opening scale lies
				// further right and cannot change the left side.
				break;
			}
		}
	}
	_left_scale->set_metric_mode (lm, lt);
	_right_scale->set_metric_mode (rm, rt);
}

void
Meterbridge::scroll_left ()
{
	if (!_scroller.get_hscrollbar ()) {
		return;
	}
	Gtk::Adjustment* adj = _scroller.get_hadjustment ();
	adj->set_value (std::max (adj->get_lower (), adj->get_value () - adj->get_step_increment ()));
}

void
Meterbridge::scroll_right ()
{
	if (!_scroller.get_hscrollbar ()) {
		return;
	}
	Gtk::Adjustment* adj = _scroller.get_hadjustment ();
	adj->set_value (std::min (adj->get_upper (), adj->get_value () + adj->get_step_increment ()));
}

bool
Meterbridge::on_scroll_event (GdkEventScroll* ev)
{
	using Zedor2ezu::Keyboard;
	// A vertical wheel scrolls the row only with the tertiary modifier; horizontal wheel events
	// need none. Others return false and pass on.
	const bool tertiary = Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier);
	if ((ev->direction == GDK_SCROLL_UP && tertiary) || ev->direction == GDK_SCROLL_LEFT) {
		scroll_left ();
		return true;
	}
	if ((ev->direction == GDK_SCROLL_DOWN && tertiary) || ev->direction == GDK_SCROLL_RIGHT) {
		scroll_right ();
		return true;
	}
	return false;
}

void
Meterbridge::on_size_request (Gtk::Requisition* r)
{
	VelmorMeter::meter_clear_pattern_cache (3);
	VelmorWindow::on_size_request (r);
	// The window may not grow wider than its strips and edge scales together. The floor of 50
	// keeps the maximum above the minimum of 40 when the row is empty.
	const int content = std::max (50, _strip_packer.size_request ().width + _left_scale->get_width () + _right_scale->get_width ());
	// The hints are sent only for a new width, as size requests come often.
	if (content != _cached_max_width) {
		_cached_max_width = content;
		Gdk::Geometry geom;
		geom.min_width = 40;
		geom.min_height = -1;
		geom.max_width = content;
		geom.max_height = 1200;
		geom.width_inc = 1;
		geom.height_inc = 16;
		set_geometry_hints (_top_box, geom, Gdk::HINT_MIN_SIZE | Gdk::HINT_MAX_SIZE | Gdk::HINT_RESIZE_INC);
	}
}

void
Meterbridge::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::HScrollbar* bar = _scroller.get_hscrollbar ();
	int h = 0;
	if (bar && bar->get_visible ()) {
		// The scrollbar's first appearance connects both signals, and later allocations skip this.
		// Besides the value, a change of the adjustment's range also calls for new edge scales.
		if (!_scroll_connection.connected ()) {
			_scroll_connection = _scroller.get_hadjustment ()->signal_value_changed ().connect (sigc::mem_fun (*this, &Meterbridge::on_scroll));
			_scroller.get_hadjustment ()->signal_changed ().connect (sigc::mem_fun (*this, &Meterbridge::on_scroll));
		}
		int spacing = 0;
		gtk_widget_style_get (GTK_WIDGET (_scroller.gobj ()), "scrollbar-spacing", &spacing, NULL);
		// The height the scrollbar takes from the strips: a bar of 14 pixels with a spacing of 3
		// gives 18.
		h = bar->size_request ().height + spacing + 1;
	}
	/* set only when it changes: a size request asks for a new allocation */
	for (Gtk::HBox* sp : { &_left_spacer, &_right_spacer }) {
		int ow, oh;
		sp->get_size_request (ow, oh);
		if (oh != h) {
			sp->set_size_request (-1, h);
		}
	}
	VelmorWindow::on_size_allocate (a);
}

/* ---- state */

XMLNode&
Meterbridge::get_state () const
{
	XMLNode* node = new XMLNode (X_("Meterbridge"));
	// Saves the wish to be shown, not whether the window is mapped at this moment.
	node->set_property (X_("show-meterbridge"), _show_wanted);
	XMLNode* geometry = node->add_child (X_("geometry"));
	geometry->set_property (X_("x-size"), _x_size);
	geometry->set_property (X_("y-size"), _y_size);
	geometry->set_property (X_("x-pos"), _x_pos);
	geometry->set_property (X_("y-pos"), _y_pos);
	return *node;
}

int
Meterbridge::set_state (XMLNode const& node)
{
	// Defaults first, so that properties missing from the node do not keep values from an earlier
	// session. Negative positions mean none is known, and set_window_pos_and_size then does not
	// move the window.
	_x_pos = -1;
	_y_pos = -1;
	_x_size = 600;
	_y_size = 400;
	if (XMLNode const* g = node.child (X_("geometry"))) {
		g->get_property (X_("x-size"), _x_size);
		g->get_property (X_("y-size"), _y_size);
		g->get_property (X_("x-pos"), _x_pos);
		g->get_property (X_("y-pos"), _y_pos);
	}
	set_window_pos_and_size ();
	bool yn;
	// yn has no value unless the property was read; without it the earlier wish stays.
	if (node.get_property (X_("show-meterbridge"), yn)) {
		_show_wanted = yn;
	}
	return 0;
}

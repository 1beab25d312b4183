/* The editor's edits of the tempo map from its rulers and marker menus:
 * new tempos, time signatures and bars-and-beats points, their removal and
 * their dialogs, the clearing of earlier and later tempos, and the tempo
 * menu's continue, constant and ramp commands. Each is one undo step on a
 * writable copy of the map; one that changes nothing records nothing. */

#include <cmath>
#include <memory>

#include <glibmm/main.h>
#include <gtkmm/menu.h>

#include "temporal/tempo_map.h"

#include "velmor/session/session.h"

#include "canvas/container.h"

#include "text/i18n.h"

#include "editing/tempo/bbt_marker_dialog.h"
#include "editing/editor/editor.h"
#include "editing/tempo/meter_dialog.h"
#include "editing/tempo/metric_marker.h"
#include "editing/tempo/tempo_dialog.h"
#include "editing/tempo/tempo_map_change.h"

using namespace Temporal;

namespace {

/* a dialog's answer: the test hook's, else the user's */
template <typename D>
bool
accepted (D& d, std::function<bool (D&)> const& answer)
{
	if (answer) {
		return answer (d);
	}
	const int r = d.run ();
	return r == Gtk::RESPONSE_ACCEPT || r == Gtk::RESPONSE_OK;
}

double
npm_of (superclock_t s)
{
	return (double) superclock_ticks_per_second () * 60.0 / (double) s;
}

/* One undo step `op` on the tempo at `at` in a writable copy of the map:
 * `change` is given the copy and that tempo, and its false aborts the step. */
template <typename Change>
void
change_tempo_at (Editor& editor, superclock_t at, std::string const& op, Change change)
{
	TempoMapChange tmc (editor, op);
	if (!change (tmc.map (), tmc.map ().tempo_at (at))) {
		tmc.abort ();
	}
}

/* One undo step `name` where `clear` took tempos out of a writable copy of
 * the map (its false: none was there); the saved history gives the map's
 * record the step's name. */
template <typename Clear>
void
clear_tempos (Editor& editor, std::string const& name, Clear clear)
{
	TempoMapChange tmc (editor, name, true, TempoMapChange::Begin::Now, name);
	if (!clear (tmc.map ())) {
		tmc.abort ();
	}
}

} // namespace

void
Editor::mouse_add_new_tempo_event (timepos_t pos)
{
	if (!_session) {
		return;
	}
	/* nothing at zero: the map's first tempo is there */
	if (TempoMap::use ()->quarters_at (pos) < Beats::one_tick ()) {
		return;
	}
	TempoMapChange tmc (*this, _("add tempo mark"));
	/* the tempo in force there: the curve does not change until it is edited */
	Tempo const t (tmc.map ().tempo_at (pos));
	tmc.map ().set_tempo (Tempo (t.note_types_per_minute (), t.end_note_types_per_minute (), t.superclocks_per_note_type (),
	                             t.end_superclocks_per_note_type (), t.note_type (), false, false),
	                      pos);
}

void
Editor::mouse_add_new_meter_event (timepos_t pos)
{
	if (!_session) {
		return;
	}
	MeterDialog d (TempoMap::use (), pos, _("add"));
	/* beats per bar of 0, or more than a bar holds, are refused */
	if (!accepted (d, meter_dialog_answer) || !d.is_user_input_valid ()) {
		return;
	}
	const double bpb = d.get_bpb ();
	const int nt = d.get_note_type ();
	BBT_Time when;
	d.get_bbt_time (when);
	d.hide ();

	TempoMapChange tmc (*this, _("add time signature"));
	const superclock_t sc = samples_to_superclock (pos.samples (), most_recent_engine_sample_rate ());
	const timepos_t ref = tmc.map ().previous_bbt_reference_at_superclock (sc);
	const Beats qn = tmc.map ().quarters_at (BBT_Argument (ref, when));
	tmc.map ().set_meter (Meter (std::max (1, (int) bpb), nt), timepos_t (qn));
}

void
Editor::add_bbt_marker_at_playhead_cursor ()
{
	if (!_session) {
		return;
	}
	mouse_add_bbt_marker_event (timepos_t (_session->audible_sample ()));
}

void
Editor::mouse_add_bbt_marker_event (timepos_t pos)
{
	if (!_session) {
		return;
	}
	pos = timepos_t (std::max<samplepos_t> (0, pos.samples ()));
	BBTMarkerDialog d (pos, BBT_Time (1, 1, 0));
	if (!accepted (d, bbt_dialog_answer)) {
		return;
	}
	d.hide ();
	TempoMapChange tmc (*this, _("add BBT marker"));
	tmc.map ().set_bartime (d.bbt_value (), d.position (), d.name ());
}

/* ---- removal from the markers' menus, at idle */

void
Editor::remove_tempo_marker (VelmorCanvas::Item* item)
{
	TempoMarker* m = item ? dynamic_cast<TempoMarker*> (static_cast<VelmorMarker*> (item->get_data ("marker"))) : 0;
	if (!m) {
		return;
	}
	TempoPoint const& t (m->tempo ());
	if (t.locked_to_meter () || TempoMap::use ()->is_initial (t)) {
		return;
	}
	/* the point of the map shown now may be gone by then: a copy goes along */
	std::shared_ptr<TempoPoint> copy (new TempoPoint (t));
	Glib::signal_idle ().connect_once ([this, copy] () { real_remove_tempo_marker (copy.get ()); }, Glib::PRIORITY_DEFAULT_IDLE);
}

void
Editor::real_remove_tempo_marker (TempoPoint const* t)
{
	if (!_session || !t) {
		return;
	}
	TempoMapChange tmc (*this, _("remove tempo change"));
	if (!tmc.map ().remove_tempo (*t, true)) {
		tmc.abort ();
	}
}

void
Editor::remove_meter_marker (VelmorCanvas::Item* item)
{
	MeterMarker* m = item ? dynamic_cast<MeterMarker*> (static_cast<VelmorMarker*> (item->get_data ("marker"))) : 0;
	if (!m || TempoMap::use ()->is_initial (m->meter ())) {
		return;
	}
	std::shared_ptr<MeterPoint> copy (new MeterPoint (m->meter ()));
	Glib::signal_idle ().connect_once ([this, copy] () { real_remove_meter_marker (copy.get ()); }, Glib::PRIORITY_DEFAULT_IDLE);
}

void
Editor::real_remove_meter_marker (MeterPoint const* p)
{
	if (!_session || !p) {
		return;
	}
	TempoMapChange tmc (*this, _("remove tempo mark"));
	if (!tmc.map ().remove_meter (*p, true)) {
		tmc.abort ();
	}
}

void
Editor::remove_bbt_marker (VelmorCanvas::Item* item)
{
	BBTMarker* m = item ? dynamic_cast<BBTMarker*> (static_cast<VelmorMarker*> (item->get_data ("marker"))) : 0;
	if (!m) {
		return;
	}
	std::shared_ptr<MusicTimePoint> copy (new MusicTimePoint (m->mt_point ()));
	Glib::signal_idle ().connect_once ([this, copy] () { real_remove_bbt_marker (copy.get ()); }, Glib::PRIORITY_DEFAULT_IDLE);
}

void
Editor::real_remove_bbt_marker (MusicTimePoint const* p)
{
	if (!_session || !p) {
		return;
	}
	TempoMapChange tmc (*this, _("remove BBT marker"));
	if (!tmc.map ().remove_bartime (*p, true)) {
		tmc.abort ();
	}
}

/* ---- the dialogs */

namespace {

/* What a dialog needs of a tempo or meter point: the dialog runs its own loop,
 * and the point may go with the map it is in before the answer comes. */
struct PointCopy {
	superclock_t at;
	Beats beats;
	/* the BBT marker's point the tempo or meter belongs to; none for a plain one */
	std::unique_ptr<MusicTimePoint> bartime;

	template <typename P>
	explicit PointCopy (P const& point)
		: at (point.sclock ())
		, beats (point.beats ())
	{
		MusicTimePoint const* mtp = dynamic_cast<MusicTimePoint const*> (&point);
		if (mtp) {
			bartime.reset (new MusicTimePoint (*mtp));
		}
	}
};

} // namespace

void
Editor::edit_tempo_section (TempoPoint const& point)
{
	if (!_session) {
		return;
	}
	TempoMap::SharedPtr cur (TempoMap::use ());
	const PointCopy copy (point);

	TempoDialog d (cur, point, _("done"));
	if (!accepted (d, tempo_dialog_answer)) {
		return;
	}
	d.hide ();
	/* A tempo typed as 0 or less, or beyond the fields' range, is refused:
	 * it is not taken as the nearest tempo that would do. */
	if (!d.is_user_input_valid ()) {
		return;
	}
	const double bpm = d.get_bpm ();
	const double end_bpm = d.get_ramped () ? d.get_end_bpm () : bpm;
	const int nt = d.get_note_type ();
	const Tempo tempo (bpm, end_bpm, (superclock_t) std::llround (superclock_ticks_per_second () * 60.0 / bpm),
	                   (superclock_t) std::llround (superclock_ticks_per_second () * 60.0 / end_bpm), nt, false, false);

	if (copy.bartime) {
		MusicTimePoint const& bt = *copy.bartime;
		MusicTimePoint changed (bt.sclock (), bt.beats (), bt.bbt (), tempo, bt, bt.name ());
		TempoMapChange tmc (*this, _("edit BBT tempo"));
		tmc.map ().replace_bartime (changed, true);
		return;
	}

	TempoMetric metric (cur->metric_at (timepos_t::from_superclock (copy.at)));
	TempoPoint const* prev = cur->previous_tempo (metric.tempo ());
	Beats qn;
	if (prev) {
		BBT_Time when;
		d.get_bbt_time (when);
		TempoMetric m (*prev, metric.meter ());
		qn = m.quarters_at (when);
		/* to the nearest whole beat, halves upwards */
		const int64_t ticks = qn.to_ticks ();
		const int64_t rem = ticks % Beats::PPQN;
		qn = Beats::ticks (ticks - rem + (rem >= Beats::PPQN / 2 ? Beats::PPQN : 0));
	} else {
		qn = copy.beats;
	}
	TempoMapChange tmc (*this, _("edit tempo"));
	tmc.map ().replace_tempo (tmc.map ().tempo_at (copy.at), tempo, timepos_t (qn));
}

void
Editor::edit_meter_section (MeterPoint const& point)
{
	if (!_session) {
		return;
	}
	TempoMap::SharedPtr cur (TempoMap::use ());
	const PointCopy copy (point);

	MeterDialog d (cur, point, _("done"));
	if (!accepted (d, meter_dialog_answer) || !d.is_user_input_valid ()) {
		return;
	}
	d.hide ();
	const Meter meter (std::max (1, (int) d.get_bpb ()), d.get_note_type ());

	if (copy.bartime) {
		MusicTimePoint const& bt = *copy.bartime;
		MusicTimePoint changed (bt.sclock (), bt.beats (), bt.bbt (), bt, meter, bt.name ());
		TempoMapChange tmc (*this, _("edit BBT meter"));
		tmc.map ().replace_bartime (changed, true);
		return;
	}
	TempoMetric metric (cur->metric_at (timepos_t::from_superclock (copy.at)));
	MeterPoint const* prev = cur->previous_meter (metric.meter ());
	Beats qn;
	if (prev) {
		BBT_Time when;
		d.get_bbt_time (when);
		qn = TempoMetric (metric.tempo (), *prev).quarters_at (when);
	} else {
		qn = copy.beats;
	}
	TempoMapChange tmc (*this, _("edit time signature"));
	tmc.map ().set_meter (meter, timepos_t (qn));
}

void
Editor::edit_tempo_marker (TempoMarker& marker)
{
	edit_tempo_section (marker.tempo ());
}

void
Editor::edit_meter_marker (MeterMarker& marker)
{
	edit_meter_section (marker.meter ());
}

void
Editor::edit_bbt_marker (BBTMarker& marker)
{
	edit_bbt (marker);
}

void
Editor::edit_bbt (BBTMarker& marker)
{
	if (!_session) {
		return;
	}
	MusicTimePoint const copy (marker.mt_point ());
	BBTMarkerDialog d (copy);
	if (!accepted (d, bbt_dialog_answer)) {
		return;
	}
	d.hide ();
	const BBT_Time bbt = d.bbt_value ();
	if (bbt == copy.bbt () && d.position ().superclocks () == copy.sclock () && d.name () == copy.name ()) {
		return;
	}
	const std::string name = d.name ();
	{
		TempoMapChange tmc (*this, _("edit tempo"));
		tmc.map ().remove_bartime (copy, true);
		tmc.map ().set_bartime (bbt, d.position (), name);
		/* the marker shows its new name at once, before the map is published */
		marker.set_name (name);
	}
}

/* ---- clearing */

void
Editor::clear_tempo_markers ()
{
	clear_tempo_markers_after (timepos_t (AudioTime), false);
}

void
Editor::clear_tempo_markers_before (timepos_t where, bool stop_at_music_times)
{
	if (_session) {
		clear_tempos (*this, _("clear earlier tempos"), [&] (TempoMap& map) { return map.clear_tempos_before (where, stop_at_music_times); });
	}
}

void
Editor::clear_tempo_markers_after (timepos_t where, bool stop_at_music_times)
{
	if (_session) {
		clear_tempos (*this, _("clear later tempos"), [&] (TempoMap& map) { return map.clear_tempos_after (where, stop_at_music_times); });
	}
}

/* ---- the markers' menus */

void
Editor::tempo_map_marker_context_menu (GdkEventButton* ev, MetricMarker* m)
{
	_tempo_menu_marker = m;
	TempoMap::SharedPtr map (TempoMap::use ());
	Gtk::Menu* menu = 0;
	if (MeterMarker* mm = dynamic_cast<MeterMarker*> (m)) {
		menu = build_meter_marker_menu (mm, !map->is_initial (mm->meter ()));
	} else if (TempoMarker* tm = dynamic_cast<TempoMarker*> (m)) {
		menu = build_tempo_marker_menu (tm, !map->is_initial (tm->tempo ()) && !tm->tempo ().locked_to_meter ());
	} else if (BBTMarker* bm = dynamic_cast<BBTMarker*> (m)) {
		menu = build_bbt_marker_menu (bm);
	}
	if (menu) {
		menu->popup (ev ? ev->button : 3, ev ? ev->time : gtk_get_current_event_time ());
	}
}

Gtk::Menu*
Editor::build_meter_marker_menu (MeterMarker*, bool can_remove)
{
	using namespace Gtk::Menu_Helpers;
	delete _meter_marker_menu;
	_meter_marker_menu = new Gtk::Menu;
	_meter_marker_menu->set_name (X_("VelmorContextMenu"));
	MenuList& items (_meter_marker_menu->items ());
	items.push_back (MenuElem (_("Edit..."), sigc::mem_fun (*this, &Editor::tempo_menu_edit)));
	items.push_back (MenuElem (_("Remove"), sigc::mem_fun (*this, &Editor::tempo_menu_remove)));
	items.back ().set_sensitive (can_remove);
	return _meter_marker_menu;
}

Gtk::Menu*
Editor::build_bbt_marker_menu (BBTMarker*)
{
	using namespace Gtk::Menu_Helpers;
	delete _bbt_marker_menu;
	_bbt_marker_menu = new Gtk::Menu;
	_bbt_marker_menu->set_name (X_("VelmorContextMenu"));
	MenuList& items (_bbt_marker_menu->items ());
	items.push_back (MenuElem (_("Edit..."), sigc::mem_fun (*this, &Editor::tempo_menu_edit)));
	items.push_back (MenuElem (_("Remove"), sigc::mem_fun (*this, &Editor::tempo_menu_remove)));
	return _bbt_marker_menu;
}

Gtk::Menu*
Editor::build_tempo_marker_menu (TempoMarker* m, bool can_remove)
{
	using namespace Gtk::Menu_Helpers;
	delete _tempo_marker_menu;
	_tempo_marker_menu = new Gtk::Menu;
	_tempo_marker_menu->set_name (X_("VelmorContextMenu"));
	MenuList& items (_tempo_marker_menu->items ());
	TempoMap::SharedPtr map (TempoMap::use ());
	TempoPoint const& t (m->tempo ());
	if (!map->is_initial (t)) {
		items.push_back (MenuElem (t.continuing () ? _("Don't Continue") : _("Continue"), sigc::mem_fun (*this, &Editor::toggle_tempo_continues)));
	}
	if (t.ramped ()) {
		items.push_back (MenuElem (_("Set Constant"), sigc::mem_fun (*this, &Editor::toggle_tempo_type)));
	}
	TempoPoint const* next = map->next_tempo (t);
	if (next && npm_of (next->superclocks_per_note_type ()) != npm_of (t.end_superclocks_per_note_type ())) {
		items.push_back (MenuElem (_("Ramp to Next"), sigc::mem_fun (*this, &Editor::ramp_to_next_tempo)));
	}
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Edit..."), sigc::mem_fun (*this, &Editor::tempo_menu_edit)));
	items.push_back (MenuElem (_("Remove"), sigc::mem_fun (*this, &Editor::tempo_menu_remove)));
	items.back ().set_sensitive (can_remove);
	return _tempo_marker_menu;
}

void
Editor::tempo_menu_edit ()
{
	MetricMarker* m = _tempo_menu_marker;
	if (MeterMarker* mm = dynamic_cast<MeterMarker*> (m)) {
		edit_meter_marker (*mm);
	} else if (TempoMarker* tm = dynamic_cast<TempoMarker*> (m)) {
		edit_tempo_marker (*tm);
	} else if (BBTMarker* bm = dynamic_cast<BBTMarker*> (m)) {
		edit_bbt_marker (*bm);
	}
}

void
Editor::tempo_menu_remove ()
{
	MetricMarker* m = _tempo_menu_marker;
	if (!m) {
		return;
	}
	if (dynamic_cast<MeterMarker*> (m)) {
		remove_meter_marker (&m->the_item ());
	} else if (dynamic_cast<TempoMarker*> (m)) {
		remove_tempo_marker (&m->the_item ());
	} else if (dynamic_cast<BBTMarker*> (m)) {
		remove_bbt_marker (&m->the_item ());
	}
}

void
Editor::toggle_tempo_continues ()
{
	TempoMarker* tm = dynamic_cast<TempoMarker*> (_tempo_menu_marker);
	if (!tm || !_session) {
		return;
	}
	const bool cont = tm->tempo ().continuing ();
	change_tempo_at (*this, tm->tempo ().sclock (), cont ? _("unclamp tempo from previous") : _("clamp tempo to previous"),
	                 [cont] (TempoMap& map, TempoPoint const& t) { return map.set_continuing (t, !cont); });
}

void
Editor::toggle_tempo_type ()
{
	TempoMarker* tm = dynamic_cast<TempoMarker*> (_tempo_menu_marker);
	if (!tm || !_session) {
		return;
	}
	const bool ramped = tm->tempo ().ramped ();
	change_tempo_at (*this, tm->tempo ().sclock (), ramped ? _("set tempo to constant") : _("set tempo to ramped"),
	                 [ramped] (TempoMap& map, TempoPoint const& t) { return map.set_ramped (t, !ramped); });
}

void
Editor::ramp_to_next_tempo ()
{
	TempoMarker* tm = dynamic_cast<TempoMarker*> (_tempo_menu_marker);
	if (!tm || !_session) {
		return;
	}
	change_tempo_at (*this, tm->tempo ().sclock (), _("set tempo to ramp to next"),
	                 [] (TempoMap& map, TempoPoint const& t) { return !t.ramped () && map.set_ramped (t, true); });
}

/*
 * Fills a small table of clocks with the extent of the editor's selection and, if asked for, the
 * punch range. Editor signals and mouse mode changes lead to selection_changed, which picks the
 * source to show from the mouse mode, works out start, last position and length, and hands them to
 * show_extent. The punch clocks have a path of their own, from the session through watch_punch to
 * punch_changed. Editor signals are connected once, as soon as an editor exists, while playlist
 * and punch connections are dropped and made anew whenever what they follow may have changed.
 */
#include <set>
#include "temporal/timeline.h"

#include "noktal/control_list.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/gtk_ui.h"

#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/editing_enums.h"
#include "config/ui_config.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "editing/regions/region_view.h"
#include "shared_widgets/audio_clock.h"
#include "transport/time_info_box.h"

using namespace Temporal;

// Without punch the two punch clocks stay null for the life of the box, so code that touches them
// checks with_punch first, and callers of the punch getters have to expect null.
TimeInfoBox::TimeInfoBox (std::string const& name, bool wp)
	: table (3, 3, false)
	, punch_start (nullptr)
	, punch_end (nullptr)
	, syncing_selection (false)
	, syncing_punch (false)
	, with_punch (wp)
{
	set_name ("TimeInfoBox");
	set_homogeneous (false);
	set_spacing (0);
	set_border_width (2);
	pack_start (table, false, false);

	selection_start = new AudioClock (name + "-selection-start", false, "selection", false, false, false, false);
	selection_end = new AudioClock (name + "-selection-end", false, "selection", false, false, false, false);
	selection_length = new AudioClock (name + "-selection-length", false, "selection", false, false, true, false);
	for (AudioClock* c : { selection_start, selection_end, selection_length }) {
		c->set_corner_radius (0);
	}
	selection_title.set_text (_("Selection"));
	table.set_homogeneous (false);
	table.set_spacings (0);
	table.set_border_width (2);
	table.set_col_spacings (2);
	selection_title.set_name ("TimeInfoSelectionTitle");
	// Row 0 holds the column titles. With only one clock column no title is placed, and the row
	// stays empty.
	if (with_punch) {
		table.attach (selection_title, 1, 2, 0, 1);
	}
	char const* labels[] = { _("Start"), _("End"), _("Length") };
	AudioClock* clocks[] = { selection_start, selection_end, selection_length };
	// Clock i goes to row i + 1, below the titles: Start to row 1, End to row 2, Length to row 3.
	// That last row lies past the three the table was made with, and GtkTable grows when a child
	// is attached there.
	for (int i = 0; i < 3; ++i) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (labels[i]));
		l->set_alignment (1.0, 0.5);
		l->set_name ("TimeInfoSelectionLabel");
		table.attach (*l, 0, 1, i + 1, i + 2, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
		table.attach (*clocks[i], 1, 2, i + 1, i + 2);
	}
	if (with_punch) {
		punch_start = new AudioClock (name + "-punch-start", false, "punch", false, false, false, false);
		punch_end = new AudioClock (name + "-punch-end", false, "punch", false, false, false, false);
		punch_title.set_text (_("Punch"));
		punch_title.set_name ("TimeInfoSelectionTitle");
		table.attach (punch_title, 2, 3, 0, 1);
		table.attach (*punch_start, 2, 3, 1, 2);
		table.attach (*punch_end, 2, 3, 2, 3);
	}
	show_all ();

	// The bound clock tells the handler which one the user changed, as the signal is connected to
	// the same method for the whole group.
	for (AudioClock* c : clocks) {
		c->ModeChanged.connect (sigc::bind (sigc::mem_fun (*this, &TimeInfoBox::sync_selection_mode), c));
	}
	// The length clock is left out, because a duration is not a position the playhead could go to.
	for (AudioClock* c : { selection_start, selection_end }) {
		c->signal_button_release_event ().connect (sigc::bind (sigc::mem_fun (*this, &TimeInfoBox::clock_button_release_event), c), true);
	}
	if (with_punch) {
		for (AudioClock* c : { punch_start, punch_end }) {
			c->ModeChanged.connect (sigc::bind (sigc::mem_fun (*this, &TimeInfoBox::sync_punch_mode), c));
			c->signal_button_release_event ().connect (sigc::bind (sigc::mem_fun (*this, &TimeInfoBox::clock_button_release_event), c), true);
		}
	}
	// This does nothing if the editor has not been made yet; set_session tries again.
	connect_to_editor ();
}

// The clocks were made with plain new and not handed to Gtk::manage, so they are deleted here.
// Deleting the punch clocks is harmless when they are null.
TimeInfoBox::~TimeInfoBox ()
{
	for (auto& c : _editor_signals) {
		c.disconnect ();
	}
	delete selection_length;
	delete selection_end;
	delete selection_start;
	delete punch_start;
	delete punch_end;
}

Gdk::Color
TimeInfoBox::get_bg () const
{
	return Zedor2ezu::gdk_color_from_rgba (UIConfiguration::instance ().color ("selection clock: background"));
}

void
TimeInfoBox::sync_selection_mode (AudioClock* src)
{
	// Setting a clock's mode can emit ModeChanged, which leads back here. The flag makes such
	// nested calls return at once, so one change passes over the group a single time.
	if (syncing_selection) {
		return;
	}
	syncing_selection = true;
	for (AudioClock* c : { selection_start, selection_end, selection_length }) {
		c->set_mode (src->mode ());
	}
	syncing_selection = false;
}

void
TimeInfoBox::sync_punch_mode (AudioClock* src)
{
	if (!with_punch || syncing_punch) {
		return;
	}
	syncing_punch = true;
	punch_start->set_mode (src->mode ());
	punch_end->set_mode (src->mode ());
	syncing_punch = false;
}

bool
TimeInfoBox::clock_button_release_event (GdkEventButton* ev, AudioClock* src)
{
	if (!_session || ev->button != 1) {
		return false;
	}
	// A clock that is off has no position to go to, yet the click still counts as handled. Other
	// buttons, or a click without a session, are left to further handlers.
	if (!src->off ()) {
		_session->request_locate (AudioClock::sample_count (src->last_when ()), false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
	}
	return true;
}

void
TimeInfoBox::connect_to_editor ()
{
	PublicEditor* ed = PublicEditor::instance ();
	// A filled list means the signals are already connected. Without this test each new session
	// would add another set, and one selection change would run the handler several times.
	if (!ed || !_editor_signals.empty ()) {
		return;
	}
	Selection& sel = ed->get_selection ();
	_editor_signals.push_back (sel.TimeChanged.connect (sigc::mem_fun (*this, &TimeInfoBox::selection_changed)));
	_editor_signals.push_back (sel.RegionsChanged.connect (sigc::mem_fun (*this, &TimeInfoBox::selection_changed)));
	_editor_signals.push_back (sel.PointsChanged.connect (sigc::mem_fun (*this, &TimeInfoBox::selection_changed)));
	_editor_signals.push_back (ed->MouseModeChanged.connect (sigc::mem_fun (*this, &TimeInfoBox::track_mouse_mode)));
}

void
TimeInfoBox::set_selection_clocks_off (bool yn)
{
	for (AudioClock* c : { selection_start, selection_end, selection_length }) {
		c->set_off (yn);
	}
}

void
TimeInfoBox::show_extent (timepos_t const& start, timepos_t const& end, timecnt_t const& length, bool force_length)
{
	// The clocks are switched on before they get values, since an earlier empty selection may have
	// turned them off. The end is expected to be the last position covered, whereas the length
	// counts that position too.
	set_selection_clocks_off (false);
	selection_start->set (start, false, false);
	selection_end->set (end, false, false);
	selection_length->set_duration (length, force_length);
}

void
TimeInfoBox::track_mouse_mode ()
{
	selection_changed ();
}

void
TimeInfoBox::region_selection_changed ()
{
	PublicEditor* ed = PublicEditor::instance ();
	// With no regions the clocks are left as they are; turning them off is up to
	// selection_changed. This matters because a playlist's change signal calls this method
	// directly.
	if (!ed || ed->get_selection ().regions.empty ()) {
		return;
	}
	RegionSelection const& rs = ed->get_selection ().regions;
	const timepos_t s = rs.start_time ();
	// For example, regions covering 100 to 199 show 199 as the end, and the length is the distance
	// from 100 to 200, which is 100.
	const timepos_t e = rs.end_time ();
	/* the end is the last position the regions cover: one more makes the length */
	show_extent (s, e, s.distance (e.increment ()), true);
}

void
TimeInfoBox::selection_changed ()
{
	// Connections to the playlists of the former selection go first, in every mode. Otherwise they
	// would pile up with each change, and playlists no longer selected would still update the
	// clocks.
	region_property_connections.drop_connections ();
	PublicEditor* ed = PublicEditor::instance ();
	if (!ed) {
		set_selection_clocks_off (true);
		return;
	}
	Selection& sel = ed->get_selection ();
	auto show_time_selection = [&] () {
		const timepos_t s = sel.time.start_time ();
		// Here the end is the first position after the range, the opposite of the region case. A
		// range from 100 to 200 shows 199 as its end and 100 as its length; an empty one keeps its
		// end, so that it does not fall before the start.
		const timepos_t e = sel.time.end_time ();
		/* the end shown is the last position inside the selection */
		const timepos_t last = e > s ? e.decrement () : e;
		show_extent (s, last, s.distance (e), false);
	};
	switch (ed->current_mouse_mode ()) {
	case Editing::MouseObject:
		// In object mode regions win over points, and points over a time selection; the clocks go
		// off only if all of these are empty.
		if (!sel.regions.empty ()) {
			/* the regions' playlists: a change of their contents shows again */
			std::set<std::shared_ptr<VELMOR::Playlist>> playlists;
			for (RegionView* rv : sel.regions) {
				// A region may have no playlist, and several regions may share one. The set keeps
				// one entry for each playlist, so a change is handled once and not once per
				// region.
				if (std::shared_ptr<VELMOR::Playlist> pl = rv->region ()->playlist ()) {
					playlists.insert (pl);
				}
			}
			for (auto const& pl : playlists) {
				pl->ContentsChanged.connect (region_property_connections, ZELT::invalidator (*this), std::bind (&TimeInfoBox::region_selection_changed, this), Zedor2ezu::UI::instance ());
			}
			region_selection_changed ();
		} else if (!sel.points.empty ()) {
			timepos_t s = timepos_t::max (sel.points.front ()->model ()->when.time_domain ());
			timepos_t e;
			bool first = true;
			for (ControlPoint* cp : sel.points) {
				// A point's time is relative to its line, so the line's origin is added to get a
				// timeline position that can be compared with points of other lines.
				const timepos_t p = cp->line ()->get_origin () + cp->model ()->when;
				// The first point sets both bounds whatever they held before, so the starting
				// values of s and e never reach the clocks.
				if (first || p < s) {
					s = p;
				}
				if (first || e < p) {
					e = p;
				}
				first = false;
			}
			// A last point at zero is not decremented, as there is no position before it. The zero
			// is built in the same time domain as e.
			const timepos_t last = e > timepos_t (e.time_domain ()) ? e.decrement () : e;
			show_extent (s, last, s.distance (e), false);
		} else if (!sel.time.empty ()) {
			show_time_selection ();
		} else {
			set_selection_clocks_off (true);
		}
		break;
	case Editing::MouseRange:
		if (!sel.time.empty ()) {
			show_time_selection ();
		} else {
			// In range mode a time selection comes first. Selected regions count only while the
			// combined object and range tool is on, and a missing action is treated as off.
			Glib::RefPtr<Gtk::ToggleAction> smart = ActionManager::get_toggle_action ("Editor", "set-mouse-mode-object-range", false);
			if (smart && smart->get_active () && !sel.regions.empty ()) {
				region_selection_changed ();
			} else {
				set_selection_clocks_off (true);
			}
		}
		break;
	default:
		set_selection_clocks_off (true);
		break;
	}
}

void
TimeInfoBox::set_session (VELMOR::Session* s)
{
	// The base class takes the session first, because the code below reads _session and not the
	// argument.
	SessionHandlePtr::set_session (s);
	if (!_session) {
		return;
	}
	connect_to_editor ();
	for (AudioClock* c : { selection_start, selection_end, selection_length }) {
		c->set_session (s);
	}
	if (!with_punch) {
		return;
	}
	punch_start->set_session (s);
	punch_end->set_session (s);
	VELMOR::Location* punch = _session->locations () ? _session->locations ()->auto_punch_location () : nullptr;
	if (punch) {
		watch_punch (punch);
	} else {
		punch_start->set_off (true);
		punch_end->set_off (true);
	}
	// The session can make another location its punch range later. This connection then moves the
	// watch to the new one.
	_session->auto_punch_location_changed.connect (_session_connections, ZELT::invalidator (*this), std::bind (&TimeInfoBox::punch_location_changed, this, std::placeholders::_1), Zedor2ezu::UI::instance ());
}

void
TimeInfoBox::punch_location_changed (VELMOR::Location* loc)
{
	if (loc && with_punch) {
		watch_punch (loc);
	}
}

void
TimeInfoBox::watch_punch (VELMOR::Location* loc)
{
	// Dropping the old connections keeps one set in place, however often the punch location is
	// replaced.
	punch_connections.drop_connections ();
	/* the class-wide signals tell of every location: only the session's
	 * punch range (whatever it is when the change arrives) moves the clocks */
	auto punch_moved = [this] (VELMOR::Location* l) {
		VELMOR::Location* punch = _session && _session->locations () ? _session->locations ()->auto_punch_location () : nullptr;
		if (l && l == punch) {
			punch_changed (l);
		}
	};
	VELMOR::Location::start_changed.connect (punch_connections, ZELT::invalidator (*this), punch_moved, Zedor2ezu::UI::instance ());
	VELMOR::Location::end_changed.connect (punch_connections, ZELT::invalidator (*this), punch_moved, Zedor2ezu::UI::instance ());
	VELMOR::Location::changed.connect (punch_connections, ZELT::invalidator (*this), punch_moved, Zedor2ezu::UI::instance ());
	// Nothing has been signalled yet for a location that was just taken up, so its present range
	// is shown right away.
	punch_changed (loc);
}

void
TimeInfoBox::punch_changed (VELMOR::Location* loc)
{
	if (!with_punch) {
		return;
	}
	if (!loc) {
		punch_start->set_off (true);
		punch_end->set_off (true);
		return;
	}
	punch_start->set_off (false);
	punch_end->set_off (false);
	// Unlike the selection's end, the punch end is shown just as the location stores it, without a
	// step back.
	punch_start->set (loc->start (), false, false);
	punch_end->set (loc->end (), false, false);
}

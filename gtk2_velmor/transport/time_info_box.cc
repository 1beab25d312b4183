#include "temporal/timeline.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/gtk_ui.h"

#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_config.h"
#include "editing/editor/public_editor.h"
#include "transport/audio_clock.h"
#include "transport/time_info_box.h"

using namespace Temporal;

TimeInfoBox::TimeInfoBox (std::string const& name, bool wp)
	: table (3, 3, false)
	, punch_start (nullptr)
	, punch_end (nullptr)
	, syncing_selection (false)
	, syncing_punch (false)
	, with_punch (wp)
	, _shown (-1, -1)
	, _shown_any (false)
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
	if (with_punch) {
		table.attach (selection_title, 1, 2, 0, 1);
	}
	char const* labels[] = { _("Start"), _("End"), _("Length") };
	AudioClock* clocks[] = { selection_start, selection_end, selection_length };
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

	for (AudioClock* c : clocks) {
		c->ModeChanged.connect (sigc::bind (sigc::mem_fun (*this, &TimeInfoBox::sync_selection_mode), c));
	}
	for (AudioClock* c : { selection_start, selection_end }) {
		c->signal_button_release_event ().connect (sigc::bind (sigc::mem_fun (*this, &TimeInfoBox::clock_button_release_event), c), true);
	}
	if (with_punch) {
		for (AudioClock* c : { punch_start, punch_end }) {
			c->ModeChanged.connect (sigc::bind (sigc::mem_fun (*this, &TimeInfoBox::sync_punch_mode), c));
			c->signal_button_release_event ().connect (sigc::bind (sigc::mem_fun (*this, &TimeInfoBox::clock_button_release_event), c), true);
		}
	}
	/* the editor announces no selection changes of its own: a cheap check of
	 * the two numbers a few times a second keeps the clocks in step */
	_poll_connection = Timers::rapid_connect (sigc::mem_fun (*this, &TimeInfoBox::poll));
}

TimeInfoBox::~TimeInfoBox ()
{
	_poll_connection.disconnect ();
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
	if (!src->off ()) {
		_session->request_locate (AudioClock::sample_count (src->last_when ()), false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
	}
	return true;
}

void
TimeInfoBox::poll ()
{
	if (!_session || !is_mapped ()) {
		return;
	}
	PublicEditor* ed = PublicEditor::instance ();
	std::pair<VELMOR::samplepos_t, VELMOR::samplepos_t> r (-1, -1);
	if (ed && !ed->time_selection ().empty ()) {
		r.first = ed->time_selection ().front ().first;
		r.second = ed->time_selection ().back ().second;
	}
	if (_shown_any && r == _shown) {
		return;
	}
	selection_changed ();
}

void
TimeInfoBox::selection_changed ()
{
	PublicEditor* ed = PublicEditor::instance ();
	std::pair<VELMOR::samplepos_t, VELMOR::samplepos_t> r (-1, -1);
	if (ed && !ed->time_selection ().empty ()) {
		r.first = ed->time_selection ().front ().first;
		r.second = ed->time_selection ().back ().second;
	}
	_shown = r;
	_shown_any = true;
	if (r.first < 0 || r.second < r.first) {
		for (AudioClock* c : { selection_start, selection_end, selection_length }) {
			c->set_off (true);
		}
		return;
	}
	for (AudioClock* c : { selection_start, selection_end, selection_length }) {
		c->set_off (false);
	}
	selection_start->set (timepos_t (r.first), false, false);
	/* the end shown is the last sample inside the selection */
	selection_end->set (timepos_t (std::max<VELMOR::samplepos_t> (0, r.second - 1)), false, false);
	selection_length->set_duration (timecnt_t (r.second - r.first, timepos_t (r.first)), false);
}

void
TimeInfoBox::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	for (AudioClock* c : { selection_start, selection_end, selection_length, punch_start, punch_end }) {
		if (c) {
			c->set_session (s);
		}
	}
	punch_connections.drop_connections ();
	if (!_session) {
		return;
	}
	/* the location told of may be gone by the time the call arrives here (an
	 * undone punch range deletes it): watch whatever the session has now */
	_session->auto_punch_location_changed.connect (_session_connections, ZELT::invalidator (*this),
	                                               [this] (VELMOR::Location*) {
		                                               watch_punch (_session && _session->locations () ? _session->locations ()->auto_punch_location () : nullptr);
	                                               },
	                                               Zedor2ezu::UI::instance ());
	watch_punch (_session->locations () ? _session->locations ()->auto_punch_location () : nullptr);
	selection_changed ();
}

void
TimeInfoBox::watch_punch (VELMOR::Location* loc)
{
	punch_connections.drop_connections ();
	if (loc) {
		loc->Changed.connect (punch_connections, ZELT::invalidator (*this), std::bind (&TimeInfoBox::punch_changed, this, loc), Zedor2ezu::UI::instance ());
		loc->StartChanged.connect (punch_connections, ZELT::invalidator (*this), std::bind (&TimeInfoBox::punch_changed, this, loc), Zedor2ezu::UI::instance ());
		loc->EndChanged.connect (punch_connections, ZELT::invalidator (*this), std::bind (&TimeInfoBox::punch_changed, this, loc), Zedor2ezu::UI::instance ());
	}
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
	punch_start->set (loc->start (), false, false);
	punch_end->set (loc->end (), false, false);
}

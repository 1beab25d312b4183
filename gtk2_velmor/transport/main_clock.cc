/*
 * Shows the session position, or its distance to the edit point or origin marker, and turns
 * entered values into locate requests. Time comes in through MainClock::set, which applies the
 * delta mode and then emits ValueDisplayed; TransportClock listens to that signal and to
 * ModeChanged to copy the program's clock of its disposition. Choices travel the other way: a
 * display mode goes to the mirrored clock, a delta mode to the GUI option, whose changes arrive in
 * parameter_changed. ClockGroup stands apart from both and holds its members to one display mode.
 */
#include <functional>

#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "velmor/backend/audioengine.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "temporal/tempo.h"

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "editing/editor/public_editor.h"
#include "transport/main_clock.h"

using namespace Temporal;

MainClock::MainClock (std::string const& clock_name, std::string const& widget_name, ClockDisposition d)
	: AudioClock (clock_name, false, widget_name, true, true, false, true, false)
	, _disposition (d)
	, _suspend_delta_mode_signal (false)
	, _widget_name (widget_name)
	, _delta_mode (VELMOR::NoDelta)
	, _delta_width (0)
	, _delta_height (0)
{
	ValueChanged.connect (sigc::mem_fun (*this, &MainClock::clock_value_changed));
	_config_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &MainClock::parameter_changed));
	// Called by hand to load the stored option, since the signal only reports later changes. An
	// option of NoDelta changes nothing here, as _delta_mode already holds it.
	parameter_changed (d == PrimaryClock ? "primary-clock-delta-mode" : "secondary-clock-delta-mode");
	_delta_layout = Pango::Layout::create (get_pango_context ());
	_delta_layout->set_text ("\u0394");
	/* the program's main clocks keep their value whether or not a window shows
	 * them: the bars' clocks mirror them */
	show ();
}

MainClock::~MainClock ()
{
	_config_connection.disconnect ();
}

void
MainClock::parameter_changed (std::string p)
{
	if (p == "primary-clock-delta-mode" && _disposition == PrimaryClock) {
		set_display_delta_mode (UIConfiguration::instance ().get_primary_clock_delta_mode ());
	} else if (p == "secondary-clock-delta-mode" && _disposition == SecondaryClock) {
		set_display_delta_mode (UIConfiguration::instance ().get_secondary_clock_delta_mode ());
	}
}

void
MainClock::set_display_delta_mode (VELMOR::ClockDeltaMode m)
{
	// The same mode can come from the GUI option and from a mirrored clock; the repeat stops here.
	if (m == _delta_mode) {
		return;
	}
	_delta_mode = m;
	if (m != VELMOR::NoDelta) {
		set_editable (false);
		set_widget_name (_widget_name + " delta");
	} else {
		set_editable (true);
		set_widget_name (_widget_name);
	}
	// The position may be the same as before while its display is not, so the set is forced.
	if (_session) {
		set (timepos_t (_session->audible_sample ()), true, false);
	}
}

void
MainClock::change_display_delta_mode (VELMOR::ClockDeltaMode m)
{
	if (_suspend_delta_mode_signal) {
		return;
	}
	DeltaModeRequested (m);
}

// Both the early return and the normal path emit ValueDisplayed, which the bars' clocks depend on
// to follow. The rounding argument is ignored; false is passed on.
void
MainClock::set (timepos_t const& when, bool force, bool)
{
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	if (!e || !e->session ()) {
		_delta_mode = VELMOR::NoDelta;
		AudioClock::set (when, force, false);
		ValueDisplayed ();
		return;
	}
	switch (_delta_mode) {
	case VELMOR::NoDelta:
		AudioClock::set (when, force, false);
		break;
	case VELMOR::DeltaEditPoint: {
		/* the editor's edit point, a playhead edit point not taken; without an
		 * editor the playhead stands in */
		timepos_t ep = _session ? timepos_t (_session->transport_sample ()) : timepos_t ();
		if (PublicEditor* ed = PublicEditor::instance ()) {
			ep = ed->_get_preferred_edit_position (Editing::EDIT_IGNORE_PHEAD, false, false);
		}
		set_duration (when.distance (ep), force);
		break;
	}
	case VELMOR::DeltaOriginMarker: {
		VELMOR::Location* origin = _session && _session->locations () ? _session->locations ()->clock_origin_location () : nullptr;
		const timepos_t o = origin ? origin->start () : timepos_t (when.time_domain ());
		// The minus sign makes this the distance from the marker to `when`, positive once the
		// clock is past the marker: with the marker at 48000 samples and `when` at 96000, it is
		// +48000. The edit point case has no such sign and counts the other way.
		set_duration (-when.distance (o), force);
		break;
	}
	}
	ValueDisplayed ();
}

void
MainClock::clock_value_changed ()
{
	if (!_session) {
		return;
	}
	_session->request_locate (sample_count (_last_time.position ()), false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
}

void
MainClock::set_session (VELMOR::Session* s)
{
	AudioClock::set_session (s);
	_left_info_button.set_related_action (ActionManager::get_action ("Editor", "edit-current-tempo", false));
	_right_info_button.set_related_action (ActionManager::get_action ("Editor", "edit-current-meter", false));
}

void
MainClock::on_size_request (Gtk::Requisition* req)
{
	AudioClock::on_size_request (req);
	// Before the widget is realized its style is not yet settled, so the font is looked up by
	// widget name. That name ends in " delta" in a delta mode, so the font can change with the
	// mode.
	Pango::FontDescription font = get_realized () ? get_style ()->get_font () : VELMOR_UI_UTILS::get_font_for_style (get_name ());
	_delta_layout->set_font_description (font);
	_delta_layout->get_pixel_size (_delta_width, _delta_height);
	// Room for the sign is kept in every mode, NoDelta included. A sign 10 pixels wide adds 15
	// here, and render starts it 15 from the right edge, leaving 5 free after it.
	req->width = (int) (req->width + 1.5 * _delta_width);
	req->height = std::max (req->height, _delta_height);
}

void
MainClock::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t* area)
{
	AudioClock::render (cr, area);
	if (_delta_mode == VELMOR::NoDelta) {
		return;
	}
	// The colour is packed as RGBA, red in the top byte: 0xff000080 gives red 1.0, green and blue
	// 0, alpha about 0.5.
	const uint32_t c = UIConfiguration::instance ().color (get_name () + ": text");
	cr->set_source_rgba (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0);
	cr->move_to (get_width () - 1.5 * _delta_width, (get_height () - _delta_height) / 2);
	_delta_layout->show_in_cairo_context (cr);
}

void
MainClock::build_ops_menu ()
{
	AudioClock::build_ops_menu ();
	_ops_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	// Marking the current mode with set_active below fires the item's activate handler. The flag
	// keeps that from going out as a user's request; its earlier value is put back at the end.
	const bool was = _suspend_delta_mode_signal;
	_suspend_delta_mode_signal = true;
	Gtk::RadioMenuItem::Group g;
	struct Item {
		char const* label;
		VELMOR::ClockDeltaMode mode;
	};
	const Item items[] = {
		{ _("Display absolute time"), VELMOR::NoDelta },
		{ _("Display delta to edit cursor"), VELMOR::DeltaEditPoint },
		{ _("Display delta to origin marker"), VELMOR::DeltaOriginMarker },
	};
	for (auto const& it : items) {
		Gtk::RadioMenuItem* mi = Gtk::manage (new Gtk::RadioMenuItem (g, it.label));
		const VELMOR::ClockDeltaMode m = it.mode;
		// Choosing one radio item also activates the one being switched off, so only the item now
		// active asks for its mode.
		mi->signal_activate ().connect ([this, mi, m] () { if (mi->get_active ()) change_display_delta_mode (m); });
		_ops_menu->append (*mi);
		if (m == _delta_mode) {
			mi->set_active (true);
		}
	}
	_ops_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	/* the tempo and meter in effect where the clock stands, or new ones there */
	struct Entry {
		const char* label;
		std::function<void ()> run;
	};
	// These read last_when () when the item is chosen, not when the menu is built, so they act on
	// the clock's position at that moment.
	const Entry entries[] = {
		{ _("Edit Tempo"), [this] () { edit_current_tempo (); } },
		{ _("Edit Time Signature"), [this] () { edit_current_meter (); } },
		{ _("Insert Tempo Change"), [this] () {
			 if (PublicEditor* e = PublicEditor::instance ()) {
				 e->mouse_add_new_tempo_event (last_when ());
			 }
		 } },
		{ _("Insert Time Signature Change"), [this] () {
			 if (PublicEditor* e = PublicEditor::instance ()) {
				 e->mouse_add_new_meter_event (last_when ());
			 }
		 } },
	};
	for (Entry const& e : entries) {
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (e.label));
		// The signal keeps its own copy of the function, so it outlives the local array.
		mi->signal_activate ().connect (e.run);
		_ops_menu->append (*mi);
	}
	_ops_menu->show_all ();
	_suspend_delta_mode_signal = was;
}

void
MainClock::edit_current_tempo ()
{
	PublicEditor* e = PublicEditor::instance ();
	if (!e || !e->session ()) {
		return;
	}
	/* where this clock stands, not where the primary clock does */
	Temporal::TempoMap::SharedPtr map (Temporal::TempoMap::use ());
	e->edit_tempo_section (map->metric_at (last_when ()).tempo ());
}

void
MainClock::edit_current_meter ()
{
	PublicEditor* e = PublicEditor::instance ();
	if (!e || !e->session ()) {
		return;
	}
	Temporal::TempoMap::SharedPtr map (Temporal::TempoMap::use ());
	e->edit_meter_section (map->metric_at (last_when ()).meter ());
}

/* ---- a transport bar's clock */

TransportClock::TransportClock (std::string const& clock_name, std::string const& widget_name, ClockDisposition d)
	: MainClock (clock_name, widget_name, d)
{
	if (MainClock* m = mirrored ()) {
		m->ModeChanged.connect (sigc::mem_fun (*this, &TransportClock::clock_mode_changed));
		m->ValueDisplayed.connect (sigc::mem_fun (*this, &TransportClock::clock_time_changed));
		clock_mode_changed ();
	}
	// Only the option is written here. Each clock of this disposition then picks the mode up in
	// its own parameter_changed.
	DeltaModeRequested.connect ([d] (VELMOR::ClockDeltaMode m) {
		if (d == PrimaryClock) {
			UIConfiguration::instance ().set_primary_clock_delta_mode (m);
		} else {
			UIConfiguration::instance ().set_secondary_clock_delta_mode (m);
		}
		return true;
	});
}

MainClock*
TransportClock::mirrored () const
{
	VELMOR_UI* ui = VELMOR_UI::theVelmorUI;
	if (!ui) {
		return nullptr;
	}
	return _disposition == PrimaryClock ? ui->primary () : ui->secondary ();
}

void
TransportClock::set_session (VELMOR::Session* s)
{
	MainClock::set_session (s);
	/* a session come: show what the main clock shows */
	clock_mode_changed ();
}

void
TransportClock::set_mode (Mode m)
{
	MainClock* mc = mirrored ();
	// The main clock's ModeChanged brings the new mode back through clock_mode_changed. Comparing
	// with `this` prevents endless recursion if this clock were itself the mirrored one.
	if (mc && mc != this) {
		mc->set_mode (m);
	} else {
		MainClock::set_mode (m);
	}
}

void
TransportClock::clock_mode_changed ()
{
	/* without a session the bar's clock keeps the mode it shows */
	if (!_session) {
		return;
	}
	if (MainClock* mc = mirrored ()) {
		// The base version is named on purpose: the override would hand the mode straight back to
		// the main clock.
		MainClock::set_mode (mc->mode ());
		set_display_delta_mode (mc->delta_mode ());
	}
}

void
TransportClock::clock_time_changed ()
{
	if (MainClock* mc = mirrored ()) {
		/* the same position the main clock was given */
		if (mc->is_duration ()) {
			// A main clock showing a duration has no position to copy, so the session's audible
			// position is used, or 0 without a session. This clock then works out its own delta in
			// set.
			set (timepos_t (_session ? _session->audible_sample () : 0), false);
		} else {
			set (mc->last_when (), false);
		}
	}
}

/* ---- clock groups */

ClockGroup::ClockGroup ()
	: _ignore_changes (false)
	, _clock_mode (AudioClock::Samples)
{
}

// Adding a member twice has no effect. Members are held as plain pointers, so a clock must be
// removed before it is destroyed.
void
ClockGroup::add (AudioClock& c)
{
	if (!_clocks.insert (&c).second) {
		return;
	}
	_connections[&c] = c.ModeChanged.connect (sigc::bind (sigc::mem_fun (*this, &ClockGroup::one_clock_changed), &c));
	c.set_mode (_clock_mode);
}

void
ClockGroup::remove (AudioClock& c)
{
	/* the mode-change connection goes too: a removed clock no longer drives the group */
	auto i = _connections.find (&c);
	if (i != _connections.end ()) {
		i->second.disconnect ();
		_connections.erase (i);
	}
	_clocks.erase (&c);
}

// Setting the others makes them report mode changes too. If one of three clocks goes to MinSec,
// the reports from the loop return at the flag instead of starting a new round.
void
ClockGroup::one_clock_changed (AudioClock* c)
{
	if (_ignore_changes) {
		return;
	}
	_clock_mode = c->mode ();
	_ignore_changes = true;
	for (AudioClock* m : _clocks) {
		m->set_mode (_clock_mode);
	}
	_ignore_changes = false;
}

void
ClockGroup::set_clock_mode (AudioClock::Mode m)
{
	// Stored even when the group is empty, so clocks added later take this mode.
	_clock_mode = m;
	_ignore_changes = true;
	for (AudioClock* c : _clocks) {
		c->set_mode (m);
	}
	_ignore_changes = false;
}

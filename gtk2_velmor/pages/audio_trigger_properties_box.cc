/*
 * Builds the property box of an audio clip and carries changes both ways between its widgets and
 * the trigger. User input goes through small handlers that write straight to the trigger and leave
 * the widgets' texts alone; on_trigger_changed() reads the trigger back and refreshes the widgets
 * that the named properties touch. _ignore_changes separates the two directions, because writing
 * the spinner from code raises the same signal as a user's edit. Handlers and refresh alike do
 * nothing unless trigger() gives an audio clip.
 */
#include <cmath>
#include <cstdio>

#include "zelt/compose.h"

#include "widgets/misc_widgets.h"

#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "pages/audio_trigger_properties_box.h"

using namespace VelmorWidgets;

// Lays out the stretch options in a four-column table and connects the widgets. The spinner runs
// from 0.001 to 1000 beats, in steps of 1 and pages of 4, and shows no decimals. No clip is read
// here: the values appear with the first on_trigger_changed().
AudioTriggerPropertiesBox::AudioTriggerPropertiesBox ()
	: _clock_table (1, 1, false)
	, _length_clock (X_("regionlength"), true, "", true, false, true, false, false)
	, _start_clock (X_("regionstart"), true, "", false, false, false, false, false)
	, _bpm_label (_("BPM:"))
	, _length_label (_("Clip Length:"))
	, _beat_label (_("(beats)"))
	, _bars_label (_("Length in Bars:"))
	, _beat_adjustment (1, 0.001, 1000, 1, 4, 0)
	, _beat_spinner (_beat_adjustment, 0, 0)
	, _stretch_toggle (VelmorButton::led_default_elements)
	, _stretch_selector (VelmorButton::default_elements)
	, _abpm_button (VelmorButton::Element (4))
	, _half_button (VelmorButton::default_elements)
	, _double_button (VelmorButton::default_elements)
	, _ignore_changes (false)
{
	_stretch_toggle.set_text (_("Stretch"));
	_abpm_button.set_sizing_text ("200.00");
	_half_button.set_text (_("/2"));
	_double_button.set_text (_("x2"));

	// The table starts as one cell and grows as children are attached beyond it, so the attach
	// calls alone fix the grid.
	Gtk::Table* st = Gtk::manage (new Gtk::Table (1, 1, false));
	st->set_row_spacings (4);
	st->set_col_spacings (4);
	st->set_border_width (8);
	const Gtk::AttachOptions fill = Gtk::FILL, shrink = Gtk::SHRINK;
	st->attach (_stretch_toggle, 0, 1, 0, 1, fill, shrink);
	st->attach (_stretch_selector, 1, 4, 0, 1, fill, shrink);
	_bpm_label.set_alignment (1.0, 0.5);
	st->attach (_bpm_label, 0, 1, 1, 2, fill, shrink);
	st->attach (_abpm_button, 1, 2, 1, 2, fill, shrink);
	st->attach (_half_button, 2, 3, 1, 2, fill, shrink);
	st->attach (_double_button, 3, 4, 1, 2, fill, shrink);
	_length_label.set_alignment (1.0, 0.5);
	st->attach (_length_label, 0, 1, 2, 3, fill, shrink);
	st->attach (_beat_spinner, 1, 2, 2, 3, fill, shrink);
	_beat_label.set_alignment (0.0, 0.5);
	st->attach (_beat_label, 2, 4, 2, 3, fill, shrink);
	_bars_label.set_alignment (1.0, 0.5);
	st->attach (_bars_label, 0, 1, 3, 4, fill, shrink);
	_bars_display.set_alignment (0.0, 0.5);
	st->attach (_bars_display, 1, 4, 3, 4, fill, shrink);

	// The lambdas hold a bare this. That works because the buttons are members of the box, so
	// their signals do not outlive it.
	_half_button.signal_clicked.connect ([this] () { MultiplyTempo (0.5); });
	_double_button.signal_clicked.connect ([this] () { MultiplyTempo (2.0); });

	Frame* frame = Gtk::manage (new Frame (0, false));
	frame->set_label (_("Stretch Options"));
	frame->set_name ("EditorDark");
	frame->set_edge_color (0x000000ff);
	frame->add (*st);
	frame->show_all ();

	/* the clocks are kept up to date; the box does not show them */
	Gtk::Label* sl = Gtk::manage (new Gtk::Label (_("Start:")));
	sl->set_alignment (1.0, 0.5);
	Gtk::Label* ll = Gtk::manage (new Gtk::Label (_("Clip Length:")));
	ll->set_alignment (1.0, 0.5);
	_clock_table.attach (*sl, 0, 1, 0, 1, shrink, shrink);
	_clock_table.attach (_start_clock, 1, 2, 0, 1, shrink, shrink);
	_clock_table.attach (*ll, 0, 1, 1, 2, shrink, shrink);
	_clock_table.attach (_length_clock, 1, 2, 1, 2, shrink, shrink);
	_clock_table.set_homogeneous (false);
	_clock_table.set_spacings (4);
	_clock_table.set_border_width (2);

	attach (*frame, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);

	_start_clock.ValueChanged.connect (sigc::mem_fun (*this, &AudioTriggerPropertiesBox::start_clock_changed));
	_length_clock.ValueChanged.connect (sigc::mem_fun (*this, &AudioTriggerPropertiesBox::length_clock_changed));

	// A placeholder until on_trigger_changed() writes the clip's own mode.
	_stretch_selector.set_text ("??");
	_stretch_selector.set_name ("generic button");
	_stretch_selector.set_sizing_text (TriggerUI::longest_stretch_mode ());
	// The loop counts through the enum, so it relies on the modes having consecutive values with
	// Crisp first and Smooth last; a mode outside that range would not be in the menu. sm is a
	// fresh constant on each pass, so every menu entry captures its own mode.
	for (int m = VELMOR::Trigger::Crisp; m <= VELMOR::Trigger::Smooth; ++m) {
		const VELMOR::Trigger::StretchMode sm = (VELMOR::Trigger::StretchMode) m;
		_stretch_selector.add_menu_elem (TriggerUI::stretch_mode_to_string (sm), [this, sm] () { set_stretch_mode (sm); });
	}

	_stretch_toggle.signal_clicked.connect (sigc::mem_fun (*this, &AudioTriggerPropertiesBox::toggle_stretch));
	// Without keyboard focus the spinner cannot be typed into; the beats are set with the pointer.
	_beat_spinner.set_can_focus (false);
	// This signal also fires when the text changes because code moved the adjustment, which is why
	// beats_changed() looks at _ignore_changes first.
	_beat_spinner.signal_changed ().connect (sigc::mem_fun (*this, &AudioTriggerPropertiesBox::beats_changed));

	set_tooltip (_stretch_toggle, _("<b>If enabled</b>, the clip will be stretched to match the current timeline tempo"));
	set_tooltip (_stretch_selector, _("Select Crisp for drum loops, Smooth for sustained notes, or Mixed if the clip has both"));
	set_tooltip (_beat_spinner, _("Length of the clip, in beats. Changing this will change the tempo"));
	set_tooltip (_half_button, _("Click to halve the tempo for the clip. This will result in it playing faster when stretched on the timeline"));
	set_tooltip (_double_button, _("Click to double the tempo for the clip. This will result in it playing slower when stretched on the timeline"));
}

AudioTriggerPropertiesBox::~AudioTriggerPropertiesBox ()
{
}

void
AudioTriggerPropertiesBox::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (s) {
		_length_clock.set_session (s);
		_start_clock.set_session (s);
	}
}

// Scales the tempo the trigger has now, not the rounded text on the button. The buttons' factors,
// 0.5 and 2, are exact in binary: 120.5 halved is 60.25, and doubling that gives 120.5 again.
void
AudioTriggerPropertiesBox::MultiplyTempo (float factor)
{
	VELMOR::TriggerPtr t = trigger ();
	if (!t || t->box ().data_type () != VELMOR::DataType::AUDIO) {
		return;
	}
	t->set_segment_tempo (t->segment_tempo () * (double) factor);
}

void
AudioTriggerPropertiesBox::set_stretch_mode (VELMOR::Trigger::StretchMode m)
{
	VELMOR::TriggerPtr t = trigger ();
	if (!t || t->box ().data_type () != VELMOR::DataType::AUDIO) {
		return;
	}
	t->set_stretch_mode (m);
}

// Flips the clip's flag and not the button's look; the button is lit or unlit in
// on_trigger_changed() from what the trigger then says.
void
AudioTriggerPropertiesBox::toggle_stretch ()
{
	VELMOR::TriggerPtr t = trigger ();
	if (!t || t->box ().data_type () != VELMOR::DataType::AUDIO) {
		return;
	}
	t->set_stretchable (!t->stretchable ());
}

void
AudioTriggerPropertiesBox::beats_changed ()
{
	if (_ignore_changes) {
		return;
	}
	VELMOR::TriggerPtr t = trigger ();
	if (!t || t->box ().data_type () != VELMOR::DataType::AUDIO) {
		return;
	}
	// The value comes from the adjustment, which keeps it within the spinner's range, and not from
	// the entry's text.
	t->set_segment_beatcnt (_beat_adjustment.get_value ());
}

void
AudioTriggerPropertiesBox::on_trigger_changed (ZELT::PropertyChange const& change)
{
	/* (nothing named: all of it) */
	ZELT::PropertyChange const what = change.empty () ? VELMOR::TriggerBox::all_trigger_props () : change;
	VELMOR::TriggerPtr t = trigger ();
	if (!t || t->box ().data_type () != VELMOR::DataType::AUDIO) {
		return;
	}
	// Must be set before the spinner is written below. Otherwise beats_changed() would send the
	// rounded count back: a clip of 7.6 beats would become one of 8, with another tempo, just by
	// being shown.
	_ignore_changes = true;
	const bool running = what.contains (VELMOR::Properties::running);

	if (what.contains (VELMOR::Properties::start) || what.contains (VELMOR::Properties::length)) {
		_start_clock.set_mode (AudioClock::Samples);
		_length_clock.set_mode (AudioClock::Samples);
		// The cast gives null for a missing region as well as for one that is not audio; both
		// clocks then go to zero instead of keeping the last clip's values.
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (t->region ());
		if (ar) {
			_start_clock.set (ar->start (), false, false);
			_length_clock.set (Temporal::timepos_t (ar->length ()), false, false);
		} else {
			_start_clock.set (Temporal::timepos_t (), false, false);
			_length_clock.set (Temporal::timepos_t (), false, false);
		}
	}

	// Tempo, beats and bars are rewritten together, since a change of one of them usually moves
	// the others.
	if (what.contains (VELMOR::Properties::tempo_meter) || what.contains (VELMOR::Properties::follow_length)) {
		char buf[64];
		snprintf (buf, sizeof (buf), "%3.2f", t->segment_tempo ());
		_abpm_button.set_text (buf);
		set_tooltip (_abpm_button, ZELT::string_compose (_("Clip Tempo, used for stretching. Estimated tempo (from file) was: %1"), t->estimated_tempo ()));
		/* whole beats, halves away from zero */
		const double beats = std::round (t->segment_beatcnt ());
		_beat_adjustment.set_value (beats);
		// The bars are worked out from the rounded beats, so they agree with the spinner: 7.6
		// beats show as 8 and give "2.00(4/4) - 2.67(3/4)".
		snprintf (buf, sizeof (buf), "%3.2f(4/4) - %3.2f(3/4)", beats * 0.25, beats / 3.0);
		_bars_display.set_text (buf);
	}

	// The sensitivity depends on stretchable as well as on the play state, so it is renewed here
	// too; the running branch is needed only when neither stretch property was named.
	if (what.contains (VELMOR::Properties::stretch_mode) || what.contains (VELMOR::Properties::stretchable)) {
		_stretch_toggle.set_active_state (t->stretchable () ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
		_stretch_selector.set_text (TriggerUI::stretch_mode_to_string (t->stretch_mode ()));
		update_sensitivity (*t);
	} else if (running) {
		update_sensitivity (*t);
	}
	_ignore_changes = false;
}

void
AudioTriggerPropertiesBox::update_sensitivity (VELMOR::Trigger const& t)
{
	// The comparisons rely on the order of the trigger's states: the two in which stretching may
	// be switched have to be values 0 and 1. In state 0 an unstretchable clip leaves just the
	// toggle usable, so that stretching can be turned on again; from state 2 up the toggle and the
	// widgets listed below are all off.
	const int state = (int) t.state ();
	_stretch_toggle.set_sensitive (state < 2);
	const bool yn = t.stretchable () && state <= 1;
	Gtk::Widget* ws[] = { &_stretch_selector, &_beat_spinner, &_beat_label, &_length_label, &_bpm_label,
	                      &_half_button, &_double_button, &_abpm_button, &_bars_display };
	for (Gtk::Widget* w : ws) {
		w->set_sensitive (yn);
	}
}

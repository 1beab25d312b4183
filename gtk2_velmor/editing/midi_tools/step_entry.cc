/*
 * Runs the one step-entry window, whose buttons, spinners and piano choose length, velocity,
 * channel and octave and send notes and rests to the StepEditor it serves. The adjustments hold
 * the values: a preset's action sets its adjustment, and the adjustment's change handler lights
 * the matching preset under a guard flag. The "StepEditing" actions are global and find the window
 * through existing(), so they do nothing until it has been made. setup_actions_and_bindings() has
 * to run before the first instance(), because the constructor looks up the actions and uses the
 * bindings.
 */
#include <cmath>

#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "zelt/compose.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"

#include "widgets/misc_widgets.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "editing/midi_tools/step_editor.h"
#include "editing/midi_tools/step_entry.h"

using namespace Temporal;

// Set by instance() on first use and cleared by the destructor, so it is null whenever there is no
// window.
StepEntry* StepEntry::_instance = nullptr;
// Null until load_bindings() has run; the constructor then leaves the window without key bindings.
Zedor2ezu::Bindings* StepEntry::bindings = nullptr;

namespace {

// Names and values are paired by index, and the same index picks the button. The names must match
// those in register_actions(), because the change handlers use the action they look up without
// testing for null.
const char* const length_actions[7] = { "note-length-whole",      "note-length-half",         "note-length-quarter",     "note-length-eighth",
	                                      "note-length-sixteenth", "note-length-thirtysecond", "note-length-sixtyfourth" };
const int length_values[7] = { 1, 2, 4, 8, 16, 32, 64 };
const char* const velocity_actions[8] = { "note-velocity-ppp", "note-velocity-pp", "note-velocity-p",  "note-velocity-mp",
	                                        "note-velocity-mf",  "note-velocity-f",  "note-velocity-ff", "note-velocity-fff" };
// These must equal the values registered for the same actions, or a preset would set a velocity
// that then fails to light its own button.
const int velocity_values[8] = { 1, 16, 32, 64, 80, 96, 112, 127 };
// The index is the number of dots, which is also the value of the dot adjustment.
const char* const dot_actions[4] = { "no-dotted", "toggle-dotted", "toggle-double-dotted", "toggle-triple-dotted" };

Glib::RefPtr<Gtk::Action>
step_action (char const* name)
{
	return ActionManager::get_action (X_("StepEditing"), name);
}

// Gives the value of the group's active member, whichever member is passed in. Handlers therefore
// check radio_active() first, so that only the member being turned on acts.
int
radio_value (GtkAction* act)
{
	return gtk_radio_action_get_current_value (GTK_RADIO_ACTION (act));
}

bool
radio_active (GtkAction* act)
{
	// A radio action is a kind of toggle action in GTK, so the cast holds.
	return gtk_toggle_action_get_active (GTK_TOGGLE_ACTION (act));
}

/* whether the font draws every character of the text (none is missing) */
bool
shows_all_glyphs (Gtk::Widget& w, std::string const& text, Pango::FontDescription const& font)
{
	Glib::RefPtr<Pango::Layout> l = w.create_pango_layout (text);
	l->set_font_description (font);
	return pango_layout_get_unknown_glyphs_count (l->gobj ()) == 0;
}

// Holds a flag true for its own lifetime and then puts back the earlier value rather than false,
// so a nested use doesn't lift the guard of the outer one. The destructor does this on every way
// out of the scope.
struct PresetSync {
	explicit PresetSync (bool& f)
		: flag (f)
		, was (f)
	{
		flag = true;
	}
	~PresetSync () { flag = was; }
	bool& flag;
	bool was;
};

/* A width padding: the button asks for `fraction` of its text's width in
 * `font` beyond its own width, which its centred text shares out to both
 * sides; the big note symbols otherwise touch the button's edges. */
void
pad_width (VelmorWidgets::VelmorButton& b, Pango::FontDescription const& font, float fraction)
{
	// Connected to run after the default handler, so the width already holds the button's own
	// request and is only added to. The text is measured at each request and so follows later
	// changes. A text 30 pixels wide with a fraction of 0.2 adds 6 pixels. The button is held by
	// reference, so it must be the one whose signal this is.
	b.signal_size_request ().connect ([&b, font, fraction] (Gtk::Requisition* r) {
		Glib::RefPtr<Pango::Layout> l = b.create_pango_layout (b.get_text ());
		l->set_font_description (font);
		int w = 0, h = 0;
		l->get_pixel_size (w, h);
		r->width += (int) lrint (w * fraction);
	}, true);
}

} // namespace

// Builds the window on first use. Code that must not bring a window into being, such as a
// StepEditor's destructor, uses existing() instead.
StepEntry*
StepEntry::instance ()
{
	if (!_instance) {
		_instance = new StepEntry;
	}
	return _instance;
}

StepEntry::StepEntry ()
	: VelmorWindow (std::string ())
	, _dot_adjustment (0.0, 0.0, 3.0, 1.0, 1.0, 0.0)
	, _channel_adjustment (1, 1, 16, 1, 4, 0)
	, _octave_adjustment (4, 0, 10, 1, 4, 0)
	, _length_adjustment (4, 1, 128, 1, 4, 0)
	, _velocity_adjustment (64, 0, 127, 1, 4, 0)
	, _step_editor (nullptr)
	, _syncing_presets (false)
	, _triplet_button ("3")
	, _sustain_button (_("sustain"))
	, _rest_button (_("rest"))
	, _grid_rest_button (_("g-rest"))
	, _back_button (_("back"))
	, _beat_resync_button (_(">beat"))
	, _bar_resync_button (_(">bar"))
	, _edit_point_button (_(">EP"))
	, _channel_spinner (_channel_adjustment, 0, 0)
	, _length_spinner (_length_adjustment, 0, 0)
	, _velocity_spinner (_velocity_adjustment, 0, 0)
	, _octave_spinner (_octave_adjustment, 0, 0)
{
	const Pango::FontDescription big = VELMOR_UI_UTILS::sanitized_font ("VelmorSans 24");
	const Pango::FontDescription small = VELMOR_UI_UTILS::sanitized_font ("VelmorSans 12");

	/* the chord symbol and the notes from whole to sixty-fourth, in musical
	 * symbols where a font has them, else in words */
	static const char* const notes[7] = { "\U0001D15D", "\U0001D15E", "\U0001D15F", "\U0001D160", "\U0001D161", "\U0001D162", "\U0001D163" };
	static const char* const dynamics[8] = { "\U0001D18F\U0001D18F\U0001D18F", "\U0001D18F\U0001D18F", "\U0001D18F",           "\U0001D190\U0001D18F",
		                                       "\U0001D190\U0001D191",             "\U0001D191",           "\U0001D191\U0001D191", "\U0001D191\U0001D191\U0001D191" };
	static const char* const note_words[7] = { "1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" };
	static const char* const dynamic_words[8] = { "ppp", "pp", "p", "mp", "mf", "f", "ff", "fff" };
	// One test decides for the chord, length and velocity buttons together, so symbols and words
	// never mix.
	const bool symbols = shows_all_glyphs (*this, "\U0001D1D6\U0001D15D\U0001D163\U0001D18F\U0001D190\U0001D191", big);
	_chord_button.set_text (symbols ? "\U0001D1D6" : _("chord"));
	_chord_button.set_layout_font (symbols ? big : small);
	pad_width (_chord_button, symbols ? big : small, 0.2f);
	for (int i = 0; i < 7; ++i) {
		_length_buttons[i].set_text (symbols ? notes[i] : note_words[i]);
		_length_buttons[i].set_layout_font (symbols ? big : small);
		pad_width (_length_buttons[i], symbols ? big : small, 0.2f);
	}
	for (int i = 0; i < 8; ++i) {
		_velocity_buttons[i].set_text (symbols ? dynamics[i] : dynamic_words[i]);
		// The velocity signs stay in the small font even when symbols are used; some of them are
		// three characters wide.
		_velocity_buttons[i].set_layout_font (small);
	}
	static const char* const dots[4] = { "<b><big>-</big></b>", "<b><big>.</big></b>", "<b><big>..</big></b>", "<b><big>...</big></b>" };
	for (int i = 0; i < 4; ++i) {
		// The dot buttons get a label of their own because their text needs markup. The label is
		// managed, so the button it is added to deletes it.
		Gtk::Label* l = Gtk::manage (new Gtk::Label);
		l->set_markup (dots[i]);
		_dot_buttons[i].add (*l);
	}

	if (bindings) {
		Zedor2ezu::set_widget_bindings (*this, *bindings, X_("velmor-bindings"));
	}

	/* buttons do what their actions do */
	for (int i = 0; i < 7; ++i) {
		// From here on a click activates the action, and the action's state shows on the button,
		// so mouse and key bindings take the same path.
		_length_buttons[i].set_related_action (step_action (length_actions[i]));
	}
	for (int i = 0; i < 8; ++i) {
		_velocity_buttons[i].set_related_action (step_action (velocity_actions[i]));
	}
	_chord_button.set_related_action (step_action ("toggle-chord"));
	// For plain GTK buttons. Use of the action's appearance is switched off before the action is
	// set, because setting it would otherwise replace the button's own label with the action's.
	auto tie = [] (Gtk::Button& b, char const* name) {
		GtkActivatable* a = GTK_ACTIVATABLE (b.gobj ());
		gtk_activatable_set_use_action_appearance (a, FALSE);
		gtk_activatable_set_related_action (a, step_action (name)->gobj ());
	};
	tie (_back_button, "back");
	tie (_edit_point_button, "sync-to-edit-point");
	tie (_triplet_button, "toggle-triplet");
	for (int i = 0; i < 4; ++i) {
		tie (_dot_buttons[i], dot_actions[i]);
	}
	tie (_rest_button, "insert-rest");
	tie (_grid_rest_button, "insert-snap-rest");
	tie (_sustain_button, "sustain");
	// These two have no action behind them and so can't be reached by a key binding; they call the
	// editor directly.
	_beat_resync_button.signal_clicked ().connect (sigc::mem_fun (*this, &StepEntry::beat_resync_click));
	_bar_resync_button.signal_clicked ().connect (sigc::mem_fun (*this, &StepEntry::bar_resync_click));

	static const char* const length_tips[7] = { N_("Set note length to a whole note"),        N_("Set note length to a half note"),
		                                          N_("Set note length to a quarter note"),      N_("Set note length to a eighth note"),
		                                          N_("Set note length to a sixteenth note"),    N_("Set note length to a thirty-second note"),
		                                          N_("Set note length to a sixty-fourth note") };
	for (int i = 0; i < 7; ++i) {
		VelmorWidgets::set_tooltip (_length_buttons[i], _(length_tips[i]));
	}
	static const char* const velocity_tips[8] = { N_("Set volume (velocity) to pianississimo"), N_("Set volume (velocity) to pianissimo"),
		                                            N_("Set volume (velocity) to piano"),         N_("Set volume (velocity) to mezzo-piano"),
		                                            N_("Set volume (velocity) to mezzo-forte"),   N_("Set volume (velocity) to forte"),
		                                            N_("Set volume (velocity) to fortissimo"),    N_("Set volume (velocity) to fortississimo") };
	for (int i = 0; i < 8; ++i) {
		VelmorWidgets::set_tooltip (_velocity_buttons[i], _(velocity_tips[i]));
	}
	VelmorWidgets::set_tooltip (_chord_button, _("Stack inserted notes to form a chord"));
	VelmorWidgets::set_tooltip (_sustain_button, _("Extend selected notes by note length"));
	static const char* const dot_tips[4] = { N_("Use undotted note lengths"), N_("Use dotted (* 1.5) note lengths"), N_("Use double-dotted (* 1.75) note lengths"),
		                                       N_("Use triple-dotted (* 1.875) note lengths") };
	for (int i = 0; i < 4; ++i) {
		VelmorWidgets::set_tooltip (_dot_buttons[i], _(dot_tips[i]));
	}
	VelmorWidgets::set_tooltip (_rest_button, _("Insert a note-length's rest"));
	VelmorWidgets::set_tooltip (_grid_rest_button, _("Insert a grid-unit's rest"));
	VelmorWidgets::set_tooltip (_beat_resync_button, _("Insert a rest until the next beat"));
	VelmorWidgets::set_tooltip (_bar_resync_button, _("Insert a rest until the next bar"));
	VelmorWidgets::set_tooltip (_back_button, _("Move Insert Position Back by Note Length"));
	VelmorWidgets::set_tooltip (_edit_point_button, _("Move Insert Position to Edit Point"));

	/* layout */
	Gtk::VBox* packer = Gtk::manage (new Gtk::VBox (false, 6));
	Gtk::HBox* upper = Gtk::manage (new Gtk::HBox (false, 6));
	upper->pack_start (_chord_button, false, false);
	Gtk::HBox* lengths = Gtk::manage (new Gtk::HBox);
	for (int i = 0; i < 7; ++i) {
		lengths->pack_start (_length_buttons[i], false, false);
	}
	upper->pack_start (*lengths, false, false, 12);
	upper->pack_start (_triplet_button, false, false);
	auto column = [] (std::initializer_list<Gtk::Widget*> ws) {
		Gtk::VBox* c = Gtk::manage (new Gtk::VBox);
		for (Gtk::Widget* w : ws) {
			c->pack_start (*w, true, true);
		}
		return c;
	};
	upper->pack_start (*column ({ &_dot_buttons[0], &_dot_buttons[1] }), false, false);
	upper->pack_start (*column ({ &_dot_buttons[2], &_dot_buttons[3] }), false, false);
	upper->pack_start (_sustain_button, false, false);
	upper->pack_start (*column ({ &_rest_button, &_grid_rest_button, &_back_button }), false, false);
	upper->pack_start (*column ({ &_beat_resync_button, &_bar_resync_button, &_edit_point_button }), false, false);
	Gtk::HBox* velocities = Gtk::manage (new Gtk::HBox);
	for (int i = 0; i < 8; ++i) {
		velocities->pack_start (_velocity_buttons[i], false, false);
	}
	upper->pack_start (*velocities, false, false, 12);
	// Puts a caption above a spinner. The box and the label are managed by their containers, while
	// the spinner remains a member of the window.
	auto labelled = [] (char const* text, Gtk::SpinButton& spin) {
		Gtk::VBox* c = Gtk::manage (new Gtk::VBox (false, 6));
		c->pack_start (*Gtk::manage (new Gtk::Label (text)), false, false);
		c->pack_start (spin, false, false);
		return c;
	};
	upper->pack_start (*labelled (_("Channel"), _channel_spinner), false, false);
	upper->pack_start (*labelled (_("1/Note"), _length_spinner), false, false);
	upper->pack_start (*labelled (_("Velocity"), _velocity_spinner), false, false);
	upper->pack_start (*labelled (_("Octave"), _octave_spinner), false, false);
	packer->pack_start (*upper, false, false);
	_piano.set_size_request (-1, 80);
	packer->pack_start (_piano, true, true);
	packer->show_all ();
	add (*packer);

	_velocity_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &StepEntry::velocity_value_change));
	_length_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &StepEntry::length_value_change));
	_dot_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &StepEntry::dot_value_change));
	_piano.set_can_focus (true);
	// Piano notes are entered when the key is released, not when it is pressed.
	_piano.NoteOff.connect (sigc::mem_fun (*this, &StepEntry::note_off_event_handler));
	_piano.Rest.connect (sigc::mem_fun (*this, &StepEntry::rest_event_handler));

	// The adjustments got their starting values before the handlers were connected, so the presets
	// for 4 (a quarter) and 64 are lit by hand.
	length_value_change ();
	velocity_value_change ();
	/* keys go to the piano first, then to the step-entry bindings */
	_piano.grab_focus ();
}

// Clearing the pointer makes existing() return null and lets instance() build a new window later.
StepEntry::~StepEntry ()
{
	if (_instance == this) {
		_instance = nullptr;
	}
}

// Hands the window to another editor, or to none, which hides it. Setting the same editor again
// just refreshes the title.
void
StepEntry::set_step_editor (StepEditor* se)
{
	if (_step_editor && _step_editor != se) {
		StepEditor* previous = _step_editor;
		// Cleared before the previous editor is told: if its track answers by calling
		// stop_step_editing(), that finds the window no longer its own and doesn't hide it from
		// the new editor.
		_step_editor = nullptr;
		previous->step_entry_done ();
	}
	_step_editor = se;
	if (se) {
		set_title (ZELT::string_compose (_("Step Entry: %1"), se->name ()));
	} else {
		hide ();
	}
}

// For an editor being destroyed: unlike set_step_editor(), it makes no call back into the editor.
// Nothing happens if the window already serves another one.
void
StepEntry::forget_step_editor (StepEditor* se)
{
	if (_step_editor == se) {
		_step_editor = nullptr;
		hide ();
	}
}

Beats
StepEntry::note_length ()
{
	// The spinner holds the note as a fraction of a whole note, which is four beats: 4 gives 1
	// beat, 8 gives 0.5 and 1 gives 4.
	double base = 4.0 / _length_adjustment.get_value ();
	Glib::RefPtr<Gtk::ToggleAction> triplet = ActionManager::get_toggle_action (X_("StepEditing/toggle-triplet"), false);
	// The triplet state is read from the action itself, so there is no copy to keep up to date.
	// Three notes take the time of two: a quarter becomes two thirds of a beat.
	if (triplet && triplet->get_active ()) {
		base *= 2.0 / 3.0;
	}
	const int d = (int) _dot_adjustment.get_value ();
	if (d > 0) {
		const double p = std::pow (2.0, d);
		// Each dot adds half of what the one before added: one dot gives 1 + 1/2 = 1.5, two give 1
		// + 3/4 = 1.75 and three give 1 + 7/8 = 1.875.
		base *= 1.0 + (p - 1.0) / p;
	}
	const double whole = std::floor (base);
	// Splits the length into whole beats and ticks rounded to the nearest. A dotted quarter of 1.5
	// becomes 1 beat and half of PPQN.
	return Beats ((int64_t) whole, (int64_t) std::lround ((base - whole) * Beats::PPQN));
}

int
StepEntry::note_velocity () const
{
	return (int) _velocity_adjustment.get_value ();
}

int
StepEntry::note_channel () const
{
	// Shown as 1 to 16, but MIDI and the editor count channels from 0.
	return (int) _channel_adjustment.get_value () - 1;
}

void
StepEntry::insert_note (uint8_t note)
{
	// The argument is unsigned, so only the upper end of the MIDI range needs a check.
	if (_step_editor && note <= 127) {
		_step_editor->step_add_note (note_channel (), note, note_velocity (), note_length ());
	}
}

void
StepEntry::insert_semitone (int semitone)
{
	// The semitone counts from C. Octave 4 with A (9) gives 57; octave 10 with G (7) gives 127,
	// the highest note, and G-sharp above it is ignored.
	const int note = 12 * (int) std::floor (_octave_adjustment.get_value ()) + semitone;
	if (note >= 0 && note <= 127) {
		insert_note ((uint8_t) note);
	}
}

void
StepEntry::insert_rest ()
{
	if (_step_editor) {
		_step_editor->step_edit_rest (note_length ());
	}
}

void
StepEntry::insert_grid_rest ()
{
	if (_step_editor) {
		// A zero length asks the editor for one grid unit. insert_rest() passes the window's note
		// length instead.
		_step_editor->step_edit_rest (Beats ());
	}
}

void
StepEntry::do_sustain ()
{
	if (_step_editor) {
		_step_editor->step_edit_sustain (note_length ());
	}
}

void
StepEntry::back ()
{
	if (_step_editor) {
		// The editor stops at the region's start, so stepping back too far is harmless. Notes
		// already entered stay.
		_step_editor->move_step_edit_beat_pos (-note_length ());
	}
}

void
StepEntry::sync_to_edit_point ()
{
	if (_step_editor) {
		_step_editor->resync_step_edit_to_edit_point ();
	}
}

void
StepEntry::toggle_chord ()
{
	if (_step_editor) {
		_step_editor->step_edit_toggle_chord ();
	}
}

// By the time this runs the action has changed state, and note_length() reads that state. Only the
// cursor has to be redrawn at the new width.
void
StepEntry::toggle_triplet ()
{
	if (_step_editor) {
		_step_editor->set_step_edit_cursor_width (note_length ());
	}
}

void
StepEntry::next_octave ()
{
	// The adjustment holds the value within 0 to 10, so a step beyond either end changes nothing.
	_octave_adjustment.set_value (_octave_adjustment.get_value () + 1);
}

void
StepEntry::prev_octave ()
{
	_octave_adjustment.set_value (_octave_adjustment.get_value () - 1);
}

void
StepEntry::octave_n (int n)
{
	_octave_adjustment.set_value (n);
}

// The value is a divisor, so a longer note means a smaller number: from 4 to 3 the note grows from
// 1 beat to 1.33. The adjustment stops at 1, a whole note.
void
StepEntry::inc_note_length ()
{
	_length_adjustment.set_value (_length_adjustment.get_value () - 1);
}

void
StepEntry::dec_note_length ()
{
	// A larger divisor makes a shorter note; the adjustment stops at 128.
	_length_adjustment.set_value (_length_adjustment.get_value () + 1);
}

// Halves the divisor, which doubles an even one's note: 8 becomes 4. An odd divisor is cut down,
// so 3 becomes 1. At 1 there is nothing longer, and halving would give 0.
void
StepEntry::next_note_length ()
{
	const int n = (int) std::lround (_length_adjustment.get_value ());
	if (n > 1) {
		_length_adjustment.set_value (n / 2);
	}
}

void
StepEntry::prev_note_length ()
{
	const int n = (int) std::lround (_length_adjustment.get_value ());
	// For an even divisor this doubles it: 4 becomes 8. An odd one is first cut to the even number
	// below, so 3 becomes 4. A divisor of 1 needs its own case because 1 / 2 is 0 in whole
	// numbers. From 128 the result of 256 is held at 128.
	_length_adjustment.set_value (n <= 1 ? 2 : 4 * (n / 2));
}

void
StepEntry::inc_note_velocity ()
{
	_velocity_adjustment.set_value (_velocity_adjustment.get_value () + 1);
}

void
StepEntry::dec_note_velocity ()
{
	_velocity_adjustment.set_value (_velocity_adjustment.get_value () - 1);
}

// Goes to the first step above the present value, so a value between steps lands on the next one:
// 70 becomes 80. At 127 no step is larger and nothing changes. The list must stay in rising order.
// The step 48 has no preset button, so reaching it leaves them all unlit.
void
StepEntry::next_note_velocity ()
{
	static const int steps[] = { 16, 32, 48, 64, 80, 96, 112, 127 };
	const double v = _velocity_adjustment.get_value ();
	for (int s : steps) {
		if (s > v) {
			_velocity_adjustment.set_value (s);
			return;
		}
	}
}

void
StepEntry::prev_note_velocity ()
{
	// In falling order, so that the first smaller step is the nearest: 70 becomes 64.
	static const int steps[] = { 112, 96, 80, 64, 48, 32, 16 };
	const double v = _velocity_adjustment.get_value ();
	for (int s : steps) {
		if (s < v) {
			_velocity_adjustment.set_value (s);
			return;
		}
	}
	// Reached from 16 or below, where no step is smaller. It ends at 1 rather than 0, since a
	// note-on with velocity 0 means a release in MIDI.
	_velocity_adjustment.set_value (1);
}

void
StepEntry::note_length_change (GtkAction* act)
{
	// Changing a preset notifies both the member going off and the one coming on, and only the
	// latter may set the value. The flag shuts out changes that length_value_change() makes
	// itself.
	if (!_syncing_presets && radio_active (act)) {
		_length_adjustment.set_value (radio_value (act));
	}
}

void
StepEntry::note_velocity_change (GtkAction* act)
{
	// Same two conditions as for the length: only the member turned on by the user sets the
	// velocity.
	if (!_syncing_presets && radio_active (act)) {
		_velocity_adjustment.set_value (radio_value (act));
	}
}

void
StepEntry::dot_change (GtkAction* act)
{
	// Setting the adjustment runs dot_value_change(), which redraws the cursor at the dotted
	// length.
	if (!_syncing_presets && radio_active (act)) {
		_dot_adjustment.set_value (radio_value (act));
	}
}

// Runs for each change of the length, whether from the spinner, a preset or a key. A value without
// a button, such as 3 or 5, leaves the active action as it is and only unlights the buttons.
void
StepEntry::length_value_change ()
{
	/* the presets follow the value; their handlers must not set it back */
	PresetSync sync (_syncing_presets);
	const int v = (int) _length_adjustment.get_value ();
	bool lit = false;
	for (int i = 0; i < 7; ++i) {
		if (length_values[i] == v) {
			Glib::RefPtr<Gtk::RadioAction> ra = Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (step_action (length_actions[i]));
			/* off and on again: a preset still active from before a value
			 * that matched none lights its button again */
			ra->set_active (false);
			ra->set_active (true);
			lit = true;
			break;
		}
	}
	if (!lit) {
		for (int i = 0; i < 7; ++i) {
			_length_buttons[i].set_active_state (Zedor2ezu::Off);
		}
	}
	if (_step_editor) {
		// The cursor is as wide as the next note, so it follows the length here, as it does for
		// dots and triplets.
		_step_editor->set_step_edit_cursor_width (note_length ());
	}
}

// Works like length_value_change(), but has no cursor to update, since velocity doesn't change a
// note's width.
void
StepEntry::velocity_value_change ()
{
	/* the presets follow the value; their handlers must not set it back */
	PresetSync sync (_syncing_presets);
	const int v = (int) _velocity_adjustment.get_value ();
	bool lit = false;
	for (int i = 0; i < 8; ++i) {
		if (velocity_values[i] == v) {
			Glib::RefPtr<Gtk::RadioAction> ra = Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (step_action (velocity_actions[i]));
			/* off and on again: a preset still active from before a value
			 * that matched none lights its button again */
			ra->set_active (false);
			ra->set_active (true);
			lit = true;
			break;
		}
	}
	if (!lit) {
		for (int i = 0; i < 8; ++i) {
			_velocity_buttons[i].set_active_state (Zedor2ezu::Off);
		}
	}
}

void
StepEntry::dot_value_change ()
{
	/* the presets follow the value; their handlers must not set it back */
	PresetSync sync (_syncing_presets);
	const int v = (int) _dot_adjustment.get_value ();
	bool matched = false;
	for (int i = 0; i < 4; ++i) {
		if (i == v) {
			// Turning this action on turns the rest of its group off, so the other dot buttons
			// need no call of their own.
			Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (step_action (dot_actions[i]))->set_active (true);
			matched = true;
			break;
		}
	}
	for (int i = 1; i < 4; ++i) {
		_dot_buttons[i].set_inconsistent (!matched);
	}
	if (_step_editor) {
		_step_editor->set_step_edit_cursor_width (note_length ());
	}
}

void
StepEntry::beat_resync_click ()
{
	if (_step_editor) {
		_step_editor->step_edit_beat_sync ();
	}
}

void
StepEntry::bar_resync_click ()
{
	if (_step_editor) {
		_step_editor->step_edit_bar_sync ();
	}
}

// The piano gives the pitch only; channel, velocity and length come from the window's settings at
// the moment of release.
void
StepEntry::note_off_event_handler (int note)
{
	if (_step_editor && note >= 0 && note <= 127) {
		_step_editor->step_add_note (note_channel (), (uint8_t) note, note_velocity (), note_length ());
	}
}

void
StepEntry::rest_event_handler ()
{
	if (_step_editor) {
		// A rest from the piano is one grid unit, not the window's note length.
		_step_editor->step_edit_rest (Beats ());
	}
}

bool
StepEntry::on_key_press_event (GdkEventKey* ev)
{
	/* the focus widget first: the piano plays its keys, spinners take digits */
	if (gtk_window_propagate_key_event (gobj (), ev)) {
		// Stops here once the focus widget has used the key, so that a digit typed into a spinner
		// doesn't also set off a binding.
		return true;
	}
	return VELMOR_UI_UTILS::relay_key_press (ev, this);
}

bool
StepEntry::on_key_release_event (GdkEventKey* ev)
{
	// Releases go to the focus widget, which lets the piano end its note. They are reported as
	// handled whatever it answers, and no binding is tried.
	gtk_window_propagate_key_event (gobj (), ev);
	return true;
}

/* ---- the "StepEditing" actions */

namespace {

// Makes a plain function out of a StepEntry method, as the action table needs one. The window is
// looked up at each call, so an action registered before the window exists works once it does.
template <void (StepEntry::*F) ()>
void
se_forward ()
{
	if (StepEntry* se = StepEntry::existing ()) {
		(se->*F) ();
	}
}

// Carries the semitone bound in when the action is registered, so that twelve note actions share
// one function.
void
se_insert (int semitone)
{
	if (StepEntry* se = StepEntry::existing ()) {
		se->insert_semitone (semitone);
	}
}

void
se_octave (int n)
{
	if (StepEntry* se = StepEntry::existing ()) {
		se->octave_n (n);
	}
}

// Passes the radio action on, so that the handler can ask it for its state and value. The second
// argument from the signal isn't used.
template <void (StepEntry::*F) (GtkAction*)>
void
se_radio (GtkAction* act, int)
{
	if (StepEntry* se = StepEntry::existing ()) {
		(se->*F) (act);
	}
}

} // namespace

// The order matters: register_actions() hands the bindings to the new action group, so they must
// be loaded by then.
void
StepEntry::setup_actions_and_bindings ()
{
	load_bindings ();
	register_actions ();
}

void
StepEntry::load_bindings ()
{
	bindings = Zedor2ezu::Bindings::get_bindings (X_("Step Editing"));
}

void
StepEntry::register_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> group = ActionManager::create_action_group (bindings, X_("StepEditing"));

	// The semitone is the distance from C, which insert_semitone() adds to twelve times the
	// octave. A is therefore 9 and not 0.
	struct Note {
		const char* name;
		const char* label;
		int semitone;
	};
	static const Note notes[] = {
		{ "insert-a", N_("Insert Note A"), 9 },           { "insert-asharp", N_("Insert Note A-sharp"), 10 },
		{ "insert-b", N_("Insert Note B"), 11 },          { "insert-c", N_("Insert Note C"), 0 },
		{ "insert-csharp", N_("Insert Note C-sharp"), 1 }, { "insert-d", N_("Insert Note D"), 2 },
		{ "insert-dsharp", N_("Insert Note D-sharp"), 3 }, { "insert-e", N_("Insert Note E"), 4 },
		{ "insert-f", N_("Insert Note F"), 5 },           { "insert-fsharp", N_("Insert Note F-sharp"), 6 },
		{ "insert-g", N_("Insert Note G"), 7 },           { "insert-gsharp", N_("Insert Note G-sharp"), 8 },
	};
	for (Note const& n : notes) {
		ActionManager::register_action (group, n.name, _(n.label), sigc::bind (sigc::ptr_fun (&se_insert), n.semitone));
	}
	ActionManager::register_action (group, "insert-rest", _("Insert a Note-length Rest"), sigc::ptr_fun (&se_forward<&StepEntry::insert_rest>));
	ActionManager::register_action (group, "insert-snap-rest", _("Insert a Snap-length Rest"), sigc::ptr_fun (&se_forward<&StepEntry::insert_grid_rest>));
	ActionManager::register_action (group, "next-octave", _("Move to next octave"), sigc::ptr_fun (&se_forward<&StepEntry::next_octave>));
	ActionManager::register_action (group, "prev-octave", _("Move to previous octave"), sigc::ptr_fun (&se_forward<&StepEntry::prev_octave>));
	ActionManager::register_action (group, "next-note-length", _("Move to Next Note Length"), sigc::ptr_fun (&se_forward<&StepEntry::next_note_length>));
	ActionManager::register_action (group, "prev-note-length", _("Move to Previous Note Length"), sigc::ptr_fun (&se_forward<&StepEntry::prev_note_length>));
	ActionManager::register_action (group, "inc-note-length", _("Increase Note Length"), sigc::ptr_fun (&se_forward<&StepEntry::inc_note_length>));
	ActionManager::register_action (group, "dec-note-length", _("Decrease Note Length"), sigc::ptr_fun (&se_forward<&StepEntry::dec_note_length>));
	ActionManager::register_action (group, "next-note-velocity", _("Move to Next Note Velocity"), sigc::ptr_fun (&se_forward<&StepEntry::next_note_velocity>));
	ActionManager::register_action (group, "prev-note-velocity", _("Move to Previous Note Velocity"), sigc::ptr_fun (&se_forward<&StepEntry::prev_note_velocity>));
	ActionManager::register_action (group, "inc-note-velocity", _("Increase Note Velocity"), sigc::ptr_fun (&se_forward<&StepEntry::inc_note_velocity>));
	ActionManager::register_action (group, "dec-note-velocity", _("Decrease Note Velocity"), sigc::ptr_fun (&se_forward<&StepEntry::dec_note_velocity>));
	static const char* const octave_labels[11] = { N_("Switch to the 1st octave"), N_("Switch to the 2nd octave"),  N_("Switch to the 3rd octave"),
		                                             N_("Switch to the 4th octave"), N_("Switch to the 5th octave"),  N_("Switch to the 6th octave"),
		                                             N_("Switch to the 7th octave"), N_("Switch to the 8th octave"),  N_("Switch to the 9th octave"),
		                                             N_("Switch to the 10th octave"), N_("Switch to the 11th octave") };
	// Action names and values count from 0 while the labels count from 1: "octave-0" is shown as
	// the 1st octave. The range matches that of the octave adjustment.
	for (int i = 0; i <= 10; ++i) {
		ActionManager::register_action (group, ZELT::string_compose ("octave-%1", i), _(octave_labels[i]), sigc::bind (sigc::ptr_fun (&se_octave), i));
	}
	ActionManager::register_toggle_action (group, "toggle-triplet", _("Toggle Triple Notes"), sigc::ptr_fun (&se_forward<&StepEntry::toggle_triplet>));
	ActionManager::register_toggle_action (group, "toggle-chord", _("Toggle Chord Entry"), sigc::ptr_fun (&se_forward<&StepEntry::toggle_chord>));
	ActionManager::register_action (group, "sustain", _("Sustain Selected Notes by Note Length"), sigc::ptr_fun (&se_forward<&StepEntry::do_sustain>));
	ActionManager::register_action (group, "sync-to-edit-point", _("Move Insert Position to Edit Point"), sigc::ptr_fun (&se_forward<&StepEntry::sync_to_edit_point>));
	ActionManager::register_action (group, "back", _("Move Insert Position Back by Note Length"), sigc::ptr_fun (&se_forward<&StepEntry::back>));

	struct Radio {
		const char* name;
		const char* label;
		int value;
	};
	// Holds one length more than the window has buttons for: choosing 1/3 sets the divisor to 3,
	// and length_value_change() then finds no button to light.
	static const Radio lengths[] = {
		{ "note-length-whole", N_("Set Note Length to Whole"), 1 },         { "note-length-half", N_("Set Note Length to 1/2"), 2 },
		{ "note-length-third", N_("Set Note Length to 1/3"), 3 },           { "note-length-quarter", N_("Set Note Length to 1/4"), 4 },
		{ "note-length-eighth", N_("Set Note Length to 1/8"), 8 },          { "note-length-sixteenth", N_("Set Note Length to 1/16"), 16 },
		{ "note-length-thirtysecond", N_("Set Note Length to 1/32"), 32 }, { "note-length-sixtyfourth", N_("Set Note Length to 1/64"), 64 },
	};
	static const Radio velocities[] = {
		{ "note-velocity-ppp", N_("Set Note Velocity to Pianississimo"), 1 }, { "note-velocity-pp", N_("Set Note Velocity to Pianissimo"), 16 },
		{ "note-velocity-p", N_("Set Note Velocity to Piano"), 32 },          { "note-velocity-mp", N_("Set Note Velocity to Mezzo-Piano"), 64 },
		{ "note-velocity-mf", N_("Set Note Velocity to Mezzo-Forte"), 80 },   { "note-velocity-f", N_("Set Note Velocity to Forte"), 96 },
		{ "note-velocity-ff", N_("Set Note Velocity to Fortissimo"), 112 },   { "note-velocity-fff", N_("Set Note Velocity to Fortississimo"), 127 },
	};
	static const Radio dotted[] = {
		{ "no-dotted", N_("No Dotted Notes"), 0 },
		{ "toggle-dotted", N_("Toggled Dotted Notes"), 1 },
		{ "toggle-double-dotted", N_("Toggled Double-Dotted Notes"), 2 },
		{ "toggle-triple-dotted", N_("Toggled Triple-Dotted Notes"), 3 },
	};
	// A separate group for each kind, so that choosing a velocity doesn't turn off the chosen
	// length or dots. Members registered with the same group exclude each other.
	Gtk::RadioAction::Group length_group, velocity_group, dot_group;
	for (Radio const& r : lengths) {
		ActionManager::register_radio_action (group, length_group, r.name, _(r.label), sigc::ptr_fun (&se_radio<&StepEntry::note_length_change>), r.value);
	}
	for (Radio const& r : velocities) {
		ActionManager::register_radio_action (group, velocity_group, r.name, _(r.label), sigc::ptr_fun (&se_radio<&StepEntry::note_velocity_change>), r.value);
	}
	for (Radio const& r : dotted) {
		ActionManager::register_radio_action (group, dot_group, r.name, _(r.label), sigc::ptr_fun (&se_radio<&StepEntry::dot_change>), r.value);
	}
}

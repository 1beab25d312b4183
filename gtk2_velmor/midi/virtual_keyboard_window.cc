/*
 * Turns clicks, typed keys, sliders and knobs into three-byte MIDI messages, which all leave
 * through send. The menus hold the settings as text: channel, transposition and controller numbers
 * are read when a message is built, while velocity, octave and range are pushed to the piano by
 * the update methods. Sliders and bend keys move an adjustment, which sets a control, whose
 * ValueChanged sends the message. The settings are saved to and restored from an XML node, and the
 * piano takes the focus back after nearly every action so that typing keeps playing.
 */
#include <algorithm>
#include <cmath>

#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zelt/string_convert.h"

#include "zedor2ezu/utils.h"

#include "velmor/backend/port.h"
#include "velmor/session/session.h"

#include "widgets/misc_widgets.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "app/ui/velmor_ui.h"
#include "shared_widgets/piano_key_bindings.h"
#include "midi/virtual_keyboard_window.h"

namespace {

// The controller number each knob starts with, by knob index; a session's stored "CC-0" to "CC-3"
// can replace them later.
const int default_cc[4] = { 7, 8, 91, 93 };

/* a size at the interface's scale, never below its unscaled value */
int
scaled_size (int px)
{
	// For 15 pixels, a scale of 1.5 gives 22.5, rounded to 23; a scale of 0.5 gives 8, so 15 is
	// kept.
	return std::max ((int) std::lround (px * UIConfiguration::instance ().get_ui_scale ()), px);
}

/* what to give a fader, which scales its girth itself, for it to be
 * scaled_size (px) wide */
int
fader_girth (int px)
{
	const double s = UIConfiguration::instance ().get_ui_scale ();
	// Divides out the scale that the fader will multiply in again: at 0.5, 15 becomes 30, which
	// the fader halves to 15. A scale of zero or less would break the division, so px is returned
	// as it is.
	return s > 0 ? (int) std::lround (scaled_size (px) / s) : px;
}

/* shows a text and announces it, as a choice from the menu does */
void
choose (VelmorWidgets::VelmorDropdown& d, std::string const& text)
{
	// The signal is raised by hand so that the handlers connected to the menu run and carry the
	// new value on, for instance to the piano.
	d.set_active (text);
	d.signal_changed ();
}

} // namespace

VirtualKeyboardWindow::VirtualKeyboardWindow ()
	: VelmorWindow (_("Virtual MIDI Keyboard"))
	, _panic (_("Panic"))
	, _pitchbend (std::make_shared<VKBDControl> ("PB", 8192, 16383))
	, _pitch_adjustment (8192, 0, 16383, 1, 256, 0)
	, _pitch_slider (&_pitch_adjustment, _pitchbend, 0, fader_girth (15))
	, _pitch_slider_tooltip (&_pitch_slider, false, 0)
	, _modwheel (std::make_shared<VKBDControl> ("MW", 0, 127))
	, _modwheel_adjustment (0, 0, 127, 1, 8, 0)
	, _modwheel_slider (&_modwheel_adjustment, _modwheel, 0, fader_girth (15))
	, _modwheel_slider_tooltip (&_modwheel_slider, false, 0)
	, _pitch_bend_target (8192)
{
	// No key has a note sounding yet; a release that finds -1 sends nothing.
	for (int& n : _sent_note) {
		n = -1;
	}
	_ui_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::parameter_changed));

	_piano.set_can_focus (true);
	select_keyboard_layout (UIConfiguration::instance ().get_vkeybd_layout ());
	_piano.set_annotate_octave (true);
	_piano.set_grand_piano_highlight (false);
	_piano.set_annotate_layout (true);

	for (int c = 1; c <= 16; ++c) {
		_channel.append_text_item (std::to_string (c));
	}
	for (const char* v : { "8", "32", "64", "82", "96", "100", "127" }) {
		_velocity.append_text_item (v);
	}
	for (int o = -1; o <= 7; ++o) {
		_octave.append_text_item (std::to_string (o));
	}
	for (int r = 2; r <= 11; ++r) {
		_range.append_text_item (std::to_string (r));
	}
	for (int t = -12; t <= 12; ++t) {
		_transpose.append_text_item (std::to_string (t));
	}
	// These defaults are set before any handler is connected. The three update calls at the end of
	// the constructor bring the piano into line with them.
	_channel.set_active ("1");
	_velocity.set_active ("100");
	_octave.set_active ("4");
	_range.set_active ("7");
	_transpose.set_active ("0");

	VelmorWidgets::set_tooltip (_channel, _("Set the MIDI Channel of the produced MIDI events"));
	VelmorWidgets::set_tooltip (_velocity, _("The velocity to use with keyboard control. Use mouse-scroll for fine-grained control"));
	VelmorWidgets::set_tooltip (_octave, _("The center octave, and lowest octave for keyboard control. Change with Arrow left/right."));
	VelmorWidgets::set_tooltip (_range, _("Available octave range, centered around the key-octave."));
	VelmorWidgets::set_tooltip (_transpose, _("Chromatic transpose note events. Notes transposed outside the range of 0,,127 are discarded."));
	VelmorWidgets::set_tooltip (_panic, _("Send MIDI Panic message for current channel"));
	modwheel_update_tooltip (0);
	pitch_bend_update_tooltip (8192);
	_panic.set_can_focus (false);
	_pitch_slider.set_can_focus (false);
	_modwheel_slider.set_can_focus (false);

	Gtk::Table* tbl = Gtk::manage (new Gtk::Table (2, 16, false));
	auto label = [] (char const* t) { return Gtk::manage (new Gtk::Label (t)); };
	auto spacer = [] () { return Gtk::manage (new VelmorWidgets::VelmorVSpacer (0.75)); };
	tbl->attach (_channel, 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	tbl->attach (*label (_("Channel")), 0, 1, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	tbl->attach (*spacer (), 1, 2, 0, 2, Gtk::SHRINK, Gtk::FILL, 4, 0);
	tbl->attach (_pitch_slider, 2, 3, 0, 2, Gtk::SHRINK, Gtk::FILL, 4, 0);
	tbl->attach (_modwheel_slider, 3, 4, 0, 2, Gtk::SHRINK, Gtk::FILL, 4, 0);

	const int knob = scaled_size (21);
	for (int k = 0; k < 4; ++k) {
		_cc[k] = std::make_shared<VKBDControl> ("CC", 127, 127);
		_cc_knob[k].set_controllable (_cc[k]);
		_cc_knob[k].set_name ("monitor section knob");
		_cc_knob[k].set_size_request (knob, knob);
		// Controller 1 is not offered here; the modulation slider sends it.
		for (int n = 2; n <= 119; ++n) {
			if (n != 32) {
				_cc_key[k].append_text_item (std::to_string (n));
			}
		}
		tbl->attach (_cc_knob[k], 4 + k, 5 + k, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 4, 2);
		tbl->attach (_cc_key[k], 4 + k, 5 + k, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 4, 2);
		// Connected before update_cc below, so that the first choice already sets the knob's
		// tooltip prefix. k is captured by value because the handler outlives the loop.
		_cc_key[k].signal_changed.connect ([this, k] () { cc_key_changed (k); });
		/* nothing goes out before the knob is turned */
		_cc[k]->ValueChanged.connect_same_thread (_control_connections, [this, k] (int v) { control_change_knob_event_handler (k, v); });
		update_cc (k, default_cc[k]);
	}
	tbl->attach (*spacer (), 8, 9, 0, 2, Gtk::SHRINK, Gtk::FILL, 4, 0);
	tbl->attach (_octave, 9, 10, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	tbl->attach (*label (_("Octave")), 9, 10, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	tbl->attach (_range, 10, 11, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	tbl->attach (*label (_("Range")), 10, 11, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	tbl->attach (*spacer (), 11, 12, 0, 2, Gtk::SHRINK, Gtk::FILL, 4, 0);
	tbl->attach (_velocity, 12, 13, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	tbl->attach (*label (_("Velocity")), 12, 13, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	tbl->attach (*spacer (), 13, 14, 0, 2, Gtk::SHRINK, Gtk::FILL, 4, 0);
	tbl->attach (_transpose, 14, 15, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	tbl->attach (*label (_("Transpose")), 14, 15, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	tbl->attach (_panic, 15, 16, 0, 2, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	Zedor2ezu::set_size_request_to_display_given_text (_octave, "88", 19, 2);
	Zedor2ezu::set_size_request_to_display_given_text (_range, "88", 19, 2);
	Zedor2ezu::set_size_request_to_display_given_text (_velocity, "888", 19, 2);

	Gtk::HBox* row = Gtk::manage (new Gtk::HBox);
	row->pack_start (*tbl, true, false);
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	vbox->pack_start (*row, false, false, 4);
	vbox->pack_start (_piano, true, true);
	add (*vbox);

	// The adjustment is the single way in for bends: drags, wheel moves, key jumps and glide steps
	// all change it. pitch_slider_adjusted then sets the control, and the control's ValueChanged
	// sends the message. Modulation is wired the same way below.
	_pitch_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::pitch_slider_adjusted));
	_pitchbend->ValueChanged.connect_same_thread (_control_connections, [this] (int v) { pitch_bend_event_handler (v); });
	/* a drag springs back; the wheel's bend stays */
	_pitch_slider.StopGesture.connect ([this] (int) { pitch_bend_release (); });
	_modwheel_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::modwheel_slider_adjusted));
	_modwheel->ValueChanged.connect_same_thread (_control_connections, [this] (int v) { control_change_event_handler (1, v); });
	_velocity.signal_changed.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::update_velocity_settings));
	// The false connects the handler ahead of the menu's own scroll handling, which is skipped
	// when the handler returns true.
	_velocity.signal_scroll_event ().connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::on_velocity_scroll_event), false);
	_octave.signal_changed.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::update_octave_key));
	_range.signal_changed.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::update_octave_range));
	_panic.signal_button_release_event ().connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::send_panic_message), false);

	_piano.NoteOn.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::note_on_event_handler));
	_piano.NoteOff.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::note_off_event_handler));
	_piano.SwitchOctave.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::octave_key_event_handler));
	_piano.PitchBend.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::pitch_bend_key_event_handler));
	_piano.SetVelocity.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::velocity_key_event_handler));

	// Velocity, range and octave reach the piano only through these calls, since the menus were
	// filled in before their signals were connected.
	update_velocity_settings ();
	update_octave_range ();
	update_octave_key ();
	_piano.grab_focus ();
	set_keep_above (true);
	vbox->show_all ();
}

VirtualKeyboardWindow::~VirtualKeyboardWindow ()
{
	// Stops the 20 ms timer and the settings callback before the members they use are destroyed.
	_glide_connection.disconnect ();
	_ui_connection.disconnect ();
}

void
VirtualKeyboardWindow::set_session (VELMOR::Session* s)
{
	VelmorWindow::set_session (s);
	// Without a session, or when the session has no stored node, the current settings stay.
	if (s) {
		if (XMLNode* node = s->instant_xml (X_("VirtualKeyboard"))) {
			set_state (*node);
		}
	}
}

int
VirtualKeyboardWindow::value_of (VelmorWidgets::VelmorDropdown const& d) const
{
	return ZELT::atoi (d.get_text ());
}

void
VirtualKeyboardWindow::send (uint8_t status, uint8_t d1, uint8_t d2, uint32_t timestamp)
{
	// The channel goes into the status byte's low four bits as 0 to 15: a note-on (0x90) on
	// channel 10 becomes 0x99. The clamp keeps an unexpected menu text from spilling into the
	// message type, and the masks keep both data bytes within 7 bits.
	const int c = std::max (1, std::min (16, value_of (_channel)));
	const uint8_t msg[3] = { (uint8_t) (status | (c - 1)), (uint8_t) (d1 & 0x7f), (uint8_t) (d2 & 0x7f) };
	// A writer that has been set takes the message instead of the port, so the session is not
	// consulted at all.
	if (_writer) {
		_writer (msg, 3, timestamp);
		return;
	}
	if (_session) {
		if (std::shared_ptr<VELMOR::AsyncMIDIPort> p = _session->vkbd_output_port ()) {
			p->write (msg, 3, timestamp);
		}
	}
}

void
VirtualKeyboardWindow::note_on_event_handler (int note, int velocity)
{
	_piano.grab_focus ();
	if (note < 0 || note > 127) {
		return;
	}
	// The note sent is remembered under the untransposed key: key 60 with +12 sends 72 and stores
	// 72 at index 60. Key 120 with +12 would be 132, so nothing is sent and -1 is stored, which
	// keeps its release silent too.
	const int n = note + value_of (_transpose);
	if (n < 0 || n > 127) {
		_sent_note[note] = -1;
		return;
	}
	_sent_note[note] = n;
	send (0x90, (uint8_t) n, (uint8_t) velocity, 0);
}

void
VirtualKeyboardWindow::note_off_event_handler (int note)
{
	if (note < 0 || note > 127) {
		return;
	}
	/* the note the press sent, not the key's note under today's transposition */
	const int n = _sent_note[note];
	// Cleared before sending, so a second release of the same key without a new press sends
	// nothing.
	_sent_note[note] = -1;
	if (n >= 0) {
		send (0x80, (uint8_t) n, 0, 1);
	}
}

bool
VirtualKeyboardWindow::send_panic_message (GdkEventButton*)
{
	send_panic ();
	/* the button's own release handling goes on */
	return false;
}

void
VirtualKeyboardWindow::send_panic ()
{
	_piano.reset ();
	send (0xb0, 64, 0);
	send (0xb0, 123, 0);
	send (0xb0, 121, 0);
}

void
VirtualKeyboardWindow::on_unmap ()
{
	VelmorWindow::on_unmap ();
	/* keys typed next go where the user works, not to a hidden keyboard */
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->reset_focus (this);
	}
}

void
VirtualKeyboardWindow::octave_key_event_handler (bool up)
{
	// At either end of the range the same octave is chosen again, so the handler still runs and
	// the piano gets the focus back.
	const int o = std::max (-1, std::min (7, value_of (_octave) + (up ? 1 : -1)));
	choose (_octave, std::to_string (o));
}

void
VirtualKeyboardWindow::velocity_key_event_handler (int v)
{
	// A velocity out of range is ignored, not clamped. Zero is excluded because a MIDI note-on
	// with velocity 0 means note-off.
	if (v >= 1 && v <= 127) {
		choose (_velocity, std::to_string (v));
	}
}

void
VirtualKeyboardWindow::pitch_bend_key_event_handler (int target, bool glide)
{
	const int cur = (int) _pitch_adjustment.get_value ();
	if (cur == target) {
		return;
	}
	if (!glide) {
		// A jump ends any glide under way and replaces its target, so no later timer step moves
		// the bend again.
		_glide_connection.disconnect ();
		_pitch_bend_target = target;
		_pitch_adjustment.set_value (target);
		return;
	}
	_pitch_bend_target = target;
	// A running glide is only given the new target; its next step heads there. This keeps a single
	// timer going.
	if (_glide_connection.connected ()) {
		return;
	}
	const float f = target == 8192 ? 0.35f : 0.51f;
	// The first step is taken at once, the rest by the timer. Each covers a fixed share of the
	// remaining distance, 0.51 towards a bend and 0.35 back to rest. From 8192 to 16383 the first
	// step lands on 12369 and the next on 14416.
	_pitch_adjustment.set_value (std::nearbyint (cur + f * (float) (target - cur)));
	_glide_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::pitch_bend_timeout), 20);
}

bool
VirtualKeyboardWindow::pitch_bend_timeout ()
{
	const int cur = (int) _pitch_adjustment.get_value ();
	const int target = _pitch_bend_target;
	const float f = target == 8192 ? 0.35f : 0.51f;
	int next = (int) std::nearbyint (cur + f * (float) (target - cur));
	// Without this snap a glide could stall: one unit short of rest, a step of 0.35 rounds back to
	// the same value and the timer would never stop.
	if (std::abs (next - target) < 2) {
		next = target;
	}
	_pitch_adjustment.set_value (next);
	// Returning false removes the timer, so connected() turns false and the next glide starts a
	// new one.
	return next != target;
}

void
VirtualKeyboardWindow::update_velocity_settings ()
{
	const int v = value_of (_velocity);
	// The same velocity is given for all three arguments, so the setting alone decides how loud a
	// key is.
	_piano.set_velocities (v, v, v);
}

void
VirtualKeyboardWindow::update_octave_key ()
{
	_piano.set_octave (value_of (_octave));
	_piano.grab_focus ();
}

void
VirtualKeyboardWindow::update_octave_range ()
{
	const int r = value_of (_range);
	_piano.set_octave_range (r);
	_piano.set_grand_piano_highlight (r > 3);
	_piano.grab_focus ();
}

bool
VirtualKeyboardWindow::on_velocity_scroll_event (GdkEventScroll* ev)
{
	const int v = value_of (_velocity);
	switch (ev->direction) {
	case GDK_SCROLL_UP:
		choose (_velocity, std::to_string (std::max (v, 2) - 1));
		return true;
	case GDK_SCROLL_DOWN:
		choose (_velocity, std::to_string (std::min (v, 126) + 1));
		return true;
	// Other scroll directions are left to the menu's own handling.
	default:
		return false;
	}
}

void
VirtualKeyboardWindow::update_cc (int knob, int controller)
{
	// A number outside this range is dropped and the knob keeps the controller it had. The mask
	// keeps the index within the four knobs.
	if (controller >= 0 && controller <= 120) {
		choose (_cc_key[knob & 3], std::to_string (controller));
	}
}

void
VirtualKeyboardWindow::cc_key_changed (int k)
{
	/* the knob's tooltip: the controller's number, then where it stands */
	_cc_knob[k].set_tooltip_prefix (ZELT::string_compose ("CC-%1: ", _cc_key[k].get_text ()));
	_cc_knob[k].controllable_changed (true);
}

void
VirtualKeyboardWindow::control_change_knob_event_handler (int k, int v)
{
	// The controller number is read at each turn of the knob. Choosing another number therefore
	// sends nothing by itself, but applies from the next turn on.
	send (0xb0, (uint8_t) (value_of (_cc_key[k & 3]) & 0x7f), (uint8_t) (v & 0x7f));
}

void
VirtualKeyboardWindow::control_change_event_handler (int controller, int v)
{
	send (0xb0, (uint8_t) (controller & 0x7f), (uint8_t) (v & 0x7f));
}

void
VirtualKeyboardWindow::pitch_slider_adjusted ()
{
	// Setting the control is what leads to the message; the tooltip is updated separately from the
	// same adjustment.
	_pitchbend->set_value (_pitch_adjustment.get_value (), ZELT::Controllable::NoGroup);
	pitch_bend_update_tooltip ((int) _pitch_adjustment.get_value ());
}

void
VirtualKeyboardWindow::pitch_bend_event_handler (int v)
{
	// The 14-bit bend is split into two 7-bit bytes, low part first: the rest position 8192
	// becomes 0 and 64, the maximum 16383 becomes 127 and 127.
	send (0xe0, (uint8_t) (v & 0x7f), (uint8_t) ((v >> 7) & 0x7f));
}

void
VirtualKeyboardWindow::pitch_bend_release ()
{
	// Goes through the adjustment rather than the control, so the slider, its tooltip and the
	// message sent all return to rest together.
	_pitch_adjustment.set_value (8192);
}

void
VirtualKeyboardWindow::modwheel_slider_adjusted ()
{
	_modwheel->set_value (_modwheel_adjustment.get_value (), ZELT::Controllable::NoGroup);
	modwheel_update_tooltip ((int) _modwheel_adjustment.get_value ());
}

void
VirtualKeyboardWindow::pitch_bend_update_tooltip (int v)
{
	// Shown relative to rest, so 8192 reads 0 and the ends read -8192 and 8191.
	_pitch_slider_tooltip.set_tip (ZELT::string_compose (_("Pitchbend: %1\nUse mouse-drag for sprung mode,\nmouse-wheel for persistent bends.\nF1-F4 and arrow-up/down keys jump\nto select values."), v - 8192));
}

void
VirtualKeyboardWindow::modwheel_update_tooltip (int v)
{
	_modwheel_slider_tooltip.set_tip (ZELT::string_compose (_("Modulation: %1"), v));
}

void
VirtualKeyboardWindow::select_keyboard_layout (std::string const& name)
{
	_piano.set_keyboard_layout (PianoKeyBindings::layout (name));
	_piano.grab_focus ();
}

void
VirtualKeyboardWindow::parameter_changed (std::string const& key)
{
	// Other settings' changes arrive here too and are ignored.
	if (key == "vkeybd-layout") {
		select_keyboard_layout (UIConfiguration::instance ().get_vkeybd_layout ());
	}
}

XMLNode&
VirtualKeyboardWindow::get_state () const
{
	// Allocated on each call and not kept here, so the caller has to take over the node.
	XMLNode* node = new XMLNode (X_("VirtualKeyboard"));
	node->set_property (X_("Channel"), _channel.get_text ());
	node->set_property (X_("Transpose"), _transpose.get_text ());
	node->set_property (X_("KeyVelocity"), _velocity.get_text ());
	node->set_property (X_("Octave"), _octave.get_text ());
	node->set_property (X_("Range"), _range.get_text ());
	for (int k = 0; k < 4; ++k) {
		// Stores which controller each knob sends, not where the knob stands; knob, bend and
		// modulation positions are not saved.
		node->set_property (ZELT::string_compose ("CC-%1", k), _cc_key[k].get_text ());
	}
	return *node;
}

void
VirtualKeyboardWindow::set_state (XMLNode const& node)
{
	if (node.name () != X_("VirtualKeyboard")) {
		return;
	}
	std::string s;
	for (int k = 0; k < 4; ++k) {
		// Goes through update_cc so that the tooltip follows the restored number. An absent
		// property leaves its setting unchanged, here and below.
		if (node.get_property (ZELT::string_compose ("CC-%1", k), s)) {
			update_cc (k, ZELT::atoi (s));
		}
	}
	if (node.get_property (X_("Channel"), s)) {
		const int c = ZELT::atoi (s);
		// A channel out of range is ignored, unlike the settings below, which are pulled to the
		// nearest limit.
		if (c >= 1 && c <= 16) {
			_channel.set_active (s);
		}
	}
	/* stored values are kept in the ranges the keyboard can play */
	auto clamped = [] (std::string const& v, int lo, int hi) { return std::to_string (std::max (lo, std::min (hi, ZELT::atoi (v)))); };
	// A stored "20" becomes "12", and "-30" becomes "-12".
	if (node.get_property (X_("Transpose"), s)) {
		_transpose.set_active (clamped (s, -12, 12));
	}
	if (node.get_property (X_("KeyVelocity"), s)) {
		_velocity.set_active (clamped (s, 1, 127));
	}
	if (node.get_property (X_("Octave"), s)) {
		_octave.set_active (clamped (s, -1, 7));
	}
	if (node.get_property (X_("Range"), s)) {
		_range.set_active (clamped (s, 2, 11));
	}
	// The menus were set without going through choose, so the piano is updated explicitly, whether
	// or not a property was found.
	update_velocity_settings ();
	update_octave_range ();
	update_octave_key ();
}

bool
VirtualKeyboardWindow::on_key_press_event (GdkEventKey* ev)
{
	const guint mods = GDK_SHIFT_MASK | GDK_LOCK_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK;
	// A key without Shift, Caps Lock, Control or Mod1 is offered to the focused widget first,
	// which lets the piano play it. If it is not taken there, or a modifier is held, it goes on to
	// the shortcut handling.
	if (!(ev->state & mods) && gtk_window_propagate_key_event (gobj (), ev)) {
		return true;
	}
	_piano.grab_focus ();
	return VELMOR_UI_UTILS::relay_key_press (ev, this);
}

bool
VirtualKeyboardWindow::on_key_release_event (GdkEventKey* ev)
{
	const guint mods = GDK_SHIFT_MASK | GDK_LOCK_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK;
	// Releases follow the same test as presses, but what is left over goes to the base window
	// instead of the shortcuts. The piano takes the focus before that, so the base handler runs
	// with it as the focused widget.
	if (!(ev->state & mods) && gtk_window_propagate_key_event (gobj (), ev)) {
		return true;
	}
	_piano.grab_focus ();
	return VelmorWindow::on_key_release_event (ev);
}

bool
VirtualKeyboardWindow::on_focus_in_event (GdkEventFocus* ev)
{
	// Whenever the window becomes active the piano takes the focus, so typed keys play without a
	// click on it first.
	_piano.grab_focus ();
	return VelmorWindow::on_focus_in_event (ev);
}

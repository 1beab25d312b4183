/*
 * Builds the window over a track's capture and playback channel filters and keeps it in step with
 * the track. The two halves share one set of methods, which take a playback flag and fetch a
 * Section of references to the matching widgets and track calls. A click passes through
 * channel_clicked, mode_toggled or change_mask to the track, and the track's signals lead back to
 * mode_changed and set_selected_channels, which update the buttons. mode_changed compares the
 * track's mode with the one last shown to decide whether the sixteen channel buttons must be made
 * anew.
 */
#include <cmath>
#include <cstdio>

#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "zelt/compose.h"
#include "zelt/event_loop.h"
#include "zelt/strutils.h"

#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/utils.h"

#include "velmor/mixer/track.h"

#include "text/i18n.h"
#include "editing/midi_tools/midi_channel_selector_window.h"

namespace {

// The strings are marked with N_ and translated with _() where they are used, since a constant
// table may be filled before any translation catalogue is loaded.
struct Texts {
	const char* header;
	const char* mode[3];
	const char* all_tip;
	const char* none_tip;
	const char* invert_tip;
	const char* toggle_tip;
	const char* force_tip;
};

const Texts capture_texts = {
	N_("Inbound"),
	{ N_("Record all channels"), N_("Record only selected channels"), N_("Force all channels to 1 channel") },
	N_("Click to enable recording all channels"),
	N_("Click to disable recording all channels"),
	N_("Click to invert currently selected recording channels"),
	N_("Click to toggle recording of channel %1"),
	N_("Click to force all recorded channels to %1"),
};

const Texts playback_texts = {
	N_("Playback"),
	{ N_("Playback all channels"), N_("Play only selected channels"), N_("Use a single fixed channel for all playback") },
	N_("Click to enable playback of all channels"),
	N_("Click to disable playback of all channels"),
	N_("Click to invert current selected playback channels"),
	N_("Click to toggle playback of channel %1"),
	N_("Click to force all MIDI channel messages to channel %1"),
};

} // namespace

/* one section's widgets and the track's filter behind them */
struct MidiChannelSelectorWindow::Section {
	Texts const& texts;
	// The references lead to the window's own members, so clearing or filling a vector through a
	// Section changes the window itself. A Section must not outlive the window.
	std::vector<Gtk::ToggleButton*>& channel_buttons;
	std::vector<Gtk::Button*>& mask_buttons;
	Gtk::HBox& button_row;
	Gtk::RadioButton** radio;
	int& shown_mode;
	VELMOR::MidiTrack& track;
	bool playback;

	VELMOR::ChannelMode mode () const { return playback ? track.playback_channel_mode () : track.capture_channel_mode (); }
	uint16_t mask () const { return playback ? track.playback_channel_mask () : track.capture_channel_mask (); }
	void set_mode (VELMOR::ChannelMode m, uint16_t mk) const
	{
		if (playback) {
			track.set_playback_channel_mode (m, mk);
		} else {
			track.set_capture_channel_mode (m, mk);
		}
	}
	void set_mask (uint16_t mk) const
	{
		if (playback) {
			track.set_playback_channel_mask (mk);
		} else {
			track.set_capture_channel_mask (mk);
		}
	}
};

MidiChannelSelectorWindow::Section
MidiChannelSelectorWindow::section (bool playback)
{
	if (playback) {
		return Section { playback_texts, _playback_channel_buttons, _playback_mask_buttons, _playback_button_row, _playback_radio, _shown_playback_mode, *_track, true };
	}
	return Section { capture_texts, _capture_channel_buttons, _capture_mask_buttons, _capture_button_row, _capture_radio, _shown_capture_mode, *_track, false };
}

MidiChannelSelectorWindow::MidiChannelSelectorWindow (std::shared_ptr<VELMOR::MidiTrack> track)
	: VelmorWindow (_("MIDI Channel Control"))
	, _track (track)
	, _capture_button_row (false, 0)
	, _playback_button_row (false, 0)
	, _shown_capture_mode (0)
	, _shown_playback_mode (0)
{
	// The radio buttons have to exist before build (), which packs them and connects their
	// signals. The index m doubles as the ChannelMode value.
	for (int m = 0; m < 3; ++m) {
		_playback_radio[m] = Gtk::manage (new Gtk::RadioButton (_playback_mode_group, _(playback_texts.mode[m])));
		_capture_radio[m] = Gtk::manage (new Gtk::RadioButton (_capture_mode_group, _(capture_texts.mode[m])));
	}
	build ();

	// The modes come first: mode_changed makes the channel buttons that set_selected_channels then
	// marks.
	playback_mode_changed ();
	capture_mode_changed ();
	set_selected_channels (true, _track->playback_channel_mask ());
	set_selected_channels (false, _track->capture_channel_mask ());

	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	_track->PlaybackChannelMaskChanged.connect (*this, ZELT::invalidator (*this), [this] () { playback_mask_changed (); }, loop);
	_track->PlaybackChannelModeChanged.connect (*this, ZELT::invalidator (*this), [this] () { playback_mode_changed (); }, loop);
	_track->CaptureChannelMaskChanged.connect (*this, ZELT::invalidator (*this), [this] () { capture_mask_changed (); }, loop);
	_track->CaptureChannelModeChanged.connect (*this, ZELT::invalidator (*this), [this] () { capture_mode_changed (); }, loop);
}

MidiChannelSelectorWindow::~MidiChannelSelectorWindow ()
{
	// Dropped here, while the members that the handlers use still exist.
	drop_connections ();
}

void
MidiChannelSelectorWindow::build ()
{
	Gtk::VBox* vpacker = Gtk::manage (new Gtk::VBox);
	vpacker->set_spacing (6);
	vpacker->set_border_width (12);
	build_section (*vpacker, false);
	vpacker->pack_start (*Gtk::manage (new Gtk::HSeparator), false, false, 6);
	build_section (*vpacker, true);
	add (*vpacker);
}

void
MidiChannelSelectorWindow::build_section (Gtk::VBox& vpacker, bool playback)
{
	Section s = section (playback);
	Gtk::Label* header = Gtk::manage (new Gtk::Label);
	// The header is parsed as markup, so a translation holding & or < has to be escaped first.
	header->set_markup (ZELT::string_compose ("<span size=\"large\" weight=\"bold\">%1</span>", Glib::Markup::escape_text (_(s.texts.header))));
	vpacker.pack_start (*header, true, true);
	for (int m = 0; m < 3; ++m) {
		vpacker.pack_start (*s.radio[m], true, true);
		// Switching modes toggles two buttons, the one going off and the one coming on;
		// mode_toggled runs for both and acts on the active one.
		s.radio[m]->signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, &MidiChannelSelectorWindow::mode_toggled), playback, (VELMOR::ChannelMode) m));
	}
	vpacker.pack_start (s.button_row, true, true);

	Gtk::HBox* bbox = Gtk::manage (new Gtk::HBox);
	bbox->set_spacing (6);
	const char* labels[3] = { N_("All"), N_("None"), N_("Invert") };
	const char* tips[3] = { s.texts.all_tip, s.texts.none_tip, s.texts.invert_tip };
	for (int i = 0; i < 3; ++i) {
		Gtk::Button* b = Gtk::manage (new Gtk::Button (_(labels[i])));
		Zedor2ezu::UI::set_tip (*b, _(tips[i]));
		bbox->pack_start (*b);
		s.mask_buttons.push_back (b);
		// The index reaches change_mask as its second argument: 0 fills the mask, 1 empties it, 2
		// inverts it.
		b->signal_clicked ().connect (sigc::bind (sigc::mem_fun (*this, &MidiChannelSelectorWindow::change_mask), playback, i));
	}
	vpacker.pack_start (*bbox, true, true);
}

void
MidiChannelSelectorWindow::playback_mode_changed ()
{
	mode_changed (true);
}

void
MidiChannelSelectorWindow::capture_mode_changed ()
{
	mode_changed (false);
}

void
MidiChannelSelectorWindow::playback_mask_changed ()
{
	set_selected_channels (true, _track->playback_channel_mask ());
}

void
MidiChannelSelectorWindow::capture_mask_changed ()
{
	set_selected_channels (false, _track->capture_channel_mask ());
}

void
MidiChannelSelectorWindow::mode_changed (bool playback)
{
	Section s = section (playback);
	const VELMOR::ChannelMode m = s.mode ();
	const uint16_t mask = s.mask ();
	int forced = 0;

	switch (m) {
	case VELMOR::AllChannels:
		// Force mode has radio buttons in the row and the other two modes have plain toggles, so
		// coming from force mode the row must be replaced. Emptying the vector requests that; the
		// rebuild follows after the switch.
		if (s.shown_mode == VELMOR::ForceChannel) {
			s.channel_buttons.clear ();
		}
		for (Gtk::Button* b : s.mask_buttons) {
			b->set_sensitive (false);
		}
		s.radio[0]->set_active (true);
		break;
	case VELMOR::FilterChannels:
		if (s.shown_mode == VELMOR::AllChannels) {
			for (Gtk::ToggleButton* b : s.channel_buttons) {
				b->set_sensitive (true);
			}
		} else if (s.shown_mode == VELMOR::ForceChannel) {
			s.channel_buttons.clear ();
		}
		for (Gtk::Button* b : s.mask_buttons) {
			b->set_sensitive (true);
		}
		s.radio[1]->set_active (true);
		break;
	case VELMOR::ForceChannel:
		if (s.shown_mode == VELMOR::AllChannels || s.shown_mode == VELMOR::FilterChannels) {
			s.channel_buttons.clear ();
			// The lowest set bit is the forced channel: mask 0x0014 gives ffs 3 and forced 2, the
			// button labelled 3.
			forced = ZELT::ffs (mask) - 1;
		}
		for (Gtk::Button* b : s.mask_buttons) {
			b->set_sensitive (false);
		}
		s.radio[2]->set_active (true);
		break;
	}

	if (s.channel_buttons.empty ()) {
		Zedor2ezu::container_clear (s.button_row, false);
		Gtk::RadioButtonGroup group;
		for (uint16_t i = 0; i < 16; ++i) {
			const std::string label = std::to_string (i + 1);
			Gtk::ToggleButton* b;
			if (m == VELMOR::ForceChannel) {
				Gtk::RadioButton* rb = Gtk::manage (new Gtk::RadioButton (group, label));
				rb->set_mode (false); /* drawn without its indicator, as a push button */
				// Set before this button's toggled signal is connected, so that its first
				// activation does not run channel_clicked.
				rb->set_active (i == forced);
				Zedor2ezu::UI::set_tip (*rb, ZELT::string_compose (_(s.texts.force_tip), i + 1));
				b = rb;
			} else {
				b = Gtk::manage (new Gtk::ToggleButton (label));
				Zedor2ezu::UI::set_tip (*b, ZELT::string_compose (_(s.texts.toggle_tip), i + 1));
			}
			s.channel_buttons.push_back (b);
			b->set_name ("MidiChannelSelectorButton");
			s.button_row.pack_start (*b, true, true); /* channel 1 at the left */
			b->signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, &MidiChannelSelectorWindow::channel_clicked), playback, i));
			// The row can be refilled while the window is already on screen, so each new button is
			// shown on its own.
			b->show ();
			if (m == VELMOR::AllChannels) {
				b->set_sensitive (false);
			}
		}
	}
	// Coming from filter mode the toggles are kept, not rebuilt, and still have to be greyed out
	// here.
	if (m == VELMOR::AllChannels) {
		for (Gtk::ToggleButton* b : s.channel_buttons) {
			b->set_sensitive (false);
		}
	}
	// The mask is read again because activating a radio button above can run mode_toggled, which
	// writes to the track.
	set_selected_channels (playback, s.mask ());
	// Recorded last, since the tests above need the mode that the present buttons were made for.
	s.shown_mode = m;
}

void
MidiChannelSelectorWindow::set_selected_channels (bool playback, uint16_t mask)
{
	Section s = section (playback);
	switch (s.mode ()) {
	case VELMOR::FilterChannels:
		for (size_t i = 0; i < s.channel_buttons.size (); ++i) {
			// Mask 0x0005 lights buttons 0 and 2, labelled 1 and 3. A button that changes runs
			// channel_clicked, but the bit it sets or clears already has that value in the track's
			// mask, so the mask stays as it is.
			s.channel_buttons[i]->set_active ((mask & (1 << i)) != 0);
		}
		break;
	case VELMOR::ForceChannel: {
		const int lowest = ZELT::ffs (mask);
		for (size_t i = 0; i < s.channel_buttons.size (); ++i) {
			s.channel_buttons[i]->set_active ((int) i + 1 == lowest);
		}
		break;
	}
	default:
		break;
	}
}

void
MidiChannelSelectorWindow::channel_clicked (bool playback, uint16_t channel)
{
	Section s = section (playback);
	// mode_changed empties and refills the vector, so the index is checked against its present
	// size.
	if (channel >= s.channel_buttons.size ()) {
		return;
	}
	const bool active = s.channel_buttons[channel]->get_active ();
	const VELMOR::ChannelMode m = s.mode ();
	const uint16_t bit = (uint16_t) (1 << channel);
	// In force mode the mask is replaced by the single bit. The radio button that goes off at the
	// same time matches none of these branches and writes nothing.
	if (active && m == VELMOR::ForceChannel) {
		s.set_mask (bit);
	} else if (active && m == VELMOR::FilterChannels) {
		s.set_mask (s.mask () | bit);
	} else if (!active && m == VELMOR::FilterChannels) {
		// With mask 0x0003, switching off channel 1 gives bit 0x0002, its inverse 0xfffd and the
		// new mask 0x0001.
		s.set_mask (s.mask () & (uint16_t) ~bit);
	}
}

void
MidiChannelSelectorWindow::mode_toggled (bool playback, VELMOR::ChannelMode m)
{
	Section s = section (playback);
	if (m < 0 || m > 2 || !s.radio[m]->get_active ()) {
		return;
	}
	s.set_mode (m, s.mask ());
}

void
MidiChannelSelectorWindow::change_mask (bool playback, int how)
{
	Section s = section (playback);
	if (s.mode () != VELMOR::FilterChannels) {
		return;
	}
	switch (how) {
	case 0:
		s.set_mask (0xffff);
		break;
	case 1:
		s.set_mask (0);
		break;
	default:
		// The inversion is done in int, and the cast cuts it back to sixteen bits: 0x000f becomes
		// 0xfff0.
		s.set_mask ((uint16_t) ~s.mask ());
		break;
	}
}

void
MidiChannelSelectorWindow::color_buttons (std::vector<Gtk::ToggleButton*> const& buttons, uint32_t const* colors)
{
	for (size_t i = 0; i < buttons.size () && i < 16; ++i) {
		const uint32_t c = colors[i];
		// Red is in the top byte and the lowest byte, alpha, is ignored. 0xff8000ff gives
		// "#ff8000" for the active state and, at 0.4 of each part, "#663300" for the normal one.
		// Each buffer holds exactly the hash sign, six digits and the terminator.
		const int r = (c >> 24) & 0xff, g = (c >> 16) & 0xff, b = (c >> 8) & 0xff;
		char active[8], inactive[8];
		snprintf (active, sizeof (active), "#%02x%02x%02x", r, g, b);
		snprintf (inactive, sizeof (inactive), "#%02x%02x%02x", (int) std::lround (r * 0.4), (int) std::lround (g * 0.4), (int) std::lround (b * 0.4));
		buttons[i]->modify_bg (Gtk::STATE_NORMAL, Gdk::Color (inactive));
		buttons[i]->modify_bg (Gtk::STATE_ACTIVE, Gdk::Color (active));
	}
}

void
MidiChannelSelectorWindow::set_channel_colors (uint32_t const* colors)
{
	color_buttons (_playback_channel_buttons, colors);
	color_buttons (_capture_channel_buttons, colors);
}

void
MidiChannelSelectorWindow::set_default_channel_color ()
{
	for (std::vector<Gtk::ToggleButton*>* v : { &_playback_channel_buttons, &_capture_channel_buttons }) {
		for (Gtk::ToggleButton* b : *v) {
			b->unset_fg (Gtk::STATE_NORMAL);
			b->unset_bg (Gtk::STATE_NORMAL);
			b->unset_fg (Gtk::STATE_ACTIVE);
			b->unset_bg (Gtk::STATE_ACTIVE);
		}
	}
}

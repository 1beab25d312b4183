/*
 * Fills the driver, device, rate, buffer size and period lists from the backend, chooses an entry
 * in each, and reads the choices back. The combos' texts are the only store of what is chosen: the
 * getters parse them, and the list methods use them to ask the backend about the chosen devices.
 * So the devices must be listed before the rates, buffer sizes and periods that depend on them.
 * Saved states are written from the same getters by store(), and the attach methods lay out just
 * the rows that suit the backend.
 */
#include "dialogs/engine/engine_device_panel.h"

#include <algorithm>
#include <cstdio>

#include "zelt/compose.h"
#include "zelt/string_convert.h"

#include "zedor2ezu/utils.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "utils/utils.h"

using namespace VELMOR;
using ZELT::string_compose;
using std::string;
using std::vector;

#ifndef P_
// Lets the message catalogue pick the plural form for N by the language's own rule; defined here
// only when no header has done so.
#define P_(Singular, Plural, N) dngettext (GTK_VELMOR_TEXT_DOMAIN, Singular, Plural, N)
#endif

namespace {

// A combo without a model counts as empty.
int
n_entries (Gtk::ComboBoxText const& c)
{
	Glib::RefPtr<Gtk::TreeModel const> m = c.get_model ();
	return m ? (int) m->children ().size () : 0;
}

void
clear_combo (Gtk::ComboBoxText& c)
{
	Zedor2ezu::set_popdown_strings (c, vector<string> ());
}

// When there are no devices the combo is left as it was and false is returned; emptying it is a
// separate step, clear_devices().
bool
fill_device_combo (Gtk::ComboBoxText& combo, vector<AudioBackend::DeviceStatus> const& all, string const& current)
{
	vector<string> names;
	for (auto const& d : all) {
		names.push_back (d.name);
	}
	if (names.empty ()) {
		return false;
	}
	Zedor2ezu::set_popdown_strings (combo, names);
	combo.set_active_text (EngineDevicePanel::get_default_device (current, names));
	return true;
}

} // namespace

EngineDevicePanel::EngineDevicePanel ()
	: _lbl_driver (_("Driver:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _lbl_device (_("Device:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _lbl_input_device (_("Input Device:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _lbl_output_device (_("Output Device:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _lbl_sample_rate (_("Sample Rate:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _lbl_buffer_size (_("Buffer Size:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, _lbl_periods (_("Periods:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
{
	buffer_size_duration_label.set_alignment (0.0, 0.5);
}

string
EngineDevicePanel::bufsize_as_string (uint32_t sz)
{
	// buffer_size() and show_buffer_duration() read the number back from the start of this text,
	// so a translation has to keep %1 in front.
	return string_compose (P_("%1 sample", "%1 samples", sz), sz);
}

vector<float>
EngineDevicePanel::get_default_sample_rates ()
{
	return vector<float> { 8000.0f, 16000.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f, 384000.0f };
}

vector<uint32_t>
EngineDevicePanel::get_default_buffer_sizes ()
{
	return vector<uint32_t> { 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 };
}

// Tries the current device, then the standard default entry, then the first entry that is not the
// "none" device. With "none" and one real device listed and an unknown current one, the real
// device is returned; "none" comes out this way only if nothing else is listed. An empty list
// gives an empty string.
string
EngineDevicePanel::get_default_device (string const& current, vector<string> const& devices)
{
	if (std::find (devices.begin (), devices.end (), current) != devices.end ()) {
		return current;
	}
	string const def = AudioBackend::get_standard_device_name (DeviceDefault);
	if (std::find (devices.begin (), devices.end (), def) != devices.end ()) {
		return def;
	}
	string const none = AudioBackend::get_standard_device_name (DeviceNone);
	for (auto const& d : devices) {
		if (d != none) {
			return d;
		}
	}
	return devices.empty () ? string () : devices.front ();
}

/* ---------------------------------------------------------------- getters */

string
EngineDevicePanel::driver () const
{
	// attach_devices() packs this combo only for a backend that needs a driver, so an unpacked one
	// means there is no driver to report, whatever its list holds.
	if (driver_combo.get_parent ()) {
		return driver_combo.get_active_text ();
	}
	return string ();
}

float
EngineDevicePanel::rate () const
{
	float r = (float) ZELT::atof (sample_rate_combo.get_active_text ());
	// Numbers below 1000 are taken as kHz: 44.1 becomes 44100, while 48000 stays as it is. A 0
	// remains 0, which show_buffer_duration() tests for.
	if (r < 1000.0f) {
		r *= 1000.0f;
	}
	return r;
}

uint32_t
EngineDevicePanel::buffer_size () const
{
	string const txt = buffer_size_combo.get_active_text ();
	uint32_t samples;
	// Reading stops at the first character that is not a digit, so "256 samples" gives 256.
	if (sscanf (txt.c_str (), "%u", &samples) != 1) {
		/* no size chosen (an empty list): callers treat 0 as "nothing to apply" */
		return 0;
	}
	return samples;
}

uint32_t
EngineDevicePanel::nperiods () const
{
	string const txt = nperiods_combo.get_active_text ();
	// An empty text, as when no periods are listed, gives 0.
	return (uint32_t) ::atoi (txt.c_str ());
}

/* ------------------------------------------------------------------ lists */

bool
EngineDevicePanel::list_drivers (AudioBackend& b)
{
	vector<string> drivers = b.enumerate_drivers ();
	if (drivers.empty ()) {
		return false;
	}
	string current = b.driver_name ();
	// A driver the backend reports but does not list cannot be shown, so the first one listed
	// stands in for it.
	if (std::find (drivers.begin (), drivers.end (), current) == drivers.end ()) {
		current = drivers.front ();
	}
	Zedor2ezu::set_popdown_strings (driver_combo, drivers);
	driver_combo.set_active_text (current);
	return true;
}

bool
EngineDevicePanel::list_devices (AudioBackend& b)
{
	if (b.use_separate_input_and_output_devices ()) {
		// Both lists are filled before the results are combined; with the calls placed directly
		// around the || a filled input list would keep the output list from being filled.
		bool const in = fill_device_combo (input_device_combo, b.enumerate_input_devices (), b.input_device_name ());
		bool const out = fill_device_combo (output_device_combo, b.enumerate_output_devices (), b.output_device_name ());
		return in || out;
	}
	return fill_device_combo (device_combo, b.enumerate_devices (), b.device_name ());
}

void
EngineDevicePanel::clear_devices ()
{
	clear_combo (device_combo);
	clear_combo (input_device_combo);
	clear_combo (output_device_combo);
}

void
EngineDevicePanel::list_rates (AudioBackend& b, bool have_control, uint32_t desired_rate, Session* session)
{
	vector<float> sr;
	// Without control the device lists are not consulted and a fixed set of rates is offered.
	if (!have_control) {
		sr = get_default_sample_rates ();
	} else if (b.use_separate_input_and_output_devices ()) {
		sr = b.available_sample_rates2 (input_device_name (), output_device_name ());
	} else {
		sr = b.available_sample_rates (device_name ());
	}
	vector<string> s;
	string desired;
	for (float r : sr) {
		s.push_back (VELMOR_UI_UTILS::rate_as_string (r));
		// Comparing floats for equality works here because whole rates such as 44100 are held
		// exactly. A desired rate of 0 means none was asked for.
		if (desired_rate && r == (float) desired_rate) {
			desired = s.back ();
		}
	}
	Zedor2ezu::set_popdown_strings (sample_rate_combo, s);
	if (s.empty ()) {
		return;
	}
	/* a running engine's rate, else the session's, else the one asked for, else the backend's default */
	AudioEngine* engine = AudioEngine::instance ();
	if (engine && engine->running ()) {
		sample_rate_combo.set_active_text (VELMOR_UI_UTILS::rate_as_string (b.sample_rate ()));
		return;
	}
	string wanted;
	if (session) {
		wanted = VELMOR_UI_UTILS::rate_as_string ((float) session->nominal_sample_rate ());
	} else if (!desired.empty ()) {
		// Needs no search, since the text was taken from the list itself.
		sample_rate_combo.set_active_text (desired);
		return;
	} else {
		wanted = VELMOR_UI_UTILS::rate_as_string (b.default_sample_rate ());
	}
	// The session's or default rate may not be offered by this device: a session at 44100 on a
	// device with 48000 and 96000 gets the first entry, 48000.
	if (std::find (s.begin (), s.end (), wanted) != s.end ()) {
		sample_rate_combo.set_active_text (wanted);
	} else {
		sample_rate_combo.set_active_text (s.front ());
	}
}

void
EngineDevicePanel::list_buffer_sizes (AudioBackend& b, bool have_control)
{
	vector<uint32_t> bs;
	if (have_control) {
		if (b.use_separate_input_and_output_devices ()) {
			bs = b.available_buffer_sizes2 (input_device_name (), output_device_name ());
		} else {
			bs = b.available_buffer_sizes (device_name ());
		}
	} else if (b.can_change_buffer_size_when_running ()) {
		bs = get_default_buffer_sizes ();
	}

	// Must be read before the list is replaced below. A size already chosen in the combo goes
	// before the backend's, so the choice survives a change of device when the new one offers it
	// too.
	uint32_t previous_size = b.buffer_size ();
	if (!buffer_size_combo.get_active_text ().empty ()) {
		previous_size = buffer_size ();
	}

	vector<string> s;
	for (uint32_t n : bs) {
		s.push_back (bufsize_as_string (n));
	}
	Zedor2ezu::set_popdown_strings (buffer_size_combo, s);
	if (s.empty ()) {
		return;
	}
	if (std::find (bs.begin (), bs.end (), previous_size) != bs.end ()) {
		buffer_size_combo.set_active_text (bufsize_as_string (previous_size));
	} else {
		// The first entry is the fallback, replaced if the backend's size or, when that is 0, the
		// device's default is listed. With 256 chosen before, a new list of 64, 128 and 512 and a
		// backend at 128, the choice goes to 64 and then to 128.
		buffer_size_combo.set_active_text (s.front ());
		uint32_t current = b.buffer_size ();
		if (current == 0) {
			if (b.use_separate_input_and_output_devices ()) {
				// For a pair of devices the input's default counts first, and the output's only if
				// the input has none.
				current = b.default_buffer_size (input_device_name ());
				if (current == 0) {
					current = b.default_buffer_size (output_device_name ());
				}
			} else {
				current = b.default_buffer_size (device_name ());
			}
		}
		Zedor2ezu::set_active_text_if_present (buffer_size_combo, bufsize_as_string (current));
	}
	show_buffer_duration ();
}

void
EngineDevicePanel::list_nperiods (AudioBackend& b)
{
	vector<string> s;
	if (b.can_set_period_size ()) {
		// For a pair of devices the periods are those of the output device.
		string const dev = b.use_separate_input_and_output_devices () ? output_device_name () : device_name ();
		for (uint32_t n : b.available_period_sizes (driver (), dev)) {
			s.push_back (ZELT::uint32_to_string (n));
		}
	}
	Zedor2ezu::set_popdown_strings (nperiods_combo, s);
	if (!s.empty ()) {
		Zedor2ezu::set_active_text_if_present (nperiods_combo, ZELT::uint32_to_string (b.period_size ()));
	}
}

void
EngineDevicePanel::show_buffer_duration ()
{
	int const samples = ZELT::atoi (buffer_size_combo.get_active_text ());
	uint32_t const r = (uint32_t) rate ();
	// No usable rate, so no duration can be given; this also keeps the division below from
	// dividing by zero.
	if (r == 0) {
		buffer_size_duration_label.set_text ("");
		return;
	}
	// r * 0.001 is the number of samples per millisecond: 1024 samples at 48000 are 1024 / 48,
	// shown as 21.3 ms.
	float const ms = samples / (r * 0.001f);
	char buf[32];
	snprintf (buf, sizeof (buf), _("(%.1f ms)"), ms);
	buffer_size_duration_label.set_text (buf);
}

/* ----------------------------------------------------------- saved states */

void
EngineDevicePanel::show_rates_of (EngineState const& state, bool rate_too)
{
	if (rate_too) {
		sample_rate_combo.set_active_text (VELMOR_UI_UTILS::rate_as_string (state.sample_rate));
	}
	// The size and the periods change only if the lists offer the state's values, so the lists
	// have to be filled before this is called.
	Zedor2ezu::set_active_text_if_present (buffer_size_combo, bufsize_as_string (state.buffer_size));
	Zedor2ezu::set_active_text_if_present (nperiods_combo, ZELT::uint32_to_string (state.n_periods));
}

void
EngineDevicePanel::store (EngineState& state) const
{
	state.driver = driver ();
	state.device = device_name ();
	state.input_device = input_device_name ();
	state.output_device = output_device_name ();
	state.sample_rate = rate ();
	uint32_t const bs = buffer_size ();
	// With no size chosen, the state keeps the size it had instead of getting 0.
	if (bs) {
		state.buffer_size = bs;
	}
	state.n_periods = nperiods ();
}

/* ----------------------------------------------------------------- layout */

int
EngineDevicePanel::attach_devices (Gtk::Table& table, int row, AudioBackend& b)
{
	Gtk::AttachOptions xopt = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	if (b.requires_driver_selection ()) {
		table.attach (_lbl_driver, 0, 1, row, row + 1, xopt, Gtk::SHRINK);
		table.attach (driver_combo, 1, 2, row, row + 1, xopt, Gtk::SHRINK);
		row++;
	}
	if (b.use_separate_input_and_output_devices ()) {
		table.attach (_lbl_input_device, 0, 1, row, row + 1, xopt, Gtk::SHRINK);
		table.attach (input_device_combo, 1, 2, row, row + 1, xopt, Gtk::SHRINK);
		table.attach (_lbl_output_device, 0, 1, row + 1, row + 2, xopt, Gtk::SHRINK);
		table.attach (output_device_combo, 1, 2, row + 1, row + 2, xopt, Gtk::SHRINK);
		// The list not in use is left without a choice, because store() writes all three device
		// names whichever kind the backend has.
		device_combo.set_active_text ("");
		row += 2;
	} else {
		table.attach (_lbl_device, 0, 1, row, row + 1, xopt, Gtk::SHRINK);
		table.attach (device_combo, 1, 2, row, row + 1, xopt, Gtk::SHRINK);
		input_device_combo.set_active_text ("");
		output_device_combo.set_active_text ("");
		row += 1;
	}
	return row;
}

// Returns the last row used, unlike attach_devices(), which returns the next free one. Starting at
// row 4 the result is 5, or 6 with periods; this suits the inclusive `last` of
// EngineBackendPanel::attach_control_app().
int
EngineDevicePanel::attach_rates (Gtk::Table& table, int row, AudioBackend& b)
{
	Gtk::AttachOptions xopt = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	table.attach (_lbl_sample_rate, 0, 1, row, row + 1, xopt, Gtk::SHRINK);
	table.attach (sample_rate_combo, 1, 2, row, row + 1, xopt, Gtk::SHRINK);
	table.attach (_lbl_buffer_size, 0, 1, row + 1, row + 2, xopt, Gtk::SHRINK);
	table.attach (buffer_size_combo, 1, 2, row + 1, row + 2, xopt, Gtk::SHRINK);
	table.attach (buffer_size_duration_label, 2, 3, row + 1, row + 2, Gtk::SHRINK, Gtk::SHRINK);
	if (!b.can_set_period_size ()) {
		return row + 1;
	}
	table.attach (_lbl_periods, 0, 1, row + 2, row + 3, xopt, Gtk::SHRINK);
	table.attach (nperiods_combo, 1, 2, row + 2, row + 3, xopt, Gtk::SHRINK);
	return row + 2;
}

void
EngineDevicePanel::attach_running (Gtk::Table& table, AudioBackend& b)
{
	Gtk::AttachOptions xopt = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	// Row 1 holds the notice laid by EngineBackendPanel::attach_notice(). The buffer size moves up
	// to row 2 when the rate cannot be changed.
	int row = 2;
	if (b.can_change_sample_rate_when_running ()) {
		table.attach (_lbl_sample_rate, 0, 1, 2, 3, xopt, Gtk::SHRINK);
		table.attach (sample_rate_combo, 1, 2, 2, 3, xopt, Gtk::SHRINK);
		row = 3;
	}
	if (b.can_change_buffer_size_when_running ()) {
		table.attach (_lbl_buffer_size, 0, 1, row, row + 1, xopt, Gtk::SHRINK);
		table.attach (buffer_size_combo, 1, 2, row, row + 1, xopt, Gtk::SHRINK);
		table.attach (buffer_size_duration_label, 2, 3, row, row + 1, xopt, Gtk::SHRINK);
	}
}

/* ------------------------------------------------------------ sensitivity */

int
EngineDevicePanel::device_count (AudioBackend& b) const
{
	if (b.use_separate_input_and_output_devices ()) {
		// The two counts are added, so entries on one side are enough for the total to be above 0.
		return n_entries (input_device_combo) + n_entries (output_device_combo);
	}
	return n_entries (device_combo);
}

bool
EngineDevicePanel::lists_periods () const
{
	return n_entries (nperiods_combo) > 0;
}

// Brings the opposite list in line with the device just chosen; `other` must be the output list
// when the input was chosen, and the reverse. If the input becomes "A" while the output is "B",
// the output is set to "A" when it lists it, else to "none".
void
EngineDevicePanel::match_devices (Gtk::ComboBoxText& other, bool chosen_is_input)
{
	string const none = AudioBackend::get_standard_device_name (DeviceNone);
	string const in = input_device_name ();
	string const out = output_device_name ();
	string const chosen = chosen_is_input ? in : out;
	// Equal devices or a "none" on either side need no matching. The change made below always
	// leads to one of these cases, so a further call caused by it ends here and the two lists do
	// not keep changing each other.
	if (in == none || out == none || in == out) {
		return;
	}
	other.set_active_text (Zedor2ezu::contains_value (other, chosen) ? chosen : none);
}

EngineStates::State
EngineDevicePanel::matching_state (EngineStates const& states, string const& backend, AudioBackend* b, bool any_device) const
{
	// Without a backend it is unknown whether drivers or separate devices apply, so the search
	// uses the single device and no driver.
	if (!b) {
		return states.matching (backend, string (), device_name (), rate (), any_device);
	}
	// The combo is read directly here, so the result does not depend on its being packed, as
	// driver() does.
	string const drv = b->requires_driver_selection () ? string (driver_combo.get_active_text ()) : string ();
	if (b->use_separate_input_and_output_devices ()) {
		return states.matching (backend, drv, input_device_name (), output_device_name (), rate (), any_device);
	}
	return states.matching (backend, drv, device_name (), rate (), any_device);
}

void
EngineDevicePanel::update_sensitivity (AudioBackend& b, bool running, bool have_control, bool rate_choosable)
{
	int const devices = device_count (b);
	bool bs = false;
	if (n_entries (buffer_size_combo) > 0) {
		if (!running) {
			bs = devices > 0;
		} else {
			// While the engine runs, the backend must allow the change. A listed device is needed
			// as well, except without control, where no devices need to be listed.
			bs = b.can_change_buffer_size_when_running () && (devices > 0 || !have_control);
		}
	}
	buffer_size_combo.set_sensitive (bs);
	sample_rate_combo.set_sensitive (n_entries (sample_rate_combo) > 0 && !running && rate_choosable);
	nperiods_combo.set_sensitive (n_entries (nperiods_combo) > 0 && !running);

	// The devices are locked only while an engine under the dialog's control is running; the rate
	// and the periods above are locked while any engine runs.
	bool const dev = !(running && have_control);
	device_combo.set_sensitive (dev);
	input_device_combo.set_sensitive (dev);
	output_device_combo.set_sensitive (dev);
	driver_combo.set_sensitive (dev && b.requires_driver_selection () && n_entries (driver_combo) > 0);
}

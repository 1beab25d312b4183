/*
 * Builds the metronome's settings as a small table and keeps it in step with the configuration. A
 * sound's path can be typed or picked in the file browser, and both ways end in the same
 * configuration setter. The check box for the built-in sounds works through the paths: ticking it
 * empties both and greys the widgets that would set them. Changes reported by the configuration
 * come in through parameter_changed, which refreshes just the widget of the key named.
 */
#include <gtkmm/table.h>

#include "velmor/config/rc_configuration.h"

#include "text/i18n.h"

#include "import/sound_file_chooser.h"
#include "preferences/options/fader_option.h"
#include "preferences/rc/click_options.h"

ClickOptions::ClickOptions (VELMOR::RCConfiguration* c)
	: _rc_config (c)
	, _click_browse_button (_("Browse..."))
	, _click_emphasis_browse_button (_("Browse..."))
	, _use_emphasis_on_click_check_button (_("Emphasis on first beat"))
	, _use_default_click_check_button (_("Use built-in default sounds"))
{
	int row = 0;

	table.resize (6, 3);

	// The toggled handlers are connected before the boxes get their first state at the end of the
	// constructor, so that ticking a box there runs its handler as a click would.
	_use_emphasis_on_click_check_button.signal_toggled ().connect (sigc::mem_fun (*this, &ClickOptions::use_emphasis_on_click_toggled));
	table.attach (_use_emphasis_on_click_check_button, 1, 3, row, row + 1, Gtk::FILL);
	++row;

	_use_default_click_check_button.signal_toggled ().connect (sigc::mem_fun (*this, &ClickOptions::use_default_click_toggled));
	table.attach (_use_default_click_check_button, 1, 3, row, row + 1, Gtk::FILL);
	++row;

	Gtk::Label* l = Gtk::manage (new Gtk::Label (_("Audio file:")));
	l->set_alignment (0, 0.5);
	table.attach (*l, 1, 2, row, row + 1, Gtk::FILL);
	table.attach (_click_path_entry, 2, 3, row, row + 1, Gtk::EXPAND | Gtk::FILL);
	_click_browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &ClickOptions::click_browse_clicked));
	table.attach (_click_browse_button, 3, 4, row, row + 1, Gtk::FILL);
	++row;

	l = Gtk::manage (new Gtk::Label (_("Emphasis audio file:")));
	l->set_alignment (0, 0.5);
	table.attach (*l, 1, 2, row, row + 1, Gtk::FILL);
	table.attach (_click_emphasis_path_entry, 2, 3, row, row + 1, Gtk::EXPAND | Gtk::FILL);
	_click_emphasis_browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &ClickOptions::click_emphasis_browse_clicked));
	table.attach (_click_emphasis_browse_button, 3, 4, row, row + 1, Gtk::FILL);
	++row;

	// The fader adds its widgets to this page but stays owned here; the destructor deletes it.
	_click_fader = new FaderOption ("click-gain", _("Gain level"),
	                                [c] () { return c->get_click_gain (); },
	                                [c] (float v) { return c->set_click_gain (v); });
	_click_fader->add_to_page (this);
	_click_fader->set_state_from_config ();

	// An entry emits activate when Enter is pressed, so a path being typed isn't stored letter by
	// letter, and text left without Enter isn't stored at all.
	_click_path_entry.signal_activate ().connect (sigc::mem_fun (*this, &ClickOptions::click_changed));
	_click_emphasis_path_entry.signal_activate ().connect (sigc::mem_fun (*this, &ClickOptions::click_emphasis_changed));

	// Two empty paths mean the built-in sounds. Ticking the box then runs
	// use_default_click_toggled, which greys the entries and browse buttons; the paths it clears
	// are empty already.
	if (_rc_config->get_click_sound ().empty () && _rc_config->get_click_emphasis_sound ().empty ()) {
		_use_default_click_check_button.set_active (true);
		_use_emphasis_on_click_check_button.set_active (_rc_config->get_use_click_emphasis ());
	} else {
		_use_default_click_check_button.set_active (false);
		_use_emphasis_on_click_check_button.set_active (false);
	}
}

ClickOptions::~ClickOptions ()
{
	delete _click_fader;
}

void
ClickOptions::parameter_changed (std::string const& p)
{
	if (p == "click-sound") {
		// set_text doesn't emit activate, so showing a stored path doesn't write it back.
		_click_path_entry.set_text (_rc_config->get_click_sound ());
	} else if (p == "click-emphasis-sound") {
		_click_emphasis_path_entry.set_text (_rc_config->get_click_emphasis_sound ());
	} else if (p == "use-click-emphasis") {
		bool const x = _rc_config->get_use_click_emphasis ();
		// toggled is emitted only if the state differs, and its handler then stores the value just
		// read.
		_use_emphasis_on_click_check_button.set_active (x);
	} else if (p == "click-gain") {
		_click_fader->set_state_from_config ();
	}
}

void
ClickOptions::set_state_from_config ()
{
	parameter_changed ("click-sound");
	parameter_changed ("click-emphasis-sound");
	parameter_changed ("use-click-emphasis");
	parameter_changed ("click-gain");
}

std::string
ClickOptions::choose (std::string const& title)
{
	/* the sound-file browser, with its preview, picking one file */
	SoundFileChooser sfc (title, nullptr);
	sfc.show_all ();
	sfc.present ();
	// run blocks in its own main loop until the dialog is answered. Cancelling or closing it gives
	// an empty path, which set_click_file and set_click_emphasis_file ignore.
	if (sfc.run () != Gtk::RESPONSE_OK) {
		return std::string ();
	}
	/* empty unless an existing regular file is chosen */
	return sfc.get_filename ();
}

void
ClickOptions::click_browse_clicked ()
{
	set_click_file (choose (_("Choose Click")));
}

void
ClickOptions::click_emphasis_browse_clicked ()
{
	set_click_emphasis_file (choose (_("Choose Click Emphasis")));
}

void
ClickOptions::set_click_file (std::string const& path)
{
	if (path.empty ()) {
		return;
	}
	_click_path_entry.set_text (path);
	// Setting the entry's text doesn't run click_changed, so the path is stored here as well.
	_rc_config->set_click_sound (path);
}

void
ClickOptions::set_click_emphasis_file (std::string const& path)
{
	if (path.empty ()) {
		return;
	}
	_click_emphasis_path_entry.set_text (path);
	_rc_config->set_click_emphasis_sound (path);
}

void
ClickOptions::click_changed ()
{
	_rc_config->set_click_sound (_click_path_entry.get_text ());
}

void
ClickOptions::click_emphasis_changed ()
{
	_rc_config->set_click_emphasis_sound (_click_emphasis_path_entry.get_text ());
}

void
ClickOptions::use_default_click_toggled ()
{
	bool const def = _use_default_click_check_button.get_active ();
	// Only ticking touches the stored paths. Unticking just makes the entries and buttons usable
	// again, and the paths stay empty until a file is typed or chosen.
	if (def) {
		_rc_config->set_click_sound ("");
		_rc_config->set_click_emphasis_sound ("");
	}
	_click_path_entry.set_sensitive (!def);
	_click_emphasis_path_entry.set_sensitive (!def);
	_click_browse_button.set_sensitive (!def);
	_click_emphasis_browse_button.set_sensitive (!def);
}

void
ClickOptions::use_emphasis_on_click_toggled ()
{
	_rc_config->set_use_click_emphasis (_use_emphasis_on_click_check_button.get_active ());
}

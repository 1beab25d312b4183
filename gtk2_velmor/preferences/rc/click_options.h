#pragma once

/* The metronome: its two sounds (or the built-in ones), the emphasis on the
 * first beat, and its gain. */

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "preferences/options/option_editor_mini_page.h"

namespace VELMOR {
class RCConfiguration;
}

class FaderOption;

// A row of the preferences' metronome page; GUI thread only.
class ClickOptions : public OptionEditorMiniPage
{
public:
	// the engine's configuration, not owned
	ClickOptions (VELMOR::RCConfiguration*);
	~ClickOptions () override;

	// the click sounds, emphasis and gain follow the configuration
	void parameter_changed (std::string const&) override;
	// (every click option read as parameter_changed would)
	void set_state_from_config () override;

	Gtk::Entry& click_path_entry () { return _click_path_entry; }
	Gtk::Entry& click_emphasis_path_entry () { return _click_emphasis_path_entry; }
	Gtk::CheckButton& use_default_click () { return _use_default_click_check_button; }
	Gtk::CheckButton& use_emphasis () { return _use_emphasis_on_click_check_button; }
	Gtk::Button& click_browse_button () { return _click_browse_button; }
	Gtk::Button& click_emphasis_browse_button () { return _click_emphasis_browse_button; }

	/* what a file chooser answered: an empty answer (a folder, a file that
	 * is not there) changes nothing */
	void set_click_file (std::string const&);
	void set_click_emphasis_file (std::string const&);

private:
	// the sound-file browser (modal, with preview) for each sound
	void click_browse_clicked ();
	void click_emphasis_browse_clicked ();
	// the entries' paths into the configuration as typed
	void click_changed ();
	void click_emphasis_changed ();
	// the built-in sounds: the stored paths cleared, the entries insensitive
	void use_default_click_toggled ();
	void use_emphasis_on_click_toggled ();
	/* the sound-file chooser's answer: empty unless a file was chosen */
	std::string choose (std::string const& title);

	// not owned
	VELMOR::RCConfiguration* _rc_config;
	Gtk::Button _click_browse_button;
	Gtk::Button _click_emphasis_browse_button;
	Gtk::Entry _click_path_entry;
	Gtk::Entry _click_emphasis_path_entry;
	Gtk::CheckButton _use_emphasis_on_click_check_button;
	Gtk::CheckButton _use_default_click_check_button;
	// the click gain (owned)
	FaderOption* _click_fader;
};

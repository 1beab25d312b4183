#pragma once

/* A timecode offset edited on a clock; the option holds its timecode text. */

#include <functional>

#include <gtkmm/label.h>

#include "shared_widgets/audio_clock.h"

#include "preferences/options/option_editor_component.h"

namespace VELMOR {
class Session;
}

// The session properties' timecode offsets (slave and generator offsets);
// owned by the editor it is added to, GUI thread. The session must be set
// before the clock shows anything.
class ClockOption : public Option
{
public:
	ClockOption (std::string const& id, std::string const& name, std::function<std::string ()> get, std::function<bool (std::string)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	AudioClock& tip_widget () override { return _clock; }
	AudioClock& clock () { return _clock; }

	// the clock needs the session's frame rate; without one nothing shows or is saved
	void set_session (VELMOR::Session*);

private:
	// the clock's time into the option as timecode text (an unreadable stored
	// text leaves the clock as it is)
	void save_clock_time ();

	// the option's accessors; either may be empty (then nothing is read, or
	// nothing is written)
	std::function<std::string ()> _get;
	std::function<bool (std::string)> _set;
	Gtk::Label _label;
	// the offset's clock; each change of its value is saved
	AudioClock _clock;
	// not owned; null until set_session
	VELMOR::Session* _session = nullptr;
};

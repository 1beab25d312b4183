#pragma once

/* A timecode offset edited on a clock; the option holds its timecode text. */

#include <functional>

#include <gtkmm/label.h>

#include "transport/audio_clock.h"

#include "preferences/options/option_editor_component.h"

namespace VELMOR {
class Session;
}

class ClockOption : public Option
{
public:
	ClockOption (std::string const& id, std::string const& name, std::function<std::string ()> get, std::function<bool (std::string)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	AudioClock& tip_widget () override { return _clock; }
	AudioClock& clock () { return _clock; }

	void set_session (VELMOR::Session*);

private:
	void save_clock_time ();

	std::function<std::string ()> _get;
	std::function<bool (std::string)> _set;
	Gtk::Label _label;
	AudioClock _clock;
	VELMOR::Session* _session = nullptr;
};

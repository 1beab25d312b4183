#pragma once

/* The main window's clocks: a position shown in one of five display modes.
 * A plain text clock that the transport bar's full clock replaces. */

#include <string>
#include <vector>

#include <gtkmm/label.h>

#include "temporal/timeline.h"

#include "velmor/session/session_handle.h"

class ShellClock : public Gtk::Label, public VELMOR::SessionHandlePtr
{
public:
	/* The display modes, by the values saved GUI state uses. */
	enum Mode {
		Timecode = 0,
		BBT = 1,
		MinSec = 2,
		Seconds = 3,
		Samples = 4
	};

	ShellClock (std::string const& clock_name, std::string const& widget_name);
	~ShellClock () override;

	/* Every clock, in creation order. */
	static std::vector<ShellClock*> clocks;

	std::string const& name_of_clock () const { return _name; }

	virtual void set (Temporal::timepos_t const& when, bool force = false, bool round_to_beat = false);
	virtual void set_mode (Mode);
	Mode mode () const { return _mode; }

	void set_off (bool yn);
	bool off () const { return _off; }
	void set_active (bool yn);

	void set_session (VELMOR::Session*) override;

	/* The last position shown, in samples. */
	VELMOR::samplepos_t last_sample () const { return _last; }

	/* The text a position has in a mode at a sample rate (timecode at the
	 * given frame rate; bars and beats at 120 bpm in 4/4 when there is no
	 * session). Exposed for tests. */
	static std::string format (Mode, VELMOR::samplepos_t pos, double sample_rate, double timecode_fps);

private:
	std::string _name;
	Mode _mode;
	bool _off;
	VELMOR::samplepos_t _last;
	bool _shown_once;

	void redisplay ();
};

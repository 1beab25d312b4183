#pragma once

/* The primary and secondary clocks of the program and their mirrors in the
 * transport bars: a clock whose entered value locates the session, and which
 * can show the distance to the clock-origin marker (or the edit point)
 * instead of the position. */

#include <set>

#include "velmor/util/types.h"

#include "shared_widgets/audio_clock.h"

// The program's primary and secondary clocks, made and owned by the main
// window for the life of the program; GUI thread only.
class MainClock : public AudioClock
{
public:
	enum ClockDisposition {
		PrimaryClock = 0,
		SecondaryClock = 1
	};

	// An editable clock that follows the playhead, with info buttons; it takes
	// its delta mode from the GUI option of its disposition
	// ("primary-clock-delta-mode" or "secondary-clock-delta-mode") and is shown
	// at once, so it keeps its value while no window shows it.
	MainClock (std::string const& clock_name, std::string const& widget_name, ClockDisposition);
	~MainClock () override;

	// The info buttons then run the editor's "edit-current-tempo" and
	// "edit-current-meter".
	void set_session (VELMOR::Session*) override;
	// Shows the position, or in a delta mode its distance to the edit point
	// (the playhead without an editor) or to the clock-origin marker; without
	// an engine session the delta mode is dropped. ValueDisplayed follows.
	void set (Temporal::timepos_t const&, bool force = false, bool round = false) override;
	// The clock's menu, plus the delta modes and the tempo and time signature
	// entries at the clock's position.
	void build_ops_menu () override;
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

	// A clock in a delta mode cannot be edited and draws a delta sign.
	// `change_display_delta_mode` only asks for the change (DeltaModeRequested).
	void set_display_delta_mode (VELMOR::ClockDeltaMode);
	void change_display_delta_mode (VELMOR::ClockDeltaMode);
	// The editor's dialog of the tempo, or the time signature, in effect at
	// this clock's position; nothing without a session in the editor.
	void edit_current_tempo ();
	void edit_current_meter ();
	VELMOR::ClockDeltaMode delta_mode () const { return _delta_mode; }
	ClockDisposition disposition () const { return _disposition; }

	sigc::signal<bool, VELMOR::ClockDeltaMode> DeltaModeRequested;
	sigc::signal<void> ValueDisplayed;

protected:
	void on_size_request (Gtk::Requisition*) override;
	// A value entered by the user locates the session there.
	void clock_value_changed ();
	void parameter_changed (std::string);

	ClockDisposition _disposition;
	// set while the menu is built
	bool _suspend_delta_mode_signal;
	std::string _widget_name;
	VELMOR::ClockDeltaMode _delta_mode;
	Glib::RefPtr<Pango::Layout> _delta_layout;
	int _delta_width;
	int _delta_height;
	sigc::connection _config_connection;
};

/* A main clock in a transport bar: it follows the program's main clock of its
 * disposition (mode, delta mode, value) and hands mode changes back to it. */
class TransportClock : public MainClock
{
public:
	// Takes the main clock's mode and delta mode and shows what it shows; a
	// delta mode chosen here goes to the GUI option.
	TransportClock (std::string const& clock_name, std::string const& widget_name, ClockDisposition);

	// A mode chosen here is set on the main clock, which this clock follows
	// while it has a session; without one it keeps the mode it shows.
	void set_mode (Mode) override;
	// with a session it takes the main clock's modes again
	void set_session (VELMOR::Session*) override;

private:
	void clock_mode_changed ();
	void clock_time_changed ();
	// the program's primary or secondary clock; null before the GUI exists
	MainClock* mirrored () const;
};

/* Clocks kept in one display mode: when one member changes mode, all follow. */
class ClockGroup : public sigc::trackable
{
public:
	// Starts in Samples mode.
	ClockGroup ();
	void add (AudioClock&);
	// A removed clock no longer drives the group.
	void remove (AudioClock&);
	// Puts every member into the mode.
	void set_clock_mode (AudioClock::Mode);
	AudioClock::Mode clock_mode () const { return _clock_mode; }

private:
	void one_clock_changed (AudioClock*);
	std::set<AudioClock*> _clocks;
	std::map<AudioClock*, sigc::connection> _connections;
	bool _ignore_changes;
	AudioClock::Mode _clock_mode;
};

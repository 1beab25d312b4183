#pragma once

/* The primary and secondary clocks of the program and their mirrors in the
 * transport bars: a clock whose entered value locates the session, and which
 * can show the distance to the clock-origin marker (or the edit point)
 * instead of the position. */

#include <set>

#include "velmor/util/types.h"

#include "transport/audio_clock.h"

class MainClock : public AudioClock
{
public:
	enum ClockDisposition {
		PrimaryClock = 0,
		SecondaryClock = 1
	};

	MainClock (std::string const& clock_name, std::string const& widget_name, ClockDisposition);
	~MainClock () override;

	void set_session (VELMOR::Session*) override;
	void set (Temporal::timepos_t const&, bool force = false, bool round = false) override;
	void build_ops_menu () override;
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

	void set_display_delta_mode (VELMOR::ClockDeltaMode);
	void change_display_delta_mode (VELMOR::ClockDeltaMode);
	VELMOR::ClockDeltaMode delta_mode () const { return _delta_mode; }
	ClockDisposition disposition () const { return _disposition; }

	sigc::signal<bool, VELMOR::ClockDeltaMode> DeltaModeRequested;
	sigc::signal<void> ValueDisplayed;

protected:
	void on_size_request (Gtk::Requisition*) override;
	void clock_value_changed ();
	void parameter_changed (std::string);

	ClockDisposition _disposition;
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
	TransportClock (std::string const& clock_name, std::string const& widget_name, ClockDisposition);

	void set_mode (Mode) override;

private:
	void clock_mode_changed ();
	void clock_time_changed ();
	MainClock* mirrored () const;
};

/* Clocks kept in one display mode: when one member changes mode, all follow. */
class ClockGroup : public sigc::trackable
{
public:
	ClockGroup ();
	void add (AudioClock&);
	void remove (AudioClock&);
	void set_clock_mode (AudioClock::Mode);
	AudioClock::Mode clock_mode () const { return _clock_mode; }

private:
	void one_clock_changed (AudioClock*);
	std::set<AudioClock*> _clocks;
	std::map<AudioClock*, sigc::connection> _connections;
	bool _ignore_changes;
	AudioClock::Mode _clock_mode;
};

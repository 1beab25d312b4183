#pragma once

/* One input port row of the recording page: a physical input (or an input
 * of an I/O plug-in) with its live view (level meter and scope for audio,
 * channel activity and the latest messages for MIDI), a button that counts
 * the tracks it feeds and shows only them when pressed, a "PFL" listen
 * button (audio), a "+" for a new track fed by it, and its name (a click
 * sets a custom name). The frame's edge is red while a track it feeds is
 * armed. A momentary listen held when the row goes is released with it. */

#include <list>
#include <memory>
#include <string>

#include <gtkmm/alignment.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/sizegroup.h>

#include "velmor/process/data_type.h"
#include "velmor/util/circular_buffer.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"

#include "pages/recorder_ui.h"
#include "strips/meters/input_port_monitor.h"

namespace VELMOR {
class Route;
class SoloMuteRelease;
}

// Made by RecorderUI for each input (physical or an I/O plug-in's) and kept in
// its map by port name. GUI thread; the meter data it shows is read from the
// engine's port monitors by the page's 40 ms refresh.
class RecorderUI::InputPort : public Gtk::EventBox
{
public:
	InputPort (std::string const& port, VELMOR::DataType, RecorderUI*, bool vertical, bool ioplug);
	~InputPort () override;

	std::string const& name () const { return _port_name; }
	VELMOR::DataType data_type () const { return _dt; }
	bool ioplug () const { return _ioplug; }

	// the frame's title
	void set_frame_label (std::string const&);
	std::string const& frame_label () const { return _frame.get_label (); }
	// The name button: the port's custom (pretty) name, else its own name.
	void setup_name ();
	// The tracks the port feeds (their number on the spill button, which is off
	// for none); the armed state follows.
	void set_connections (std::list<std::weak_ptr<VELMOR::Route>> const&);
	size_t n_connections () const { return _connected_routes.size (); }
	// The frame's edge is red while any fed track is record-armed.
	void update_rec_stat ();
	bool rec_armed () const { return _rec_armed; }
	// the listen button shows the monitor's state (audio rows only)
	void update_monitorstate (bool);
	// Listening is allowed for audio rows of physical ports only; turning it off
	// also turns a lit button off.
	void allow_monitoring (bool);
	// Sets the spill button: it stays pressed only when asked for, already
	// pressed and the port feeds tracks. Returns the resulting state.
	bool spill (bool);
	bool spilled () const;
	/* forgets a pending momentary listen, resets the view */
	void clear ();

	// level and peak in dB (audio meter)
	void update (float level, float peak);
	// MIDI channel activity, one value per cell of the engine's MIDI meter
	void update (float const* midi_levels);
	// the scope's samples, and the latest MIDI messages
	void update (VELMOR::CircularSampleBuffer&);
	void update (VELMOR::CircularEventBuffer&);

	VelmorWidgets::VelmorButton& spill_button () { return _spill_button; }
	VelmorWidgets::VelmorButton& monitor_button () { return _monitor_button; }
	VelmorWidgets::VelmorButton& name_button () { return _name_button; }
	VelmorWidgets::VelmorButton& add_button () { return _add_button; }
	InputPortMonitor& monitor () { return _monitor; }
	bool momentary_pending () const { return _solo_release != nullptr; }

	// The listen button: adds or removes the port from the monitor's ports
	// (with primary and tertiary: all physical audio inputs, or none). A
	// momentary press is undone on release.
	bool monitor_press (GdkEventButton*);
	bool monitor_release (GdkEventButton*);
	// Asks for a custom name; Remove restores the port's own name. Not for I/O
	// plug-in ports.
	void rename_port ();

private:
	/* hands a pending momentary listen back to the engine */
	void release_momentary ();

	VELMOR::DataType _dt;
	InputPortMonitor _monitor;
	Gtk::Alignment _alignment;
	VelmorWidgets::Frame _frame;
	VelmorWidgets::VelmorButton _spill_button;
	VelmorWidgets::VelmorButton _monitor_button;
	VelmorWidgets::VelmorButton _name_button;
	VelmorWidgets::VelmorButton _add_button;
	std::string _port_name;
	bool _ioplug;
	bool _rec_armed;
	std::list<std::weak_ptr<VELMOR::Route>> _connected_routes;
	// the state to restore after a momentary listen, until release
	VELMOR::SoloMuteRelease* _solo_release;
	RecorderUI* _parent;

	static Glib::RefPtr<Gtk::SizeGroup> _name_size_group;
	static Glib::RefPtr<Gtk::SizeGroup> _ctrl_size_group;
	static Glib::RefPtr<Gtk::SizeGroup> _monitor_size_group;
	static bool _size_groups_initialized;
};

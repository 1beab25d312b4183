#pragma once

/* The editor's window of the piano roll: the piano roll with transport
 * controls on the MIDI regions selected in the editor, named after the
 * program and the edited region. Closing it only hides it; its keys go to
 * the piano roll first, then to the program's key bindings. GUI thread
 * only. */

#include <memory>
#include <string>

#include <gtkmm/box.h>

#include "windows/velmor_window.h"

namespace VELMOR {
class MidiRegion;
class MidiTrack;
class Session;
}

class Pianoroll;

// Made by the editing context's "Pianoroll" command on first use and deleted
// with that context; the window owns its piano roll.
class PianorollWindow : public VelmorWindow
{
public:
	PianorollWindow (std::string const& name, VELMOR::Session&);
	~PianorollWindow () override;

	void set_show_source (bool);
	void add_region (std::shared_ptr<VELMOR::MidiTrack>, std::shared_ptr<VELMOR::MidiRegion>);
	/* the region edited (added first when it is not shown); none empties
	 * the piano roll */
	void set_region (std::shared_ptr<VELMOR::MidiTrack>, std::shared_ptr<VELMOR::MidiRegion>);
	/* the region shown alone and edited, the others shown until now gone */
	void replace_region (std::shared_ptr<VELMOR::MidiTrack>, std::shared_ptr<VELMOR::MidiRegion>);
	void remove_regions ();

	Pianoroll& pianoroll () const { return *_pianoroll; }

	bool on_key_press_event (GdkEventKey*) override;
	bool on_delete_event (GdkEventAny*) override;

private:
	Gtk::HBox _box;
	std::unique_ptr<Pianoroll> _pianoroll;
};

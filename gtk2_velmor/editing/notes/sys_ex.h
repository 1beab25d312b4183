#pragma once

/* The flag of one system-exclusive event of a note view, labelled with the
 * message's bytes. */

#include <memory>
#include <string>

#include <gdk/gdk.h>

#include "noktal/event.h"
#include "temporal/beats.h"

namespace VelmorCanvas {
class Flag;
class Item;
}

class MidiView;

// Made by its MidiView for each system-exclusive event it shows (kept in its
// sys_exes map); it owns its flag, which carries it as "sysex". GUI thread
// only.
class SysEx
{
public:
	typedef std::shared_ptr<Noktal::Event<Temporal::Beats>> SysExPtr;

	// `text`: the label; height, x and y of the flag in the view's note group
	// (pixels)
	SysEx (MidiView&, VelmorCanvas::Item* parent, std::string const& text, double height, double x, double y, SysExPtr const&);
	~SysEx ();

	/* the bytes in lower-case hexadecimal without leading zeros, one
	 * space between */
	static std::string text_of (uint8_t const* buf, uint32_t size);

	SysExPtr const& sysex () const { return _sysex; }
	VelmorCanvas::Flag* flag () const { return _flag; }
	// the label shown
	std::string text () const;
	void show ();
	void hide ();
	bool visible () const;
	void set_height (double);
	void move_to (double x, double y);
	void set_ignore_events (bool);

	/* The flag's events: a scroll up or down stops at the flag (it would
	 * scroll what lies below), the delete gesture asks the view to delete
	 * the event (one undo step); nothing else is taken. */
	bool event_handler (GdkEvent*);

private:
	MidiView& _view;
	SysExPtr _sysex;
	VelmorCanvas::Flag* _flag;
};

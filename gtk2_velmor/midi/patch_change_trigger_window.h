#pragma once

/* "Trigger Patch Select": the patches of one MIDI clip of a cue slot, a
 * tab per MIDI channel ("Chn 1" to "Chn 16"), only those of the channels
 * the clip's data uses shown (all when it uses none). Bound to the route
 * that owns the slot and to the clip; it clears itself when the route goes.
 * GUI thread. */

#include <memory>

#include <gtkmm/notebook.h>

#include "zelt/signals.h"

#include "windows/velmor_window.h"

namespace VELMOR {
class MIDITrigger;
class Route;
}

class PatchChangeTab;

// Made by a cue slot's properties box on first use and owned by it; every
// change reaches the clip at once.
class PatchChangeTriggerWindow : public VelmorWindow
{
public:
	PatchChangeTriggerWindow ();

	void reset (std::shared_ptr<VELMOR::Route>, std::shared_ptr<VELMOR::MIDITrigger>);
	void clear ();

	Gtk::Notebook& notebook () { return _notebook; }
	PatchChangeTab& tab (int channel) const { return *_pcu[channel & 0x0f]; }

private:
	Gtk::Notebook _notebook;
	PatchChangeTab* _pcu[16];
	ZELT::ScopedConnection _route_connection;

	void on_switch_page (GtkNotebookPage*, guint);
};

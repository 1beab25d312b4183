#pragma once

/* MixerBusColumns: the mixer's columns for the session's own busses,
 * each shown by its own toggle action: the monitor section ("Monitor"
 * column, "ToggleMonitorSection", torn off into a window of its own where
 * the user left it; the "MON" button's menu adds or removes the monitor
 * bus), the foldback strip (one strip showing one foldback bus at a time,
 * "ToggleFoldbackStrip") and the surround master's strip ("Immersive
 * Panning", "ToggleSurroundMaster", which asks before the surround master
 * goes). It makes and deletes those strips and follows them going by
 * themselves; their columns and the monitor section stay the mixer's.
 * Made and used by `Mixer_UI`, GUI thread only. */

#include <memory>

#include <gdk/gdk.h>
#include <sigc++/trackable.h>

#include "zelt/signals.h"

namespace VELMOR {
class Route;
class Session;
}

class Mixer_UI;

/* One for the mixer's life, made in the Mixer_UI constructor. The surround
 * strip it makes deletes itself when its route goes; the column learns of it
 * through SurroundStrip::CatchDeletion and hides. */
class MixerBusColumns : public sigc::trackable
{
public:
	explicit MixerBusColumns (Mixer_UI&);

	/* the monitor bus gets the monitor section, the surround master its strip */
	void set_special_route (std::shared_ptr<VELMOR::Route>);
	/* a foldback bus: the foldback strip shows it */
	void add_foldback (std::shared_ptr<VELMOR::Route>);
	/* the session's busses come and go */
	void connect_session (VELMOR::Session&, ZELT::ScopedConnectionList&);
	/* the strips deleted, the columns hidden (the session goes) */
	void clear ();

	/* see Mixer_UI's calls of the same names */
	void toggle_monitor_section ();
	void showhide_monitor_section (bool);
	void monitor_section_attached ();
	void monitor_section_detached ();
	void monitor_section_going_away ();
	bool mon_button_press (GdkEventButton*);
	bool ask_for_monitor_section (bool was_shown);
	void toggle_foldback_strip ();
	void showhide_foldback_strip (bool);
	void toggle_surround_master ();
	void sync_surround_action ();

private:
	Mixer_UI& _mixer;
	ZELT::ScopedConnection _surround_strip_gone;
	ZELT::ScopedConnection _foldback_gone;
};

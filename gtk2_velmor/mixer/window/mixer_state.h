#pragma once

/* MixerState: the mixer's saved state, the "Mixer" node of the session's
 * instant XML: the strips' width, the sidebar's page, its two choosers and
 * the plug-in list's mode, which of the sidebar, properties pane, VCA and
 * mix-bus panes, monitor section and foldback strip show, the divider
 * between the strips and the mix busses (a fraction of the width), the
 * maximised mixer, whether the page's window was up ("show-mixer") and the
 * section switches ("switcher-show-..."). Reading it
 * back drives the same toggle actions the user would. It keeps nothing of
 * its own: made for each use by `Mixer_UI`, GUI thread only. */

class Mixer_UI;
class XMLNode;

namespace VelmorWidgets {
class Tabbable;
}

/* Made on the stack for each call of Mixer_UI::get_state (through add_state)
 * and set_state; the session keeps the node as its "Mixer" instant XML. */
class MixerState
{
public:
	explicit MixerState (Mixer_UI& m) : _mixer (m) {}

	/* the mixer's properties written onto `node` */
	void add_to (XMLNode& node) const;
	/* the properties of `node` applied to the mixer; a missing one gives
	 * its default */
	void set_from (XMLNode const& node);

	/* the program's mixer page, null without one */
	static VelmorWidgets::Tabbable* page ();
	/* the page's remembered visibility ("show-mixer"): set, a session
	 * bound to the mixer shows the page */
	static bool remembered_visible ();
	static void set_remembered_visible (bool);

private:
	Mixer_UI& _mixer;
};

#pragma once

/* MixerPropertiesPane: the properties of the selected strip's route below
 * the strips (a SelectionPropertiesBox), which the mixer's page takes into
 * its bottom side while "ToggleMixerProps" is active. The pane scrolls what
 * does not fit a few rows and keeps a pixel's height while empty, so that
 * its page side can show again; the strips go compact beside it. The
 * page's divider above it gives it the height of the route's strip where
 * the whole strips leave that room. Its
 * widgets are the mixer's, built here. Made and used by `Mixer_UI`, GUI
 * thread only. */

class Mixer_UI;

/* One for the mixer's life, made in the Mixer_UI constructor; build_window
 * calls build () once, before the pane can be toggled. */
class MixerPropertiesPane
{
public:
	explicit MixerPropertiesPane (Mixer_UI& m) : _mixer (m) {}

	/* the box made and packed into its scrolled row */
	void build ();
	/* "ToggleMixerProps" changed: the page's bottom side and the strips follow */
	void toggle ();
	/* asked for, and packed into a page side that shows */
	bool shown () const;
	/* the strips above the pane scroll now, or ask for their whole height
	 * again: the divider is set anew for what they ask */
	void strips_changed_scrolling ();

private:
	Mixer_UI& _mixer;
	/* the page height the divider above the pane was last set for, and the
	 * pane's own height it was set for */
	int _divider_total = -1;
	int _divider_wanted = -1;

	/* the divider between the strips and the pane, set for the page's height */
	void place_divider ();
};

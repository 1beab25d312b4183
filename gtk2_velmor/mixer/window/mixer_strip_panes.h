#pragma once

/* MixerStripPanes: the mixer's three panes of strips. The strips pane holds
 * the shown ordinary strips in the strip list's order (only those of the
 * spilled VCA or bus during a spill), under the route group tabs, with an
 * empty area after them where a double or context click adds channels and
 * a favourite instrument dropped makes a MIDI track. Beside it, behind a
 * divider kept as a fraction of the width, the mix busses' twelve slots;
 * then the VCA pane, a VCAMasterStrip over its assignment row per VCA. The
 * panes show by their toggles and while they have strips; the strips' input
 * controls give up room when the panes are too short for whole strips,
 * then their gain and peak rows. It
 * owns no widgets: the panes are the mixer's, built here. Made and used by
 * `Mixer_UI`, GUI thread only. */

#include <memory>
#include <optional>
#include <vector>

#include <gdk/gdk.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

namespace VELMOR {
class Route;
class Stripable;
class VCA;
}

class ControlSlaveUI;
class Mixer_UI;
class MixerStrip;
class VCAMasterStrip;

namespace VelmorWidgets {
class VelmorButton;
}

/* One for the mixer's life, made in the Mixer_UI constructor; build_window
 * calls build () once. The strips are the mixer's; the VCA columns are made
 * here as VCAs come (add_vca) and their boxes deleted when they go (the VCA
 * strip deletes itself on the next idle pass). */
class MixerStripPanes : public sigc::trackable
{
public:
	explicit MixerStripPanes (Mixer_UI& m) : _mixer (m) {}
	~MixerStripPanes ()
	{
		_scroll_restore.disconnect ();
		_in_view_idle.disconnect ();
	}

	/* the panes' widgets put together and wired */
	void build ();

	/* see Mixer_UI's calls of the same names */
	void redisplay_track_list ();
	void sync_vca_pane ();
	void sync_praxel_pane ();
	int praxel_bus_count () const;
	void set_strip_pane_position (float);
	std::vector<MixerStrip*> shown_strips () const;
	MixerStrip* strip_by_x (int x);
	void queue_fit_strips ();
	/* the strips of the strips pane that are in its view make their
	 * sections (MixerStrip::make_sections): once the layout that placed
	 * them is done and before they are drawn; true when any did */
	void queue_make_strips_in_view ();
	bool make_strips_in_view ();

	/* a VCA's column, its strip and assignment row, and its going */
	void add_vca (std::shared_ptr<VELMOR::VCA>);
	void remove_vca_column (VELMOR::Stripable*);
	VCAMasterStrip* vca_strip (std::shared_ptr<VELMOR::VCA> const&) const;
	ControlSlaveUI* vca_assign_row (std::shared_ptr<VELMOR::VCA> const&) const;
	bool vca_button_release_event (GdkEventButton*, VCAMasterStrip*);
	/* button 1 on a mixer strip, by the strips' rules (Mixer_UI::strip_clicked) */
	void strip_clicked (MixerStrip*, guint modifier_state);
	void extend_strip_selection_to (MixerStrip*);

	/* presses and releases on the empty areas of the panes */
	bool strip_scroller_button_event (GdkEventButton*);

	/* the strips pane's scroll position kept while a spill shows (none
	 * while no spill shows); 0 is a position like any other */
	std::optional<double> saved_strip_scroll () const { return _saved_strip_scroll; }

	/* a pane's caption: `corners` as VelmorButton::set_corner_mask takes
	 * them, `radius` as set_corner_radius does */
	static VelmorWidgets::VelmorButton* make_caption (char const* text, int corners, float radius);

private:
	Mixer_UI& _mixer;
	/* where the strips pane was scrolled to when the spill began: back
	 * there once the spill ends and the strips are laid out again */
	std::optional<double> _saved_strip_scroll;
	sigc::connection _scroll_restore;
	sigc::connection _in_view_idle;
	void restore_strip_scroll (double);

	/* the gain and peak rows of a pane's strips give way while the pane
	 * is too short for them (once the input controls have given `controls_give`) */
	void spare_gain_peak_rows (int controls_give);
	bool fit_strips_to_height ();
	/* whether the strips pane can have its strips' whole height in the window */
	bool strips_fit_whole ();
	/* a mix bus is fed through the console's bus sends that are on, any
	 * other bus through the graph */
	static bool feeds_bus (std::shared_ptr<VELMOR::Route>, std::shared_ptr<VELMOR::Route> bus);
	/* after a re-pack: the strip elements' option ("mixer-element-visibility")
	 * lists "VCA" exactly while a VCA strip shows */
	void list_vca_element (bool shown);
};

#pragma once

/* "Choose Top Region": for one track and one timeline position, the regions
 * of the track that lie there, topmost layer first. Selecting one raises it
 * (and the regions the track's group shares the selection with) to the top
 * of its playlist, as one undo step. The list follows the playlist and the
 * window hides when fewer than two regions are left at the position. The
 * editor keeps one and points it at the clicked track each time. */

#include <memory>
#include <string>

#include <sigc++/connection.h>

#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treemodelcolumn.h>
#include <gtkmm/treeview.h>

#include "temporal/timeline.h"
#include "zelt/signals.h"

#include "windows/velmor_window.h"
#include "shared_widgets/audio_clock.h"

namespace VELMOR {
class Playlist;
class Session;
}

class PublicEditor;
class RegionView;
class TimeAxisView;

// Made on first use by the editor's "Choose Top Region" command and owned by
// the editor; GUI thread only.
class RegionLayeringOrderEditor : public VelmorWindow
{
public:
	// Built once by the editor; `set_context` fills the list.
	explicit RegionLayeringOrderEditor (PublicEditor&);
	~RegionLayeringOrderEditor () override;

	// Points the window at `row`'s regions at `position`: shows the name and the
	// position, follows the playlist's contents and layering changes (from the
	// GUI thread) and rebuilds the list at once. Nothing is raised until a row
	// is selected by the user.
	void set_context (std::string const& track_name, VELMOR::Session*, TimeAxisView* row, std::shared_ptr<VELMOR::Playlist>,
	                  Temporal::timepos_t const& position);
	/* shown while at least two regions lie at the position */
	// otherwise it is hidden
	void maybe_present ();

	/* the listed regions' views, top to bottom */
	std::vector<RegionView*> listed () const;
	Gtk::TreeView& list_view () { return _layering_order_display; }
	Gtk::Label& track_name_label () { return _track_name_label; }
	AudioClock& position_clock () { return _clock; }
	Temporal::timepos_t const& position () const { return _position; }
	// For tests: whether the playlist's changes are still followed, and whether
	// a rebuild is waiting for the idle handler.
	bool follows_playlist () const { return _playlist_connection.connected (); }
	bool refill_pending () const { return _refill_idle.connected (); }

	/* the listed views belong to the session's rows: forget them with it */
	// The list is emptied and the window hidden.
	void session_going_away () override;

protected:
	// Return activates the list first; other keys go to the global bindings
	// before the window's own handling.
	bool on_key_press_event (GdkEventKey*) override;

private:
	// A region per row: its name and its view on the track row (not
	// owned).
	struct LayeringOrderColumns : public Gtk::TreeModelColumnRecord {
		LayeringOrderColumns ()
		{
			add (name);
			add (region_view);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<RegionView*> region_view;
	};

	Temporal::timepos_t _position;
	// set while the list is rebuilt, so selecting its first row raises nothing
	bool _in_row_change;
	// how many regions the last rebuild found at _position
	uint32_t _regions_at_position;
	ZELT::ScopedConnection _playlist_connection;
	ZELT::ScopedConnection _layering_connection;
	/* at most one pending rebuild for a burst of playlist changes */
	sigc::connection _refill_idle;
	LayeringOrderColumns _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _layering_order_display;
	AudioClock _clock;
	Gtk::Label _track_label;
	Gtk::Label _track_name_label;
	Gtk::Label _position_label;
	Gtk::ScrolledWindow _scroller;
	PublicEditor& _editor;
	// the row whose regions are listed; null before a context and after the session
	TimeAxisView* _time_axis_view;

	// Lists the regions at the position, topmost first, and selects the top one;
	// with fewer than two it stops following the playlist and hides the window.
	void refill ();
	// Schedules a rebuild in the next idle call, at most one at a time.
	void playlist_modified ();
	// Raises the selected region and its group equivalents to the top of their
	// playlists, as one undo step "raise region to top".
	void row_selected ();
};

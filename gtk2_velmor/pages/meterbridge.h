#pragma once

/* The meterbridge: one window with a meter strip for every track and bus of
 * the session, in the mixer's order with the master last. Which strips show
 * follows the session's options ("show-busses-on-meterbridge",
 * "show-master-on-meterbridge", "show-midi-on-meterbridge"); inactive routes
 * are hidden. Where neighbouring meters use different scales, a pair of
 * scale strips stands between them (a group gap); the scales at the window's
 * edges show the scale of the group scrolled past. The row scrolls sideways
 * (wheel left/right, or up/down with the tertiary modifier). Closed by the
 * window manager it hides and comes back with its strips. The meters follow
 * the engine on the super-rapid timer while the window is mapped. GUI
 * thread only. */

#include <list>
#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include "zelt/signals.h"
#include "zelt/xml.h"

#include "velmor/util/types.h"

#include "windows/velmor_window.h"

namespace VELMOR {
class Route;
}

class MeterStrip;

/* The window of meters of every route (as the session's "show-*-on-meterbridge"
 * options choose), with scale strips between groups. One window for the program,
 * made at first use and never destroyed; GUI thread. */
class Meterbridge : public VelmorWindow
{
public:
	/* the program's one meterbridge, made on first use; exists () asks
	 * without making it */
	static Meterbridge* instance ();
	static bool exists () { return _instance != 0; }
	~Meterbridge () override;

	/* a strip per route of the session (the strips go with the session) */
	void set_session (VELMOR::Session*) override;
	void session_going_away () override;

	/* show and hide, remembering whether the user wants the window (saved in its state) */
	void show_window ();
	void hide_window ();
	/* the saved size, and the saved place when there is one */
	void set_window_pos_and_size ();

	/* "Meterbridge" with whether it is shown and its geometry */
	XMLNode& get_state () const;
	int set_state (XMLNode const&);

	/* every route strip, in display order after the last ordering pass;
	 * `visible` as that pass left it */
	struct BridgeStripEntry {
		MeterStrip* strip;
		bool visible;
	};
	std::list<BridgeStripEntry> const& strips () const { return _strips; }
	/* the strips shown, left to right */
	std::vector<MeterStrip*> shown_strips () const;
	/* the scale strips between groups, in row order, and at the edges */
	std::vector<MeterStrip*> const& inner_scales () const { return _inner_scales; }
	MeterStrip& left_edge_scale () { return *_left_scale; }
	MeterStrip& right_edge_scale () { return *_right_scale; }
	Gtk::HBox& strip_packer () { return _strip_packer; }
	Gtk::ScrolledWindow& scroller () { return _scroller; }

	/* one meter frame: every shown strip reads its meter */
	void update_meters ();
	/* the ordering pass: visibility, order, tick bars and scale strips */
	void sync_order_keys ();

	/* the deflection (0..1) of a level in dB on a peak meter's scale */
	static float meter_deflection (float db);

private:
	Meterbridge ();
	static Meterbridge* _instance;

	bool _show_busses;
	bool _show_master;
	bool _show_midi;
	bool _show_wanted;
	Gtk::ScrolledWindow _scroller;
	Gtk::HBox _strip_packer;
	Gtk::VBox _strip_column;
	Gtk::HBox _strip_column_spacer;
	Gtk::HBox _row_box;
	Gtk::VBox _top_box;
	sigc::connection _fast_update_connection;
	std::list<BridgeStripEntry> _strips;
	std::unique_ptr<MeterStrip> _left_scale;
	std::unique_ptr<MeterStrip> _right_scale;
	std::vector<MeterStrip*> _inner_scales;
	Gtk::VBox _left_column;
	Gtk::VBox _right_column;
	Gtk::HBox _left_spacer;
	Gtk::HBox _right_spacer;
	int _cached_max_width;
	/* the geometry saved with the state: kept from every configure event,
	 * so it survives a run in which the window is never shown */
	int _x_pos, _y_pos;
	int _x_size, _y_size;
	sigc::connection _scroll_connection;
	int _left_mode, _right_mode;
	VELMOR::MeterType _left_type, _right_type;
	bool _in_sync;
	ZELT::ScopedConnectionList _bridge_connections;
	ZELT::ScopedConnectionList _route_connections;

	void add_strips (std::list<std::shared_ptr<VELMOR::Route>>&);
	void remove_strip (MeterStrip*);
	void resync_order (ZELT::PropertyChange const&);
	void parameter_changed (std::string const&);
	void on_theme_changed ();
	void on_scroll ();
	void scroll_left ();
	void scroll_right ();
	void update_title ();
	void start_updating ();
	void stop_updating ();
	void clear_strips ();
	MeterStrip* inner_scale (size_t index, int mode, VELMOR::MeterType);

	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_delete_event (GdkEventAny*) override;
	bool on_configure_event (GdkEventConfigure*) override;
	void on_show () override;
	void on_hide () override;
};

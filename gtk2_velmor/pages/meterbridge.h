#pragma once

/* The meterbridge: one window with a level meter strip for every visible,
 * active track of the session and, as the session's options
 * "show-busses-on-meterbridge", "show-master-on-meterbridge" and
 * "show-midi-on-meterbridge" say, its busses, its master (last) and its MIDI
 * tracks, with their names unless "show-name-on-meterbridge" is off; each channel of the strip's peak meter a bar with a held peak.
 * The strips scroll sideways between two peak scales (dB) at the window's
 * edges. Closed by the window manager it hides, and comes back with its
 * strips. The meters follow the engine at the
 * GUI's rapid update rate while the window is shown, and every meter resets
 * its held peak when the program asks all peak displays to reset. */

#include <memory>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/viewport.h>

#include "zelt/signals.h"
#include "zelt/xml.h"

#include "config/velmor_window.h"

namespace VELMOR {
class Route;
}

namespace VelmorWidgets {
class FastMeter;
}

class Meterbridge : public VelmorWindow
{
public:
	static Meterbridge* instance ();
	static bool exists () { return _instance != 0; }
	~Meterbridge () override;

	void set_session (VELMOR::Session*) override;
	void session_going_away () override;

	void show_window ();
	void hide_window ();

	XMLNode& get_state () const;
	int set_state (XMLNode const&);

	/* the strips as they stand: one per route, one bar per meter channel */
	struct Strip {
		std::weak_ptr<VELMOR::Route> route;
		Gtk::VBox* box;
		Gtk::Label* name;
		std::vector<VelmorWidgets::FastMeter*> meters;
	};
	std::vector<Strip> const& strips () const { return _strips; }
	/* the edge scales (left and right of the strips) and the strips' scroller */
	Gtk::DrawingArea& left_scale () { return _left_scale; }
	Gtk::DrawingArea& right_scale () { return _right_scale; }
	Gtk::Viewport& viewport () { return _viewport; }

	/* reads the engine's meters once (the update timer's work) */
	void update_meters ();
	/* every bar drops its held peak */
	void reset_peak_displays ();

	/* the deflection (0..1) of a level in dB */
	static float meter_deflection (float db);

private:
	Meterbridge ();
	static Meterbridge* _instance;

	/* the scales at both edges stay put while the strips scroll between them;
	 * the scroll bar runs under all three, so the scales line up with the bars */
	Gtk::VBox _outer;
	Gtk::HBox _row;
	Gtk::VBox _left_column;
	Gtk::VBox _right_column;
	Gtk::DrawingArea _left_scale;
	Gtk::DrawingArea _right_scale;
	Gtk::EventBox _left_spacer;
	Gtk::EventBox _right_spacer;
	Gtk::Adjustment _hadj;
	Gtk::Adjustment _vadj;
	Gtk::Viewport _viewport;
	Gtk::HScrollbar _scrollbar;
	Gtk::HBox _strip_box;
	std::vector<Strip> _strips;
	bool _show_wanted;
	sigc::connection _update_connection;
	ZELT::ScopedConnection _reset_connection;

	void rebuild ();
	void clear_strips ();
	bool routes_changed () const;
	void start_updating ();
	void stop_updating ();
	void on_show () override;
	bool on_delete_event (GdkEventAny*) override;
	void on_hide () override;
};

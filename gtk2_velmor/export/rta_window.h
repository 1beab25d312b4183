#pragma once

/* "Realtime Perceptual Analyzer": the live spectra of every route the
 * real-time analyser manager analyses, one filled curve per route in its
 * colour over a logarithmic 20 Hz - 20 kHz grid, with a legend, a pointer
 * readout and a dB-range bar at the right edge (drag or scroll it). The
 * analysis runs while the window is mapped and not frozen; a left press on
 * the plot holds it until the release. */

#include <map>
#include <string>
#include <vector>

#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "zelt/signals.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "velmor/dsp/perceptual_analyzer.h"

#include "windows/velmor_window.h"

class XMLNode;

// Made by the main window on first use (the "toggle-rtawindow" action shows
// it); GUI thread only. It redraws on the manager's SignalReady.
class RTAWindow : public VelmorWindow
{
public:
	RTAWindow ();
	~RTAWindow () override;

	// the dB range as the session last kept it
	void set_session (VELMOR::Session*) override;
	void session_going_away () override;

	// the dB range (the caller owns the node)
	XMLNode* get_state () const;

	/* what tests read back */
	// the range shown, dB
	int min_dB () const { return _min_dB; }
	int max_dB () const { return _max_dB; }
	Gtk::DrawingArea& drawing_area () { return _darea; }
	VelmorWidgets::VelmorButton& freeze_button () { return _freeze_button; }
	VelmorWidgets::VelmorButton& clear_button () { return _clear_button; }
	VelmorWidgets::VelmorDropdown& speed_dropdown () { return _speed_dropdown; }
	VelmorWidgets::VelmorDropdown& warp_dropdown () { return _warp_dropdown; }
	std::string pointer_info () const { return _pointer_info.get_text (); }
	/* x of a frequency in the plot at the current size */
	float freq_to_x (float hz) const;

protected:
	// the manager analyses only while the window is mapped and not frozen
	void on_map () override;
	void on_unmap () override;
	// keys go to the focused widget first, then to the program's bindings
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;

private:
	enum RangeDrag {
		NoDrag = 0,
		DragUpper = 1,
		DragLower = 2,
		DragRange = 3,
	};

	// the freeze button: the manager stops analysing while frozen
	void pause_toggled ();
	// every analysed route but the master is dropped
	void clear_clicked ();
	void set_rta_speed (VELMOR::DSP::PerceptualAnalyzer::Speed);
	void set_rta_warp (VELMOR::DSP::PerceptualAnalyzer::Warp);
	// the manager's speed or warp changed: the dropdowns follow, the bins' x
	// positions are made again at the next draw
	void rta_settings_changed ();
	void on_theme_changed ();
	// "*" before the session's name while it is dirty
	void update_title ();

	void darea_size_request (GtkRequisition*);
	void darea_size_allocate (Gtk::Allocation&);
	bool darea_expose_event (GdkEventExpose*);
	// button 1 on the plot holds the analysis until the release; on the range
	// bar it starts dragging the upper or lower limit or the whole range
	bool darea_button_press_event (GdkEventButton*);
	bool darea_button_release_event (GdkEventButton*);
	bool darea_motion_notify_event (GdkEventMotion*);
	bool darea_scroll_event (GdkEventScroll*);
	bool darea_leave_notify_event (GdkEventCrossing*);
	// a lost grab ends a range drag
	bool darea_grab_broken_event (GdkEventGrabBroken*);
	void darea_grab_notify (bool);

	// the frequency and dB grid into _grid_surface at the current size
	void draw_grid ();
	// each analyser bin's x (pixels) at the current size; -1 outside 15 Hz - 22 kHz
	void build_bin_x ();
	void end_drag ();
	// the freeze button's state (0: running)
	int freeze_state () const;

	// the widest range shown (86 dB), the narrowest (24) and the lowest level (-80)
	float const _range_span_dB;
	float const _min_span_dB;
	float const _floor_dB;

	Gtk::VBox _vbox;
	Gtk::HBox _ctrl_box;
	Gtk::DrawingArea _darea;
	Gtk::Label _pointer_info;
	VelmorWidgets::VelmorButton _freeze_button;
	VelmorWidgets::VelmorButton _clear_button;
	VelmorWidgets::VelmorDropdown _speed_dropdown;
	VelmorWidgets::VelmorDropdown _warp_dropdown;

	Cairo::RefPtr<Cairo::ImageSurface> _grid_surface;
	/* what an expose draws before it is copied to the window */
	Cairo::RefPtr<Cairo::ImageSurface> _plot_surface;
	/* the legend as last drawn, and what it showed */
	Cairo::RefPtr<Cairo::ImageSurface> _legend_surface;
	std::string _legend_key;
	int _legend_x = 0;
	int _legend_y = 0;
	bool _mapped;
	std::vector<std::string> _speed_labels;
	std::vector<std::string> _warp_labels;
	std::map<int, float> _bin_x;
	/* the bins' x positions by index (-1: not drawn), the map's values in a
	 * row for the expose */
	std::vector<float> _bin_x_row;
	/* one curve's points, one per pixel column, kept between exposes so
	 * that drawing allocates nothing */
	struct CurvePoint {
		float x, y;
	};
	std::vector<CurvePoint> _curve;
	/* the pixels the curves may change: [x0, x1) x [y0, y1) */
	struct PixelClip {
		int x0, x1, y0, y1;
	};
	/* `_curve` into the plot's pixels in colour `rgba` */
	void draw_curve (uint32_t rgba, PixelClip const& clip);

	uint32_t _color_base;
	uint32_t _color_grid;
	uint32_t _color_text;
	// pixels
	int _margin;
	float _size_scale;

	int _min_dB;
	int _max_dB;

	bool _hover_range_bar;
	RangeDrag _range_drag;
	float _drag_start_y;
	float _drag_start_dB;
	// the pointer over the plot, pixels (-1 outside)
	int _cursor_x;
	int _cursor_y;

	ZELT::ScopedConnectionList _connections;
};

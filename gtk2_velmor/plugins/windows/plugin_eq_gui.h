#pragma once

/* The analysis panel of a plug-in window: the frequency response (amplitude
 * and, when asked, phase) of the plug-in, measured by running a separate
 * instance of it on a unit impulse, drawn on a logarithmic frequency axis
 * over a chosen dB range, with the value under the pointer. It measures only
 * while shown, again at every update so that it follows the parameters. */

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <cairo.h>

#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"

namespace GTKVelmor {
class FFT;
}

namespace VELMOR {
class BufferSet;
class Plugin;
class PluginInsert;
}

// Made by a plug-in GUI when its analysis expander first opens; owned by the
// expander's GUI. GUI thread only: the engine's captures of the live signal
// come from the process thread and are handed over through the GUI loop.
class PluginEqGui : public Gtk::Table
{
public:
	PluginEqGui (std::shared_ptr<VELMOR::PluginInsert>);
	~PluginEqGui () override;

	// makes the analysis instance and subscribes to the insert's captures (16384
	// samples each); stop lets both go. Showing and hiding the panel call these.
	void start_listening ();
	void stop_listening ();
	// measures now and then every 250 ms, each time asking the insert for a new
	// capture when none is pending
	void start_updating ();
	void stop_updating ();
	/* whether the 250 ms measurements run (shown, in a mapped window), and
	 * whether an analysis instance is held (shown) */
	bool updating () const { return _update_timer.connected (); }
	bool listening () const { return (bool) _analysis_plugin; }
	/* the block size last given to the analysis instance; 0 before the
	 * first measurement after listening started */
	uint64_t last_block_size () const { return _last_block_size; }
	/* one measurement (the analysis instance takes the insert's values first) */
	void run_impulse_analysis ();

	/* the measured response at a frequency: amplitude in dB and phase in radians;
	 * false before the first measurement */
	bool response_at (double freq_hz, float& db, float& phase) const;
	/* the range shown, by the range list's row (0: ±6 dB ... 5: ±64 dB) */
	void set_range (int row);
	float db_min () const { return _db_min; }
	float db_max () const { return _db_max; }
	Gtk::CheckButton& show_phase_button () { return _show_phase_button; }
	/* the live signal drawn: 0 off, 1 output / input, 2 input, 3 output,
	 * 4 input +40 dB, 5 output +40 dB */
	Gtk::ComboBoxText& live_signal_combo () { return _live_combo; }
	/* the level the live-signal curve shows at a frequency, in dB (the
	 * chosen row's); false while nothing was captured or the row is off */
	bool live_level_at (double freq_hz, float& db) const;
	/* one capture of the signal through the insert: its spectra, averaged
	 * over the channels (GUI thread) */
	void signal_collect_callback (std::shared_ptr<VELMOR::BufferSet> const& in, std::shared_ptr<VELMOR::BufferSet> const& out);
	bool collect_pending () const { return _collect_pending; }
	Gtk::Label& info_label () { return _info_label; }
	Gtk::DrawingArea& graph_area () { return _graph_area; }
	/* the frequency at x pixels of a graph w pixels wide, and back */
	double freq_at (double x, double w) const;
	double x_at (double freq, double w) const;
	/* the whole graph onto a context: the cached grids and labels (made
	 * for the context's target when missing), then the curves and the
	 * pointer's line */
	void paint_graph (cairo_t*);
	bool scales_cached () const { return _scale_surface != nullptr; }
	/* the read-out for a pointer at x, and the x of the bin it names */
	void update_pointer_info (float x);
	int pointer_bin_x () const { return _pointer_bin_x; }
	/* the graph's size in pixels, as last allocated */
	float area_width () const { return _area_width; }
	float area_height () const { return _area_height; }
	/* where a level (dB) and a phase (radians) are drawn, and bin i of n */
	double level_y (double db) const;
	double phase_y (double phase) const;
	double bin_x (uint32_t bin, uint32_t bins) const;

protected:
	void on_show () override;
	void on_hide () override;

private:
	bool timeout_callback ();
	void change_db_scale ();
	bool expose_analysis_area (GdkEventExpose*);
	bool analysis_area_mouseover (GdkEventMotion*);
	bool analysis_area_mouseexit (GdkEventCrossing*);
	void resize_analysis_area (Gtk::Allocation&);
	// the grids go, to be drawn again at the next expose
	void redraw_scales ();
	void drop_scales ();
	void redraw_analysis_area ();
	void draw_analysis_scales (cairo_t*);
	void draw_scales_power (cairo_t*);
	void draw_scales_phase (cairo_t*);
	// one curve over the bins; the bins of a pixel column averaged into one point
	void plot_curve (cairo_t*, uint32_t bins, std::function<double (uint32_t)> const& y_of);
	void plot_impulse_amplitude (cairo_t*);
	void plot_impulse_phase (cairo_t*);
	void plot_signal_amplitude_difference (cairo_t*);

	std::shared_ptr<VELMOR::PluginInsert> _insert;
	std::shared_ptr<VELMOR::Plugin> _analysis_plugin;
	// Hz
	float _sample_rate;
	float _db_min = -12, _db_max = 12, _db_step = 3;
	float _log_axis_coeff;
	float _log_axis_max;
	// samples; both 0 until listening first starts
	uint32_t _impulse_size = 0;
	uint64_t _last_block_size = 0;
	// the analysers and the buffers for an impulse of n and captures of s samples
	void set_buffer_size (uint32_t n, uint32_t s);
	// sized from the analysis instance's channels; grown, never shrunk
	void size_buffers ();
	std::unique_ptr<VELMOR::BufferSet> _run_buffers;      /* the instance's inputs, then its outputs */
	std::unique_ptr<VELMOR::BufferSet> _response_buffers; /* the response, after the latency, per output */
	std::unique_ptr<GTKVelmor::FFT> _response_fft; /* of the impulse response, _impulse_size */
	std::unique_ptr<GTKVelmor::FFT> _input_fft;    /* of the live input and output, _signal_size */
	std::unique_ptr<GTKVelmor::FFT> _output_fft;
	std::vector<float> _amplitude_db; /* per bin of the response analyser */
	std::vector<float> _phase;
	Gtk::DrawingArea _graph_area;
	Gtk::Label _info_label;
	/* A row of the range chooser: the graph's dB bottom, top and grid
	 * step, and its text. */
	struct RangeColumns : public Gtk::TreeModel::ColumnRecord {
		RangeColumns () { add (dbMin); add (dbMax); add (dbStep); add (name); }
		Gtk::TreeModelColumn<float> dbMin;
		Gtk::TreeModelColumn<float> dbMax;
		Gtk::TreeModelColumn<float> dbStep;
		Gtk::TreeModelColumn<std::string> name;
	} _range_columns;
	Gtk::ComboBox _range_combo;
	Glib::RefPtr<Gtk::ListStore> _range_model;
	Gtk::CheckButton _show_phase_button;
	sigc::connection _update_timer;
	sigc::connection _map_connection;
	sigc::connection _unmap_connection;
	bool _collect_pending = false;
	uint32_t _signal_size = 0;          /* samples per capture, once listening */
	std::vector<double> _input_power;   /* per bin of the live analysers */
	std::vector<double> _output_power;
	Gtk::ComboBoxText _live_combo;
	ZELT::ScopedConnection _collect_connection;
	// pixels; -1 while the pointer is outside the graph
	int _pointer_x = -1;
	int _pointer_bin_x = 0;
	float _area_width = 256, _area_height = 256;
	cairo_surface_t* _scale_surface = nullptr; /* background, grids and labels */
};

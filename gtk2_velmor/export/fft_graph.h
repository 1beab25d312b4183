#pragma once

/* The drawing area of the spectral analysis window: a logarithmic frequency
 * axis with third-octave labels, a dB axis, and for every shown result of
 * the window's track list its average power spectrum as a line (and, on
 * request, the band between each frequency's lowest and highest power).
 * A readout shows the frequency under the pointer. The graph carries the
 * transform and Hann window its results use.
 *
 * Scales and curves are rendered once per `redraw` into an off-screen
 * picture; an expose copies it and adds the readout. GUI thread only; the
 * analysis window's track-list lock is held while the list is read. */

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/color.h>
#include <gtkmm/drawingarea.h>
#include <pangomm/layout.h>

#include <memory>
#include <string>

namespace GTKVelmor {
class FFT;
}

class AnalysisWindow;
class FFTResult;

// Owned by the analysis window; it makes the window's FFTResults
// (prepareResult) and owns the transform they share.
class FFTGraph : public Gtk::DrawingArea
{
public:
	// window_size in samples: the transform's length (bins: half of it)
	explicit FFTGraph (int window_size);
	~FFTGraph () override;

	// the window whose track list the graph draws (not owned; null: none)
	void set_analysis_window (AnalysisWindow*);

	/* a new window size clears the analysis window's track list */
	void setWindowSize (int);
	int window_size () const { return _window_size; }
	int bins () const { return _bins; }

	/* a new, empty result of this graph's window size; the caller owns it */
	FFTResult* prepareResult (Gdk::Color, std::string name);

	/* renders scales and curves and queues a redraw */
	void redraw ();
	/* the frequency mapping for the current size, then `redraw` */
	void update_size ();

	/* display options, set by the analysis window before it calls `redraw` */
	bool show_minmax = false;
	bool show_normalized = false;
	bool show_proportional = false;

	/* the transform the results use (null below a window size of 2) */
	GTKVelmor::FFT* fft () const { return _fft.get (); }

	/* the off-screen picture (null before the first allocation), the
	 * plot's offset and the x offset of a bin inside it */
	Cairo::RefPtr<Cairo::ImageSurface> picture () const { return _surface; }
	int scale_top () const { return _scale_top; }
	int bin_x (int bin) const { return _bin_x && bin >= 0 && bin < _bins ? _bin_x[bin] : 0; }
	float min_freq () const { return _min_freq; }
	float max_freq () const { return _max_freq; }
	/* the lower and upper dB limits of the last drawing with curves (both 0 when none was drawn) */
	float lower_db () const { return _lower_db; }
	float upper_db () const { return _upper_db; }

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	// clicks are taken and do nothing
	bool on_button_press_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_expose_event (GdkEventExpose*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

private:
	void setWindowSize_internal (int);
	int draw_scales (Cairo::RefPtr<Cairo::Context> const&);
	void draw_curves (Cairo::RefPtr<Cairo::Context> const&);
	void invalidate_readout ();

	// pixels
	int _plot_width = 0;
	int _width = 0;
	int _height = 0;
	int _scale_top = 12;
	int _cursor_x = -1;
	int _cursor_y = -1;
	double _readout_x = 0, _readout_y = 0, _readout_w = 0, _readout_h = 0;
	int _window_size = 0;
	int _bins = 0;
	Glib::RefPtr<Pango::Layout> _layout;
	Cairo::RefPtr<Cairo::ImageSurface> _surface;
	AnalysisWindow* _analysis_window = nullptr;
	std::unique_ptr<GTKVelmor::FFT> _fft;
	// each bin's x in the plot (pixels), owned; made by update_size
	int* _bin_x = nullptr;
	float _min_freq = 0.f;
	float _max_freq = 0.f;
	float _log_range = 0.f;
	/* the session's rate the mapping was last made for */
	double _rate = 48000.0;
	float _lower_db = 0.f;
	float _upper_db = 0.f;
};

#pragma once

/* The live signal of one hardware input port, as the recording page shows
 * it: for audio a level bar and a five-second waveform history, for MIDI
 * seventeen activity cells (channels 1 to 16, system messages) and the most
 * recent messages as text. The page feeds the monitor from its own meter
 * refresh; the monitor neither polls the engine nor runs a timer. */

#include <cstdint>
#include <string>
#include <vector>

#include <cairomm/surface.h>
#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <pangomm/layout.h>

#include "velmor/util/circular_buffer.h"
#include "velmor/process/data_type.h"

#include "widgets/cairo_widget.h"

namespace VelmorWidgets {
class FastMeter;
}

// Made and owned by the recording page's input port rows; GUI thread.
// The parts a data type has no use for are never made (their getters give null).
class InputPortMonitor : public Gtk::EventBox
{
public:
	enum Orientation {
		Vertical = 0,   /* bar upright, history scrolls down, parts side by side */
		Horizontal = 1, /* bar flat, history scrolls left, parts stacked */
	};

	// sample_rate in Hz sizes the five-second history
	InputPortMonitor (VELMOR::DataType, int64_t sample_rate, Orientation);
	~InputPortMonitor () override;

	/* level and peak in dBFS */
	void update (float level, float peak);
	// drains the port's min/max buffer into the waveform history (audio only)
	void update (VELMOR::CircularSampleBuffer&);
	/* seventeen activity values, 0 to 1 */
	void update (float const*);
	// takes the port's recent MIDI messages for the text list (MIDI only)
	void update (VELMOR::CircularEventBuffer&);
	// empties the bar, the history and the MIDI displays
	void clear ();

	/* dBFS onto the bar's 0 to 100 deflection */
	static float log0 (float db);

	// The waveform history: one column (row) per samples_per_step samples, drawn
	// into an image surface as a ring; _pos is the next column to write.
	class InputScope : public CairoWidget
	{
	public:
		InputScope (int64_t sample_rate, int length, int height, Orientation);
		void update (VELMOR::CircularSampleBuffer&);
		void clear ();
		// follows the clip level, clip display and waveform scale options
		void parameter_changed (std::string const&);
		void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

		/* the history (for looking at) and what the options made of it */
		Cairo::RefPtr<Cairo::ImageSurface> surface () const { return _surface; }
		int write_position () const { return _pos; }
		// as a gain coefficient (from the clip level option in dBFS)
		float clip_level () const { return _clip_level; }
		bool logarithmic () const { return _logscale; }
		/* the samples one column (or row) of the history sums up */
		// (five seconds over the history's length; below 1 nothing is drawn)
		int samples_per_step () const;
		/* a sample onto the logarithmic waveform scale, sign kept */
		static float log_meter (float v);

	protected:
		void on_size_request (Gtk::Requisition*) override;
		void on_size_allocate (Gtk::Allocation&) override;

	private:
		void dpi_reset ();
		int _pos;
		int64_t _rate;
		// the history's length and height in unscaled pixels
		int _length;
		int _height;
		Orientation _orientation;
		float _clip_level;
		bool _show_clip;
		bool _logscale;
		Cairo::RefPtr<Cairo::ImageSurface> _surface;
		/* the history as the window's side (the X server) keeps it: each
		 * frame sends it the columns written since, not the whole picture */
		Cairo::RefPtr<Cairo::Surface> _shown;
		int _unsent; /* columns (rows) written and not yet sent */
		void send_unsent (Cairo::RefPtr<Cairo::Context> const&);
	};

	// Seventeen cells, channels 1 to 16 and the system messages, lit by activity.
	class EventMeter : public CairoWidget
	{
	public:
		explicit EventMeter (Orientation);
		// redraws only when a value changed
		void update (float const*);
		void clear ();
		void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;
		float value (int i) const { return _chn[i]; }
		int cell_height () const { return _cell_height; }

	protected:
		void on_size_request (Gtk::Requisition*) override;

	private:
		void dpi_reset ();
		Glib::RefPtr<Pango::Layout> _layout;
		float _chn[17];
		int _cell_width;
		int _cell_height;
		Orientation _orientation;
	};

	// The latest MIDI messages as text, in the order the port buffer gives them.
	class EventMonitor : public CairoWidget
	{
	public:
		explicit EventMonitor (Orientation);
		// redraws when the buffer had new messages
		void update (VELMOR::CircularEventBuffer&);
		void clear ();
		void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;
		std::vector<VELMOR::CircularEventBuffer::Event> const& events () const { return _l; }
		/* the label of one message, empty for bytes that carry no status */
		static std::string message_text (VELMOR::CircularEventBuffer::Event const&);
		/* the labels drawn in the current size, in drawing order */
		std::vector<std::string> shown () const;

	protected:
		void on_size_request (Gtk::Requisition*) override;

	private:
		void dpi_reset ();
		/* walks the list as render() draws it; f gets each text with its place */
		template <typename F>
		void layout_messages (F f) const;
		std::vector<VELMOR::CircularEventBuffer::Event> _l;
		Glib::RefPtr<Pango::Layout> _layout;
		int _cell_width;
		int _line_height;
		Orientation _orientation;
	};

	// The parts, owned by the monitor (null when the data type has none).
	VelmorWidgets::FastMeter* audio_bar () const { return _audio_meter; }
	InputScope* scope () const { return _input_scope; }
	EventMeter* event_meter () const { return _event_meter; }
	EventMonitor* event_monitor () const { return _event_monitor; }

private:
	void setup_audio_meter ();
	void parameter_changed (std::string const&);
	void color_handler ();

	Gtk::Box* _box;
	Gtk::Alignment _bin;
	VELMOR::DataType _dt;
	VelmorWidgets::FastMeter* _audio_meter;
	InputScope* _input_scope;
	EventMeter* _event_meter;
	EventMonitor* _event_monitor;
	Orientation _orientation;
	sigc::connection _param_connection;
	sigc::connection _color_connection;
};

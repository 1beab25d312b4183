/* Fast level meters: bars with colour zones, a peak marker and hold. */
#pragma once

#include <cairomm/pattern.h>
#include <gtkmm/drawingarea.h>

#include "widgets/cairo_widget.h"

namespace VelmorWidgets {

/* Levels are deflections 0..1 (the caller maps dB to deflection). The ten
 * colours give five zones, bottom to top, each a pair (start, end of zone);
 * the four stops (on a 0..115 scale) split the zones. Style bit 1 draws the
 * bar in segments, bit 2 as LEDs. The highlight backgrounds replace the
 * normal ones while set_highlight(true). */
class FastMeter : public CairoWidget
{
public:
	enum Orientation {
		Horizontal,
		Vertical
	};

	FastMeter (long hold_cnt, unsigned long width, Orientation, int len = 0,
	           int clr0 = 0x008800ff, int clr1 = 0x008800ff,
	           int clr2 = 0x00ff00ff, int clr3 = 0x00ff00ff,
	           int clr4 = 0xffaa00ff, int clr5 = 0xffaa00ff,
	           int clr6 = 0xffff00ff, int clr7 = 0xffff00ff,
	           int clr8 = 0xff0000ff, int clr9 = 0xff0000ff,
	           int bgc0 = 0x333333ff, int bgc1 = 0x444444ff,
	           int bgh0 = 0x991122ff, int bgh1 = 0x551111ff,
	           float stp0 = 55.0, float stp1 = 77.5, float stp2 = 92.5, float stp3 = 100.0,
	           int styleflags = 3);
	~FastMeter () override;

	/* Level and peak (0..1; a negative peak: the level is the peak). */
	void set (float level, float peak = -1);
	void clear ();
	float get_level () const { return _current_level; }
	float get_peak () const { return _current_peak; }
	long hold_count () const { return _hold_cnt; }
	void set_hold_count (long);
	void set_highlight (bool);
	bool get_highlight () const { return _highlight; }

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

	/* The colour the bar shows at a deflection (for tests and legends). */
	uint32_t color_at (float deflection) const;

	static void flush_pattern_cache ();

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;

private:
	/* the extent along the meter that a deflection covers */
	int pixels_for (float deflection) const;
	/* the whole bar empty or fully lit */
	void draw_layer (Cairo::RefPtr<Cairo::Context> const&, bool lit) const;
	Cairo::RefPtr<Cairo::Surface> _empty_layer;
	Cairo::RefPtr<Cairo::Surface> _lit_layer;
	int _layer_w = 0;
	int _layer_h = 0;
	bool _layer_highlight = false;

	Orientation _orientation;
	unsigned long _girth;
	int _len;
	long _hold_cnt;
	long _hold_state;
	float _current_level;
	float _current_peak;
	bool _highlight;
	int _styleflags;
	uint32_t _clr[10];
	uint32_t _bgc[2];
	uint32_t _bgh[2];
	float _stp[4];
	int _last_pixels;
	int _last_peak_pixels;
};

} // namespace VelmorWidgets

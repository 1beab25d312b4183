// Root view shared by the graphic equalisers: a row of band sliders over a
// response display computed from the same low-shelf cascade the processor
// runs, a trim and a momentary bypass.
#pragma once

#include "framework/GLBaseView.h"
#include "widgets/LineWidgets.h"

#include <initializer_list>
#include <vector>

// Made by the mastering and graphic EQs' SetBaseView, owned by the GUI
// record; GUI thread (see GLView_BaseView). The curve is drawn from the
// host's band values, computed again only after a band (or a port that
// port_changed names) changes. While a button is down over the view (_hold)
// the band sliders paint; the release ends the touch of the last slider.
class GLView_GraphEqView : public GLView_BaseView {
public:
	// The band layout the processor's ShelfEq uses, so the drawn response
	// is the one heard.
	struct Layout {
		int bands;
		uint32_t first_port;       // port of the lowest band
		float border0, border_step;   // band border i at border0 * exp(border_step * i)
		int stages;                // shelves on each border
		const double* damping;     // damping of each of those shelves
	};

	GLView_GraphEqView(Gui* gui, const char* name, int width, int height, const Layout& layout);
	// Control values only; anything else the host sends is ignored.
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint gl) override;

protected:
	// A control port other than the bands changed; returns whether the
	// response curve has to be computed again.
	virtual bool port_changed(uint32_t port, float value);
	// The momentary bypass in the top right corner: while held it sets every
	// band, then the ports in `also`, to 0.
	void add_bypass(Gui* gui, std::initializer_list<uint32_t> also);
	void add_trim(Gui* gui, uint32_t port, GLPoint at, float width, const char* tooltip);
	// Band slider k; its label is drawn above and/or below it.
	GLView_EQSlider* add_band(Gui* gui, int k, GLPoint at, GLPoint size, float sensitivity, const char* label,
	                          bool label_above, bool label_below);
	// Adds the response of the shelf cascade at the current band gains to
	// curve (one value per display frequency, in dB).
	void add_band_response(float* curve);
	// The "0" at both ends of the display's zero line, at x = +-x_end.
	void draw_zero_labels(float x_end, float y);
	// The olive plate of the trim (half-size half_width by 0.09, centred on
	// at) with its "Trim:" label to the left of the plate.
	void draw_trim_plate(GLPoint at, float half_width);
	// How to paint the bands, centred on at; the smoothing line below it
	// where the view has the smoothing drag.
	void draw_paint_hint(GLPoint at, bool smoothing);

	Layout _layout;            // damping points at the view unit's constant table
	std::vector<float> _borders;   // Hz, bands + 1
	std::vector<GLView_EQSlider*> _bands;   // owned by the tree, not by the vector
	bool _hold;   // a mouse button is down over the view
};

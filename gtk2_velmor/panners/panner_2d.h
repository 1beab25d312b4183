#pragma once

/* The display and editor of a panner that places its inputs round the
 * listener (the VBAP panner): inside a circle (a sphere seen from above when
 * the panner has elevation) the pan position, a dot per input, an icon per
 * speaker of the layout and, with two or more inputs, a wedge for the width.
 * Dragging the position marker sets the azimuth (and elevation), a click on
 * a speaker pans to it, the wheel turns the azimuth a degree, a tertiary
 * middle click toggles bypass. Every object is drawn and hit at the same
 * place for its direction: the screen angle of an azimuth `a` is a + 270
 * degrees, as ZELT::spherical_to_cartesian takes it. A shell without a panner
 * shows an empty circle. GUI thread only. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/drawingarea.h>

#include "zelt/signals.h"
#include "zelt/spherical.h"

namespace VELMOR {
class PannerShell;
}

// Made by PannerUI (small, in the strip) and by its window (large); every
// drag reaches the pannable's controls at once.
class Panner2d : public Gtk::DrawingArea
{
public:
	// A thing drawn in the circle (the position, an input, a speaker):
	// its direction, whether it is drawn and its label.
	struct Target {
		ZELT::AngularVector position;
		bool visible;
		std::string text;
		Target (ZELT::AngularVector const& pos, char const* txt = "") : position (pos), visible (false), text (txt) {}
		void set_text (char const* t) { text = t; }
	};

	Panner2d (std::shared_ptr<VELMOR::PannerShell>, int height);
	~Panner2d () override;

	// Makes one dot per input (labelled L and R for two, numbered for more,
	// unlabelled for one) and one numbered icon per output, placed where the
	// panner and its speaker layout put them, and redraws.
	void reset (uint32_t n_inputs);
	// Flips the shell's bypass.
	void toggle_bypass ();
	void set_send_drawing_mode (bool);
	// Drawn and used as (in)sensitive; redraws only on a change.
	void set_sensitive (bool);
	bool small () const { return height <= 100; }

	std::vector<Target*> const& signal_targets () const { return signals; }
	std::vector<Target*> const& speaker_targets () const { return speakers; }
	Target const& position_target () const { return position; }
	bool elevation () const { return have_elevation; }

	/* where an object of a direction is drawn, in widget coordinates */
	void target_point (ZELT::AngularVector const&, double& x, double& y, bool use_elevation = true) const;
	/* the screen angle (degrees, as spherical_to_cartesian takes it) of an azimuth, and back */
	static double screen_angle (double azimuth) { return azimuth + 270.0; }
	static double azimuth_of (double screen);

	/* in the circle's frame: the object nearest (x, y) within grab range */
	Target* find_closest_object (double x, double y, bool& is_signal);

	// The theme's colours, shared by every circle and read again when the
	// theme changes.
	struct Colors {
		uint32_t background, crosshairs, circle, rings, width_positive, width_negative, position_outline, position_fill,
		        signal_outline, signal_fill, speaker_fill, text, speaker_text, send_bg, send_pan;
	};
	static Colors colors;
	static void set_colors ();

protected:
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_expose_event (GdkEventExpose*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_scroll_event (GdkEventScroll*) override;

private:
	void color_handler ();
	void label_signals ();
	// The shell's panner changed: follows its signal positions and whether it
	// has elevation.
	void handle_state_change ();
	// Takes the position, the dots and the speakers again from the panner.
	void handle_position_change ();
	bool handle_motion (int x, int y, GdkModifierType);
	void cart_to_gtk (ZELT::CartesianVector&) const;
	void gtk_to_cart (ZELT::CartesianVector&) const;
	void clamp_to_circle (double& x, double& y) const;
	void sphere_project (double& x, double& y, double& z) const;
	/* the point of a direction in the circle's frame */
	void frame_point (ZELT::AngularVector const&, bool use_elevation, double& x, double& y) const;

	std::shared_ptr<VELMOR::PannerShell> panner_shell;
	std::vector<Target*> signals;
	std::vector<Target*> speakers;
	Target position;
	// the object being dragged, null when none
	Target* drag_target;
	int width;
	int height;
	double radius;
	double border;
	double hoffset;
	double voffset;
	// whether the panner has an elevation control (drawn as a sphere)
	bool have_elevation;
	bool _send_mode;
	bool _sensitive;
	ZELT::ScopedConnectionList state_connections;
	ZELT::ScopedConnectionList panner_connections;
	sigc::connection _color_connection;

	static bool have_colors;
};

/*
 * Draws a panner seen from above as a circle with a position marker, signal dots and speakers, and
 * lets the marker be dragged. reset makes the dots and speakers; handle_position_change then
 * refreshes their angles from the panner. frame_point turns an angle into pixels for both drawing
 * and hit testing, and handle_motion goes the opposite way from pointer to azimuth and elevation.
 * Input is written to the panner alone, and the marker follows when the panner signals its new
 * position.
 */
#include "panners/panner_2d.h"

#include <cmath>
#include <cstdio>

#include <cairomm/context.h>

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_types.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/speaker.h"
#include "velmor/mixer/speakers.h"

#include "zedor2ezu/keyboard.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "input/motion_position.h"
#include "config/ui_config.h"

using namespace VELMOR;

bool Panner2d::have_colors = false;
Panner2d::Colors Panner2d::colors;

namespace {

// Colours are packed as red, green, blue, alpha from the top byte down. A negative alpha keeps the
// colour's own: 0x4884a973 ends in 0x73, about 0.45.
void
source (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c, double alpha = -1)
{
	cr->set_source_rgba (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, alpha < 0 ? (c & 0xff) / 255.0 : alpha);
}

} // namespace

Panner2d::Panner2d (std::shared_ptr<PannerShell> p, int h)
	: panner_shell (p)
	, position (ZELT::AngularVector (0.0, 0.0, 1.0))
	, drag_target (nullptr)
	, width (0)
	, height (h)
	, radius (0)
	, border (0)
	, hoffset (0)
	, voffset (0)
	, have_elevation (false)
	, _send_mode (false)
	, _sensitive (true)
{
	position.visible = true;
	if (!have_colors) {
		set_colors ();
		have_colors = true;
	}
	_color_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &Panner2d::color_handler));
	if (panner_shell) {
		panner_shell->Changed.connect (state_connections, ZELT::invalidator (*this), [this] () { handle_state_change (); }, gui_loop ());
		if (std::shared_ptr<Panner> pn = panner_shell->panner ()) {
			pn->SignalPositionChanged.connect (panner_connections, ZELT::invalidator (*this), [this] () { handle_position_change (); }, gui_loop ());
		}
	}
	set_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK);
	// This drops the panner connection made above and makes it anew, so a position change is heard
	// once. Neither call creates dots or speakers; those lists stay empty until reset.
	handle_state_change ();
	handle_position_change ();
}

Panner2d::~Panner2d ()
{
	_color_connection.disconnect ();
	// The targets in both lists are owned through plain pointers; the position marker is a member
	// and must not be deleted.
	for (Target* t : signals) {
		delete t;
	}
	for (Target* t : speakers) {
		delete t;
	}
}

void
Panner2d::set_colors ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	colors.background = ui.color ("mono panner bg");
	colors.send_bg = ui.color ("send bg");
	colors.send_pan = ui.color ("send pan");
	colors.crosshairs = 0x4884a9ff;
	colors.circle = 0x84c5e1ff;
	colors.rings = 0x4884a9ff;
	colors.width_positive = 0x4884a973;
	colors.width_negative = 0xff6b6b73;
	colors.position_outline = 0xffe7e7d9;
	colors.position_fill = 0xff6b6bd9;
	colors.signal_outline = 0x84c5e1cc;
	colors.signal_fill = 0x4884a9bf;
	colors.speaker_fill = 0x4884a9ff;
	colors.text = 0x84c5e1e6;
	/* the speakers' numbers in a colour of their own, whatever was drawn before */
	colors.speaker_text = ui.color ("neutral:foreground");
}

void
Panner2d::color_handler ()
{
	set_colors ();
	queue_draw ();
}

// Turns a screen angle in degrees into an azimuth. fmod keeps the sign of its first argument, so
// negative results are moved up a turn: 270 gives 0, and 90 gives -180 and then 180.
double
Panner2d::azimuth_of (double screen)
{
	double a = fmod (screen - 270.0, 360.0);
	if (a < 0) {
		a += 360.0;
	}
	return a;
}

// Matches the number of targets to n_inputs and to the panner's audio outputs, adding and deleting
// at the end so that the remaining ones keep their address. Without a panner there are no outputs,
// and all speakers go.
void
Panner2d::reset (uint32_t n_inputs)
{
	std::shared_ptr<Panner> p = panner_shell ? panner_shell->panner () : std::shared_ptr<Panner> ();
	const uint32_t n_outputs = p ? p->out ().n_audio () : 0;
	while (signals.size () < n_inputs) {
		signals.push_back (new Target (ZELT::AngularVector ()));
	}
	while (signals.size () > n_inputs) {
		delete signals.back ();
		signals.pop_back ();
	}
	label_signals ();
	for (uint32_t i = 0; i < signals.size (); ++i) {
		signals[i]->visible = true;
		if (p) {
			signals[i]->position = p->signal_position (i);
		}
	}
	while (speakers.size () < n_outputs) {
		speakers.push_back (new Target (ZELT::AngularVector ()));
	}
	while (speakers.size () > n_outputs) {
		delete speakers.back ();
		speakers.pop_back ();
	}
	std::shared_ptr<Speakers> layout = p ? p->get_speakers () : std::shared_ptr<Speakers> ();
	for (uint32_t k = 0; k < speakers.size (); ++k) {
		char buf[16];
		snprintf (buf, sizeof (buf), "%u", k + 1);
		speakers[k]->set_text (buf);
		// A layout may hold fewer speakers than there are outputs; those beyond it keep the
		// position they have.
		if (layout && k < layout->size ()) {
			speakers[k]->position = layout->speakers ()[k]->angles ();
		}
		speakers[k]->visible = true;
	}
	queue_draw ();
}

void
Panner2d::label_signals ()
{
	if (signals.empty ()) {
		return;
	}
	if (signals.size () == 1) {
		// The text has to be cleared, as this target may carry a letter or number from when there
		// were more signals.
		signals[0]->set_text ("");
	} else if (signals.size () == 2) {
		signals[0]->set_text (S_("Panner|L"));
		signals[1]->set_text (S_("Panner|R"));
	} else {
		for (uint32_t i = 0; i < signals.size (); ++i) {
			char buf[16];
			snprintf (buf, sizeof (buf), "%u", i + 1);
			signals[i]->set_text (buf);
		}
	}
}

void
Panner2d::handle_state_change ()
{
	// The shell may hold another panner by now, so the old one's signal is let go before the
	// current one is followed. With no panner nothing stays connected.
	panner_connections.drop_connections ();
	std::shared_ptr<Panner> p = panner_shell ? panner_shell->panner () : std::shared_ptr<Panner> ();
	if (!p) {
		queue_draw ();
		return;
	}
	p->SignalPositionChanged.connect (panner_connections, ZELT::invalidator (*this), [this] () { handle_position_change (); }, gui_loop ());
	const std::set<Noktal::Parameter> params = p->what_can_be_automated ();
	const bool elev = params.count (Noktal::Parameter (PanElevationAutomation)) > 0;
	// Elevation decides how far from the rim the marker and dots are drawn, so gaining or losing
	// it needs fresh positions.
	if (elev != have_elevation) {
		have_elevation = elev;
		handle_position_change ();
	}
	queue_draw ();
}

void
Panner2d::handle_position_change ()
{
	std::shared_ptr<Panner> p = panner_shell ? panner_shell->panner () : std::shared_ptr<Panner> ();
	if (!p || !p->pannable ()) {
		/* nothing to follow: an empty circle */
		queue_draw ();
		return;
	}
	std::shared_ptr<Pannable> pa = p->pannable ();
	// The controls run from 0 to 1: an azimuth of 0.25 becomes 90 degrees, an elevation of 0.5
	// becomes 45.
	position.position = ZELT::AngularVector (pa->pan_azimuth_control->get_value () * 360.0, pa->pan_elevation_control->get_value () * 90.0, 1.0);
	for (uint32_t i = 0; i < signals.size (); ++i) {
		signals[i]->position = p->signal_position (i);
	}
	if (std::shared_ptr<Speakers> layout = p->get_speakers ()) {
		for (uint32_t k = 0; k < speakers.size () && k < layout->size (); ++k) {
			speakers[k]->position = layout->speakers ()[k]->angles ();
		}
	}
	queue_draw ();
}

// Fits the circle into the smaller side and centres it. A 100 by 100 widget gets border 8, radius
// 46.5 and both offsets 4, so the circle spans 4 to 97.
void
Panner2d::on_size_allocate (Gtk::Allocation& a)
{
	width = a.get_width ();
	height = a.get_height ();
	border = height > 100 ? 25 : 8;
	// The half pixel puts the one pixel wide crosshairs on pixel centres, where they are drawn
	// sharp.
	radius = rint ((std::min (width, height) - border) / 2.0) + 0.5;
	hoffset = rint (std::max (border, (double) (width - height)) / 2.0);
	voffset = rint (std::max (border, (double) (height - width)) / 2.0);
	Gtk::DrawingArea::on_size_allocate (a);
}

// Maps the unit circle to pixels within the circle's own square, with y turned downwards and no
// offsets added: at radius 46.5 the point (0, 1) becomes (46.5, 0).
void
Panner2d::cart_to_gtk (ZELT::CartesianVector& c) const
{
	const double d = 2 * radius;
	c.x = d * (c.x * 0.5 + 0.5);
	c.y = d - d * (c.y * 0.5 + 0.5);
}

void
Panner2d::gtk_to_cart (ZELT::CartesianVector& c) const
{
	const double d = 2 * radius;
	// A widget smaller than its border has a negative radius: 5 by 5 gives -1.5. The centre is
	// returned instead of a division by zero or a mirrored point.
	if (d <= 0) {
		c.x = c.y = 0;
		return;
	}
	c.x = 2 * c.x / d - 1;
	c.y = 2 * (d - c.y) / d - 1;
}

// Puts the point on the rim in its own direction, from inside as well as from outside: (0.3, 0)
// becomes (1, 0).
void
Panner2d::clamp_to_circle (double& x, double& y) const
{
	double azi, ele, len, z;
	ZELT::cartesian_to_spherical (x, y, 0.0, azi, ele, len);
	ZELT::spherical_to_cartesian (azi, ele, 1.0, x, y, z);
}

// Lifts a point of the disc onto the upper half of the unit sphere: (0.6, 0) gets z 0.8. A point
// outside is drawn back to the rim with z 0, so (3, 4) becomes (0.6, 0.8); w is taken beforehand
// because x changes first.
void
Panner2d::sphere_project (double& x, double& y, double& z) const
{
	const double w = x * x + y * y;
	if (w < 1.0) {
		z = sqrt (1.0 - w);
	} else {
		x /= sqrt (w);
		y /= sqrt (w);
		z = 0;
	}
}

// Pixel position of a direction, without the widget's offsets. Elevation pulls the point inwards,
// 60 degrees to half the radius; without it a direction of length 1 lies on the rim.
void
Panner2d::frame_point (ZELT::AngularVector const& dir, bool use_elevation, double& x, double& y) const
{
	ZELT::CartesianVector c;
	ZELT::spherical_to_cartesian (screen_angle (dir.azi), use_elevation ? dir.ele : 0.0, dir.length, c.x, c.y, c.z);
	cart_to_gtk (c);
	x = c.x;
	y = c.y;
}

// The same point in widget coordinates, with elevation used only when the panner has it.
void
Panner2d::target_point (ZELT::AngularVector const& dir, double& x, double& y, bool use_elevation) const
{
	frame_point (dir, use_elevation && have_elevation, x, y);
	x += hoffset;
	y += voffset;
}

bool
Panner2d::on_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	const bool bypassed = panner_shell && panner_shell->bypassed ();
	source (cr, _send_mode ? colors.send_bg : colors.background, bypassed ? 0.2 : -1);
	cr->fill_preserve ();
	// The exposed area stays the clip for all that follows, so nothing is drawn outside it.
	cr->clip ();

	const double r = radius;
	// From here on the origin is the corner of the circle's square, which is why frame_point can
	// be used without offsets.
	cr->translate (hoffset, voffset);
	cr->set_line_width (1);
	source (cr, colors.crosshairs);
	cr->move_to (0, r);
	cr->line_to (2 * r, r);
	cr->stroke ();
	cr->move_to (r, 0);
	cr->line_to (r, 2 * r);
	cr->stroke ();
	cr->set_line_width (1.5);
	source (cr, colors.circle);
	cr->arc (r, r, r, 0, 2 * M_PI);
	cr->stroke ();
	// Radius as a share of the circle's, line width and alpha; -1 keeps the alpha of the ring
	// colour.
	struct Ring {
		double f, lw, alpha;
	} rings[] = { { 0.258819, 0.6, 0.9 }, { 0.5, 0.7, 0.9 }, { 0.707107, 0.8, -1 }, { 0.866025, 0.9, 0.9 }, { 0.965926, 1.0, 0.9 } };
	for (auto const& ring : rings) {
		cr->set_line_width (ring.lw);
		source (cr, colors.rings, ring.alpha);
		cr->arc (r, r, r * ring.f, 0, 2 * M_PI);
		cr->stroke ();
	}
	std::shared_ptr<Panner> p = panner_shell ? panner_shell->panner () : std::shared_ptr<Panner> ();
	// A bypassed or missing panner shows the empty circle and rings only.
	if (bypassed || !p || !p->pannable ()) {
		return true;
	}

	if (signals.size () >= 2) {
		const double w = p->pannable ()->pan_width_control->get_value ();
		const double a = p->pannable ()->pan_azimuth_control->get_value ();
		cr->save ();
		cr->translate (r, r);
		/* centred on the marker: a screen angle s lies at cairo's -(s + 90)
		 * degrees (cairo turns clockwise, y down) */
		cr->rotate (-(screen_angle (a * 360.0) + 90.0) * M_PI / 180.0 - M_PI * fabs (w));
		cr->move_to (0, 0);
		// The wedge covers the share |w| of a full turn: 0.5 fills half the circle, 1 or -1 all of
		// it. The sign picks only the colour.
		cr->arc_negative (0, 0, r, 2 * M_PI * fabs (w), 0);
		cr->close_path ();
		source (cr, w >= 0 ? colors.width_positive : colors.width_negative);
		cr->fill ();
		cr->restore ();
	}

	cr->select_font_face ("sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
	const double dot = small () ? 4 : 12;
	if (!small ()) {
		cr->set_font_size (10);
	}
	double x, y;
	frame_point (position.position, have_elevation, x, y);
	cr->arc (x, y, dot + 1, 0, 2 * M_PI);
	source (cr, colors.position_fill);
	cr->fill_preserve ();
	source (cr, colors.position_outline);
	cr->stroke ();

	for (Target* s : signals) {
		if (!s->visible) {
			continue;
		}
		frame_point (s->position, have_elevation, x, y);
		cr->arc (x, y, dot, 0, 2 * M_PI);
		if (_sensitive) {
			source (cr, _send_mode && !panner_shell->is_linked_to_route () ? colors.send_pan : colors.signal_fill);
		} else {
			cr->set_source_rgba (160 / 255.0, 160 / 255.0, 160 / 255.0, 1.0);
		}
		cr->fill_preserve ();
		// Without a new source here, an insensitive dot gets its outline in the same grey as its
		// fill.
		if (_sensitive) {
			source (cr, colors.signal_outline);
		}
		cr->stroke ();
		if (!small () && !s->text.empty ()) {
			source (cr, colors.text);
			cr->move_to (x - 4, y + 4);
			cr->show_text (s->text);
		}
	}

	int n = 0;
	for (Target* s : speakers) {
		// Counted before the visibility test, so a hidden speaker keeps its number and the later
		// ones don't move up.
		++n;
		if (!s->visible) {
			continue;
		}
		// Speakers are placed by their elevation even when the panner itself has none.
		frame_point (s->position, true, x, y);
		cr->move_to (x, y);
		cr->save ();
		// The start point was set before the rotation, so the symbol turns about the speaker's
		// place; the minus is there because cairo turns clockwise.
		cr->rotate (-screen_angle (s->position.azi) * M_PI / 180.0);
		cr->scale (small () ? 0.8 : 1.2, small () ? 0.8 : 1.2);
		cr->rel_line_to (4, -2);
		cr->rel_line_to (0, -7);
		cr->rel_line_to (5, 5);
		cr->rel_line_to (5, 0);
		cr->rel_line_to (0, 5);
		cr->rel_line_to (-5, 0);
		cr->rel_line_to (-5, 5);
		cr->rel_line_to (0, -7);
		cr->close_path ();
		source (cr, colors.speaker_fill);
		cr->fill ();
		cr->restore ();
		if (!small ()) {
			cr->set_font_size (16);
			// Length 0.85 puts the number on the speaker's own line, a little nearer the centre.
			ZELT::AngularVector label (s->position.azi, s->position.ele, 0.85);
			frame_point (label, true, x, y);
			char buf[16];
			snprintf (buf, sizeof (buf), "%d", n);
			source (cr, colors.speaker_text);
			cr->move_to (x, y);
			cr->show_text (buf);
		}
	}
	return true;
}

// Finds what a press at (x, y), in the circle's square, takes hold of. The marker wins whenever it
// is in reach, even if a speaker is nearer: with a reach of 30, a marker 20 pixels away beats a
// speaker 5 away. Signal dots are never returned, and is_signal stays true for the marker and for
// no hit.
Panner2d::Target*
Panner2d::find_closest_object (double x, double y, bool& is_signal)
{
	const float R = small () ? 10.f : 30.f;
	is_signal = true;
	double px, py;
	frame_point (position.position, have_elevation, px, py);
	const float d0 = sqrtf ((float) ((x - px) * (x - px) + (y - py) * (y - py)));
	if (d0 <= R) {
		return &position;
	}
	Target* best = nullptr;
	float best_d = d0;
	for (Target* s : speakers) {
		double sx, sy;
		/* where the speaker is drawn */
		frame_point (s->position, true, sx, sy);
		const float d = sqrtf ((float) ((x - sx) * (x - sx) + (y - sy) * (y - sy)));
		if (d < best_d) {
			best_d = d;
			best = s;
		}
	}
	if (best && best_d < R) {
		is_signal = false;
		return best;
	}
	return nullptr;
}

bool
Panner2d::on_button_press_event (GdkEventButton* ev)
{
	if (ev->type == GDK_2BUTTON_PRESS && ev->button == 1) {
		return false;
	}
	if (ev->button != 1 && ev->button != 2) {
		return false;
	}
	bool is_signal = true;
	drag_target = find_closest_object ((int) (ev->x - hoffset), (int) (ev->y - voffset), is_signal);
	if (drag_target && !is_signal) {
		if (std::shared_ptr<Panner> p = panner_shell->panner ()) {
			// A click on a speaker sends the azimuth there and starts no drag, so after a press
			// drag_target is the marker or null and never a speaker that reset could delete.
			p->set_azimuth (drag_target->position.azi / 360.0);
		}
		drag_target = nullptr;
	}
	// GDK reports the buttons held before this press, so a first press returns false here and the
	// marker starts to move with the motion that follows.
	return handle_motion ((int) ev->x, (int) ev->y, (GdkModifierType) ev->state);
}

bool
Panner2d::on_motion_notify_event (GdkEventMotion* ev)
{
	int x, y;
	GdkModifierType state;
	VELMOR_UI_UTILS::motion_position (ev, x, y, state);
	return handle_motion (x, y, state);
}

bool
Panner2d::on_button_release_event (GdkEventButton* ev)
{
	if (ev->button == 2 && Zedor2ezu::Keyboard::modifier_state_contains (ev->state, Zedor2ezu::Keyboard::TertiaryModifier)) {
		toggle_bypass ();
		drag_target = nullptr;
		return true;
	}
	if (ev->button == 1 || ev->button == 2) {
		// The state still includes the button being released, so the marker takes the pointer's
		// last place before the drag ends.
		const bool r = handle_motion ((int) floor (ev->x), (int) floor (ev->y), (GdkModifierType) ev->state);
		drag_target = nullptr;
		return r;
	}
	return false;
}

// Shared by press, motion and release. It returns false when no button is held or nothing was
// grabbed; a drag with the middle button is taken but moves nothing.
bool
Panner2d::handle_motion (int evx, int evy, GdkModifierType state)
{
	if (!(state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK)) || !drag_target) {
		return false;
	}
	if (!(state & GDK_BUTTON1_MASK) || (state & GDK_BUTTON2_MASK)) {
		return true;
	}
	std::shared_ptr<Panner> p = panner_shell ? panner_shell->panner () : std::shared_ptr<Panner> ();
	if (!p) {
		return true;
	}
	const int x = (int) (evx - hoffset);
	const int y = (int) (evy - voffset);
	double px, py;
	frame_point (position.position, have_elevation, px, py);
	// A pointer on the marker's own pixel writes nothing, so a click without movement there
	// doesn't replace the exact position with a rounded one.
	if (x == (int) px && y == (int) py) {
		return true;
	}
	ZELT::CartesianVector c (x, y, 0);
	gtk_to_cart (c);
	if (have_elevation) {
		sphere_project (c.x, c.y, c.z);
		double azi, ele, len;
		ZELT::cartesian_to_spherical (c.x, c.y, c.z, azi, ele, len);
		p->set_azimuth (azimuth_of (azi) / 360.0);
		// z lies between 0 and 1, which gives an elevation from 0 to 1 for 0 to 90 degrees: z 0.8
		// is about 53 degrees, or 0.59.
		p->set_elevation (asin (c.z) * 2.0 / M_PI);
	} else {
		// Without elevation only the pointer's direction counts, and its distance from the centre
		// is dropped.
		clamp_to_circle (c.x, c.y);
		double azi, ele, len;
		ZELT::cartesian_to_spherical (c.x, c.y, 0.0, azi, ele, len);
		p->set_azimuth (azimuth_of (azi) / 360.0);
	}
	return true;
}

bool
Panner2d::on_scroll_event (GdkEventScroll* ev)
{
	std::shared_ptr<Panner> p = panner_shell ? panner_shell->panner () : std::shared_ptr<Panner> ();
	if (!p || !p->pannable ()) {
		return true;
	}
	const double a = p->pannable ()->pan_azimuth_control->get_value ();
	switch (ev->direction) {
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_LEFT:
		// A step is one degree, as the azimuth control counts a full turn as 1.
		p->set_azimuth (a + 1.0 / 360.0);
		break;
	case GDK_SCROLL_UP:
	case GDK_SCROLL_RIGHT:
		p->set_azimuth (a - 1.0 / 360.0);
		break;
	default:
		break;
	}
	return true;
}

void
Panner2d::toggle_bypass ()
{
	if (panner_shell) {
		panner_shell->set_bypassed (!panner_shell->bypassed ());
	}
}

void
Panner2d::set_send_drawing_mode (bool yn)
{
	if (_send_mode != yn) {
		_send_mode = yn;
		queue_draw ();
	}
}

void
Panner2d::set_sensitive (bool yn)
{
	if (_sensitive != yn) {
		_sensitive = yn;
		queue_draw ();
	}
}

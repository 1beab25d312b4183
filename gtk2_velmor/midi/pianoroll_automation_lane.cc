/*
 * Builds the canvas items of one controller lane in two places: a band under the given parent, and
 * a header in the piano roll's header group. The constructor lays the header out once, from the
 * font height, UI scale and header width it reads there. place() then moves band and header
 * together and keeps the band's y and height, zero until then, for the views to read. The
 * constructor sets no fill, so deduce_color() has to follow.
 */
#include <algorithm>
#include <cmath>

#include "zedor2ezu/colors.h"

#include "velmor/control/automation_types.h"

#include "canvas/button.h"
#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"

#include "config/ui_config.h"
#include "midi/canvas_icon.h"
#include "midi/pianoroll_automation_lane.h"

#include "text/i18n.h"

using VelmorCanvas::Duple;
using VelmorCanvas::Rect;

Pianoroll::AutomationLane::AutomationLane (Noktal::Parameter const& p, Pianoroll const& pr, VelmorCanvas::Item* parent, unsigned int)
	: rect (new VelmorCanvas::Rectangle (parent))
	, label_group (new VelmorCanvas::Container (pr.lane_header_group ()))
	, label (nullptr)
	, separator (nullptr)
	, close_icon (nullptr)
	, clear_button (nullptr)
	, _parameter (p)
	, _header_width (pr.header_width ())
	, _y (0)
	, _height (0)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const double s = ui.get_ui_scale ();
	const double pad = std::trunc (4 * s);
	const int ip = (int) pad;
	const std::string name = pr.parameter_name (p);

	label = new VelmorCanvas::Text (label_group);
	separator = new VelmorCanvas::Line (label_group);
	close_icon = new VelmorCanvas::Icon (label_group, VelmorWidgets::VelmorIcon::CloseCross);
	if (p.type () != VELMOR::MidiVelocityAutomation) {
		clear_button = new VelmorCanvas::Button (label_group, _("Clear"), ui.get_small_font ());
	}

	rect->set_outline_what (VelmorCanvas::Rectangle::TOP);
	rect->set_outline_color (ui.color ("track separator"));
	rect->set_name (std::string ("pr auto group for ") + name);
	label_group->set_name (std::string ("pr auto header for ") + name);

	label->set_color (ui.color ("gtk_foreground"));
	label->set_font_description (ui.get_small_font ());
	label->set (name);
	const int h = (int) label->text_height ();
	// The icon is a square as high as the text. With pad 4 and a text height of 12 it spans 4 to
	// 16, and the name starts at 20.
	label->set_position (Duple (h + 2 * ip, pad));

	separator->set_outline_color (ui.color ("track separator"));
	separator->set (Duple (0, 0), Duple (_header_width, 0));

	close_icon->set (Rect (pad, pad, ip + h, ip + h));
	close_icon->set_outline_color (ui.color ("gtk_foreground"));

	// In a header 200 wide with those sizes 176 is left for the name; a button 50 wide takes 54
	// more, leaving 122.
	double avail = _header_width - h - 3 * ip;
	if (clear_button) {
		clear_button->set_text_color (ui.color ("gtk_foreground"));
		clear_button->set_highlight (true);
		clear_button->set_padding (2 * s);
		double bw, bh;
		clear_button->size_request (bw, bh);
		clear_button->set_position (Duple (_header_width - bw - pad, pad));
		avail -= bw + pad;
	}
	// A header too narrow for its items would give a negative width, so zero is the floor.
	label->clamp_width (std::max (0.0, avail));
}

Pianoroll::AutomationLane::~AutomationLane ()
{
	/* the header's items go with their group */
	delete rect;
	delete label_group;
}

void
Pianoroll::AutomationLane::deduce_color (unsigned int index)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const Zedor2ezu::Color base = ui.color ("midi automation track fill");
	const Zedor2ezu::Color plain = ui.color_mod (base, "automation track fill");
	if (index % 2 == 0) {
		double r, g, b, a;
		Zedor2ezu::color_to_rgba (plain, r, g, b, a);
		// The lighter fill takes its alpha from the plain one, so both kinds of lane are equally
		// transparent.
		rect->set_fill_color (Zedor2ezu::change_alpha (Zedor2ezu::HSV (base).lighter (0.1).color (), a));
	} else {
		rect->set_fill_color (plain);
	}
}

void
Pianoroll::AutomationLane::place (double y, double header_y, double h)
{
	_y = y;
	_height = h;
	rect->set (Rect (0, y, VelmorCanvas::COORD_MAX, y + h));
	label_group->set_position (Duple (0, header_y));
}

/*
 * Draws one row of the cue column and keeps its colours in step with the pointer, the recording of
 * cues and the colour file. Each of these routes ends in set_default_colors, which works the
 * resting colours out afresh, so highlights laid over them by the event handler need no saved
 * state. Layout is separate: an allocation places the circle and the name from the row's size.
 */
#include <cmath>

#include "zedor2ezu/colors.h"

#include "velmor/cues/trigger.h"

#include "canvas/circle.h"
#include "canvas/text.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"

#include "midi/cue_entry.h"

using VelmorCanvas::Duple;
using VelmorCanvas::Rect;

CueEntry::CueEntry (VelmorCanvas::Item* parent, uint64_t cue_index)
	: VelmorCanvas::Rectangle (parent)
	, _circle (nullptr)
	, _name_text (nullptr)
	, _cue_index (cue_index)
	, _pressed (false)
{
	// The circle and the text ignore events, so the pointer over either still acts on the
	// rectangle, whose handler is the one connected here. Both must exist before
	// set_default_colors runs at the end, as it dereferences them.
	set_layout_sensitive (true);
	set_name ("cue " + std::to_string (cue_index));
	Event.connect (sigc::mem_fun (*this, &CueEntry::event_handler));
	set_outline (false);
	set_fill (true);
	set_fill_color (UIConfiguration::instance ().color ("theme:bg"));

	_circle = new VelmorCanvas::Circle (this);
	_circle->set_outline (false);
	_circle->set_fill (true);
	_circle->set_name ("slot_selector_button");
	_circle->show ();

	_name_text = new VelmorCanvas::Text (this);
	_name_text->set_name ("slot_selector_button");
	_name_text->set (VELMOR::cue_marker_name ((int32_t) cue_index));
	_name_text->set_ignore_events (true);
	_name_text->show ();
	_circle->set_ignore_events (true);

	set_tooltip (_("Click to launch all clips in this row\nRight-click to select properties for all clips in this row"));

	// Delivered through the GUI loop, since the handler recolours canvas items; the connection is
	// held in _connections and so ends with the entry.
	VELMOR::TriggerBox::CueRecordingChanged.connect (_connections, ZELT::invalidator (*this), [this] () { rec_state_changed (); }, gui_loop ());
	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &CueEntry::ui_parameter_changed));
	set_default_colors ();
}

void
CueEntry::set_default_colors ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	/* rows in pairs: 0 and 1 darker, 2 and 3 lighter, ... */
	const bool dark = (_cue_index & 2) == 0;
	Zedor2ezu::HSV bg (ui.color ("theme:bg"));
	Zedor2ezu::HSV fg (ui.color ("location marker"));
	if (dark) {
		bg = bg.darker (0.25);
		fg = fg.darker (0.2);
	}
	set_fill_color (bg.color ());
	_circle->set_fill_color (VELMOR::TriggerBox::_cue_recording.load () ? ui.color ("alert:ruddy") : fg.color ());
	_name_text->set_color (ui.color ("neutral:foreground"));
}

void
CueEntry::rec_state_changed ()
{
	set_default_colors ();
}

void
CueEntry::ui_parameter_changed (std::string const& key)
{
	if (key == "color-file") {
		set_default_colors ();
	}
}

bool
CueEntry::event_handler (GdkEvent* ev)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		_pressed = true;
		set_fill_color (ui.color ("neutral:foregroundest"));
		break;
	case GDK_BUTTON_RELEASE:
		_pressed = false;
		set_default_colors ();
		break;
	case GDK_ENTER_NOTIFY:
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			_circle->set_fill_color (ui.color ("neutral:foregroundest"));
			// Lightens whatever fill is there now, so the reset on leaving is what keeps repeated
			// hovering from growing ever brighter.
			set_fill_color (Zedor2ezu::HSV (fill_color ()).lighter (0.15).color ());
		}
		break;
	case GDK_LEAVE_NOTIFY:
		_pressed = false;
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			set_default_colors ();
		}
		break;
	default:
		break;
	}
	return false;
}

void
CueEntry::_size_allocate (Rect const& r)
{
	VelmorCanvas::Rectangle::_size_allocate (r);
	const double w = get ().width ();
	const double h = get ().height ();
	// Half the height serves for both coordinates, which puts the circle at the left end: a row 20
	// high at scale 1 gets its centre at (10, 10) and radius 9. The max keeps the radius from
	// going negative in a very low row.
	_circle->set_center (Duple (h / 2, h / 2));
	_circle->set_radius (std::max (0.0, h / 2 - UIConfiguration::instance ().get_ui_scale ()));
	_name_text->set_font_description (UIConfiguration::instance ().get_normal_font ());
	_name_text->set_alignment (Pango::ALIGN_CENTER);
	_name_text->set_position (Duple (std::trunc ((w - _name_text->text_width ()) / 2), std::trunc ((h + 0.5 - _name_text->text_height ()) / 2)));
}

/*
 * Builds a column of buttons that launch one cue row in every track, with one below them that
 * stops all clips. The row number given to a CueButton, or -1 for the stop button, decides its
 * name, tooltip, drawing and action. Presses go straight to theVelmorUI; the buttons keep no play
 * state and look the same before and after.
 */
#include <gtkmm/drawingarea.h>

#include "zelt/compose.h"
#include "zedor2ezu/keyboard.h"

#include "velmor/cues/trigger.h"

#include "app/ui/velmor_ui.h"
#include "config/i18n.h"

using ZELT::string_compose;
#include "pages/cues/cue_box_widget.h"

namespace {

/* a square button drawn with a play triangle (a cue) or a stop square */
class CueButton : public Gtk::EventBox
{
public:
	CueButton (int row)
		: _row (row)
	{
		// on_expose_event() paints from (0, 0) of get_window(), so the button needs a window of
		// its own; without one that would be the parent's.
		set_visible_window (true);
		add_events (Gdk::BUTTON_PRESS_MASK);
		set_size_request (32, 22);
		if (row >= 0) {
			set_name (string_compose ("cue button %1", VELMOR::cue_marker_name (row)));
			set_tooltip_text (string_compose (_("Launch cue %1 in every track"), VELMOR::cue_marker_name (row)));
		} else {
			set_name ("stop all cues");
			set_tooltip_text (_("Click to stop all clips\nCtrl-click to stop them at once"));
		}
	}

protected:
	bool on_expose_event (GdkEventExpose*) override
	{
		Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
		const int w = get_allocation ().get_width ();
		const int h = get_allocation ().get_height ();
		cr->set_source_rgb (0.14, 0.14, 0.15);
		cr->rectangle (0, 0, w, h);
		cr->fill ();
		cr->set_source_rgb (0.08, 0.08, 0.09);
		cr->rectangle (0, h - 1, w, 1);
		cr->fill ();
		// The margin follows the height: at 22 pixels it is 6.16, so the triangle spans 6.16 to
		// 15.84 down and 4 to 13.68 across.
		const double m = h * 0.28;
		if (_row < 0) {
			cr->set_source_rgb (0.85, 0.3, 0.25);
			cr->rectangle (m, m, w - 2 * m, h - 2 * m);
			cr->fill ();
			return true;
		}
		/* a play triangle and the cue's name */
		cr->set_source_rgb (0.75, 0.75, 0.75);
		cr->move_to (4, m);
		cr->line_to (4 + (h - 2 * m), h / 2.0);
		cr->line_to (4, h - m);
		cr->close_path ();
		cr->fill ();
		Glib::RefPtr<Pango::Layout> l = create_pango_layout (VELMOR::cue_marker_name (_row));
		Pango::FontDescription font ("Sans Bold 8");
		l->set_font_description (font);
		int tw, th;
		l->get_pixel_size (tw, th);
		cr->move_to (w - tw - 4, (h - th) / 2);
		l->show_in_cairo_context (cr);
		return true;
	}

	// Each path returns true, so a press goes no further up the widget tree, even when it is
	// ignored.
	bool on_button_press_event (GdkEventButton* ev) override
	{
		/* a double click launches once */
		if (ev->type != GDK_BUTTON_PRESS || ev->button != 1 || !VELMOR_UI::theVelmorUI) {
			return true;
		}
		if (_row >= 0) {
			VELMOR_UI::theVelmorUI->trigger_cue_row (_row);
		} else {
			VELMOR_UI::theVelmorUI->stop_all_cues (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier));
		}
		return true;
	}

private:
	int _row;
};

} // namespace

CueBoxWidget::CueBoxWidget ()
{
	set_spacing (0);
	/* level with the strips' names */
	Gtk::DrawingArea* head = Gtk::manage (new Gtk::DrawingArea);
	head->set_size_request (32, 24);
	pack_start (*head, false, false);
	// The loop index is the cue row that the button launches, so the order of packing is the order
	// of the cues.
	for (uint32_t i = 0; i < VELMOR::TriggerBox::default_triggers_per_box; ++i) {
		CueButton* b = Gtk::manage (new CueButton ((int) i));
		pack_start (*b, false, false);
		_buttons.push_back (b);
	}
	_stop_all = Gtk::manage (new CueButton (-1));
	pack_start (*_stop_all, false, false, 2);
	show_all ();
}

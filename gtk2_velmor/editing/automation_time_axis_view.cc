/*
 * Draws one automation row under a parent row: a background rectangle and a line through the
 * points of the control's list, both in the row's main group. Height changes go to the base row
 * first and then to the rectangle and the line; zoom changes reach the line before the base row.
 */
#include "zelt/controllable.h"

#include "velmor/control/automation_control.h"
#include "velmor/mixer/stripable.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "config/ui_config.h"
#include "editing/automation_time_axis_view.h"
#include "editing/public_editor.h"

using namespace VelmorCanvas;

AutomationTimeAxisView::AutomationTimeAxisView (VELMOR::Session* s, std::shared_ptr<VELMOR::Stripable> strip,
                                                std::shared_ptr<VELMOR::AutomationControl> c, Noktal::Parameter const& p,
                                                PublicEditor& ed, TimeAxisView& parent, Canvas& canvas, std::string const& name)
	: TimeAxisView (s, ed, &parent, canvas)
	, _stripable (strip)
	, _control (c)
	, _parameter (p)
	, _base_rect (0)
{
	name_label.set_text (name);
	controls_base_unselected_name = "AutomationTrackControlsBase";
	controls_base_selected_name = "AutomationTrackControlsBaseSelected";

	_base_rect = new Rectangle (main_group);
	_base_rect->set_name ("automation base rect");
	_base_rect->set_fill_color (UIConfiguration::instance ().color_mod ("automation track fill", "automation track fill"));
	_base_rect->set_outline (false);
	_base_rect->lower_to_bottom ();

	_line.reset (new EditorAutomationLine (name, this, *main_group, c->alist (), c));
	_line->add_visibility (AutomationLine::ControlPoints);
	// The line is given its height and zoom first, so that both are set when reset() builds the
	// points.
	set_height (preset_height (HeightNormal));
	_line->set_samples_per_pixel (ed.get_current_zoom ());
	_line->reset ();
	reset_visual_state ();
}

AutomationTimeAxisView::~AutomationTimeAxisView ()
{
	// Set before the signal, so that listeners find the row already marked as going; the line
	// still exists while they run.
	in_destructor = true;
	CatchDeletion (this); /* EMIT SIGNAL */
	_line.reset ();
}

std::string
AutomationTimeAxisView::state_id () const
{
	return _control ? std::string ("automation ") + _control->id ().to_s () : std::string ();
}

bool
AutomationTimeAxisView::marked_for_display () const
{
	std::string const v = gui_property ("visible");
	// Starts false, so a row without a saved "visible" property is not marked for display.
	bool yn = false;
	if (!v.empty ()) {
		ZELT::string_to_bool (v, yn);
	}
	return yn;
}

void
AutomationTimeAxisView::set_height (uint32_t h, TrackHeightMode m, bool from_idle)
{
	TimeAxisView::set_height (h, m, from_idle);
	if (_base_rect) {
		// Uses current_height() rather than h, so the rectangle follows the height the base row
		// settled on.
		_base_rect->set (Rect (0, 0, COORD_MAX, current_height ()));
	}
	if (_line) {
		_line->set_height (current_height ());
	}
}

void
AutomationTimeAxisView::set_samples_per_pixel (double spp)
{
	if (_line) {
		_line->set_samples_per_pixel (spp);
	}
	TimeAxisView::set_samples_per_pixel (spp);
}

guint32
AutomationTimeAxisView::show_at (double y, int& nth, Gtk::VBox* parent)
{
	const guint32 h = TimeAxisView::show_at (y, nth, parent);
	_base_rect->show ();
	return h;
}

/*
 * Swaps the canvas's one column when another box is set: the old item leaves the root and is
 * deleted before its successor is built there.
 */
#include "velmor/cues/trigger.h"

#include "config/ui_config.h"
#include "pages/cues/trigger_box_ui.h"
#include "pages/cues/trigger_box_widget.h"

TriggerBoxWidget::TriggerBoxWidget (VELMOR::Session* s, float w, float h)
	: FittedCanvasWidget (w, h, true)
	, _session (s)
	, _column (nullptr)
{
	use_intermediate_surface (false);
	set_background_color (UIConfiguration::instance ().color ("theme:bg"));
}

void
TriggerBoxWidget::set_triggerbox (std::shared_ptr<VELMOR::TriggerBox> box)
{
	if (_column) {
		root ()->remove (_column);
		delete _column;
		_column = nullptr;
	}
	if (box) {
		_column = new TriggerBoxUI (root (), _session, box);
		repeat_size_allocation ();
	}
}

std::vector<TriggerEntry*> const&
TriggerBoxWidget::entries () const
{
	// The method returns a reference, so the empty case needs a list that outlives the call.
	static std::vector<TriggerEntry*> const none;
	return _column ? _column->entries () : none;
}

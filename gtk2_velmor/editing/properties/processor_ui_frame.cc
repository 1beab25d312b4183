/*
 * Puts a plug-in's editor next to a narrow column of controls and remembers whether the editor was
 * open. The constructor packs the widgets, looks up the stored state and applies it through
 * show_collapsed (). A click on the collapse button flips _visible, applies it the same way and
 * writes it back with save_state (). Bypass takes a longer path: the click goes to the processor,
 * and the indicator is set from the processor's ActiveChanged signal.
 */
#include "editing/properties/processor_ui_frame.h"

#include <algorithm>
#include <list>

#include "zelt/compose.h"
#include "zelt/event_loop.h"
#include "zelt/string_convert.h"
#include "zelt/xml.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/process/processor.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_icon.h"

#include "app/ui/velmor_ui.h"
#include "config/gui_object_state.h"
#include "text/i18n.h"
#include "plugins/windows/generic_pluginui.h"

using namespace VelmorWidgets;

namespace {

// Null as long as there is no UI object; the constructor then opens the editor and save_state ()
// writes nothing.
GUIObjectState*
gui_state ()
{
	return VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->gui_object_state_object () : nullptr;
}

} // namespace

ProcessorUIFrame::ProcessorUIFrame (std::shared_ptr<VELMOR::Route> route, std::shared_ptr<VELMOR::Processor> processor, GenericPluginUI* ui)
	: _hbox (false, 0)
	, _button_box (false, 0)
	, _name_label (processor->display_name (), false)
	, _collapse_button (VelmorButton::default_elements, true)
	, _bypass_button (VelmorButton::Element (8), false)
	, _strip_id (ZELT::string_compose ("strip %1", route->id ().to_s ()))
	, _frame_id (ZELT::string_compose ("procuiframe %1", processor->id ().to_s ()))
	, _plugin_ui (ui)
	, _processor (processor)
{
	_name_label.set_angle (90);
	_collapse_button.set_icon (VelmorIcon::TriangleRight);
	_collapse_button.set_name ("processor collapse button");
	_collapse_button.set_tweaks (VelmorButton::Square);
	_bypass_button.set_tweaks (VelmorButton::ExpandtoSquare);
	// Keeps the show_all () below, and a later one on a parent, from opening a collapsed editor:
	// its visibility is left to show_collapsed ().
	_plugin_ui->set_no_show_all (true);
	_collapse_button.set_size_request (15, 15);
	_bypass_button.set_size_request (15, 15);

	_button_box.pack_start (_collapse_button, false, false, 0);
	_button_box.pack_start (_name_label, true, true, 0);
	_button_box.pack_start (_bypass_button, false, false, 4);
	_hbox.pack_start (_button_box, false, false, 0);
	_hbox.pack_start (*_plugin_ui, true, true, 0);
	add (_hbox);
	show_all ();

	set_tooltip (_collapse_button, _("Collapse"));
	set_tooltip (_bypass_button, _("Bypass"));

	// ActiveChanged reports changes only, so the first state is read by hand.
	_bypass_button.set_active (_processor->active ());

	_collapse_button.signal_clicked.connect (sigc::mem_fun (*this, &ProcessorUIFrame::collapse_clicked));
	_bypass_button.signal_clicked.connect (sigc::mem_fun (*this, &ProcessorUIFrame::bypass_clicked));
	_processor->ActiveChanged.connect (_connections, ZELT::invalidator (*this), [this] () { _bypass_button.set_active (_processor->active ()); },
	                                   ZELT::EventLoop::get_event_loop_for_thread ());

	/* expanded unless it was collapsed before */
	bool visible = true;
	GUIObjectState* st = gui_state ();
	if (st) {
		// The ids are searched first because get_or_add_node () would leave an empty strip node
		// behind just for looking.
		std::list<std::string> const ids = st->all_ids ();
		if (std::find (ids.begin (), ids.end (), _strip_id) != ids.end ()) {
			if (XMLNode* frame = GUIObjectState::get_node (st->get_or_add_node (_strip_id), _frame_id)) {
				std::string v;
				bool b;
				// A missing property or a text that is no boolean leaves the editor expanded.
				if (frame->get_property ("visible", v) && ZELT::string_to_bool (v, b)) {
					visible = b;
				}
			}
		}
	}
	_visible = visible;
	_collapse_button.set_active (!visible);
	show_collapsed (visible);
}

ProcessorUIFrame::~ProcessorUIFrame ()
{
	/* the editor is its owner's to delete, not ours to destroy */
	if (_plugin_ui && _plugin_ui->get_parent () == &_hbox) {
		// The editor must still be alive here, since its parent is asked for.
		_hbox.remove (*_plugin_ui);
	}
	// Dropped before the processor is released, because the connected handler reads _processor.
	_connections.drop_connections ();
	_processor.reset ();
}

// The argument is true for a shown editor, whatever the name suggests. Only icon and widget change
// here; _visible and the stored state are the caller's business.
void
ProcessorUIFrame::show_collapsed (bool visible)
{
	_collapse_button.set_icon (visible ? VelmorIcon::TriangleLeft : VelmorIcon::TriangleRight);
	if (visible) {
		_plugin_ui->show ();
	} else {
		_plugin_ui->hide ();
	}
}

void
ProcessorUIFrame::collapse_clicked ()
{
	/* the button flips its own state as it tells of the click */
	_visible = !_visible;
	show_collapsed (_visible);
	save_state ();
}

void
ProcessorUIFrame::bypass_clicked ()
{
	/* the indicator follows when the processor says it changed */
	if (_processor->active ()) {
		_processor->deactivate ();
	} else {
		_processor->activate ();
	}
}

void
ProcessorUIFrame::save_state () const
{
	GUIObjectState* st = gui_state ();
	if (!st) {
		return;
	}
	// Here missing nodes are created. A collapsed editor stores false, which the constructor reads
	// back as a hidden editor and an active button.
	XMLNode* strip = st->get_or_add_node (_strip_id);
	XMLNode* frame = GUIObjectState::get_or_add_node (strip, _frame_id);
	frame->set_property ("visible", ZELT::bool_to_string (_visible));
}

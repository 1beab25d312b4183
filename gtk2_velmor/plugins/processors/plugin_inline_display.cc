/*
 * Fits a plug-in's inline picture into a processor row: its fixed width, its changing height, its
 * frame, its tooltip and its double clicks. The height follows what was drawn, within a limit that
 * is lowered when the surrounding list begins to scroll. Clicks are passed on to the row or to the
 * box that holds it.
 */
#include "plugins/processors/plugin_inline_display.h"

#include <gtkmm/scrolledwindow.h>

#include "zelt/compose.h"

#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"

#include "text/i18n.h"
#include "plugins/processors/processor_box.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

ProcessorEntry::PluginInlineDisplay::PluginInlineDisplay (ProcessorEntry& e, std::shared_ptr<Plugin> p, uint32_t max_height)
	: PluginDisplay (p, max_height)
	, _entry (e)
	, _scroll_seen (false)
	, _configured_max_height (max_height)
{
	std::string const toggle = ZELT::string_compose (_("\n%1+double-click to toggle inline-display"), Keyboard::tertiary_modifier_name ());
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (e.processor ());
	if (ProcessorBox::plugin_has_own_editor (pi)) {
		VelmorWidgets::set_tooltip (*this, ZELT::string_compose (_("<b>%1</b>\nDouble-click to show GUI.\n%2+double-click to show generic GUI.%3"),
		                                                        e.name (Wide), Keyboard::secondary_modifier_name (), toggle));
	} else {
		VelmorWidgets::set_tooltip (*this, ZELT::string_compose (_("<b>%1</b>\nDouble-click to show generic GUI.%2"), e.name (Wide), toggle));
	}
}

void
ProcessorEntry::PluginInlineDisplay::on_size_request (Gtk::Requisition* req)
{
	/* the rows are narrower than a plug-in window's display */
	req->width = 56;
	req->height = _cur_height;
}

// A scroll bar narrows the rows, which can change the drawn height and so the need for the bar;
// the cap breaks that circle. With a configured maximum of 100, a change from 40 to 60 just as the
// bar appears sets the limit to 60, so a following request for 80 gives 60 and changes nothing.
void
ProcessorEntry::PluginInlineDisplay::update_height_alloc (uint32_t inline_height)
{
	uint32_t const h = std::min (inline_height, _max_height);
	/* the processor list's scrolled window, four parents above ours */
	bool scrolling = false;
	Gtk::Widget* w = get_parent ();
	for (int i = 0; i < 4 && w; ++i) {
		w = w->get_parent ();
	}
	if (Gtk::ScrolledWindow* sw = dynamic_cast<Gtk::ScrolledWindow*> (w)) {
		scrolling = sw->get_vscrollbar () && sw->get_vscrollbar ()->get_visible ();
	}
	if (h != _cur_height) {
		// The resize is only queued here, so the size request that follows already reads the new
		// height stored below.
		queue_resize ();
		/* once the list starts to scroll the display grows no further */
		_max_height = (scrolling && !_scroll_seen) ? h : _configured_max_height;
		_cur_height = h;
	}
	_scroll_seen = scrolling;
}

void
ProcessorEntry::PluginInlineDisplay::display_frame (cairo_t* cr, double w, double h)
{
	Zedor2ezu::rounded_rectangle (cr, 1.5, -0.5, w - 3, h - 1, 2.5);
}

// The toggle is tested first, since the edit branch below would take the same double click. An
// unhandled press returns false, which lets it travel on to the row.
bool
ProcessorEntry::PluginInlineDisplay::on_button_press_event (GdkEventButton* ev)
{
	std::shared_ptr<Processor> p = _entry.processor ();
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
	bool const dbl = ev->type == GDK_2BUTTON_PRESS && ev->button == 1;
	if (pi && pi->plugin () && pi->plugin ()->has_inline_display () && dbl && Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)) {
		/* toggles and saves the row's state */
		_entry.toggle_inline_display_visibility ();
		return true;
	}
	if (p && _entry._parent && (Keyboard::is_edit_event (ev) || dbl)) {
		if (Keyboard::modifier_state_equals (ev->state, Keyboard::SecondaryModifier)) {
			_entry._parent->generic_edit_processor (p);
		} else {
			_entry._parent->edit_processor (p);
		}
		return true;
	}
	return false;
}

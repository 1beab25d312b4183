#include "editing/properties/region_fx_box.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>

#include "zelt/compose.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/region.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/region_fx_plugin.h"

#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"
#include "widgets/misc_widgets.h"

#include "app/shell/actions.h"
#include "config/i18n.h"
#include "plugins/windows/plugin_ui.h"

RegionEditor::RegionFxEntry::RegionFxEntry (std::shared_ptr<VELMOR::RegionFxPlugin> rfx, bool pre)
	: _button (VelmorWidgets::VelmorButton::default_elements)
	, _rfx (rfx)
	, _selectable (false)
{
	_box.pack_start (_button, true, true);
	/* a stub stands for a plug-in that is not installed here */
	std::shared_ptr<VELMOR::Plugin> p = _rfx->plugin ();
	_selectable = (bool) p;
	_button.set_text (name ());
	_button.set_active (true);
	const std::string n = Glib::Markup::escape_text (name ());
	if (!p) {
		_button.set_name ("processor stub");
		_tooltip = ZELT::string_compose (_("<b>%1</b>\nThe Plugin is not available on this system\nand has been replaced by a stub."), n);
	} else {
		_button.set_name (pre ? "processor prefader" : "processor postfader");
		if (PluginUIWindow::has_editor (p)) {
			_tooltip = ZELT::string_compose (_("<b>%1</b>\nDouble-click to show GUI.\n%2+double-click to show generic GUI."), n,
			                                 Zedor2ezu::Keyboard::secondary_modifier_name ());
		} else {
			_tooltip = ZELT::string_compose (_("<b>%1</b>\nDouble-click to show generic GUI."), n);
		}
	}
	VelmorWidgets::set_tooltip (_button, _tooltip);
	_box.show ();
	_button.show ();
}

std::string
RegionEditor::RegionFxEntry::name () const
{
	return _rfx->name ();
}

void
RegionEditor::RegionFxEntry::set_visual_state (Zedor2ezu::VisualState s, bool onoff)
{
	int v = (int) _button.visual_state ();
	if (onoff) {
		v |= (int) s;
	} else {
		v &= ~(int) s;
	}
	_button.set_visual_state (Zedor2ezu::VisualState (v));
}

bool
RegionEditor::RegionFxEntry::can_copy_state (Zedor2ezu::DnDVBoxChild* o) const
{
	RegionFxEntry* other = dynamic_cast<RegionFxEntry*> (o);
	if (!other || other->_rfx == _rfx) {
		return false;
	}
	std::shared_ptr<VELMOR::Plugin> me = _rfx->plugin ();
	std::shared_ptr<VELMOR::Plugin> them = other->_rfx->plugin ();
	return me && them && me->type () == them->type () && me->unique_id () == them->unique_id ();
}

/* ---------------------------------------------------------------------- */

namespace {

std::list<Gtk::TargetEntry>
fx_targets ()
{
	std::list<Gtk::TargetEntry> t;
	t.push_back (Gtk::TargetEntry ("x-velmor/region-fx", Gtk::TARGET_SAME_APP));
	t.push_back (Gtk::TargetEntry ("x-velmor/plugin.info", Gtk::TARGET_SAME_APP));
	t.push_back (Gtk::TargetEntry ("x-velmor/plugin.favorite", Gtk::TARGET_SAME_APP));
	return t;
}

} // namespace

RegionEditor::RegionFxBox* RegionEditor::RegionFxBox::_current_box = nullptr;
Zedor2ezu::Bindings* RegionEditor::RegionFxBox::_bindings = nullptr;
Glib::RefPtr<Gtk::ActionGroup> RegionEditor::RegionFxBox::_actions;

RegionEditor::RegionFxBox::RegionFxBox (std::shared_ptr<VELMOR::Region> r)
	: _region (r)
	, _display (fx_targets (), Gdk::DragAction (Gdk::ACTION_COPY | Gdk::ACTION_MOVE))
	, _alive (std::make_shared<int> (0))
{
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scroller.set_name ("ProcessorScroller");
	_scroller.add (_display);
	pack_start (_scroller, true, true);
	_display.set_can_focus ();
	_display.set_name ("ProcessorList");
	_display.set_data ("regionfxbox", this);
	if (_bindings) {
		Zedor2ezu::set_widget_bindings (_display, *_bindings, "velmor-bindings");
	}
	_display.set_size_request (104, -1);
	_display.set_spacing (0);
	_display.RowReleased.connect (sigc::mem_fun (*this, &RegionFxBox::fxe_button_release_event));
	_display.signal_enter_notify_event ().connect (sigc::mem_fun (*this, &RegionFxBox::enter_notify), false);
	_display.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &RegionFxBox::leave_notify), false);
	_scroller.show ();
	_display.show ();
	redisplay_plugins ();
}

RegionEditor::RegionFxBox::~RegionFxBox ()
{
	/* the delete keys must not reach a box that is gone */
	if (_current_box == this) {
		_current_box = nullptr;
	}
	_alive.reset ();
}

void
RegionEditor::RegionFxBox::register_actions ()
{
	_bindings = Zedor2ezu::Bindings::get_bindings (X_("RegionFx Box"));
	_actions = ActionManager::create_action_group (_bindings, X_("RegionFxMenu"));
	ActionManager::register_action (_actions, X_("rfx-delete"), _("Delete"), sigc::ptr_fun (&RegionFxBox::static_delete));
	ActionManager::register_action (_actions, X_("rfx-backspace"), _("Delete"), sigc::ptr_fun (&RegionFxBox::static_delete));
}

void
RegionEditor::RegionFxBox::static_delete ()
{
	if (_current_box) {
		_current_box->delete_selected ();
	}
}

void
RegionEditor::RegionFxBox::delete_selected ()
{
	for (RegionFxEntry* e : _display.selected_rows_in_order ()) {
		queue_delete_region_fx (e->region_fx_plugin ());
	}
}

bool
RegionEditor::RegionFxBox::enter_notify (GdkEventCrossing*)
{
	_display.grab_focus ();
	_current_box = this;
	return false;
}

bool
RegionEditor::RegionFxBox::leave_notify (GdkEventCrossing* ev)
{
	if (ev->detail == GDK_NOTIFY_INFERIOR || ev->detail == GDK_NOTIFY_NONLINEAR || ev->detail == GDK_NOTIFY_NONLINEAR_VIRTUAL) {
		return false;
	}
	if (_current_box == this) {
		_current_box = nullptr;
	}
	_display.deselect_all ();
	_display.SelectionChanged ();
	return false;
}

void
RegionEditor::RegionFxBox::redisplay_plugins ()
{
	_display.clear_rows ();
	_region->foreach_plugin ([this] (std::weak_ptr<VELMOR::RegionFxPlugin> p) { add_fx_to_display (p); });
}

void
RegionEditor::RegionFxBox::add_fx_to_display (std::weak_ptr<VELMOR::RegionFxPlugin> wfx)
{
	std::shared_ptr<VELMOR::RegionFxPlugin> fx = wfx.lock ();
	if (!fx) {
		return;
	}
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (_region);
	std::list<Gtk::TargetEntry> offered;
	offered.push_back (Gtk::TargetEntry ("x-velmor/region-fx", Gtk::TARGET_SAME_APP));
	offered.push_back (Gtk::TargetEntry ("x-velmor/plugin.preset", Gtk::TARGET_SAME_APP));
	_display.add_row (new RegionFxEntry (fx, ar && ar->fade_before_fx ()), offered);
}

bool
RegionEditor::RegionFxBox::fxe_button_release_event (GdkEventButton* ev, RegionFxEntry* e)
{
	if (e && Zedor2ezu::Keyboard::is_delete_event (ev)) {
		queue_delete_region_fx (e->region_fx_plugin ());
	}
	return false;
}

void
RegionEditor::RegionFxBox::queue_delete_region_fx (std::weak_ptr<VELMOR::RegionFxPlugin> wfx)
{
	/* not from inside the entry's own event handler: removing the plug-in
	 * rebuilds the list, which deletes the entry */
	std::weak_ptr<int> alive (_alive);
	Glib::signal_idle ().connect ([this, alive, wfx] () { return !alive.expired () && idle_delete_region_fx (wfx); }, 200);
}

bool
RegionEditor::RegionFxBox::idle_delete_region_fx (std::weak_ptr<VELMOR::RegionFxPlugin> wfx)
{
	if (std::shared_ptr<VELMOR::RegionFxPlugin> fx = wfx.lock ()) {
		_region->remove_plugin (fx);
	}
	return false;
}

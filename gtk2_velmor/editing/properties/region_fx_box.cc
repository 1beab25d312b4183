/*
 * Shows a region's effects as a column of buttons and turns clicks, drags, menus and delete keys
 * into requests to the region. The region's own plug-in order is the model: rows are rebuilt from
 * it, and a new order made by dragging is handed back to it. Plug-ins arrive from the selector,
 * from drops or from another box's list, and all pass through one adding method. Deletes by key,
 * click or menu wait for an idle callback, because the row that started them may still be handling
 * its event. Editor windows belong to effects rather than to rows, and are found by name in the
 * window manager.
 */
#include "editing/properties/region_fx_box.h"

#include <cstdlib>
#include <map>

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu_elems.h>

#include "zelt/compose.h"
#include "zelt/memento_command.h"
#include "zelt/stateful.h"
#include "zelt/xml.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/region.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/region_fx_plugin.h"

#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"
#include "widgets/misc_widgets.h"

#include "program/actions.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/selector/dropped_plugins.h"
#include "plugins/selector/plugin_selector.h"
#include "editing/regions/region_view.h"
#include "plugins/windows/new_plugin_preset_dialog.h"
#include "plugins/windows/plugin_ui.h"
#include "plugins/windows/plugin_window_proxy.h"
#include "editing/editor/public_editor.h"
#include "windows/window_manager.h"

RegionEditor::RegionFxEntry::RegionFxEntry (std::shared_ptr<VELMOR::RegionFxPlugin> rfx, bool pre)
	: _button (VelmorWidgets::VelmorButton::default_elements)
	, _rfx (rfx)
	, _selectable (false)
{
	_box.pack_start (_button, true, true);
	/* a stub stands for a plug-in that is not installed here */
	std::shared_ptr<VELMOR::Plugin> p = _rfx->plugin ();
	// Without a loaded plug-in the entry tells the list it is not selectable, though it still gets
	// a row, a tooltip and a context menu.
	_selectable = (bool) p;
	/* the list sees the button's clicks: selection, double click, menus */
	_button.set_fallthrough_to_parent (true);
	_button.set_text (name ());
	_button.set_active (true);
	// Only the tooltip is markup, so only it needs the escaped name: a name such as "A&B" would
	// otherwise be invalid markup. The button text takes the plain name.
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

// Visual states are bit flags, so one can change without touching the rest. With the value 5,
// clearing flag 1 gives 5 & ~1 = 4, and setting it again gives 5.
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

// Settings can be copied only between two different effects running the same plug-in. Type and
// unique id must both match, since the id is compared within a type; a stub on either side rules
// it out.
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

// Returns false when there is nothing to hand over: an unknown target, or a preset asked of a
// stub. A cancelled dialog is different: the text stays empty, yet it is set and true is returned.
bool
RegionEditor::RegionFxEntry::drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData& data)
{
	const std::string target = data.get_target ();
	std::string text;
	if (target == "x-velmor/region-fx") {
		/* the list knows the dragged entry itself: the data names the effect,
		 * never an address */
		text = _rfx->id ().to_s ();
	} else if (target == "x-velmor/plugin.preset") {
		std::shared_ptr<VELMOR::Plugin> p = _rfx->plugin ();
		if (!p) {
			return false;
		}
		/* a favourite made of the effect: the user names a preset of its
		 * settings now (or takes the plug-in alone); the data is what a
		 * favourite list takes, type, id and the preset's identifier */
		std::shared_ptr<VELMOR::PluginInfo const> info = p->info ();
		// A plug-in without info counts as Normal, so the dialog is then told that it is not yet a
		// favourite.
		VELMOR::PluginManager::PluginStatusType const status = info ? VELMOR::PluginManager::instance ().get_status (std::const_pointer_cast<VELMOR::PluginInfo> (info)) : VELMOR::PluginManager::Normal;
		NewPluginPresetDialog d (p, ZELT::string_compose (_("New Favorite Preset for \"%1\""), info ? info->name : p->name ()), status != VELMOR::PluginManager::Favorite);
		int const r = d.run ();
		if (r == Gtk::RESPONSE_NO) {
			text = ZELT::string_compose ("%1\n%2\n", (int) p->type (), p->unique_id ());
		} else if (r == Gtk::RESPONSE_ACCEPT) {
			// Type and id each end with a newline and the preset's uri follows as the third line.
			// If no name was given or saving yields no uri, that third line stays empty and the
			// data equals that of the answer RESPONSE_NO.
			text = ZELT::string_compose ("%1\n%2\n", (int) p->type (), p->unique_id ());
			std::string const name = d.name ();
			if (!name.empty ()) {
				// The old preset must go before the new one is saved under the same name; the
				// other way round would remove the new one.
				if (d.replace ()) {
					p->remove_preset (name);
				}
				VELMOR::Plugin::PresetRecord const pr = p->save_preset (name);
				if (!pr.uri.empty ()) {
					text += pr.uri;
				}
			}
		}
	} else {
		return false;
	}
	// The format is 8 bits per unit, so the length is in bytes; the terminating zero is not
	// counted.
	data.set (target, 8, (guint8 const*) text.c_str (), (int) text.size ());
	return true;
}

/* ---------------------------------------------------------------------- */

namespace {

// What the list accepts from elsewhere. Rows also offer "x-velmor/plugin.preset", which is absent
// here because it is meant for a favourite list. Every target is limited to this application.
std::list<Gtk::TargetEntry>
fx_targets ()
{
	std::list<Gtk::TargetEntry> t;
	t.push_back (Gtk::TargetEntry ("x-velmor/region-fx", Gtk::TARGET_SAME_APP));
	t.push_back (Gtk::TargetEntry ("x-velmor/plugin.info", Gtk::TARGET_SAME_APP));
	t.push_back (Gtk::TargetEntry ("x-velmor/plugin.favorite", Gtk::TARGET_SAME_APP));
	return t;
}

/* The window proxy of a region effect, kept by the window manager under
 * "RFX-<id>" from its first showing until the effect goes away (with the
 * session's window states, so that its place and kind of editor last). */
std::string
rfx_proxy_name (std::shared_ptr<VELMOR::RegionFxPlugin> const& fx)
{
	return ZELT::string_compose ("RFX-%1", fx->id ().to_s ());
}

// Looks the proxy up by name on every call instead of keeping a pointer, so no row or box holds
// one that may have gone. Gives null before the first showing, or if the name belongs to another
// kind of proxy.
PluginWindowProxy*
rfx_proxy (std::shared_ptr<VELMOR::RegionFxPlugin> const& fx)
{
	std::string const name = rfx_proxy_name (fx);
	for (WM::ProxyBase* p : WM::Manager::instance ().proxies ()) {
		if (p->name () == name) {
			return dynamic_cast<PluginWindowProxy*> (p);
		}
	}
	return nullptr;
}

// Null while there is no mixer, so callers must check before offering the selector.
PluginSelector*
plugin_selector ()
{
	Mixer_UI* m = Mixer_UI::instance ();
	return m ? m->plugin_selector () : nullptr;
}

} // namespace

// Shared by all boxes. The current box is a plain pointer that owns nothing: entering a list sets
// it, leaving or destroying that box clears it.
RegionEditor::RegionFxBox* RegionEditor::RegionFxBox::_current_box = nullptr;
Zedor2ezu::Bindings* RegionEditor::RegionFxBox::_bindings = nullptr;
Glib::RefPtr<Gtk::ActionGroup> RegionEditor::RegionFxBox::_actions;

RegionEditor::RegionFxBox::RegionFxBox (std::shared_ptr<VELMOR::Region> r)
	: _region (r)
	, _display (fx_targets (), Gdk::DragAction (Gdk::ACTION_COPY | Gdk::ACTION_MOVE))
	, _no_redisplay (false)
	, _placement (-1)
	, _alive (std::make_shared<int> (0))
{
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scroller.set_name ("ProcessorScroller");
	_scroller.add (_display);
	pack_start (_scroller, true, true);
	_display.set_can_focus ();
	_display.set_name ("ProcessorList");
	// Lets a drop handler get from a source list back to its box. The pointer is stored untyped
	// and cast back to RegionFxBox, so exactly that type must be stored here; a pointer to one of
	// the base classes could have a different address.
	_display.set_data ("regionfxbox", this);
	// The bindings are null until register_actions() has run; a box made earlier would have no
	// keys.
	if (_bindings) {
		Zedor2ezu::set_widget_bindings (_display, *_bindings, "velmor-bindings");
	}
	_display.set_size_request (104, -1);
	_display.set_spacing (0);
	_display.RowPressed.connect (sigc::mem_fun (*this, &RegionFxBox::fxe_button_press_event));
	_display.RowReleased.connect (sigc::mem_fun (*this, &RegionFxBox::fxe_button_release_event));
	_display.RowsReordered.connect (sigc::mem_fun (*this, &RegionFxBox::reordered));
	_display.DroppedFromOtherList.connect (sigc::mem_fun (*this, &RegionFxBox::object_drop));
	_display.DroppedFromOutside.connect (sigc::mem_fun (*this, &RegionFxBox::plugin_drop));
	_display.RefuseDropFrom.connect (sigc::mem_fun (*this, &RegionFxBox::drag_refuse));
	// The false connects these before the widget's default handlers. Both return false, so the
	// event still goes on to those.
	_display.signal_enter_notify_event ().connect (sigc::mem_fun (*this, &RegionFxBox::enter_notify), false);
	_display.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &RegionFxBox::leave_notify), false);
	// Runs every 40 ms, 25 times a second, and goes on because the slot returns true. It captures
	// a bare pointer to the box, hence the disconnect in the destructor.
	_update_connection = Glib::signal_timeout ().connect ([this] () { update_controls (); return true; }, 40);
	_scroller.show ();
	_display.show ();
	redisplay_plugins ();
}

RegionEditor::RegionFxBox::~RegionFxBox ()
{
	_update_connection.disconnect ();
	/* the delete keys must not reach a box that is gone */
	if (_current_box == this) {
		_current_box = nullptr;
	}
	// Idle and menu callbacks hold weak pointers to this token. Once it is gone they see it
	// expired and do not touch the box.
	_alive.reset ();
}

void
RegionEditor::RegionFxBox::register_actions ()
{
	_bindings = Zedor2ezu::Bindings::get_bindings (X_("RegionFx Box"));
	_actions = ActionManager::create_action_group (_bindings, X_("RegionFxMenu"));
	// Two actions with one handler, so that each key can have its own binding.
	ActionManager::register_action (_actions, X_("rfx-delete"), _("Delete"), sigc::ptr_fun (&RegionFxBox::static_delete));
	ActionManager::register_action (_actions, X_("rfx-backspace"), _("Delete"), sigc::ptr_fun (&RegionFxBox::static_delete));
}

// An action carries no box with it, so the box under the pointer is taken; with none the key does
// nothing.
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
	// Only queues the deletes, so no row disappears while the selection is being walked.
	for (RegionFxEntry* e : _display.selected_rows_in_order ()) {
		queue_delete_region_fx (e->region_fx_plugin ());
	}
}

bool
RegionEditor::RegionFxBox::enter_notify (GdkEventCrossing*)
{
	// Key bindings are attached to the list widget, so it needs the focus for the delete keys to
	// reach it.
	_display.grab_focus ();
	_current_box = this;
	return false;
}

bool
RegionEditor::RegionFxBox::leave_notify (GdkEventCrossing* ev)
{
	// Moving into a child window, or to a window that is neither parent nor child of this one,
	// does not count as leaving: the selection and the current box are kept.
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
	// Methods that make several changes set the flag to hold rebuilding back, then restore it and
	// call this once.
	if (_no_redisplay) {
		return;
	}
	// Deletes the entries, so no RegionFxEntry pointer taken earlier may be used after this.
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
	// The second argument is false for a region that is not audio, since only audio regions are
	// asked about their fades.
	_display.add_row (new RegionFxEntry (fx, ar && ar->fade_before_fx ()), offered);
}

/* ---- adding */

bool
RegionEditor::RegionFxBox::add_effect (std::shared_ptr<VELMOR::RegionFxPlugin> fx, std::shared_ptr<VELMOR::RegionFxPlugin> before)
{
	return _region->add_plugin (fx, before);
}

// Every plug-in gets its own position, worked out afresh because each addition shifts the list.
// With effects A, B, C and the placeholder at 1, adding X and Y: the first pass raises the
// placement to 2 and takes index 1, B, giving A, X, B, C; the second raises it to 3 and takes
// index 2, again B, giving A, X, Y, B, C.
bool
RegionEditor::RegionFxBox::use_plugins (SelectedPlugins const& plugins)
{
	const bool was = _no_redisplay;
	_no_redisplay = true;
	uint32_t failed = 0;
	for (std::shared_ptr<VELMOR::Plugin> const& p : plugins) {
		std::shared_ptr<VELMOR::RegionFxPlugin> before;
		if (_placement >= 0) {
			++_placement;
			/* the plug-in now at the placeholder: the new ones go before it, one after another */
			std::vector<std::shared_ptr<VELMOR::RegionFxPlugin>> now;
			_region->foreach_plugin ([&now] (std::weak_ptr<VELMOR::RegionFxPlugin> w) {
				if (std::shared_ptr<VELMOR::RegionFxPlugin> f = w.lock ()) {
					now.push_back (f);
				}
			});
			// A placeholder below the last effect has no effect to go before, so the pointer stays
			// empty and the plug-in goes to the end. With three effects and the placeholder at 3,
			// 3 < 3 fails.
			if (_placement - 1 < (int) now.size ()) {
				before = now[_placement - 1];
			}
		}
		std::shared_ptr<VELMOR::RegionFxPlugin> fx (new VELMOR::RegionFxPlugin (_region->session (), _region->time_domain (), p));
		if (!add_effect (fx, before)) {
			++failed;
		}
	}
	// Must come before the rebuild, which would otherwise return at once. The former value is
	// restored rather than false, so an outer caller that holds rebuilding back still does.
	_no_redisplay = was;
	redisplay_plugins ();
	if (failed) {
		notify_plugin_load_fail (failed);
	}
	return false;
}

// Shown once per operation however many plug-ins failed; the number is not part of the text.
// Blocks until the dialog is closed.
void
RegionEditor::RegionFxBox::notify_plugin_load_fail (uint32_t)
{
	VelmorMessageDialog d (_("Failed to load Region Effect Plugin"), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
	d.run ();
}

// The effect to insert before, or an empty pointer for a drop below the rows, which means the end.
std::shared_ptr<VELMOR::RegionFxPlugin>
RegionEditor::RegionFxBox::find_drop_position (RegionFxEntry* at) const
{
	return at ? at->region_fx_plugin () : std::shared_ptr<VELMOR::RegionFxPlugin> ();
}

void
RegionEditor::RegionFxBox::plugin_drop (Gtk::SelectionData const& data, RegionFxEntry* at, Glib::RefPtr<Gdk::DragContext> const&)
{
	const std::string target = data.get_target ();
	const bool favorites = target == "x-velmor/plugin.favorite";
	if (target != "x-velmor/plugin.info" && !favorites) {
		return;
	}
	// Found once for the whole drop. Placing each plug-in directly before the same effect keeps
	// their order: X then Y before B gives X, Y, B.
	std::shared_ptr<VELMOR::RegionFxPlugin> before = find_drop_position (at);
	uint32_t failed = 0;
	for (DroppedPlugin const& d : dropped_plugins (data.get_data_as_string (), favorites)) {
		std::shared_ptr<VELMOR::Plugin> p = d.info->load (_region->session ());
		if (favorites) {
			/* a favourite that does not load is left out, not counted */
			if (!p) {
				continue;
			}
			// A preset that is no longer known is passed over and the favourite is added without
			// it.
			if (!d.preset_uri.empty ()) {
				if (VELMOR::Plugin::PresetRecord const* pr = p->preset_by_uri (d.preset_uri)) {
					p->load_preset (*pr);
				}
			}
		}
		std::shared_ptr<VELMOR::RegionFxPlugin> fx (new VELMOR::RegionFxPlugin (_region->session (), _region->time_domain (), p));
		if (!add_effect (fx, before)) {
			++failed;
		}
	}
	if (failed) {
		notify_plugin_load_fail (failed);
	}
}

// True refuses the drop. A list showing the same region is refused, as its effects are already
// here; moves within one list arrive through reordered() instead. A drag with no source list comes
// from outside and is let through.
bool
RegionEditor::RegionFxBox::drag_refuse (Zedor2ezu::DnDVBox<RegionFxEntry>* source, RegionFxEntry*)
{
	if (!source) {
		return false;
	}
	RegionFxBox* other = static_cast<RegionFxBox*> (source->get_data ("regionfxbox"));
	return other && other->_region == _region;
}

void
RegionEditor::RegionFxBox::object_drop (Zedor2ezu::DnDVBox<RegionFxEntry>* source, RegionFxEntry* at, Glib::RefPtr<Gdk::DragContext> const& context)
{
	if (!source) {
		return;
	}
	if (context && context->get_selected_action () == Gdk::ACTION_LINK) {
		/* the settings of the dragged effect into the one it was dropped on */
		std::list<RegionFxEntry*> const& sel = source->selected_rows ();
		// Only the first selected effect is used, since one target can take only one set of
		// settings.
		if (sel.empty () || !at) {
			return;
		}
		std::shared_ptr<VELMOR::RegionFxPlugin> from = sel.front ()->region_fx_plugin ();
		std::shared_ptr<VELMOR::RegionFxPlugin> to = at->region_fx_plugin ();
		if (!from || !to || from == to) {
			return;
		}
		// Loading the state below runs with id regeneration on, so the target's own id is saved
		// and put back afterwards. Its window is found by "RFX-" and this id, and would be lost
		// under a new one.
		const ZELT::ID id = to->id ();
		XMLNode& state = from->get_state ();
		state.remove_property ("count");
		// The switch holds for the whole thread, not just this call. It must be turned off right
		// after set_state(), and no return may be put in between, or later state loading in this
		// thread would get new ids as well.
		ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (true);
		to->set_state (state, ZELT::Stateful::current_state_version);
		ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
		to->update_id (id);
		// The node from get_state() belongs to the caller here and must be deleted after its last
		// use.
		delete &state;
		return;
	}

	std::shared_ptr<VELMOR::RegionFxPlugin> before = find_drop_position (at);
	// Collects the effects rather than the rows: the shared pointers stay valid when a list is
	// rebuilt and its entries are deleted.
	std::list<std::shared_ptr<VELMOR::RegionFxPlugin>> dragged;
	for (RegionFxEntry* e : source->selected_rows_in_order ()) {
		dragged.push_back (e->region_fx_plugin ());
	}
	uint32_t failed = 0;
	for (std::shared_ptr<VELMOR::RegionFxPlugin> const& fx : dragged) {
		XMLNode& state = fx->get_state ();
		state.remove_property ("count");
		/* a copy under ids of its own */
		ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (true);
		// Made without a plug-in; set_state() fills it from the dragged effect's state.
		std::shared_ptr<VELMOR::RegionFxPlugin> copy (new VELMOR::RegionFxPlugin (_region->session (), _region->time_domain ()));
		copy->set_state (state, ZELT::Stateful::current_state_version);
		ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
		delete &state;
		if (!add_effect (copy, before)) {
			++failed;
		}
	}
	// For a move the originals go last, after their states have been copied. The source box
	// removes them, because they belong to its region and not to this one.
	if (context && context->get_suggested_action () == Gdk::ACTION_MOVE) {
		if (RegionFxBox* other = static_cast<RegionFxBox*> (source->get_data ("regionfxbox"))) {
			other->delete_dragged_plugins (dragged);
		}
	}
	if (failed) {
		notify_plugin_load_fail (failed);
	}
}

void
RegionEditor::RegionFxBox::delete_dragged_plugins (std::list<std::shared_ptr<VELMOR::RegionFxPlugin>> const& fxs)
{
	// Holds this box's rebuild back until all the effects are removed, then does it once.
	const bool was = _no_redisplay;
	_no_redisplay = true;
	for (std::shared_ptr<VELMOR::RegionFxPlugin> const& fx : fxs) {
		_region->remove_plugin (fx);
	}
	_no_redisplay = was;
	redisplay_plugins ();
}

void
RegionEditor::RegionFxBox::reordered ()
{
	std::vector<std::shared_ptr<VELMOR::RegionFxPlugin>> now;
	_region->foreach_plugin ([&now] (std::weak_ptr<VELMOR::RegionFxPlugin> w) {
		if (std::shared_ptr<VELMOR::RegionFxPlugin> f = w.lock ()) {
			now.push_back (f);
		}
	});
	std::vector<std::shared_ptr<VELMOR::RegionFxPlugin>> wanted;
	for (RegionFxEntry* e : _display.rows_in_display_order ()) {
		wanted.push_back (e->region_fx_plugin ());
	}
	// Equal lists need no request. Different lengths mean the rows no longer match the region's
	// effects, so their order cannot be applied.
	if (wanted == now || wanted.size () != now.size ()) {
		return;
	}
	/* the same effects in the list's order: their state, windows and
	 * automation go with them */
	if (!_region->reorder_plugins (wanted)) {
		// The region refused, so the rows go back to the order it still has.
		redisplay_plugins ();
	}
}

/* ---- pointer */

bool
RegionEditor::RegionFxBox::fxe_button_press_event (GdkEventButton* ev, RegionFxEntry* e)
{
	// GDK sends the ordinary presses of a double click first, so those have already passed through
	// here when this event arrives.
	const bool double_click = ev->type == GDK_2BUTTON_PRESS && ev->button == 1;
	if (!e) {
		if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
			// On the empty part no position is meant: -1 makes use_plugins() add at the end, and
			// clears what an earlier entry menu left behind.
			_placement = -1;
			show_menu (nullptr, ev);
			return true;
		}
		if (double_click) {
			_placement = -1;
			if (PluginSelector* ps = plugin_selector ()) {
				ps->set_interested_object (*this);
				ps->show_manager ();
			}
			return true;
		}
		return false;
	}
	if (Zedor2ezu::Keyboard::is_edit_event (ev) || double_click) {
		// The secondary modifier asks for the generic controls. Without it the plug-in's own
		// editor is wanted, and show_plugin_gui() falls back to the generic one where there is
		// none.
		const bool generic = Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::SecondaryModifier);
		show_plugin_gui (e->region_fx_plugin (), !generic);
		return true;
	}
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		show_menu (e, ev);
		/* the placeholder shows where plug-ins chosen now go */
		int x, y;
		_display.get_pointer (x, y);
		// popup() returns while the menu is still up, so the placeholder appears beside it.
		// Closing the menu removes the placeholder, but the number stays for use_plugins(), which
		// may run later from the selector's window.
		_placement = _display.place_placeholder_at (y);
		return true;
	}
	return false;
}

bool
RegionEditor::RegionFxBox::fxe_button_release_event (GdkEventButton* ev, RegionFxEntry* e)
{
	if (e && Zedor2ezu::Keyboard::is_delete_event (ev)) {
		queue_delete_region_fx (e->region_fx_plugin ());
	}
	// False even after a delete, so the list still gets the release; the delete itself waits for
	// the idle callback.
	return false;
}

void
RegionEditor::RegionFxBox::show_menu (RegionFxEntry* e, GdkEventButton* ev)
{
	Gtk::Menu* m = build_menu (e);
	// Without an event it acts as button 3 at the time of the current event.
	m->popup (ev ? ev->button : 3, ev ? ev->time : gtk_get_current_event_time ());
}

Gtk::Menu*
RegionEditor::RegionFxBox::build_menu (RegionFxEntry* e)
{
	using namespace Gtk::Menu_Helpers;
	PluginSelector* ps = plugin_selector ();
	if (ps) {
		/* The selector's menu is shared: it hangs under "New Plugin" only
		 * while this menu is up, and never goes with a menu item. */
		ps->plugin_menu ();
	}
	Gtk::Menu* m = VELMOR_UI_UTILS::shared_popup_menu ();
	MenuList& items = m->items ();

	items.push_back (MenuElem (_("New Plugin")));
	Gtk::MenuItem& np = items.back ();
	if (ps) {
		// Makes this box the receiver of the selector's choice, which comes back through
		// use_plugins().
		ps->set_interested_object (*this);
		m->signal_map ().connect ([&np, ps] () { np.set_submenu (*ps->plugin_menu ()); });
		m->signal_unmap ().connect ([&np] () { np.unset_submenu (); });
	} else {
		np.set_sensitive (false);
	}
	// The menu is shared and can outlast this box, so the handler checks the token before it
	// touches the list.
	std::weak_ptr<int> alive (_alive);
	if (e) {
		m->signal_unmap ().connect ([this, alive] () {
			if (!alive.expired ()) {
				_display.drop_placeholder ();
			}
		});
	}
	if (!e) {
		return m;
	}
	// The menu items hold the effect weakly: a menu left in place does not keep a removed effect
	// alive, and choosing an item then does nothing.
	std::weak_ptr<VELMOR::RegionFxPlugin> wfx (e->region_fx_plugin ());
	std::shared_ptr<VELMOR::RegionFxPlugin> fx = e->region_fx_plugin ();
	std::shared_ptr<VELMOR::Plugin> p = fx->plugin ();
	// A stub has nothing to edit or automate; its menu holds only "New Plugin" and "Delete".
	if (p) {
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Edit..."), [this, wfx] () { show_plugin_gui (wfx, true); }));
		items.back ().set_sensitive (PluginUIWindow::has_editor (p));
		items.push_back (MenuElem (_("Edit with generic controls..."), [this, wfx] () { show_plugin_gui (wfx, false); }));

		// Managed, so it goes with the menu item it is attached to. If it stays empty it is never
		// attached and is deleted by hand below.
		Gtk::Menu* automation = Gtk::manage (new Gtk::Menu);
		MenuList& ai = automation->items ();
		for (uint32_t i = 0; i < p->parameter_count (); ++i) {
			if (!p->parameter_is_control (i) || !p->parameter_is_input (i)) {
				continue;
			}
			std::shared_ptr<VELMOR::AutomationControl> c = fx->plugin_control (i);
			if (!c || (c->flags () & (ZELT::Controllable::NotAutomatable | ZELT::Controllable::HiddenControl))) {
				continue;
			}
			/* the plug-in's own name of the parameter (the effect itself would
			 * only name the kind of automation, the same for every item) */
			const std::string label = p->parameter_name (i);
			if (label == "latency" || label == "hidden") {
				continue;
			}
			ai.push_back (CheckMenuElem (label));
			Gtk::CheckMenuItem* cm = static_cast<Gtk::CheckMenuItem*> (&ai.back ());
			// Anything other than Play shows as unchecked, and toggling such an item sets Play. A
			// checked item goes to Off.
			bool const playing = c->automation_state () == VELMOR::Play;
			// Set before the handler is connected; otherwise showing the present state would
			// itself count as a toggle and change the automation.
			cm->set_active (playing);
			std::weak_ptr<VELMOR::AutomationControl> wc (c);
			/* the item switches what it showed when the menu was made */
			cm->signal_toggled ().connect ([wc, playing] () {
				if (std::shared_ptr<VELMOR::AutomationControl> ac = wc.lock ()) {
					ac->set_automation_state (playing ? VELMOR::Off : VELMOR::Play);
				}
			});
		}
		if (!ai.empty ()) {
			items.push_back (SeparatorElem ());
			items.push_back (MenuElem (_("Automation Enable"), *automation));
			items.push_back (MenuElem (_("Clear All Automation"), [this, wfx] () { clear_automation (wfx); }));
		} else {
			delete automation;
		}
		items.push_back (SeparatorElem ());
	}
	items.push_back (MenuElem (_("Delete"), [this, wfx] () { queue_delete_region_fx (wfx); }));
	return m;
}

/* ---- windows and automation */

Gtk::Window*
RegionEditor::RegionFxBox::plugin_window (std::shared_ptr<VELMOR::RegionFxPlugin> const& fx)
{
	// Only looks: it never makes a proxy, and the result is null for an effect whose window has
	// not been shown.
	PluginWindowProxy* wp = fx ? rfx_proxy (fx) : nullptr;
	return wp ? wp->window () : nullptr;
}

PluginWindowProxy*
RegionEditor::RegionFxBox::window_proxy (std::shared_ptr<VELMOR::RegionFxPlugin> const& fx)
{
	return fx ? rfx_proxy (fx) : nullptr;
}

void
RegionEditor::RegionFxBox::show_plugin_gui (std::weak_ptr<VELMOR::RegionFxPlugin> wfx, bool custom_ui)
{
	std::shared_ptr<VELMOR::RegionFxPlugin> fx = wfx.lock ();
	if (!fx || !fx->plugin ()) {
		return;
	}
	PluginWindowProxy* wp = rfx_proxy (fx);
	if (!wp) {
		// Made once per effect and then found again by its name. The saved state is applied before
		// the manager takes it, the effect's own state winning over the session's.
		wp = new PluginWindowProxy (rfx_proxy_name (fx), _region->name (), fx);
		/* the window's place and editor kind as saved with the effect, or
		 * with the session's windows */
		if (XMLNode* ui = fx->extra_xml (X_("UI"))) {
			wp->set_state (*ui, 0);
		} else if (XMLNode* ui = _region->session ().extra_xml (X_("UI"))) {
			wp->set_state (*ui, 0);
		}
		WM::Manager::instance ().register_window (wp);
		/* the region's view going away hides the window; it stays the effect's */
		std::weak_ptr<VELMOR::Region> wr (_region);
		// The connection is tied to the proxy and the slot holds the region weakly. It does not
		// capture the box, since the proxy can outlive it.
		RegionView::RegionViewGoingAway.connect_same_thread (*wp, [wp, wr] (RegionView* rv) {
			std::shared_ptr<VELMOR::Region> r = wr.lock ();
			if (rv && r && rv->region () == r) {
				wp->hide ();
			}
		});
	}
	wp->set_custom_ui_wanted (custom_ui && PluginUIWindow::has_editor (fx->plugin ()));
	wp->show_the_right_window ();
	if (Gtk::Window* w = wp->window ()) {
		Gtk::Window* top = PublicEditor::instance () ? PublicEditor::instance ()->current_toplevel () : nullptr;
		// Keeps the plug-in window above the window in use. When the plug-in window is itself the
		// current one it is skipped, as it cannot be its own parent.
		if (top && top != w && top->get_is_toplevel ()) {
			w->set_transient_for (*top);
		}
	}
}

void
RegionEditor::RegionFxBox::clear_automation (std::weak_ptr<VELMOR::RegionFxPlugin> wfx)
{
	std::shared_ptr<VELMOR::RegionFxPlugin> fx = wfx.lock ();
	if (!fx) {
		return;
	}
	VELMOR::Session& s = _region->session ();
	// The region's length in samples, given to the effect as the end of its default automation.
	const Temporal::timepos_t end (_region->length ().samples ());
	bool opened = false;
	for (auto const& c : fx->controls ()) {
		std::shared_ptr<VELMOR::AutomationControl> ac = c.second;
		std::shared_ptr<VELMOR::AutomationList> al = ac ? ac->alist () : std::shared_ptr<VELMOR::AutomationList> ();
		if (!al) {
			continue;
		}
		// Taken before the list is touched, because it is the state undo returns to. The matching
		// second state is read only after the last change, so redo brings back the finished
		// result.
		XMLNode& before = al->get_state ();
		al->freeze ();
		al->clear ();
		fx->set_default_automation (end);
		al->thaw ();
		al->set_automation_state (VELMOR::Off);
		// The undo step opens at the first list found. Three lists give one begin, three commands
		// and one commit; with no list, nothing is opened or committed.
		if (!opened) {
			s.begin_reversible_command (_("Clear region fx automation"));
			opened = true;
		}
		s.add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*al, &before, &al->get_state ()));
	}
	if (opened) {
		s.commit_reversible_command ();
	}
}

void
RegionEditor::RegionFxBox::update_controls ()
{
	for (RegionFxEntry* e : _display.rows ()) {
		std::shared_ptr<VELMOR::RegionFxPlugin> fx = e->region_fx_plugin ();
		PluginWindowProxy* wp = fx ? rfx_proxy (fx) : nullptr;
		// Only effects with a window on screen are asked to announce changed values, so hidden or
		// never opened ones cost just the lookup on each timer tick.
		if (wp && wp->window () && wp->window ()->get_mapped ()) {
			fx->maybe_emit_changed_signals ();
		}
	}
}

/* ---- deleting */

void
RegionEditor::RegionFxBox::queue_delete_region_fx (std::weak_ptr<VELMOR::RegionFxPlugin> wfx)
{
	/* not from inside the entry's own event handler: removing the plug-in
	 * rebuilds the list, which deletes the entry */
	std::weak_ptr<int> alive (_alive);
	// 200 is the idle priority, not a delay in milliseconds. The token is tested first, so the box
	// is not touched once it is gone; both outcomes return false, so the slot runs once.
	Glib::signal_idle ().connect ([this, alive, wfx] () { return !alive.expired () && idle_delete_region_fx (wfx); }, 200);
}

bool
RegionEditor::RegionFxBox::idle_delete_region_fx (std::weak_ptr<VELMOR::RegionFxPlugin> wfx)
{
	// The effect may have gone between the request and this call, in which case there is nothing
	// left to remove.
	if (std::shared_ptr<VELMOR::RegionFxPlugin> fx = wfx.lock ()) {
		_region->remove_plugin (fx);
	}
	return false;
}

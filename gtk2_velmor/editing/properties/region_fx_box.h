/* The list of a region's effect plug-ins in its properties pane, one button
 * per plug-in in the order they run; rebuilt from the region whenever the
 * region announces that its effects changed. The list never changes itself:
 * every gesture (a plug-in chosen or dropped, an entry dragged here from
 * another region or within the list, a delete) asks the region, and the
 * region's announcement rebuilds the list. */
#pragma once

#include <list>
#include <memory>
#include <string>

#include <gtkmm/actiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>

#include "zedor2ezu/dnd_vbox.h"
#include "widgets/velmor_button.h"

#include "editing/properties/region_editor.h"
#include "plugins/selector/plugin_interested_object.h"

namespace Zedor2ezu {
class Bindings;
}

class PluginWindowProxy;

namespace VELMOR {
class Region;
class RegionFxPlugin;
}

/* One plug-in's button in the list, draggable to another region's list or
 * to another place in this one. */
class RegionEditor::RegionFxEntry : public Zedor2ezu::DnDVBoxChild, public sigc::trackable
{
public:
	/* `pre` styles the entry as running before the region's fades */
	RegionFxEntry (std::shared_ptr<VELMOR::RegionFxPlugin>, bool pre);

	std::string name () const;
	std::shared_ptr<VELMOR::RegionFxPlugin> region_fx_plugin () const { return _rfx; }
	VelmorWidgets::VelmorButton& button () { return _button; }
	std::string tooltip () const { return _tooltip; }

	Gtk::Widget& widget () override { return _box; }
	Gtk::Widget& action_widget () override { return _button; }
	std::string drag_text () const override { return name (); }
	void set_visual_state (Zedor2ezu::VisualState, bool onoff) override;
	bool is_selectable () const override { return _selectable; }
	/* What a drag of the entry carries: for "x-velmor/region-fx" the
	 * effect's id; for "x-velmor/plugin.preset" the "New Favorite Preset"
	 * dialog is asked first, then the plug-in's type and id follow, with the
	 * uri of the preset saved there (nothing at all when it is cancelled). */
	bool drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData&) override;
	bool can_copy_state (Zedor2ezu::DnDVBoxChild*) const override;

private:
	Gtk::VBox _box;
	VelmorWidgets::VelmorButton _button;
	std::shared_ptr<VELMOR::RegionFxPlugin> _rfx;
	bool _selectable;
	std::string _tooltip;
};

/* Part of a region's properties pane, made and deleted with it. */
class RegionEditor::RegionFxBox : public Gtk::VBox, public PluginInterestedObject
{
public:
	explicit RegionFxBox (std::shared_ptr<VELMOR::Region>);
	~RegionFxBox () override;

	/* The "RegionFx Box" key bindings and the "RegionFxMenu" actions; once,
	 * at start-up, before any box exists. */
	static void register_actions ();
	/* Deletes the selected plug-ins of the box under the pointer. */
	static void static_delete ();
	/* the box the pointer is over, if any */
	static RegionFxBox* current_box () { return _current_box; }

	/* Asks the region to drop the selected plug-ins, at the next idle. */
	void delete_selected ();

	/* Empties the list and lists the region's plug-ins again. */
	void redisplay_plugins ();
	/* The plug-ins chosen in the plug-in selector, added where the last
	 * context menu was opened (at the end after one on the empty part). */
	bool use_plugins (SelectedPlugins const&) override;

	/* the entries, top to bottom */
	std::list<RegionFxEntry*> entries () const { return _display.rows_in_display_order (); }
	Zedor2ezu::DnDVBox<RegionFxEntry>& list () { return _display; }
	std::shared_ptr<VELMOR::Region> region () const { return _region; }
	int placement () const { return _placement; }

	/* The effect's window: its own editor or the generic controls. One
	 * window per effect, kept while the effect is on its region. */
	void show_plugin_gui (std::weak_ptr<VELMOR::RegionFxPlugin>, bool custom_ui);
	static Gtk::Window* plugin_window (std::shared_ptr<VELMOR::RegionFxPlugin> const&);
	/* its proxy ("RFX-<id>"), made when the window is first shown */
	static PluginWindowProxy* window_proxy (std::shared_ptr<VELMOR::RegionFxPlugin> const&);
	/* Empties every automation list of the effect, as one undo step "Clear
	 * region fx automation" (none when it has no list). */
	void clear_automation (std::weak_ptr<VELMOR::RegionFxPlugin>);
	/* The menu of an entry (or of the empty part, with null), as a right
	 * click pops it up. */
	Gtk::Menu* build_menu (RegionFxEntry*);

	/* Drops onto the list, as the list hands them on. */
	void plugin_drop (Gtk::SelectionData const&, RegionFxEntry*, Glib::RefPtr<Gdk::DragContext> const&);
	void object_drop (Zedor2ezu::DnDVBox<RegionFxEntry>*, RegionFxEntry*, Glib::RefPtr<Gdk::DragContext> const&);
	bool drag_refuse (Zedor2ezu::DnDVBox<RegionFxEntry>*, RegionFxEntry*);
	/* the region's effects in the list's order */
	void reordered ();

private:
	void add_fx_to_display (std::weak_ptr<VELMOR::RegionFxPlugin>);
	bool fxe_button_press_event (GdkEventButton*, RegionFxEntry*);
	bool fxe_button_release_event (GdkEventButton*, RegionFxEntry*);
	bool enter_notify (GdkEventCrossing*);
	bool leave_notify (GdkEventCrossing*);
	void queue_delete_region_fx (std::weak_ptr<VELMOR::RegionFxPlugin>);
	bool idle_delete_region_fx (std::weak_ptr<VELMOR::RegionFxPlugin>);
	void delete_dragged_plugins (std::list<std::shared_ptr<VELMOR::RegionFxPlugin>> const&);
	std::shared_ptr<VELMOR::RegionFxPlugin> find_drop_position (RegionFxEntry*) const;
	bool add_effect (std::shared_ptr<VELMOR::RegionFxPlugin>, std::shared_ptr<VELMOR::RegionFxPlugin> before);
	void notify_plugin_load_fail (uint32_t);
	void update_controls ();
	void show_menu (RegionFxEntry*, GdkEventButton*);

	std::shared_ptr<VELMOR::Region> _region;
	Zedor2ezu::DnDVBox<RegionFxEntry> _display;
	Gtk::ScrolledWindow _scroller;
	bool _no_redisplay;
	int _placement;
	sigc::connection _update_connection;
	std::shared_ptr<int> _alive;

	static RegionFxBox* _current_box;
	static Zedor2ezu::Bindings* _bindings;
	static Glib::RefPtr<Gtk::ActionGroup> _actions;
};

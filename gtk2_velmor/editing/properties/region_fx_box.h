/* The list of a region's effect plug-ins in its properties pane, one button
 * per plug-in in the order they run; rebuilt from the region whenever the
 * region announces that its effects changed. The list never changes itself:
 * a delete gesture on an entry asks the region to drop that plug-in. */
#pragma once

#include <memory>
#include <string>

#include <gtkmm/actiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include "zedor2ezu/dnd_vbox.h"
#include "widgets/velmor_button.h"

#include "editing/properties/region_editor.h"

namespace Zedor2ezu {
class Bindings;
}

namespace VELMOR {
class Region;
class RegionFxPlugin;
}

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
	bool can_copy_state (Zedor2ezu::DnDVBoxChild*) const override;

private:
	Gtk::VBox _box;
	VelmorWidgets::VelmorButton _button;
	std::shared_ptr<VELMOR::RegionFxPlugin> _rfx;
	bool _selectable;
	std::string _tooltip;
};

class RegionEditor::RegionFxBox : public Gtk::VBox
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

	/* the entries, top to bottom */
	std::list<RegionFxEntry*> entries () const { return _display.rows_in_display_order (); }
	Zedor2ezu::DnDVBox<RegionFxEntry>& list () { return _display; }

private:
	void add_fx_to_display (std::weak_ptr<VELMOR::RegionFxPlugin>);
	bool fxe_button_release_event (GdkEventButton*, RegionFxEntry*);
	bool enter_notify (GdkEventCrossing*);
	bool leave_notify (GdkEventCrossing*);
	void queue_delete_region_fx (std::weak_ptr<VELMOR::RegionFxPlugin>);
	bool idle_delete_region_fx (std::weak_ptr<VELMOR::RegionFxPlugin>);

	std::shared_ptr<VELMOR::Region> _region;
	Zedor2ezu::DnDVBox<RegionFxEntry> _display;
	Gtk::ScrolledWindow _scroller;
	std::shared_ptr<int> _alive;

	static RegionFxBox* _current_box;
	static Zedor2ezu::Bindings* _bindings;
	static Glib::RefPtr<Gtk::ActionGroup> _actions;
};

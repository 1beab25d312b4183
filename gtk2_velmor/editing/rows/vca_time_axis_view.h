#pragma once

/* The row of a VCA: solo, mute, automation and drop buttons, the VCA's
 * number when track numbers are shown, its name and gain fader; the gain and
 * mute automation rows below it; its menu (colour, height, automation, drop
 * every assignment, remove). GUI properties under "vtv <vca id>". */

#include <memory>

#include <gtkmm/fixed.h>

#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"

#include "editing/rows/route_time_axis_view.h"

namespace VELMOR {
class VCA;
}

class AutomationTimeAxisView;

/* Made by the editor for each VCA the session adds, and kept in the
 * editor's row list. */
class VCATimeAxisView : public StripableTimeAxisView
{
public:
	VCATimeAxisView (PublicEditor&, VELMOR::Session*, VelmorCanvas::Canvas&);
	~VCATimeAxisView () override;

	/* binds the row to the VCA (once, after construction): its fader, buttons and name
	 * follow the VCA from then on */
	void set_vca (std::shared_ptr<VELMOR::VCA>);
	std::shared_ptr<VELMOR::VCA> vca () const { return _vca; }
	std::shared_ptr<VELMOR::Stripable> stripable () const override;
	std::string state_id () const override;
	uint32_t color () const override;
	/* shown: the VCA's presentation is not hidden; setting it gives false when nothing changed */
	bool marked_for_display () const override;
	bool set_marked_for_display (bool) override;
	/* renames the VCA (white space at the ends dropped); false for an empty name */
	bool name_entry_changed (std::string const&) override;
	void set_height (uint32_t h, TrackHeightMode m = OnlySelf, bool from_idle = false) override;
	void build_display_menu () override;
	void build_automation_action_menu (bool for_selection);
	Gtk::Menu* automation_menu () const { return automation_action_menu; }

	/* the engine unassigns every control from the VCA; a spill of the VCA in
	 * the mixer ends with it */
	void drop_all_slaves ();

	/* the automation rows: "Fader" (gain) and "Mute"; a VCA has no trim */
	std::shared_ptr<AutomationTimeAxisView> gain_lane () const { return _gain_lane; }
	std::shared_ptr<AutomationTimeAxisView> mute_lane () const { return _mute_lane; }
	/* the gain and mute lanes shown (existing: those with automation), or hidden;
	 * this row only, whatever the selection */
	void show_all_automation ();
	void show_existing_automation ();
	void hide_all_automation ();

	/* the button's releases, as the header's handlers take them */
	bool solo_release (GdkEventButton*);
	bool mute_release (GdkEventButton*);
	bool drop_release (GdkEventButton*);
	bool automation_click (GdkEventButton*);

	VelmorWidgets::VelmorButton solo_button;
	VelmorWidgets::VelmorButton mute_button;
	VelmorWidgets::VelmorButton automation_button;
	VelmorWidgets::VelmorButton drop_button;
	VelmorWidgets::VelmorButton number_label;
	VelmorWidgets::HSliderController* gain_fader () const { return gain_slider; }

private:
	void set_button_names ();
	void update_solo_display ();
	void update_mute_display ();
	void update_vca_name ();
	void update_track_number_visibility ();
	void parameter_changed (std::string const&);
	void create_gain_automation_child (bool show);
	// `show`, unless the lane's saved "visible" says otherwise
	static bool saved_visibility (AutomationTimeAxisView const&, bool show);
	void create_mute_automation_child (bool show);
	void show_lane (std::shared_ptr<AutomationTimeAxisView> const&, bool yn);
	void choose_color ();
	void self_delete ();
	bool idle_delete ();

	std::shared_ptr<VELMOR::VCA> _vca;
	VelmorWidgets::HSliderController* gain_slider;
	Gtk::Fixed _spacer;
	Gtk::Menu* automation_action_menu;
	std::shared_ptr<AutomationTimeAxisView> _gain_lane;
	std::shared_ptr<AutomationTimeAxisView> _mute_lane;
	ZELT::ScopedConnectionList vca_connections;
	ZELT::ScopedConnectionList config_connections;
	sigc::connection _ui_config_connection;
	int _number_char_width;
};

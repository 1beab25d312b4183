#pragma once

/* The row of a MIDI track or bus: its MIDI lane with the note range the row
 * chooses (the whole range, the range of its notes, or one of its own) and
 * the colour mode of its notes. */

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>

#include "velmor/control/automation_types.h"

#include "widgets/velmor_dropdown.h"

#include "editing/midi/midi_view_background.h"
#include "noktal/note.h"
#include "noktal/parameter.h"
#include "temporal/timeline.h"

#include "editing/rows/route_time_axis_view.h"

namespace Gtk {
class RadioMenuItem;
}
namespace VELMOR {
class MidiRegion;
}

class MidiChannelSelectorWindow;
class MidiStreamView;
class RegionSelection;
class PianoRollHeaderWidget;
class StepEditor;
class VelmorWindow;

/* Made by the editor for each MIDI track or bus the session adds, and kept in
 * the editor's row list. */
class MidiTimeAxisView : public RouteTimeAxisView
{
public:
	MidiTimeAxisView (PublicEditor&, VELMOR::Session*, VelmorCanvas::Canvas&);
	~MidiTimeAxisView () override;

	void set_route (std::shared_ptr<VELMOR::Route>) override;
	MidiStreamView* midi_view () const;
	void first_idle () override;
	/* the note keys work while the pointer is over the row in note editing */
	void entered () override;
	void exited () override;
	/* "Key Enforcement", after the route's "Scale..." */
	void add_scale_related_menu_items (Gtk::Menu_Helpers::MenuList&) override;
	/* "Note Range", "Note Mode", "MIDNAM Selector...", "Channel Selector...",
	 * "Patch Selector...", "Restore Patch", "Color Mode" */
	void append_extra_display_menu_items () override;
	Gtk::Menu* build_note_mode_menu ();

	/* how notes are drawn and played: with their lengths or as hits; with
	 * apply_to_selection, on every selected MIDI track row instead */
	void set_note_mode (VELMOR::NoteMode, bool apply_to_selection = false);
	VELMOR::NoteMode note_mode () const;

	/* the track's channel filters, in a window made on first use; a MIDI
	 * bus has none */
	void toggle_channel_selector ();
	MidiChannelSelectorWindow* channel_selector_window () const { return _channel_selector_window.get (); }
	void toggle_restore_pgm_on_load ();

	/* step entry: the row's step editor, made on first need, and the poll
	 * of what is played into the track while it step edits */
	void ensure_step_editor ();
	void check_step_edit ();
	void start_step_editing () override;
	void stop_step_editing () override;
	StepEditor* step_editor () const { return _step_editor.get (); }

	/* A new empty MIDI region on the track at `position` (snapped) of
	 * `length`, with_command as its own undo step ("create region"). */
	std::shared_ptr<VELMOR::MidiRegion> add_region (Temporal::timepos_t const& position, Temporal::timecnt_t const& length, bool with_command);

	/* The instrument whose names (notes, programs, controllers) the row
	 * shows: a MIDNAM model, or the plug-in's own names ("Plugin
	 * Provided"), or "Generic"; one of its device modes; the channel whose
	 * names are shown. Chosen in the row's MIDNAM window, kept as the row's
	 * GUI properties. */
	void toggle_midnam_selector ();
	VelmorWindow* midnam_window () const { return _midnam_window.get (); }
	void use_midnam_info ();
	void setup_midnam_patches ();
	void update_patch_selector ();
	void maybe_trigger_model_change ();
	void model_changed (std::string const& model);
	void custom_device_mode_changed (std::string const& mode);
	VelmorWidgets::VelmorDropdown& midnam_model_selector () { return _midnam_model_selector; }
	VelmorWidgets::VelmorDropdown& midnam_mode_selector () { return _midnam_mode_selector; }
	VelmorWidgets::VelmorDropdown& midnam_channel_selector () { return _midnam_channel_selector; }

	/* the channel of new notes and events: the editor's draw channel, else
	 * the MIDNAM channel, else the highest channel the track plays */
	uint8_t get_preferred_midi_channel () const;
	void set_note_highlight (uint8_t note);
	uint8_t note_highlight () const { return _note_highlight; }
	/* with apply_to_selection, on every selected MIDI row (and this one) */
	void set_visibility_note_range (MidiViewBackground::VisibleNoteRange, bool apply_to_selection);
	void set_note_range (uint8_t lowest, uint8_t highest);
	void set_color_mode (VELMOR::ColorMode, bool force = false, bool apply_to_selection = false);
	VELMOR::ColorMode color_mode () const { return _color_mode; }
	PianoRollHeaderWidget* piano_roll_header () const { return _piano_roll_header; }
	/* the column beside the header holding the keyboard (a track's only),
	 * as wide as every other row's placeholder */
	Gtk::VBox* keyboard_column () const { return _keyboard_column; }
	/* the keyboard shows on a track's row from 130 pixels high, with its
	 * layers overlaid (not stacked) */
	void set_height (uint32_t h, TrackHeightMode m = OnlySelf, bool from_idle = false) override;
	void update_scroomer_visibility (uint32_t height, int layer_display);
	/* the header's style by kind (track or bus) and whether the route is
	 * active; an inactive route's row hides its lanes */
	void update_control_names ();
	void route_active_changed () override;

	/* the notes of one pitch (on the channels the track plays) in the
	 * lane's selected regions, or all its regions when none is selected:
	 * selected alone, added, toggled, or the selection extended to them;
	 * one selection step each */
	enum PitchSelectOp { PitchSet, PitchAdd, PitchToggle, PitchExtend };
	void select_notes_of_pitch (uint8_t note, PitchSelectOp);
	/* the selected notes of each of the lane's MIDI regions that has any,
	 * by region id, in the lane's order */
	void get_per_region_note_selection (std::list<std::pair<ZELT::ID, std::set<std::shared_ptr<Noktal::Note<Temporal::Beats>>>>>&) const;
	/* adds the lane's region views that hold selected notes */
	void get_regions_with_selected_data (RegionSelection&);

	/* The lane of a MIDI parameter (controller, bender, pressure) of the
	 * track, showing the automation of each region; made on first use. */
	std::shared_ptr<AutomationTimeAxisView> create_automation_child (Noktal::Parameter const&, bool show);
	std::shared_ptr<AutomationTimeAxisView> midi_automation_child (Noktal::Parameter const&) const;
	/* The lane of the notes' velocities (a MIDI track only; none for a
	 * bus), made when the row is bound and hidden until shown. */
	std::shared_ptr<AutomationTimeAxisView> create_velocity_automation_child (Noktal::Parameter const&, bool show);
	std::shared_ptr<AutomationTimeAxisView> velocity_lane () const { return _velocity_lane; }
	/* the row's entries of the automation menu: "Velocity", then the
	 * channel's bender, pressure and controllers */
	void add_automation_menu_items (Gtk::Menu&, bool for_selection = false) override;
	/* the kept controller menu leaves its old place first */
	void build_automation_action_menu (bool for_selection) override;
	/* the controller menu, kept between builds of the automation menu
	 * until the instrument or the channels played change */
	Gtk::Menu* controller_menu () const { return _controller_menu.get (); }
	/* the check item that shows or hides a MIDI parameter's lane in the
	 * latest menus, or null */
	Gtk::CheckMenuItem* automation_child_menu_item (Noktal::Parameter const&) const;
	/* the controller lanes shown exactly for the channels the track plays
	 * now (whatever the arguments say) */
	void set_channel_mode (VELMOR::ChannelMode, uint16_t);
	/* besides the route's lanes: the MIDI lanes the track's regions hold
	 * data for; showing all also shows every controller the instrument
	 * names on the channels played (never bank select), after the user
	 * agreed (show_all_answer, when set, answers for the user: true is yes) */
	void show_all_automation (bool apply_to_selection = false) override;
	void show_existing_automation (bool apply_to_selection = false) override;
	static std::function<bool ()> show_all_answer;
	/* shows or hides the lanes of a parameter on every channel played */
	void change_all_channel_tracks_visibility (bool show, Noktal::Parameter const&);
	/* the lane's name: "Controller 7", "Bender", "Pressure", with the channel */
	std::string parameter_label (Noktal::Parameter const&) const;


private:
	void setup_midnam_selectors ();
	bool instrument_has_names () const;
	void show_midnam_selectors (bool with_channel);
	void select_stored_model ();
	/* the controller lanes named again from their parameters, as the
	 * instrument in effect names them (whenever its names change) */
	void rename_controller_lanes ();
	void _midnam_channel_changed ();
	uint16_t playback_channel_mask () const;
	typedef std::map<Noktal::Parameter, Gtk::CheckMenuItem*> ParameterMenuItems;
	void add_parameter_check_item (Gtk::Menu_Helpers::MenuList&, std::string const& label, Noktal::Parameter const&, bool markup, ParameterMenuItems&);
	void build_controller_menu ();
	void drop_controller_menu ();
	void show_all_automation_of_this_row ();
	void add_channel_command_menu_item (Gtk::Menu_Helpers::MenuList&, std::string const& label, VELMOR::AutomationType, uint8_t number);
	/* the MIDI lanes this route's rows had shown, from the saved state */
	void restore_automation_lanes ();

	PianoRollHeaderWidget* _piano_roll_header;
	Gtk::VBox* _keyboard_column = nullptr;
	Gtk::RadioMenuItem* _sustained_item;
	Gtk::RadioMenuItem* _percussive_item;
	std::unique_ptr<MidiChannelSelectorWindow> _channel_selector_window;
	std::unique_ptr<StepEditor> _step_editor;
	sigc::connection _step_edit_poll;
	std::shared_ptr<AutomationTimeAxisView> _velocity_lane;
	std::unique_ptr<Gtk::Menu> _controller_menu;
	ParameterMenuItems _controller_items;
	ParameterMenuItems _channel_command_items;
	Gtk::CheckMenuItem* _velocity_item = nullptr;
	/* one question answers for every row a request reaches */
	static bool _all_automation_confirmed;
	sigc::connection _ui_param_connection;
	uint8_t _note_highlight;
	VELMOR::ColorMode _color_mode;
	VelmorWidgets::VelmorDropdown _midnam_model_selector;
	VelmorWidgets::VelmorDropdown _midnam_mode_selector;
	VelmorWidgets::VelmorDropdown _midnam_channel_selector;
	Gtk::VBox _midnam_box;
	std::unique_ptr<VelmorWindow> _midnam_window;
	std::string _effective_model;
	std::string _effective_mode;
	ZELT::ScopedConnectionList _midnam_connections;
};

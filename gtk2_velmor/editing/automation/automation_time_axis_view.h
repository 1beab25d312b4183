/* A row under a track or bus that shows the automation of one of its
 * controls as a line with its points. Rows start hidden; the header's
 * automation menu shows them. */
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/separator.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/radiomenuitem.h>

#include "zelt/signals.h"
#include "zelt/xml.h"
#include "velmor/util/types.h"

#include "noktal/parameter.h"
#include "temporal/timeline.h"
#include "noktal/control_list.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "shared_widgets/automation_controller.h"
#include "editing/automation/automation_line.h"
#include "editing/drags/line_merger.h"
#include "editing/context/paste_context.h"
#include "editing/rows/time_axis_view.h"

namespace VELMOR {
class AutomationControl;
class Stripable;
}
namespace VelmorCanvas {
class Item;
class Rectangle;
}

class AutomationStreamView;

/* Made by the row of its track, bus or VCA (the controller lanes of a MIDI
 * track too), owned by that row as a child. */
class AutomationTimeAxisView : public TimeAxisView, public LineMerger
{
public:
	AutomationTimeAxisView (VELMOR::Session*, std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<VELMOR::AutomationControl>,
	                        Noktal::Parameter const&, PublicEditor&, TimeAxisView& parent, VelmorCanvas::Canvas&, std::string const& name,
	                        bool show_regions = false, std::string const& plug_name = std::string ());
	~AutomationTimeAxisView () override;

	/* "automation <owner id> <type>/<id>/<channel>" for a parameter of the
	 * track, bus or VCA itself, "automation <control id>" for a processor's */
	std::string state_id () const override;
	/* An older session's view of the fader lane ("gain" with "shown"):
	 * shown, or recorded as not visible when it says nothing readable. */
	int set_state_2X (XMLNode const&, int version);
	/* Reads a state id back; false when it is not a lane's. */
	static bool parse_state_id (std::string const&, ZELT::ID&, bool& has_parameter, Noktal::Parameter&);
	std::shared_ptr<VELMOR::Stripable> stripable () const override { return _stripable.lock (); }
	/* the owner's colour (the default grey once the owner has gone) */
	uint32_t color () const override;
	/* the processor over the parameter on two lines for a processor's
	 * lane; the parameter's name alone for the owner's own */
	std::string name () const override { return _name; }
	/* Names the lane as its track or bus describes the parameter (nothing
	 * happens on a VCA's lane); the header's tip and label follow. A MIDI
	 * row calls it on its controller lanes when the instrument's names
	 * change. */
	void update_name_from_param ();
	/* the lane's name, its header's tip and label */
	void set_lane_name (std::string const&);
	std::shared_ptr<VELMOR::AutomationControl> control () const { return _control; }
	Noktal::Parameter const& parameter () const { return _parameter; }
	std::shared_ptr<EditorAutomationLine> line () const { return _line; }
	/* the pointer came into the lane or left it: the automation keys work
	 * only while it is in one */
	void entered () override;
	void exited () override;
	/* A lane that shows the automation kept in each MIDI region of its
	 * track (one line per region) has a stream view and no line of its own. */
	AutomationStreamView* automation_view () const { return _view; }
	/* The lane's state: its control's and, on a region lane, every region list's. */
	void set_automation_state (VELMOR::AutoState);
	/* a region lane shows the regions themselves, not their ghosts; audio
	 * regions get their ghosts here once the row is first shown */
	void add_ghost (RegionView*) override;
	bool audio_ghosts_made () const { return _audio_ghosts_made; }
	/* A region lane marks its region views; a velocity lane tells each
	 * ghost whether its region view is among `regions`. */
	void set_selected_regionviews (RegionSelection&) override;
	void _get_selectables (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
	                       std::list<Selectable*>& results, bool within) override;
	void get_inverted_selectables (Selection&, std::list<Selectable*>& results) override;
	void set_selected_points (std::list<ControlPoint*> const&) override;
	/* the lane's background on the canvas */
	VelmorCanvas::Item* base_item () const;

	void set_height (uint32_t h, TrackHeightMode m = OnlySelf, bool from_idle = false) override;
	void set_samples_per_pixel (double) override;
	guint32 show_at (double y, int& nth, Gtk::VBox* parent) override;

	/* Hidden until shown once; then as it was left. */
	bool marked_for_display () const override;
	bool can_edit_name () const override { return false; }

	/* The lane's automation mode selector: a drop-down of the offered
	 * states (the off state first) showing the control's automation state. */
	VelmorWidgets::VelmorDropdown& auto_mode_selector ()
	{
		build_header_controls ();
		return *_auto_mode_selector;
	}
	/* The coloured strip at the header's left edge (in the colour of the
	 * kind of the lane's row) and the line that parts it from the rest. */
	Gtk::DrawingArea& header_base ()
	{
		build_header_controls ();
		return *_header_base;
	}
	Gtk::VSeparator& header_separator ()
	{
		build_header_controls ();
		return *_header_separator;
	}
	/* The header's value widget (none for a lane without a control). */
	std::shared_ptr<AutomationController> controller ()
	{
		build_header_controls ();
		return _controller;
	}
	static std::string auto_state_label (VELMOR::AutoState);
	/* "Off" on a lane of MIDI data (a controller, the note velocities),
	 * which has no manual value to fall back to; "Manual" elsewhere */
	std::string automation_state_off_string () const;
	/* the states the selector and the "State" menu offer: Off and Play on
	 * a MIDI controller lane (its data is recorded into the regions), all
	 * five elsewhere */
	std::vector<VELMOR::AutoState> offered_states () const;
	/* a lane of one of the MIDI controller types (controller, program,
	 * bender, pressure) */
	bool is_midi_controller_lane () const;
	/* the header's button that hides the lane */
	VelmorWidgets::VelmorButton& hide_button () { return _hide_button; }
	/* the MIDI controller and velocity lanes show the time range selected
	 * on their track, selected themselves or not */
	bool propagate_time_selection () const override;

	/* Adds a point at `when` with the value at `y` (lane coordinates, 0 at
	 * the lane's top), as one undo step; `when` goes on the grid as the
	 * editor snaps, the snap modifier of `ev` (the user's click, when
	 * there is one) turning that around. False when the list refused it
	 * (a point already there). */
	bool add_automation_event (Temporal::timepos_t const& when, double y, GdkEvent const* ev = nullptr);
	/* A press on the lane's line: the segment under it dragged up or down
	 * (a plain click adds a point there); false when nothing started. */
	bool start_line_drag (GdkEvent*);

	/* Range edits of the first time range: Delete and Clear remove the
	 * lane's automation there, Cut also puts it in the editor's cut buffer,
	 * Copy only does that. Each change of the list is a step of the undo
	 * command the editor has open. */
	void cut_copy_clear (Selection&, Editing::CutCopyOp) override;
	void cut_copy_clear_one (AutomationLine&, Selection&, Editing::CutCopyOp);
	/* The range in the list's own time. */
	void cut_copy_clear_range (AutomationLine&, Temporal::timepos_t const& start, Temporal::timepos_t const& end, Editing::CutCopyOp);
	/* Pastes the buffer's next list of this lane's parameter (with a
	 * greedy paste, a lone list of any parameter) at `pos`, after the
	 * earlier pastes of a series. Nothing while the lane is being written. */
	bool paste (Temporal::timepos_t const& pos, Selection const&, PasteContext&);
	bool paste_one (Temporal::timepos_t const& pos, unsigned paste_count, float times, Selection const&, ItemCounts&, bool greedy);
	/* Empties the lane as one undo step ("clear automation"); an audio
	 * parameter's lane also goes back to Manual. */
	void clear_clicked ();
	bool has_automation () const;

	/* A MIDI track's note-velocity lane shows the velocities of the notes
	 * of each region as lollipops (one stick per note, its height the
	 * velocity), or hides them. */
	enum VelocityMode {
		VelocityModeLollipops = 0,
		VelocityModeLine = 1
	};
	bool is_velocity_lane () const;
	VelocityMode velocity_mode () const { return _velocity_mode; }
	void set_velocity_mode (VelocityMode, bool force = false);
	/* the header's state selector and value widget (a velocity lane
	 * showing lollipops has neither) */
	bool show_automation_controls () const;

	/* The lane's context menu: Hide, Clear, the "State" submenu and, where
	 * the parameter has more than one, the "Interpolation" submenu; a
	 * velocity lane's holds its two modes and Hide. */
	void build_display_menu () override;
	void hide_clicked ();
	void set_interpolation (Noktal::ControlList::InterpolationStyle);
	void interpolation_changed (Noktal::ControlList::InterpolationStyle);
	/* A line drawn with the draw tool goes into this lane's list. */
	MergeableLine* make_merger () override;
	std::list<std::shared_ptr<AutomationLine>> lines () const;

	/* the points of `line` (its own or a region's) inside the times and the canvas band */
	void collect_points (AutomationLine&, Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
	                     std::list<Selectable*>& results) const;

private:
	std::weak_ptr<VELMOR::Stripable> _stripable;
	std::shared_ptr<VELMOR::AutomationControl> _control;
	Noktal::Parameter _parameter;
	std::string _name;
	std::shared_ptr<EditorAutomationLine> _line;
	AutomationStreamView* _view = 0;
	std::shared_ptr<AutomationController> _controller;
	VelmorCanvas::Rectangle* _base_rect;
	/* the header's selector and value widget, made when the lane is first
	 * shown or asked for: most lanes of a session never are */
	std::unique_ptr<VelmorWidgets::VelmorDropdown> _auto_mode_selector;
	bool _header_built = false;
	Gtk::DrawingArea* _header_base = 0;
	Gtk::VSeparator* _header_separator = 0;
	/* the strip is as wide as the hide button */
	Glib::RefPtr<Gtk::SizeGroup> _header_button_width;
	std::string header_base_name () const;
	/* the first height given always counts as a change */
	bool _first_height_change = true;
	void build_header_controls ();
	/* the ghosts of the track's audio regions, made when the lane is first
	 * shown (before that it holds none) */
	bool _audio_ghosts_made = false;
	void make_audio_ghosts ();
	bool _ignore_mode_change;
	bool _ignore_toggle = false;
	Gtk::CheckMenuItem* _state_items[5] = { 0, 0, 0, 0, 0 }; /* Manual, Play, Write, Touch, Latch */
	VelocityMode _velocity_mode = VelocityModeLollipops;
	Gtk::RadioMenuItem* _velocity_lollipops_item = 0;
	Gtk::RadioMenuItem* _velocity_line_item = 0;
	Gtk::RadioMenuItem* _mode_line_item = 0;
	Gtk::RadioMenuItem* _mode_log_item = 0;
	Gtk::RadioMenuItem* _mode_exp_item = 0;
	Gtk::RadioMenuItem* _mode_discrete_item = 0;
	ZELT::ScopedConnection _interpolation_connection;
	ZELT::ScopedConnection _state_connection;
	ZELT::ScopedConnection _value_connection;
	ZELT::ScopedConnection _stripable_gone_connection;
	std::atomic<bool> _stripable_goes_with_session { false };
	/* the lane's id in the GUI object state, once it is known (it names
	 * the stripable, which may be gone when the id is asked for again) */
	mutable std::string _state_id;
	/* the base's fill: the automation colour of a MIDI track's lanes or of
	 * the others', by the parent row, after every theme change */
	void set_base_color ();
	/* the stripable is removed: its lane's saved GUI properties go too */
	void stripable_going_away ();

	void auto_mode_chosen (VELMOR::AutoState);
	std::string state_label (VELMOR::AutoState) const;
	VelmorWidgets::VelmorButton _hide_button;
	/* the buffer's list for this lane's next paste, or none */
	std::shared_ptr<VELMOR::AutomationList> paste_source (Selection const&, ItemCounts&, bool greedy) const;
	bool base_rect_event (GdkEvent*);
	/* (x, y) in the line's coordinates lies on a drawn segment */
	bool on_line_segment (double x, double y) const;
	void automation_state_changed ();
	/* the header's widgets for the lane's height */
	void update_header_for_height ();
	/* the height the line is drawn in */
	uint32_t line_height () const;
};

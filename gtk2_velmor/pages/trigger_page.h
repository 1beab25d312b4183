#pragma once

/* The cue page: the tab "trigger" with the key-binding set and action group
 * "Cues". Its grid actions launch and stop cues through the application
 * object, so they work whether the page is shown or not. The page's sidebar
 * (right) and properties area (bottom) are shown and hidden by two toggle
 * actions tied to the page's attachment buttons. The properties area shows
 * the selection's properties: the first selected slot's, with its clip
 * properties and clip editor, or, with no slot selected, the selected
 * track's. A double click or a context click on the empty area right of
 * the strips adds tracks. In a window of its own ("TriggerWindow") the page
 * is titled with the session's name. */

#include <list>
#include <memory>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/toggleaction.h>

#include "widgets/velmor_dropdown.h"

#include "app/shell/shell_pages.h"
#include "editing/context/editing_context.h"
#include "editing/context/route_processor_selection.h"
#include "editing/properties/selection_properties_box.h"
#include "midi/cue_box_widget.h"
#include "shared_widgets/fitted_canvas_widget.h"
#include "pages/cues/cue_master.h"
#include "pages/cues/slot_properties_box.h"
#include "pages/cues/trigger_clip_picker.h"
#include "pages/cues/trigger_region_list.h"
#include "pages/cues/trigger_route_list.h"
#include "pages/cues/trigger_source_list.h"
#include "pages/audio_trigger_properties_box.h"
#include "pages/midi_trigger_properties_box.h"

class AudioClipEditor;
class CueEditor;
class Pianoroll;
class TriggerStrip;

/* The cue page: a strip per track shown on it with its clip slots, the cue
 * buttons, the sidebar of clips, tracks, sources and regions, and the editor and
 * properties of the selected slot. Made by the application when first shown and
 * owned by it; the strips are the page's. GUI thread. */
class TriggerPage : public ShellPage, public AxisViewProvider
{
public:
	TriggerPage ();
	~TriggerPage () override;

	/* The cue grid's size in the action table: 16 columns and 16 cue rows. */
	static const int action_columns = 16;
	static const int action_rows = 16;

	/* the page's "Cues" actions (made with the page) */
	Glib::RefPtr<Gtk::ActionGroup> actions () const { return _actions; }

	/* Empties the first selected clip slot (one step the session can undo);
	 * nothing while no slot is selected. */
	void clear_selected_slot ();

	/* The strips shown, left to right: one per cue track. */
	std::vector<TriggerStrip*> shown_strips () const;
	/* the height the strips have on the page */
	int strip_area_height () const;
	/* every strip fits itself to the page's height */
	void sync_rui_visibility ();
	/* the selected strips, on top of the session's selection of tracks */
	RouteProcessorSelection& strip_selection () { return *_selection; }
	AxisView* axis_view_by_stripable (std::shared_ptr<VELMOR::Stripable>) const override;
	AxisView* axis_view_by_control (std::shared_ptr<VELMOR::AutomationControl>) const override { return nullptr; }
	CueBoxWidget& cue_box () { return _cue_box; }
	CueMaster& cue_master () { return *_master; }
	/* the canvas the grid's stop button fills */
	FittedCanvasWidget& cue_master_canvas () { return _master_canvas; }
	TriggerClipPicker& clip_picker () { return _trigger_clip_picker; }
	/* the sidebar's other lists: "Tracks", "Sources", "Regions" */
	TriggerRouteList& route_list () { return _trigger_route_list; }
	TriggerSourceList& source_list () { return _trigger_source_list; }
	TriggerRegionList& region_list () { return _trigger_region_list; }
	/* the sidebar's pages (their tabs are hidden) and its two page selectors */
	Gtk::Notebook& sidebar_notebook () { return _sidebar_notebook; }
	VelmorWidgets::MetaButton& sidebar_pager (int n) { return n == 1 ? _sidebar_pager1 : _sidebar_pager2; }
	/* The area right of the last strip: a file or region dropped here makes a new track. */
	Gtk::EventBox& no_strips () { return _no_strips; }
	/* Where the clip editor of the selected slot goes, below the grid. */
	Gtk::VBox& clip_editor_box () { return _clip_editor_box; }
	/* the two clip editors: the piano roll "MIDICueEditor" for a MIDI
	 * slot, "AudioClipEditor" for an audio slot; the one shown follows
	 * the first selected slot (none shown while no slot is selected) */
	Pianoroll& midi_editor () const { return *_midi_editor; }
	AudioClipEditor& audio_editor () const { return *_audio_editor; }
	CueEditor* shown_editor () const;
	/* The selected slot's properties (in the selection's properties). */
	SlotPropertiesBox& slot_properties () { return *_selection_properties.slot_box (); }
	/* the selection's properties, first in the bottom area: filling it
	 * while no slot is selected */
	SelectionPropertiesBox& selection_properties () { return _selection_properties; }
	/* Files dropped on the empty area: the MIDI files first, through the
	 * clip picker's instrument, then the sound files, each kind into the
	 * slots of a new cue track, in the order given; false when no track
	 * could be made. */
	bool drop_paths (std::vector<std::string> const&);
	/* a region of this program dropped there (its id, as the drag gives
	 * it): a new track of its kind holds it in its first slot */
	bool drop_region (std::string id);

	/* follows the session's cue tracks; without one the strips go */
	void set_session (VELMOR::Session*) override;

	/* the own window's title: the session's name ("*" while it has
	 * changes), "Cues", the program's name */
	void update_title ();
	/* The bottom area shown or hidden through the page (its button, its
	 * action, a saved state): from then on every slot chosen shows it
	 * again, as choosing no slot always does. Its button follows the area
	 * whatever shows or hides it. */
	void showhide_att_bottom (bool yn) override;
	bool bottom_pane_toggled () const { return _bottom_pane_toggled; }

	/* The properties area follows the editor's selected clip slots: the
	 * first one's MIDI clip properties are shown, bound to that slot. */
	void selection_changed ();
	/* a slot armed or disarmed: it becomes the selected slot */
	void trigger_arm_changed (VELMOR::Trigger const*);
	/* a slot that has recorded a clip: it shows below the grid, the selection as it was */
	void region_captured (VELMOR::Trigger const*);
	MidiTriggerPropertiesBox& midi_trigger_box () { return _midi_trig_box; }
	AudioTriggerPropertiesBox& audio_trigger_box () { return _audio_trig_box; }
	Gtk::HBox& parameter_box () { return _parameter_box; }

	/* The page's refresh while it is shown (40 ms): each strip's slots and
	 * stop button show what plays now. */
	void fast_update_strips ();

	/* "TriggerPage" with whether the sidebar and the properties area are shown. */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;
	/* what the page keeps of its own: the sidebar page and its selectors,
	 * the two side areas shown */
	void set_page_state (XMLNode const&, int version);

private:
	void register_actions ();
	void initial_track_display ();
	void add_routes (VELMOR::RouteList&);
	void remove_route (TriggerStrip*);
	/* a click on a strip: it alone selected, with the primary modifier
	 * added or taken out, with the range modifier the strips up to it added */
	bool strip_button_release_event (GdkEventButton*, TriggerStrip*);
	void redisplay_track_list ();
	void no_strip_drag_data_received (Glib::RefPtr<Gdk::DragContext> const&, int, int, Gtk::SelectionData const&, guint, guint);
	bool no_strip_expose (GdkEventExpose*);
	/* a double click or a context click there adds tracks */
	bool no_strip_button_event (GdkEventButton*);
	/* the bottom area shown or hidden for what it shows, not by the user */
	void show_bottom_pane (bool yn);
	/* the properties action set to what the area does, without acting
	 * on the area */
	void props_action_follows ();
	/* the properties action's handler: the user showed or hid the area */
	void props_action_toggled ();
	/* a page of the sidebar, chosen from either selector by `name` (its
	 * menu shows `label`) */
	void add_sidebar_page (std::string const& name, std::string const& label, Gtk::Widget&);
	void sidebar_page_switched (int page);

	Gtk::VBox _page_box;
	Gtk::HBox _strip_group_box;
	Gtk::Alignment _cue_area_frame;
	Gtk::VBox _cue_area_box;
	CueBoxWidget _cue_box;
	FittedCanvasWidget _master_canvas;
	CueMaster* _master;
	Gtk::ScrolledWindow _strip_scroller;
	Gtk::HBox _strip_packer;
	Gtk::EventBox _no_strips;
	Gtk::VBox _sidebar_vbox;
	VelmorWidgets::MetaButton _sidebar_pager1;
	VelmorWidgets::MetaButton _sidebar_pager2;
	Gtk::Notebook _sidebar_notebook;
	TriggerClipPicker _trigger_clip_picker;
	TriggerSourceList _trigger_source_list;
	TriggerRegionList _trigger_region_list;
	TriggerRouteList _trigger_route_list;
	Gtk::VBox _clip_editor_box;
	SelectionPropertiesBox _selection_properties;
	bool _bottom_pane_toggled = false;
	/* the properties action is being set to match the area */
	bool _props_action_following = false;
	std::list<TriggerStrip*> _strips;
	sigc::connection _fast_screen_update_connection;
	/* files dropped on the empty area, imported when the GUI is next idle */
	std::vector<sigc::connection> _drop_connections;
	ZELT::ScopedConnectionList _page_connections;
	/* made anew whenever every strip goes, so that it holds none of them */
	std::unique_ptr<RouteProcessorSelection> _selection;

	Glib::RefPtr<Gtk::ActionGroup> _actions;
	Glib::RefPtr<Gtk::ToggleAction> _show_list;
	Glib::RefPtr<Gtk::ToggleAction> _show_props;

	Gtk::HBox _parameter_box;
	MidiTriggerPropertiesBox _midi_trig_box;
	AudioTriggerPropertiesBox _audio_trig_box;
	sigc::connection _selection_connection;
	Pianoroll* _midi_editor;
	AudioClipEditor* _audio_editor;
	/* takes both clip editors out of the bottom area */
	void hide_editors ();
	/* the slot's clip in the clip editor of the box's kind, packed into the
	 * bottom area; true for the MIDI editor */
	bool show_in_clip_editor (VELMOR::TriggerReference&, VELMOR::TriggerBox const&);
};

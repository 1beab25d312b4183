#pragma once

/* The view of one MIDI region on a MIDI track's row: the region view of the
 * timeline (frame, name, trim handles, selection, ghosts) joined with the
 * note view that draws and edits the region's notes. Canvas events go to
 * the editor's region handling outside the note-editing mouse modes and to
 * the note view first inside them. */

#include <functional>
#include <memory>

#include "editing/notes/midi_view.h"
#include "editing/context/region_selection.h"
#include "editing/regions/region_view.h"

namespace VELMOR {
class InstrumentInfo;
class MidiRegion;
}

class MidiStreamView;
class MidiTimeAxisView;
class RouteTimeAxisView;

// Made by the track's MidiStreamView for each region of its playlist (and by
// drags for copies), owned by the lane. GUI thread; the track's recorded data
// reaches it through the GUI event loop.
class MidiRegionView : public RegionView, public MidiView
{
public:
	// `parent`: the lane's canvas group; the zoom in samples per pixel; the base
	// fill colour (RGBA); recording: the view of a region being recorded
	MidiRegionView (VelmorCanvas::Container* parent, EditingContext&, RouteTimeAxisView&, std::shared_ptr<VELMOR::MidiRegion>,
	                double samples_per_pixel, uint32_t base_color);
	MidiRegionView (VelmorCanvas::Container* parent, EditingContext&, RouteTimeAxisView&, std::shared_ptr<VELMOR::MidiRegion>,
	                double samples_per_pixel, uint32_t base_color, bool recording, TimeAxisViewItem::Visibility);
	/* a view of another region (a copy being dragged) on the same row and
	 * in the same container as `other`, initialised */
	MidiRegionView (MidiRegionView const& other, std::shared_ptr<VELMOR::MidiRegion>);
	~MidiRegionView () override;

	// binds the region and its model and lays the view out; the display stays
	// off until the lane enables it
	void init () override;

	// deselecting the region also clears its note selection
	void set_selected (bool) override;
	void set_height (double) override;
	// the item's height, in pixels
	double height () const override;
	// the selected colour outside the note tools, else the region's, with the
	// modifier of its state
	uint32_t get_fill_color () const override;
	// Outside the note tools every event goes to the region handler; inside, the
	// note view takes it first (entering and leaving reach both).
	bool canvas_group_event (GdkEvent*);
	void reset_width_dependent_items (double pixel_width) override;
	// A ghost on another row of the track: velocity lollipops on the velocity
	// lane, small notes elsewhere; none on its own row.
	GhostRegion* add_ghost (TimeAxisView&) override;
	/* the note ghosts on the track's other rows follow the notes
	 * (midi_region_view_ghosts.cc) */
	void clear_ghost_events () override;
	void ghosts_model_changed () override;
	void ghosts_view_changed () override;
	void ghost_remove_note (NoteBase*) override;
	void ghost_add_note (NoteBase*) override;
	void ghost_sync_selection (NoteBase*) override;
	void redisplay (bool) override;
	/* the notes too move to their times under the map */
	void tempo_map_changed () override;
	void color_handler () override;
	void region_resized (ZELT::PropertyChange const&) override;
	void parameter_changed (std::string const& key) override;
	bool display_is_enabled () const override { return _disable_display == 0; }
	// also the view's mute, sync and lock state again
	void set_model (std::shared_ptr<VELMOR::MidiModel>) override;
	// "dragging region", "editable region" / "transparent region base" for a
	// transparent or muted region, else none
	std::string get_modifier_name () const;
	// the region's group: drags move it
	VelmorCanvas::Item* drag_group () const override;
	// Selecting notes selects the region in the editor's selection (add: in
	// addition); the note view calls these.
	void select_self (bool add) override;
	void unselect_self () override;
	void select_self_uniquely () override;
	void begin_drag_edit (std::string const&) override;
	bool post_paste (Temporal::timepos_t const&, ::Selection const&, PasteContext&) override;
	void trim_front_ending () override;
	// the track's row sets its note range (from_selection: for the selected
	// tracks)
	void set_visibility_note_range (MidiViewBackground::VisibleNoteRange, bool from_selection) override;
	bool motion (GdkEventMotion*) override;
	bool scroll (GdkEventScroll*) override;
	bool enter_notify (GdkEventCrossing*) override;
	bool leave_notify (GdkEventCrossing*) override;
	void enter_internal (uint32_t state) override;
	void leave_internal () override;
	void mouse_mode_changed () override;
	// the room for notes: the height less the name band and 2 pixels
	int midi_height () const override;

	std::shared_ptr<VELMOR::MidiRegion> midi_region () const { return MidiView::midi_region (); }
	// the route's instrument names, or nullptr
	VELMOR::InstrumentInfo* instrument_info () const;
	MidiStreamView* midi_stream_view () const;

	/* the editor's handling of events on a region view, for the events the
	 * note view leaves */
	void set_region_event_handler (std::function<bool (GdkEvent*)> f) { _region_event_handler = f; }

	using MidiView::midi_track;

private:
	// follows what the track records, for the live notes
	void connect_to_diskstream ();
	// to the handler set_region_event_handler gave; false without one
	bool region_event (GdkEvent*);

	std::function<bool (GdkEvent*)> _region_event_handler;
	ZELT::ScopedConnectionList _rv_connections;
	ZELT::ScopedConnectionList _config_connections;
};

// A region selection of MIDI views (a named kind, nothing added).
class MidiRegionSelection : public RegionSelection
{
public:
	MidiRegionSelection () {}
	MidiRegionSelection (RegionSelection const& o) : RegionSelection (o) {}
};

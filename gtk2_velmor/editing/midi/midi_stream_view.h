#pragma once

/* The lane of a MIDI track or bus row: a stream view whose region views are
 * MIDI region views, and the note axis they share (visible and data note
 * ranges, note rows). While the track records, the region being recorded
 * grows in it and shows its notes as they come. */

#include <memory>

#include "editing/midi/midi_view_background.h"
#include "editing/rows/stream_view.h"

namespace VELMOR {
class MidiModel;
class MidiRegion;
}

class MidiRegionView;
class MidiTimeAxisView;
struct PasteContext;
class Selection;

// The lane of a MIDI track's row, made and owned by its MidiTimeAxisView; it
// is also the note axis its region views share. GUI thread only.
class MidiStreamView : public StreamView, public MidiViewBackground
{
public:
	explicit MidiStreamView (MidiTimeAxisView&);
	~MidiStreamView () override;

	int contents_height () const override { return StreamView::contents_height (); }
	double height () const override { return StreamView::height (); }
	double y_position () const override;
	// the note rows (and the keyboard beside them) follow a new height
	int set_height (double) override;
	void set_layer_display (LayerDisplay) override;
	/* after the layers were overlaid or stacked */
	sigc::signal<void> LayerDisplayChanged;
	VelmorCanvas::Container* region_container () const override { return _region_container; }
	void update_contents_height () override;
	void redisplay_track () override;
	void display_track (std::shared_ptr<VELMOR::Track>);
	void parameter_changed (std::string const& key) override;
	void color_handler () override;

	std::shared_ptr<VELMOR::MidiTrack> midi_track () const override;
	// the row's channel for new notes, and the row's keyboard highlight
	uint8_t get_preferred_midi_channel () const override;
	void set_note_highlight (uint8_t) override;
	// stacked, the region being recorded gets a band of its own on top once
	// the capture reaches `to` past a region of the top layer
	void record_layer_check (std::shared_ptr<VELMOR::Region>, VELMOR::samplepos_t) override;
	VELMOR::InstrumentInfo* instrument_info () const override;
	bool updates_suspended () const override { return _updates_suspended; }
	// every region view shows the lane's note range
	void apply_note_range_to_children () override;

	// While suspended the note rows and the region views' ranges are not
	// updated; resume brings both up to date and redraws.
	void suspend_updates ();
	void resume_updates ();

	// the region views with selected notes
	void get_regions_with_selected_data (RegionSelection&);
	/* the clipboard's next notes into the region at (or last before) `pos` */
	bool paste (Temporal::timepos_t const& pos, Selection const&, PasteContext&);
	// the notes-present range becomes that region's model's lowest and highest
	// notes
	void update_contents_metrics (std::shared_ptr<VELMOR::Region>);
	MidiTimeAxisView& midi_trackview () const;

protected:
	RegionView* add_region_view_internal (std::shared_ptr<VELMOR::Region>, bool wait_for_waves, bool recording = false) override;
	RegionView* create_region_view (std::shared_ptr<VELMOR::Region>, bool wait_for_waves, bool recording) override;
	// shows a region's model in its view (the display off meanwhile), noting
	// the notes present
	void display_region (MidiRegionView*, bool load_model);
	void setup_rec_box () override;
	void update_rec_regions () override;

private:
	VelmorCanvas::Container* _region_container;
	bool _updates_suspended;
	sigc::connection _ui_colors_connection;
	sigc::connection _ui_param_connection;
};

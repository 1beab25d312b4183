#pragma once

/* The audio clip editor: the whole source of one audio clip as waveforms,
 * one lane per channel, below a bars-and-beats ruler; the parts of the
 * source before the clip's start and after its end are shaded, and
 * dragging the edges of the shading trims the clip (one step each of the
 * editor's own history). The canvas counts time from the source's start.
 * When the editor is bound to a cue slot as well, the slot is given the
 * trimmed clip. Button 1 with the slip-contents modifier on the waveforms
 * slides the clip's contents within its unchanged bounds (one step of the
 * editor's history). GUI thread only. */

#include <memory>
#include <string>
#include <vector>

#include "editing/drags/slip_draggable.h"
#include "midi/cue_editor.h"

namespace VELMOR {
class AudioRegion;
}

namespace VelmorWaveView {
class WaveView;
}

class StartBoundaryRect;
class EndBoundaryRect;

// Made by the cue page for audio slots and owned by it; GUI thread. Trims
// reach the region (and the slot) at the release of the drag.
class AudioClipEditor : public CueEditor, public SlipDraggable
{
public:
	AudioClipEditor (std::string const& name, bool with_transport_controls);
	~AudioClipEditor () override;

	// Only an audio region is taken (anything else is ignored); the lanes are
	// made for its channels and it is zoomed to fit once the canvas has a size.
	void set_region (std::shared_ptr<VELMOR::Region>) override;
	void unset_region () override;
	// the bound clip, or nullptr
	std::shared_ptr<VELMOR::AudioRegion> audio_region () const;

	/* Trims the clip's start (the first sample) or end (the sample after
	 * its last), in samples of its source; each one undo step. */
	void set_start (samplepos_t source_sample);
	void set_end (samplepos_t source_sample);

	/* the x on the data of the clip's start and end and of the source's end */
	double clip_start_x () const;
	double clip_end_x () const;
	double source_end_x () const;

	// A timeline sample as a sample of the clip's source (the canvas counts from
	// the source's start).
	samplepos_t timeline_to_canvas_sample (samplepos_t) const override;
	// Where a dragged edge may go: the pointer's x on the data, on the nearest
	// grid line (the grid is kept even with snapping off), within the source
	// and at least a pixel off the other edge.
	double boundary_x (bool start, double canvas_x, GdkEvent const*) const override;
	// pixels to samples, then set_start or set_end
	void trim_to_boundary (bool start, double x) override;

	StartBoundaryRect* start_line () const { return _start_line; }
	EndBoundaryRect* end_line () const { return _end_line; }
	std::vector<VelmorWaveView::WaveView*> const& waves () const { return _waves; }

	bool canvas_note_event (GdkEvent*, VelmorCanvas::Item*) override { return true; }

	/* the pointer over the canvas: it takes the keys; gone, they go back
	 * (not for a move into one of the canvas's own windows) */
	bool canvas_enter_leave (GdkEventCrossing*);

	/* the clip a slip drag moves the contents of (none while none is shown) */
	std::shared_ptr<VELMOR::Region> slip_region () const override { return _region; }
	void drag_start () override {}
	void drag_end () override {}

protected:
	samplepos_t clip_origin_sample () const override { return 0; }
	void zoom_or_scroll_changed () override;
	void region_prop_change (ZELT::PropertyChange const&) override;
	Gtk::HBox* pack_mouse_mode_box () override { return nullptr; }
	// zooms to show the whole source
	void full_zoom () override;
	/* the beat grid is the only one: another one chosen gives way to it */
	void grid_type_chosen (Editing::GridType) override;

private:
	void build_canvas ();
	/* the grid dropdown: the beat grid alone */
	void build_beat_grid_menu ();
	/* presses on the waveforms: button 1 with the slip-contents modifier
	 * starts a slip of the clip's contents, which then takes the motion
	 * and the release */
	bool data_group_event_handler (GdkEvent*);
	void canvas_allocate (Gtk::Allocation&);
	void layout ();
	void make_waves ();
	void drop_waves ();
	void position_lines ();

	VelmorCanvas::Container* _line_container;
	StartBoundaryRect* _start_line;
	EndBoundaryRect* _end_line;
	std::vector<VelmorWaveView::WaveView*> _waves;
	/* a region over the whole source, drawn in the lanes */
	std::shared_ptr<VELMOR::AudioRegion> _whole;
};

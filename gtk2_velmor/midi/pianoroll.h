#pragma once

/* The piano roll: the MIDI clip editor. It shows the notes of one MIDI
 * region (or of several regions that start together, one of them active)
 * on a canvas of its own: a bars-and-beats ruler from the tempo map the
 * region lives in, the keyboard at the left, the note rows, the notes of
 * each region over a band of its extent, and the playhead. Notes are drawn
 * with the Draw tool and edited (moved, resized, selected, deleted) with
 * the Content tool; every edit is one step of the piano roll's own undo
 * history. The editor window shows it in a window of its own
 * (PianorollWindow, with transport controls); the cue page embeds one
 * without them. GUI thread only. */

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "midi/cue_editor.h"

namespace VELMOR {
class MidiRegion;
class MidiTrack;
}

namespace VelmorCanvas {
class PianoRollHeader;
class Rectangle;
}

class PianorollMidiBackground;
class PianorollMidiView;

class Pianoroll : public CueEditor
{
public:
	Pianoroll (std::string const& name, bool with_transport_controls = false, bool with_size_button = false, bool single_region = false);
	~Pianoroll () override;


	/* ---- the regions shown: each with its track; the active one is the
	 * one edited (the others are shown with it) */
	void add_region (std::shared_ptr<VELMOR::MidiRegion>, std::shared_ptr<VELMOR::MidiTrack>);
	void remove_regions ();
	void set_region (std::shared_ptr<VELMOR::Region>) override;
	void set_track (std::shared_ptr<VELMOR::Track>) override;
	std::shared_ptr<VELMOR::MidiTrack> midi_track () const;
	std::shared_ptr<VELMOR::MidiRegion> midi_region () const;
	PianorollMidiView* active_view () const;
	std::vector<PianorollMidiView*> views () const;

	/* ---- what the canvas is made of */
	VelmorCanvas::PianoRollHeader* keyboard () const { return _keyboard; }
	PianorollMidiBackground& background () const { return *_bg; }
	/* the canvas x of a time (timeline) */
	double time_to_canvas_x (Temporal::timepos_t const&) const;
	double velocity_lane_height () const { return _velocity_lane_height; }

	/* ---- the note commands, on the active view, each one undo step */
	void delete_ () override;
	void cut () override;
	void copy () override;
	void keyboard_paste () override;

	bool key_press (GdkEventKey*);

protected:
	void pack_inner (Gtk::Box&) override;
	void zoom_or_scroll_changed () override;
	void region_prop_change (ZELT::PropertyChange const&) override;
	void region_going_away () override;

private:
	void build_canvas ();
	void canvas_allocate (Gtk::Allocation&);
	void layout ();
	void tempo_map_changed ();
	PianorollMidiView* view_of (std::shared_ptr<VELMOR::MidiRegion> const&) const;
	void cut_copy (Editing::CutCopyOp);

	bool _with_size_button;
	bool _single_region;
	bool _zoom_pending;

	VelmorCanvas::Rectangle* _header_bg;
	VelmorCanvas::PianoRollHeader* _keyboard;
	PianorollMidiBackground* _bg;
	VelmorCanvas::Container* _views_group;
	double _velocity_lane_height;

	/* each region shown, with its track and its view */
	struct Shown {
		std::shared_ptr<VELMOR::MidiTrack> track;
		PianorollMidiView* view;
	};
	std::map<std::shared_ptr<VELMOR::MidiRegion>, Shown> _views;
	std::shared_ptr<VELMOR::MidiRegion> _active;
	ZELT::ScopedConnection _tempo_map_connection;
};

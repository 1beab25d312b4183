#pragma once

/* The shadow of a MIDI region on another row of its track (the track's
 * automation rows): over the base rectangle, one bar per sustained note at
 * the note's time, or one small diamond per percussive hit, placed by pitch
 * over the row's height using the note range of the region's own lane. The
 * region view keeps it in step as notes come and go, are selected, and as
 * the zoom, note range or row height change. */

#include <map>

#include "editing/regions/ghost_region.h"

namespace VelmorCanvas {
class Item;
}

class MidiRegionView;
class NoteBase;

/* Made by its MIDI region view for each automation row of the track but
 * the velocity lane. */
class MidiGhostRegion : public GhostRegion
{
public:
	MidiGhostRegion (MidiRegionView&, TimeAxisView& tv, TimeAxisView& source_tv, double initial_unit_pos);
	~MidiGhostRegion () override;

	void set_samples_per_pixel (double) override;
	void set_height () override;
	void set_colors () override;

	virtual void add_note (NoteBase*);
	virtual void remove_note (NoteBase*);
	virtual void note_selected (NoteBase*);
	/* drop every bar */
	virtual void clear_events ();
	/* lay every bar out again (zoom, note range, row height) */
	virtual void view_changed ();
	/* the notes changed: make the set of bars match the region view's notes */
	virtual void model_changed ();

	/* While its row is hidden a ghost keeps no bars (a dense region would
	 * lay out thousands on every zoom for nothing); shown, it catches up. */
	bool dormant () const;
	void wake ();

	/* the canvas item drawn for a note item, or null */
	VelmorCanvas::Item* event_item (NoteBase*) const;
	size_t n_events () const { return _events.size (); }

protected:
	/* a ghost that draws its notes otherwise (the velocity lane's) makes no bars */
	struct NoBars {};
	MidiGhostRegion (MidiRegionView&, TimeAxisView& tv, TimeAxisView& source_tv, double initial_unit_pos, NoBars);

	MidiRegionView& _mrv;
	bool _stale = false;
	/* the zoom (samples a pixel) of the last layout, or -1 */
	double _laid_out_at = -1;
	/* a layout at the region view's zoom is done */
	void laid_out ();

private:
	void update_note (NoteBase*, VelmorCanvas::Item*);
	void color_event (NoteBase*, VelmorCanvas::Item*);

	std::map<NoteBase*, VelmorCanvas::Item*> _events;
};

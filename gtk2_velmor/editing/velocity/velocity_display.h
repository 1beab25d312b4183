#pragma once

/* The velocities of the notes of one note view drawn as lollipops: for each
 * note a stick rising from the bottom of a base rectangle, its length the
 * note's velocity over 127 of the rectangle's height, with a circle on top.
 * Dragging a lollipop moves it (and those of the other selected notes) and
 * sets the velocities at the release; a line drawn across the lollipops
 * gives each note it crosses the velocity of the line at its place. The
 * edits themselves are the view's, one undo step each. GUI thread only. */

#include <string>
#include <unordered_map>
#include <vector>

#include <gdk/gdk.h>
#include <sigc++/trackable.h>

#include "canvas/types.h"

namespace VelmorCanvas {
class Lollipop;
class LollipopGroup;
class Rectangle;
}

class EditingContext;
class MidiView;
class MidiViewBackground;
class NoteBase;

/* The lollipop of one note. It owns its canvas item. */
struct GhostEvent
{
	GhostEvent (NoteBase*, VelmorCanvas::Lollipop*);
	~GhostEvent ();
	GhostEvent (GhostEvent const&) = delete;
	GhostEvent& operator= (GhostEvent const&) = delete;

	void set_sensitive (bool);

	NoteBase* note;
	VelmorCanvas::Lollipop* item;
	bool is_hit;
	/* the velocity shown while a line is being drawn */
	int velocity;
};

typedef std::unordered_map<NoteBase*, GhostEvent*> GhostEvents;

/* A mix-in: the velocity lane's ghosts and the piano roll's velocity strip
 * derive from it and say how events start the drags. */
class VelocityDisplay : public virtual sigc::trackable
{
public:
	/* `events` belongs to the owner; the display fills and empties it */
	VelocityDisplay (EditingContext&, MidiViewBackground&, MidiView&, VelmorCanvas::Rectangle& base, GhostEvents& events, uint32_t outline_color);
	virtual ~VelocityDisplay ();

	/* the note's lollipop taken away (none: nothing happens) */
	virtual void remove_note (NoteBase*);
	virtual void set_colors ();
	virtual bool lollevent (GdkEvent*, GhostEvent*) = 0;
	virtual bool base_event (GdkEvent*) = 0;

	void add_note (NoteBase*);
	void update_note (NoteBase*);
	void update_ghost_event (GhostEvent*);
	void note_selected (NoteBase*);
	void redisplay ();
	void clear ();
	void set_sensitive (bool);
	bool sensitive () const { return _sensitive; }

	/* y from the top of the base rectangle: 127 at the top, 0 at the bottom */
	int y_position_to_velocity (double y) const;
	void set_size_and_position (GhostEvent&);

	/* one point of a drawn line (canvas x, y from the area's top), after
	 * the column `last_x` (negative for the first point); true when a
	 * lollipop changed */
	bool line_draw_motion (VelmorCanvas::Duple const&, VelmorCanvas::Rectangle const& area, double last_x);
	/* a straight segment of the line; true when a lollipop changed */
	bool line_extended (VelmorCanvas::Duple const& from, VelmorCanvas::Duple const& to, VelmorCanvas::Rectangle const& area, double);
	void start_line_drag ();
	/* applies the drawn velocities when `changed`, as one undo step */
	void end_line_drag (bool changed);
	bool line_dragging () const { return _line_dragging; }

	/* one motion step of dragging a lollipop */
	void drag_lolli (VelmorCanvas::Lollipop*, GdkEventMotion*);

	/* the lollipops less than `distance` from canvas x, and those in
	 * [x0, x1) (of the selected notes only, when there are any) */
	void lollis_close_to_x (int x, double distance, std::vector<GhostEvent*>&);
	void lollis_between (int x0, int x1, std::vector<GhostEvent*>&);

	GhostEvent* find (NoteBase*) const;
	size_t n_lollipops () const { return _events.size (); }
	MidiView& midi_view () const { return _view; }
	VelmorCanvas::Rectangle& base () const { return _base; }

	/* the verbose cursor's text while a lollipop is dragged */
	static std::string velocity_text (int now, int stored);

protected:
	/* the lollipops of notes the view no longer has taken away */
	void drop_gone_notes ();
	void fill (GhostEvent&);
	/* the stick's colour: the selection's for a selected note, else black */
	void outline (GhostEvent&);
	double lolli_canvas_x (GhostEvent const&) const;
	static double radius ();

	EditingContext& _editing_context;
	MidiViewBackground& _background;
	MidiView& _view;
	VelmorCanvas::Rectangle& _base;
	/* a child of the base, the lollipops' parent; the base deletes it */
	VelmorCanvas::LollipopGroup* _lollipops;
	GhostEvents& _events;
	uint32_t _outline_color;
	bool _line_dragging;
	bool _sensitive;
	sigc::connection _base_connection;
};

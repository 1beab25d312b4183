#pragma once

/* The editor's drags in progress. The mouse drags themselves (moving and
 * trimming regions, markers, ranges) come with the drag kinds; until then
 * the manager holds none, and only keeps the pointer's time of the last
 * motion, which zooming around the mouse uses. */

#include <list>

#include "temporal/timeline.h"

class EditingContext;

class Drag
{
public:
	virtual ~Drag () {}
	virtual bool preview_video () const { return false; }
	virtual void abort () {}
};

class DragManager
{
public:
	explicit DragManager (EditingContext* e) : _editing_context (e) {}
	~DragManager () { abort (); }

	bool active () const { return !_drags.empty (); }
	bool preview_video () const { return !_drags.empty () && _drags.front ()->preview_video (); }
	Temporal::timepos_t current_pointer_time () const { return _current_pointer_time; }
	void set_current_pointer_time (Temporal::timepos_t const& t) { _current_pointer_time = t; }

	void add (Drag* d) { _drags.push_back (d); }
	void abort ()
	{
		for (Drag* d : _drags) {
			d->abort ();
			delete d;
		}
		_drags.clear ();
	}

private:
	EditingContext* _editing_context;
	std::list<Drag*> _drags;
	Temporal::timepos_t _current_pointer_time;
};

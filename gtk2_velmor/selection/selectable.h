#pragma once

/* What a selection can hold: a flag, and a hook to redraw on change. */

// Mixed into what the editor's selection may hold (track rows, control
// points); the selection calls set_selected, which the items override to
// redraw.
class Selectable
{
public:
	virtual ~Selectable () {}
	virtual void set_selected (bool yn) { _selected = yn; }
	virtual bool selected () const { return _selected; }

protected:
	bool _selected = false;
};

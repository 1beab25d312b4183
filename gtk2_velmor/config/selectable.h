#pragma once

/* What a selection can hold: a flag, and a hook to redraw on change. */

class Selectable
{
public:
	virtual ~Selectable () {}
	virtual void set_selected (bool yn) { _selected = yn; }
	virtual bool selected () const { return _selected; }

protected:
	bool _selected = false;
};

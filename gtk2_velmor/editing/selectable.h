#pragma once

/* Something the editor's selection model can hold (rows, region views,
 * route views): it only knows whether it is selected. */

class Selectable
{
public:
	Selectable () : _selected (false) {}
	virtual ~Selectable () {}

	virtual void set_selected (bool yn) { _selected = yn; }
	virtual bool selected () const { return _selected; }

protected:
	bool _selected;
};

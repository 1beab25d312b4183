#pragma once

/* The flag of one patch change of a note view: a pole with the patch's
 * name, standing at the patch change's time. */

#include <memory>

#include "noktal/patch_change.h"
#include "temporal/beats.h"

#include "canvas/types.h"

namespace VELMOR {
class InstrumentInfo;
}

namespace VelmorCanvas {
class Flag;
class Item;
}

class MidiView;

class PatchChange
{
public:
	typedef std::shared_ptr<Noktal::PatchChange<Temporal::Beats>> PatchPtr;

	PatchChange (MidiView&, VelmorCanvas::Item* parent, VELMOR::InstrumentInfo*, PatchPtr const&, uint32_t outline_color,
	             uint32_t fill_color, double height, double x, double y);
	~PatchChange ();

	PatchPtr const& patch () const { return _patch; }
	VelmorCanvas::Flag* flag () const { return _flag; }
	double width () const;
	void update_name ();
	void show ();
	void hide ();
	bool visible () const;
	void set_height (double);
	void move_to (double x, double y);
	void set_ignore_events (bool);

private:
	MidiView& _view;
	VELMOR::InstrumentInfo* _info;
	PatchPtr _patch;
	VelmorCanvas::Flag* _flag;
};

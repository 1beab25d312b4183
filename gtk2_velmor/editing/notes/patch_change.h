#pragma once

/* The flag of one patch change of a note view: a pole with the patch's
 * name, standing at the patch change's time. While the view's context
 * edits inside regions it takes the user's gestures on it (a drag in the
 * content mode, delete and edit clicks, arrow keys and the wheel to step
 * the program or, with the tertiary modifier, the bank, a menu of the
 * instrument's patches, the pointer's hover) and hands them to the view,
 * which makes the changes. Changes that redraw the view's flags run once
 * the event is over, since the flag may go with them. */

#include <functional>
#include <memory>

#include <gtkmm/menu.h>

#include "midipp/midnam_patch.h"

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

/* Owned by its note view, one per patch change shown, dropped when the view
 * clears its items. */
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
	/* by a pixel offset (the patch change drag) */
	void move (VelmorCanvas::Duple);

	/* the flag's canvas events: true when handled */
	bool event_handler (GdkEvent*);
	/* the context menu, filled on first use from the instrument's names for
	 * the patch change's channel */
	void initialize_popup_menus ();
	Gtk::Menu& menu () { return _popup; }
	void on_patch_menu_selected (MIDI::Name::PatchPrimaryKey const&);

private:
	/* runs `f` on this patch change's flag after the current event, if the
	 * patch change and its flag are still there */
	void later (std::function<void (MidiView&, PatchChange&)> f);

	MidiView& _view;
	VELMOR::InstrumentInfo* _info;
	PatchPtr _patch;
	Gtk::Menu _popup;
	bool _popup_initialized;
	VelmorCanvas::Flag* _flag;
};

/*
 * Puts one patch change on the canvas as a flag it owns, and passes size, position and visibility
 * calls on to that flag. The flag's event handler sends a double click to the view, and
 * update_name sets the label, so it has to be called again when the patch or its names change.
 */
#include "velmor/mixer/instrument_info.h"

#include "canvas/flag.h"

#include "editing/midi/midi_view.h"
#include "editing/midi/patch_change.h"

using namespace VelmorCanvas;

PatchChange::PatchChange (MidiView& v, Item* parent, VELMOR::InstrumentInfo* info, PatchPtr const& p, uint32_t outline, uint32_t fill,
                          double height, double x, double y)
	: _view (v)
	, _info (info)
	, _patch (p)
	, _flag (new Flag (parent, height, outline, fill, Duple (x, y)))
{
	_flag->set_name ("patch change");
	// Lets code that holds only the canvas item find this object.
	_flag->set_data ("patchchange", this);
	/* a double click opens the patch change's dialog, once this event is over
	 * (the dialog's answer may take the flag away) */
	_flag->Event.connect ([this] (GdkEvent* ev) {
		if (ev->type == GDK_2BUTTON_PRESS && ev->button.button == 1) {
			_view.edit_patch_change_later (_patch);
			return true;
		}
		return false;
	});
	update_name ();
}

PatchChange::~PatchChange ()
{
	delete _flag;
}

double
PatchChange::width () const
{
	return _flag->width ();
}

void
PatchChange::update_name ()
{
	if (_info) {
		// A negative bank is raised to 0 before the cast, as -1 would become 65535.
		_flag->set_text (_info->get_patch_name_without ((uint16_t) std::max (0, _patch->bank ()), _patch->program (), _patch->channel ()));
	} else {
		// Programs count from 0 but are shown from 1.
		_flag->set_text ("Program " + std::to_string (_patch->program () + 1));
	}
}

void
PatchChange::show ()
{
	_flag->show ();
}

void
PatchChange::hide ()
{
	_flag->hide ();
}

bool
PatchChange::visible () const
{
	return _flag->visible ();
}

void
PatchChange::set_height (double h)
{
	_flag->set_height (h);
}

void
PatchChange::move_to (double x, double y)
{
	_flag->set_position (Duple (x, y));
}

void
PatchChange::set_ignore_events (bool yn)
{
	_flag->set_ignore_events (yn);
}

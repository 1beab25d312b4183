#include "strips/route/stripable_colour_dialog.h"

#include <set>

#include <glibmm/main.h>

#include "zelt/compose.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/stripable.h"
#include "zedor2ezu/colors.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "editing/context/selection.h"
#include "editing/context/track_view_list.h"
#include "editing/editor/public_editor.h"
#include "strips/route/route_gui_slots.h"

namespace {
/* the dialogs that exist: a deletion asked for later finds out whether it is still to do */
std::set<StripableColorDialog*>&
live_dialogs ()
{
	static std::set<StripableColorDialog*> s;
	return s;
}
} // namespace

StripableColorDialog::StripableColorDialog (std::shared_ptr<VELMOR::Stripable> s)
	: _stripable (s)
	, _popped (false)
{
	_initial_color = s ? s->presentation_info ().color () : 0;
	live_dialogs ().insert (this);
	if (s) {
		route_gui_slots (s->id ()).color_dialog = this;
		/* the stripable leaves the session: so does its dialog */
		s->DropReferences.connect (_drop_connection, ZELT::invalidator (*this), [this] () { stripable_going_away (); }, gui_loop ());
	}
	signal_response ().connect (sigc::mem_fun (*this, &StripableColorDialog::finish_color_edit));
}

StripableColorDialog::~StripableColorDialog ()
{
	live_dialogs ().erase (this);
	hide ();
	stop_color_changes ();
	if (std::shared_ptr<VELMOR::Stripable> s = _stripable.lock ()) {
		RouteGuiSlots& slots = route_gui_slots (s->id ());
		if (slots.color_dialog == this) {
			slots.color_dialog = 0;
		}
		prune_route_gui_slots (s->id ());
	}
}

StripableColorDialog*
StripableColorDialog::open_for (std::shared_ptr<VELMOR::Stripable> s)
{
	if (!s) {
		return nullptr;
	}
	if (StripableColorDialog* d = dynamic_cast<StripableColorDialog*> (route_gui_slots (s->id ()).color_dialog)) {
		return d;
	}
	return new StripableColorDialog (s);
}

void
StripableColorDialog::stripable_going_away ()
{
	/* not from inside the handler that tells it; a view of the stripable
	 * that goes with it may delete the dialog first */
	_drop_connection.disconnect ();
	hide ();
	StripableColorDialog* d = this;
	Glib::signal_idle ().connect_once ([d] () {
		if (live_dialogs ().count (d)) {
			delete d;
		}
	});
}

void
StripableColorDialog::popup (Gtk::Window* parent)
{
	std::shared_ptr<VELMOR::Stripable> s = _stripable.lock ();
	if (!s) {
		return;
	}
	/* from now on every pick shows on the stripable at once */
	_popped = true;
	VelmorColorDialog::popup (s->name (), s->presentation_info ().color (), parent);
}

void
StripableColorDialog::color_changed ()
{
	if (std::shared_ptr<VELMOR::Stripable> s = _stripable.lock ()) {
		s->presentation_info ().set_color (Zedor2ezu::gdk_color_to_rgba (get_colorsel ()->get_current_color ()));
	}
}

void
StripableColorDialog::finish_color_edit (int response)
{
	std::shared_ptr<VELMOR::Stripable> s = _stripable.lock ();
	/* the tracks and busses selected in the editor, whatever the answer */
	std::list<std::shared_ptr<VELMOR::Route>> selected;
	if (PublicEditor* e = PublicEditor::instance ()) {
		selected = e->get_selection ().tracks.routelist ();
	}
	if (response == Gtk::RESPONSE_OK) {
		uint32_t const c = Zedor2ezu::gdk_color_to_rgba (get_colorsel ()->get_current_color ());
		for (std::shared_ptr<VELMOR::Route> const& r : selected) {
			r->presentation_info ().set_color (c);
		}
		if (s) {
			s->presentation_info ().set_color (c);
		}
	} else if (s && _popped) {
		/* Cancel, closing the window or any other answer: back to where it was */
		s->presentation_info ().set_color (_initial_color);
	}
	_popped = false;
	stop_color_changes ();
	hide ();
}

#include "zelt/compose.h"
#include "zelt/event_loop.h"

#include "velmor/cues/midi_trigger.h"
#include "velmor/mixer/route.h"

#include "text/i18n.h"
#include "midi/patch_change_tab.h"
#include "midi/patch_change_trigger_window.h"

PatchChangeTriggerWindow::PatchChangeTriggerWindow ()
	: VelmorWindow (_("Trigger Patch Select"))
{
	for (int c = 0; c < 16; ++c) {
		_pcu[c] = Gtk::manage (new PatchChangeTab (c));
		_notebook.append_page (*_pcu[c], ZELT::string_compose (_("Chn %1"), c + 1));
	}
	_notebook.show ();
	add (_notebook);
	_notebook.signal_switch_page ().connect (sigc::mem_fun (*this, &PatchChangeTriggerWindow::on_switch_page));
	_notebook.set_current_page (0);
}

void
PatchChangeTriggerWindow::clear ()
{
	_route_connection.disconnect ();
	set_title (_("Trigger Patch Select"));
	for (int c = 0; c < 16; ++c) {
		_pcu[c]->reset (std::shared_ptr<VELMOR::Route> (), std::shared_ptr<VELMOR::MIDITrigger> ());
	}
}

void
PatchChangeTriggerWindow::reset (std::shared_ptr<VELMOR::Route> r, std::shared_ptr<VELMOR::MIDITrigger> t)
{
	if (!r || !t) {
		clear ();
		return;
	}
	set_title (ZELT::string_compose (_("Select Patch for \"%1\" - \"%2\""), r->name (), t->name ()));
	r->DropReferences.connect (_route_connection, ZELT::invalidator (*this), [this] () { clear (); },
	                           ZELT::EventLoop::get_event_loop_for_thread ());
	const uint16_t used = t->used_channels ();
	int first = -1;
	for (int c = 0; c < 16; ++c) {
		const bool shown = used == 0 || (used & (1u << c));
		if (shown) {
			_pcu[c]->show ();
			if (first < 0 && used != 0) {
				first = c;
			}
		} else {
			_pcu[c]->hide ();
		}
	}
	for (int c = 0; c < 16; ++c) {
		_pcu[c]->reset (r, t);
	}
	_notebook.set_current_page (first < 0 ? 0 : first);
}

void
PatchChangeTriggerWindow::on_switch_page (GtkNotebookPage*, guint page)
{
	if (page < 16) {
		_pcu[page]->refill_banks ();
	}
}

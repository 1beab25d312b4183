#include "velmor/cues/trigger.h"
#include "velmor/cues/trigger_reference.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "config/gui_loop.h"
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_master.h"
#include "pages/cues/trigger_strip.h"

using namespace VELMOR;

ZELT::Signal<void (TriggerStrip*)> TriggerStrip::CatchDeletion;

TriggerStrip::TriggerStrip (Session* s, std::shared_ptr<Route> r)
	: _route (r)
{
	set_spacing (0);
	set_name ("TriggerStrip");
	_name.set_ellipsize (Pango::ELLIPSIZE_END);
	_name.set_size_request (-1, 24);
	_name_box.add (_name);
	_name_box.set_size_request (132, 24);
	_name_box.add_events (Gdk::BUTTON_RELEASE_MASK);
	/* what a click does is the page's: it keeps the strip selection */
	_name_box.signal_button_release_event ().connect ([this] (GdkEventButton* ev) { return NameReleased (this, ev); });
	set_session (s);
	pack_start (_name_box, false, false);
	std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
	std::shared_ptr<TriggerBox> box = t ? t->triggerbox () : std::shared_ptr<TriggerBox> ();
	for (uint32_t i = 0; box && i < box->count (); ++i) {
		TriggerEntry* e = Gtk::manage (new TriggerEntry (s, TriggerReference (box, i)));
		pack_start (*e, false, false);
		_entries.push_back (e);
	}
	_master = Gtk::manage (new TriggerMaster (s, box));
	pack_start (*_master, false, false, 2);
	name_changed ();
	r->PropertyChanged.connect (_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { name_changed (); }, gui_loop ());
	r->presentation_info ().PropertyChanged.connect (_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { name_changed (); }, gui_loop ());
	/* the track goes: the page lets its strip go */
	r->DropReferences.connect (_connections, ZELT::invalidator (*this), [this] () { CatchDeletion (this); }, gui_loop ());
	show_all ();
}

TriggerStrip::~TriggerStrip ()
{
	_connections.drop_connections ();
}

void
TriggerStrip::name_changed ()
{
	std::shared_ptr<Route> r = _route.lock ();
	if (!r) {
		return;
	}
	_name.set_text (r->name ());
	const uint32_t c = r->presentation_info ().color ();
	/* the track's colour, brighter while it is selected */
	const double k = selected () ? 1.0 : 0.7;
	Gdk::Color bg;
	if (c) {
		bg.set_rgb_p (((c >> 24) & 0xff) / 255.0 * k, ((c >> 16) & 0xff) / 255.0 * k, ((c >> 8) & 0xff) / 255.0 * k);
	} else {
		bg.set_rgb_p (0.25 * k / 0.7, 0.25 * k / 0.7, 0.27 * k / 0.7);
	}
	_name_box.modify_bg (Gtk::STATE_NORMAL, bg);
	Gdk::Color fg;
	fg.set_rgb_p (0.95, 0.95, 0.95);
	_name.modify_fg (Gtk::STATE_NORMAL, fg);
}

std::string
TriggerStrip::name () const
{
	std::shared_ptr<Route> r = _route.lock ();
	return r ? r->name () : std::string ();
}

std::string
TriggerStrip::state_id () const
{
	std::shared_ptr<Route> r = _route.lock ();
	return r ? std::string ("trigger strip ") + r->id ().to_s () : std::string ("trigger strip");
}

std::shared_ptr<Stripable>
TriggerStrip::stripable () const
{
	return _route.lock ();
}

void
TriggerStrip::set_selected (bool yn)
{
	if (yn == selected ()) {
		return;
	}
	AxisView::set_selected (yn);
	name_changed ();
}

void
TriggerStrip::set_selected_triggers (std::vector<std::shared_ptr<Trigger>> const& sel)
{
	for (TriggerEntry* e : _entries) {
		TriggerPtr t = e->trigger ();
		bool yn = false;
		for (auto const& s : sel) {
			yn = yn || (t && s == t);
		}
		e->set_selected (yn);
	}
}

void
TriggerStrip::fast_update ()
{
	for (TriggerEntry* e : _entries) {
		e->fast_update ();
	}
	_master->fast_update ();
}

/*
 * Edits a route's comment in a text window and keeps the two in step. Edits and hiding run
 * commit_change(), which writes to the route, and the route's signal comes back through the GUI
 * loop to comment_changed(). Both compare the texts before writing, which ends the round trip. The
 * window enters itself in the route's slot when made and clears it when destroyed, and for the
 * master bus a check box is tied to a session option in the same two-way manner.
 */
#include "strips/route/route_comment_editor.h"

#include <algorithm>

#include "zelt/compose.h"

#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/route/route_gui_slots.h"

RouteCommentEditor::RouteCommentEditor (std::shared_ptr<VELMOR::Route> r)
	: VelmorWindow (std::string ())
	, _vbox (false, 0)
	, _master_bus_option (0)
	, _ignore_change (false)
	, _route (r)
{
	// The scale enlarges the window but never shrinks it: 1.5 gives 600 by 300, while 0.75 counts
	// as 1 and gives 400 by 200.
	float const s = std::max (UIConfiguration::instance ().get_ui_scale (), 1.f);
	set_default_size ((int) (400 * s), (int) (200 * s));
	set_skip_taskbar_hint (true);

	_scroller.add (_comment_area);
	// There is no horizontal scrolling, so long lines depend on the word wrap set below.
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_comment_area.set_name ("MixerTrackCommentArea");
	_comment_area.set_wrap_mode (Gtk::WRAP_WORD);
	_comment_area.set_editable (true);
	add (_vbox);

	signal_hide ().connect (sigc::mem_fun (*this, &RouteCommentEditor::commit_change));
	_comment_area.get_buffer ()->signal_changed ().connect (sigc::mem_fun (*this, &RouteCommentEditor::commit_change));

	route_gui_slots (r->id ()).comment_window = this;

	r->comment_changed.connect (_connections, ZELT::invalidator (*this), [this] (void*) { comment_changed (); }, gui_loop ());

	_vbox.pack_start (_scroller, true, true, 0);

	if (r->is_master ()) {
		/* the session's option, both ways: a click sets it (and the box goes
		 * back when the session refuses the value), a change made elsewhere
		 * shows here */
		VELMOR::SessionConfiguration* cfg = &r->session ().config;
		_master_bus_option = Gtk::manage (new Gtk::CheckButton (_("Show this comment on next session load")));
		// Set before the handler is connected, so showing the initial value doesn't write it back
		// to the session.
		_master_bus_option->set_active (cfg->get_show_master_bus_comment_on_load ());
		_master_bus_option->signal_toggled ().connect ([this, cfg] () {
			if (!cfg->set_show_master_bus_comment_on_load (_master_bus_option->get_active ())) {
				master_bus_option_changed (*cfg);
			}
		});
		_vbox.pack_start (*_master_bus_option, false, false, 4);
		_master_bus_option->show ();
		cfg->ParameterChanged.connect (_connections, ZELT::invalidator (*this),
		                               [this, cfg] (std::string p) {
			                               if (p == "show-master-bus-comment-on-load") {
				                               master_bus_option_changed (*cfg);
			                               }
		                               },
		                               gui_loop ());
	}

	_vbox.show_all ();
	set_position (UIConfiguration::instance ().get_default_window_position ());
}

RouteCommentEditor::~RouteCommentEditor ()
{
	// Hiding comes first, while _route is still held, so that the hide handler can commit the
	// text. Once _route is reset, a late call to either change handler returns at once.
	hide ();
	if (_route) {
		RouteGuiSlots& slots = route_gui_slots (_route->id ());
		// The slot is cleared only if it still points here, so another window's entry is left
		// alone.
		if (slots.comment_window == this) {
			slots.comment_window = 0;
		}
	}
	_route.reset ();
	_connections.drop_connections ();
}

void
RouteCommentEditor::open ()
{
	if (!_route) {
		return;
	}
	// The title is composed at each opening and so uses the route's name at that time.
	set_title (ZELT::string_compose ("%1: %2", _route->name (), _("Comment Editor")));
	_comment_area.get_buffer ()->set_text (_route->comment ());
	present ();
}

void
RouteCommentEditor::toggle ()
{
	if (get_visible ()) {
		hide ();
	} else {
		open ();
	}
}

void
RouteCommentEditor::commit_change ()
{
	if (!_route) {
		return;
	}
	std::string const text = _comment_area.get_buffer ()->get_text (true);
	if (text != _route->comment ()) {
		// The old value is put back rather than false, so a nested call doesn't lift the guard of
		// the outer one.
		bool const was = _ignore_change;
		_ignore_change = true;
		_route->set_comment (text, this);
		_ignore_change = was;
	}
}

void
RouteCommentEditor::comment_changed ()
{
	if (_ignore_change || !_route) {
		return;
	}
	/* our own change comes back later through the event loop: leave the
	 * buffer (and the cursor in it) alone when it holds that text already */
	if (_comment_area.get_buffer ()->get_text (true) != _route->comment ()) {
		_comment_area.get_buffer ()->set_text (_route->comment ());
	}
}

void
RouteCommentEditor::master_bus_option_changed (VELMOR::SessionConfiguration const& cfg)
{
	bool const v = cfg.get_show_master_bus_comment_on_load ();
	// This test ends the loop with the toggle handler. If the option is off and a click to on is
	// refused, the box is set back to off, which runs the handler again; box and option now agree,
	// so nothing more happens.
	if (_master_bus_option->get_active () != v) {
		_master_bus_option->set_active (v);
	}
}

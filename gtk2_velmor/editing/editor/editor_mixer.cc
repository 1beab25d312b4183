/* The editor's own mixer strip, in the left attachment of the editor's
 * page: the strip of the selected track or bus (the master bus when none
 * is selected), shown and hidden by "show-editor-mixer", following the
 * last selected row while it is shown, and leaving a route that goes
 * hidden. */

#include <cstdlib>

#include <gdkmm/screen.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "widgets/tabbable.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/properties/selection_properties_box.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"

using namespace VELMOR;

namespace {

VelmorWidgets::Tabbable*
editor_page ()
{
	return VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->tabbable_by_name ("editor") : 0;
}

std::shared_ptr<Route>
route_of_row (TimeAxisView* tv)
{
	if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
		return rtv->route ();
	}
	/* an automation row of an audio track: that track */
	if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (tv)) {
		if (RouteTimeAxisView* parent = dynamic_cast<RouteTimeAxisView*> (atv->get_parent ())) {
			if (parent->is_audio_track ()) {
				return parent->route ();
			}
		}
	}
	return std::shared_ptr<Route> ();
}

/* The page's left side holds the strip in a scroller, which it keeps: the
 * strip is as tall as the page where the page has the room, and scrolls
 * where it has not, so that its height never adds to the window's. */
Gtk::Viewport&
strip_holder (VelmorWidgets::Tabbable& page)
{
	Gtk::ScrolledWindow* scroller = dynamic_cast<Gtk::ScrolledWindow*> (page.content_att_left.get_child ());
	if (!scroller) {
		scroller = Gtk::manage (new Gtk::ScrolledWindow);
		scroller->set_name (X_("EditorMixerStripScroller"));
		scroller->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		scroller->set_shadow_type (Gtk::SHADOW_NONE);
		page.content_att_left.add (*scroller);
	}
	Gtk::Viewport* view = dynamic_cast<Gtk::Viewport*> (scroller->get_child ());
	if (!view) {
		view = Gtk::manage (new Gtk::Viewport (*scroller->get_hadjustment (), *scroller->get_vadjustment ()));
		view->set_shadow_type (Gtk::SHADOW_NONE);
		scroller->add (*view);
	}
	scroller->show ();
	view->show ();
	return *view;
}

} // namespace

bool
Editor::screen_tall_enough_for_mixer () const
{
	if (getenv ("VELMOR_LOVES_STUPID_TINY_SCREENS")) {
		return true;
	}
	Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
	return !screen || screen->get_height () > 699;
}

void
Editor::create_editor_mixer ()
{
	if (_editor_mixer_strip || !_session) {
		return;
	}
	/* the strip needs the mixer, not its strips: those wait until the
	 * mixer is first shown */
	_editor_mixer_strip = new MixerStrip (*Mixer_UI::instance_without_strips (), _session, std::shared_ptr<Route> (), false);
	_editor_mixer_strip->StripWidthChanged.connect ([this] () {
		_editor_mixer_strip_width = _editor_mixer_strip->get_width_enum ();
	});
	_editor_mixer_strip->set_embedded (true);
}

void
Editor::show_editor_mixer (bool yn)
{
	_pending_editor_mixer = false;
	VelmorWidgets::Tabbable* page = editor_page ();
	if (!yn) {
		if (_editor_mixer_strip && _editor_mixer_strip->get_parent ()) {
			_editor_mixer_strip->get_parent ()->remove (*_editor_mixer_strip);
		}
		if (page) {
			page->showhide_att_left (false);
		}
		return;
	}
	if (!screen_tall_enough_for_mixer ()) {
		Gtk::MessageDialog msg (_("This screen is not tall enough to display the editor mixer"), false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		msg.run ();
		/* the page's left side stays closed, and the action with it */
		if (page) {
			page->showhide_att_left (false);
		}
		return;
	}
	if (page) {
		/* open now, so that the saved page remembers it even while the
		 * strip waits for a session or a track */
		page->showhide_att_left (true);
	}
	if (!_session) {
		/* shown when a session and its rows come */
		_pending_editor_mixer = true;
		return;
	}
	/* the topmost selected route still on show */
	std::shared_ptr<Route> r;
	TrackViewList rows (selection->tracks);
	sort_track_selection (rows);
	for (TimeAxisView* tv : rows) {
		r = route_of_row (tv);
		if (r && !r->is_hidden ()) {
			break;
		}
		r.reset ();
	}
	if (!r) {
		if (track_views.empty ()) {
			_pending_editor_mixer = true;
			return;
		}
		/* the route the selection's properties last showed, else the master */
		r = _properties_box ? _properties_box->route () : std::shared_ptr<Route> ();
		if (!r || r->is_hidden ()) {
			r = _session->master_out ();
		}
	}
	if (!r) {
		return;
	}
	create_editor_mixer ();
	if (!_editor_mixer_strip->get_parent () && page) {
		strip_holder (*page).add (*_editor_mixer_strip);
		_editor_mixer_strip->show ();
	}
	_editor_mixer_strip->set_route (r);
	_editor_mixer_strip->set_width_enum (_editor_mixer_strip_width, this);
}

void
Editor::set_selected_mixer_strip (TimeAxisView& tv)
{
	if (!_session) {
		return;
	}
	std::shared_ptr<Route> r = route_of_row (&tv);
	if (!_show_editor_mixer_action || !_show_editor_mixer_action->get_active ()) {
		return;
	}
	if (!_editor_mixer_strip || !_editor_mixer_strip->get_parent ()) {
		/* put on the page's side first; it then shows this row's route */
		show_editor_mixer (true);
		if (!_editor_mixer_strip) {
			return;
		}
	}
	if (r && !r->is_hidden () && r != _editor_mixer_strip->route ()) {
		_editor_mixer_strip->set_route (r);
		_editor_mixer_strip->set_width_enum (_editor_mixer_strip_width, this);
	}
}

void
Editor::editor_mixer_strip_route_hidden ()
{
	if (!_editor_mixer_strip) {
		return;
	}
	std::shared_ptr<Route> r = _editor_mixer_strip->route ();
	VelmorWidgets::Tabbable* page = editor_page ();
	if (r && r->is_hidden () && page && page->att_left_visible ()) {
		show_editor_mixer (true);
	}
}

void
Editor::editor_mixer_strip_route_gone ()
{
	/* the strip goes to the master bus's row; without one it is hidden,
	 * never left on a route that is gone */
	for (TimeAxisView* tv : track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->route () && rtv->route ()->is_master ()) {
			set_selected_mixer_strip (*tv);
			return;
		}
	}
	if (_show_editor_mixer_action) {
		_show_editor_mixer_action->set_active (false);
	}
}

std::shared_ptr<Stripable>
Editor::current_mixer_stripable () const
{
	return _editor_mixer_strip ? _editor_mixer_strip->stripable () : std::shared_ptr<Stripable> ();
}

void
Editor::drop_editor_mixer ()
{
	if (!_editor_mixer_strip) {
		return;
	}
	if (_editor_mixer_strip->get_parent ()) {
		_editor_mixer_strip->get_parent ()->remove (*_editor_mixer_strip);
	}
	delete _editor_mixer_strip;
	_editor_mixer_strip = 0;
}

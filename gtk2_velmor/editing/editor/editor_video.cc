/* The editor's side of the session's video: the video timeline it makes
 * (and hands to the program), the height of the video ruler, the lock of
 * the video's offset, and the actions of the video monitor, which carry
 * the user's choices to the monitor and its own state changes back. */

#include <gtkmm/action.h>
#include <gtkmm/toggleaction.h>

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"

#include "editing/editor/editor.h"

#include "video/video_monitor.h"
#include "video/video_timeline.h"

namespace {

struct MonitorAction {
	const char* name;
	const char* label;
};

/* by option number; 0 is the monitor itself, 7 the only plain action */
const MonitorAction monitor_actions[Editor::VideoMonitorActions] = {
	{ "ToggleQuivara", N_("Video Monitor") },
	{ "toggle-vmon-ontop", N_("Always on Top") },
	{ "toggle-vmon-timecode", N_("Timecode") },
	{ "toggle-vmon-frame", N_("Frame number") },
	{ "toggle-vmon-osdbg", N_("Timecode Background") },
	{ "toggle-vmon-fullscreen", N_("Fullscreen") },
	{ "toggle-vmon-letterbox", N_("Letterbox") },
	{ "zoom-vmon-100", N_("Original Size") },
};

/* 0 off, 1 on, anything else the other state of `now` */
bool
requested_state (int state, bool now)
{
	return state == 0 ? false : (state == 1 ? true : !now);
}

} // namespace

void
Editor::register_video_monitor_actions ()
{
	_vmon_actions[0] = ActionManager::register_toggle_action (_editor_actions, monitor_actions[0].name, _(monitor_actions[0].label),
	                                                         sigc::mem_fun (*this, &Editor::set_quivara_proc));
	for (int what = 1; what <= 6; ++what) {
		_vmon_actions[what] = ActionManager::register_toggle_action (_editor_actions, monitor_actions[what].name, _(monitor_actions[what].label),
		                                                            [this, what] () { set_quivara_viewoption (what); });
	}
	/* not made sensitive by a session: only a running monitor can be zoomed */
	_vmon_actions[7] = ActionManager::register_action (_editor_actions, monitor_actions[7].name, _(monitor_actions[7].label),
	                                                   [this] () { set_quivara_viewoption (7); });
	for (Glib::RefPtr<Gtk::Action> const& a : _vmon_actions) {
		if (Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (a)) {
			t->set_active (false);
		}
		a->set_sensitive (false);
	}
}

void
Editor::make_video_timeline ()
{
	_video_timeline.reset (new VideoTimeLine (this, _videotl_group, (int) (timebar_height * _videotl_rows)));
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->set_video_timeline (_video_timeline.get ());
	}
}

void
Editor::drop_video_timeline ()
{
	if (!_video_timeline) {
		return;
	}
	if (VELMOR_UI::theVelmorUI && VELMOR_UI::theVelmorUI->current_video_timeline () == _video_timeline.get ()) {
		VELMOR_UI::theVelmorUI->set_video_timeline (nullptr);
	}
	/* its monitor asks the editor while it runs */
	_video_timeline->close_video_monitor ();
	_video_timeline->set_editor (nullptr);
	_video_timeline.reset ();
}

/* ---- the monitor's actions */

void
Editor::set_quivara_proc ()
{
	Glib::RefPtr<Gtk::ToggleAction> act = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (_vmon_actions[0]);
	if (!act || !_video_timeline) {
		return;
	}
	if (act->get_active ()) {
		_video_timeline->open_video_monitor ();
		if (!_video_timeline->video_monitor () || !_video_timeline->video_monitor ()->is_started ()) {
			/* the program did not start: the action must not claim it runs */
			toggle_quivara_proc (0);
		}
	} else {
		_video_timeline->close_video_monitor ();
	}
}

void
Editor::set_quivara_viewoption (int what)
{
	if (!_video_timeline) {
		return;
	}
	if (what >= 1 && what <= 6) {
		Glib::RefPtr<Gtk::ToggleAction> act = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (_vmon_actions[what]);
		if (act) {
			_video_timeline->control_video_monitor (what, act->get_active () ? 1 : 0);
		}
	} else if (what == 7) {
		_video_timeline->control_video_monitor (7, 0);
	}
}

void
Editor::toggle_quivara_proc (int state)
{
	Glib::RefPtr<Gtk::ToggleAction> act = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (_vmon_actions[0]);
	if (!act) {
		return;
	}
	const bool want = requested_state (state, act->get_active ());
	if (want != act->get_active ()) {
		act->set_active (want);
	}
	const bool on = act->get_active ();
	for (int what = 1; what < VideoMonitorActions; ++what) {
		_vmon_actions[what]->set_sensitive (on);
	}
}

void
Editor::toggle_quivara_viewoption (int what, int state)
{
	if (what < 1 || what > 6) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> act = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (_vmon_actions[what]);
	if (!act) {
		return;
	}
	const bool want = requested_state (state, act->get_active ());
	if (want != act->get_active ()) {
		act->set_active (want);
	}
}

void
Editor::set_quivara_sensitive (bool yn)
{
	if (_vmon_actions[0]) {
		_vmon_actions[0]->set_sensitive (yn);
	}
}

void
Editor::set_close_video_sensitive (bool yn)
{
	if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (X_("Main"), X_("CloseVideo"), false)) {
		act->set_sensitive (yn);
	}
}

/* ---- the video ruler */

void
Editor::queue_visual_videotimeline_update ()
{
	pending_visual_change.add (VisualChange::VideoTimeline);
	ensure_visual_change_idle_handler ();
}

void
Editor::set_video_timeline_height (int rows, bool force)
{
	if (rows < 2 || rows > 8) {
		return;
	}
	if (rows == _videotl_rows && !force) {
		return;
	}
	_videotl_rows = rows;
	if (Gtk::Widget* box = ruler_label_box (RulerVideo)) {
		box->set_size_request (-1, rows * (int) timebar_height);
	}
	if (_video_timeline) {
		_video_timeline->set_height ((int) (timebar_height * rows));
	}
	update_ruler_visibility ();
}

void
Editor::update_video_timeline (bool flush)
{
	if (!_video_timeline) {
		return;
	}
	if (flush) {
		/* the thumbnails are made again at the next layout */
		_video_timeline->flush_local_cache ();
	}
	if (ruler_visible (RulerVideo)) {
		_video_timeline->update_video_timeline ();
	}
}

bool
Editor::canvas_videotl_bar_event (GdkEvent* ev, VelmorCanvas::Item* item)
{
	if (ev->type == GDK_SCROLL) {
		return canvas_ruler_event (ev, item, VideoBarItem);
	}
	/* presses and drags on the thumbnails are the video ruler's, handled by
	 * position on the canvas root (ruler_press) */
	return false;
}

bool
Editor::is_video_timeline_locked () const
{
	return _video_timeline && _video_timeline->offset_locked ();
}

void
Editor::set_video_timeline_locked (bool yn)
{
	if (_video_timeline) {
		_video_timeline->set_offset_locked (yn);
	}
}

void
Editor::toggle_video_timeline_locked ()
{
	if (_video_timeline) {
		_video_timeline->toggle_offset_locked ();
	}
}

void
Editor::toggle_ruler_video (bool yn)
{
	if (Glib::RefPtr<Gtk::ToggleAction> act = ruler_action (RulerVideo)) {
		act->set_active (yn);
	}
}

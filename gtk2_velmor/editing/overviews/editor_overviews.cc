/* The editor's two overviews of the session: the one under the canvas with
 * its row of navigation buttons, the narrow one of the rows beside it, and
 * the held scroll buttons' repeat. */

#include <glibmm/main.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/sizegroup.h>

#include "canvas/canvas.h"

#include "zedor2ezu/actions.h"

#include "zelt/string_convert.h"
#include "zelt/xml.h"

#include "widgets/containers.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_icon.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"

#include "editing/editor/editor.h"
#include "editing/overviews/editor_summary.h"
#include "editing/overviews/editor_vsummary.h"

using VelmorWidgets::VelmorButton;
namespace VelmorIcon = VelmorWidgets::VelmorIcon;

void
Editor::build_overviews ()
{
	_summary = Gtk::manage (new EditorSummary (*this));
	_vsummary = Gtk::manage (new EditorVSummary (*this));

	/* the rows' strip, right of the canvas */
	Gtk::Frame* vframe = Gtk::manage (new Gtk::Frame);
	vframe->set_name ("SummaryFrame");
	vframe->add (*_vsummary);
	_vsummary->set_size_request ((int) (20 * UIConfiguration::instance ().get_ui_scale ()), -1);
	_vsummary->signal_scroll_event ().connect (sigc::mem_fun (*this, &Editor::control_layout_scroll), false);
	edit_pane_table.attach (*vframe, 2, 3, 0, 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
	_vsummary_frame = vframe;

	/* the navigation buttons, in the overview's lower right corner */
	VelmorButton* scroll_left = Gtk::manage (new VelmorButton);
	VelmorButton* zoom_out = Gtk::manage (new VelmorButton);
	VelmorButton* zoom_in = Gtk::manage (new VelmorButton);
	VelmorButton* zoom_session = Gtk::manage (new VelmorButton);
	VelmorButton* scroll_right = Gtk::manage (new VelmorButton);
	scroll_left->set_icon (VelmorIcon::TriangleLeft);
	zoom_out->set_icon (VelmorIcon::ZoomOut);
	zoom_in->set_icon (VelmorIcon::ZoomIn);
	zoom_session->set_icon (VelmorIcon::ZoomFull);
	scroll_right->set_icon (VelmorIcon::TriangleRight);
	scroll_left->set_name ("summary scroll button");
	scroll_right->set_name ("summary scroll button");
	struct Binding {
		VelmorButton* button;
		const char* group;
		const char* action;
	};
	const Binding bindings[] = {
		{ zoom_out, "EditorEditing", "temporal-zoom-out" },
		{ zoom_in, "EditorEditing", "temporal-zoom-in" },
		{ zoom_session, "Editor", "zoom-to-session" },
	};
	for (Binding const& b : bindings) {
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (b.group, b.action, false)) {
			b.button->set_related_action (a);
		}
	}
	scroll_left->signal_button_press_event ().connect ([this] (GdkEventButton* ev) { return scroll_press (ev, LEFT); }, false);
	scroll_left->signal_button_release_event ().connect (sigc::mem_fun (*this, &Editor::scroll_release), false);
	scroll_right->signal_button_press_event ().connect ([this] (GdkEventButton* ev) { return scroll_press (ev, RIGHT); }, false);
	scroll_right->signal_button_release_event ().connect (sigc::mem_fun (*this, &Editor::scroll_release), false);

	Gtk::HBox* row = Gtk::manage (new Gtk::HBox);
	Glib::RefPtr<Gtk::SizeGroup> same = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_BOTH);
	for (VelmorButton* b : { scroll_left, zoom_out, zoom_in, zoom_session, scroll_right }) {
		b->set_tweaks (VelmorButton::ForceFlat);
		b->set_corner_mask (0);
		row->pack_start (*b, true, true);
		same->add_widget (*b);
	}
	Gtk::HBox* corner = Gtk::manage (new Gtk::HBox);
	corner->pack_end (*row, false, false);
	Gtk::VBox* lower_edge = Gtk::manage (new Gtk::VBox);
	lower_edge->pack_end (*corner, false, false);
	_summary->add (*lower_edge);

	/* the overview under the canvas, with a little room around it */
	Gtk::Frame* frame = Gtk::manage (new Gtk::Frame);
	frame->set_name ("SummaryFrame");
	frame->add (*_summary);
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	Gtk::EventBox* left_pad = Gtk::manage (new Gtk::EventBox);
	left_pad->set_size_request (4, -1);
	hbox->pack_start (*left_pad, false, false);
	hbox->pack_start (*frame, true, true);
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	vbox->pack_start (*hbox, true, true);
	Gtk::EventBox* bottom_pad = Gtk::manage (new Gtk::EventBox);
	bottom_pad->set_size_request (-1, 3);
	vbox->pack_start (*bottom_pad, false, false);
	_summary_box = vbox;

	/* the rows above, the overview below: the divider between them is the
	 * user's, and the overview keeps at least the height it asks for */
	_timeline_pane = Gtk::manage (new VelmorWidgets::VPane);
	_timeline_pane->set_check_divider_position (true);
	if (Gdk::Cursor* c = cursors ().expand_up_down) {
		_timeline_pane->set_drag_cursor (*c);
	}
	_timeline_pane->add (edit_pane_table);
	_timeline_pane->add (*vbox);
	_contents.pack_start (*_timeline_pane, true, true);
	restore_timeline_pane (VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->editor_settings () : 0);

	/* what the overviews show of the view follows it */
	vertical_adjustment.signal_value_changed ().connect ([this] () {
		if (_summary) {
			_summary->set_overlays_dirty ();
			_vsummary->set_overlays_dirty ();
		}
	});
	_track_canvas->signal_size_allocate ().connect ([this] (Gtk::Allocation&) {
		if (_summary) {
			_summary->set_overlays_dirty ();
		}
	});
}

void
Editor::restore_timeline_pane (XMLNode const* node)
{
	if (!_timeline_pane) {
		return;
	}
	std::string s;
	float size = -1;
	if (node && node->get_property (X_("edit-vertical-pane-size"), s) && ZELT::string_to_float (s, size) && size >= 1) {
		_timeline_pane_size = size;
		_timeline_pane->set_absolute_divider (0, 2, size);
		return;
	}
	/* nothing saved: all but the overview's own height to the rows */
	_timeline_pane_size = -1;
	_timeline_pane->set_divider (0, 0.999f);
	_timeline_pane->set_absolute_divider (0, 2, -1);
}

float
Editor::timeline_pane_size () const
{
	/* where the divider is now, once the pane has been laid out */
	const int h = edit_pane_table.get_allocation ().get_height ();
	if (_timeline_pane && _timeline_pane->get_realized () && h > 1) {
		return (float) h;
	}
	return _timeline_pane_size;
}

bool
Editor::scroll_press (GdkEventButton* ev, Direction dir)
{
	++_scroll_repeat_count;
	if (_scroll_repeat_timer.connected () && _scroll_repeat_count < 5) {
		return true;
	}
	switch (dir) {
	case LEFT:
		scroll_backward (1.0);
		break;
	case RIGHT:
		scroll_forward (1.0);
		break;
	case UP:
		scroll_up_one_track (false);
		break;
	case DOWN:
		scroll_down_one_track (false);
		break;
	}
	if (!_scroll_repeat_timer.connected ()) {
		/* the event is gone once this returns: the timer keeps a copy */
		GdkEventButton held = *ev;
		_scroll_repeat_timer = Glib::signal_timeout ().connect ([this, held, dir] () mutable { return scroll_press (&held, dir); }, 100);
		_scroll_repeat_count = 0;
	}
	return true;
}

bool
Editor::scroll_release (GdkEventButton*)
{
	_scroll_repeat_timer.disconnect ();
	return true;
}

bool
Editor::control_layout_scroll (GdkEventScroll* ev)
{
	return canvas_scroll_event (ev, false);
}

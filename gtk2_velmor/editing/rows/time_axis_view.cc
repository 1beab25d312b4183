/*
 * Builds and runs one row of the editor: the header widgets, a canvas group with the row's
 * separator, time ranges and ghosts, and the child lanes below it. show_at places a row and its
 * lanes from the top down and returns the height they take; hide takes them out of the layout
 * again. New heights pass through set_height, which keeps a minimum, stores the value and, unless
 * called from idle, asks the editor for a new layout. Ranges are drawn with records that move
 * between a used and a free list. A press in the header starts a resize, a track drag or a rename,
 * and motion and release go by the state it left.
 */
#include <algorithm>
#include <cmath>

#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include "canvas/canvas.h"
#include "canvas/container.h"

#include "widgets/misc_widgets.h"
#include "canvas/line.h"
#include "canvas/rectangle.h"

#include "widgets/velmor_button.h"

#include "zelt/transmitter.h"

#include "velmor/mixer/track.h"

#include "shared_widgets/floating_text_entry.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "app/shell/keyboard.h"

#include "editing/regions/ghost_region.h"
#include "editing/editor/editor.h"
#include "editing/editor/public_editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/audio_time_axis_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/time_axis_view.h"

using namespace VelmorCanvas;
using namespace Temporal;

// Both are 0 until compute_heights has run, which the first row's constructor sees to;
// preset_height called earlier would leave the button out of its sums.
uint32_t TimeAxisView::button_height = 0;
uint32_t TimeAxisView::extra_height = 0;
// The constructor reads this once for the name label, so setup_sizes has to run before rows are
// made if they are to get the scaled width.
uint32_t TimeAxisView::name_width_px = 100;
ZELT::Signal<void (TimeAxisView*)> TimeAxisView::CatchDeletion;
Glib::RefPtr<Gtk::SizeGroup> TimeAxisView::midi_scroomer_size_group;

TimeAxisView::TimeAxisView (VELMOR::Session* sess, PublicEditor& ed, TimeAxisView* rent, Canvas& /*canvas*/)
	: controls_table (5, 4)
	, display_menu (0)
	, size_menu (0)
	, _height (0)
	, parent (rent)
	, main_group (0)
	, separator_line (0)
	, selection_group (0)
	, ghost_group (0)
	, _hidden (true)
	, in_destructor (false)
	, _y_position (0)
	, _editor (ed)
	, control_parent (0)
	, _order (0)
	, _effective_height (0)
	, resize_drag_start (-1)
	, did_resize (false)
	, have_saved_cursor (false)
	, release_can_act (true)
	, name_entry (0)
{
	SessionHandlePtr::set_session (sess);
	// extra_height doubles as the mark that the measuring is done: compute_heights sets it to 6,
	// so later rows skip the off-screen window.
	if (extra_height == 0) {
		compute_heights ();
	}

	// Parent of the row's canvas items, so moving, hiding or deleting this group does the same for
	// the separator, ranges and ghosts. It starts hidden, in step with _hidden, until show_at
	// places the row.
	main_group = new Container (ed.get_trackview_group ());
	main_group->set_name ("main for TAV");
	main_group->hide ();

	separator_line = new Line (main_group);
	separator_line->set_name ("separator for TAV");
	separator_line->set (Duple (0, 0), Duple (COORD_MAX, 0));
	separator_line->set_outline_color (UIConfiguration::instance ().color ("track separator"));
	separator_line->set_outline_width (1.0);
	separator_line->hide ();

	selection_group = new Container (main_group);
	selection_group->set_name ("selection for TAV");
	selection_group->set_data ("timeselection", (void*) 1);
	selection_group->hide ();

	ghost_group = new Container (main_group);
	ghost_group->set_name ("ghost for TAV");
	// Ghosts start beneath the group's other items while show_selection raises the ranges, so a
	// range stays visible over a ghost.
	ghost_group->lower_to_bottom ();
	ghost_group->show ();

	name_label.set_name ("TrackNameEditor");
	name_label.set_alignment (0.0, 0.5);
	name_label.set_width_chars (12);
	VelmorWidgets::set_tooltip (name_label, _("Track/Bus name (double click to edit)"));
	inactive_label.set_name ("TrackNameEditor");
	inactive_label.set_alignment (0.0, 0.5);
	inactive_label.set_width_chars (12);
	VelmorWidgets::set_tooltip (inactive_label, _("This track is inactive. (right-click to activate)"));
	name_label.set_size_request (name_width_px, -1);
	name_label.show ();
	inactive_label.show ();

	controls_table.set_row_spacings (2);
	controls_table.set_col_spacings (2);
	controls_table.set_border_width (2);
	controls_table.attach (name_label, 4, 5, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
	// The order matters: show_all does nothing on a widget that has the no-show-all flag, so the
	// contents are shown first. The flag then keeps a show_all further up from revealing the
	// inactive table, which is not shown here.
	controls_table.show_all ();
	controls_table.set_no_show_all ();
	inactive_table.set_no_show_all ();
	inactive_table.set_border_width (4);
	inactive_table.attach (inactive_label, 1, 2, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);

	controls_vbox.pack_start (inactive_table, false, false);
	controls_vbox.pack_start (controls_table, false, false);
	controls_vbox.show ();
	top_hbox.pack_start (controls_vbox, true, true);
	/* as wide as the keyboard column of a MIDI row, which takes its place */
	if (!midi_scroomer_size_group) {
		midi_scroomer_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);
	}
	scroomer_placeholder.set_size_request (-1, -1);
	top_hbox.pack_start (scroomer_placeholder, false, false);
	scroomer_placeholder.show ();
	midi_scroomer_size_group->add_widget (scroomer_placeholder);
	top_hbox.show ();
	time_axis_frame.add (top_hbox);
	time_axis_frame.set_shadow_type (Gtk::SHADOW_NONE);
	time_axis_frame.show ();
	Gtk::HSeparator* separator = Gtk::manage (new Gtk::HSeparator ());
	separator->set_name ("TrackSeparator");
	separator->set_size_request (-1, 1);
	separator->show ();
	time_axis_vbox.pack_start (*separator, false, false);
	time_axis_vbox.pack_start (time_axis_frame, true, true);
	time_axis_vbox.show ();
	time_axis_hbox.pack_start (time_axis_vbox, true, true);
	time_axis_hbox.show ();
	controls_ebox.add (time_axis_hbox);
	// With the hint mask GDK holds motion events back until the handler asks for more, which
	// controls_ebox_motion does as its first step.
	controls_ebox.add_events (Gdk::POINTER_MOTION_MASK | Gdk::POINTER_MOTION_HINT_MASK | Gdk::BUTTON_PRESS_MASK
	                          | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
	controls_ebox.set_flags (Gtk::CAN_FOCUS);
	controls_ebox.signal_scroll_event ().connect (sigc::mem_fun (*this, &TimeAxisView::controls_ebox_scroll), true);
	// Presses are handled ahead of the widget's default handler; the handlers connected with true
	// run after it.
	controls_ebox.signal_button_press_event ().connect (sigc::mem_fun (*this, &TimeAxisView::controls_ebox_button_press), false);
	controls_ebox.signal_button_release_event ().connect (sigc::mem_fun (*this, &TimeAxisView::controls_ebox_button_release), true);
	controls_ebox.signal_motion_notify_event ().connect (sigc::mem_fun (*this, &TimeAxisView::controls_ebox_motion), true);
	controls_ebox.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &TimeAxisView::controls_ebox_leave), true);
	controls_ebox.show ();

	set_name_ellipsize_mode ();

	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &TimeAxisView::color_handler));
	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &TimeAxisView::parameter_changed));
}

void
TimeAxisView::parameter_changed (std::string const& key)
{
	if (key == "time-axis-name-ellipsize-mode") {
		set_name_ellipsize_mode ();
	} else if (key == "vertical-region-gap" && selected ()) {
		/* the ranges on an audio row stop above the gap */
		show_selection (_editor.get_selection ().time);
	}
}

TimeAxisView::~TimeAxisView ()
{
	// Set before the ghosts are deleted: an erase_ghost call arriving meanwhile returns at once
	// instead of changing the list that this loop walks.
	in_destructor = true;
	for (GhostRegion* g : ghosts) {
		delete g;
	}
	ghosts.clear ();
	// These are the bookkeeping records alone. Their rectangles are children of selection_group
	// and go with main_group below, so deleting them here as well would free them twice.
	for (SelectionRect* r : free_selection_rects) {
		delete r;
	}
	for (SelectionRect* r : used_selection_rects) {
		delete r;
	}
	// controls_ebox is a member of the row and has to leave the box before it is destroyed. After
	// hide() control_parent is null and there is nothing to take out.
	if (control_parent) {
		control_parent->remove (controls_ebox);
	}
	/* the canvas items go with the group */
	delete main_group;
	main_group = 0;
	delete display_menu;
	delete size_menu;
}

// The name width follows the UI scale, rounded up: a scale of 1.25 gives 125 pixels.
void
TimeAxisView::setup_sizes ()
{
	name_width_px = (uint32_t) std::ceil (100.f * UIConfiguration::instance ().get_ui_scale ());
}

void
TimeAxisView::compute_heights ()
{
	/* a header button measured off screen, at the compact size the row
	 * headers give their buttons */
	Gtk::Window window (Gtk::WINDOW_TOPLEVEL);
	Gtk::Table one_row_table (1, 1);
	VelmorWidgets::VelmorButton* test_button = Gtk::manage (new VelmorWidgets::VelmorButton (VelmorWidgets::VelmorButton::default_elements));
	one_row_table.set_border_width (2);
	one_row_table.set_row_spacings (2);
	one_row_table.set_col_spacings (2);
	// Name, text and tweaks come before the size request because the requested height depends on
	// them. The result takes in the table's border of 2 pixels above and below the button.
	test_button->set_name ("mute button");
	test_button->set_text (S_("Mute|M"));
	test_button->set_tweaks (VelmorWidgets::VelmorButton::TrackHeader);
	one_row_table.attach (*test_button, 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	window.add (one_row_table);
	extra_height = 6;
	one_row_table.show_all ();
	Gtk::Requisition req (one_row_table.size_request ());
	button_height = req.height;
}

// Presets build on the measured button row. With button_height 24 and extra_height 6, HeightSmall
// is 30, HeightNormal 64 and, at scale 1, HeightLarge 114. A value outside the enum gets the
// normal height.
uint32_t
TimeAxisView::preset_height (Height h)
{
	const float s = UIConfiguration::instance ().get_ui_scale ();
	const uint32_t B = button_height;
	const uint32_t E = extra_height;
	// The added space grows with the UI scale but does not fall below its nominal size: 60 becomes
	// 90 at scale 1.5 and stays 60 at scale 0.5.
	auto big = [s] (float px) { return std::max (std::nearbyint (px * s), px); };
	switch (h) {
	case HeightLargest:
		return (uint32_t) (2.f * B + E + big (260.f));
	case HeightLarger:
		return (uint32_t) (2.f * B + E + big (160.f));
	case HeightLarge:
		return (uint32_t) (2.f * B + E + big (60.f));
	case HeightNormal:
		return 2 * B + E + 10;
	case HeightSmall:
		return B + E;
	}
	return 2 * B + E + 10;
}

// nth is the row's place in the header box and comes back as the last place used by its lanes. A
// row of height 60 shown at y 100 and place 3, with two lanes of 40, puts them at 160 and 200,
// leaves nth at 5 and returns 140, so the next row belongs at 240.
guint32
TimeAxisView::show_at (double y, int& nth, Gtk::VBox* parent_box)
{
	// The header is packed once; hide() clears control_parent so that a later show_at packs it
	// again.
	if (!control_parent) {
		control_parent = parent_box;
		control_parent->pack_start (controls_ebox, false, false);
	}
	control_parent->reorder_child (controls_ebox, nth);
	_order = nth;

	if (_y_position != y) {
		main_group->set_y_position (y);
		_y_position = y;
	}
	main_group->raise_to_top ();
	main_group->show ();
	_hidden = false;

	// Grows as the lanes are placed, since the sum so far is the offset of the next lane. A lane
	// not marked for display takes neither height nor a place in the box.
	_effective_height = _height;
	for (auto& c : children) {
		if (c->marked_for_display ()) {
			++nth;
			_effective_height += c->show_at (y + _effective_height, nth, parent_box);
		} else {
			c->hide ();
		}
	}

	for (GhostRegion* g : ghosts) {
		g->set_height ();
	}
	// The line sits at the bottom edge of the row itself, above its lanes, and has to be set again
	// here because the height may have changed.
	separator_line->set (Duple (0, _height), Duple (COORD_MAX, _height));
	separator_line->lower_to_bottom ();
	separator_line->show ();
	return _effective_height;
}

// A second call returns early, so the selection is not touched and Hidden not emitted twice for
// one hiding.
void
TimeAxisView::hide ()
{
	if (_hidden) {
		return;
	}
	main_group->hide ();
	separator_line->hide ();
	if (control_parent) {
		control_parent->remove (controls_ebox);
		control_parent = 0;
	}
	// No longer a place in the layout, so the next show_at with a real position finds a difference
	// and moves the group.
	_y_position = -1;
	_hidden = true;
	for (auto& c : children) {
		c->hide ();
	}
	// A row out of sight must not stay in the selection, where later operations would still act on
	// it. The signal comes last, when the row and its lanes are already hidden.
	_editor.get_selection ().remove (this);
	_editor.get_selection ().remove_regions (this);
	Hidden (); /* EMIT SIGNAL */
}

void
TimeAxisView::set_selected (bool yn)
{
	if (yn == selected ()) {
		return;
	}
	AxisView::set_selected (yn);
	if (yn) {
		time_axis_frame.set_name (controls_base_selected_name);
		controls_ebox.set_name (controls_base_selected_name);
	} else {
		time_axis_frame.set_name (controls_base_unselected_name);
		controls_ebox.set_name (controls_base_unselected_name);
		// Takes the ranges off the lanes as well. Selecting does not draw ranges here; that is
		// left to show_selection.
		hide_selection ();
	}
	time_axis_frame.show ();
	/* the header shows the selection by its colour too */
	if (yn) {
		Gdk::Color c;
		c.set_rgb_p (0.35, 0.45, 0.6);
		controls_ebox.modify_bg (Gtk::STATE_NORMAL, c);
	} else {
		controls_ebox.unset_bg (Gtk::STATE_NORMAL);
	}
}

// With TotalHeight, h is shared by the row and its visible lanes: 203 with three of them gives 203
// / 4 = 50 each, the remainder dropped. With OnlySelf the lanes keep their heights.
void
TimeAxisView::set_height (uint32_t h, TrackHeightMode m, bool from_idle)
{
	if (m == TotalHeight) {
		uint32_t n = 0;
		for (auto& c : children) {
			if (!c->hidden ()) {
				++n;
			}
		}
		h /= (n + 1);
	}
	// The minimum is applied after the division, so a small total over many lanes ends up taller
	// than was asked for.
	h = std::max (h, preset_height (HeightSmall));

	controls_ebox.property_height_request () = h;
	_height = h;
	// Stored for reset_visual_state, which reads it back under the same key.
	set_gui_property ("height", h);

	for (GhostRegion* g : ghosts) {
		g->set_height ();
	}
	// The range rectangles carry their own bottom edge, worked out from the height, so they have
	// to be laid out again.
	if (selection_group->visible ()) {
		show_selection (_editor.get_selection ().time);
	}
	if (m != OnlySelf) {
		for (auto& c : children) {
			c->set_height (h, OnlySelf, false);
		}
	}
	_editor.override_visible_track_count ();
	// A caller from idle gets no layout queued and has to bring the rows into place itself.
	if (!from_idle) {
		_editor.queue_redisplay_track_views ();
	}
}

void
TimeAxisView::set_height_enum (Height h, bool apply_to_selection)
{
	if (apply_to_selection) {
		// A copy, so a change to the editor's selection during the resizing cannot upset the loop.
		// This row is resized here only if it is in the selection.
		TrackSelection ts = _editor.get_selection ().tracks;
		for (TimeAxisView* t : ts) {
			t->set_height (preset_height (h));
		}
	} else {
		set_height (preset_height (h));
	}
}

// A negative height is cut to 0 first, as it would turn into a huge unsigned number; set_height
// then raises it to the small preset.
void
TimeAxisView::idle_resize (int32_t h)
{
	set_height (std::max<int32_t> (0, h), OnlySelf, true);
}

void
TimeAxisView::reset_height ()
{
	set_height (_height);
	for (auto& c : children) {
		c->set_height (c->current_height ());
	}
}

// Without a stored height the row gets the normal preset.
void
TimeAxisView::reset_visual_state ()
{
	uint32_t h;
	if (!get_gui_property ("height", h)) {
		h = preset_height (HeightNormal);
	}
	set_height (h);
}

// The way between small and normal is one step, beyond normal it is 25 pixels. With small 30 and
// normal 64, growing from 30 goes to 64, then 89. Shrinking from 70 gives 45, and the next step
// goes to 30.
void
TimeAxisView::step_height (bool smaller)
{
	const uint32_t small = preset_height (HeightSmall);
	const uint32_t normal = preset_height (HeightNormal);
	if (smaller) {
		if (_height <= small) {
			return;
		}
		set_height (_height <= normal ? small : _height - 25);
	} else {
		set_height (_height <= small ? normal : _height + 25);
	}
}

void
TimeAxisView::set_samples_per_pixel (double fpp)
{
	for (auto& c : children) {
		c->set_samples_per_pixel (fpp);
	}
}

void
TimeAxisView::show_timestretch (Temporal::timepos_t const& start, Temporal::timepos_t const& end, int layers, int layer)
{
	for (auto& c : children) {
		c->show_timestretch (start, end, layers, layer);
	}
}

void
TimeAxisView::hide_timestretch ()
{
	for (auto& c : children) {
		c->hide_timestretch ();
	}
}

void
TimeAxisView::show_selection (TimeSelection& ts)
{
	for (auto& c : children) {
		if (c->selected () || c->propagate_time_selection ()) {
			c->show_selection (ts);
		}
	}
	// Takes back this row's rectangles alone: hide_selection here would also wipe the ranges just
	// drawn on the lanes above.
	hide_own_selection ();
	selection_group->show ();
	selection_group->raise_to_top ();

	/* on an audio row the range stops where the regions do, above the gap
	 * below them */
	UIConfiguration& ui (UIConfiguration::instance ());
	// The gap is scaled and rounded up: 3 at scale 1.5 becomes 5. An audio row 100 pixels high
	// then has its ranges end at 99 - 5 = 94, and a row lower than the gap keeps a strip down to
	// 1.
	uint32_t gap = ui.get_vertical_region_gap ();
	const float scale = ui.get_ui_scale ();
	if (scale > 0 && gap != 0) {
		gap = (uint32_t) std::ceil (scale * gap);
	}
	double bottom = (double) current_height () - 1.0;
	if (dynamic_cast<AudioTimeAxisView*> (this)) {
		bottom = bottom > gap ? bottom - gap : 1.0;
	}
	for (auto const& range : ts) {
		SelectionRect* rect = get_selection_rect (range.id);
		const double x1 = _editor.time_to_pixel (range.start ());
		const double x2 = _editor.time_to_pixel (range.end ());
		rect->rect->set (Rect (x1, 0, x2, bottom));
		rect->rect->set_data ("timeselection-id", (void*) (uintptr_t) range.id);
		// An empty range has no width for handles, so it shows as its rectangle alone. Handles are
		// 6 pixels wide and overlap on ranges under 12 pixels: from 100 to 108 they cover 100 to
		// 106 and 102 to 108.
		if (x2 > x1) {
			rect->start_trim->set (Rect (x1, 0, x1 + 6, bottom));
			rect->end_trim->set (Rect (x2 - 6, 1, x2, bottom));
			rect->start_trim->show ();
			rect->end_trim->show ();
		} else {
			rect->start_trim->hide ();
			rect->end_trim->hide ();
		}
		rect->rect->show ();
		used_selection_rects.push_back (rect);
	}
}

// Looks among the ranges now shown; an id not drawn on this row gives null.
VelmorCanvas::Rectangle*
TimeAxisView::selection_trim (uint32_t id, bool start) const
{
	for (SelectionRect const* r : used_selection_rects) {
		if (r->id == id) {
			return start ? r->start_trim : r->end_trim;
		}
	}
	return 0;
}

// Settles which of two overlapping handles takes the press on a narrow range. The last item raised
// lies on top, so the rectangle goes first, or it would cover both handles. A trim of another row
// matches nothing and changes nothing.
void
TimeAxisView::order_selection_trims (VelmorCanvas::Item* trim, bool end_on_top)
{
	if (!trim) {
		return;
	}
	for (SelectionRect* r : used_selection_rects) {
		if (r->start_trim != trim && r->end_trim != trim) {
			continue;
		}
		r->rect->raise_to_top ();
		if (end_on_top) {
			r->start_trim->raise_to_top ();
			r->end_trim->raise_to_top ();
		} else {
			r->end_trim->raise_to_top ();
			r->start_trim->raise_to_top ();
		}
		return;
	}
}

// Hands out a record taken off its list, which the caller must put on the used list. The one that
// last showed this id is preferred, so that a range drawn again can keep its rectangles and
// handles; otherwise the first free one is given the new id.
TimeAxisView::SelectionRect*
TimeAxisView::get_selection_rect (uint32_t id)
{
	for (std::list<SelectionRect*>* l : { &used_selection_rects, &free_selection_rects }) {
		for (auto i = l->begin (); i != l->end (); ++i) {
			if ((*i)->id == id) {
				SelectionRect* r = *i;
				l->erase (i);
				return r;
			}
		}
	}
	if (free_selection_rects.empty ()) {
		UIConfiguration& ui (UIConfiguration::instance ());
		SelectionRect* r = new SelectionRect;
		r->rect = new Rectangle (selection_group);
		r->rect->set_name ("selection rect");
		r->rect->set_outline (true);
		r->rect->set_outline_width (1.0);
		r->rect->set_outline_color (ui.color ("selection"));
		r->rect->set_fill_color (ui.color_mod ("selection rect", "selection rect"));
		r->start_trim = new Rectangle (selection_group);
		r->start_trim->set_name ("selection rect start trim");
		r->end_trim = new Rectangle (selection_group);
		r->end_trim->set_name ("selection rect end trim");
		// The handles stay invisible and serve as areas to grab.
		for (Rectangle* t : { r->start_trim, r->end_trim }) {
			t->set_outline (false);
			t->set_fill (false);
		}
		/* the handles take their presses themselves, for the range the
		 * record shows when they come */
		r->start_trim->Event.connect ([this, r] (GdkEvent* ev) { return _editor.canvas_selection_start_trim_event (ev, r->start_trim, this, r->id); });
		r->end_trim->Event.connect ([this, r] (GdkEvent* ev) { return _editor.canvas_selection_end_trim_event (ev, r->end_trim, this, r->id); });
		r->id = 0;
		free_selection_rects.push_front (r);
	}
	SelectionRect* r = free_selection_rects.front ();
	free_selection_rects.pop_front ();
	r->id = id;
	return r;
}

void
TimeAxisView::reshow_selection (TimeSelection& ts)
{
	show_selection (ts);
}

/* this row's own rectangles back to the free list, its group hidden */
void
TimeAxisView::hide_own_selection ()
{
	// Records keep their id on the free list, which lets get_selection_rect find them again for
	// the same range.
	if (selection_group->visible ()) {
		for (SelectionRect* r : used_selection_rects) {
			r->rect->hide ();
			r->start_trim->hide ();
			r->end_trim->hide ();
			free_selection_rects.push_front (r);
		}
		used_selection_rects.clear ();
		selection_group->hide ();
	}
}

void
TimeAxisView::hide_selection ()
{
	hide_own_selection ();
	for (auto& c : children) {
		c->hide_selection ();
	}
}

// Finds the row or lane under y and the layer there. The row's own span is half open, so a y on
// the border of two rows belongs to the lower one. The layer is 0 when there is no lane view or it
// is overlaid.
std::pair<TimeAxisView*, double>
TimeAxisView::covers_y_position (double y) const
{
	if (hidden ()) {
		return std::make_pair ((TimeAxisView*) 0, 0.0);
	}
	if (_y_position <= y && y < (_y_position + _height)) {
		/* the layer under y, counted from the bottom; in expanded display
		 * the half values are the gaps between (and around) the layers */
		double l = 0;
		StreamView* sv = view ();
		if (sv && (sv->layer_display () == StreamView::Stacked || sv->layer_display () == StreamView::Expanded)) {
			const double d = _y_position + _height - y;
			const double c = sv->child_height ();
			const double n = sv->layers ();
			if (c > 0) {
				if (sv->layer_display () == StreamView::Stacked) {
					// With bands of 25 pixels and 4 layers, a point 30 above the bottom gives
					// trunc (1.2) = 1. The topmost point gives 4 and is cut to layer 3.
					l = std::min (std::trunc (d / c), n - 1);
				} else {
					// With bands of 10 pixels, 5 above the bottom gives -0.5 (the gap under the
					// lowest layer), 15 gives 0, 25 gives 0.5 and 35 gives 1. For two layers the
					// top edge is cut to 1.5, the gap above the upper one.
					l = std::min (std::floor (d / c) * 0.5 - 0.5, n - 0.5);
				}
			}
		}
		return std::make_pair (const_cast<TimeAxisView*> (this), l);
	}
	for (auto const& c : children) {
		std::pair<TimeAxisView*, double> r = c->covers_y_position (y);
		if (r.first) {
			// For a child lane the gap values are lost: 1.5 becomes 1 and -0.5 becomes 0.
			return std::make_pair (r.first, std::trunc (r.second));
		}
	}
	return std::make_pair ((TimeAxisView*) 0, 0.0);
}

bool
TimeAxisView::covered_by_y_range (double y0, double y1) const
{
	if (hidden ()) {
		return false;
	}
	/* the row's own span lies at least partly inside the range, given
	 * either way round; its lanes answer for themselves */
	const double top = std::min (y0, y1);
	const double bottom = std::max (y0, y1);
	// For a row from 100 to 150, a range of 80 to 100 counts and one of 150 to 200 does not, so a
	// range starting on a border does not take in the row above it.
	return _y_position <= bottom && _y_position + _height > top;
}

bool
TimeAxisView::touched (double top, double bot)
{
	/* top and bottom relative to the rows' area */
	const double mybot = _y_position + current_height ();
	// Three cases: the row's top edge lies in the range, its bottom edge does, or the row reaches
	// beyond the range on both sides. top must not be greater than bot.
	return ((_y_position <= bot && _y_position >= top) || ((mybot <= bot) && (top < mybot)) || (mybot >= bot && _y_position < top));
}

// The row shares ownership of the lane. The order of adding is the order from top to bottom in
// show_at, which a new layout has to call before the lane appears.
void
TimeAxisView::add_child (std::shared_ptr<TimeAxisView> c)
{
	children.push_back (c);
}

void
TimeAxisView::remove_child (std::shared_ptr<TimeAxisView> c)
{
	children.erase (std::remove (children.begin (), children.end (), c), children.end ());
}

// The region view may decline to make a ghost for this row, in which case nothing is kept.
void
TimeAxisView::add_ghost (RegionView* rv)
{
	if (GhostRegion* gr = rv->add_ghost (*this)) {
		ghosts.push_back (gr);
	}
}

void
TimeAxisView::remove_ghost (RegionView* rv)
{
	rv->remove_ghost_in (*this);
}

// Drops the pointer without deleting the ghost.
void
TimeAxisView::erase_ghost (GhostRegion* gr)
{
	if (in_destructor) {
		return;
	}
	ghosts.remove (gr);
}

/* ---- the header */

bool
TimeAxisView::maybe_set_cursor (int y)
{
	Glib::RefPtr<Gdk::Window> win = controls_ebox.get_window ();
	if (!win) {
		return false;
	}
	const int h = controls_ebox.get_allocation ().get_height ();
	// The lower quarter of the header is the resize zone: in a header 80 pixels high it begins
	// below y 60. The flag records that the double arrow is up, so the cursor is not set again on
	// each motion.
	if (y > (int) std::floor (0.75 * h)) {
		if (!have_saved_cursor) {
			win->set_cursor (Gdk::Cursor (Gdk::SB_V_DOUBLE_ARROW));
			have_saved_cursor = true;
		}
		return true;
	}
	// Coming out of the zone, the call that takes the arrow away also returns true.
	if (have_saved_cursor) {
		win->set_cursor ();
		have_saved_cursor = false;
		return true;
	}
	return false;
}

bool
TimeAxisView::controls_ebox_button_press (GdkEventButton* event)
{
	bool on_name = false;
	int nx, ny;
	// The event is relative to the whole header and has to be carried over to the label. A label
	// that is not packed counts as not hit.
	if (name_label.get_parent () && controls_ebox.translate_coordinates (name_label, (int) event->x, (int) event->y, nx, ny)) {
		Gtk::Allocation a = name_label.get_allocation ();
		on_name = nx > 0 && nx < a.get_width () && ny > 0 && ny < a.get_height ();
	}
	const bool double_click = event->type == GDK_2BUTTON_PRESS && event->button == 1;
	if (double_click || Zedor2ezu::Keyboard::is_edit_event (event)) {
		/* on the name or off it: the first press of a double click has
		 * begun a drag of the rows, which ends here */
		_editor.end_track_drag ();
		if (on_name) {
			begin_name_edit ();
			// The release belonging to this press would otherwise act as a click and change the
			// selection while the name is being edited.
			release_can_act = false;
			return true;
		}
	}
	if (double_click) {
		// Toggles between the two presets. The comparison takes in the shown lanes, so a row that
		// reaches the largest preset together with them goes to normal.
		set_height (_effective_height < preset_height (HeightLargest) ? preset_height (HeightLargest) : preset_height (HeightNormal));
		return true;
	}
	release_can_act = true;
	if (maybe_set_cursor ((int) event->y)) {
		// Kept in screen coordinates, as the header may move or change size during the drag and
		// positions relative to it would shift too. A negative value means no resize is going on.
		resize_drag_start = event->y_root;
	} else if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
		/* a drag of the header moves the selected tracks up or down */
		_editor.start_track_drag (*this, (int) event->y, controls_ebox, !on_name);
	}
	return true;
}

bool
TimeAxisView::controls_ebox_motion (GdkEventMotion* ev)
{
	gdk_event_request_motions (ev);
	if (_editor.track_dragging ()) {
		_editor.mid_track_drag (ev, controls_ebox);
		return true;
	}
	if (resize_drag_start >= 0) {
		/* held beyond the headers' top or bottom, the rows scroll */
		_editor.note_autoscroll_pointer (controls_ebox, ev->x, ev->y, ev->state);
		_editor.maybe_autoscroll (false, true, true);
		// The editor gets increments, so the start moves along with the pointer: going from 400 to
		// 405 to 408 sends 5, then 3.
		const int32_t delta = (int32_t) std::floor (ev->y_root - resize_drag_start);
		if (delta != 0) {
			_editor.add_to_idle_resize (this, delta);
			resize_drag_start = ev->y_root;
			did_resize = true;
		}
		return true;
	}
	maybe_set_cursor ((int) ev->y);
	return false;
}

bool
TimeAxisView::controls_ebox_leave (GdkEventCrossing*)
{
	// During a resize the pointer may leave the header, and the arrow stays until the button is
	// released.
	if (have_saved_cursor && resize_drag_start < 0) {
		if (Glib::RefPtr<Gdk::Window> win = controls_ebox.get_window ()) {
			win->set_cursor ();
		}
		have_saved_cursor = false;
	}
	return true;
}

bool
TimeAxisView::controls_ebox_button_release (GdkEventButton* ev)
{
	if (_editor.track_dragging ()) {
		/* the press that started it was a click on the row: the release
		 * selects it (or pops up its menu) as after any other click */
		_editor.end_track_drag ();
	} else {
		if (resize_drag_start >= 0) {
			_editor.stop_canvas_autoscroll ();
			if (have_saved_cursor) {
				if (Glib::RefPtr<Gdk::Window> win = controls_ebox.get_window ()) {
					win->set_cursor ();
				}
				have_saved_cursor = false;
			}
			resize_drag_start = -1;
			// A release that ends an actual resize stops here. A press in the resize zone without
			// movement goes on and counts as a click.
			if (did_resize) {
				did_resize = false;
				return true;
			}
		}
		if (!release_can_act) {
			return true;
		}
	}
	switch (ev->button) {
	case 1:
		if (accepts_selection ()) {
			selection_click (ev);
		}
		break;
	case 3:
		header_context_click (ev->time);
		break;
	}
	return true;
}

void
TimeAxisView::header_context_click (guint32 when)
{
	// The size menu's entries act on the selection, so a row outside it is selected first;
	// otherwise they would resize other rows. A row already selected leaves the selection alone,
	// and the menu then serves the whole group.
	if (accepts_selection () && !_editor.get_selection ().selected (this)) {
		_editor.set_selected_track (*this, VELMOR::SelectionSet, false);
	}
	popup_display_menu (when);
}

bool
TimeAxisView::controls_ebox_scroll (GdkEventScroll* ev)
{
	if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::ScrollZoomVerticalModifier)
	    && (ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_DOWN)) {
		/* one wheel gesture keeps resizing the row it began on, even as
		 * the pointer slides onto the next header */
		const bool smaller = ev->direction == GDK_SCROLL_DOWN;
		if (Editor* e = dynamic_cast<Editor*> (&_editor)) {
			e->step_row_height (*this, smaller);
		} else {
			ZELT::error << "programming error: a row's editor is not the editor" << ZELT::endmsg;
			step_height (smaller);
		}
		return true;
	}
	return _editor.canvas_scroll_event (ev, false);
}

void
TimeAxisView::selection_click (GdkEventButton* ev)
{
	_editor.set_selected_track (*this, (VELMOR::SelectionOperation) VelmorKeyboard::selection_type (ev->state), false);
}

void
TimeAxisView::conditionally_add_to_selection ()
{
	if (accepts_selection () && !_editor.get_selection ().selected (this)) {
		_editor.set_selected_track (*this, VELMOR::SelectionSet, false);
	}
}

void
TimeAxisView::popup_display_menu (guint32 when)
{
	build_display_menu ();
	// An empty menu, which is what build_display_menu makes here, is not popped up.
	if (display_menu && !display_menu->items ().empty ()) {
		display_menu->popup (1, when);
	}
}

void
TimeAxisView::build_display_menu ()
{
	// The size menu is built once and used again, while the display menu is made anew for each
	// popup. It has to be detached first so that it does not go with the old menu.
	if (size_menu && size_menu->get_attach_widget ()) {
		size_menu->detach ();
	}
	delete display_menu;
	display_menu = new Gtk::Menu;
	display_menu->set_name ("VelmorContextMenu");
}

void
TimeAxisView::build_size_menu ()
{
	if (size_menu) {
		return;
	}
	size_menu = new Gtk::Menu;
	size_menu->set_name ("VelmorContextMenu");
	using namespace Gtk::Menu_Helpers;
	MenuList& items = size_menu->items ();
	const std::pair<char const*, Height> presets[] = {
		{ N_("Largest"), HeightLargest }, { N_("Larger"), HeightLarger }, { N_("Large"), HeightLarge },
		{ N_("Normal"), HeightNormal }, { N_("Small"), HeightSmall },
	};
	// The names are marked for translation in the table and translated here. The bound true makes
	// an entry apply to the selected tracks.
	for (auto const& p : presets) {
		items.push_back (MenuElem (_(p.first), sigc::bind (sigc::mem_fun (*this, &TimeAxisView::set_height_enum), p.second, true)));
	}
}

/* ---- renaming in place */

void
TimeAxisView::begin_name_edit ()
{
	// Needs a header packed in a window: a hidden row has no control_parent and cannot be renamed
	// in place.
	if (!can_edit_name () || !control_parent) {
		return;
	}
	Gtk::Window* toplevel = dynamic_cast<Gtk::Window*> (control_parent->get_toplevel ());
	if (!toplevel) {
		return;
	}
	name_entry = new FloatingTextEntry (toplevel, name ());
	name_entry->set_name ("TrackNameEditor");
	name_entry->edit_done.connect (sigc::mem_fun (*this, &TimeAxisView::end_name_edit));
	int x, y, wx, wy;
	// The entry is a window of its own and needs screen coordinates: a label at 8, 200 in a window
	// whose origin is 100, 50 puts it at 108, 250.
	name_label.translate_coordinates (*toplevel, 0, 0, x, y);
	toplevel->get_window ()->get_origin (wx, wy);
	name_entry->move (wx + x, wy + y);
	name_entry->present ();
}

// next tells where editing goes on: above 0 to the next row down, below 0 to the next one up, 0
// nowhere. It also ends when name_entry_changed returns false or no suitable row is left in that
// direction.
void
TimeAxisView::end_name_edit (std::string str, int next)
{
	name_entry = 0;
	if (!name_entry_changed (str) || next == 0) {
		return;
	}
	TrackViewList const& all = _editor.get_track_views ();
	auto me = std::find (all.begin (), all.end (), this);
	if (me == all.end ()) {
		return;
	}
	// Passed over are hidden rows, which have no label on screen, and tracks armed for recording.
	auto skip = [] (TimeAxisView* t) {
		if (t->hidden ()) {
			return true;
		}
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (t);
		return rtv && rtv->track () && rtv->track ()->rec_enable_control () && rtv->track ()->rec_enable_control ()->get_value () != 0;
	};
	TimeAxisView* target = 0;
	if (next > 0) {
		for (auto i = std::next (me); i != all.end (); ++i) {
			if (!skip (*i)) {
				target = *i;
				break;
			}
		}
	} else {
		for (auto i = me; i != all.begin ();) {
			--i;
			if (!skip (*i)) {
				target = *i;
				break;
			}
		}
	}
	if (target) {
		// Brought into view first, because begin_name_edit places the entry where the label is at
		// that moment.
		_editor.ensure_time_axis_view_is_visible (*target, false);
		target->begin_name_edit ();
	}
}

void
TimeAxisView::color_handler ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	for (GhostRegion* g : ghosts) {
		g->set_colors ();
	}
	// Free records are recoloured too, since get_selection_rect hands them out again without
	// setting colours.
	for (std::list<SelectionRect*>* l : { &used_selection_rects, &free_selection_rects }) {
		for (SelectionRect* r : *l) {
			r->rect->set_fill_color (ui.color_mod ("selection rect", "selection rect"));
			r->rect->set_outline_color (ui.color ("selection"));
			for (Rectangle* t : { r->start_trim, r->end_trim }) {
				t->set_fill_color (ui.color ("selection"));
				t->set_outline_color (ui.color ("selection"));
			}
		}
	}
	separator_line->set_outline_color (ui.color ("track separator"));
}

/* ---- selectables */

void
TimeAxisView::_get_selectables (timepos_t const& start, timepos_t const& end, double top, double bottom, std::list<Selectable*>& results, bool within)
{
	// The row adds nothing of its own here; it passes the question on to its visible lanes.
	for (std::shared_ptr<TimeAxisView> const& c : children) {
		if (!c->hidden ()) {
			c->_get_selectables (start, end, top, bottom, results, within);
		}
	}
}

void
TimeAxisView::get_inverted_selectables (Selection& sel, std::list<Selectable*>& results)
{
	for (std::shared_ptr<TimeAxisView> const& c : children) {
		if (!c->hidden ()) {
			c->get_inverted_selectables (sel, results);
		}
	}
}

void
TimeAxisView::set_selected_points (std::list<ControlPoint*> const& points)
{
	// Hidden lanes are told as well, unlike in the two methods above, so their points do not keep
	// an outdated selection.
	for (std::shared_ptr<TimeAxisView> const& c : children) {
		c->set_selected_points (points);
	}
}

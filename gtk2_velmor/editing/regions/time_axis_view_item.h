#pragma once

/* The base of items with a position and a length on a row (regions, the
 * recording box): the group, the frame, the name and its band, the trim
 * handles, the selection frame and the colours. GUI thread only. The item
 * owns its canvas group (and so every canvas item in it); what it stands
 * for (a region) is held by the derived view. */

#include <string>

#include <gdk/gdk.h>
#include <pangomm/fontdescription.h>

#include "temporal/timeline.h"

#include "zelt/signals.h"

#include "canvas/types.h"

#include "selection/selectable.h"
#include "editing/drags/slip_draggable.h"

namespace VelmorCanvas {
class Container;
class Item;
class Rectangle;
class Text;
}

class TimeAxisView;

// A derived view (RegionView and its kinds) is made by its row's lane, which
// owns it.
class TimeAxisViewItem : public virtual Selectable, public virtual sigc::trackable, public SlipDraggable
{
public:
	// which parts are drawn (bits)
	enum Visibility {
		ShowFrame = 0x1,
		ShowNameHighlight = 0x2,
		ShowNameText = 0x4,
		ShowHandles = 0x8,
		HideFrameLeft = 0x10,
		HideFrameRight = 0x20,
		HideFrameTB = 0x40,
		FullWidthNameHighlight = 0x80
	};

	// `parent`: the canvas item the group goes in; spp: the zoom in samples per
	// pixel; recording: the item shows a region being recorded; automation:
	// kept for derived views (the base does not use it)
	TimeAxisViewItem (std::string const& name, VelmorCanvas::Item& parent, TimeAxisView& tv, double spp, uint32_t base_color,
	                  Temporal::timepos_t const& start, Temporal::timecnt_t const& duration, bool recording = false,
	                  bool automation = false, Visibility v = Visibility (ShowFrame | ShowNameHighlight | ShowNameText));
	~TimeAxisViewItem () override;

	/* moves the group to the position at the current zoom; false while
	 * the position is locked. `delta`: the pixels it moved */
	virtual bool set_position (Temporal::timepos_t const&, void* src, double* delta = 0);
	// on the timeline; the duration below
	Temporal::timepos_t get_position () const { return _position; }
	/* false outside the minimum and maximum; a zero duration hides the item */
	virtual bool set_duration (Temporal::timecnt_t const&, void* src);
	Temporal::timecnt_t get_duration () const { return _duration; }

	/* the bounds set_duration keeps to: the largest duration and zero of
	 * the initial duration's time domain until set otherwise */
	virtual void set_max_duration (Temporal::timecnt_t const&, void* src);
	Temporal::timecnt_t get_max_duration () const { return max_duration; }
	virtual void set_min_duration (Temporal::timecnt_t const&, void* src);
	Temporal::timecnt_t get_min_duration () const { return min_duration; }
	/* flags kept for callers; the item itself does not consult them */
	void set_max_duration_active (bool yn, void*) { max_duration_active = yn; }
	bool get_max_duration_active () const { return max_duration_active; }
	void set_min_duration_active (bool yn, void*) { min_duration_active = yn; }
	bool get_min_duration_active () const { return min_duration_active; }

	/* while locked, set_position refuses to move the item */
	virtual void set_position_locked (bool yn, void* src);
	bool get_position_locked () const { return position_locked; }

	/* the frame, name band and name laid out for a height */
	virtual void set_height (double h);
	// in pixels
	double height () const { return _height; }
	/* the group's y in its row (layered displays stack items) */
	void set_y (double);
	/* a new zoom: position and width again */
	virtual void set_samples_per_pixel (double);
	double get_samples_per_pixel () const { return samples_per_pixel; }
	/* everything that depends on the pixel width; derived views add theirs */
	virtual void reset_width_dependent_items (double pixel_width);
	double width () const { return _width; }
	/* whether the item is wide and high enough to show its name (kept for
	 * items with a name band) */
	bool name_fits_width () const { return _name_fits_width; }
	bool name_fits_height () const { return _name_fits_height; }

	/* the item's name (a key for callers; not drawn) */
	void set_item_name (std::string const&, void* src);
	std::string get_item_name () const { return item_name; }
	/* the name drawn in the name band */
	virtual void set_name_text (std::string const&);
	std::string name_text_value () const { return _name_text; }

	// shows or hides the selection frame (made on first use)
	void set_selected (bool yn) override;
	/* the base fill colour (RGBA); the frame and name colours follow */
	virtual void set_color (uint32_t);
	uint32_t get_fill_color_value () const { return fill_color; }
	// the fill colour drawing uses (derived views may change it)
	virtual uint32_t get_fill_color () const;
	// the frame, name band and name text colours from the fill colour
	virtual void set_colors ();
	// the frame's fill and outline (recording, selected or the normal outline)
	virtual void set_frame_color ();
	/* the frame's fill darkening towards its bottom by the option
	 * "timeline-item-gradient-depth" (none at 0); set with the fill colour,
	 * never while drawing */
	virtual void set_frame_gradient ();

	/* Deletes the item, telling AboutToBeRemoved first (its name and the
	 * source); false, so that it can be an idle callback that runs once. */
	static bool idle_remove_this_item (TimeAxisViewItem*, void* src);
	ZELT::Signal<void (std::string, void*)> AboutToBeRemoved;

	TimeAxisView& get_time_axis_view () const { return trackview; }
	VelmorCanvas::Container* get_canvas_group () const { return group; }
	VelmorCanvas::Rectangle* get_canvas_frame () const { return frame; }
	/* the outline around a selected item (none before the first selection) */
	VelmorCanvas::Rectangle* get_selection_frame () const { return selection_frame; }
	/* the trim handles at the two ends (none on recording and automation
	 * items): clear rectangles GRAB_HANDLE_WIDTH wide, shown on items at
	 * least 30 pixels wide */
	VelmorCanvas::Rectangle* get_frame_handle_start () const { return frame_handle_start; }
	VelmorCanvas::Rectangle* get_frame_handle_end () const { return frame_handle_end; }
	/* the handles' fill: always clear */
	void set_trim_handle_colors ();
	/* whether the handles take the pointer's events (passing them on to the
	 * group): not in note editing, where the notes at the ends take them */
	void set_trim_handles_take_events (bool);
	/* (made again here if a view far from the screen let them go) */
	VelmorCanvas::Rectangle* get_name_highlight ()
	{
		make_name_items ();
		return name_highlight;
	}
	VelmorCanvas::Text* get_name_text_item ()
	{
		make_name_items ();
		return name_text;
	}
	/* the timeline sample from which an item drawn above covers this one's
	 * name (the name stops there, or hides when that is its start); -1 for none */
	void set_name_limit (Temporal::samplepos_t);
	Temporal::samplepos_t name_limit () const { return _name_limit; }

	void set_dragging (bool yn) { _dragging = yn; }
	bool dragging () const { return _dragging; }
	/* a slip drag of its contents: shown dragged meanwhile */
	void drag_start () override;
	void drag_end () override;
	bool recording () const { return _recording; }

	/* the name font and band sizes from the UI configuration (the editor
	 * calls it as it is made) */
	static void set_constant_heights ();
	// The name's font, its x offset, the text height and y offset, and the name
	// band's height (0 when the band is not shown) and the least item height
	// that shows it (three bands), all in pixels.
	static Pango::FontDescription NAME_FONT;
	static double NAME_X_OFFSET;
	static int NAME_HEIGHT;
	static double NAME_Y_OFFSET;
	static double NAME_HIGHLIGHT_SIZE;
	static double NAME_HIGHLIGHT_THRESH;
	// the top and the width of a trim handle, in pixels
	static const double GRAB_HANDLE_TOP;
	static const double GRAB_HANDLE_WIDTH;

protected:
	/* a trim handle's events (entering and leaving light its fill in the
	 * object tool); false: they go on to the group */
	bool frame_handle_crossing (GdkEvent*, VelmorCanvas::Rectangle* handle);

	/* a GUI option changed: the colours follow the option that colours
	 * regions by their track, the frame the gradient depth; derived views
	 * add theirs (calling this) */
	virtual void parameter_changed (std::string const&);

	// the name band shows when the item is at least three bands high and two
	// pixels wide; the name then as far as there is room
	void manage_name_highlight ();
	void manage_name_text ();
	/* A view made far from the screen lets its name band and text go
	 * (drop_name_items) and makes them again when it comes near the screen
	 * or when they are asked for (make_name_items), as the constructor
	 * made them; name_items_made follows. */
	void drop_name_items ();
	void make_name_items ();
	virtual void name_items_made () {}
	/* Puts @p item directly above @p below among the items of their group,
	 * as when items made later go where the constructor put them; left
	 * where it is when the two are not in one group. */
	static void stack_above (VelmorCanvas::Item* item, VelmorCanvas::Item* below);
	/* the name band is shown, or would be once made again */
	bool has_name_highlight () const { return name_highlight || _dropped_name_highlight; }
	bool name_items_dropped () const { return _dropped_name_highlight || _dropped_name_text; }

	TimeAxisView& trackview;
	std::string item_name;
	std::string _name_text;
	// the zoom, in samples per pixel
	double samples_per_pixel;
	// RGBA
	uint32_t fill_color;
	Temporal::timepos_t _position;
	Temporal::timecnt_t _duration;
	Temporal::timecnt_t max_duration;
	Temporal::timecnt_t min_duration;
	bool max_duration_active = false;
	bool min_duration_active = false;
	bool position_locked = false;
	bool _name_fits_width = true;
	bool _name_fits_height = true;
	Visibility visibility;
	bool _recording;
	bool _automation;
	bool _dragging;
	// in pixels
	double _height;
	double _width;
	// the laid-out name's width in pixels
	int name_text_width;
	Temporal::samplepos_t _name_limit = -1;

	// the item's group and the items in it, owned through the group
	VelmorCanvas::Container* group;
	VelmorCanvas::Rectangle* frame;
	VelmorCanvas::Rectangle* selection_frame;
	VelmorCanvas::Rectangle* name_highlight;
	VelmorCanvas::Text* name_text;
	VelmorCanvas::Rectangle* frame_handle_start = nullptr;
	VelmorCanvas::Rectangle* frame_handle_end = nullptr;

private:
	/* the frame's gradient as last set (its two colours; none while
	 * _gradient_set is false), so that a colour set again costs no redraw */
	bool _gradient_set = false;
	uint32_t _gradient_top = 0;
	uint32_t _gradient_bottom = 0;
	void create_name_highlight ();
	void create_name_text ();
	bool _dropped_name_highlight = false;
	bool _dropped_name_text = false;
};

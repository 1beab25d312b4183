/* The editor's context menus on the timeline: a track's or bus's lane, a
 * time selection, and a region's fade-in or fade-out, with the commands
 * they run. Each menu is filled anew every time it opens. */

#include <algorithm>
#include <limits>

#include <map>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/image.h>
#include <gtkmm/imagemenuitem.h>

#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "editing/regions/audio_region_view.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "video/video_timeline.h"

using namespace Temporal;
using namespace Gtk::Menu_Helpers;
using VELMOR::Location;
using ZELT::MementoCommand;

namespace {

/* A fresh menu with the name the theme styles context menus by. */
Gtk::Menu*
context_menu ()
{
	// The caller owns the new menu: it either deletes it later or passes it to manage() as a
	// submenu.
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("VelmorContextMenu");
	return m;
}

/* The region views of one row. */
std::vector<RegionView*>
views_of (RouteTimeAxisView* rtv)
{
	std::vector<RegionView*> v;
	// A null row is allowed, which lets callers pass the result of a failed dynamic_cast straight
	// in; it gives an empty list, as does a row without a view.
	if (rtv && rtv->view ()) {
		for (RegionView* rv : rtv->view ()->region_views ()) {
			v.push_back (rv);
		}
	}
	return v;
}

} // namespace

/* ---- menus */

Gtk::Menu*
Editor::build_track_context_menu (RouteTimeAxisView* rtv)
{
	static Gtk::Menu* menu = 0;
	// The function keeps ownership of the menu it returns. The next call deletes it, so callers
	// must neither delete it nor hold on to it. On the first call the pointer is null and the
	// delete does nothing.
	delete menu;
	menu = context_menu ();
	add_track_context_items (menu->items (), rtv);
	return menu;
}

void
Editor::add_track_context_items (Gtk::Menu_Helpers::MenuList& items, RouteTimeAxisView* rtv)
{
	/* a bus has no regions to play, select ranges of, edit or insert */
	const bool track = rtv && rtv->is_track ();

	Gtk::Menu* play = context_menu ();
	MenuList& pl = play->items ();
	pl.push_back (MenuElem (_("Play from Edit Point"), sigc::mem_fun (*this, &Editor::play_from_edit_point)));
	pl.push_back (MenuElem (_("Play from Start"), sigc::mem_fun (*this, &Editor::play_from_start)));
	if (track) {
		pl.push_back (MenuElem (_("Play Region"), sigc::mem_fun (*this, &Editor::play_selected_region)));
		pl.push_back (SeparatorElem ());
		pl.push_back (MenuElem (_("Loop Region"), sigc::bind (sigc::mem_fun (*this, &Editor::set_loop_from_region), true)));
	}
	// A managed submenu belongs to its parent item, so deleting the top menu on the next build
	// takes the submenus along.
	items.push_back (MenuElem (_("Play"), *manage (play)));

	Gtk::Menu* sel = context_menu ();
	MenuList& sl = sel->items ();
	sl.push_back (MenuElem (_("Select All in Track"), [this, rtv] () {
		// select_all_in_track takes no row, so the menu's row is made the clicked one first.
		// Without that it would work on whichever row was clicked before. The invert entry below
		// and the freeze entry do the same.
		set_clicked_routeview (rtv);
		select_all_in_track (VELMOR::SelectionSet);
	}));
	sl.push_back (MenuElem (_("Select All Objects"), sigc::bind (sigc::mem_fun (*this, &Editor::select_all_objects), VELMOR::SelectionSet)));
	sl.push_back (MenuElem (_("Invert Selection in Track"), [this, rtv] () {
		set_clicked_routeview (rtv);
		invert_selection_in_track ();
	}));
	sl.push_back (MenuElem (_("Invert Selection"), sigc::mem_fun (*this, &Editor::invert_selection)));
	sl.push_back (SeparatorElem ());
	if (track) {
		sl.push_back (MenuElem (_("Set Range to Loop Range"), sigc::mem_fun (*this, &Editor::set_selection_from_loop)));
		sl.push_back (MenuElem (_("Set Range to Punch Range"), sigc::mem_fun (*this, &Editor::set_selection_from_punch)));
		sl.push_back (MenuElem (_("Set Range to Selected Regions"), sigc::mem_fun (*this, &Editor::set_selection_from_region)));
		sl.push_back (SeparatorElem ());
	}
	sl.push_back (MenuElem (_("Select All After Edit Point"), sigc::bind (sigc::mem_fun (*this, &Editor::select_all_selectables_using_edit), true, true)));
	sl.push_back (MenuElem (_("Select All Before Edit Point"), sigc::bind (sigc::mem_fun (*this, &Editor::select_all_selectables_using_edit), false, true)));
	sl.push_back (MenuElem (_("Select All After Playhead"), [this] () { select_all_selectables_using_cursor (_playhead_cursor, true); }));
	sl.push_back (MenuElem (_("Select All Before Playhead"), [this] () { select_all_selectables_using_cursor (_playhead_cursor, false); }));
	if (track) {
		sl.push_back (MenuElem (_("Select All Between Playhead and Edit Point"), sigc::bind (sigc::mem_fun (*this, &Editor::select_all_selectables_between), false)));
		sl.push_back (MenuElem (_("Select All Within Playhead and Edit Point"), sigc::bind (sigc::mem_fun (*this, &Editor::select_all_selectables_between), true)));
		sl.push_back (MenuElem (_("Select Range Between Playhead and Edit Point"), sigc::mem_fun (*this, &Editor::select_range_between)));
	}
	items.push_back (MenuElem (_("Select"), *manage (sel)));

	if (track) {
		Gtk::Menu* edit = context_menu ();
		MenuList& el = edit->items ();
		el.push_back (MenuElem (_("Cut"), sigc::mem_fun (*this, &Editor::cut)));
		el.push_back (MenuElem (_("Copy"), sigc::mem_fun (*this, &Editor::copy)));
		el.push_back (MenuElem (_("Paste"), [this] () { paste (1.0, true); }));
		el.push_back (SeparatorElem ());
		el.push_back (MenuElem (_("Align"), [this] () { align_regions (VELMOR::SyncPoint); }));
		el.push_back (MenuElem (_("Align Relative"), [this] () { align_regions_relative (VELMOR::SyncPoint); }));
		items.push_back (MenuElem (_("Edit"), *manage (edit)));
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Insert Selected Region"), [this] () { insert_source_list_selection (1.0); }));
		/* usable with a playlist to put it in and one source picked in the list */
		items.back ().set_sensitive (current_playlist () && source_list_single_selection && source_list_single_selection ());
		items.push_back (MenuElem (_("Insert Existing Media"), [this, rtv] () {
			/* onto this track: the import takes the one selected row, and
			 * the window offers to put the files there */
			selection->set (rtv);
			add_external_audio_action (Editing::ImportToTrack);
		}));
	}
	items.push_back (SeparatorElem ());
	Gtk::Menu* nudge = context_menu ();
	MenuList& nl = nudge->items ();
	// The first flag of nudge_track limits the move to what follows the edit point, the second
	// picks later (true) or earlier (false).
	nl.push_back (MenuElem (_("Nudge Entire Track Later"), sigc::bind (sigc::mem_fun (*this, &Editor::nudge_track), false, true)));
	nl.push_back (MenuElem (_("Nudge Track After Edit Point Later"), sigc::bind (sigc::mem_fun (*this, &Editor::nudge_track), true, true)));
	nl.push_back (MenuElem (_("Nudge Entire Track Earlier"), sigc::bind (sigc::mem_fun (*this, &Editor::nudge_track), false, false)));
	nl.push_back (MenuElem (_("Nudge Track After Edit Point Earlier"), sigc::bind (sigc::mem_fun (*this, &Editor::nudge_track), true, false)));
	items.push_back (MenuElem (_("Nudge"), *manage (nudge)));

	// rtv is dereferenced without a check of its own here because track is true only for a
	// non-null row.
	if (track && rtv->is_audio_track ()) {
		/* freezing acts on the row whose menu this is */
		items.push_back (SeparatorElem ());
		// The state is read once and captured, so the label shown and the command run agree even
		// if the track's state changes while the menu is open.
		const bool frozen = rtv->track ()->freeze_state () == VELMOR::Track::Frozen;
		items.push_back (MenuElem (frozen ? _("Unfreeze") : _("Freeze"), [this, rtv, frozen] () {
			set_clicked_routeview (rtv);
			if (frozen) {
				unfreeze_route ();
			} else {
				freeze_route ();
			}
		}));
	}
}

Gtk::Menu*
Editor::build_track_selection_context_menu ()
{
	static Gtk::Menu* menu = 0;
	// Same ownership as the track menu: one menu at a time, deleted by the next call.
	delete menu;
	menu = context_menu ();
	add_selection_context_items (menu->items (), false);
	return menu;
}

void
Editor::add_selection_context_items (MenuList& items, bool in_section)
{
	/* inside an arrangement section's menu only what acts on the range
	 * itself: no analyses, boundaries or region edits */
	const bool full = !in_section;
	items.push_back (MenuElem (_("Play Range"), sigc::mem_fun (*this, &Editor::play_selection)));
	items.push_back (MenuElem (_("Loop Range"), sigc::bind (sigc::mem_fun (*this, &Editor::set_loop_from_selection), true)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Zoom to Range"), [this] () { temporal_zoom_selection (Editing::Horizontal); }));
	if (full) {
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Loudness Analysis"), sigc::mem_fun (*this, &Editor::loudness_analyze_range_selection)));
		items.push_back (MenuElem (_("Spectral Analysis"), sigc::mem_fun (*this, &Editor::spectral_analyze_range_selection)));
		// Offered only where the editor has found the optimisation available; the separators
		// around the group stay correct either way because Spectral Analysis always stands before
		// it.
		if (_polarity_optimization_available) {
			items.push_back (MenuElem (_("Optimize Polarity"), sigc::mem_fun (*this, &Editor::try_polarity_optimize_selection)));
		}
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Loudness Assistant..."), sigc::bind (sigc::mem_fun (*this, &Editor::loudness_assistant), true)));
		items.push_back (SeparatorElem ());
		// The first flag picks the edge of the range, false for its start and true for its end;
		// the second picks the direction, false for the previous boundary and true for the next.
		items.push_back (MenuElem (_("Move Range Start to Previous Region Boundary"), [this] () { move_range_selection_start_or_end_to_region_boundary (false, false); }));
		items.push_back (MenuElem (_("Move Range Start to Next Region Boundary"), [this] () { move_range_selection_start_or_end_to_region_boundary (false, true); }));
		items.push_back (MenuElem (_("Move Range End to Previous Region Boundary"), [this] () { move_range_selection_start_or_end_to_region_boundary (true, false); }));
		items.push_back (MenuElem (_("Move Range End to Next Region Boundary"), [this] () { move_range_selection_start_or_end_to_region_boundary (true, true); }));
	}
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Separate"), [this] () { separate_region_from_selection (); }));
	if (full) {
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Select All in Range"), sigc::mem_fun (*this, &Editor::select_all_selectables_using_time_selection)));
	}
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Set Loop from Selection"), sigc::bind (sigc::mem_fun (*this, &Editor::set_loop_from_selection), false)));
	items.push_back (MenuElem (_("Set Punch from Selection"), sigc::mem_fun (*this, &Editor::set_punch_from_selection)));
	items.push_back (MenuElem (_("Set Session Start/End from Selection"), sigc::mem_fun (*this, &Editor::set_session_extents_from_selection)));
	items.push_back (SeparatorElem ());
	if (full) {
		items.push_back (MenuElem (_("Add Range Markers"), sigc::mem_fun (*this, &Editor::add_location_from_selection)));
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Crop Region to Range"), sigc::mem_fun (*this, &Editor::crop_region_to_selection)));
		items.push_back (MenuElem (_("Duplicate Range"), [this] () { duplicate_range (false); }));
		items.push_back (SeparatorElem ());
		// ReplaceRange puts the result in place of the range, NewSource makes a source from it;
		// the flag says whether processing is included.
		items.push_back (MenuElem (_("Consolidate"), [this] () { bounce_range_selection (ReplaceRange, false); }));
		items.push_back (MenuElem (_("Consolidate (with processing)"), [this] () { bounce_range_selection (ReplaceRange, true); }));
		items.push_back (MenuElem (_("Bounce"), [this] () { bounce_range_selection (NewSource, false); }));
		items.push_back (MenuElem (_("Bounce (with processing)"), [this] () { bounce_range_selection (NewSource, true); }));
	}
	items.push_back (MenuElem (_("Export Range..."), sigc::mem_fun (*this, &Editor::export_selection)));
	// Needs a video timeline with a file loaded and a duration of at least 1. The pointer is
	// tested first, since there may be no video timeline.
	if (_video_timeline && !_video_timeline->video_filename ().empty () && _video_timeline->video_duration () >= 1) {
		items.push_back (MenuElem (_("Export Video Range..."), [] () {
			if (VELMOR_UI::theVelmorUI) {
				VELMOR_UI::theVelmorUI->export_video (true);
			}
		}));
	}
}

Gtk::Menu*
Editor::build_fade_context_menu (AudioRegionView* arv, bool fade_in)
{
	static Gtk::Menu* menu = 0;
	delete menu;
	menu = context_menu ();
	// Without a region view the menu comes back empty rather than null, so
	// popup_xfade_context_menu can call popup on the result without a check.
	if (!arv) {
		return menu;
	}
	MenuList& items = menu->items ();
	std::shared_ptr<VELMOR::AudioRegion> ar = arv->audio_region ();
	// The clicked region's state decides for all of them. If it is active and another selected
	// region is not, the entry reads "Deactivate" and both end up inactive; the others are not
	// toggled one by one.
	const bool active = fade_in ? ar->fade_in_active () : ar->fade_out_active ();
	items.push_back (MenuElem (active ? _("Deactivate") : _("Activate"),
	                           sigc::bind (sigc::mem_fun (*this, &Editor::set_fade_active), arv, fade_in, !active)));
	items.push_back (SeparatorElem ());
	struct Shape {
		char const* label;
		VELMOR::FadeShape shape;
	};
	// The table is built once, so its labels are only marked for translation with N_ and are
	// translated by _() as each menu is filled.
	static const Shape shapes[] = {
		{ N_("Linear (for highly correlated material)"), VELMOR::FadeLinear },
		{ N_("Constant power"), VELMOR::FadeConstantPower },
		{ N_("Symmetric"), VELMOR::FadeSymmetric },
		{ N_("Slow"), VELMOR::FadeSlow },
		{ N_("Fast"), VELMOR::FadeFast },
	};
	for (Shape const& s : shapes) {
		/* each shape with a picture of its curve, whatever the toolkit's
		 * setting for images in menus */
		Gtk::Image* image = manage (new Gtk::Image (fade_shape_image (s.shape, fade_in)));
		items.push_back (ImageMenuElem (_(s.label), *image, sigc::bind (sigc::mem_fun (*this, &Editor::set_fade_shape), arv, fade_in, s.shape)));
		gtk_image_menu_item_set_always_show_image (GTK_IMAGE_MENU_ITEM (items.back ().gobj ()), TRUE);
	}
	return menu;
}

Glib::RefPtr<Gdk::Pixbuf>
Editor::fade_shape_image (VELMOR::FadeShape shape, bool fade_in)
{
	/* drawn once per shape and direction */
	static std::map<std::pair<int, bool>, Glib::RefPtr<Gdk::Pixbuf>> images;
	// The shape and the direction form the key together, because a fade-out is the mirror of the
	// fade-in and needs a picture of its own. The cached pixbuf is shared by all menus that show
	// it, so callers must not draw into it.
	auto i = images.find (std::make_pair ((int) shape, fade_in));
	if (i != images.end ()) {
		return i->second;
	}
	const int w = 22, h = 16;
	Cairo::RefPtr<Cairo::ImageSurface> surf = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, w, h);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (surf);
	cr->set_source_rgba (0, 0, 0, 0);
	cr->paint ();
	cr->set_line_width (1.5);
	cr->set_source_rgba (0.85, 0.85, 0.88, 1);
	for (int x = 0; x <= w - 2; ++x) {
		// x runs from 0 to 20, so t covers exactly 0 to 1; the fade-out reads the same curve from
		// its far end.
		const double t = (double) x / (w - 2);
		const double g = VELMOR::fade_gain (shape, fade_in ? t : 1.0 - t);
		// Cairo's y grows downwards, hence 1 - g. A gain of 1 lands at y = 1 and a gain of 0 at y
		// = 15, which leaves a pixel of margin so the line isn't cut off in the 16 pixel image.
		const double y = 1 + (h - 2) * (1.0 - g);
		if (x == 0) {
			cr->move_to (1 + x, y);
		} else {
			cr->line_to (1 + x, y);
		}
	}
	cr->stroke ();
	surf->flush ();
	/* cairo's premultiplied BGRA into the toolkit's RGBA */
	Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Gdk::COLORSPACE_RGB, true, 8, w, h);
	const unsigned char* src = surf->get_data ();
	guint8* dst = pb->get_pixels ();
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			// Each buffer is walked by its own row stride, as cairo and the pixbuf may pad their
			// rows differently.
			const unsigned char* p = src + y * surf->get_stride () + 4 * x;
			guint8* q = dst + y * pb->get_rowstride () + 4 * x;
			const int a = p[3];
			// Divides the alpha out again: a half-covered pixel with a = 128 and a stored red of
			// 108 gives 108 * 255 / 128 = 215. A fully transparent pixel is set to 0 to avoid
			// dividing by zero, and min() keeps the result within a byte.
			q[0] = a ? (guint8) std::min (255, p[2] * 255 / a) : 0;
			q[1] = a ? (guint8) std::min (255, p[1] * 255 / a) : 0;
			q[2] = a ? (guint8) std::min (255, p[0] * 255 / a) : 0;
			q[3] = (guint8) a;
		}
	}
	images[std::make_pair ((int) shape, fade_in)] = pb;
	return pb;
}

// Tells which fade a position on the region view belongs to: 1 for the fade-in, -1 for the
// fade-out, 0 for neither. x is in pixels from the view's left edge.
int
Editor::fade_zone_at (AudioRegionView const& arv, double x)
{
	std::shared_ptr<VELMOR::AudioRegion> ar = arv.audio_region ();
	// At least one sample per pixel, so the divisions below can't be by zero.
	const double spp = std::max (1.0, arv.get_samples_per_pixel ());
	const double width = arv.width ();
	/* the fade itself, or the handle's width at an edge with a short or
	 * inactive fade */
	const double handle = 10;
	// The length is turned into pixels: at 100 samples per pixel an active fade-in of 4800 samples
	// is 48 wide, while an inactive one still gets the handle's 10.
	const double in_len = std::max (handle, ar->fade_in_active () ? ar->fade_in_length () / spp : 0.0);
	const double out_len = std::max (handle, ar->fade_out_active () ? ar->fade_out_length () / spp : 0.0);
	// A view narrower than 20 pixels has no fade zones at all, so that the body of a small region
	// can still be reached.
	if (width < 2 * handle || x < 0 || x > width) {
		return 0;
	}
	// Each zone is held to half the width, so a long fade can't swallow the other one. In a view
	// 30 wide, a 48 pixel fade-in counts up to x = 15; at the exact middle the fade-in wins
	// because it is tested first.
	if (x <= std::min (in_len, width / 2)) {
		return 1;
	}
	// With a width of 300 and an inactive fade-out the zone begins at 290, so x = 295 gives -1 and
	// x = 150 falls through to 0.
	if (x >= width - std::min (out_len, width / 2)) {
		return -1;
	}
	return 0;
}

void
Editor::popup_xfade_context_menu (int button, guint32 time, AudioRegionView* arv, bool fade_in)
{
	build_fade_context_menu (arv, fade_in)->popup (button, time);
}

/* ---- commands */

void
Editor::play_from_start ()
{
	if (!_session) {
		return;
	}
	// MustRoll starts playback after the locate even if the transport was stopped;
	// play_from_edit_point asks for the same.
	_session->request_locate (_session->current_start_sample (), false, VELMOR::MustRoll);
}

void
Editor::play_from_edit_point ()
{
	if (!_session) {
		return;
	}
	_session->request_locate (_get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, true, false).samples (), false, VELMOR::MustRoll);
}

namespace {

/* the samples the regions cover together: the first, and the one after the last */
std::pair<samplepos_t, samplepos_t>
sample_extent (RegionSelection const& rs)
{
	// The result is one span with the gaps included: regions at 1000 (500 long) and 1200 (1000
	// long) give 1000 and 2200. An empty selection would give the largest position and 0, a
	// reversed range, so callers return before this when there are no regions.
	samplepos_t start = std::numeric_limits<samplepos_t>::max (), end = 0;
	for (RegionView* rv : rs) {
		start = std::min (start, rv->region ()->position_sample ());
		end = std::max (end, rv->region ()->position_sample () + rv->region ()->length_samples ());
	}
	return std::make_pair (start, end);
}

} // namespace

void
Editor::play_selected_region ()
{
	const RegionSelection rs = get_regions_from_selection_and_entered ();
	// The regions come from the selection and the entered row together, so the command can find
	// something to play when nothing is selected.
	if (!_session || rs.empty ()) {
		return;
	}
	const std::pair<samplepos_t, samplepos_t> ext = sample_extent (rs);
	_session->request_bounded_roll (ext.first, ext.second);
}

void
Editor::set_loop_from_region (bool play)
{
	const RegionSelection rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	const std::pair<samplepos_t, samplepos_t> ext = sample_extent (rs);
	const samplepos_t start = ext.first, end = ext.second;
	// The loop range is set before playback is asked for, so that the loop which starts is the new
	// one.
	set_loop_range (timepos_t (start), timepos_t (end), _("set loop range from region"));
	if (play) {
		_session->request_play_loop (true, false);
		_session->request_roll ();
	}
}

void
Editor::set_punch_from_region ()
{
	const RegionSelection rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	const std::pair<samplepos_t, samplepos_t> ext = sample_extent (rs);
	const samplepos_t start = ext.first, end = ext.second;
	set_punch_range (timepos_t (start), timepos_t (end), _("set punch range from region"));
}

void
Editor::set_loop_from_selection (bool play)
{
	timepos_t start, end;
	// start and end are meaningful only when get_selection_extents returns true, so nothing may
	// use them before this test.
	if (!_session || !get_selection_extents (start, end)) {
		return;
	}
	set_loop_range (start, end, _("set loop range from selection"));
	if (play) {
		_session->request_play_loop (true, true);
		_session->request_roll ();
	}
}

void
Editor::set_punch_from_selection ()
{
	timepos_t start, end;
	if (!_session || !get_selection_extents (start, end)) {
		return;
	}
	set_punch_range (start, end, _("set punch range from selection"));
}

void
Editor::set_session_extents_from_selection ()
{
	timepos_t start, end;
	if (!_session || !get_selection_extents (start, end)) {
		return;
	}
	if (Location* loc = _session->locations ()->session_range_location ()) {
		// get_state() hands over a node the caller must dispose of. Both snapshots are deleted
		// when nothing changed and otherwise pass to the MementoCommand, so they must not be
		// deleted in that branch as well.
		XMLNode& before = loc->get_state ();
		// The change is made before the undo step is opened, because only comparing the two states
		// shows whether a step is needed.
		_session->set_session_extents (start, end);
		XMLNode& after = loc->get_state ();
		if (before == after) {
			/* the same range, or one the session refuses: no step */
			delete &before;
			delete &after;
		} else {
			_session->begin_reversible_command (_("set session start/end from selection"));
			_session->add_command (new MementoCommand<Location> (*loc, &before, &after));
			_session->commit_reversible_command ();
		}
	} else {
		// There is no session range to take a snapshot of yet, so the change goes through
		// locations_command, which is given the undo name and the change to make.
		locations_command (_("set session start/end from selection"), [this, start, end] () { _session->set_session_extents (start, end); });
	}
	// Runs on both paths, also when the extents came out the same: choosing them by hand fixes the
	// range.
	_session->set_session_range_is_free (false);
}

void
Editor::add_location_from_selection ()
{
	if (!_session) {
		return;
	}
	// With no time selection the command falls back to the regions.
	if (selection->time.empty ()) {
		add_location_from_region ();
		return;
	}
	/* the range is the one made on a row: with no row clicked since the
	 * session was opened there is none */
	if (!_clicked_axisview) {
		return;
	}
	VELMOR::Locations* locs = _session->locations ();
	std::string name;
	locs->next_available_name (name, _("selection"));
	// The name is asked for before the undo step is opened, so cancelling leaves neither a marker
	// nor an open command behind.
	if (!choose_new_marker_name (name, true)) {
		return;
	}
	_session->begin_reversible_command (_("add marker"));
	// The list's state must be taken on both sides of the add, since undo goes back to the first
	// snapshot and redo to the second.
	XMLNode& before = locs->get_state ();
	locs->add (new Location (*_session, selection->time.start_time (), selection->time.end_time (), name, Location::IsRangeMarker), true);
	XMLNode& after = locs->get_state ();
	_session->add_command (new MementoCommand<VELMOR::Locations> (*locs, &before, &after));
	_session->commit_reversible_command ();
}

void
Editor::set_selection_from_loop ()
{
	if (!_session) {
		return;
	}
	// A session may have no loop range yet; the selection then stays as it is.
	if (Location* loc = _session->locations ()->auto_loop_location ()) {
		set_selection_from_range (*loc);
	}
}

void
Editor::set_selection_from_punch ()
{
	if (!_session) {
		return;
	}
	if (Location* loc = _session->locations ()->auto_punch_location ()) {
		set_selection_from_range (*loc);
	}
}

void
Editor::set_selection_from_range (Location& loc)
{
	// The range and any rows added for it fall inside one selection operation, so they are undone
	// together.
	begin_reversible_selection_op ("set selection from range");
	selection->set (loc.start (), loc.end ());
	/* a range on no row would show nowhere */
	if (selection->tracks.empty ()) {
		select_all_visible_lanes ();
	}
	commit_reversible_selection_op ();
	use_range_tool_for_selection ();
}

void
Editor::use_range_tool_for_selection ()
{
	/* the time selection is worked on with the range tool, unless smart
	 * mode already gives it in the object tool */
	if (!(get_smart_mode () && current_mouse_mode () == Editing::MouseObject)) {
		set_mouse_mode (Editing::MouseRange, false);
	}
}

void
Editor::set_selection_from_region ()
{
	if (selection->regions.empty ()) {
		return;
	}
	// start begins at the largest position so that the first region is sure to lower it; end
	// begins at its default value and is raised.
	timepos_t start = timepos_t::max (Temporal::AudioTime), end;
	TrackViewList rows;
	for (RegionView* rv : selection->regions) {
		start = std::min (start, rv->region ()->position ());
		/* the span runs to the end of the last region, not to its last sample */
		end = std::max (end, rv->region ()->end_position ());
		// Several selected regions may lie on one row, and the row is to be listed once.
		if (!rows.contains (&rv->get_time_axis_view ())) {
			rows.push_back (&rv->get_time_axis_view ());
		}
	}
	selection->set (start, end);
	// The rows are set along with the time, so the range covers just the rows that hold the
	// selected regions.
	selection->set (rows);
	use_range_tool_for_selection ();
}

void
Editor::select_regions_touching (timepos_t const& start, timepos_t const& end, TrackViewList const& rows)
{
	/* a region touches [start, end) when one of its samples lies inside */
	std::vector<RegionView*> found;
	for (TimeAxisView* tv : rows) {
		if (tv->hidden ()) {
			continue;
		}
		for (RegionView* rv : views_of (dynamic_cast<RouteTimeAxisView*> (tv))) {
			// Both comparisons are strict because the ends are exclusive. For the range 200 to
			// 300, a region from 100 to 200 stays out and so does one starting at 300, while one
			// from 100 to 201 is taken.
			if (rv->region ()->position () < end && rv->region ()->end_position () > start) {
				found.push_back (rv);
			}
		}
	}
	begin_reversible_selection_op (_("select all in range"));
	// Replaces the selection even when nothing was found, so a range without regions clears it.
	selection->set (found);
	commit_reversible_selection_op ();
}

namespace {

/* The audio regions a fade command applies to: the clicked one, and every
 * other selected audio region when the clicked one is selected. */
std::vector<std::shared_ptr<VELMOR::AudioRegion>>
fade_targets (Selection const& sel, AudioRegionView* arv)
{
	std::vector<std::shared_ptr<VELMOR::AudioRegion>> v;
	if (!arv) {
		return v;
	}
	// The clicked region comes first whether selected or not; the loop then skips its view so that
	// it isn't listed twice.
	v.push_back (arv->audio_region ());
	if (sel.selected (arv)) {
		for (RegionView* rv : sel.regions) {
			// The selection can also hold views that aren't audio region views, which have no
			// audio region to change; the failed cast drops them.
			AudioRegionView* a = dynamic_cast<AudioRegionView*> (rv);
			if (a && a != arv) {
				v.push_back (a->audio_region ());
			}
		}
	}
	return v;
}

} // namespace

void
Editor::set_fade_active (AudioRegionView* arv, bool fade_in, bool yn)
{
	set_fade_active_of (fade_targets (*selection, arv), fade_in, yn);
}

void
Editor::set_fade_shape (AudioRegionView* arv, bool fade_in, VELMOR::FadeShape shape)
{
	// The targets are worked out when the menu entry is chosen, not when the menu is built, so the
	// selection at that moment counts.
	set_fade_shape_of (fade_targets (*selection, arv), fade_in, shape);
}

/*
 * Shows one region in a track and keeps the picture in step with it. The constructor only stores;
 * init () has to follow, as it sizes and colours the view and starts listening to the region.
 * Edits such as trimming go to the region, and region_changed () brings the result back into the
 * items, with redisplay held off until all parts are updated. Zoom and height come in through
 * set_samples_per_pixel () and set_height (), which pass them on to ghosts, markers and overlays.
 * Overlay positions are pixels from the region's start, since those items lie in the view's own
 * group.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "zelt/event_loop.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_solo_selection.h"
#include "velmor/session/session.h"
#include "velmor/session/session_object.h"

#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/polygon.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"

#include "editing/regions/ghost_region.h"
#include "editing/properties/region_editor.h"
#include "editing/editor/public_editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/rows/time_axis_view.h"
#include "editing/markers/velmor_marker.h"

using namespace Temporal;
using namespace VelmorCanvas;

ZELT::Signal<void (RegionView*)> RegionView::RegionViewGoingAway;

// The optional items start as null and are made when first needed, so code that touches them has
// to test for null.
RegionView::RegionView (Container* parent, TimeAxisView& tv, std::shared_ptr<VELMOR::Region> r, double spp, uint32_t basic_color,
                        bool recording, TimeAxisViewItem::Visibility vis)
	: TimeAxisViewItem (r->name (), *parent, tv, spp, basic_color, r->position (), r->length (), recording, false, vis)
	, _region (r)
	, sync_mark (0)
	, sync_line (0)
	, valid (true)
	, in_destructor (false)
	, _disable_display (0)
	, _pending_redisplay (false)
	, _pixel_width (1.0)
	, _alive (new int (0))
	, _editor_window (0)
{
}

RegionView::~RegionView ()
{
	// Set before anything is torn down: each ghost deleted below calls back into remove_ghost (),
	// which must then leave the list alone.
	in_destructor = true;
	if (selected ()) {
		/* no view says the region is selected any more */
		VELMOR::set_selected_for_solo (*_region, false);
	}
	// Dropped before the items go, so that no further region change is delivered to a
	// half-destroyed view.
	_region_connections.drop_connections ();
	clear_coverage_frame ();
	drop_silent_frames ();
	stop_following_cue_markers ();
	clear_cue_markers ();
	clear_xrun_markers ();
	delete _editor_window;
	_editor_window = 0;
	std::list<GhostRegion*> g;
	// The ghosts move to a local list, so the member is already empty while they are being
	// deleted.
	g.swap (ghosts);
	for (GhostRegion* gr : g) {
		delete gr;
	}
}

void
RegionView::set_selected (bool yn)
{
	VELMOR::set_selected_for_solo (*_region, yn);
	TimeAxisViewItem::set_selected (yn);
}

void
RegionView::init ()
{
	group->set_data ("regionview", this);
	if (frame) {
		frame->set_data ("regionview", this);
	}
	if (name_highlight) {
		name_highlight->set_data ("regionview", this);
	}
	// At least one pixel wide, so that a tiny region can still be seen: 100 samples at 2048 per
	// pixel round to 0 and become 1.
	_pixel_width = std::max (1.0, std::round (_region->length ().samples () / samples_per_pixel));
	reset_width_dependent_items (_pixel_width);
	set_colors ();
	region_renamed ();
	update_visibility ();

	build_xrun_markers ();
	_xrun_markers_visible = false;
	update_xrun_markers ();
	_cue_markers_visible = false;
	update_cue_markers ();

	// A change can be queued in this thread's event loop and run after the view is gone. The token
	// expires with the view, and the handler tests it before it touches the object.
	std::weak_ptr<int> alive (_alive);
	_region->PropertyChanged.connect (_region_connections, ZELT::invalidator (*this),
	                                  [this, alive] (ZELT::PropertyChange const& what) {
		                                  if (!alive.expired ()) {
			                                  region_changed (what);
		                                  }
	                                  },
	                                  ZELT::EventLoop::get_event_loop_for_thread ());
	/* a theme change recolours the body, frame, name bar and what the view draws inside */
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &RegionView::color_handler));
}

void
RegionView::color_handler ()
{
	set_colors ();
}

void
RegionView::parameter_changed (std::string const& key)
{
	TimeAxisViewItem::parameter_changed (key);
	if (key == "show-region-xrun-markers") {
		update_xrun_markers ();
	} else if (key == "show-region-cue-markers") {
		update_cue_markers ();
	}
}

void
RegionView::update_visibility ()
{
	// Only the name bit is switched; the other visibility flags keep the values given at
	// construction.
	if (UIConfiguration::instance ().get_show_region_name ()) {
		visibility = Visibility (visibility | ShowNameText);
	} else {
		visibility = Visibility (visibility & ~ShowNameText);
	}
	manage_name_text ();
}

// Builds the label from the region's state. The three kinds of lock exclude each other here, full
// lock first, then position lock, then video lock. The mute mark goes in front of everything, so a
// muted, video-locked "Kick" with effects in audio time reads as that mark followed by "[Kick]
// (Fx)".
std::string
RegionView::make_name () const
{
	std::string str;
	if (_region->time_domain () == BeatTime) {
		str += "\u266B ";
	}
	if (_region->locked ()) {
		str += "\u2629 ";
		str += _region->name ();
	} else if (_region->position_locked ()) {
		str += "\u21B9 ";
		str += _region->name ();
	} else if (_region->video_locked ()) {
		str += "[" + _region->name () + "]";
	} else {
		str += _region->name ();
	}
	if (_region->muted ()) {
		str = std::string ("\U0001F507 ") + str;
	}
	if (_region->has_region_fx ()) {
		str += " (Fx)";
	}
	return str;
}

void
RegionView::region_changed (ZELT::PropertyChange const& what)
{
	// Several properties can change in one notice, and the parts below may each ask for a
	// redisplay; holding it off makes one of them. A return added before the matching
	// enable_display () would leave the display disabled.
	disable_display ();
	ZELT::PropertyChange bounds;
	bounds.add (VELMOR::Properties::start);
	bounds.add (VELMOR::Properties::length);
	if (what.contains (bounds)) {
		region_resized (what);
		region_sync_changed ();
		update_cue_markers ();
		/* where this region lies decides which overlaid names it covers */
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&trackview)) {
			if (StreamView* sv = rtv->view ()) {
				sv->update_name_limits ();
				/* moved onto the screen or far from it */
				sv->update_realised (this);
			}
		}
	}
	if (what.contains (VELMOR::Properties::muted)) {
		region_muted ();
	}
	if (what.contains (VELMOR::Properties::opaque)) {
		region_opacity ();
	}
	if (what.contains (VELMOR::Properties::name)) {
		region_renamed ();
	}
	// The label starts with a mark for beat time, so it depends on the domain.
	if (what.contains (VELMOR::Properties::time_domain)) {
		region_renamed ();
	}
	if (what.contains (VELMOR::Properties::length)) {
		region_renamed ();
	}
	if (what.contains (VELMOR::Properties::sync_position)) {
		region_sync_changed ();
	}
	if (what.contains (VELMOR::Properties::locked)) {
		region_locked ();
	}
	if (what.contains (VELMOR::Properties::region_fx_changed)) {
		/* the name tells whether the region has effects */
		region_renamed ();
	}
	enable_display (false);
}

// A length change places and sizes the view anew, ghosts included; a change of start alone touches
// just the xrun markers, which depend on the part of the source that is shown.
void
RegionView::region_resized (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::length)) {
		set_position (_region->position (), this);
		set_duration (_region->length (), this);
		_pixel_width = std::max (1.0, std::round (_region->length ().samples () / samples_per_pixel));
		reset_width_dependent_items (_pixel_width);
		for (GhostRegion* g : ghosts) {
			g->set_duration (_pixel_width);
		}
	}
	if (what.contains (VELMOR::Properties::start) || what.contains (VELMOR::Properties::length)) {
		update_xrun_markers ();
	}
}

// Mute shows twice, in the frame's colour and in the label.
void
RegionView::region_muted ()
{
	set_frame_color ();
	region_renamed ();
}

void
RegionView::region_locked ()
{
	region_renamed ();
}

void
RegionView::region_opacity ()
{
	set_frame_color ();
}

// Changes the region and nothing in the view: the label follows when the region reports the
// property.
void
RegionView::lock_toggle ()
{
	_region->set_locked (!_region->locked ());
}

// Static form for a canvas event; arg has to be the RegionView itself. It acts on the release, and
// other events are passed on by returning false.
bool
RegionView::_lock_toggle (VelmorCanvas::Item*, GdkEvent* ev, void* arg)
{
	if (ev->type != GDK_BUTTON_RELEASE) {
		return false;
	}
	static_cast<RegionView*> (arg)->lock_toggle ();
	return true;
}

void
RegionView::move_contents (timecnt_t const& distance)
{
	_region->move_start (distance);
}

// The item's name is updated at once, but the visible text waits while the view is not realised.
// _name_pending remembers the debt, which set_realised () settles.
void
RegionView::region_renamed ()
{
	const std::string str = make_name ();
	set_item_name (str, this);
	if (!_realised) {
		_name_pending = true;
		return;
	}
	_name_pending = false;
	set_name_text (str);
}

void
RegionView::set_realised (bool yn)
{
	if (yn == _realised) {
		return;
	}
	_realised = yn;
	if (yn) {
		/* (a view made far from the screen made no name band) */
		make_name_items ();
	}
	// Has to come after _realised is set and the name items are made: otherwise region_renamed ()
	// would put the text off again, or find no item for it.
	if (yn && _name_pending) {
		region_renamed ();
	}
}

// A name band made later than init () needs the same tag that init () gives to one that already
// exists.
void
RegionView::name_items_made ()
{
	if (name_highlight) {
		name_highlight->set_data ("regionview", this);
	}
}

// The space left for lines that must not cross the name band. Below the threshold height nothing
// is taken off, even when the view has a band.
double
RegionView::height_above_name () const
{
	return (has_name_highlight () && _height >= NAME_HIGHLIGHT_THRESH) ? _height - NAME_HIGHLIGHT_SIZE : _height;
}

void
RegionView::region_sync_changed ()
{
	int dir;
	const timecnt_t off = _region->sync_offset (dir);
	/* a region whose sync point is its start has nothing to mark */
	if (!_region->sync_marked () || dir == 0) {
		if (sync_mark) {
			sync_mark->hide ();
			sync_line->hide ();
		}
		return;
	}
	// Mark and line are made together, so testing the mark alone answers for both, here and
	// elsewhere.
	if (!sync_mark) {
		sync_mark = new Polygon (group);
		sync_mark->set_name (ZELT::string_compose ("sync mark for %1", get_item_name ()));
		sync_line = new Line (group);
		sync_line->set_name (ZELT::string_compose ("sync mark for %1", get_item_name ()));
		set_sync_mark_color ();
	}
	/* a sync point before the region's start, or past its end, lies
	 * outside the view: no mark where it would mean something else */
	const samplecnt_t off_samples = off.samples ();
	// The end itself is still marked: with a length of 1000 samples an offset of 1000 shows and
	// 1001 hides.
	if (off_samples == 0 || dir < 0 || (dir > 0 && off_samples > _region->length_samples ())) {
		sync_mark->hide ();
		sync_line->hide ();
		return;
	}
	// An offset of 4096 samples at 2048 per pixel gives x = 2: a triangle from -2 to 6 along the
	// top with its tip at (2, 8). The first corner is repeated to close the outline.
	const double x = std::round (off_samples / samples_per_pixel);
	Points pts;
	pts.push_back (Duple (x - 4, 1));
	pts.push_back (Duple (x + 4, 1));
	pts.push_back (Duple (x, 8));
	pts.push_back (Duple (x - 4, 1));
	sync_mark->set (pts);
	sync_mark->show ();
	sync_line->set (Duple (x, 0), Duple (x, height_above_name ()));
	sync_line->show ();
}

void
RegionView::set_sync_mark_color ()
{
	// set_colors () also runs from init (), before any mark has been made.
	if (!sync_mark) {
		return;
	}
	const uint32_t c = UIConfiguration::instance ().color ("sync mark");
	sync_mark->set_fill_color (c);
	sync_mark->set_outline_color (c);
	sync_line->set_outline_color (c);
}

void
RegionView::set_colors ()
{
	TimeAxisViewItem::set_colors ();
	set_sync_mark_color ();
}

void
RegionView::enable_display (bool view_only)
{
	/* only the call that ends the outermost disable redisplays */
	if (_disable_display == 0) {
		return;
	}
	// With two disables open, the first call takes the count from 2 to 1 and draws nothing; the
	// second reaches 0 and redisplays.
	--_disable_display;
	if (_disable_display == 0) {
		redisplay (view_only);
	}
}

void
RegionView::set_height (double h)
{
	// The base class goes first, because height_above_name () further down works from the height
	// it has taken over.
	TimeAxisViewItem::set_height (h);
	if (sync_line) {
		int dir;
		const double x = std::round (_region->sync_offset (dir).samples () / samples_per_pixel);
		sync_line->set (Duple (x, 0), Duple (x, height_above_name ()));
	}
	for (Rectangle* r : _coverage_frame) {
		r->set_y1 (h + 1);
	}
	for (Rectangle* r : _silent_frames) {
		r->set_y1 (h + 1);
	}
	for (auto& m : _cue_markers) {
		m.first->set_line_height (cue_line_height ());
	}
}

void
RegionView::clear_coverage_frame ()
{
	for (Rectangle* r : _coverage_frame) {
		delete r;
	}
	_coverage_frame.clear ();
}

// Shades the stretches where this region is not audible under the layers above it, for stacked
// display only. It walks from one region boundary in the playlist to the next, opening a rectangle
// when the region becomes inaudible and closing it when it is heard again. The old rectangles are
// deleted first, so a region without a playlist ends up with none.
void
RegionView::update_coverage_frame (StreamView::LayerDisplay d)
{
	clear_coverage_frame ();
	if (d != StreamView::Stacked) {
		return;
	}
	std::shared_ptr<VELMOR::Playlist> pl (_region->playlist ());
	if (!pl) {
		return;
	}
	const timepos_t start = _region->position ();
	timepos_t const end = _region->end_position ().is_zero () ? _region->end_position () : _region->end_position ().decrement ();
	const uint32_t color = UIConfiguration::instance ().color_mod ("covered region", "covered region base");
	auto pixels = [this, &start] (timepos_t const& t) { return std::round (start.distance (t).samples () / samples_per_pixel); };

	timepos_t t (start);
	bool me = false;
	Rectangle* cr = 0;
	while (t < end) {
		// With the region from 0 to 1000 and boundaries at 300 and 600 around a cover, the tests
		// fall at 1, 301 and 601: audible, covered, audible. One rectangle results, from the pixel
		// of 301 to that of 601.
		t = t.increment ();
		/* is this region audible one unit after the boundary? */
		const bool new_me = pl->region_is_audible_at (_region, t);
		// When one cover follows directly on another the state does not change, so neither branch
		// runs and the open rectangle simply grows on.
		if (cr && new_me != me) {
			cr->set_x1 (pixels (t));
			cr = 0;
		}
		if (!cr && !new_me) {
			cr = new Rectangle (group);
			_coverage_frame.push_back (cr);
			cr->set_name ("coverage frame");
			cr->set_x0 (pixels (t));
			cr->set_y0 (1);
			cr->set_y1 (_height + 1);
			cr->set_outline (false);
			cr->set_ignore_events (true);
			cr->set_fill_color (color);
		}
		t = pl->find_next_region_boundary (t, 1);
		// The maximum time means that no boundary follows; a rectangle still open is then closed
		// at the region's end, after the loop.
		if (t == timepos_t::max (t.time_domain ())) {
			break;
		}
		me = new_me;
	}
	if (cr) {
		cr->set_x1 (pixels (end));
	}
	/* the name stays readable over the covered stretches */
	if (name_highlight) {
		name_highlight->raise_to_top ();
	}
	if (name_text) {
		name_text->raise_to_top ();
	}
}

// Picks a unit that keeps the number readable. At a rate of 48000, 4320000 samples are 90 seconds
// and give 1.5 minutes, while 24000 give 500 msecs. A rate of 0 is treated as 1, so the division
// holds.
std::pair<float, std::string>
RegionView::silence_length_text (samplecnt_t len, samplecnt_t rate)
{
	const float secs = (float) len / (float) std::max<samplecnt_t> (1, rate);
	if (secs >= 60) {
		return std::make_pair (secs * (1.0f / 60.0f), std::string (_("minutes")));
	}
	if (secs < 1) {
		return std::make_pair (secs * 1000.0f, std::string (_("msecs")));
	}
	return std::make_pair (secs, std::string (_("secs")));
}

void
RegionView::set_silent_frames (std::vector<std::pair<samplepos_t, samplepos_t>> const& silences, double /*threshold*/)
{
	drop_silent_frames ();
	if (silences.empty ()) {
		return;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t color = ui.color_mod ("silence", "silence");
	/* the engine gives silences on the timeline: they are drawn from the
	 * region's position */
	const samplepos_t pos = _region->position_sample ();
	samplecnt_t shortest = std::numeric_limits<samplecnt_t>::max ();
	for (auto const& s : silences) {
		Rectangle* cr = new Rectangle (group);
		cr->set_ignore_events (true);
		cr->set_name ("silent segment");
		_silent_frames.push_back (cr);
		// For a region at 48000 and 2048 samples per pixel, a silence from 52096 to 56192 is drawn
		// from x = 2 to x = 4.
		cr->set_x0 (std::round ((s.first - pos) / samples_per_pixel));
		cr->set_y0 (1);
		cr->set_x1 (std::round ((s.second - pos) / samples_per_pixel));
		cr->set_y1 (_height - 2);
		cr->set_outline (false);
		cr->set_fill_color (color);
		shortest = std::min (shortest, s.second - s.first);
	}

	// The audible stretches are what lies between the silences, before the first and after the
	// last, so the list has to be in time order. For a region from 0 of 1000 samples with silences
	// 100 to 200 and 500 to 600, they are 100, 300 and 399 long, and 100 is reported. A silence at
	// the very start gives a gap of 0, which does not count.
	samplecnt_t shortest_audible = std::numeric_limits<samplecnt_t>::max ();
	samplepos_t prev = pos;
	for (auto const& s : silences) {
		const samplecnt_t gap = s.first - prev;
		if (gap > 0 && gap < shortest_audible) {
			shortest_audible = gap;
		}
		prev = s.second;
	}
	const samplecnt_t tail = pos + _region->length_samples () - 1 - prev;
	if (tail > 0 && tail < shortest_audible) {
		shortest_audible = tail;
	}

	_silence_text = new Text (group);
	_silence_text->set_ignore_events (true);
	_silence_text->set_font_description (VELMOR_UI_UTILS::get_font_for_style (X_("SilenceText")));
	_silence_text->set_color (ui.color ("silence text"));
	_silence_text->set_position (Duple (std::round ((silences.front ().first - pos) / samples_per_pixel) + 10, 20));

	const samplecnt_t rate = _region->session ().sample_rate ();
	auto told = [rate] (samplecnt_t n) {
		const std::pair<float, std::string> v = silence_length_text (n, rate);
		std::ostringstream os;
		os << v.first;
		return std::make_pair (os.str (), v.second);
	};
	const size_t n = silences.size ();
	const std::pair<std::string, std::string> sh = told (shortest);
	std::string text = ZELT::string_compose (dngettext (GTK_VELMOR_TEXT_DOMAIN, "%1 silent segment", "%1 silent segments", n), n)
	                   + ", " + ZELT::string_compose (_("shortest = %1 %2"), sh.first, sh.second);
	// Still at its starting value when no audible stretch was found, and the second line is then
	// left out.
	if (shortest_audible != std::numeric_limits<samplecnt_t>::max ()) {
		const std::pair<std::string, std::string> au = told (shortest_audible);
		text += ZELT::string_compose (_("\n  (shortest audible segment = %1 %2)"), au.first, au.second);
	}
	// Set before the final placing, because the text's height depends on its content: in a view 40
	// high, a text 30 high goes to y = 8 instead of 20.
	_silence_text->set (text);
	/* in a low band the text stays inside the region rather than running
	 * over the row below */
	const double y = std::max (1.0, std::min (20.0, _height - _silence_text->text_height () - 2));
	_silence_text->set_position (Duple (_silence_text->position ().x, y));
}

// Keeps the items, hidden; drop_silent_frames () is what deletes them.
void
RegionView::hide_silent_frames ()
{
	for (Rectangle* r : _silent_frames) {
		r->hide ();
	}
	if (_silence_text) {
		_silence_text->hide ();
	}
}

void
RegionView::drop_silent_frames ()
{
	for (Rectangle* r : _silent_frames) {
		delete r;
	}
	_silent_frames.clear ();
	delete _silence_text;
	// Cleared because hide_silent_frames () tests this pointer and the next drop deletes it again;
	// deleting null does nothing.
	_silence_text = 0;
}

void
RegionView::set_samples_per_pixel (double spp)
{
	/* the item places itself and lays out what depends on its width */
	_pixel_width = std::max (1.0, std::round (_region->length ().samples () / spp));
	// The width above is worked out from the argument, as the member may still hold the old zoom
	// until this call. The ghosts and the sync mark come afterwards and rely on the new scale.
	TimeAxisViewItem::set_samples_per_pixel (spp);
	for (GhostRegion* g : ghosts) {
		g->set_samples_per_pixel (spp);
		g->set_duration (_pixel_width);
	}
	if (_xrun_markers_visible) {
		move_xrun_markers ();
	}
	reposition_cue_markers ();
	region_sync_changed ();
}

void
RegionView::tempo_map_changed ()
{
	// A region held in audio time stays at the same samples whatever the tempo. One with a
	// position or length in beats lands on other samples, so it is placed and sized again.
	if (_region && (_region->position ().time_domain () == Temporal::BeatTime || _region->length ().time_domain () == Temporal::BeatTime)) {
		set_position (_region->position (), 0);
		set_duration (_region->length (), 0);
	}
}

bool
RegionView::set_position (timepos_t const& pos, void* src, double* ignored)
{
	double delta;
	const bool ret = TimeAxisViewItem::set_position (pos, src, &delta);
	if (!ret) {
		return false;
	}
	// Despite its name this returns the shift in pixels to a caller that wants it; it is not
	// written when the base class refuses the position.
	if (ignored) {
		*ignored = delta;
	}
	// Ghosts lie in the groups of other lanes, so they do not move along with this view's group.
	if (delta) {
		for (GhostRegion* g : ghosts) {
			g->group->move (Duple (delta, 0));
		}
	}
	return ret;
}

// Moves the picture only; the region keeps its position. Locked and position-locked regions stay
// put.
void
RegionView::move (double x_delta, double y_delta)
{
	if (_region->locked () || _region->position_locked () || (x_delta == 0 && y_delta == 0)) {
		return;
	}
	const double x = group->position ().x;
	// Stops at the left edge: from x = 30 a delta of -50 becomes -30. The ghosts below use the
	// same shortened delta but no vertical one, as they stay in their lanes.
	if (x + x_delta < 0) {
		x_delta = -x;
	}
	group->move (Duple (x_delta, y_delta));
	for (GhostRegion* g : ghosts) {
		g->group->move (Duple (x_delta, 0));
	}
}

bool
RegionView::trim_front (timepos_t const& new_bound, bool no_overlap)
{
	if (_region->locked () || _region->position () == new_bound) {
		return false;
	}
	// Kept for two uses: finding the neighbour that met the old start, and telling at the end
	// whether the trim had any effect.
	const timepos_t pre_trim_first = _region->position ();
	_region->trim_front (new_bound);
	if (no_overlap) {
		if (std::shared_ptr<VELMOR::Playlist> pl = _region->playlist ()) {
			std::shared_ptr<VELMOR::Region> neighbour = pl->find_next_region (pre_trim_first, VELMOR::End, 0);
			// The neighbour follows if it touched the old start or is now overlapped. With the
			// boundary at 1000 and the front trimmed back to 800, the earlier region is asked to
			// end at 799.
			if (neighbour && neighbour != _region && (neighbour->end_position () == pre_trim_first || neighbour->end () > _region->position ())) {
				neighbour->trim_end (_region->position ().decrement ());
			}
		}
	}
	// The view updates itself here, since the region's own notices can be held back until
	// thaw_after_trim () resumes them.
	ZELT::PropertyChange what;
	what.add (VELMOR::Properties::length);
	region_changed (what);
	return pre_trim_first != _region->position ();
}

bool
RegionView::trim_end (timepos_t const& new_bound, bool no_overlap)
{
	if (_region->locked ()) {
		return false;
	}
	const timepos_t pre_trim_last = _region->end ();
	_region->trim_end (new_bound);
	if (no_overlap) {
		if (std::shared_ptr<VELMOR::Playlist> pl = _region->playlist ()) {
			std::shared_ptr<VELMOR::Region> neighbour = pl->find_next_region (pre_trim_last, VELMOR::Start, 1);
			// The mirror of the front case, where end () is the last unit inside: a region ending
			// at 999 touches a neighbour at 1000. Trimmed to 1199, it sends that neighbour's front
			// to 1200.
			if (neighbour && neighbour != _region && (neighbour->position ().decrement () == pre_trim_last || neighbour->position () < _region->end ())) {
				neighbour->trim_front (_region->end_position ());
			}
		}
	}
	ZELT::PropertyChange what;
	what.add (VELMOR::Properties::length);
	region_changed (what);
	return pre_trim_last != _region->end ();
}

void
RegionView::thaw_after_trim ()
{
	if (_region->locked ()) {
		return;
	}
	_region->resume_property_changes ();
}

void
RegionView::remove_ghost_in (TimeAxisView& tv)
{
	if (in_destructor) {
		return;
	}
	for (GhostRegion* g : ghosts) {
		if (&g->trackview == &tv) {
			delete g;
			// The ghost's destructor has just taken it out of this list through remove_ghost (),
			// so the loop's iterator is no longer valid and the walk has to end here.
			return;
		}
	}
}

void
RegionView::remove_ghost (GhostRegion* g)
{
	if (in_destructor) {
		return;
	}
	ghosts.remove (g);
}

void
RegionView::lower_to_bottom ()
{
	_region->lower_to_bottom ();
}

void
RegionView::raise_to_top ()
{
	_region->raise_to_top ();
}

void
RegionView::show_region_editor ()
{
	// Made on first use and kept for later calls; the destructor deletes it.
	if (!_editor_window) {
		_editor_window = new RegionEditorWindow (&_region->session (), *this);
	}
	_editor_window->present_all ();
}

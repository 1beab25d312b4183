/*
 * Paints the waveform of a PeakSource on a canvas from images kept in a cache that the views
 * share. A draw asks image_for for the columns it needs; that looks at the image last shown, then
 * at the request in flight, then in the cache. A miss queues a Request for the worker thread or,
 * with threading off, draws in place. The worker fills in the pixels and hands the image back
 * through a GLib idle callback, so the cache belongs to the GUI thread alone. Until then an older
 * image may be painted, scaled.
 */
#include "waveview/wave_view.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <list>
#include <unordered_map>
#include <mutex>
#include <thread>
#include <vector>

#include <glib.h>

#include "canvas/canvas.h"
#include "canvas/utils.h"

using namespace VelmorCanvas;

namespace VelmorWaveView {

/* Everything that decides how an image looks. */
struct WaveViewProperties {
	int channel = 0;
	double height = 64;
	double samples_per_pixel = 256;
	bool show_zero_line = true;
	// Moves the waveform along the item without changing its pixels, so same_image leaves it out.
	double start_shift = 0;
	WaveView::Shape shape = WaveView::Normal;
	bool logscaled = false;
	double amplitude_above_axis = 1.0;
	uint32_t fill = 0x8ab4e4ff;
	uint32_t outline = 0x1e3a5aff;
	uint32_t clip = 0xff0000ff;
	uint32_t zero = 0x000000a0;

	/* filled in for each drawing */
	double gradient_depth = 0;
	bool show_clipping = true;
	double clip_level_db = -0.0933967; /* 0.989 linear */
	double scale_amplitude = 1.0;
	// Copied from the source by image_for; draw_image uses it to avoid reading peaks past the end.
	int64_t length = 0;

	// Any property that draw_image reads must be compared here, or the cache would return an image
	// drawn with the old value.
	bool same_image (WaveViewProperties const& o) const
	{
		return channel == o.channel && height == o.height && samples_per_pixel == o.samples_per_pixel
		       && show_zero_line == o.show_zero_line && shape == o.shape && logscaled == o.logscaled
		       && amplitude_above_axis == o.amplitude_above_axis && fill == o.fill && outline == o.outline
		       && clip == o.clip && zero == o.zero && gradient_depth == o.gradient_depth
		       && show_clipping == o.show_clipping && clip_level_db == o.clip_level_db
		       && scale_amplitude == o.scale_amplitude && length == o.length;
	}

	/* Whether an image drawn with `o` can stand in, scaled, for one drawn
	 * with these: the same peaks lie along it, only the zoom, height or look
	 * differ. */
	bool can_stand_in_for (WaveViewProperties const& o) const
	{
		// render_stand_in scales by samples_per_pixel and height, so an image with zero or
		// negative values there is refused.
		return channel == o.channel && length == o.length && samples_per_pixel > 0 && height > 0;
	}
};

/* A drawn image of the columns [start, end) of one view's waveform. */
class WaveViewImage
{
public:
	WaveViewImage (PeakSource const* s, WaveViewProperties const& p, int64_t st, int64_t en)
		: source (s), props (p), start (st), end (en) {}

	// The asked columns must lie wholly inside: an image of [0, 1280) covers [100, 900) but not
	// [1200, 1300).
	bool covers (PeakSource const* s, WaveViewProperties const& p, int64_t st, int64_t en) const
	{
		return s == source && st >= start && en <= end && props.same_image (p);
	}
	// 0 until the image is drawn. The cache adds this on entry and subtracts it on removal, so an
	// image must be drawn before it is added and keep its size afterwards.
	size_t bytes () const { return image ? (size_t) image->get_stride () * (size_t) image->get_height () : 0; }

	// A plain pointer used as a key for comparing; the Request holds the reference that keeps the
	// source alive while the worker draws.
	PeakSource const* source;
	WaveViewProperties props;
	int64_t start;
	int64_t end;
	Cairo::RefPtr<Cairo::ImageSurface> image;
	/* cleared when the view that asked no longer waits for it: the worker
	 * passes it by */
	std::atomic<bool> wanted { true };
	/* its place in the cache, while it is there */
	bool cached = false;
	// Valid only while cached is true, since removal from the cache invalidates the iterator.
	std::list<std::shared_ptr<WaveViewImage>>::iterator where;
};

namespace {

/* ---------------------------------------------------------------- globals */

double g_global_gradient_depth = 0.6;
bool g_global_logscaled = false;
WaveView::Shape g_global_shape = WaveView::Normal;
bool g_global_show_clipping = true;
double g_global_clip_level_db = -0.0933967;
bool g_threaded = true;

/* sets a global look and tells every view when it changed */
template <typename T>
void
set_global (T& global, T value)
{
	// Setting the value already in force emits nothing, which spares every view a redraw.
	if (value != global) {
		global = value;
		WaveView::VisualPropertiesChanged ();
	}
}

/* ---------------------------------------------------------------- cache */

/* Used by the GUI thread only. */
class Cache
{
public:
	static Cache& instance ()
	{
		static Cache c;
		return c;
	}

	/* Looked up by source, so that a screen full of regions costs one short
	 * search each; the list is kept in the order of use (least recent first),
	 * so that eviction takes from its front. */
	std::shared_ptr<WaveViewImage> find (PeakSource const* s, WaveViewProperties const& p, int64_t st, int64_t en)
	{
		auto range = _by_source.equal_range (s);
		for (auto i = range.first; i != range.second; ++i) {
			std::shared_ptr<WaveViewImage> const& img = *i->second;
			if (img->covers (s, p, st, en)) {
				// Splicing moves the list node without copying it, so the iterators in _by_source
				// and in the image, and the reference img, stay valid.
				_images.splice (_images.end (), _images, i->second);
				return img;
			}
		}
		return std::shared_ptr<WaveViewImage> ();
	}

	/* The image was used again: the last to go. */
	void touch (std::shared_ptr<WaveViewImage> const& img)
	{
		if (img->cached) {
			_images.splice (_images.end (), _images, img->where);
		}
	}

	void add (std::shared_ptr<WaveViewImage> img)
	{
		// An image already in the list must not be entered twice, or its bytes would be counted
		// twice.
		if (img->cached) {
			touch (img);
			return;
		}
		_images.push_back (img);
		img->cached = true;
		img->where = std::prev (_images.end ());
		_by_source.insert (std::make_pair (img->source, std::prev (_images.end ())));
		_bytes += img->bytes ();
		// The new image is passed as the one to keep, so it stays even when it is larger than the
		// whole limit.
		evict (img);
	}

	void clear ()
	{
		// A view may still reach a removed image through a reference held elsewhere; the cleared
		// flag makes image_for pass it over.
		for (auto const& i : _images) {
			i->cached = false;
		}
		_images.clear ();
		_by_source.clear ();
		_bytes = 0;
	}

	void clear (PeakSource const* s)
	{
		auto range = _by_source.equal_range (s);
		for (auto i = range.first; i != range.second; ++i) {
			_bytes -= (*i->second)->bytes ();
			(*i->second)->cached = false;
			// This invalidates the iterator stored in the map entry, but the loop only steps
			// through map entries, and those go together afterwards.
			_images.erase (i->second);
		}
		_by_source.erase (s);
	}

	void set_max (uint64_t b)
	{
		_max = b;
		// No image is spared here, so lowering the limit takes effect at once.
		evict (std::shared_ptr<WaveViewImage> ());
	}

	uint64_t max () const { return _max; }
	uint64_t bytes () const { return _bytes; }
	size_t entries () const { return _images.size (); }

private:
	typedef std::list<std::shared_ptr<WaveViewImage>> Images;

	Cache () : _max (100 * 1048576ull), _bytes (0) {}

	/* least recently used first, never the one just added */
	void evict (std::shared_ptr<WaveViewImage> keep)
	{
		auto i = _images.begin ();
		while (_bytes > _max && i != _images.end ()) {
			if (*i == keep) {
				++i;
				continue;
			}
			// The map entry has to be found and erased before the list node, because the search
			// compares against the iterator i, which the erase below invalidates.
			auto range = _by_source.equal_range ((*i)->source);
			for (auto j = range.first; j != range.second; ++j) {
				if (j->second == i) {
					_by_source.erase (j);
					break;
				}
			}
			_bytes -= (*i)->bytes ();
			(*i)->cached = false;
			i = _images.erase (i);
		}
	}

	Images _images;
	// Several images of one source, at different zooms or column ranges, share a key; the values
	// point into _images.
	std::unordered_multimap<PeakSource const*, Images::iterator> _by_source;
	uint64_t _max;
	uint64_t _bytes;
};

/* ---------------------------------------------------------------- drawing */

double
clip_coefficient (double db)
{
	// Decibels to a linear factor: 0 gives 1.0, -20 gives 0.1.
	return std::pow (10.0, db / 20.0);
}

// May run in the worker thread, so it takes every setting from the image's own copy of the
// properties and never from the view or the globals. Columns for which no peaks were read stay
// transparent.
void
draw_image (PeakSource const& src, WaveViewImage& img)
{
	WaveViewProperties const& p = img.props;
	// A surface of at least 1 by 1 is made even for an empty range; a height of 64.5 gives 65
	// rows.
	const int w = (int) std::max<int64_t> (1, img.end - img.start);
	const int h = std::max (1, (int) std::ceil (p.height));
	img.image = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, w, h);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img.image);

	std::vector<PeakData> peaks (w, PeakData { 0.f, 0.f });
	const double spp = std::max (1e-6, p.samples_per_pixel);
	// First sample of the image: column 10 at 256 samples per pixel starts at sample 2560.
	const int64_t offset = (int64_t) std::floor (img.start * spp);
	int64_t want = w;
	/* do not ask beyond the region */
	const int64_t last_col = (int64_t) std::ceil (p.length / spp);
	// With a length of 1000 at 256 samples per pixel the waveform ends at column 4, so an image of
	// columns [2, 10) asks for 2 peaks, not 8. An image starting past the end asks for none.
	want = std::max<int64_t> (0, std::min<int64_t> (want, last_col - img.start));
	int64_t got = 0;
	if (want > 0 && p.channel >= 0 && (uint32_t) p.channel < src.n_channels ()) {
		got = src.read_peaks (peaks.data (), want, offset, (int64_t) std::ceil (want * spp), (uint32_t) p.channel, spp);
		// The source may deliver fewer peaks than asked; the clamp also keeps a negative or too
		// large result from indexing outside peaks.
		got = std::max<int64_t> (0, std::min<int64_t> (got, want));
	}

	const double scale = p.scale_amplitude * p.amplitude_above_axis;
	const double clip_at = clip_coefficient (p.clip_level_db);
	const double half = h / 2.0;

	// Maps a value to a deflection from -1 to 1. The logarithmic curve works on magnitudes, so the
	// sign is put back afterwards.
	auto deflect = [&] (double v) {
		if (p.logscaled) {
			const double d = WaveView::log_deflection (std::fabs (v));
			return v < 0 ? -d : d;
		}
		return std::max (-1.0, std::min (1.0, v));
	};

	struct Column {
		double top;
		double bottom;
		bool clipped;
	};
	std::vector<Column> cols (got);
	for (int64_t x = 0; x < got; ++x) {
		// The source's scale counts towards clipping but amplitude_above_axis does not: a peak of
		// 0.6 with a scale of 2 gives 1.2 and is marked at the default level.
		const double raw_max = peaks[x].max * p.scale_amplitude;
		const double raw_min = peaks[x].min * p.scale_amplitude;
		const double mx = peaks[x].max * scale;
		const double mn = peaks[x].min * scale;
		Column c;
		/* clipping is about the signal, not about how tall it is drawn */
		c.clipped = p.show_clipping && std::max (std::fabs (raw_max), std::fabs (raw_min)) >= clip_at;
		if (p.shape == WaveView::Rectified) {
			// The larger magnitude of the two ends rises from the bottom edge: 0.5 in a height of
			// 64 gives top 32 and bottom 64.
			const double d = std::fabs (deflect (std::max (std::fabs (mx), std::fabs (mn))));
			c.top = h - std::min (1.0, d) * h;
			c.bottom = h;
		} else {
			// Rows count downwards: in a height of 64, a maximum of 0.5 gives top 16 and a minimum
			// of -0.25 gives bottom 40. Taking max and min again keeps top above bottom when a
			// negative scale swaps the ends.
			c.top = half * (1.0 - deflect (std::max (mx, mn)));
			c.bottom = half * (1.0 - deflect (std::min (mx, mn)));
		}
		cols[x] = c;
	}

	/* fill */
	for (int64_t x = 0; x < got; ++x) {
		// The 0.001 absorbs rounding errors, so 15.9999 counts as row 16. Silence, with top and
		// bottom both 32, still gets one row because b is at least t + 1.
		const double t = std::floor (cols[x].top + 0.001);
		const double b = std::max (t + 1, std::ceil (cols[x].bottom - 0.001));
		if (!cols[x].clipped) {
			cr->rectangle (x, t, 1, b - t);
		}
	}
	if (p.gradient_depth > 0) {
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, h);
		double r, gr, bl, a;
		color_to_rgba (p.fill, r, gr, bl, a);
		// The depth is the share of brightness lost at the dark end: 0.6 leaves 0.4 of each
		// colour, with alpha unchanged.
		const double dr = r * (1.0 - p.gradient_depth), dg = gr * (1.0 - p.gradient_depth), db = bl * (1.0 - p.gradient_depth);
		if (p.shape == WaveView::Rectified) {
			g->add_color_stop_rgba (0, dr, dg, db, a);
			g->add_color_stop_rgba (1, r, gr, bl, a);
		} else {
			g->add_color_stop_rgba (0, dr, dg, db, a);
			g->add_color_stop_rgba (0.5, r, gr, bl, a);
			g->add_color_stop_rgba (1, dr, dg, db, a);
		}
		cr->set_source (g);
	} else {
		set_source_rgba (cr, p.fill);
	}
	// All columns form one path, filled once, and the gradient runs over the image's height, so a
	// quiet column shows just the part of it near the axis.
	cr->fill ();

	/* outline: the peak ends */
	for (int64_t x = 0; x < got; ++x) {
		if (cols[x].clipped) {
			continue;
		}
		const double t = std::floor (cols[x].top + 0.001);
		const double b = std::max (t + 1, std::ceil (cols[x].bottom - 0.001));
		cr->rectangle (x, t, 1, 1);
		// A rectified column stands on the baseline and gets no lower mark; a column one row high
		// already has its mark from the line above.
		if (p.shape != WaveView::Rectified && b - 1 > t) {
			cr->rectangle (x, b - 1, 1, 1);
		}
	}
	set_source_rgba (cr, p.outline);
	cr->fill ();

	/* clip marks: the whole column in the clip colour */
	bool any_clip = false;
	for (int64_t x = 0; x < got; ++x) {
		if (cols[x].clipped) {
			const double t = std::floor (cols[x].top + 0.001);
			const double b = std::max (t + 1, std::ceil (cols[x].bottom - 0.001));
			cr->rectangle (x, t, 1, b - t);
			any_clip = true;
		}
	}
	if (any_clip) {
		set_source_rgba (cr, p.clip);
		cr->fill ();
	}

	/* zero line */
	if (p.show_zero_line) {
		// The last row is h - 1, so the line of a rectified wave stays inside the image; otherwise
		// a height of 64 puts it at row 32.
		const double y = (p.shape == WaveView::Rectified) ? h - 1 : std::floor (half);
		cr->rectangle (0, y, std::max<int64_t> (got, 0), 1);
		set_source_rgba (cr, p.zero);
		cr->fill ();
	}
	img.image->flush ();
}

/* ---------------------------------------------------------------- worker */

struct Request {
	std::shared_ptr<WaveViewImage> image;
	std::shared_ptr<PeakSource> source;
	// Expires when the view is destroyed; view may be used only after locking this, and only in
	// the GUI thread, where the destructor runs too.
	std::weak_ptr<int> alive;
	WaveView* view;
};

// One thread, started by the first request, draws the images in the order they were queued.
class Worker
{
public:
	static Worker& instance ()
	{
		static Worker w;
		return w;
	}

	void queue (std::shared_ptr<Request> r)
	{
		{
			std::lock_guard<std::mutex> lm (_lock);
			if (!_thread.joinable ()) {
				_thread = std::thread (&Worker::run, this);
			}
			_queue.push_back (r);
		}
		_cond.notify_one ();
	}

	~Worker ()
	{
		{
			std::lock_guard<std::mutex> lm (_lock);
			// Set under the lock so that run cannot miss the change between testing its condition
			// and going to sleep.
			_quit = true;
		}
		_cond.notify_one ();
		if (_thread.joinable ()) {
			// Waits for an image being drawn to finish; requests still queued are given up, as run
			// tests _quit before it takes the next.
			_thread.join ();
		}
	}

private:
	Worker () : _quit (false) {}

	void run ()
	{
		for (;;) {
			std::shared_ptr<Request> r;
			{
				std::unique_lock<std::mutex> lm (_lock);
				_cond.wait (lm, [this] { return _quit || !_queue.empty (); });
				if (_quit) {
					return;
				}
				r = _queue.front ();
				// The request leaves the queue before drawing starts, so the lock is free while
				// drawing and the GUI thread can go on queueing.
				_queue.pop_front ();
			}
			// Tested only before drawing. An image given up while it is being drawn is still
			// delivered, and enters the cache if its view lives.
			if (r->alive.expired () || !r->image->wanted.load ()) {
				continue;
			}
			draw_image (*r->source, *r->image);
			/* hand over to the GUI thread */
			auto* held = new std::shared_ptr<Request> (r);
			// The callback runs from GLib's default main loop, so images arrive only while that
			// loop runs. GLib calls drop when the idle source goes, which frees the heap-held
			// reference.
			g_idle_add_full (G_PRIORITY_DEFAULT_IDLE, &Worker::deliver, held, &Worker::drop);
		}
	}

	static gboolean deliver (gpointer p)
	{
		std::shared_ptr<Request> r = *static_cast<std::shared_ptr<Request>*> (p);
		if (std::shared_ptr<int> alive = r->alive.lock ()) {
			r->view->image_arrived (r->image);
		}
		// Removes the idle source: each delivery happens once.
		return FALSE;
	}

	static void drop (gpointer p)
	{
		delete static_cast<std::shared_ptr<Request>*> (p);
	}

	std::mutex _lock;
	std::condition_variable _cond;
	std::deque<std::shared_ptr<Request>> _queue;
	std::thread _thread;
	bool _quit;
};

} // namespace

sigc::signal<void> WaveView::VisualPropertiesChanged;

/* ---------------------------------------------------------------- WaveView */

WaveView::WaveView (Canvas* c, std::shared_ptr<PeakSource> s)
	: Item (c), _source (s), _props (new WaveViewProperties), _image_ready (false), _showed_stand_in (false), _alive (std::make_shared<int> (0))
	, _shape_set (false), _log_set (false)
{
	init ();
}

WaveView::WaveView (Item* parent, std::shared_ptr<PeakSource> s)
	: Item (parent), _source (s), _props (new WaveViewProperties), _image_ready (false), _showed_stand_in (false), _alive (std::make_shared<int> (0))
	, _shape_set (false), _log_set (false)
{
	init ();
}

void
WaveView::init ()
{
	_props->shape = g_global_shape;
	_props->logscaled = g_global_logscaled;
	_global_connection = VisualPropertiesChanged.connect (sigc::mem_fun (*this, &WaveView::global_changed));
	set_bounding_box_dirty ();
}

WaveView::~WaveView ()
{
	_global_connection.disconnect ();
	/* requests in flight see the view gone */
	_alive.reset ();
}

double
WaveView::log_deflection (double v)
{
	/* 0 dBFS at the top, -60 dBFS and below at the axis */
	v = std::fabs (v);
	// Zero has no logarithm, so it is answered here. Above that, half the height stands for -30
	// dBFS: (-30 + 60) / 60 = 0.5.
	if (v <= 0) {
		return 0;
	}
	const double db = 20.0 * std::log10 (v);
	return std::max (0.0, std::min (1.0, (db + 60.0) / 60.0));
}

double
WaveView::wave_width () const
{
	if (!_source || _props->samples_per_pixel <= 0) {
		return 0;
	}
	// A partly filled last column counts as whole: 1000 samples at 256 per pixel make 4 columns.
	return std::ceil (_source->length_samples () / _props->samples_per_pixel);
}

void
WaveView::compute_bounding_box () const
{
	const double w = wave_width ();
	if (w <= 0 || _props->height <= 0) {
		_bounding_box = Rect ();
	} else {
		_bounding_box = Rect (_props->start_shift, 0, _props->start_shift + w, _props->height);
	}
	_bounding_box_dirty = false;
}

void
WaveView::drop_pending () const
{
	if (_pending) {
		// The worker holds its own reference to the image, so letting go here is not enough; the
		// flag tells it to skip the drawing.
		_pending->wanted = false;
		_pending.reset ();
	}
}

void
WaveView::props_changed (bool geometry)
{
	drop_pending ();
	_image_ready = false;
	if (geometry) {
		begin_change ();
		set_bounding_box_dirty ();
		end_change ();
	} else {
		redraw ();
	}
}

// Setting an equal value returns early, which also keeps a request in flight from being dropped
// and queued again.
#define SETTER(name, member, type, geometry) \
	void WaveView::name (type v) \
	{ \
		if (_props->member == v) { \
			return; \
		} \
		_props->member = v; \
		props_changed (geometry); \
	}

SETTER (set_channel, channel, int, false)
SETTER (set_height, height, double, true)
SETTER (set_samples_per_pixel, samples_per_pixel, double, true)
SETTER (set_show_zero_line, show_zero_line, bool, false)
SETTER (set_start_shift, start_shift, double, true)
SETTER (set_amplitude_above_axis, amplitude_above_axis, double, false)
SETTER (set_fill_color, fill, uint32_t, false)
SETTER (set_outline_color, outline, uint32_t, false)
SETTER (set_clip_color, clip, uint32_t, false)
SETTER (set_zero_color, zero, uint32_t, false)

#undef SETTER

uint32_t
WaveView::fill_color () const
{
	return _props->fill;
}

uint32_t
WaveView::outline_color () const
{
	return _props->outline;
}

uint32_t
WaveView::clip_color () const
{
	return _props->clip;
}

uint32_t
WaveView::zero_color () const
{
	return _props->zero;
}

void
WaveView::set_shape (Shape s)
{
	_shape_set = true;
	if (_props->shape == s) {
		return;
	}
	_props->shape = s;
	props_changed (false);
}

void
WaveView::set_logscaled (bool yn)
{
	_log_set = true;
	if (_props->logscaled == yn) {
		return;
	}
	_props->logscaled = yn;
	props_changed (false);
}

int WaveView::channel () const { return _props->channel; }
double WaveView::height () const { return _props->height; }
double WaveView::samples_per_pixel () const { return _props->samples_per_pixel; }
bool WaveView::show_zero_line () const { return _props->show_zero_line; }
WaveView::Shape WaveView::shape () const { return _props->shape; }
bool WaveView::logscaled () const { return _props->logscaled; }
double WaveView::amplitude_above_axis () const { return _props->amplitude_above_axis; }

void
WaveView::gain_changed ()
{
	// The new gain is read from the source at the next draw; cached images made with the old one
	// fail same_image.
	props_changed (false);
}

void
WaveView::region_resized ()
{
	/* the region's start may have moved: what was drawn is stale */
	if (_source) {
		// The properties hold the region's length but not its start, so without this an image from
		// before a move of equal length would still match.
		Cache::instance ().clear (_source.get ());
	}
	/* nor can it stand in: its columns hold other samples now */
	_stand_in.reset ();
	props_changed (true);
}

void
WaveView::global_changed ()
{
	/* a global change applies to every view */
	_props->shape = g_global_shape;
	// A shape or scale set on one view therefore lasts until the next VisualPropertiesChanged.
	_props->logscaled = g_global_logscaled;
	props_changed (false);
}

void
WaveView::image_arrived (std::shared_ptr<WaveViewImage> img)
{
	// Cached even when this view has since asked for something else, so a return to that zoom or
	// place can find it.
	Cache::instance ().add (img);
	if (_pending == img) {
		_pending.reset ();
		_stand_in.reset ();
		_image_ready = true;
		redraw ();
	}
}

// Returns a drawn image covering the damaged part, or null when nothing is to be drawn or the
// image is still on its way. self gets the waveform's rectangle in the window and draw the part of
// it inside area.
std::shared_ptr<WaveViewImage>
WaveView::image_for (Rect const& area, Rect& self, Rect& draw) const
{
	if (!_source) {
		return std::shared_ptr<WaveViewImage> ();
	}
	const double w = wave_width ();
	if (w <= 0 || _props->height <= 0) {
		return std::shared_ptr<WaveViewImage> ();
	}
	self = item_to_window (Rect (_props->start_shift, 0, _props->start_shift + w, _props->height), false);
	// Whole-pixel corners keep each image column on one screen column when the image is painted.
	self.x0 = std::round (self.x0);
	self.y0 = std::round (self.y0);
	self.x1 = self.x0 + w;
	self.y1 = self.y0 + _props->height;
	draw = self.intersection (area);
	if (draw.empty ()) {
		return std::shared_ptr<WaveViewImage> ();
	}
	const int64_t ncols = (int64_t) w;
	// Columns count from the waveform's left edge and are rounded outwards: with self.x0 at 50, a
	// span from 100.5 to 200.2 becomes [50, 151).
	const int64_t c0 = std::max<int64_t> (0, (int64_t) std::floor (draw.x0 - self.x0));
	const int64_t c1 = std::min<int64_t> (ncols, (int64_t) std::ceil (draw.x1 - self.x0));
	if (c1 <= c0) {
		return std::shared_ptr<WaveViewImage> ();
	}

	// The image gets this copy, so setters called while the worker draws do not reach it.
	WaveViewProperties p = *_props;
	p.gradient_depth = g_global_gradient_depth;
	p.show_clipping = g_global_show_clipping;
	p.clip_level_db = g_global_clip_level_db;
	p.scale_amplitude = _source->scale_amplitude ();
	p.length = _source->length_samples ();

	Cache& cache = Cache::instance ();
	/* most draws show what the last one showed (and the preparation for a
	 * draw asks just before the draw itself): no search for that */
	std::shared_ptr<WaveViewImage> img = _shown.lock ();
	if (img && img->cached && img->covers (_source.get (), p, c0, c1)) {
		cache.touch (img);
		_image_ready = true;
		return img;
	}
	if (g_threaded && _pending && _pending->covers (_source.get (), p, c0, c1)) {
		/* asked for and still being drawn: no search of the cache (every
		 * view of a zoomed screen asks again for each draw, and a source's
		 * images are many) */
		_image_ready = false;
		return std::shared_ptr<WaveViewImage> ();
	}
	img = cache.find (_source.get (), p, c0, c1);
	if (img) {
		_shown = img;
		_stand_in.reset ();
		_image_ready = true;
		return img;
	}
	/* draw somewhat more than asked, so that scrolling finds it */
	const int64_t visible = _canvas ? (int64_t) std::max (256.0, _canvas->visible_area ().width ()) : 1024;
	// Half a visible width is added on each side: for [2000, 3000) with 1000 visible, [1500, 3500)
	// is drawn if the waveform is that long.
	int64_t s = std::max<int64_t> (0, c0 - visible / 2);
	int64_t e = std::min<int64_t> (ncols, c1 + visible / 2);
	const int64_t max_w = 8192;
	// The margin gives way first: [1000, 9000) with 8000 visible would be [0, 13000) and becomes
	// [808, 9000), exactly 8192 columns.
	if (e - s > max_w) {
		s = std::max<int64_t> (0, std::min (c0, c1 - max_w));
		e = std::min<int64_t> (ncols, s + max_w);
		if (c1 > e) {
			/* the damaged area itself is wider than one image */
			e = c1;
			s = std::max<int64_t> (0, e - max_w);
		}
	}
	if (g_threaded) {
		if (!_pending || !_pending->covers (_source.get (), p, c0, c1)) {
			keep_stand_in (p);
			drop_pending ();
			auto r = std::make_shared<Request> ();
			_pending = std::make_shared<WaveViewImage> (_source.get (), p, s, e);
			r->image = _pending;
			r->source = _source;
			r->alive = _alive;
			r->view = const_cast<WaveView*> (this);
			Worker::instance ().queue (r);
		}
		_image_ready = false;
		return std::shared_ptr<WaveViewImage> ();
	}
	img = std::make_shared<WaveViewImage> (_source.get (), p, s, e);
	draw_image (*_source, *img);
	cache.add (img);
	// A weak reference: the cache decides how long the image lives.
	_shown = img;
	_stand_in.reset ();
	_image_ready = true;
	return img;
}

void
WaveView::keep_stand_in (WaveViewProperties const& p) const
{
	/* what was shown last, else what stood in for it while a zoom step
	 * before this one was being drawn */
	std::shared_ptr<WaveViewImage> last = _shown.lock ();
	if (last && last->image && last->source == _source.get () && last->props.can_stand_in_for (p)) {
		_stand_in = last;
	} else if (_stand_in && !(_stand_in->source == _source.get () && _stand_in->props.can_stand_in_for (p))) {
		_stand_in.reset ();
	}
}

bool
WaveView::render_stand_in (Rect const& self, Rect const& draw, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (!_stand_in || !_stand_in->image || draw.empty ()) {
		return false;
	}
	WaveViewProperties const& was = _stand_in->props;
	/* column x of the old image holds the samples of column x * kx now */
	const double kx = was.samples_per_pixel / _props->samples_per_pixel;
	const double ky = _props->height / (double) _stand_in->image->get_height ();
	if (!(kx > 0) || !(ky > 0) || !std::isfinite (kx) || !std::isfinite (ky)) {
		return false;
	}
	cr->save ();
	// Clipped before the translation and scaling below, because draw is in window coordinates.
	cr->rectangle (draw.x0, draw.y0, draw.width (), draw.height ());
	cr->clip ();
	cr->translate (self.x0, self.y0);
	// Going from 256 to 128 samples per pixel gives kx = 2, and an image starting at column 10
	// then begins 20 pixels from the waveform's left edge.
	cr->scale (kx, ky);
	cr->set_source (_stand_in->image, _stand_in->start, 0);
	/* a quick picture for the moment: the nearest pixel when widened, the
	 * two nearest blended when narrowed */
	Cairo::RefPtr<Cairo::SurfacePattern> pattern = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic (cr->get_source ());
	if (pattern) {
		pattern->set_filter (kx < 1 ? Cairo::FILTER_BILINEAR : Cairo::FILTER_FAST);
	}
	cr->paint ();
	cr->restore ();
	return true;
}

void
WaveView::prepare_for_render (Rect const& area) const
{
	if (g_threaded) {
		Rect self, draw;
		// The result is ignored; the point is to queue a missing image early. Without threading
		// this would draw at once, so it is left to render.
		image_for (area, self, draw);
	}
	Item::prepare_for_render (area);
}

void
WaveView::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	render_children (area, cr);
	Rect self, draw;
	std::shared_ptr<WaveViewImage> img = image_for (area, self, draw);
	if (!img) {
		/* until the image for the new zoom comes, the old one scaled */
		_showed_stand_in = render_stand_in (self, draw, cr);
		return;
	}
	_showed_stand_in = false;
	cr->save ();
	cr->rectangle (draw.x0, draw.y0, draw.width (), draw.height ());
	cr->clip ();
	// The image begins at column start of the waveform, not at its left edge, hence the offset.
	cr->set_source (img->image, self.x0 + img->start, self.y0);
	cr->paint ();
	cr->restore ();
}

/* ---------------------------------------------------------------- statics */

void
WaveView::set_global_gradient_depth (double d)
{
	// Clamped before the comparison, so going from 1.0 to 1.5 changes nothing and emits nothing.
	set_global (g_global_gradient_depth, std::max (0.0, std::min (1.0, d)));
}

double
WaveView::global_gradient_depth ()
{
	return g_global_gradient_depth;
}

void
WaveView::set_global_logscaled (bool yn)
{
	set_global (g_global_logscaled, yn);
}

bool
WaveView::global_logscaled ()
{
	return g_global_logscaled;
}

void
WaveView::set_global_shape (Shape s)
{
	set_global (g_global_shape, s);
}

WaveView::Shape
WaveView::global_shape ()
{
	return g_global_shape;
}

void
WaveView::set_global_show_waveform_clipping (bool yn)
{
	set_global (g_global_show_clipping, yn);
}

bool
WaveView::global_show_waveform_clipping ()
{
	return g_global_show_clipping;
}

void
WaveView::set_clip_level (double db)
{
	set_global (g_global_clip_level_db, db);
}

double
WaveView::clip_level ()
{
	return g_global_clip_level_db;
}

void
WaveView::set_image_cache_size (uint64_t bytes)
{
	Cache::instance ().set_max (bytes);
}

uint64_t
WaveView::image_cache_size ()
{
	return Cache::instance ().max ();
}

uint64_t
WaveView::image_cache_bytes ()
{
	return Cache::instance ().bytes ();
}

size_t
WaveView::image_cache_entries ()
{
	return Cache::instance ().entries ();
}

void
WaveView::clear_cache ()
{
	Cache::instance ().clear ();
	// Makes the views redraw and ask for their images anew.
	VisualPropertiesChanged ();
}

void
WaveView::set_threaded_rendering (bool yn)
{
	// Takes effect at the next draw; requests already queued are still drawn and delivered.
	g_threaded = yn;
}

bool
WaveView::threaded_rendering ()
{
	return g_threaded;
}

} // namespace VelmorWaveView

/* The waveform of one channel of an audio region, as a canvas item. */
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <cairomm/surface.h>
#include <sigc++/sigc++.h>

#include "canvas/item.h"
#include "waveview/peak_source.h"

namespace VelmorWaveView {

struct WaveViewProperties;
class WaveViewImage;

/* Draws peaks from a PeakSource: min to max per pixel column, linear or
 * logarithmic, as a waveform around the zero line or rectified upwards from
 * the bottom, with clip marks where a peak reaches the clip level and an
 * optional gradient. Drawn images are kept in a cache shared by all views,
 * bounded in bytes; in threaded mode the images are drawn by a worker thread
 * and the view shows them when they are ready, meanwhile the image it showed
 * before (at another zoom, height or look) scaled to its new size. */
class WaveView : public VelmorCanvas::Item
{
public:
	enum Shape {
		Normal = 0,
		Rectified = 1
	};

	WaveView (VelmorCanvas::Canvas*, std::shared_ptr<PeakSource>);
	WaveView (VelmorCanvas::Item* parent, std::shared_ptr<PeakSource>);
	~WaveView () override;

	void render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;
	/* Starts drawing the image for the visible part (threaded mode). */
	void prepare_for_render (VelmorCanvas::Rect const& area) const override;
	bool prepares_for_render () const override { return true; }

	std::shared_ptr<PeakSource> source () const { return _source; }

	void set_channel (int);
	int channel () const;
	void set_height (double);
	double height () const;
	void set_samples_per_pixel (double);
	double samples_per_pixel () const;
	void set_show_zero_line (bool);
	bool show_zero_line () const;
	/* Pixels by which the waveform is shifted right inside the item. */
	void set_start_shift (double);
	void set_shape (Shape);
	Shape shape () const;
	void set_logscaled (bool);
	bool logscaled () const;
	/* Extra scaling of the drawn amplitude (1.0: full scale fills the view). */
	void set_amplitude_above_axis (double);
	double amplitude_above_axis () const;

	void set_fill_color (uint32_t);
	void set_outline_color (uint32_t);
	void set_clip_color (uint32_t);
	void set_zero_color (uint32_t);
	uint32_t fill_color () const;
	uint32_t outline_color () const;
	uint32_t clip_color () const;
	uint32_t zero_color () const;

	/* The region's gain changed: draw again with the new scaling. */
	void gain_changed ();
	/* The region's start or length changed. */
	void region_resized ();

	/* Width in pixels of the whole waveform. */
	double wave_width () const;
	/* Whether the image for what was last drawn is ready (threaded mode). */
	bool image_ready () const { return _image_ready; }
	/* Whether the last draw, while its image was not ready, showed the
	 * image of an earlier zoom, height or look scaled to the view. */
	bool showed_stand_in () const { return _showed_stand_in; }

	/* Settings for every view. */
	static void set_global_gradient_depth (double);
	static double global_gradient_depth ();
	static void set_global_logscaled (bool);
	static bool global_logscaled ();
	static void set_global_shape (Shape);
	static Shape global_shape ();
	static void set_global_show_waveform_clipping (bool);
	static bool global_show_waveform_clipping ();
	/* The clip level in dBFS: peaks at or above it get clip marks. */
	static void set_clip_level (double dB);
	static double clip_level ();
	/* Bound of the image cache in bytes. */
	static void set_image_cache_size (uint64_t bytes);
	static uint64_t image_cache_size ();
	/* Bytes held in the cache now. */
	static uint64_t image_cache_bytes ();
	static size_t image_cache_entries ();
	static void clear_cache ();
	/* Draw images in a worker thread (default) or in render() itself. */
	static void set_threaded_rendering (bool);
	static bool threaded_rendering ();

	/* Emitted (in the GUI thread) when a global setting changed. */
	static sigc::signal<void> VisualPropertiesChanged;

	/* The deflection (0..1) of a sample value on the logarithmic scale. */
	static double log_deflection (double value);

	/* Called in the GUI thread when a worker finished an image. */
	void image_arrived (std::shared_ptr<WaveViewImage>);

private:
	friend class WaveViewImage;
	void init ();
	void props_changed (bool geometry);
	/* Finds or makes the image for `area`; null while it is being drawn. */
	std::shared_ptr<WaveViewImage> image_for (VelmorCanvas::Rect const& area, VelmorCanvas::Rect& self, VelmorCanvas::Rect& draw) const;
	void global_changed ();
	/* The image being drawn is no longer waited for. */
	void drop_pending () const;
	/* Keeps what was last shown to stand in while `p`'s image is drawn. */
	void keep_stand_in (WaveViewProperties const& p) const;
	/* Draws the stand-in scaled to the view; false when there is none. */
	bool render_stand_in (VelmorCanvas::Rect const& self, VelmorCanvas::Rect const& draw, Cairo::RefPtr<Cairo::Context>) const;

	std::shared_ptr<PeakSource> _source;
	std::unique_ptr<WaveViewProperties> _props;
	mutable bool _image_ready;
	mutable std::shared_ptr<WaveViewImage> _pending;
	/* the image last drawn, while the cache keeps it */
	mutable std::weak_ptr<WaveViewImage> _shown;
	/* the image shown, scaled, while the one for a new zoom, height or look
	 * is being drawn (held here, as the cache may let it go meanwhile) */
	mutable std::shared_ptr<WaveViewImage> _stand_in;
	mutable bool _showed_stand_in;
	std::shared_ptr<int> _alive;
	sigc::connection _global_connection;
	bool _shape_set;
	bool _log_set;
};

} // namespace VelmorWaveView

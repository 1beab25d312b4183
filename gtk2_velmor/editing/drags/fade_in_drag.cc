/*
 * Maps the pointer to the end of the fade-in, measured from the region's start. FadeDrag runs the
 * gesture and calls the hooks here for the length, the setters and the display.
 */
#include "velmor/media/audioregion.h"

#include "text/i18n.h"
#include "editing/drags/fade_in_drag.h"

using namespace Temporal;

FadeInDrag::FadeInDrag (Editor& e, VelmorCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v, TimeDomain td)
	: FadeDrag (e, i, p, v, td)
{
}

// For a region at P 1000 with L 10000 and FO 2000, p 1040 gives the minimum of 64, p 5000 gives
// 4000, and p 9500, inside the fade-out, gives 7999.
samplecnt_t
FadeInDrag::length_for (samplepos_t p, samplepos_t P, samplecnt_t L, samplecnt_t FI, samplecnt_t FO)
{
	if (p < P + 64) {
		return 64;
	}
	if (p > P + L - FO) {
		return L - FO - 1;
	}
	return p - P;
}

samplecnt_t
FadeInDrag::length_at (VELMOR::AudioRegion const& r, samplepos_t p) const
{
	return length_for (p, r.position_sample (), r.length_samples (), r.fade_in_length (), r.fade_out_length ());
}

void
FadeInDrag::set_fade_length (VELMOR::AudioRegion& r, samplecnt_t n) const
{
	r.set_fade_in_length (n);
}

void
FadeInDrag::set_fade_active (VELMOR::AudioRegion& r) const
{
	r.set_fade_in_active (true);
}

void
FadeInDrag::show_fade (VELMOR::AudioRegion const& r, samplecnt_t n)
{
	show_verbose_cursor_duration (r.position (), r.position () + timecnt_t (n));
	show_view_preview (r.position () + timecnt_t (n));
}

char const*
FadeInDrag::undo_name () const
{
	return _("change fade in length");
}

void
FadeInDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	// The base comes first: it records the grab time that setup_pointer_offset () reads.
	Drag::start_grab (e, c);
	std::shared_ptr<VELMOR::AudioRegion> ar = primary_audio ();
	if (!ar) {
		return;
	}
	setup_snap_delta (ar->position ());
	show_fade (*ar, ar->fade_in_length ());
}

void
FadeInDrag::setup_pointer_offset ()
{
	std::shared_ptr<VELMOR::AudioRegion> ar = primary_audio ();
	if (!ar) {
		return;
	}
	// A handle at 5000 pressed at 5030 gives an offset of 30.
	_pointer_offset = (ar->position () + timecnt_t (ar->fade_in_length ())).distance (_unsnapped_grab_time);
}

/*
 * Maps the pointer to the start of the fade-out, measured back from the region's last sample.
 * FadeDrag drives the gesture through the hooks here.
 */
#include "velmor/media/audioregion.h"

#include "text/i18n.h"
#include "editing/drags/fade_out_drag.h"

using namespace Temporal;

FadeOutDrag::FadeOutDrag (Editor& e, VelmorCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v, TimeDomain td)
	: FadeDrag (e, i, p, v, td)
{
}

// For a region at P 1000 with L 10000 and FI 2000, p 10950 gives the minimum of 64, p 8000 gives
// 2999, and p 2500, inside the fade-in, gives 7999.
samplecnt_t
FadeOutDrag::length_for (samplepos_t p, samplepos_t P, samplecnt_t L, samplecnt_t FI, samplecnt_t FO)
{
	if (p > P + L - 65) {
		return 64;
	}
	if (p > P + FI) {
		return P + L - p - 1;
	}
	return L - FI - 1;
}

samplecnt_t
FadeOutDrag::length_at (VELMOR::AudioRegion const& r, samplepos_t p) const
{
	return length_for (p, r.position_sample (), r.length_samples (), r.fade_in_length (), r.fade_out_length ());
}

void
FadeOutDrag::set_fade_length (VELMOR::AudioRegion& r, samplecnt_t n) const
{
	r.set_fade_out_length (n);
}

void
FadeOutDrag::set_fade_active (VELMOR::AudioRegion& r) const
{
	r.set_fade_out_active (true);
}

void
FadeOutDrag::show_fade (VELMOR::AudioRegion const& r, samplecnt_t n)
{
	/* the fade-out ends on the region's last sample */
	const samplepos_t last = r.position_sample () + r.length_samples () - 1;
	// With the last sample at 10999 and n 2999 the shown start is 8000, the same sample that
	// length_for () turned into 2999.
	show_verbose_cursor_duration (timepos_t (last - n), timepos_t (last));
	show_view_preview (timepos_t (last - n));
}

char const*
FadeOutDrag::undo_name () const
{
	return _("change fade out length");
}

void
FadeOutDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	std::shared_ptr<VELMOR::AudioRegion> ar = primary_audio ();
	if (!ar) {
		return;
	}
	// The snap delta is taken from the region's last sample, the end that stays put, as the
	// fade-in takes it from the region's start.
	setup_snap_delta (timepos_t (ar->position_sample () + ar->length_samples () - 1));
	show_fade (*ar, ar->fade_out_length ());
}

void
FadeOutDrag::setup_pointer_offset ()
{
	std::shared_ptr<VELMOR::AudioRegion> ar = primary_audio ();
	if (!ar) {
		return;
	}
	_pointer_offset = timepos_t (ar->position_sample () + ar->length_samples () - ar->fade_out_length ()).distance (_unsnapped_grab_time);
}

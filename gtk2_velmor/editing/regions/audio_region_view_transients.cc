/* The transient lines of an audio region view: a thin line at each onset
 * the user placed or an analysis found, removed through the view. */

#include <cmath>

#include "zelt/memento_command.h"

#include "velmor/control/automation_list.h"
#include "velmor/edit/region_transients_command.h"

#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/line.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_fx_line.h"
#include "editing/context/paste_context.h"
#include "editing/editor/public_editor.h"
#include "editing/context/selection.h"
#include "editing/rows/time_axis_view.h"

using namespace VelmorCanvas;

// Matches the number of lines to the number of transients, then gives out positions in list order.
// A line is reused for whichever transient falls at its place, so it does not stay tied to one
// onset across calls.
void
AudioRegionView::transients_changed ()
{
	const std::vector<VELMOR::samplepos_t> t = audio_region ()->get_transients ();
	while (feature_lines.size () < t.size ()) {
		Line* l = new Line (group);
		l->set_name (std::string ("transient group for ") + _region->name ());
		l->set_outline_color (UIConfiguration::instance ().color ("zero line"));
		// A provisional shape: place_transient_lines () below sets the real ends once the position
		// is known.
		l->set (Duple (-1, 2), Duple (1, std::max (3.0, content_height () - 1)));
		/* found by the editor's hit test, like the fade handles */
		l->set_ignore_events (true);
		l->set_data ("regionview", this);
		feature_lines.push_back (FeatureLine { 0, l, 0.0f });
		FeatureLine& f = feature_lines.back ();
		// The line keeps the address of this entry's x, so entries must not move in memory. A
		// std::list guarantees that while others are added or removed; a vector could reallocate
		// and leave the pointer dangling.
		l->set_data ("position", &f.x);
		l->raise_to_top ();
		l->show ();
	}
	while (feature_lines.size () > t.size ()) {
		delete feature_lines.back ().line;
		feature_lines.pop_back ();
	}
	/* the region keeps them as places in its source */
	const VELMOR::samplepos_t pos = _region->position_sample ();
	// From source place to timeline: with the region at 48000 and its start at 1000, a transient
	// at 5000 goes to 48000 + 5000 - 1000 = 52000.
	const VELMOR::samplepos_t start = _region->start_sample ();
	auto i = feature_lines.begin ();
	for (VELMOR::samplepos_t s : t) {
		i->position = pos + s - start;
		++i;
	}
	place_transient_lines ();
}

// Derives each x from the stored timeline position, which it leaves alone, so it can run again
// after a change of zoom or height. At 512 samples per pixel, an onset 5120 samples into the
// region gets x 10.
void
AudioRegionView::place_transient_lines ()
{
	if (feature_lines.empty ()) {
		return;
	}
	const VELMOR::samplepos_t first = _region->position_sample ();
	const VELMOR::samplepos_t last = first + _region->length_samples () - 1;
	const double spp = std::max (1.0, (double) samples_per_pixel);
	// The top is at 2, so a floor of 3 keeps the line from collapsing or turning over in a very
	// low view.
	const double bottom = std::max (3.0, content_height () - 1);
	for (FeatureLine& f : feature_lines) {
		f.x = (float) std::round ((f.position - first) / spp);
		f.line->set (Duple (f.x, 2), Duple (f.x, bottom));
		f.line->set_visible (f.position >= first && f.position < last);
	}
}

// Returns the first match in list order, with a distance of exactly `slop` still counting.
Line*
AudioRegionView::transient_line_at (double x, double slop) const
{
	for (FeatureLine const& f : feature_lines) {
		if (f.line->visible () && std::fabs (x - f.x) <= slop) {
			return f.line;
		}
	}
	return nullptr;
}

// Passes the stored sample position rather than x, which is rounded to whole pixels. The line
// itself stays in the list until transients_changed () runs.
bool
AudioRegionView::remove_transient (VelmorCanvas::Item const* line)
{
	for (FeatureLine const& f : feature_lines) {
		if (f.line == line) {
			return _region->remove_transient (f.position);
		}
	}
	return false;
}

bool
AudioRegionView::update_transient (VelmorCanvas::Item const* line, float new_x)
{
	for (FeatureLine& f : feature_lines) {
		if (f.line != line) {
			continue;
		}
		const VELMOR::samplepos_t from = f.position;
		const VELMOR::samplepos_t to = _region->position_sample () + (VELMOR::samplepos_t) std::trunc (new_x * (double) samples_per_pixel);
		// Nothing to record, so no undo step is made; the line is only put back at its computed x.
		if (from == to) {
			place_transient_lines ();
			return true;
		}
		std::shared_ptr<VELMOR::Region> region = _region;
		// Taken before the update, as undo needs the state from before the move.
		const VELMOR::Region::TransientState before = region->transient_state ();
		if (!region->update_transient (from, to)) {
			place_transient_lines ();
			return false;
		}
		VELMOR::Session& s = region->session ();
		s.begin_reversible_command (_("move transient"));
		s.add_command (new VELMOR::RegionTransientsCommand (_("move transient"), region, before, region->transient_state ()));
		s.commit_reversible_command ();
		return true;
	}
	return false;
}

bool
AudioRegionView::paste (Temporal::timepos_t const& pos, Selection const& selection, PasteContext& ctx)
{
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	/* into the line shown: the envelope, or a region effect's parameter */
	std::shared_ptr<RegionFxLine> line = get_fx_line ();
	std::shared_ptr<VELMOR::AutomationList> env = line ? line->the_list () : std::shared_ptr<VELMOR::AutomationList> ();
	if (!ar || !env || selection.lines.size () != 1) {
		return false;
	}
	std::shared_ptr<VELMOR::AutomationList> src = selection.lines.front ();
	Temporal::timecnt_t duration (src->time_domain ());
	{
		// The read lock covers only this look at the last event and is released before the paste
		// below uses the list.
		std::shared_lock<std::shared_mutex> lm (src->lock ());
		if (!src->events ().empty ()) {
			duration = Temporal::timepos_t (src->time_domain ()).distance (src->events ().back ()->when);
		}
	}
	// A line in audio time passes on the full repeat count; in another time domain any count above
	// zero becomes 1, so 3 gives 1.
	const unsigned n = env->time_domain () == Temporal::AudioTime ? ctx.count : (ctx.count > 0 ? 1 : 0);
	const Temporal::timepos_t p = pos + trackview.editor ().get_paste_offset (pos, n, duration);
	if (p < ar->position ()) {
		return false;
	}
	/* the envelope counts from the region's start */
	const Temporal::timepos_t within (ar->position ().distance (p));
	// Must be captured before the paste changes the list. A failed paste deletes it here;
	// otherwise it goes to the command.
	XMLNode& before = env->get_state ();
	if (!env->paste (*src, within)) {
		delete &before;
		return false;
	}
	// Cut before the second get_state (), so that redo restores the shortened list too.
	env->truncate_end (Temporal::timepos_t (ar->length_samples ()));
	ar->session ().add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*env, &before, &env->get_state ()));
	return true;
}

// Repaints all the lines, so the one entered before needs no remembering.
void
AudioRegionView::set_entered_transient (VelmorCanvas::Line const* entered)
{
	const uint32_t plain = UIConfiguration::instance ().color ("zero line");
	for (FeatureLine const& f : feature_lines) {
		f.line->set_outline_color (f.line == entered ? 0xFF0000FF : plain);
	}
}

/*
 * Makes a time-scaled copy of a MIDI region's events in a new source and lays a region over it.
 * The run checks its input, creates the source and an empty model, copies the events that start
 * inside the region while both models are locked, and saves. Only then does it create the region,
 * which starts at zero because the copied times are measured from the old region's start.
 */
#include "velmor/edit/midi_stretch.h"

#include "zelt/transmitter.h"

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"

using namespace VELMOR;
using Temporal::Beats;
using Temporal::timecnt_t;
using Temporal::timepos_t;

// The request is held by reference and must outlive this filter.
MidiStretch::MidiStretch (Session& s, TimeFXRequest const& req)
        : Filter (s)
        , _request (req)
{
}

int
MidiStretch::run (std::shared_ptr<Region> r, ZELT::Progress*)
{
	results.clear ();
	std::shared_ptr<MidiRegion> region = std::dynamic_pointer_cast<MidiRegion> (r);
	const Temporal::ratio_t ratio = _request.time_fraction;
	// A zero or negative ratio would collapse or reverse the times, so it is refused before a
	// source is made.
	if (!region || ratio.numerator () <= 0 || ratio.denominator () <= 0) {
		return -1;
	}
	std::shared_ptr<MidiModel> old_model = region->model ();
	if (!old_model) {
		return -1;
	}
	std::shared_ptr<MidiSource> src = _session.create_midi_source_for_session (region->name () + "-stretch");
	if (!src) {
		return -1;
	}
	std::shared_ptr<MidiModel> model (new MidiModel ());
	src->set_model (model);

	/* the region's stretch of its source, in source beats */
	const Beats from = region->start ().beats ();
	const Beats to = from + region->length ().beats ();
	// With from at beat 4 and a ratio of 3/2, an event at beat 6 lands on beat 3.
	auto scaled = [&] (Beats t) { return (t - from) * ratio; };
	{
		// The unlocked adders below rely on this write lock. The scope ends before the change
		// signal and the save, which run without either lock.
		auto rl = old_model->read_lock ();
		auto wl = model->write_lock ();
		for (auto const& n : old_model->notes ()) {
			// The end is exclusive. A note that starts inside but sounds past the end is kept with
			// its whole scaled length.
			if (n->time () < from || n->time () >= to) {
				continue;
			}
			model->add_note_unlocked (MidiModel::NotePtr (
			        new Noktal::Note<Beats> (n->channel (), scaled (n->time ()), n->length () * ratio, n->note (), n->velocity ())));
		}
		for (auto const& p : old_model->patch_changes ()) {
			if (p->time () < from || p->time () >= to) {
				continue;
			}
			// The event is copied before its time is changed, so the old model stays as it was.
			MidiModel::PatchChangePtr np (new Noktal::PatchChange<Beats> (*p));
			np->set_time (scaled (p->time ()));
			model->add_patch_change_unlocked (np);
		}
		for (auto const& x : old_model->sysexes ()) {
			if (x->time () < from || x->time () >= to) {
				continue;
			}
			MidiModel::SysExPtr nx (new Noktal::Event<Beats> (*x));
			nx->set_time (scaled (x->time ()));
			model->add_sysex_unlocked (nx);
		}
		for (auto const& c : old_model->controls ()) {
			std::shared_ptr<const Noktal::ControlList> ol = c.second->list ();
			// Empty lists are skipped before the next call, which would create a control for them
			// in the new model.
			if (!ol || ol->events ().empty ()) {
				continue;
			}
			std::shared_ptr<Noktal::Control> nc = model->control (c.first, true);
			if (!nc || !nc->list ()) {
				continue;
			}
			for (Noktal::ControlEvent const* e : ol->events ()) {
				const Beats t = e->when.beats ();
				if (t < from || t >= to) {
					continue;
				}
				nc->list ()->fast_simple_add (timepos_t (scaled (t)), e->value);
			}
		}
	}
	model->ContentsChanged ();
	src->save_model ();

	ZELT::PropertyList plist = region->derive_properties (false, false);
	plist.add (Properties::start, timepos_t (Beats ()));
	// The length stays in the region's own time domain: at 3/2, 4 beats become 6 beats, and 48000
	// samples become 72000.
	const timecnt_t len = region->length ().time_domain () == Temporal::BeatTime
	                              ? timecnt_t (region->length ().beats () * ratio, region->position ())
	                              : timecnt_t (ratio.scale (region->length ().samples ()), region->position ());
	plist.add (Properties::length, len);
	Region::override_property (plist, Properties::whole_file, false);
	std::shared_ptr<Region> nr = RegionFactory::create (std::static_pointer_cast<Source> (src), plist, true);
	if (!nr) {
		return -1;
	}
	nr->set_name (RegionFactory::region_name (region->name (), false));
	nr->set_position (region->position ());
	results.push_back (nr);
	return 0;
}

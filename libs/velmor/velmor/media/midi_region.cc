#include "velmor/media/midi_region.h"

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/strutils.h"
#include "noktal/smf_sequence.h"

#include "velmor/media/midi_source.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"

using namespace VELMOR;
using ZELT::string_compose;
using namespace Temporal;

MidiRegion::MidiRegion (Session& s, SourceList const& srcs)
	: Region (s, DataType::MIDI, srcs)
{
}

MidiRegion::MidiRegion (std::shared_ptr<const MidiRegion> other, timecnt_t const& offset)
	: Region (other, offset)
{
}

MidiRegion::~MidiRegion ()
{
}

std::shared_ptr<MidiSource>
MidiRegion::midi_source (uint32_t n) const
{
	return std::dynamic_pointer_cast<MidiSource> (source (n));
}

std::shared_ptr<MidiModel>
MidiRegion::model () const
{
	std::shared_ptr<MidiSource> ms = midi_source ();
	return ms ? ms->model () : std::shared_ptr<MidiModel> ();
}

void
MidiRegion::contained_automation (std::set<Noktal::Parameter>& out) const
{
	if (std::shared_ptr<MidiSource> ms = midi_source ()) {
		ms->contained_automation (out);
	}
}

void
MidiRegion::fix_negative_start ()
{
	if (_start.val ().is_negative ()) {
		_start = timepos_t (BeatTime);
		send_change (ZELT::PropertyChange (Properties::start));
	}
}

std::shared_ptr<MidiRegion>
MidiRegion::clone (std::string) const
{
	return std::dynamic_pointer_cast<MidiRegion> (RegionFactory::create (shared_from_this (), true));
}

std::shared_ptr<MidiRegion>
MidiRegion::clone (std::shared_ptr<MidiSource> source) const
{
	std::shared_ptr<MidiModel> m = model ();
	if (!source || !m) {
		return std::shared_ptr<MidiRegion> ();
	}
	/* the copy takes the model's lock itself */
	std::shared_ptr<MidiModel> copy (new MidiModel (*m));
	source->set_model (copy);
	if (source->save_model () != 0) {
		return std::shared_ptr<MidiRegion> ();
	}
	SourceList srcs { source };
	return std::dynamic_pointer_cast<MidiRegion> (RegionFactory::create (shared_from_this (), srcs, derive_properties (), true));
}

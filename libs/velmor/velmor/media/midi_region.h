#pragma once

#include <memory>
#include <set>

#include <set>
#include "noktal/parameter.h"
#include "velmor/media/region.h"

namespace VELMOR {

class MidiModel;
class MidiSource;

class MidiRegion : public Region
{
public:
	~MidiRegion ();

	std::shared_ptr<MidiSource> midi_source (uint32_t n = 0) const;
	std::shared_ptr<MidiModel> model () const;
	/* the parameters its model holds controller data for */
	void contained_automation (std::set<Noktal::Parameter>&) const;
	/* moves a region whose start lies before its source's start so that it begins at zero */
	void fix_negative_start ();
	std::shared_ptr<MidiRegion> clone (std::string path = std::string ()) const;
	/* A copy of the region over `source`, which is given a copy of this
	 * region's source material: the copy no longer shares it. Null on failure. */
	std::shared_ptr<MidiRegion> clone (std::shared_ptr<MidiSource> source) const;
	/* Writes what the region plays as a Standard MIDI File (one track named
	 * after the region, 1920 ticks per quarter note) at `path`: its events
	 * from its start, the notes it cuts at its end ended there, and the
	 * tempos and time signature of the session's map over it. The file is
	 * written whole or not at all; when it is not, `why` (if given) is told
	 * the reason in words a user reads. */
	bool do_export (std::string const& path, std::string* why = nullptr) const;

protected:
	friend class RegionFactory;
	MidiRegion (Session&, SourceList const&);
	MidiRegion (std::shared_ptr<const MidiRegion>, Temporal::timecnt_t const& offset = Temporal::timecnt_t ());
};

} /* namespace VELMOR */

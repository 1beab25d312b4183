#pragma once

#include <string>

#include "noktal/sequence.h"
#include "noktal/smf.h"
#include "temporal/beats.h"

namespace Noktal {

/** Reads the selected track of @p smf into @p seq (after what it holds):
 *  times are converted from the file's ticks to beats, stored event ids are
 *  kept, notes still sounding at the end of the track end there. The caller
 *  holds @p seq's write lock. Returns the number of MIDI events read. */
size_t read_smf_into_sequence(const SMF& smf, Sequence<Temporal::Beats>& seq);

/** Replaces the selected track of @p smf with @p seq's messages (the points
 *  of controller lists as they are, with force_discrete) and writes the file
 *  to @p path (SMF::end_write). Event ids of notes, patch changes and
 *  system-exclusive events are stored. The caller holds @p seq's read lock.
 *  Returns 0, or -1 with smf.last_error() set. */
int write_sequence_to_smf(const Sequence<Temporal::Beats>& seq, SMF& smf, const std::string& path);

} // namespace Noktal

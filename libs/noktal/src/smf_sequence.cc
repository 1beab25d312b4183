/*
 * Copies events between an SMF and a beat-time Sequence, rescaling file ticks to beat ticks on
 * reading and back again on writing. Deltas are summed on the way in and rebuilt on the way out. A
 * ppqn of 0 counts as 1920 in both directions.
 */
#include "noktal/smf_sequence.h"

namespace Noktal {

size_t
read_smf_into_sequence(const SMF& smf, Sequence<Temporal::Beats>& seq)
{
	const uint16_t ppqn = smf.ppqn() ? smf.ppqn() : 1920;
	size_t n = 0;
	uint64_t ticks = 0;
	uint32_t delta, size;
	const uint8_t* buf;
	event_id_t id;

	smf.seek_to_start();
	seq.start_write();
	while (smf.read_event(delta, buf, size, id)) {
		// The running sum is scaled, not each delta, so rounding errors do not pile up.
		ticks += delta;
		const Temporal::Beats t = Temporal::Beats::ticks(Temporal::int128_muldiv((int64_t)ticks, Temporal::ticks_per_beat, ppqn));
		seq.append(Event<Temporal::Beats>(MIDI_EVENT, t, size, buf), id);
		++n;
	}
	const Temporal::Beats end = Temporal::Beats::ticks(Temporal::int128_muldiv((int64_t)smf.duration_pulses(), Temporal::ticks_per_beat, ppqn));
	seq.end_write(Sequence<Temporal::Beats>::ResolveStuckNotes, end);
	smf.seek_to_start();
	return n;
}

int
write_sequence_to_smf(const Sequence<Temporal::Beats>& seq, SMF& smf, const std::string& path)
{
	const uint16_t ppqn = smf.ppqn() ? smf.ppqn() : 1920;
	smf.begin_write();
	uint64_t last = 0;
	for (auto i = seq.begin(Temporal::Beats(), true); i != seq.end(); ++i) {
		const Event<Temporal::Beats>& ev = *i;
		const int64_t tk = ev.time().to_ticks() < 0 ? 0 : ev.time().to_ticks();
		const uint64_t ticks = (uint64_t)Temporal::int128_muldiv(tk, ppqn, Temporal::ticks_per_beat);
		const uint64_t d = ticks > last ? ticks - last : 0;
		/* ids of notes (on the note-on), patch changes (on the program
		 * change) and system-exclusive events */
		const event_id_t id = (ev.is_note_on() || ev.is_pgm_change() || ev.is_sysex()) ? ev.id() : -1;
		// last moves only when the event was taken, so the gap before a refused event goes into
		// the next delta.
		if (smf.append_event_delta((uint32_t)d, ev.size(), ev.buffer(), id)) {
			last = ticks;
		}
	}
	return smf.end_write(path);
}

} // namespace Noktal

/* Rendering a track: bouncing a range of its playlist (through its processing
 * or not) into new files, and freezing it (playing a render of its processing in
 * place of that processing). */

#include <algorithm>
#include <chrono>
#include <thread>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/mixer/track.h"
#include "velmor/backend/audioengine.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_playlists.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/delayline.h"
#include "velmor/mixer/internal_return.h"
#include "velmor/mixer/io_processor.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/monitor_processor.h"
#include "velmor/mixer/polarity_processor.h"
#include "velmor/mixer/port_insert.h"
#include "velmor/mixer/return.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/surround_return.h"
#include "velmor/process/process_thread.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

/* a send, insert or return that takes the signal out of the session or brings it in */
bool
external_redirect (std::shared_ptr<Processor> const& p)
{
	if (std::dynamic_pointer_cast<InternalSend> (p)) {
		return false;
	}
	return std::dynamic_pointer_cast<Send> (p) || std::dynamic_pointer_cast<PortInsert> (p) || std::dynamic_pointer_cast<Return> (p);
}

/* Keeps the process thread off a track's processing while a render runs it: set,
 * then waits for the cycle that may have started before it to end. The render
 * never runs beside that cycle (plug-ins are not safe to run from two threads):
 * it waits as long as a stalled plug-in or a loaded machine keeps the cycle going,
 * goes ahead once the engine has stopped (no cycle runs then), and gives up, the
 * render failing, when the user cancels or the cycle is stuck for good. */
class RenderGuard
{
public:
	RenderGuard (std::atomic<int>& flag, InterThreadInfo& itt) : _flag (flag), _clear (true)
	{
		_flag.fetch_add (1, std::memory_order_seq_cst);
		AudioEngine* e = AudioEngine::instance ();
		if (!e || !e->running () || e->in_process_thread ()) {
			return;
		}
		const uint64_t s = e->cycle_serial ();
		if (!(s & 1)) {
			return; /* no cycle runs: the next one sees the flag */
		}
		const auto began = std::chrono::steady_clock::now ();
		while (e->running () && !e->wait_for_cycle_end (s, std::chrono::milliseconds (50))) {
			if (itt.cancel.load ()) {
				_clear = false;
				return;
			}
			if (std::chrono::steady_clock::now () - began > hung_after) {
				_clear = false;
				_stuck = true;
				return;
			}
		}
	}
	~RenderGuard () { _flag.fetch_sub (1, std::memory_order_seq_cst); }

	/* false: a cycle may still be running the processing, which the render must not touch */
	bool clear () const { return _clear; }
	/* the cycle never ended (rather than the user cancelling) */
	bool stuck () const { return _stuck; }

	/* a cycle this long has hung (a plug-in that never returns) */
	static constexpr std::chrono::seconds hung_after { 30 };

private:
	std::atomic<int>& _flag;
	bool _clear;
	bool _stuck = false;
};

} // namespace

ProcessorList
Track::render_chain (std::shared_ptr<Processor> endpoint, bool include_endpoint, bool past_fader) const
{
	ProcessorList out;
	if (!endpoint) {
		return out;
	}
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		if (p == endpoint && !include_endpoint) {
			break;
		}
		/* what leaves the session is not rendered, nor (unless asked) the fader and
		 * what follows it */
		if ((p == _amp && !past_fader) || external_redirect (p)) {
			break;
		}
		const bool tap = std::dynamic_pointer_cast<IOProcessor> (p) || std::dynamic_pointer_cast<PeakMeter> (p) ||
		                 std::dynamic_pointer_cast<DelayLine> (p) || std::dynamic_pointer_cast<InternalReturn> (p) ||
		                 std::dynamic_pointer_cast<MonitorProcessor> (p) || std::dynamic_pointer_cast<SurroundReturn> (p) ||
		                 p == _volume;
		if (!tap) {
			out.push_back (p);
		}
		if (p == endpoint) {
			break;
		}
	}
	if (past_fader) {
		/* the fader goes into the render only ahead of processing that hears its
		 * level; otherwise it stays the track's own, live */
		auto fader = std::find (out.begin (), out.end (), std::static_pointer_cast<Processor> (_amp));
		if (fader != out.end () && std::none_of (std::next (fader), out.end (), [] (std::shared_ptr<Processor> const& p) { return p->active (); })) {
			out.erase (fader, out.end ());
		}
	}
	return out;
}

ProcessorList
Track::freeze_chain () const
{
	return render_chain (_main_outs, true, true);
}

bool
Track::freeze_renders_fader () const
{
	const ProcessorList chain = freeze_chain ();
	return std::find (chain.begin (), chain.end (), std::static_pointer_cast<Processor> (_amp)) != chain.end ();
}

bool
Track::bounceable (std::shared_ptr<Processor> endpoint, bool include_endpoint) const
{
	return chain_keeps_channels (render_chain (endpoint, include_endpoint));
}

bool
Track::freezable () const
{
	return chain_keeps_channels (freeze_chain ());
}

bool
Track::chain_keeps_channels (ProcessorList const& chain) const
{
	if (_default_type != DataType::AUDIO) {
		return false;
	}
	const uint32_t want = n_inputs ().n_audio ();
	if (want == 0) {
		return false;
	}
	uint32_t have = want;
	for (auto const& p : chain) {
		if (!p->active ()) {
			continue;
		}
		if (p->input_streams ().n_audio () != have) {
			return false;
		}
		have = p->output_streams ().n_audio ();
	}
	return have == want;
}

std::shared_ptr<Region>
Track::bounce_range (samplepos_t start, samplepos_t end, InterThreadInfo& itt, std::shared_ptr<Processor> endpoint, bool include_endpoint,
                     std::string const& name, bool announce)
{
	return render_range (start, end, itt, render_chain (endpoint, include_endpoint), name, announce);
}

std::shared_ptr<Region>
Track::render_range (samplepos_t start, samplepos_t end, InterThreadInfo& itt, ProcessorList const& chain, std::string const& name, bool announce)
{
	std::shared_ptr<AudioPlaylist> apl = std::dynamic_pointer_cast<AudioPlaylist> (_playlist);
	if (!apl || end <= start || !chain_keeps_channels (chain)) {
		return std::shared_ptr<Region> ();
	}
	const uint32_t nchans = n_inputs ().n_audio ();
	/* what the processing delays is read beyond the end and dropped at the start */
	samplecnt_t latency = 0;
	for (auto const& p : chain) {
		if (p->active ()) {
			latency += p->effective_latency ();
		}
	}
	const std::string base = legalize_for_path (name.empty () ? this->name () : name);

	std::vector<std::shared_ptr<AudioFileSource>> files;
	for (uint32_t c = 0; c < nchans; ++c) {
		const std::string path = _session.new_audio_source_path (base, nchans, c, false);
		if (path.empty ()) {
			break;
		}
		try {
			files.push_back (std::dynamic_pointer_cast<AudioFileSource> (SourceFactory::createWritable (DataType::AUDIO, _session, path, _session.sample_rate (), false)));
		} catch (failed_constructor&) {
			break;
		}
	}
	auto discard = [&files] () {
		for (auto const& f : files) {
			if (f) {
				f->mark_for_remove ();
			}
		}
		return std::shared_ptr<Region> ();
	};
	if (files.size () != nchans || std::find (files.begin (), files.end (), nullptr) != files.end ()) {
		return discard ();
	}

	const pframes_t block = std::max<pframes_t> (64, _session.get_block_size ());
	ChanCount streams = ChanCount::max (_processor_max_streams, ChanCount (DataType::AUDIO, nchans));
	/* the render's own buffers: processors that ask the session for scratch space get
	 * this thread's, never the process thread's */
	ProcessThread pt;
	pt.get_buffers ();
	itt.process_thread = &pt;
	BufferSet bufs;
	bufs.ensure_buffers (ChanCount::max (streams, ChanCount (DataType::AUDIO, 2) + ChanCount (DataType::MIDI, 1)), block);
	std::vector<Sample> mixdown (block);
	std::vector<float> gain (block);
	std::vector<Sample*> dst (nchans);

	bool ok = true;
	{
		RenderGuard guard (_rendering, itt);
		if (!guard.clear ()) {
			if (guard.stuck ()) {
				ZELT::error << ZELT::string_compose ("\"%1\" was not rendered: the engine has been busy with its processing for over %2 seconds (a plug-in may have stalled)",
				                               this->name (), RenderGuard::hung_after.count ())
				            << ZELT::endmsg;
			}
			ok = false;
		}
		/* from silence: what the processors hold of earlier cycles (a filter's
		 * memory, a delay line) must not sound at the start of the render */
		for (auto const& p : chain) {
			if (!ok) {
				break;
			}
			p->flush_buffers (block);
			/* and at the values the user set: a gain or polarity changed since the
			 * last cycle is in the file from its first sample, not ramped towards */
			if (Amp* a = dynamic_cast<Amp*> (p.get ())) {
				a->start_at_control ();
			} else if (PolarityProcessor* pp = dynamic_cast<PolarityProcessor*> (p.get ())) {
				pp->start_at_control ();
			}
		}
		const samplecnt_t total = end - start + latency;
		samplecnt_t skip = latency;
		for (samplecnt_t done = 0; done < total && ok;) {
			if (itt.cancel.load ()) {
				ok = false;
				break;
			}
			const pframes_t n = (pframes_t) std::min<samplecnt_t> (block, total - done);
			const samplepos_t pos = start + done;
			bufs.set_count (ChanCount (DataType::AUDIO, nchans));
			for (uint32_t c = 0; c < nchans; ++c) {
				dst[c] = bufs.get_audio (c).data ();
			}
			if (pos < end) {
				const samplecnt_t from_disk = std::min<samplecnt_t> (n, end - pos);
				apl->read (dst.data (), nchans, mixdown.data (), gain.data (), pos, from_disk);
				for (uint32_t c = 0; c < nchans; ++c) {
					std::fill (dst[c] + from_disk, dst[c] + n, 0.f);
				}
			} else {
				for (uint32_t c = 0; c < nchans; ++c) {
					std::fill (dst[c], dst[c] + n, 0.f);
				}
			}
			for (auto const& p : chain) {
				if (p->active ()) {
					p->run (bufs, pos, pos + n, 1.0, n, true);
				}
			}
			const samplecnt_t drop = std::min<samplecnt_t> (skip, n);
			skip -= drop;
			for (uint32_t c = 0; c < nchans && n > drop; ++c) {
				if (files[c]->write (bufs.get_audio (c).data () + drop, n - drop) != n - drop) {
					ok = false;
				}
			}
			done += n;
			itt.progress = (float) ((double) done / (double) total);
		}
	}
	pt.drop_buffers ();
	itt.process_thread = nullptr;
	if (!ok) {
		return discard ();
	}

	Region::SourceList sl;
	for (auto const& f : files) {
		f->mark_streaming_write_completed ();
		f->set_natural_position (timepos_t (start));
		_session.add_source (f);
		sl.push_back (f);
	}
	ZELT::PropertyList plist;
	plist.add (Properties::start, timepos_t (0));
	plist.add (Properties::length, timecnt_t (timepos_t (end - start), timepos_t (start)));
	plist.add (Properties::name, name.empty () ? RegionFactory::region_name (files.front ()->name (), true) : name);
	plist.add (Properties::whole_file, true);
	std::shared_ptr<Region> r = RegionFactory::create (sl, plist, announce);
	return r;
}

std::shared_ptr<Region>
Track::render_for_freeze (InterThreadInfo& itt)
{
	std::shared_ptr<Playlist> pl = _playlist;
	if (_freeze_state == Frozen || _default_type != DataType::AUDIO || !pl || pl->empty ()) {
		return std::shared_ptr<Region> ();
	}
	const std::pair<timepos_t, timepos_t> ext = pl->get_extent ();
	return render_range (ext.first.samples (), ext.second.samples (), itt, freeze_chain (), name () + " (frozen)", false);
}

int
Track::freeze_me (InterThreadInfo& itt)
{
	return apply_freeze (render_for_freeze (itt));
}

int
Track::apply_freeze (std::shared_ptr<Region> r)
{
	if (!r || _freeze_state == Frozen || !_playlist) {
		return -1;
	}
	const samplepos_t start = r->position ().samples ();
	const std::string pname = Playlist::bump_name (_playlist->name () + ".freeze", _session);
	std::shared_ptr<Playlist> frozen = PlaylistFactory::create (DataType::AUDIO, _session, pname, false);
	if (!frozen) {
		return -1;
	}
	frozen->set_orig_track_id (id ());
	ZELT::PropertyList plist;
	plist.add (Properties::whole_file, false);
	std::shared_ptr<AudioRegion> played = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (r, plist, false));
	if (!played) {
		return -1;
	}
	/* the render holds the fades of what it was made of: it plays as it is */
	played->set_fade_in_active (false);
	played->set_fade_out_active (false);
	frozen->add_region (played, timepos_t (start));
	_session.playlists ()->add (frozen);

	_freeze_record.playlist = _playlist;
	_freeze_record.processors.clear ();
	/* what the render holds stops running; the rest (what follows a send, and
	 * the fader unless the render took it) stays live */
	for (auto const& p : freeze_chain ()) {
		_freeze_record.processors.push_back (std::make_pair (p->id (), p->active ()));
		if (p->active ()) {
			p->deactivate ();
		}
	}
	use_playlist (DataType::AUDIO, frozen);
	_freeze_state = Frozen;
	FreezeChange ();
	return 0;
}

void
Track::unfreeze ()
{
	if (_freeze_state != Frozen) {
		return;
	}
	for (auto const& pa : _freeze_record.processors) {
		std::shared_ptr<Processor> p = processor_by_id (pa.first);
		if (!p) {
			continue; /* removed while frozen */
		}
		if (pa.second && !p->active ()) {
			p->activate ();
		} else if (!pa.second && p->active ()) {
			p->deactivate ();
		}
	}
	std::shared_ptr<Playlist> frozen = _playlist;
	if (_freeze_record.playlist) {
		use_playlist (_freeze_record.playlist->data_type (), _freeze_record.playlist);
	}
	if (frozen && frozen != _playlist) {
		_session.playlists ()->remove (frozen);
	}
	_freeze_record = FreezeRecord ();
	_freeze_state = UnFrozen;
	FreezeChange ();
}

XMLNode&
Track::freeze_state_node () const
{
	XMLNode* node = new XMLNode ("FreezeInfo");
	node->set_property ("state", (int) _freeze_state);
	if (_freeze_state == Frozen && _freeze_record.playlist) {
		node->set_property ("playlist", _freeze_record.playlist->id ().to_s ());
		for (auto const& pa : _freeze_record.processors) {
			XMLNode* c = new XMLNode ("Processor");
			c->set_property ("id", pa.first.to_s ());
			c->set_property ("active", pa.second);
			node->add_child_nocopy (*c);
		}
	}
	return *node;
}

void
Track::set_freeze_state_node (XMLNode const& node)
{
	int st = NoFreeze;
	node.get_property ("state", st);
	_freeze_record = FreezeRecord ();
	if (st != Frozen) {
		_freeze_state = st == UnFrozen ? UnFrozen : NoFreeze;
		return;
	}
	std::string pid;
	std::shared_ptr<Playlist> orig;
	if (node.get_property ("playlist", pid)) {
		orig = _session.playlists ()->by_id (ZELT::ID (pid));
	}
	if (!orig) {
		/* without the playlist it played, the track cannot be thawed: it stays as it
		 * plays now */
		_freeze_state = NoFreeze;
		return;
	}
	_freeze_record.playlist = orig;
	for (auto c : node.children ()) {
		std::string id;
		bool active = true;
		if (c->name () != "Processor" || !c->get_property ("id", id)) {
			continue;
		}
		c->get_property ("active", active);
		_freeze_record.processors.push_back (std::make_pair (ZELT::ID (id), active));
	}
	_freeze_state = Frozen;
}

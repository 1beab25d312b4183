#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "temporal/timeline.h"

#include "velmor/control/automatable.h"
#include "velmor/plugins/plug_insert_base.h"
#include "velmor/process/tailtime.h"
#include "velmor/session/session_object.h"

namespace VELMOR {

/* A plug-in on a region: it runs over the region's audio whenever the region is
 * read (by the disk reader, an export, a bounce), before the region's sound is laid
 * over the rest of the playlist. Its parameters are automated in the region's own
 * time (0 at the region's start), so the automation moves with the region.
 *
 * A mono plug-in gets one instance per channel of the region; any other one instance
 * over as many channels as it has. GUI thread, but for `run` (the thread that reads
 * the region, never the process thread). */
class RegionFxPlugin : public SessionObject, public PlugInsertBase, public Automatable, public TailTime
{
public:
	RegionFxPlugin (Session&, Temporal::TimeDomain, std::shared_ptr<Plugin> = std::shared_ptr<Plugin> ());
	~RegionFxPlugin ();
	/* the effect goes: its plug-ins announce it too */
	void drop_references () override;

	/* instances for a region of `channels` channels; false when the plug-in cannot
	 * take audio */
	bool configure (uint32_t channels);
	/* A fresh effect with the same plug-in and values (for a copy of the region). */
	std::shared_ptr<RegionFxPlugin> copy () const;

	/* PlugInsertBase */
	uint32_t get_count () const override { return (uint32_t) _plugins.size (); }
	std::shared_ptr<Plugin> plugin (uint32_t n = 0) const override { return n < _plugins.size () ? _plugins[n] : std::shared_ptr<Plugin> (); }
	UIElements ui_elements () const override { return AllUIElements; }
	std::shared_ptr<AutomationControl> plugin_control (uint32_t port) const override;

	/* Every automation list that is empty gets a line at the control's value from the
	 * region's start to `end` (what the editor draws on). */
	void set_default_automation (Temporal::timepos_t const& end);
	/* after a state was copied from another effect: this one's own id again */
	void update_id (ZELT::ID);
	/* GUI thread: the controls announce what automation or the plug-in changed */
	void maybe_emit_changed_signals ();

	/* what the plug-in delays its output by (the region reads that much ahead) */
	samplecnt_t latency () const;
	/* TailTime: how long the plug-in rings on after the region's end */
	samplecnt_t signal_tailtime () const override;
	/* whether a run at `offset` goes on from an earlier one */
	bool continues_at (samplepos_t offset) const;

	/* Runs over `nframes` of `channels` buffers in place, at `offset` samples into the
	 * region. Each reader of the region (the disk reader playing it, an export, an
	 * analysis) is one stream of runs, each run going on where the stream's last one
	 * ended; every stream has plug-in instances of its own, so that one reader's
	 * reads never disturb the filters, delays, ... another one hears. A run that goes
	 * on from no stream starts afresh: on the instances its thread ran last (the
	 * reader moved: a locate, a loop), else on new ones for a new reader (or, with
	 * enough readers, on the least lately used). Calls come one at a time (the
	 * region sees to it). */
	void run (float* const* bufs, uint32_t channels, samplepos_t offset, pframes_t nframes);

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	static const std::string state_node_name;

private:
	/* One reader's instances and where its next run goes on. The first stream's are
	 * the effect's own (`_plugins`, what the controls and the editor see); the others
	 * are copies made when a second reader comes. */
	struct Stream {
		std::vector<std::shared_ptr<Plugin>> plugins;
		samplepos_t next_offset = -1;
		uint64_t last_run = 0;
		std::thread::id reader;
	};
	/* at most this many readers keep their own instances at once */
	static const size_t max_streams = 4;
	Stream& stream_for (samplepos_t offset);
	bool add_stream ();
	void run_chunk (std::vector<std::shared_ptr<Plugin>> const&, float* const* bufs, uint32_t channels, samplepos_t offset, pframes_t n);

	Temporal::TimeDomain _time_domain;
	std::vector<std::shared_ptr<Plugin>> _plugins;
	uint32_t _channels = 0;
	std::vector<Stream> _streams; /* [0] runs _plugins */
	uint64_t _runs = 0;
	std::vector<std::vector<float>> _out;
	std::vector<float*> _in_ptrs, _out_ptrs;
	std::vector<float> _silence;
};

} /* namespace VELMOR */

#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "zelt/progress.h"

#include "velmor/media/audiosource.h"

namespace VELMOR {

/* The background analysis of a session's new audio: while "auto-analyse-audio"
 * is on, each source a finished capture or an import brings is searched for its
 * transients (onsets) at the user's "transient-sensitivity", one at a time in
 * the order they came, by a thread of its own; what is found is kept with the
 * source (AudioSource::set_analysed_transients), for the regions that play it.
 * Owned by the session's media (SessionMedia::source_analysis). */
class SourceAnalysis
{
public:
	SourceAnalysis ();
	/* stops the worker */
	~SourceAnalysis ();

	/* whether the user wants new audio analysed ("auto-analyse-audio") */
	static bool wanted ();

	/* Puts a source at the end of the queue; the worker starts with the first.
	 * Nothing once stopped. Any thread but the process thread. */
	void queue (std::shared_ptr<AudioSource> const&);
	/* Forgets the queue and gives up the source under analysis within one
	 * block of reading or detecting, then returns: the worker touches nothing
	 * of the session after that. Queueing does nothing from then on. */
	void stop ();
	/* nothing queued and nothing under analysis */
	bool idle () const;
	/* how many analyses were finished (results kept) */
	uint64_t finished () const;

	/* The analysis file at `path`, read when it lies inside `folder` (links
	 * followed; the folder itself no link), is a regular file of at most max_file_bytes and holds a
	 * consistent result: at most max_onsets positions, each inside the length,
	 * in increasing order. False (and `out` untouched) otherwise. */
	static bool read_file (std::string const& path, std::string const& folder, AudioSource::Onsets& out);
	/* writes it whole, through a temporary file beside it, when `path` lies
	 * right inside `folder` and the folder is no link (made when missing);
	 * links in the file's names are replaced, not followed. False otherwise
	 * or on failure. */
	static bool write_file (std::string const& path, std::string const& folder, AudioSource::Onsets const&);

	static const int64_t max_file_bytes = 16 * 1024 * 1024;
	static const uint64_t max_onsets = 1000000;
	/* the samples read at a time */
	static const int64_t block = 65536;
	/* the longest source analysed in the background (its samples are held
	 * whole while it is: 256 MiB at this length, some 23 minutes at 48 kHz);
	 * a longer one is left to the on-demand analysis of its regions */
	static const int64_t default_longest = int64_t (1) << 26;
	void set_longest (int64_t samples) { _longest = samples; }

private:
	/* cancels the detection when the analysis stops */
	class Cancel : public ZELT::Progress
	{
	protected:
		void set_overall_progress (float) override {}
	};

	void work ();
	/* false when the source went, could not be read or the analysis was stopped */
	bool analyse (std::weak_ptr<AudioSource> const&);

	mutable std::mutex _lock;
	std::condition_variable _cond;
	std::deque<std::weak_ptr<AudioSource>> _queue;
	bool _busy = false;
	bool _quit = false;
	uint64_t _finished = 0;
	std::atomic<int64_t> _longest { default_longest };
	std::thread _thread;
	Cancel _cancel;
};

} /* namespace VELMOR */

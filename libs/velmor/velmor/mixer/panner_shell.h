#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "velmor/session/session_object.h"
#include "velmor/mixer/panner.h"

namespace VELMOR {

class BufferSet;
class Pannable;

/* Holds the panner of a delivery and picks one that fits its channels.
 * Owned by its delivery. The panner is chosen and changed in the GUI thread (when
 * the channel counts change or the user picks one) and read by run in the process
 * thread through rt_panner. */
class PannerShell : public SessionObject
{
public:
	/* `is_send`: a send's shell, which may follow the route's pannable or use its own */
	PannerShell (std::string const& name, Session&, std::shared_ptr<Pannable>, Temporal::TimeDomain td, bool is_send = false);
	~PannerShell ();

	/* the pan parameter's name as the panner calls it */
	std::string describe_parameter (Noktal::Parameter const&);

	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) { return false; }
	/* picks a panner for the counts (the user's choice when it fits); none for fewer
	 * than two outputs */
	void configure_io (ChanCount in, ChanCount out);

	/* Mixes inbufs into outbufs (which it clears first), scaled by gain_coeff. */
	void run (BufferSet& src, BufferSet& dest, samplepos_t start, samplepos_t end, pframes_t nframes, gain_t gain_coeff = 1.0f);

	std::shared_ptr<Panner> panner () const;
	/* The panner as the process thread sees it: swapped whole when the panner changes,
	 * never behind a lock, so that no cycle goes unpanned. */
	Panner* rt_panner () const { return _rt_panner.load (std::memory_order_acquire); }
	/* The pannable the shell uses: its own or the route's when linked. */
	std::shared_ptr<Pannable> pannable () const;
	/* A send's own pannable, linked or not (none for other shells). Made
	 * the first time it is asked for or the send pans on its own: most sends
	 * follow their route's panning all their life. Not the process thread. */
	std::shared_ptr<Pannable> unlinked_pannable () const;
	/* the process thread's view of it: null until it is made */
	Pannable* made_unlinked_pannable () const { return _rt_pannable_internal.load (std::memory_order_acquire); }

	/* a bypassed shell passes channels straight through */
	bool bypassed () const { return _bypassed; }
	void set_bypassed (bool);
	bool is_send () const { return _is_send; }
	bool is_linked_to_route () const { return _panlinked; }
	void set_linked_to_route (bool);

	/* copies, taken under the lock the panner is changed under */
	std::string current_panner_uri () const;
	std::string user_selected_panner_uri () const;
	std::string panner_gui_uri () const;
	/* the user picks a panner: false when it does not fit the current counts */
	bool select_panner_by_uri (std::string const& uri);

	/* the panner (or its pannable) changed */
	ZELT::Signal<void ()> Changed;
	ZELT::Signal<void ()> PannableChanged;

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

private:
	void distribute_no_automation (BufferSet& src, BufferSet& dest, pframes_t nframes, gain_t gain_coeff);
	bool set_user_selected_panner_uri (std::string const& uri);

	mutable std::mutex _lock;
	std::shared_ptr<Panner> _panner;
	std::atomic<Panner*> _rt_panner;
	/* under _lock, made once; its state as loaded (or as a fresh one saves
	 * it) is kept as text until then, and saved as it stands */
	mutable std::shared_ptr<Pannable> _pannable_internal;
	mutable std::atomic<Pannable*> _rt_pannable_internal {nullptr};
	mutable std::string _pannable_state;
	int _pannable_state_version = 0;
	Temporal::TimeDomain _time_domain;
	std::shared_ptr<Pannable> _pannable_route;
	bool _is_send;
	/* read by the process thread */
	std::atomic<bool> _panlinked;
	std::atomic<bool> _bypassed;
	std::string _current_panner_uri;
	std::string _user_selected_panner_uri;
	std::string _panner_gui_uri;
	bool _force_reselect;
	ChanCount _in, _out;
};

} /* namespace VELMOR */

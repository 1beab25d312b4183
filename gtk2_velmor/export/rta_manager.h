#pragma once

/* The real-time analysers: one per analysed route (track or bus), fed by the
 * route's main output delivery through ring buffers (the process thread
 * writes, the manager drains them every 40 ms into one perceptual analyser
 * per channel). The analyser window draws them and switches the analysis on
 * while it is shown. Attaching or removing a route announces "rta" on the
 * route's GUI-changed signal, so that every view of the route lights or
 * darkens its RTA button. GUI thread only. */

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <sigc++/trackable.h>
#include <sigc++/connection.h>

#include "zelt/ringbuffer.h"
#include "zelt/signals.h"

#include "velmor/dsp/perceptual_analyzer.h"
#include "velmor/session/session_handle.h"

class XMLNode;

namespace VELMOR {
class Delivery;
class Route;
}

// One for the program, made on first use by instance () and never deleted;
// the strips, the mixer's menus and the editor's track list attach and remove
// routes through it.
class RTAManager : public VELMOR::SessionHandlePtr, public ZELT::ScopedConnectionList, public sigc::trackable
{
public:
	typedef VELMOR::DSP::PerceptualAnalyzer::Speed Speed;
	typedef VELMOR::DSP::PerceptualAnalyzer::Warp Warp;

	// One route's analysers, one per audio channel of its main outs; owned by the
	// manager's list. Made again when the route's outputs change.
	class RTA : public sigc::trackable
	{
	public:
		/* throws failed_constructor when the route's main outs take no audio */
		RTA (std::shared_ptr<VELMOR::Route>);
		~RTA ();

		RTA (RTA const&) = delete;
		RTA& operator= (RTA const&) = delete;

		std::shared_ptr<VELMOR::Route> route () const { return _route; }
		// the route's main outs (null when gone)
		std::shared_ptr<VELMOR::Delivery> delivery () const;
		std::vector<VELMOR::DSP::PerceptualAnalyzer*> const& analyzers () const { return _analyzers; }

		/* drains the rings; true when an analyser produced a new spectrum */
		bool run ();
		/* silence in the analysers, nothing left in the rings */
		void reset ();

		void set_rta_speed (Speed);
		void set_rta_warp (Warp);

	private:
		typedef std::vector<std::shared_ptr<ZELT::RingBuffer<float>>> Rings;

		bool init ();
		void route_io_changed ();
		void drop_analyzers ();

		std::shared_ptr<VELMOR::Route> _route;
		std::vector<VELMOR::DSP::PerceptualAnalyzer*> _analyzers;
		// sample rate (Hz), FFT size, hop and the offset into the current frame, samples
		int64_t _rate;
		int64_t _fft_size;
		int64_t _step;
		int64_t _offset;
		// one ring per channel, shared with the delivery that writes them in the
		// process thread
		std::shared_ptr<Rings> _rings;
		Speed _speed;
		Warp _warp;
		ZELT::ScopedConnectionList _connections;
	};

	// the program's one manager, made on first use
	static RTAManager* instance ();
	~RTAManager ();

	// restores the speed, warp and analysed routes from the session (the master
	// bus always) and starts the 40 ms drain; a null session changes nothing
	void set_session (VELMOR::Session*) override;
	// every analyser dropped and the drain stopped
	void session_going_away () override;

	/* nothing changes when the route has one already */
	// a route without audio outputs is refused silently; the master goes first in
	// the list. With more than the "max active RTA" option allows, the oldest
	// non-master analyser goes first.
	void attach (std::shared_ptr<VELMOR::Route>);
	// (announces "rta" on the route; SignalReady when the list became empty)
	void remove (std::shared_ptr<VELMOR::Route>);
	bool attached (std::shared_ptr<VELMOR::Route>) const;
	/* removes every analyser but the master bus's */
	void clear ();

	// the routes' deliveries capture for analysis only while active (the window
	// shown); turning on drops what was captured before
	void set_active (bool);
	bool active () const { return _active; }

	// for every analyser; emits SettingsChanged on a change
	void set_rta_speed (Speed);
	void set_rta_warp (Warp);
	Speed rta_speed () const { return _speed; }
	Warp rta_warp () const { return _warp; }

	std::list<RTA> const& rta_list () const { return _rta; }

	// speed, warp and the analysed routes' ids; the caller owns the node
	XMLNode* get_state () const;

	/* new spectra are ready, or the list became empty */
	ZELT::Signal<void ()> SignalReady;
	/* the speed or the warp changed, or was restored from a session */
	ZELT::Signal<void ()> SettingsChanged;

	/* the 40 ms drain (connected while a session is set; tests call it) */
	void run_rta ();

private:
	RTAManager ();

	void limit_active_rta ();
	void parameter_changed (std::string const&);
	// the route went: its analyser goes (not while the session itself is going)
	void route_removed (std::weak_ptr<VELMOR::Route>);

	static RTAManager* _instance;

	std::list<RTA> _rta;
	bool _active;
	Speed _speed;
	Warp _warp;
	// set while clear() runs, so remove() does nothing meanwhile
	bool _clearing;
	sigc::connection _update_connection;
};

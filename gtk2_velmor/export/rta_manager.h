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

class RTAManager : public VELMOR::SessionHandlePtr, public ZELT::ScopedConnectionList, public sigc::trackable
{
public:
	typedef VELMOR::DSP::PerceptualAnalyzer::Speed Speed;
	typedef VELMOR::DSP::PerceptualAnalyzer::Warp Warp;

	class RTA : public sigc::trackable
	{
	public:
		/* throws failed_constructor when the route's main outs take no audio */
		RTA (std::shared_ptr<VELMOR::Route>);
		~RTA ();

		RTA (RTA const&) = delete;
		RTA& operator= (RTA const&) = delete;

		std::shared_ptr<VELMOR::Route> route () const { return _route; }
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
		int64_t _rate;
		int64_t _fft_size;
		int64_t _step;
		int64_t _offset;
		std::shared_ptr<Rings> _rings;
		Speed _speed;
		Warp _warp;
		ZELT::ScopedConnectionList _connections;
	};

	static RTAManager* instance ();
	~RTAManager ();

	void set_session (VELMOR::Session*) override;
	void session_going_away () override;

	/* nothing changes when the route has one already */
	void attach (std::shared_ptr<VELMOR::Route>);
	void remove (std::shared_ptr<VELMOR::Route>);
	bool attached (std::shared_ptr<VELMOR::Route>) const;
	/* removes every analyser but the master bus's */
	void clear ();

	void set_active (bool);
	bool active () const { return _active; }

	void set_rta_speed (Speed);
	void set_rta_warp (Warp);
	Speed rta_speed () const { return _speed; }
	Warp rta_warp () const { return _warp; }

	std::list<RTA> const& rta_list () const { return _rta; }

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
	void route_removed (std::weak_ptr<VELMOR::Route>);

	static RTAManager* _instance;

	std::list<RTA> _rta;
	bool _active;
	Speed _speed;
	Warp _warp;
	bool _clearing;
	sigc::connection _update_connection;
};

/*
 * Keeps a list of per-route analysers and carries audio from the process thread to them. Each RTA
 * hands its ring buffers to the route's main delivery; on every timer tick run_rta drains them in
 * hops, and SignalReady follows when a spectrum came out. The manager holds the speed, the warp
 * and the active flag, and copies them to each analyser it attaches. Analysers must be gone before
 * the session is, because freeing their rings goes through it.
 */
#include "export/rta_manager.h"

#include <typeinfo>

#include "zelt/enumwriter.h"
#include "zelt/failed_constructor.h"
#include "zelt/id.h"
#include "zelt/xml.h"

#include "velmor/mixer/analysis_tap.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/route.h"
#include "velmor/session/rt_safe_delete.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"

using namespace VELMOR;
using VELMOR::DSP::PerceptualAnalyzer;

RTAManager* RTAManager::_instance = nullptr;

/* ---- one route's analysers */

RTAManager::RTA::RTA (std::shared_ptr<Route> r)
	: _route (r)
	, _rate (r->session ().nominal_sample_rate ())
	, _fft_size (_rate > 64000 ? 16384 : 8192)
	, _step (_fft_size / 4)
	, _offset (0)
	, _speed (PerceptualAnalyzer::Moderate)
	, _warp (PerceptualAnalyzer::Medium)
{
	// Up to 64 kHz the frame is 8192 samples, above that 16384, which keeps the hop near 43 ms:
	// 2048 samples at 48 kHz, 4096 at 96 kHz. A throw here happens before any signal is connected,
	// and attach catches it.
	if (!init ()) {
		throw failed_constructor ();
	}
	_route->io_changed.connect (_connections, ZELT::invalidator (*this), [this] () { route_io_changed (); }, gui_loop ());
	_route->processors_changed.connect (_connections, ZELT::invalidator (*this), [this] (RouteProcessorChange) { route_io_changed (); }, gui_loop ());
}

RTAManager::RTA::~RTA ()
{
	// Connections go first, so that no late change signal runs init during the teardown. The
	// delivery then gets an empty ring list in place of the shared one, which ends its hold on
	// these rings.
	_connections.drop_connections ();
	if (std::shared_ptr<Delivery> d = delivery ()) {
		d->set_analysis_active (false);
		d->analysis_tap ().set_rings (std::make_shared<AnalysisTap::Rings> ());
	}
	_rings.reset ();
	drop_analyzers ();
}

std::shared_ptr<Delivery>
RTAManager::RTA::delivery () const
{
	return _route ? _route->main_outs () : std::shared_ptr<Delivery> ();
}

void
RTAManager::RTA::drop_analyzers ()
{
	for (PerceptualAnalyzer* a : _analyzers) {
		delete a;
	}
	_analyzers.clear ();
}

bool
RTAManager::RTA::init ()
{
	// Clearing first means that a false return leaves no rings, and run then does nothing.
	drop_analyzers ();
	_rings.reset ();
	_offset = 0;

	std::shared_ptr<Delivery> d = delivery ();
	if (!d) {
		return false;
	}
	uint32_t const n = d->pans_required ();
	bool const was_active = d->analysis_active ();
	// Capture pauses while the rings are exchanged and returns to its earlier state once the new
	// ones are in place.
	d->set_analysis_active (false);
	if (n == 0) {
		return false;
	}

	/* the last reference may go in the process thread: the butler frees it there */
	Session* s = &_route->session ();
	std::shared_ptr<Rings> rings (new Rings, [s] (Rings* r) { rt_safe_delete (s, r); });
	for (uint32_t i = 0; i < n; ++i) {
		// Each ring is asked to hold one second of audio, far more than gathers between two
		// drains.
		rings->push_back (std::shared_ptr<ZELT::RingBuffer<float>> (new ZELT::RingBuffer<float> (_rate),
		                                                             [s] (ZELT::RingBuffer<float>* r) { rt_safe_delete (s, r); }));
		PerceptualAnalyzer* a = new PerceptualAnalyzer ((double) _rate, (int) _fft_size);
		a->set_speed (_speed);
		a->set_wfact (_warp);
		_analyzers.push_back (a);
	}
	_rings = rings;
	d->analysis_tap ().set_rings (rings);
	d->set_analysis_active (was_active);
	return true;
}

void
RTAManager::RTA::route_io_changed ()
{
	std::shared_ptr<Delivery> d = delivery ();
	if (d && _analyzers.size () != d->pans_required ()) {
		init ();
	}
}

bool
RTAManager::RTA::run ()
{
	if (!_rings) {
		return false;
	}
	bool rv = false;
	while (true) {
		for (auto const& r : *_rings) {
			// Every channel must have a full hop before any is read, which keeps the analysers in
			// step. With a hop of 2048 and rings holding 5000 and 4500 samples, two rounds run,
			// and 904 and 404 samples wait for the next call.
			if ((int64_t) r->read_space () < _step) {
				return rv;
			}
		}
		for (size_t i = 0; i < _analyzers.size (); ++i) {
			PerceptualAnalyzer* a = _analyzers[i];
			ZELT::RingBuffer<float>& r = *(*_rings)[i];
			/* the analyser's input is a ring of fft-size samples: read in two parts at its end */
			float* in = a->input_buffer ();
			size_t want = (size_t) _step;
			size_t at = (size_t) _offset;
			while (want) {
				size_t const n = std::min (want, (size_t) _fft_size - at);
				r.read (in + at, n);
				want -= n;
				at = (at + n) % _fft_size;
			}
			a->process ((int) _step, PerceptualAnalyzer::ProcessFull);
			rv |= a->new_output ();
		}
		// Moves once per round, after all channels wrote at the same place: with a frame of 8192
		// and a hop of 2048 it goes 0, 2048, 4096, 6144 and back to 0.
		_offset = (_offset + _step) % _fft_size;
	}
}

void
RTAManager::RTA::reset ()
{
	for (PerceptualAnalyzer* a : _analyzers) {
		a->reset ();
	}
	_offset = 0;
	if (_rings) {
		for (auto const& r : *_rings) {
			r->increment_read_idx (r->read_space ());
		}
	}
}

void
RTAManager::RTA::set_rta_speed (Speed s)
{
	// Kept as well as passed on, because init creates fresh analysers from it.
	_speed = s;
	for (PerceptualAnalyzer* a : _analyzers) {
		a->set_speed (s);
	}
}

void
RTAManager::RTA::set_rta_warp (Warp w)
{
	_warp = w;
	for (PerceptualAnalyzer* a : _analyzers) {
		a->set_wfact (w);
	}
}

/* ---- the manager */

RTAManager*
RTAManager::instance ()
{
	if (!_instance) {
		_instance = new RTAManager;
	}
	return _instance;
}

RTAManager::RTAManager ()
	: _active (false)
	, _speed (PerceptualAnalyzer::Moderate)
	, _warp (PerceptualAnalyzer::Medium)
	, _clearing (false)
{
	PerceptualAnalyzer::register_enums ();
	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &RTAManager::parameter_changed));
}

RTAManager::~RTAManager ()
{
	_update_connection.disconnect ();
	_rta.clear ();
}

void
RTAManager::set_session (Session* s)
{
	if (!s) {
		return;
	}
	SessionHandlePtr::set_session (s);

	XMLNode* node = _session->instant_xml ("RTAManager");
	if (node) {
		ZELT::EnumWriter& ew = ZELT::EnumWriter::instance ();
		std::string v;
		// Each value has its own try, so an unreadable warp keeps the present one and the speed is
		// still restored.
		try {
			if (node->get_property ("rta-warp", v)) {
				_warp = (Warp) ew.read (typeid (Warp).name (), v);
			}
		} catch (...) {
		}
		try {
			if (node->get_property ("rta-speed", v)) {
				_speed = (Speed) ew.read (typeid (Speed).name (), v);
			}
		} catch (...) {
		}
		SettingsChanged (); /* EMIT SIGNAL */
	}

	// The saved list can name the master too; attach ignores that second request.
	if (std::shared_ptr<Route> m = _session->master_out ()) {
		attach (m);
	}

	if (node) {
		for (XMLNode const* child : node->children ("RouteID")) {
			std::string id;
			if (!child->get_property ("id", id)) {
				continue;
			}
			if (std::shared_ptr<Route> r = _session->route_by_id (ZELT::ID (id))) {
				attach (r);
			}
		}
	}

	// Assigning a sigc connection does not disconnect the old one, so without this a second
	// session would drain twice per tick.
	_update_connection.disconnect ();
	_update_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &RTAManager::run_rta));
}

void
RTAManager::session_going_away ()
{
	_update_connection.disconnect ();
	drop_connections ();
	// Has to come while the session still exists: the ring deleters hold a bare pointer to it.
	_rta.clear ();
	/* (the base would ask set_session for none, which keeps the session) */
	_session_connections.drop_connections ();
	_session = nullptr;
}

XMLNode*
RTAManager::get_state () const
{
	XMLNode* node = new XMLNode ("RTAManager");
	ZELT::EnumWriter& ew = ZELT::EnumWriter::instance ();
	node->set_property ("rta-warp", ew.write (typeid (Warp).name (), _warp));
	node->set_property ("rta-speed", ew.write (typeid (Speed).name (), _speed));
	for (RTA const& r : _rta) {
		XMLNode* child = node->add_child ("RouteID");
		child->set_property ("id", r.route ()->id ().to_s ());
	}
	return node;
}

bool
RTAManager::attached (std::shared_ptr<Route> route) const
{
	for (RTA const& r : _rta) {
		if (r.route () == route) {
			return true;
		}
	}
	return false;
}

void
RTAManager::attach (std::shared_ptr<Route> route)
{
	if (!route || attached (route)) {
		return;
	}
	limit_active_rta ();

	std::list<RTA>::iterator i;
	try {
		if (route->is_master ()) {
			_rta.emplace_front (route);
			i = _rta.begin ();
		} else {
			_rta.emplace_back (route);
			i = std::prev (_rta.end ());
		}
	} catch (...) {
		return;
	}
	i->set_rta_speed (_speed);
	i->set_rta_warp (_warp);
	if (std::shared_ptr<Delivery> d = i->delivery ()) {
		d->set_analysis_active (_active);
	}

	route->gui_changed ("rta", this); /* EMIT SIGNAL */

	// The handler holds the route weakly; a shared pointer in it would let the route's own signal
	// keep the route alive.
	std::weak_ptr<Route> wr (route);
	route->DropReferences.connect (*this, ZELT::invalidator (*this), [this, wr] () { route_removed (wr); }, gui_loop ());
}

void
RTAManager::limit_active_rta ()
{
	uint32_t const limit = UIConfiguration::instance ().get_max_active_rta ();
	// A limit of 0 or 1 means no limit. The count includes the master, and reaching the limit is
	// enough: at 4 of 4 one goes, which leaves a place for the route about to be attached.
	if (limit < 2 || _rta.size () < limit) {
		return;
	}
	for (RTA const& r : _rta) {
		if (!r.route ()->is_master ()) {
			remove (r.route ());
			// The loop has to end here, since remove erased the element it stood on.
			return;
		}
	}
}

void
RTAManager::parameter_changed (std::string const& p)
{
	if (p == "max-active-rta") {
		limit_active_rta ();
	}
}

void
RTAManager::remove (std::shared_ptr<Route> route)
{
	if (_clearing || !route) {
		return;
	}
	_rta.remove_if ([&] (RTA const& r) { return r.route () == route; });
	route->gui_changed ("rta", this); /* EMIT SIGNAL */
	if (_rta.empty ()) {
		SignalReady (); /* EMIT SIGNAL */
	}
}

void
RTAManager::route_removed (std::weak_ptr<Route> wr)
{
	if (!_session || (_session->state_of_the_state () & (Session::Deletion | Session::InCleanup))) {
		return;
	}
	if (std::shared_ptr<Route> r = wr.lock ()) {
		remove (r);
	}
}

void
RTAManager::clear ()
{
	// A listener to the signal below may call remove; the flag makes that do nothing, so the
	// iterator stays valid. Restoring the earlier value instead of false keeps nested calls
	// guarded.
	bool const was = _clearing;
	_clearing = true;
	for (auto i = _rta.begin (); i != _rta.end ();) {
		if (i->route ()->is_master ()) {
			++i;
			continue;
		}
		// Keeps the route alive past the erase, which destroys the RTA and its reference, so that
		// the signal can still be sent.
		std::shared_ptr<Route> r = i->route ();
		i = _rta.erase (i);
		r->gui_changed ("rta", this); /* EMIT SIGNAL */
	}
	_clearing = was;
	if (_rta.empty ()) {
		SignalReady (); /* EMIT SIGNAL */
	}
}

void
RTAManager::set_active (bool yn)
{
	if (_active == yn) {
		return;
	}
	_active = yn;
	for (RTA& r : _rta) {
		std::shared_ptr<Delivery> d = r.delivery ();
		if (!yn) {
			if (d) {
				d->set_analysis_active (false);
			}
			continue;
		}
		/* nothing captured before now is analysed */
		r.reset ();
		if (d) {
			d->set_analysis_active (true);
		}
	}
}

void
RTAManager::set_rta_speed (Speed s)
{
	if (s == _speed) {
		return;
	}
	_speed = s;
	for (RTA& r : _rta) {
		r.set_rta_speed (s);
	}
	SettingsChanged (); /* EMIT SIGNAL */
}

void
RTAManager::set_rta_warp (Warp w)
{
	if (w == _warp) {
		return;
	}
	_warp = w;
	for (RTA& r : _rta) {
		r.set_rta_warp (w);
	}
	SettingsChanged (); /* EMIT SIGNAL */
}

void
RTAManager::run_rta ()
{
	bool ready = false;
	for (RTA& r : _rta) {
		// The |= calls run for each analyser even after one reported a spectrum; a
		// short-circuiting test would leave the later rings to fill up.
		ready |= r.run ();
	}
	if (ready) {
		SignalReady (); /* EMIT SIGNAL */
	}
}

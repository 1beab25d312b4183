/*
 * Builds a panner that fits a delivery's channel counts, publishes it to the process thread, and
 * mixes inputs to outputs through it or, without one, straight across. Selection goes through
 * configure_io, whether the counts change, the user picks a URI or a send switches pannables. The
 * new panner is stored as a shared_ptr under _lock for other threads and as an atomic raw pointer
 * for run. A send can also have its own pannable, kept as saved text until something needs the
 * object. Changed and PannableChanged are emitted with _lock released.
 */
#include "velmor/mixer/panner_shell.h"

#include "zelt/xml.h"

#include "velmor/mixer/panner.h"
#include "velmor/backend/audioengine.h"
#include "velmor/mixer/pannable.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"
#include "velmor/config/rc_configuration.h"

using namespace VELMOR;

PannerShell::PannerShell (std::string const& name, Session& s, std::shared_ptr<Pannable> p, Temporal::TimeDomain td, bool is_send)
	: SessionObject (s, name)
	, _rt_panner (nullptr)
	, _pannable_route (p)
	, _is_send (is_send)
	, _panlinked (true)
	, _bypassed (false)
	, _force_reselect (false)
	, _time_domain (td)
{
	if (is_send) {
		// Without a Config a send starts linked. One that starts unlinked gets its pannable here,
		// so that made_unlinked_pannable already has it for the first cycle.
		_panlinked = Config ? Config->get_link_send_and_route_panner () : true;
		if (!_panlinked) {
			unlinked_pannable ();
		}
	}
}

PannerShell::~PannerShell ()
{
}

std::shared_ptr<Panner>
PannerShell::panner () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _panner;
}

std::string
PannerShell::current_panner_uri () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _current_panner_uri;
}

std::string
PannerShell::user_selected_panner_uri () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _user_selected_panner_uri;
}

std::string
PannerShell::panner_gui_uri () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _panner_gui_uri;
}

std::shared_ptr<Pannable>
PannerShell::unlinked_pannable () const
{
	if (!_is_send) {
		return std::shared_ptr<Pannable> ();
	}
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (_pannable_internal) {
			return _pannable_internal;
		}
	}
	/* made (and given its saved state) outside the lock: its controls announce their values */
	std::shared_ptr<Pannable> p (new Pannable (_session, _time_domain));
	std::string saved;
	int version = 0;
	{
		std::lock_guard<std::mutex> lm (_lock);
		// Taken out rather than copied: once the object exists, get_state saves the object's own
		// state and the text has no further use.
		saved.swap (_pannable_state);
		version = _pannable_state_version;
	}
	if (!saved.empty ()) {
		XMLTree t;
		if (t.read_buffer (saved) && t.root ()) {
			p->set_state (*t.root (), version);
		}
	}
	// The lock was dropped while the pannable was built, so two callers may each have made one.
	// The check keeps the first to arrive and the other is freed on return, so the raw pointer
	// does not change once it is set.
	std::lock_guard<std::mutex> lm (_lock);
	if (!_pannable_internal) {
		_pannable_internal = p;
		_rt_pannable_internal.store (p.get (), std::memory_order_release);
	}
	return _pannable_internal;
}

// A linked send uses the route's pannable like any other shell. With no route pannable a send
// falls back on its own, while another shell gets null, which configure_io answers by making no
// panner.
std::shared_ptr<Pannable>
PannerShell::pannable () const
{
	if (_is_send && !_panlinked) {
		return unlinked_pannable ();
	}
	return _pannable_route ? _pannable_route : unlinked_pannable ();
}

std::string
PannerShell::describe_parameter (Noktal::Parameter const& p)
{
	switch ((AutomationType) p.type ()) {
	case PanAzimuthAutomation: return "Azimuth";
	case PanWidthAutomation: return "Width";
	default: return automation_type_to_symbol ((AutomationType) p.type ());
	}
}

// Ends with no panner when there are fewer than two outputs, no input, no fitting panner or no
// pannable; the counts are stored and Changed is emitted all the same. The early return needs an
// existing panner, so a shell without one goes through the selection on each call.
void
PannerShell::configure_io (ChanCount in, ChanCount out)
{
	const uint32_t nins = in.n_audio ();
	const uint32_t nouts = out.n_audio ();
	if (_panner && _in == in && _out == out && !_force_reselect) {
		return;
	}
	_in = in;
	_out = out;
	std::shared_ptr<Panner> np;
	std::string uri;
	std::string gui_uri;
	if (nouts >= 2 && nins >= 1) {
		PannerInfo const* pi = PannerManager::instance ().select_panner (in, out, _user_selected_panner_uri);
		if (pi) {
			std::shared_ptr<Pannable> pb = pannable ();
			if (pb) {
				// Configured in full before it reaches _rt_panner, since a cycle may pick it up at
				// once.
				np.reset (pi->factory (pb));
				np->configure_io (in, out);
				pb->set_panner (np);
				uri = pi->uri;
				gui_uri = pi->gui_uri;
			}
		}
	}
	{
		std::lock_guard<std::mutex> lm (_lock);
		std::shared_ptr<Panner> old = _panner;
		_panner = np;
		_rt_panner.store (np.get (), std::memory_order_seq_cst);
		/* a cycle running now may still use the old panner: it goes off the process
		 * thread once no cycle can see it */
		if (old) {
			// The function can be empty because its capture is what keeps the old panner alive.
			// The atomic pointer is already replaced, so a cycle that starts later cannot load the
			// old one.
			_session.engine ().retire ([old] () {});
		}
		_current_panner_uri = uri;
		_panner_gui_uri = gui_uri;
		_force_reselect = false;
	}
	Changed ();
}

// True only when a reselection is needed. Picking the panner that was already selected
// automatically records the choice, so later selections prefer it, but returns false because the
// running panner can stay.
bool
PannerShell::set_user_selected_panner_uri (std::string const& uri)
{
	if (uri == _user_selected_panner_uri) {
		return false;
	}
	{
		std::lock_guard<std::mutex> lm (_lock);
		_user_selected_panner_uri = uri;
	}
	if (uri == _current_panner_uri) {
		return false;
	}
	_force_reselect = true;
	return true;
}

bool
PannerShell::select_panner_by_uri (std::string const& uri)
{
	if (!PannerManager::instance ().get_by_uri (uri)) {
		return false;
	}
	// False covers both a repeated choice and a panner already running, so the answer comes from
	// the current URI. Repeating a choice that did not fit the counts gives false again.
	if (!set_user_selected_panner_uri (uri)) {
		return uri == _current_panner_uri;
	}
	ChanCount in = _in, out = _out;
	// Cleared so that configure_io does not take the counts as unchanged; the copies above carry
	// the real ones.
	_in = ChanCount ();
	configure_io (in, out);
	// select_panner falls back on the highest priority when the chosen panner does not fit, hence
	// the comparison. The choice stays recorded either way.
	return _current_panner_uri == uri;
}

void
PannerShell::set_bypassed (bool yn)
{
	if (yn != _bypassed) {
		_bypassed = yn;
		Changed ();
	}
}

void
PannerShell::set_linked_to_route (bool yn)
{
	if (!_is_send || yn == _panlinked) {
		return;
	}
	if (!yn) {
		/* (made before the process thread sees the send pan on its own) */
		unlinked_pannable ();
	}
	// Set before configure_io, because pannable () reads it to decide which pannable the new
	// panner is built on.
	_panlinked = yn;
	/* the panner moves to the other pannable */
	ChanCount in = _in, out = _out;
	_in = ChanCount ();
	_force_reselect = true;
	configure_io (in, out);
	PannableChanged ();
}

void
PannerShell::distribute_no_automation (BufferSet& inbufs, BufferSet& outbufs, pframes_t nframes, gain_t gain_coeff)
{
	const uint32_t nouts = outbufs.count ().n_audio ();
	const uint32_t nins = inbufs.count ().n_audio ();
	if (nouts == 0) {
		return;
	}
	Panner* p = rt_panner ();
	if (p && !_bypassed && nouts > 1) {
		/* the panner defines every output */
		p->distribute_replacing (inbufs, outbufs, gain_coeff, nframes);
		return;
	}
	/* no panner: input n goes to output n mod outputs, mixed when there are more inputs */
	for (uint32_t o = 0; o < nouts; ++o) {
		outbufs.get_audio (o).silence (nframes);
	}
	for (uint32_t i = 0; i < nins; ++i) {
		// This adds, so the outputs had to be silenced first, and the two buffer sets must not
		// share data or that would wipe the inputs. With 3 inputs and 2 outputs, inputs 0 and 2
		// are summed in output 0 and input 1 goes to output 1; with 1 input, output 1 stays
		// silent.
		outbufs.get_audio (i % nouts).accumulate_with_gain_from (inbufs.get_audio (i).data (), nframes, gain_coeff);
	}
}

void
PannerShell::run (BufferSet& inbufs, BufferSet& outbufs, samplepos_t, samplepos_t, pframes_t nframes, gain_t gain_coeff)
{
	distribute_no_automation (inbufs, outbufs, nframes, gain_coeff);
}

XMLNode&
PannerShell::get_state () const
{
	XMLNode* node = new XMLNode ("PannerShell");
	node->set_property ("bypassed", (bool) _bypassed);
	node->set_property ("user-panner", user_selected_panner_uri ());
	node->set_property ("linked-to-route", (bool) _panlinked);
	// The send's own pan is saved even while it is linked, so that unlinking after a reload finds
	// it again.
	if (_is_send) {
		std::shared_ptr<Pannable> made;
		std::string saved;
		{
			std::lock_guard<std::mutex> lm (_lock);
			made = _pannable_internal;
			saved = _pannable_state;
		}
		if (made) {
			node->add_child_nocopy (made->get_state ());
		} else {
			if (saved.empty ()) {
				/* a send never saved: a fresh pannable's state, kept from now
				 * on (its controls' ids stay those of the file) */
				Pannable fresh (_session, _time_domain);
				XMLTree t (&fresh.get_state ());
				saved = t.write_buffer ();
				std::lock_guard<std::mutex> lm (_lock);
				if (_pannable_state.empty ()) {
					_pannable_state = saved;
				}
			}
			XMLTree t;
			if (t.read_buffer (saved) && t.root ()) {
				node->add_child_copy (*t.root ());
			}
		}
	}
	return *node;
}

int
PannerShell::set_state (XMLNode const& node, int version)
{
	bool yn;
	if (node.get_property ("bypassed", yn)) {
		set_bypassed (yn);
	}
	bool linked = _panlinked;
	if (node.get_property ("linked-to-route", yn)) {
		linked = yn;
	}
	std::string uri;
	if (node.get_property ("user-panner", uri)) {
		{
			std::lock_guard<std::mutex> lm (_lock);
			_user_selected_panner_uri = uri;
		}
		// No panner is built here: the flag makes the next configure_io select again even when the
		// counts are unchanged.
		_force_reselect = true;
	}
	XMLNode* pn = node.child ("Pannable");
	if (pn && _is_send) {
		std::shared_ptr<Pannable> made;
		{
			std::lock_guard<std::mutex> lm (_lock);
			made = _pannable_internal;
			if (!made) {
				/* kept as text until the send pans on its own or its pan is shown */
				XMLTree t (new XMLNode (*pn));
				_pannable_state = t.write_buffer ();
				_pannable_state_version = version;
			}
		}
		if (made) {
			made->set_state (*pn, version);
		}
	}
	// Comes after the saved text is stored, so that the pannable is made with that state, and
	// before _panlinked changes, so that the process thread finds it once it sees the send
	// unlinked.
	if (_is_send && !linked) {
		unlinked_pannable ();
	}
	_panlinked = linked;
	return 0;
}

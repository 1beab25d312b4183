/*
 * Takes a route's audio to its output ports. run feeds the analysis tap, asks target_gain where
 * the gain should go, pans or ramps the buffers and copies them out. _current_gain carries the
 * gain reached from one cycle to the next, so a mute or a lost assignment fades instead of
 * clicking. Channel counts are settled beforehand in configure_io, which also fits the panner and
 * sizes the buffers that run falls back on.
 */
#include <cmath>

#include "velmor/mixer/delivery.h"
#include "velmor/mixer/analysis_tap.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/internal_return.h"
#include "velmor/mixer/port_insert.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/meter.h"
#include "velmor/process/buffer.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/backend/audioengine.h"

using namespace VELMOR;

const gain_t Delivery::GAIN_COEFF_ZERO = 0.f;
const gain_t Delivery::GAIN_COEFF_UNITY = 1.f;
bool Delivery::panners_legal = false;
ZELT::Signal<void ()> Delivery::PannersLegal;


/* ---- Delivery */

Delivery::Delivery (Session& s, std::shared_ptr<IO> io, std::shared_ptr<Pannable> pannable, std::shared_ptr<MuteMaster> mm, std::string const& name, Role r)
	: IOProcessor (s, std::shared_ptr<IO> (), role_requires_output_ports (r) ? io : std::shared_ptr<IO> (), name)
	, _role (r)
	, _output_buffers (new BufferSet)
	, _port_view (new BufferSet)
	, _current_gain (GAIN_COEFF_UNITY)
	, _mute_master (mm)
	, _no_outs_cuz_we_no_monitor (false)
	, _no_panner_reset (false)
	, _analysis_tap (new AnalysisTap)
{
	if (r & (Delivery::Send | Delivery::Aux | Delivery::Foldback)) {
		_panshell.reset (new PannerShell (name, s, pannable, Temporal::AudioTime, true));
	} else {
		_panshell.reset (new PannerShell (name, s, pannable, Temporal::AudioTime, false));
	}
	make_port_view ();
	activate ();
}

Delivery::Delivery (Session& s, std::shared_ptr<Pannable> pannable, std::shared_ptr<MuteMaster> mm, std::string const& name, Role r)
	: IOProcessor (s, false, role_requires_output_ports (r), name, "", DataType::AUDIO, r == Delivery::Send)
	, _role (r)
	, _output_buffers (new BufferSet)
	, _port_view (new BufferSet)
	, _current_gain (GAIN_COEFF_UNITY)
	, _mute_master (mm)
	, _no_outs_cuz_we_no_monitor (false)
	, _no_panner_reset (false)
	, _analysis_tap (new AnalysisTap)
{
	_panshell.reset (new PannerShell (name, s, pannable, Temporal::AudioTime, (r & (Delivery::Send | Delivery::Aux | Delivery::Foldback)) != 0));
	make_port_view ();
	activate ();
}

void
Delivery::make_port_view ()
{
	/* Views of port memory, no storage of their own. Made once and never grown: the
	 * process thread reads them without a lock. More outputs than this go through the
	 * mix buffers and a copy. */
	_port_view->ensure_buffers (DataType::AUDIO, 32, 0);
}

Delivery::~Delivery ()
{
	delete _output_buffers;
	delete _port_view;
}

std::string
Delivery::display_name () const
{
	switch (_role) {
	case Main: return "main outs";
	case Listen: return "listen";
	case Send:
	case Insert:
	default: return name ();
	}
}

bool
Delivery::set_name (std::string const& n)
{
	return IOProcessor::set_name (n);
}

// Returns false and leaves r untouched when the property is absent or unknown, so a caller can
// keep its default.
bool
Delivery::role_from_xml (XMLNode const& node, Role& r)
{
	std::string s;
	if (!node.get_property ("role", s)) {
		return false;
	}
	if (s == "Main") r = Main;
	else if (s == "Send") r = Send;
	else if (s == "Listen") r = Listen;
	else if (s == "Insert") r = Insert;
	else if (s == "Aux") r = Aux;
	else if (s == "Foldback") r = Foldback;
	else return false;
	return true;
}

// With an output the panner spreads over its ports as they are now, otherwise over the configured
// channels.
uint32_t
Delivery::pan_outs () const
{
	if (_output) {
		return _output->n_ports ().n_audio ();
	}
	return _configured_output.n_audio ();
}

bool
Delivery::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	/* after the main outs the route carries what left through its outputs (a meter there reads them) */
	if (_role == Main && _output && _output->n_ports ().n_audio () > 0) {
		// A mono route with two output ports thus reports 2 audio channels, while MIDI keeps its
		// input count.
		out = ChanCount (DataType::AUDIO, _output->n_ports ().n_audio ()) + ChanCount (DataType::MIDI, in.n_midi ());
		return true;
	}
	out = in;
	return true;
}

bool
Delivery::configure_io (ChanCount in, ChanCount out)
{
	if (!Processor::configure_io (in, out)) {
		return false;
	}
	reset_panner ();
	const ChanCount outs = ChanCount::max (in, _output ? _output->n_ports () : ChanCount ());
	// Sized here so that run need not allocate. There are at least 2 audio channels and 8192
	// samples, so even one input to one output gets two buffers.
	_output_buffers->ensure_buffers (ChanCount::max (outs, ChanCount (DataType::AUDIO, 2)), std::max<size_t> (_session.get_block_size (), 8192));
	return true;
}

void
Delivery::reset_panner ()
{
	// While deferred, changes in channel count leave the panner alone; allow_pan_reset then makes
	// up for them with one reset.
	if (_no_panner_reset || !_panshell) {
		return;
	}
	ChanCount outs (DataType::AUDIO, pan_outs ());
	_panshell->configure_io (_configured_input, outs);
}

void
Delivery::defer_pan_reset ()
{
	_no_panner_reset = true;
}

void
Delivery::allow_pan_reset ()
{
	_no_panner_reset = false;
	reset_panner ();
}

void
Delivery::unpan ()
{
	if (_panshell) {
		_panshell->set_bypassed (true);
	}
}

std::shared_ptr<Panner>
Delivery::panner () const
{
	return _panshell ? _panshell->panner () : std::shared_ptr<Panner> ();
}

void
Delivery::set_gain_control (std::shared_ptr<GainControl> gc)
{
	_gain_control = gc;
}

// The gain to reach by the end of the cycle. The earlier tests win: unassigned gives zero whatever
// the mute state, then the monitoring flag gives zero, and without a mute master the gain is
// unity.
gain_t
Delivery::target_gain ()
{
	if (_unassigned.load (std::memory_order_relaxed)) {
		return GAIN_COEFF_ZERO;
	}
	if (_no_outs_cuz_we_no_monitor || !_mute_master) {
		return _no_outs_cuz_we_no_monitor ? GAIN_COEFF_ZERO : GAIN_COEFF_UNITY;
	}
	MuteMaster::MutePoint mp = MuteMaster::Main;
	switch (_role) {
	case Main: mp = MuteMaster::Main; break;
	case Listen: mp = MuteMaster::Listen; break;
	case Send:
	case Insert:
	case Aux:
	case Foldback:
		/* sends before the fader follow the pre-fader mute point */
		mp = _pre_fader ? MuteMaster::PreFader : MuteMaster::PostFader;
		break;
	default: break;
	}
	gain_t g = _mute_master->mute_gain_at (mp);
	if (_role == Listen) {
		/* listening is not affected by others soloing */
		g = _mute_master->muted_by_self_at (mp) ? GAIN_COEFF_ZERO : GAIN_COEFF_UNITY;
	}
	return g;
}

void
Delivery::no_outs_cuz_we_no_monitor (bool yn)
{
	_no_outs_cuz_we_no_monitor = yn;
}

void
Delivery::run (BufferSet& bufs, samplepos_t start, samplepos_t end, double, pframes_t nframes, bool)
{
	// Comes before the early return, so the analyser sees what enters even without an output or
	// while inactive.
	_analysis_tap->write (bufs, nframes);
	if (!_output || !_pending_active) {
		return;
	}
	const gain_t tgain = target_gain ();
	const ChanCount outs = _output->n_ports ();
	const uint32_t nouts = outs.n_audio ();

	if (nouts >= 2 && _panshell && _panshell->rt_panner () && !_panshell->bypassed () && bufs.count ().n_audio () > 0) {
		/* pan the route's channels onto the outputs: straight into the ports' buffers when
		 * they can be had, else through the session's mix buffers (or ours) and a copy */
		BufferSet* obp = _port_view;
		// Direct only if the view has enough buffers and every port gave its own. If a single port
		// could not, the whole cycle takes the way through the copy.
		const bool direct = _port_view->available ().n_audio () >= nouts && _output->audio_port_buffers (*_port_view, nframes) == nouts;
		if (!direct) {
			obp = &_session.get_mix_buffers (ChanCount (DataType::AUDIO, nouts));
			// The session's buffers may be fewer than asked for; ours were sized in configure_io.
			if (obp->count ().n_audio () < nouts) {
				obp = _output_buffers;
			}
		}
		BufferSet& ob = *obp;
		ob.set_count (ChanCount (DataType::AUDIO, nouts));
		// With current and target both at 0.5 the panner takes the gain in. Going from 1 to 0 it
		// pans at its own gains, and apply_gain ramps the result afterwards. A target of zero
		// takes that second way even when steady.
		if (fabsf (tgain - _current_gain) < 1e-6f && tgain != 0.f) {
			/* a steady gain goes into the panner's own gains: one pass */
			_panshell->run (bufs, ob, start, end, nframes, tgain);
			_current_gain = tgain;
		} else {
			_panshell->run (bufs, ob, start, end, nframes);
			_current_gain = Amp::apply_gain (ob, _session.nominal_sample_rate (), nframes, _current_gain, tgain, false);
		}
		if (!direct) {
			_output->copy_to_outputs (ob, DataType::AUDIO, nframes, 0);
		}
		/* what left the route is what a meter after us reads */
		const uint32_t n = std::min (nouts, bufs.available ().n_audio ());
		// The copy is skipped when nothing later reads the outputs; the channel count is set all
		// the same.
		if (_outputs_read_after.load (std::memory_order_relaxed)) {
			for (uint32_t i = 0; i < n; ++i) {
				bufs.get_audio (i).read_from (ob.get_audio (i).data (), nframes);
			}
		}
		bufs.set_count (ChanCount (DataType::AUDIO, n) + ChanCount (DataType::MIDI, bufs.count ().n_midi ()));
	} else {
		// Without panning the gain is applied to bufs itself, so processors further on get the
		// scaled signal. The false leaves MIDI velocities alone.
		_current_gain = Amp::apply_gain (bufs, _session.nominal_sample_rate (), nframes, _current_gain, tgain, false);
		_output->copy_to_outputs (bufs, DataType::AUDIO, nframes, 0);
	}
	_output->copy_to_outputs (bufs, DataType::MIDI, nframes, 0);
}

bool
Delivery::analysis_active () const
{
	return _analysis_tap->active ();
}

void
Delivery::set_analysis_active (bool yn)
{
	_analysis_tap->set_active (yn);
}

void
Delivery::flush_buffers (samplecnt_t nframes)
{
	if (_output) {
		_output->silence (nframes);
	}
}

void
Delivery::realtime_locate (bool)
{
	if (_output) {
		for (auto const& p : _output->ports ()) {
			p->realtime_locate ();
		}
	}
}

XMLNode&
Delivery::state () const
{
	XMLNode& node = IOProcessor::state ();
	const char* r = "Main";
	switch (_role) {
	case Main: r = "Main"; break;
	case Send: r = "Send"; break;
	case Listen: r = "Listen"; break;
	case Insert: r = "Insert"; break;
	case Aux: r = "Aux"; break;
	case Foldback: r = "Foldback"; break;
	default: break;
	}
	node.set_property ("role", std::string (r));
	if (_panshell) {
		node.add_child_nocopy (_panshell->get_state ());
	}
	return node;
}

int
Delivery::set_state (XMLNode const& node, int version)
{
	IOProcessor::set_state (node, version);
	XMLNode* ps = node.child ("PannerShell");
	if (ps && _panshell) {
		_panshell->set_state (*ps, version);
		// Fits the restored shell to the present channel counts, which may differ from those it
		// was saved with.
		reset_panner ();
	}
	return 0;
}

void
Delivery::set_polarity_control (std::shared_ptr<AutomationControl> c)
{
	if (c == _polarity_control) {
		return;
	}
	// Readers use the raw pointer in _rt_polarity, so the replaced control is parked here before
	// the swap. It is let go only when no read is under way; otherwise it stays until a later swap
	// finds none.
	if (_polarity_control) {
		_former_polarity.push_back (_polarity_control);
	}
	_polarity_control = c;
	_rt_polarity.store (c.get ());
	/* a read that starts from now on finds the new control; when none is
	 * under way, no earlier control can still be in use */
	if (!_rt_polarity_reading.load ()) {
		_former_polarity.clear ();
	}
}

bool
Delivery::polarity_inverted () const
{
	// The flag goes up before the pointer is loaded, and set_polarity_control stores the pointer
	// before it checks the flag, so a read that still got the old control is noticed. As there is
	// one flag and not a count, this holds for one reading thread at a time.
	_rt_polarity_reading.store (true);
	AutomationControl const* c = _rt_polarity.load ();
	// Without a control the signal is not inverted; a value of exactly 0.5 counts as inverted.
	bool const inverted = c && c->get_value () >= 0.5;
	_rt_polarity_reading.store (false);
	return inverted;
}

/*
 * Keeps automation controls in a map guarded by _control_lock and drives them with the transport.
 * The process thread calls automation_run, which moves values and raises
 * _automation_changes_pending; another thread then calls deliver_automation_changes to send the
 * signals. Outside that cycle, walks that reach into lists or listeners use the copy from
 * controls(), so the lock is free meanwhile and the shared pointers keep each control alive.
 * Starting the transport begins write passes, stopping ends them and locating refreshes values.
 */
#include "velmor/control/automatable.h"
#include "velmor/control/automation_watch.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/automation_pass_writer.h"
#include "velmor/control/automation_types.h"
#include "velmor/config/rc_configuration.h"

using namespace VELMOR;

Automatable::Automatable (Session& s)
	: _a_session (s)
{
}

Automatable::~Automatable ()
{
	std::lock_guard<std::mutex> lm (_control_lock);
	_controls.clear ();
}

std::shared_ptr<AutomationControl>
Automatable::automation_control (Noktal::Parameter const& p, bool create_if_missing)
{
	{
		std::lock_guard<std::mutex> lm (_control_lock);
		auto i = _controls.find (p);
		if (i != _controls.end ()) {
			return i->second;
		}
	}
	if (!create_if_missing) {
		return std::shared_ptr<AutomationControl> ();
	}
	// The lock is released before this call because add_control takes the same non-recursive mutex
	// and would deadlock. A null from the factory is passed on and nothing is stored.
	std::shared_ptr<AutomationControl> c = control_factory (p);
	if (c) {
		add_control (c);
	}
	return c;
}

std::shared_ptr<const AutomationControl>
Automatable::automation_control (Noktal::Parameter const& p) const
{
	std::lock_guard<std::mutex> lm (_control_lock);
	auto i = _controls.find (p);
	return i == _controls.end () ? std::shared_ptr<const AutomationControl> () : i->second;
}

std::shared_ptr<AutomationControl>
Automatable::control_factory (Noktal::Parameter const& p)
{
	ParameterDescriptor d (p);
	return std::make_shared<AutomationControl> (_a_session, p, d, std::make_shared<AutomationList> (p, d));
}

void
Automatable::add_control (std::shared_ptr<AutomationControl> c)
{
	if (!c) return;
	std::lock_guard<std::mutex> lm (_control_lock);
	// A control already kept under this parameter is replaced.
	_controls[c->parameter ()] = c;
}

void
Automatable::remove_control (std::shared_ptr<AutomationControl> c)
{
	if (!c) return;
	std::lock_guard<std::mutex> lm (_control_lock);
	auto i = _controls.find (c->parameter ());
	// Only the very object passed in is dropped; another control since stored under the same
	// parameter stays.
	if (i != _controls.end () && i->second == c) {
		_controls.erase (i);
	}
}

Automatable::Controls
Automatable::controls () const
{
	std::lock_guard<std::mutex> lm (_control_lock);
	return _controls;
}

std::string
Automatable::describe_parameter (Noktal::Parameter const& p)
{
	switch ((AutomationType) p.type ()) {
	case GainAutomation: return "Fader";
	case TrimAutomation: return "Trim";
	case MuteAutomation: return "Mute";
	case SoloAutomation: return "Solo";
	case PanAzimuthAutomation: return "Azimuth";
	case PanWidthAutomation: return "Width";
	case PanElevationAutomation: return "Elevation";
	case PanFrontBackAutomation: return "Front/Back";
	case PanLFEAutomation: return "LFE";
	case PhaseAutomation: return "Polarity";
	case BusSendLevel:
	case SurroundSendLevel: return "Send Level";
	case MainOutVolume: return "Volume";
	case MidiVelocityAutomation: return "Velocity";
	default: break;
	}
	return automation_type_to_symbol ((AutomationType) p.type ());
}

AutoState
Automatable::get_parameter_automation_state (Noktal::Parameter const& p)
{
	// Looks up without creating: a parameter that has no control reports Off and still has none
	// afterwards.
	auto c = automation_control (p);
	return c ? c->automation_state () : Off;
}

void
Automatable::set_parameter_automation_state (Noktal::Parameter const& p, AutoState s)
{
	auto c = automation_control (p, true);
	// The signal fires only on a real change, although the control has been created by now even if
	// its state already matches.
	if (c && c->automation_state () != s) {
		c->set_automation_state (s);
		AutomationStateChanged ();
	}
}

std::set<Noktal::Parameter>
Automatable::what_can_be_automated () const
{
	std::set<Noktal::Parameter> r;
	std::lock_guard<std::mutex> lm (_control_lock);
	for (auto const& i : _controls) {
		if (!(i.second->flags () & ZELT::Controllable::NotAutomatable)) {
			r.insert (i.first);
		}
	}
	return r;
}

bool
Automatable::find_next_event (Temporal::timepos_t const& start, Temporal::timepos_t const& end, Temporal::timepos_t& next) const
{
	bool found = false;
	for (auto const& i : controls ()) {
		auto l = i.second->alist ();
		if (!l || !l->automation_playback ()) continue;
		Temporal::timepos_t x;
		double y;
		if (l->rt_safe_earliest_event (start, end, x, y, false)) {
			// Keeps the smallest time over the lists: answers of 4800, 1200 and 9600 leave next at
			// 4800, then 1200, then still 1200. Without any event next is not written.
			if (!found || x < next) {
				next = x;
				found = true;
			}
		}
	}
	return found;
}

void
Automatable::automation_run (samplepos_t start, pframes_t nframes)
{
	if (AutomationList::lists_in_use () == 0) {
		return;
	}
	// The process thread must not wait here, so when another thread holds the map this cycle
	// follows no automation and the next one tries again.
	std::unique_lock<std::mutex> lm (_control_lock, std::try_to_lock);
	if (!lm.owns_lock ()) {
		return;
	}
	bool changed = false;
	for (auto const& i : _controls) {
		i.second->automation_run (start, nframes);
		changed = changed || i.second->automation_change_pending ();
	}
	if (changed) {
		_automation_changes_pending.store (true, std::memory_order_release);
	}
}

void
Automatable::deliver_automation_changes ()
{
	// The relaxed load spares idle calls the costlier exchange. The flag is cleared before the
	// walk, so a change raised during it sets the flag again for the next call.
	if (!_automation_changes_pending.load (std::memory_order_relaxed) || !_automation_changes_pending.exchange (false, std::memory_order_acq_rel)) {
		return;
	}
	/* the signals go out without the lock: listeners may ask for controls */
	for (auto const& i : controls ()) {
		i.second->deliver_automation_change ();
	}
}

void
Automatable::non_realtime_transport_start ()
{
	for (auto const& i : controls ()) {
		auto l = i.second->alist ();
		if (!l) continue;
		/* (a touch or a value set since the roll began has begun its pass already) */
		AutomationPassWriter::begin_roll_pass (_a_session, *l);
	}
}

void
Automatable::transport_stopped (samplepos_t now)
{
	for (auto const& i : controls ()) {
		auto c = i.second;
		auto l = c->alist ();
		if (!l) continue;
		// The pass is finished before the state changes below. Without a Config the thinning
		// factor passed is 0.0.
		if (l->in_write_pass ()) {
			l->write_pass_finished (Temporal::timepos_t (now), Config ? Config->get_automation_thinning_factor () : 0.0);
		}
		/* a latched control lets go when the transport stops */
		if (l->automation_state () == Latch && c->touching ()) {
			c->set_touching (false);
			l->stop_touch (Temporal::timepos_t (now));
		}
		/* after a write pass the control goes on touching */
		if (l->automation_state () == Write) {
			l->set_automation_state (Touch);
		}
		/* (no longer writing: not sampled any more) */
		AutomationWatch::instance ()->follow (c);
	}
}

void
Automatable::transport_located (samplepos_t now)
{
	/* The value the list holds here, as playback gives it. Not set as the
	 * user sets a value: a control touched since this was asked for (a
	 * latch at the roll's start) keeps the user's value, and what playback
	 * gives is never written back into the list. */
	bool changed = false;
	for (auto const& i : controls ()) {
		auto l = i.second->alist ();
		if (l && !l->empty ()) {
			i.second->automation_run (now, 0);
			changed = changed || i.second->automation_change_pending ();
		}
	}
	// The flag has to be raised first, since deliver_automation_changes returns early when it is
	// clear.
	if (changed) {
		_automation_changes_pending.store (true, std::memory_order_release);
		deliver_automation_changes ();
	}
}

// The node is allocated here and not kept, so the caller has to take it over.
XMLNode&
Automatable::get_automation_xml_state () const
{
	XMLNode* node = new XMLNode ("Automation");
	for (auto const& i : controls ()) {
		auto l = i.second->alist ();
		// An empty list is still written when its state is not Off, which would otherwise be lost
		// on reload.
		if (l && (!l->empty () || l->automation_state () != Off)) {
			node->add_child_nocopy (l->get_state ());
		}
	}
	return *node;
}

int
Automatable::set_automation_xml_state (XMLNode const& node, Noktal::Parameter)
{
	for (auto c : node.children ()) {
		if (c->name () != "AutomationList") continue;
		std::string id;
		if (!c->get_property ("automation-id", id)) continue;
		AutomationType t = automation_type_from_symbol (id);
		if (t == NullAutomation) continue;
		// Creates the control if needed, so a saved list loads even when nothing has asked for its
		// parameter yet. Nodes skipped above do not fail the load; the result is 0 regardless.
		auto ac = automation_control (Noktal::Parameter (t), true);
		if (ac && ac->alist ()) {
			ac->alist ()->set_state (*c, 0);
		}
	}
	return 0;
}

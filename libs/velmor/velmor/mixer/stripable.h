#pragma once

#include <memory>
#include <string>

#include "zelt/signals.h"

#include "velmor/util/types.h"
#include "velmor/session/session_object.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/control/automation_types.h"

namespace VELMOR {

class AutomationControl;
class GainControl;
class PeakMeter;
class SoloControl;
class MuteControl;
class PhaseControl;
class SoloIsolateControl;
class SoloSafeControl;
class MonitorControl;
class MonitorProcessor;
class RecordEnableControl;
class RecordSafeControl;
class VCA;

/* Anything that may appear as a strip in a mixer: routes and VCAs.
 * Held by the session through shared pointers (routes in its route list, VCAs in
 * the VCA manager). Each control accessor gives the stripable's own control, or
 * null where a stripable of its kind has none; GUI thread. */
class Stripable : public SessionObject, public std::enable_shared_from_this<Stripable>
{
public:
	Stripable (Session&, std::string const& name, PresentationInfo const&);
	virtual ~Stripable ();

	/* its kind, order, colour and hidden state (see PresentationInfo) */
	PresentationInfo const& presentation_info () const { return _presentation_info; }
	PresentationInfo& presentation_info () { return _presentation_info; }

	bool is_auditioner () const { return _presentation_info.flags () & PresentationInfo::Auditioner; }
	bool is_master () const { return _presentation_info.flags () & PresentationInfo::MasterOut; }
	bool is_monitor () const { return _presentation_info.flags () & PresentationInfo::MonitorOut; }
	bool is_foldbackbus () const { return _presentation_info.flags () & PresentationInfo::FoldbackBus; }
	bool is_surround_master () const { return _presentation_info.flags () & PresentationInfo::SurroundMaster; }
	/* one of a kind in a session (master, monitor, surround master); private routes
	 * (those and the auditioner) are not the user's */
	bool is_singleton () const { return is_master () || is_monitor () || is_surround_master (); }
	bool is_private_route () const { return is_auditioner () || is_singleton (); }
	bool is_hidden () const { return _presentation_info.hidden (); }
	/* a member of the session's selection (false while it is being destroyed) */
	bool is_selected () const;

	/* Order among the stripables (sets the order and announces it). */
	void set_presentation_order (PresentationInfo::order_t);

	virtual bool is_track () const { return false; }

	/* Sorts by presentation order; with `mixer_order` masters last and VCAs after them. */
	struct Sorter {
		bool _mixer_order;
		Sorter (bool mixer_order = false) : _mixer_order (mixer_order) {}
		bool operator() (std::shared_ptr<Stripable> a, std::shared_ptr<Stripable> b);
	};

	virtual std::shared_ptr<PeakMeter> peak_meter () { return std::shared_ptr<PeakMeter> (); }
	virtual std::shared_ptr<const PeakMeter> peak_meter () const { return std::shared_ptr<const PeakMeter> (); }

	/* Its controls, owned by the stripable; null where it has none of that kind. */
	virtual std::shared_ptr<GainControl> gain_control () const = 0;
	virtual std::shared_ptr<GainControl> trim_control () const { return std::shared_ptr<GainControl> (); }
	virtual std::shared_ptr<GainControl> volume_control () const { return std::shared_ptr<GainControl> (); }
	virtual std::shared_ptr<SoloControl> solo_control () const = 0;
	virtual std::shared_ptr<MuteControl> mute_control () const = 0;
	virtual std::shared_ptr<PhaseControl> phase_control () const { return std::shared_ptr<PhaseControl> (); }
	virtual std::shared_ptr<SoloIsolateControl> solo_isolate_control () const { return std::shared_ptr<SoloIsolateControl> (); }
	virtual std::shared_ptr<SoloSafeControl> solo_safe_control () const { return std::shared_ptr<SoloSafeControl> (); }
	virtual std::shared_ptr<MonitorControl> monitoring_control () const { return std::shared_ptr<MonitorControl> (); }
	virtual std::shared_ptr<RecordEnableControl> rec_enable_control () const { return std::shared_ptr<RecordEnableControl> (); }
	virtual std::shared_ptr<RecordSafeControl> rec_safe_control () const { return std::shared_ptr<RecordSafeControl> (); }
	virtual std::shared_ptr<AutomationControl> pan_azimuth_control () const { return std::shared_ptr<AutomationControl> (); }
	virtual std::shared_ptr<AutomationControl> pan_width_control () const { return std::shared_ptr<AutomationControl> (); }
	virtual std::shared_ptr<AutomationControl> pan_elevation_control () const { return std::shared_ptr<AutomationControl> (); }
	virtual std::shared_ptr<AutomationControl> pan_frontback_control () const { return std::shared_ptr<AutomationControl> (); }
	virtual std::shared_ptr<AutomationControl> pan_lfe_control () const { return std::shared_ptr<AutomationControl> (); }
	virtual std::shared_ptr<MonitorProcessor> monitor_control () const { return std::shared_ptr<MonitorProcessor> (); }
	virtual std::shared_ptr<AutomationControl> master_send_enable_control () const { return std::shared_ptr<AutomationControl> (); }

	/* Any control of the stripable by parameter (null when it has none). */
	virtual std::shared_ptr<AutomationControl> automation_control_recurse (Noktal::Parameter const&) const { return std::shared_ptr<AutomationControl> (); }

	/* Sends to busses (by index). */
	virtual std::shared_ptr<AutomationControl> send_level_controllable (uint32_t n) const { return std::shared_ptr<AutomationControl> (); }
	virtual std::shared_ptr<AutomationControl> send_enable_controllable (uint32_t n) const { return std::shared_ptr<AutomationControl> (); }
	virtual std::string send_name (uint32_t n) const { return std::string (); }

	/* The VCA this stripable is assigned to, at depth n (0: directly). */
	virtual std::shared_ptr<VCA> vca_master (uint32_t n = 0) const { return std::shared_ptr<VCA> (); }

	/* A change of presentation or name the mixers want to follow. */
	ZELT::Signal<void ()> MappedControlsChanged;

	/* the stripable's node with its presentation info */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

protected:
	PresentationInfo _presentation_info;
	ZELT::ScopedConnectionList _pi_connections;
};

typedef std::list<std::shared_ptr<Stripable>> StripableList;

} /* namespace VELMOR */

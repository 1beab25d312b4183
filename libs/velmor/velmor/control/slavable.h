#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "zelt/signals.h"
#include "zelt/id.h"
#include "zelt/xml.h"

namespace VELMOR {

class VCA;
class VCAManager;
class AutomationControl;
/* Its assignments are kept by VCA number; GUI thread. A VCA that goes away drops
 * out of the assignments by itself. */
class SlavableAutomationControl;

/* Something whose controls can be slaved to VCAs. */
class Slavable
{
public:
	Slavable ();
	virtual ~Slavable () {}

	/* slave (or release) every slavable control to the VCA's; AssignmentChange tells it */
	void assign (std::shared_ptr<VCA>);
	void unassign (std::shared_ptr<VCA>);
	bool assigned_to (VCAManager*, std::shared_ptr<VCA>) const;
	/* the VCAs assigned, and their numbers */
	std::vector<std::shared_ptr<VCA>> masters (VCAManager*) const;
	std::set<uint32_t> master_numbers () const;

	XMLNode& get_state () const;
	int set_state (XMLNode const&, int);
	/* After loading: make the saved assignments once the VCAs exist. */
	void do_assign (VCAManager*);

	ZELT::Signal<void (std::shared_ptr<VCA>, bool)> AssignmentChange;

	static ZELT::Signal<void (VCAManager*)> Assign;

protected:
	virtual std::shared_ptr<SlavableAutomationControl> slavable_control (uint32_t automation_type) const = 0;

private:
	/* lets go of a VCA's controls; false when it was not assigned */
	bool drop_master (VCA&);
	/* the VCA is going (also from its destructor, when no shared hold is left) */
	void master_dropped (VCA*);
	mutable std::mutex _master_lock;
	std::set<uint32_t> _masters;
	ZELT::ScopedConnectionList _unassign_connections;
	ZELT::ScopedConnection _assign_connection;
};

} /* namespace VELMOR */

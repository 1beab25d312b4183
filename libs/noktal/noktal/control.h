#pragma once

#include <atomic>
#include <memory>

#include "noktal/control_list.h"
#include "noktal/parameter.h"
#include "noktal/parameter_descriptor.h"
#include "temporal/timeline.h"
#include "zelt/signals.h"

namespace Noktal {

/** A parameter with a current value and, optionally, a control list that
 *  automates it. The session engine's automation controls derive from this.
 *
 *  The user value is an atomic double: set_double()/get_double() may be
 *  called from any thread.
 */
class Control
{
public:
	Control(const Parameter& parameter, const ParameterDescriptor& desc, std::shared_ptr<ControlList> list);
	virtual ~Control();

	Control(const Control&) = delete;
	Control& operator=(const Control&) = delete;

	/** Sets the user value (clamped). With @p to_list, also adds a point at
	 *  @p when to the list (fast_simple_add). */
	virtual void set_double(double val, const Temporal::timepos_t& when = Temporal::timepos_t(), bool to_list = false);
	/** The user value, or with @p from_list (and a non-empty list) the list's
	 *  value at @p when. */
	virtual double get_double(bool from_list = false, const Temporal::timepos_t& when = Temporal::timepos_t()) const;
	double user_double() const { return _user_value.load(std::memory_order_relaxed); }

	const Parameter& parameter() const { return _parameter; }
	const ParameterDescriptor& descriptor() const { return _desc; }

	std::shared_ptr<ControlList> list() { return _list; }
	std::shared_ptr<const ControlList> list() const { return _list; }
	/** Replaces the list; announced on ListMarkedDirty. */
	virtual void set_list(std::shared_ptr<ControlList> list);

	/** The list changed (its Dirty signal, or set_list()). */
	ZELT::Signal<void()> ListMarkedDirty;

protected:
	Parameter _parameter;
	ParameterDescriptor _desc;
	std::atomic<double> _user_value;
	std::shared_ptr<ControlList> _list;
	ZELT::ScopedConnection _list_marked_dirty_connection;

private:
	void list_marked_dirty() { ListMarkedDirty(); }
	void connect_list();
};

} // namespace Noktal

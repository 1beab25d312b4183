/*
 * Opens one region group for the length of a scope through static state in Region, where a
 * retained id of 0 means that no group is held.
 */
#include <mutex>

#include "velmor/edit/region_group_retainer.h"
#include "velmor/media/region.h"

namespace VELMOR {

RegionGroupRetainer::RegionGroupRetainer ()
	: _owner (false)
{
	std::lock_guard<std::mutex> lm (Region::_operation_rgroup_mutex);
	if (Region::_retained_group_id == 0) {
		Region::_retained_take_cnt = 0;
		++Region::_next_group_id;
		Region::_operation_rgroup_map.clear ();
		// The shift leaves the low four bits clear: 3 becomes 48.
		Region::_retained_group_id = Region::_next_group_id << 4;
		_owner = true;
	}
}

RegionGroupRetainer::~RegionGroupRetainer ()
{
	if (!_owner) {
		return;
	}
	std::lock_guard<std::mutex> lm (Region::_operation_rgroup_mutex);
	Region::_retained_group_id = 0;
	// Moves the counter past the takes counted while the group was held.
	Region::_next_group_id += Region::_retained_take_cnt;
	Region::_operation_rgroup_map.clear ();
}

} // namespace VELMOR

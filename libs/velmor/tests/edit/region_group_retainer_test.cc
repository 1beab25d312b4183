#include <gtest/gtest.h>

#include "velmor/edit/region_group_retainer.h"
#include "velmor/media/region.h"

using namespace VELMOR;

/* One edit's copies share a group: while a retainer is alive every old group
 * maps to one new group per kind of copy, fresh for each edit; a retainer
 * inside another changes nothing, and giving the retention back leaves the
 * next ids past every id the edit handed out. */
TEST (RegionGroupRetainerTest, OneEditOneSetOfGroups)
{
	const uint64_t old_a = 5 << 4, old_b = 9 << 4;
	uint64_t first_a, first_b;
	{
		RegionGroupRetainer outer;
		ASSERT_TRUE (outer.owns ());
		const uint64_t base = Region::_retained_group_id;
		EXPECT_NE (base, 0u);
		{
			RegionGroupRetainer inner;
			EXPECT_FALSE (inner.owns ());
			EXPECT_EQ (Region::_retained_group_id, base) << "a nested edit keeps the outer one's group";
		}
		EXPECT_EQ (Region::_retained_group_id, base) << "the nested one gives nothing back";
		first_a = Region::get_region_operation_group_id (old_a, Region::LeftOfSplit);
		first_b = Region::get_region_operation_group_id (old_b, Region::LeftOfSplit);
		EXPECT_EQ (Region::get_region_operation_group_id (old_a, Region::LeftOfSplit), first_a) << "same group, same kind: one group";
		EXPECT_NE (first_a, first_b);
		EXPECT_NE (Region::get_region_operation_group_id (old_a, Region::RightOfSplit), first_a);
		EXPECT_EQ (first_a & ~uint64_t (0xf), first_a) << "the low bits stay free for the flags";
	}
	EXPECT_EQ (Region::_retained_group_id, 0u);
	EXPECT_GT (Region::_next_group_id << 4, first_a);
	EXPECT_GT (Region::_next_group_id << 4, first_b);
	/* the next edit maps the same old groups to new ones */
	RegionGroupRetainer next;
	EXPECT_TRUE (next.owns ());
	const uint64_t again = Region::get_region_operation_group_id (old_a, Region::LeftOfSplit);
	EXPECT_NE (again, first_a);
	EXPECT_NE (again, first_b);
}

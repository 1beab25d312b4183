#pragma once

/* Holds the engine's region-group retention for the lifetime of one edit, so
 * that every region the edit creates or regroups shares one group. A
 * retainer made while another is alive changes nothing; only the one that
 * took the retention gives it back. GUI thread; the regions' group lock is
 * taken only while taking and giving back. */

namespace VELMOR {

class RegionGroupRetainer
{
public:
	RegionGroupRetainer ();
	~RegionGroupRetainer ();

	RegionGroupRetainer (RegionGroupRetainer const&) = delete;
	RegionGroupRetainer& operator= (RegionGroupRetainer const&) = delete;

	/* whether this retainer took the retention (false when nested) */
	bool owns () const { return _owner; }

private:
	bool _owner;
};

} // namespace VELMOR

#pragma once

/* A view that can take a freshly drawn line into its automation (an
 * automation lane, later region lines): the draw drag finds it through the
 * canvas data "linemerger" of the rectangle drawn over. */

class MergeableLine;

/* An interface: the automation lane implements it. */
class LineMerger
{
public:
	virtual ~LineMerger () {}
	/* A new merger that the caller deletes after use, or null. */
	virtual MergeableLine* make_merger () = 0;
};

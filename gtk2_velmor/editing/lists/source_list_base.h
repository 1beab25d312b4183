#pragma once

/* A region list that shows the session's sources: one row per whole-file
 * region (the region standing for a whole source), with the region list's
 * columns, renaming and tags. A source the session removes loses its rows;
 * a rename or tag edit marks the session modified. GUI thread only. */

#include <memory>
#include <string>

#include "editing/lists/region_list_base.h"

namespace VELMOR {
class Source;
}

/* The base of the editor's Sources page and the cue page's source list. */
class SourceListBase : public RegionListBase
{
public:
	SourceListBase () {}

	void set_session (VELMOR::Session*) override;
	void name_edit (std::string const& path, std::string const& new_text) override;
	void tag_edit (std::string const& path, std::string const& new_text) override;
	bool list_region (std::shared_ptr<VELMOR::Region>) const override;

	void remove_weak_source (std::weak_ptr<VELMOR::Source>);
	/* forgets every row whose region uses the source (the session has
	 * already removed it; nothing is asked or removed here) */
	void remove_source (std::shared_ptr<VELMOR::Source>);

private:
	/* an edit of the row at the path changed the session */
	void row_edited (std::string const& path);
};

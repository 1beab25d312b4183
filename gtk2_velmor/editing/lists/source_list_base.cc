/*
 * Narrows the region list to whole-file regions and keeps it in step with the session. A removed
 * source arrives as a weak pointer, is locked, and takes its rows out of both the model and
 * region_row_map. Name and tag edits go through the base class first and then mark the session
 * modified.
 */
#include "editing/lists/source_list_base.h"

#include "velmor/media/source.h"
#include "velmor/session/session.h"

using namespace VELMOR;

void
SourceListBase::set_session (Session* s)
{
	RegionListBase::set_session (s);
	if (!s) {
		return;
	}
	s->SourceRemoved.connect (_session_connections, ZELT::invalidator (_scroller), [this] (std::weak_ptr<Source> w) { remove_weak_source (w); },
	                          ZELT::EventLoop::get_event_loop_for_thread ());
}

bool
SourceListBase::list_region (std::shared_ptr<Region> r) const
{
	return r->whole_file ();
}

void
SourceListBase::remove_weak_source (std::weak_ptr<Source> w)
{
	std::shared_ptr<Source> s = w.lock ();
	if (s) {
		remove_source (s);
	}
}

void
SourceListBase::remove_source (std::shared_ptr<Source> source)
{
	Gtk::TreeModel::iterator i = _model->children ().begin ();
	while (i != _model->children ().end ()) {
		std::shared_ptr<Region> r = (*i)[_columns.region];
		if (r && r->uses_source (source, false)) {
			// Erasing a row returns the iterator to the one after it, so only the branch that
			// keeps a row steps forward; stepping here too would skip a row.
			region_row_map.erase (r);
			i = _model->erase (i);
		} else {
			++i;
		}
	}
}

void
SourceListBase::name_edit (std::string const& path, std::string const& new_text)
{
	RegionListBase::name_edit (path, new_text);
	row_edited (path);
}

void
SourceListBase::tag_edit (std::string const& path, std::string const& new_text)
{
	RegionListBase::tag_edit (path, new_text);
	row_edited (path);
}

void
SourceListBase::row_edited (std::string const& path)
{
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i || !_session) {
		return;
	}
	std::shared_ptr<Region> r = (*i)[_columns.region];
	if (r) {
		_session->set_dirty ();
	}
}

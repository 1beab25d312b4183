#pragma once

/* The outcome of a polarity optimisation: for every analysed channel its
 * polarity now and in each of the six suggested sets, the level of the
 * sum for each set, and buttons that apply a set (or the old polarities)
 * to the routes at once. The window deletes itself when it is closed or
 * when one of its routes goes. */

#include <list>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/table.h>

#include "velmor/media/polarity_maximizer.h"

#include "config/velmor_window.h"

class PolMaxResult : public VelmorWindow
{
public:
	PolMaxResult (std::list<VELMOR::PolarityMaximizer::Src> const&, std::vector<bool> const* polarities, float const* gains);
	~PolMaxResult () override;

	/* applies set `which` (0 to 5), or the old polarities with -1 */
	void apply (int which);
	size_t n_channels () const { return _old.size (); }

protected:
	bool on_delete_event (GdkEventAny*) override;

private:
	std::list<VELMOR::PolarityMaximizer::Src> _sources;
	std::vector<bool> _sets[6];
	std::vector<bool> _old;
	float _gains[7];
	Gtk::Table _table;
	ZELT::ScopedConnectionList _route_connections;
};

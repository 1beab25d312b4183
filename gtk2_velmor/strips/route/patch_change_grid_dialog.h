#pragma once

/* The non-modal dialog of one route's patch selector, titled after the
 * route (and retitled when it is renamed). The route's views keep one per
 * route (RouteUI::select_midi_patch). */

#include <memory>

#include "zelt/signals.h"

#include "windows/velmor_dialog.h"
#include "strips/route/patch_change_widget.h"

namespace VELMOR {
class Route;
}

// Made on first use by the route's "Select Patch..." command and kept by the
// route's views; GUI thread. A patch chosen is sent at once to the track (or
// the instrument plug-in) as MIDI; there is nothing to confirm.
class PatchChangeGridDialog : public VelmorDialog
{
public:
	explicit PatchChangeGridDialog (std::shared_ptr<VELMOR::Route>);
	~PatchChangeGridDialog () override;

	PatchChangeWidget& widget () { return w; }
	void refresh () { w.refresh (); }

protected:
	void on_show () override;
	void on_hide () override;

private:
	void route_property_changed (ZELT::PropertyChange const&, std::weak_ptr<VELMOR::Route>);

	ZELT::ScopedConnection _route_connection;
	PatchChangeWidget w;
};

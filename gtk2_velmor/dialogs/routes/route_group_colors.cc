#include "dialogs/routes/route_group_colors.h"

#include <cstdio>

#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route_group.h"

#include "zedor2ezu/colors.h"

#include "config/gui_object_state.h"
#include "app_hooks/gui_shell.h"
#include "utils/utils.h"

using namespace VELMOR;

namespace RouteGroupColors {

std::string
group_gui_id (RouteGroup* g)
{
	char buf[64];
	snprintf (buf, sizeof (buf), "route_group %s", g->id ().to_s ().c_str ());
	return buf;
}

uint32_t
group_color (RouteGroup* g)
{
	if (!g) {
		return 0;
	}
	if (g->rgba () != 0) {
		return g->rgba ();
	}
	GUIObjectState* gs = GUIShell::application_gui_state ();
	const std::string id = group_gui_id (g);
	bool missing = true;
	std::string old;
	if (gs) {
		old = gs->get_string (id, "color", &missing);
	}
	int r, gr, b;
	if (!missing && sscanf (old.c_str (), "%d:%d:%d", &r, &gr, &b) == 3) {
		/* a colour an older session kept beside the group: moved into it
		 * as it was shown, so neither the members nor the session hear of a
		 * change */
		const uint32_t rgb = ((uint32_t) (r / 256) << 16 | (uint32_t) (gr / 256) << 8 | (uint32_t) (b / 256)) & 0xffffff;
		const uint32_t rgba = (rgb << 8) | 0xff;
		g->adopt_rgba (rgba);
		gs->remove_node (id);
		return rgba;
	}
	/* none, or one that cannot be read: the palette's next colour */
	const uint32_t rgba = Zedor2ezu::gdk_color_to_rgba (VELMOR_UI_UTILS::round_robin_palette_color (false));
	set_group_color (g, rgba);
	if (gs && !missing) {
		gs->remove_node (id);
	}
	return rgba;
}

void
set_group_color (RouteGroup* g, uint32_t rgba)
{
	if (!g) {
		return;
	}
	PresentationInfo::suspend_change_signal ();
	g->set_rgba (rgba);
	PresentationInfo::unsuspend_change_signal ();
}

} // namespace RouteGroupColors

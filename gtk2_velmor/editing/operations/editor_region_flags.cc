/* The flags and fades of the selected regions (or the one under the
 * pointer): lock, opacity, the fades' shapes and whether they are active,
 * and whether the audio rows show fades at all. Each command is one undo
 * step; a fade command that finds no audio region leaves none. */

#include "zelt/stateful_diff_command.h"

#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/regions/audio_region_view.h"
#include "editing/rows/audio_stream_view.h"
#include "editing/rows/audio_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/context/region_selection.h"
#include "editing/regions/region_view.h"

namespace {

std::vector<std::shared_ptr<VELMOR::AudioRegion>>
audio_regions_of (RegionSelection const& views)
{
	std::vector<std::shared_ptr<VELMOR::AudioRegion>> v;
	for (RegionView* rv : views) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			v.push_back (arv->audio_region ());
		}
	}
	return v;
}

/* one undo step, named `command`, that changes each of the regions */
template <typename Regions, typename Change>
void
change_each_region (VELMOR::Session& s, std::string const& command, Regions const& regions, Change const& change)
{
	s.begin_reversible_command (command);
	for (auto const& r : regions) {
		r->clear_changes ();
		change (*r);
		s.add_command (new ZELT::StatefulDiffCommand (r));
	}
	s.commit_reversible_command ();
}

} // namespace

void
Editor::set_region_flag (std::string const& command, std::function<void (VELMOR::Region&)> const& change)
{
	if (_updating_region_toggles || !_session) {
		return;
	}
	const std::list<std::shared_ptr<VELMOR::Region>> regions = get_regions_from_selection_and_entered ().regionlist ();
	if (regions.empty ()) {
		return;
	}
	change_each_region (*_session, command, regions, change);
}

void
Editor::region_lock ()
{
	set_region_flag (_("region lock"), [] (VELMOR::Region& r) { r.set_locked (true); });
}

void
Editor::region_unlock ()
{
	set_region_flag (_("region unlock"), [] (VELMOR::Region& r) { r.set_locked (false); });
}

void
Editor::toggle_region_lock ()
{
	/* each region's own flag flipped: mixed states stay mixed */
	set_region_flag (_("toggle region lock"), [] (VELMOR::Region& r) { r.set_locked (!r.locked ()); });
}

void
Editor::toggle_opaque_region ()
{
	set_region_flag (_("change region opacity"), [] (VELMOR::Region& r) { r.set_opaque (!r.opaque ()); });
}

void
Editor::set_fade_in_shape (VELMOR::FadeShape shape)
{
	set_fade_shape_of (audio_regions_of (get_regions_from_selection_and_entered ()), true, shape);
}

void
Editor::set_fade_out_shape (VELMOR::FadeShape shape)
{
	set_fade_shape_of (audio_regions_of (get_regions_from_selection_and_entered ()), false, shape);
}

void
Editor::set_fade_in_active (bool yn)
{
	set_fade_active_of (audio_regions_of (get_regions_from_selection_and_entered ()), true, yn);
}

void
Editor::set_fade_out_active (bool yn)
{
	set_fade_active_of (audio_regions_of (get_regions_from_selection_and_entered ()), false, yn);
}

void
Editor::set_fade_active_of (std::vector<std::shared_ptr<VELMOR::AudioRegion>> const& regions, bool fade_in, bool yn)
{
	set_fade_of (regions, fade_in ? _("set fade in active") : _("set fade out active"), [fade_in, yn] (VELMOR::AudioRegion& ar) {
		if (fade_in) {
			ar.set_fade_in_active (yn);
		} else {
			ar.set_fade_out_active (yn);
		}
	});
}

void
Editor::set_fade_shape_of (std::vector<std::shared_ptr<VELMOR::AudioRegion>> const& regions, bool fade_in, VELMOR::FadeShape shape)
{
	/* the fade (its shape and length) is a property of the region: its
	 * difference brings the whole fade back on undo */
	set_fade_of (regions, fade_in ? _("set fade in shape") : _("set fade out shape"), [fade_in, shape] (VELMOR::AudioRegion& ar) {
		if (fade_in) {
			ar.set_fade_in_shape (shape);
		} else {
			ar.set_fade_out_shape (shape);
		}
	});
}

void
Editor::set_fade_of (std::vector<std::shared_ptr<VELMOR::AudioRegion>> const& regions, std::string const& command,
                     std::function<void (VELMOR::AudioRegion&)> const& change)
{
	if (!_session || regions.empty ()) {
		return;
	}
	change_each_region (*_session, command, regions, change);
}

void
Editor::update_region_fade_visibility ()
{
	if (!_session || track_views.empty ()) {
		return;
	}
	const bool show = _session->config.get_show_region_fades ();
	for (TimeAxisView* tv : track_views) {
		AudioTimeAxisView* atv = dynamic_cast<AudioTimeAxisView*> (tv);
		AudioStreamView* asv = atv ? atv->audio_view () : nullptr;
		if (!asv) {
			continue;
		}
		if (show) {
			asv->show_all_fades ();
		} else {
			asv->hide_all_fades ();
		}
	}
}

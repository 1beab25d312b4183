/* Region gain from the editor: normalising to a peak, true peak, RMS or
 * loudness target chosen in the normalise dialog, resetting the gain
 * envelope, switching envelopes on and off, and the gain lines' visibility.
 * Each command that changes regions is one undo step, opened at the first
 * region it changes. */

#include <cmath>

#include <gtkmm/toggleaction.h>
#include <sigc++/adaptors/track_obj.h>

#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"

#include "velmor/control/automation_list.h"
#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"

#include "editing/context/lazy_command.h"
#include "editing/regions/audio_region_view.h"
#include "editing/rows/audio_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/dialogs/normalize_dialog.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

namespace {

/* dB to a factor; nothing below the smallest level a float holds */
double
lin (double db)
{
	return db > -318.8 ? std::pow (10.0, 0.05 * db) : 0.0;
}

/* the canvas shows the busy cursor while one of these lives */
class WatchCursor
{
public:
	explicit WatchCursor (Gtk::Widget* w)
	{
		if (w && w->get_window ()) {
			_win = w->get_window ();
			MouseCursors::show (_win, MouseCursors::shared ().wait);
		}
	}
	~WatchCursor ()
	{
		if (_win) {
			_win->set_cursor ();
		}
	}

private:
	Glib::RefPtr<Gdk::Window> _win;
};

} // namespace

bool
Editor::normalize_regions (NormalizeSettings const& s, ZELT::Progress* progress)
{
	return normalize_regions (gain_op_regions (), get_regions_from_selection_and_entered ().size (), s, progress);
}

bool
Editor::normalize_regions (std::vector<std::shared_ptr<VELMOR::AudioRegion>> const& regions, size_t n_views, NormalizeSettings const& s,
                           ZELT::Progress* progress)
{
	if (!_session || regions.empty ()) {
		return false;
	}
	/* every view of the set takes its share of the progress, audio or not */
	const size_t n = std::max<size_t> (regions.size (), n_views);
	std::vector<double> peaks, rmss, tps;
	std::vector<float> lufss;
	double max_peak = 0, max_rms = 0, max_tp = 0;
	float max_lufs = -200.f;
	for (std::shared_ptr<VELMOR::AudioRegion> const& ar : regions) {
		if (progress) {
			progress->descend (1.f / (float) n);
		}
		const double peak = ar->maximum_amplitude (progress);
		if (s.constrain_rms) {
			const double r = ar->rms (progress);
			rmss.push_back (r);
			max_rms = std::max (max_rms, r);
		}
		if ((s.true_peak || s.constrain_lufs) && !(progress && progress->cancelled ())) {
			double tp = 0;
			float l[3];
			ar->loudness (tp, l, progress);
			const float lu = l[0] != -200.f ? l[0] : (l[1] != -200.f ? l[1] : l[2]);
			tps.push_back (tp);
			lufss.push_back (lu);
			max_tp = std::max (max_tp, tp);
			max_lufs = std::max (max_lufs, lu);
		}
		if (peak < 0 || (progress && progress->cancelled ())) {
			/* failed or stopped: no region changes */
			return false;
		}
		peaks.push_back (peak);
		max_peak = std::max (max_peak, peak);
		if (progress) {
			progress->ascend ();
		}
	}
	/* a true peak is never below the sample peak */
	max_tp = std::max (max_peak, max_tp);

	LazyCommand cmd (_session, _("normalize"));
	for (size_t k = 0; k < regions.size (); ++k) {
		std::shared_ptr<VELMOR::AudioRegion> const& ar = regions[k];
		ar->clear_changes ();
		double target = s.target;
		double level;
		if (s.true_peak) {
			level = s.individually ? std::max (tps[k], peaks[k]) : max_tp;
		} else {
			level = s.individually ? peaks[k] : max_peak;
		}
		if (s.constrain_rms) {
			const double r = s.individually ? rmss[k] : max_rms;
			if (r / lin (s.rms_target) > level / lin (target)) {
				level = r;
				target = s.rms_target;
			}
		}
		if (s.constrain_lufs) {
			const float u = s.individually ? lufss[k] : max_lufs;
			if (u > -200.f && level / lin (target) < lin (u) / lin (s.lufs_target)) {
				level = lin (u);
				target = s.lufs_target;
			}
		}
		const double was = ar->scale_amplitude ();
		ar->normalize (level, (float) target);
		if (ar->scale_amplitude () != was) {
			cmd.add (new ZELT::StatefulDiffCommand (ar));
		}
	}
	return cmd.opened ();
}

bool
Editor::normalize_regions (double target_db, bool by_common_peak)
{
	NormalizeSettings s;
	s.target = target_db;
	s.individually = !by_common_peak;
	return normalize_regions (s);
}

void
Editor::normalize_region ()
{
	/* taken before the dialog: the pointer leaves the region for it */
	const std::vector<std::shared_ptr<VELMOR::AudioRegion>> regions = gain_op_regions ();
	const size_t n_views = get_regions_from_selection_and_entered ().size ();
	if (!_session || regions.empty ()) {
		return;
	}
	NormalizeDialog dialog (n_views > 1);
	const int answer = dialog_answer ? run_dialog (dialog) : dialog.run ();
	/* kept whatever the answer: the next dialog opens with what was typed */
	dialog.remember ();
	if (answer != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	NormalizeSettings s;
	s.target = dialog.target_peak ();
	s.true_peak = dialog.use_true_peak ();
	s.constrain_rms = dialog.constrain_rms ();
	s.rms_target = dialog.target_rms ();
	s.constrain_lufs = dialog.constrain_lufs ();
	s.lufs_target = dialog.target_lufs ();
	s.individually = dialog.normalize_individually ();
	/* the dialog stays up for the progress and its Cancel */
	dialog.show ();
	WatchCursor busy (get_canvas ());
	normalize_regions (regions, n_views, s, &dialog);
	dialog.hide ();
}

void
Editor::reset_region_gain_envelopes ()
{
	std::vector<std::shared_ptr<VELMOR::AudioRegion>> regions = gain_op_regions ();
	if (!_session || regions.empty ()) {
		return;
	}
	LazyCommand cmd (_session, "reset region gain");
	for (std::shared_ptr<VELMOR::AudioRegion> const& ar : regions) {
		std::shared_ptr<VELMOR::AutomationList> env = ar->envelope ();
		if (!env) {
			continue;
		}
		XMLNode& before = env->get_state ();
		ar->set_default_envelope ();
		XMLNode& after = env->get_state ();
		if (before == after) {
			delete &before;
			delete &after;
			continue;
		}
		cmd.add (new ZELT::MementoCommand<VELMOR::AutomationList> (*env, &before, &after));
	}
}

void
Editor::toggle_gain_envelope_active ()
{
	if (_updating_region_toggles) {
		return;
	}
	std::vector<std::shared_ptr<VELMOR::AudioRegion>> regions = gain_op_regions ();
	if (!_session || regions.empty ()) {
		return;
	}
	LazyCommand cmd (_session, _("region gain envelope active"));
	for (std::shared_ptr<VELMOR::AudioRegion> const& ar : regions) {
		ar->clear_changes ();
		ar->set_envelope_active (!ar->envelope_active ());
		cmd.add (new ZELT::StatefulDiffCommand (ar));
	}
}

void
Editor::set_region_gain_visibility (RegionView* rv)
{
	if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
		arv->update_envelope_visibility ();
	}
}

void
Editor::set_gain_envelope_visibility ()
{
	if (!_session) {
		return;
	}
	for (TimeAxisView* tv : track_views) {
		AudioTimeAxisView* atv = dynamic_cast<AudioTimeAxisView*> (tv);
		if (atv && atv->view ()) {
			atv->view ()->foreach_regionview (sigc::mem_fun (*this, &Editor::set_region_gain_visibility));
		}
	}
}

void
Editor::register_gain_actions (Glib::RefPtr<Gtk::ActionGroup> r)
{
	reg_sens (r, "reset-region-gain-envelopes", _("Reset Envelope"), sigc::mem_fun (*this, &Editor::reset_region_gain_envelopes));
	toggle_reg_sens (r, "toggle-region-gain-envelope-active", _("Envelope Active"), sigc::mem_fun (*this, &Editor::toggle_gain_envelope_active));
	/* the toggles show the first selected region's state, without acting */
	selection->RegionsChanged.connect (sigc::track_obj ([this, r] () { update_region_toggles (r); }, *this));
	UIConfiguration::instance ().ParameterChanged.connect (sigc::track_obj ([this] (std::string const& p) {
		if (p == "show-region-gain") {
			set_gain_envelope_visibility ();
		}
	}, *this));
}

void
Editor::update_region_toggles (Glib::RefPtr<Gtk::ActionGroup>)
{
	/* the toggles show the state the regions acted on share */
	sensitize_the_right_region_actions ();
}

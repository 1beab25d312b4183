/* A plug-in parameter written in Touch from the processor row's inline
 * control, as a user does it: an EQ on the tone's track, its parameter's
 * lane shown from the "A" button's menu and put in Touch with the lane's
 * selector; in the mixer the row's "Inline Controls" menu shows the
 * parameter's slider, and while the transport rolls the slider is dragged
 * from the left to the right. The drag touches the parameter, so the
 * rolling transport writes it: the saved session holds the parameter's
 * automation in Touch, rising across the drag and back where it was once
 * let go. */

#include <algorithm>
#include <sstream>

#include "velmor/control/automation_control.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "mixer/window/mixer_strip.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

using namespace journey;

namespace {

char const* const geq = "urn:praxel:lv2/lv2/vq-eq/mono";

std::shared_ptr<VELMOR::PluginInsert>
the_eq ()
{
	RouteTimeAxisView* rtv = editor_row ("tone");
	std::shared_ptr<VELMOR::Route> r = rtv ? rtv->route () : std::shared_ptr<VELMOR::Route> ();
	return r ? std::dynamic_pointer_cast<VELMOR::PluginInsert> (r->nth_plugin (0)) : std::shared_ptr<VELMOR::PluginInsert> ();
}

/* GUI thread: the row of the EQ in the tone's strip and its inline control
 * of the parameter (null while there is none) */
ProcessorEntry*
eq_row ()
{
	MixerStrip* s = mixer_strip_of ("tone");
	return s && the_eq () ? s->processor_box ()->entry_of (the_eq ()) : nullptr;
}

ProcessorEntry::Control*
inline_control (std::string const& name)
{
	ProcessorEntry* e = eq_row ();
	if (!e) {
		return nullptr;
	}
	for (ProcessorEntry::Control* c : e->controls ()) {
		if (c->name () == name) {
			return c;
		}
	}
	return nullptr;
}

/* The values of the saved automation lists in Touch, one list per entry,
 * each list's values in time order. */
std::vector<std::vector<double>>
saved_touch_lists (std::string const& xml)
{
	std::vector<std::vector<double>> out;
	for (std::string::size_type at = xml.find ("<AutomationList "); at != std::string::npos; at = xml.find ("<AutomationList ", at + 1)) {
		if (attribute_at (xml, at, "state") != "Touch") {
			continue;
		}
		std::string::size_type const ev = xml.find ("<events>", at);
		std::string::size_type const end = xml.find ("</events>", at);
		if (ev == std::string::npos || end == std::string::npos || end < ev || end > xml.find ("</AutomationList>", at)) {
			out.push_back ({});
			continue;
		}
		std::istringstream lines (xml.substr (ev + 8, end - ev - 8));
		std::vector<double> values;
		std::string when;
		double value;
		while (lines >> when >> value) {
			values.push_back (value);
		}
		out.push_back (values);
	}
	return out;
}

} // namespace

TEST (Journeys, AnInlineControlDraggedInTouchWritesItsParameter)
{
	JourneyHome home ("inline-touch");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 20.0, 440, 0.25, 0.25));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "inline"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the tone's row", [&] { return u.gui ([] { return editor_row ("tone") != nullptr; }); }));
		/* an EQ on the track (how it gets there is the mixer's journeys') */
		ASSERT_TRUE (u.gui ([] { return put_lv2_plugin_on ("tone", geq); })) << "no EQ put on the track";
		ASSERT_TRUE (u.wait_until ("the EQ's parameters in the automation menu", [&] { return u.gui ([] { return (bool) first_plugin_parameter ("tone").control; }); }));
		RouteTimeAxisView::AutomatableParameter const p = u.gui ([] { return first_plugin_parameter ("tone"); });

		/* its lane from the "A" button's menu, put in Touch with its selector */
		ASSERT_TRUE (put_plugin_parameter_lane_in (u, "tone", VELMOR::Touch));

		/* the mixer: the row's inline control of the parameter */
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the EQ's row in the strip", [&] { return u.gui ([] { return eq_row () && eq_row ()->action_widget ().get_mapped (); }); }));
		Area const row = u.gui ([] { return on_screen (GTK_WIDGET (eq_row ()->action_widget ().gobj ())); });
		u.click_point (row.centre ());
		u.click_point (row.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Inline Controls", p.name }));
		auto slider = [&] () {
			return u.gui ([&] {
				ProcessorEntry::Control* c = inline_control (p.name);
				return c && c->slider () && c->slider ()->get_mapped () ? on_screen (GTK_WIDGET (c->slider ()->gobj ())) : Area ();
			});
		};
		ASSERT_TRUE (u.wait_until ("the inline slider", [&] { return !slider ().empty (); }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/inline-control.png");

		/* dragged across while the transport rolls */
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport rolling", [&] { return u.gui ([] { return program_session ()->transport_rolling (); }); }, 5000));
		long long const from = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("a quarter of a second rolled", [&] { return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > from + 12000; }));
		Area const bar = slider ();
		u.drag_points (bar.at (0.05, 0.5), bar.at (0.95, 0.5));
		long long const after = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("a little more rolled", [&] { return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > after + 12000; }));
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return !u.gui ([] { return program_session ()->transport_rolling (); }); }, 5000));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "inline" }, steps));

	std::vector<std::vector<double>> const lists = saved_touch_lists (test_support::read_file (home.home () + "/inline/inline.praxel"));
	ASSERT_EQ (1u, lists.size ()) << "one list in Touch: the parameter's";
	std::vector<double> const& v = lists.front ();
	ASSERT_GE (v.size (), 3u) << "the drag wrote points";
	/* rising with the drag from the left to the right, then, let go, back to
	 * where the parameter was (Touch writes only while touched) */
	auto const top = std::max_element (v.begin (), v.end ());
	EXPECT_GE (top - v.begin (), 2) << "several values on the way up";
	EXPECT_TRUE (std::is_sorted (v.begin (), top + 1)) << "rising across the drag";
	EXPECT_GT (*top, v.front ());
	EXPECT_LT (v.back (), *top) << "back once let go";
}

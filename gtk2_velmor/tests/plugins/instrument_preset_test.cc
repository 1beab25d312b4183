/* New MIDI tracks and busses made with an instrument and one of its presets
 * (as a favourite's preset row dropped on the mixer's empty strip area makes
 * them): the instrument starts with the preset's values, and the saved state
 * of its insert holds them. */

#include "plugin_test_util.h"

#include "zelt/xml.h"

#include "velmor/mixer/track.h"
#include "velmor/plugins/preset_record.h"

#include "../common/test_support.h"

#include "plugins/windows/plugin_ui.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

std::string const synth_uri = "urn:praxel:test:tone-synth";

class InstrumentPresetTest : public PluginFixture
{
};

} // namespace

TEST_F (InstrumentPresetTest, NewTracksAndBussesStartWithTheInstrumentsPreset)
{
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LV2, synth_uri);
	ASSERT_TRUE (info) << "the test instrument";
	ASSERT_TRUE (info->is_instrument ());
	std::shared_ptr<Plugin> maker = load (LV2, synth_uri);
	ASSERT_TRUE (maker);
	// The port index found on this instance is used below for the inserts' own instances too, as
	// they are made from the same plug-in.
	uint32_t const level = port (maker, "level");
	// Read before the next line changes the value, so `plain` is what a new instance starts with;
	// the cases that load no preset expect it.
	float const plain = maker->get_parameter (level);
	maker->set_parameter (level, 0.125f);
	Plugin::PresetRecord const soft = maker->save_preset ("Soft");
	ASSERT_TRUE (soft.valid);
	// A record built by hand under a name that was never saved, so there is nothing to load for
	// it.
	Plugin::PresetRecord gone ("velmor:user-preset:LV2:" + synth_uri + ":Gone", "Gone", true);

	struct Case {
		char const* what;
		bool track;
		Plugin::PresetRecord const* preset;
		// The value expected at the "level" port, not the port's index, which is the outer
		// `level`.
		float level;
	} const cases[] = {
		{ "track with the preset", true, &soft, 0.125f },
		{ "bus with the preset", false, &soft, 0.125f },
		{ "track without a preset", true, nullptr, plain },
		{ "track with a preset no longer there", true, &gone, plain },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// Each case passes its own copy, freed at the end of its round; null asks for no preset.
		std::unique_ptr<PresetRecord> pr (c.preset ? new PresetRecord (*c.preset) : nullptr);
		std::shared_ptr<Route> r;
		if (c.track) {
			MidiTrackList t = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, info, pr.get (), nullptr, 1, "Synth",
			                                            PresentationInfo::max_order);
			ASSERT_EQ (t.size (), 1u);
			r = t.front ();
		} else {
			RouteList b = _session->new_midi_route (nullptr, 1, "Synth Bus", true, info, pr.get (), PresentationInfo::MidiBus, PresentationInfo::max_order);
			ASSERT_EQ (b.size (), 1u);
			r = b.front ();
		}
		std::vector<std::shared_ptr<PluginInsert>> const pis = inserts (r);
		ASSERT_EQ (pis.size (), 1u) << "the instrument";
		EXPECT_NEAR (pis[0]->plugin ()->get_parameter (level), c.level, 1e-6);
		std::shared_ptr<AutomationControl> ctl = pis[0]->plugin_control (level);
		ASSERT_TRUE (ctl);
		EXPECT_NEAR (ctl->get_value (), c.level, 1e-6) << "the insert's control shows it";
		EXPECT_FALSE (pis[0]->plugin ()->parameter_changed_since_last_preset ()) << "nothing changed since the preset";
		{
			/* the window says so too: no "*" beside the preset */
			PluginUIWindow w (pis[0], false, false);
			drain ();
			EXPECT_EQ (w.pluginui ()->preset_modified_label ().get_text (), "");
		}
		/* a change of the control afterwards is one */
		if (c.preset && c.level != plain) {
			// Reached only by the two "Soft" cases: "Gone" has a record too, but its expected
			// level is `plain`.
			ctl->set_value (0.5, ZELT::Controllable::NoGroup);
			EXPECT_TRUE (pis[0]->plugin ()->parameter_changed_since_last_preset ());
			// Back to 0.125, since the state read below must hold the preset's value and not 0.5.
			ctl->set_value (c.level, ZELT::Controllable::NoGroup);
		}
		/* what the session saves of the insert */
		XMLNode& st = pis[0]->state ();
		// The value check in the loop runs only if a "level" port turns up; without this flag a
		// state with no such port would pass unnoticed.
		bool found = false;
		std::string label;
		for (XMLNode const* ch : st.children ()) {
			ch->get_property ("last-preset-label", label);
			for (XMLNode const* p : ch->children ("Port")) {
				std::string sym;
				float v = -1.f;
				if (p->get_property ("symbol", sym) && sym == "level" && p->get_property ("value", v)) {
					found = true;
					EXPECT_NEAR (v, c.level, 1e-6) << "saved";
				}
			}
		}
		// The caller owns the node, so it goes only after the loop has read its children. The
		// checks in between are EXPECTs, which don't leave the test early and skip this.
		delete &st;
		EXPECT_TRUE (found) << "the plug-in's saved ports";
		// The label follows the values really loaded: "Gone" was asked for, yet an empty label is
		// expected.
		EXPECT_EQ (label, c.level == plain ? std::string () : std::string ("Soft")) << "the preset it started from";
	}
	// Removed only after the loop, as the first two cases load it.
	maker->remove_preset ("Soft");
}

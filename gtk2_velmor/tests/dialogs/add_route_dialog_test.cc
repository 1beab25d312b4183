/* The add-tracks dialog: what each kind lets the user choose (a table), the
 * default names (an instrument's too), the groups offered after "No Group"
 * last first, a new group made from "New Group...", and the choices it keeps
 * (the session's last kind, the position and cue-page options); a MIDI track
 * added from the program's dialog with the test drum box as its instrument. */

#include <algorithm>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "../common/widget_events.h"
#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "windows/window_manager.h"
#include "dialogs/routes/add_route_dialog.h"
#include "dialogs/routes/route_group_dialog.h"
#include "scripting/lua_scripting.h"

#include "dialogs_test_env.h"

namespace {

template <typename Chooser>
std::vector<std::string>
texts (Chooser& c)
{
	std::vector<std::string> out;
	for (auto const& r : c.get_model ()->children ()) {
		Glib::ustring t;
		r.get_value (0, t);
		out.push_back (t);
	}
	return out;
}

} // namespace

class AddTracks : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (dialogs_test::program ().session);
		session = dialogs_test::program ().session;
	}
	VELMOR::Session* session = nullptr;
};

TEST_F (AddTracks, EachKindOffersWhatItUses)
{
	AddRouteDialog d;
	d.set_session (session);
	struct Case {
		AddRouteDialog::TypeWanted kind;
		const char* name;
		bool channels, instrument, group, position, cue;
		VELMOR::ChanCount chans;
	} const cases[] = {
		{ AddRouteDialog::AudioTrack, "Audio", true, false, true, true, true, VELMOR::ChanCount (VELMOR::DataType::AUDIO, 2) },
		{ AddRouteDialog::MidiTrack, "MIDI", false, true, true, true, true, VELMOR::ChanCount (VELMOR::DataType::MIDI, 1) },
		{ AddRouteDialog::AudioBus, "Bus", true, false, true, true, false, VELMOR::ChanCount (VELMOR::DataType::AUDIO, 2) },
		{ AddRouteDialog::MidiBus, "Bus", false, true, true, true, false, VELMOR::ChanCount (VELMOR::DataType::MIDI, 1) },
		{ AddRouteDialog::VCAMaster, nullptr, false, false, false, false, false, VELMOR::ChanCount () },
		{ AddRouteDialog::FoldbackBus, "Foldback", true, false, false, false, false, VELMOR::ChanCount (VELMOR::DataType::AUDIO, 2) },
	};
	d.channel_chooser ().set_active (1);
	for (auto const& c : cases) {
		SCOPED_TRACE (AddRouteDialog::type_wanted_to_localized_string (c.kind));
		d.type_chooser ().set_active (c.kind);
		EXPECT_EQ (d.type_wanted (), c.kind);
		EXPECT_EQ (d.name_template (), c.name ? std::string (c.name) : VELMOR::VCA::default_name_template ());
		EXPECT_TRUE (d.name_template_is_default ());
		EXPECT_EQ (d.channel_chooser ().is_sensitive (), c.channels);
		EXPECT_EQ (d.instrument_chooser ().is_sensitive (), c.instrument);
		EXPECT_EQ (d.group_chooser ().is_sensitive (), c.group);
		EXPECT_EQ (d.insert_chooser ().is_sensitive (), c.position);
		EXPECT_EQ (d.show_on_cue_page_button ().is_sensitive (), c.cue);
		EXPECT_TRUE (d.count_entry ().is_sensitive ());
		EXPECT_TRUE (d.name_entry ().is_sensitive ());
		EXPECT_TRUE (d.configuration_label ().is_sensitive ());
		EXPECT_EQ (d.channel_label ().is_sensitive (), c.channels) << "the label goes with its chooser";
		EXPECT_EQ (d.channels (), c.chans);
		EXPECT_EQ (d.description_view ().get_buffer ()->get_text (), AddRouteDialog::description (c.kind));
		EXPECT_FALSE (d.description_view ().get_editable ());
	}
	EXPECT_EQ (AddRouteDialog::description (AddRouteDialog::VCAMaster),
	           "Use these settings to create one or more VCA masters.\n\nYou may select:\n* The number of VCAs to add\n"
	           "* A name for the VCA(s). \"%n\" will be replaced by an index number for each VCA");

	/* a typed name stays through a change of kind; an emptied one gives the kind's again */
	d.type_chooser ().set_active (AddRouteDialog::AudioTrack);
	d.name_entry ().set_text ("Drums");
	d.type_chooser ().set_active (AddRouteDialog::AudioBus);
	EXPECT_EQ (d.name_template (), "Drums");
	EXPECT_FALSE (d.name_template_is_default ());
	d.name_entry ().set_text ("");
	d.type_chooser ().set_active (AddRouteDialog::AudioTrack);
	EXPECT_EQ (d.name_template (), "Audio");

	/* MIDI tracks are named after their instrument; "-none-" gives "MIDI" */
	d.type_chooser ().set_active (AddRouteDialog::MidiTrack);
	d.instrument_chooser ().set_active (0);
	EXPECT_EQ (d.name_template (), "MIDI");
	EXPECT_FALSE (d.requested_instrument ());
	/* the test drum box is always there after "-none-" */
	ASSERT_GT (d.instrument_chooser ().get_model ()->children ().size (), 1u);
	d.instrument_chooser ().set_active (1);
	EXPECT_EQ (d.name_template (), "Peer Drum Box");
	EXPECT_EQ (d.name_template (), d.instrument_chooser ().selected_instrument_name ());
	EXPECT_FALSE (d.name_template_is_default ());
	ASSERT_TRUE (d.requested_instrument ());
	EXPECT_EQ (d.requested_instrument ()->unique_id, "urn:peer-audio:lv2:drums");
	d.instrument_chooser ().set_active (0);
	EXPECT_EQ (d.name_template (), "MIDI");
	EXPECT_TRUE (d.name_template_is_default ());
	EXPECT_EQ (d.count_entry ().get_adjustment ()->get_upper (), 128);

	/* a click on a row of the list chooses its kind */
	d.show ();
	ASSERT_TRUE (program_fixture::wait_for ([&d] { return d.type_chooser ().get_bin_window () && d.type_chooser ().get_mapped (); }, 3000));
	for (AddRouteDialog::TypeWanted k : { AddRouteDialog::AudioBus, AddRouteDialog::MidiTrack }) {
		Gtk::TreeModel::Path row;
		row.push_back ((int) k);
		for (GdkEventType t : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
			test_support::send_to_row (d.type_chooser (), row, t);
		}
		EXPECT_EQ (d.type_wanted (), k);
		EXPECT_EQ (d.name_template (), AddRouteDialog::default_name (k));
	}
	d.hide ();
}

TEST_F (AddTracks, GroupsLastFirstAfterNoGroupAndANewGroup)
{
	std::vector<VELMOR::RouteGroup*> made;
	for (char const* n : { "A", "B", "C" }) {
		VELMOR::RouteGroup* g = new VELMOR::RouteGroup (*session, n);
		session->add_route_group (g);
		made.push_back (g);
	}
	AddRouteDialog d;
	d.set_session (session);
	d.show ();
	std::vector<std::string> const listed = texts (d.group_chooser ());
	ASSERT_GE (listed.size (), 6u);
	EXPECT_EQ (std::vector<std::string> (listed.begin (), listed.begin () + 3), (std::vector<std::string>{ "New Group...", "separator", "No Group" }));
	EXPECT_EQ (std::vector<std::string> (listed.begin () + 3, listed.begin () + 6), (std::vector<std::string>{ "C", "B", "A" }));
	EXPECT_EQ (d.group_chooser ().get_active_row_number (), 2);
	EXPECT_EQ (d.route_group (), nullptr);
	d.group_chooser ().set_active (4);
	EXPECT_EQ (d.route_group (), made[1]);

	/* "New Group...": cancelled, back to "No Group" and nothing added */
	size_t const groups = session->route_groups ().size ();
	d.group_chooser ().set_active (0);
	ASSERT_NE (d.new_group_dialog (), nullptr);
	d.new_group_dialog_finished (Gtk::RESPONSE_CANCEL, d.new_group_dialog ());
	EXPECT_EQ (d.group_chooser ().get_active_row_number (), 2);
	EXPECT_EQ (session->route_groups ().size (), groups);

	/* confirmed: the group is the session's and chosen at index 3 */
	d.group_chooser ().set_active (0);
	RouteGroupDialog* gd = d.new_group_dialog ();
	ASSERT_NE (gd, nullptr);
	gd->name_entry ().set_text ("Fresh");
	d.new_group_dialog_finished (Gtk::RESPONSE_OK, gd);
	EXPECT_EQ (session->route_groups ().size (), groups + 1);
	EXPECT_EQ (d.group_chooser ().get_active_row_number (), 3);
	EXPECT_EQ (d.group_chooser ().get_active_text (), "Fresh");
	ASSERT_NE (d.route_group (), nullptr);
	EXPECT_EQ (d.route_group ()->name (), "Fresh");
	d.hide ();
	program_fixture::iterate_for (50);
}

TEST_F (AddTracks, TheLastKindAndThePositionAreKept)
{
	UIConfiguration::instance ().set_insert_at_position (7);
	{
		AddRouteDialog d;
		EXPECT_EQ (d.insert_at (), AddRouteDialog::Last) << "a stored position past the last is \"Last\"";
	}
	AddRouteDialog d;
	d.set_session (session);
	d.type_chooser ().set_active (AddRouteDialog::MidiTrack);
	d.insert_chooser ().set_active (AddRouteDialog::First);
	d.show_on_cue_page_button ().set_active (false);
	d.response (AddRouteDialog::Add);
	XMLNode* node = session->extra_xml ("AddRouteDialog");
	ASSERT_NE (node, nullptr);
	std::string last;
	EXPECT_TRUE (node->get_property ("LastRouteType", last));
	EXPECT_EQ (last, "MidiTrack");
	EXPECT_EQ (UIConfiguration::instance ().get_insert_at_position (), (uint32_t) AddRouteDialog::First);
	EXPECT_FALSE (UIConfiguration::instance ().get_show_on_cue_page ());

	/* a new dialog in the same session opens on the kind last used */
	AddRouteDialog again;
	again.set_session (session);
	again.show ();
	EXPECT_EQ (again.type_wanted (), AddRouteDialog::MidiTrack);
	EXPECT_EQ (again.insert_at (), AddRouteDialog::First);
	EXPECT_FALSE (again.show_on_cue_page_button ().get_active ());
	again.hide ();
	UIConfiguration::instance ().set_show_on_cue_page (true);
	UIConfiguration::instance ().set_insert_at_position (AddRouteDialog::Last);
	node->remove_property ("LastRouteType");
}

/* The program's own dialog (Track > Add Track...): "MIDI Tracks" with the
 * test drum box chosen and "Add and Close" clicked gives a MIDI track named
 * after it that carries it; the next opening is on "MIDI Tracks", and in a
 * session that has stored no kind (a new one) on "Audio Tracks" again. */
TEST_F (AddTracks, AMidiTrackAddedGetsTheChosenInstrumentAndANewSessionTheDefaultKind)
{
	VELMOR_UI* app = dialogs_test::program ().app;
	ASSERT_TRUE (app);
	auto dialog = [] { return test_support::find_toplevel<AddRouteDialog> (); };
	auto midi_tracks = [this] {
		std::vector<std::shared_ptr<VELMOR::MidiTrack>> v;
		for (auto const& r : *session->get_routes ()) {
			if (auto mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (r)) {
				v.push_back (mt);
			}
		}
		return v;
	};
	size_t const before = midi_tracks ().size ();

	app->add_route ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return dialog () && dialog ()->get_mapped (); }, 5000));
	AddRouteDialog& d = *dialog ();
	d.type_chooser ().set_active (AddRouteDialog::MidiTrack);
	std::vector<std::string> const offered = d.instrument_chooser ().texts ();
	/* listed with its count of outputs, "Peer Drum Box (4 outs)" */
	auto const drums = std::find_if (offered.begin (), offered.end (), [] (std::string const& t) { return t.rfind ("Peer Drum Box", 0) == 0; });
	ASSERT_NE (drums, offered.end ()) << "the test instrument is offered";
	d.instrument_chooser ().set_active ((int) (drums - offered.begin ()));

	Gtk::Button* add_and_close = nullptr;
	for (Gtk::Widget* w : d.get_action_area ()->get_children ()) {
		Gtk::Button* b = dynamic_cast<Gtk::Button*> (w);
		if (b && b->get_label () == "Add and Close") {
			add_and_close = b;
		}
	}
	ASSERT_TRUE (add_and_close);
	add_and_close->clicked ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return midi_tracks ().size () == before + 1; }, 10000));
	EXPECT_FALSE (d.get_visible ()) << "\"Add and Close\" closes";

	std::shared_ptr<VELMOR::MidiTrack> mt = midi_tracks ().back ();
	EXPECT_EQ (mt->name ().find ("Peer Drum Box"), 0u) << mt->name ();
	std::shared_ptr<VELMOR::PluginInsert> inst = std::dynamic_pointer_cast<VELMOR::PluginInsert> (mt->the_instrument ());
	ASSERT_TRUE (inst) << "the new track carries the chosen instrument";
	ASSERT_TRUE (inst->plugin ());
	EXPECT_EQ (inst->plugin ()->unique_id (), "urn:peer-audio:lv2:drums");

	/* reopened in the same session: the kind last added */
	app->add_route ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return d.get_mapped (); }, 5000));
	EXPECT_EQ (d.type_wanted (), AddRouteDialog::MidiTrack);
	d.response (Gtk::RESPONSE_CANCEL);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !d.get_visible (); }, 5000));

	/* a session without a stored kind: the kept dialog opens on the default */
	session->extra_xml ("AddRouteDialog", true)->remove_property ("LastRouteType");
	app->add_route ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return d.get_mapped (); }, 5000));
	EXPECT_EQ (d.type_wanted (), AddRouteDialog::AudioTrack);
	EXPECT_EQ (d.name_template (), "Audio");
	d.response (Gtk::RESPONSE_CANCEL);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !d.get_visible (); }, 5000));
	session->remove_route (mt);
}

TEST_F (AddTracks, RouteTemplatesFollowTheScriptsAndAskOnlyCountNameAndPlace)
{
	/* a route template saved by the user */
	VELMOR_UI::AddRouteRequest r;
	r.name_template = "Model";
	r.name_template_is_default = false;
	ASSERT_TRUE (dialogs_test::program ().app->add_routes (r));
	std::shared_ptr<VELMOR::Route> model = session->route_by_name ("Model");
	ASSERT_TRUE (model);
	g_mkdir_with_parents (VELMOR::user_route_template_directory ().c_str (), 0755);
	std::string const path = Glib::build_filename (VELMOR::user_route_template_directory (), "Vocal Chain.template");
	ASSERT_EQ (model->save_as_template (path, "Vocal Chain", "a voice with its plug-ins"), 0);

	AddRouteDialog d;
	d.set_session (session);
	d.set_route_setup_scripts ({}, nullptr);
	std::vector<std::string> const kinds = texts (d.type_chooser ());
	ASSERT_EQ (kinds.size (), 7u) << "six kinds, then the template";
	EXPECT_EQ (kinds.back (), "Vocal Chain");
	/* a list with its two headers; the template's row says what saved it */
	RouteKindList& list = d.type_chooser ();
	ASSERT_EQ (list.get_columns ().size (), 2u);
	EXPECT_EQ (list.get_column (0)->get_title (), "Template/Type");
	EXPECT_EQ (list.get_column (1)->get_title (), "Modified With");
	EXPECT_TRUE (list.get_headers_visible ());
	std::vector<VELMOR::TemplateInfo> found;
	VELMOR::find_route_templates (found);
	ASSERT_EQ (found.size (), 1u);
	{
		std::string with;
		list.get_model ()->children ()[6].get_value (1, with);
		EXPECT_EQ (with, found.front ().modified_with);
		list.get_model ()->children ()[0].get_value (1, with);
		EXPECT_EQ (with, "") << "a built-in kind was saved by nobody";
	}
	EXPECT_EQ (d.get_template_path (), "") << "a built-in kind has none";

	d.type_chooser ().set_active (6);
	ASSERT_NE (d.selected_template (), nullptr);
	EXPECT_EQ (d.get_template_path (), d.selected_template ()->path);
	EXPECT_EQ (d.description_view ().get_buffer ()->get_text (), "a voice with its plug-ins");
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &d.count_entry (), &d.name_entry (), &d.insert_chooser () }) {
		EXPECT_TRUE (w->is_sensitive ());
	}
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &d.group_chooser (), &d.channel_chooser (), &d.instrument_chooser (), &d.show_on_cue_page_button () }) {
		EXPECT_FALSE (w->is_sensitive ());
	}

	/* the owner makes the routes from it */
	size_t const before = session->get_routes ()->size ();
	r = VELMOR_UI::AddRouteRequest ();
	r.count = 2;
	r.template_path = d.get_template_path ();
	r.name_template = "Voice";
	r.name_template_is_default = false;
	ASSERT_TRUE (dialogs_test::program ().app->add_routes (r));
	EXPECT_EQ (session->get_routes ()->size (), before + 2);
	g_unlink (path.c_str ());
	session->set_clean ();
}

/* What a new dialog opens on: "Mono" of the two input configurations,
 * strict I/O, one route; and the answers its rows and entries give. */
TEST_F (AddTracks, OpensOnMonoWithStrictIOAndARowActivationAddsAndCloses)
{
	AddRouteDialog d;
	d.set_session (session);
	EXPECT_EQ (texts (d.channel_chooser ()), (std::vector<std::string>{ "Mono", "Stereo" }));
	EXPECT_EQ (d.channel_chooser ().get_active_text (), "Mono");
	EXPECT_EQ (d.channel_count (), 1);
	EXPECT_EQ (d.channels (), VELMOR::ChanCount (VELMOR::DataType::AUDIO, 1));
	EXPECT_TRUE (d.use_strict_io ());
	EXPECT_EQ (d.count (), 1);
	EXPECT_EQ (d.type_wanted (), AddRouteDialog::AudioTrack);
	/* no choice shown: no channel count, and the owner asks for one */
	d.channel_chooser ().set_active (-1);
	EXPECT_EQ (d.channel_count (), 0);
	EXPECT_EQ (d.channels ().n_total (), 0u);
	d.channel_chooser ().set_active (1);
	EXPECT_EQ (d.channel_count (), 2);

	std::vector<int> answers;
	d.signal_response ().connect ([&answers] (int r) { answers.push_back (r); });
	struct Case {
		char const* what;
		std::function<void ()> act;
		int answer;
	};
	std::vector<Case> const cases = {
		{ "a row activated", [&d] {
			  Gtk::TreeModel::Path row;
			  row.push_back ((int) AddRouteDialog::MidiTrack);
			  d.type_chooser ().row_activated (row, *d.type_chooser ().get_column (0));
		  }, AddRouteDialog::AddAndClose },
		{ "Enter in the name", [&d] { d.name_entry ().activate (); }, AddRouteDialog::AddAndClose },
		{ "Enter in the count", [&d] { d.count_entry ().activate (); }, AddRouteDialog::AddAndClose },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		answers.clear ();
		c.act ();
		ASSERT_EQ (answers.size (), 1u);
		EXPECT_EQ (answers.front (), c.answer);
	}
	session->extra_xml ("AddRouteDialog", true)->remove_property ("LastRouteType");
}

/* Set-up script rows say "{Factory Template}"; what a script declares makes
 * its rows sensitive ("group" and "instrument" too, and the heading when it
 * declares anything); a row's kind is read from its name, not its place. */
TEST_F (AddTracks, ScriptRowsAskWhatTheirScriptsDeclare)
{
	auto script = [] (std::string const& name, std::string const& path) {
		LuaScriptInfo i;
		i.type = LuaScriptInfo::EditorAction;
		i.subtype = LuaScriptInfo::RouteSetup;
		i.name = name;
		i.path = path;
		i.description = name + " does it";
		return i;
	};
	std::map<std::string, std::map<std::string, std::string>> declared = {
		{ "/s/grouped.lua", { { "group", "" }, { "instrument", "" } } },
		{ "/s/counted.lua", { { "how_many", "3" } } },
		{ "/s/bare.lua", {} },
		{ "/s/midi.lua", { { "name", "Keys" } } },
	};
	AddRouteDialog d;
	d.set_session (session);
	d.set_route_setup_scripts ({ script ("Grouped", "/s/grouped.lua"), script ("Counted", "/s/counted.lua"), script ("Bare", "/s/bare.lua"),
	                             script ("MIDI Tracks", "/s/midi.lua") },
	                           [&declared] (std::string const& p) { return declared[p]; });
	RouteKindList& list = d.type_chooser ();
	ASSERT_EQ (list.n_rows (), 10u);
	for (int row = 0; row < 10; ++row) {
		std::string with;
		list.get_model ()->children ()[row].get_value (1, with);
		EXPECT_EQ (with, row < 6 ? "" : "{Factory Template}") << list.text (row);
	}

	struct Case {
		int row;
		bool group, instrument, count, heading;
		AddRouteDialog::TypeWanted kind;
	};
	std::vector<Case> const cases = {
		{ 6, true, true, false, true, AddRouteDialog::AudioTrack },
		{ 7, false, false, true, true, AddRouteDialog::AudioTrack },
		{ 8, false, false, false, false, AddRouteDialog::AudioTrack },
		/* a script named after a kind makes that kind; its path still goes on */
		{ 9, false, false, false, true, AddRouteDialog::MidiTrack },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (list.text (c.row));
		list.set_active (c.row);
		EXPECT_EQ (d.group_chooser ().is_sensitive (), c.group);
		EXPECT_EQ (d.instrument_chooser ().is_sensitive (), c.instrument);
		EXPECT_EQ (d.count_entry ().is_sensitive (), c.count);
		EXPECT_EQ (d.configuration_label ().is_sensitive (), c.heading);
		EXPECT_EQ (d.type_wanted (), c.kind);
		EXPECT_EQ (d.get_template_path ().compare (0, 11, "urn:velmor:"), 0);
	}
	/* a built-in row gives its kind back whatever rows come after it */
	list.set_active (AddRouteDialog::FoldbackBus);
	EXPECT_EQ (d.type_wanted (), AddRouteDialog::FoldbackBus);
	EXPECT_TRUE (d.configuration_label ().is_sensitive ());
	EXPECT_EQ (d.get_template_path (), "");
}

/* An LV2 plug-in's text, file and number properties (patch:writable): the engine
 * finds them with their labels and types, sends a set value to the plug-in
 * (the test plug-in shows the title's length on an output) and refuses
 * values of the wrong type or for unknown keys; the value comes back with
 * the plug-in's state in a new instance. A number is a control of the
 * insert, with the property's range and default: moving it sends the value,
 * and it follows what the plug-in announces. The generic editor shows a text
 * entry and a file button for the texts, a controller row for the number;
 * typing or moving reaches the plug-in, a value set elsewhere shows. An
 * opening editor asks the plug-in for its values, so a number it changed
 * without saying so shows, and its property rows, texts, files and numbers
 * alike, go by key. */

#include <algorithm>
#include <cmath>
#include <iterator>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "zelt/xml.h"

#include "velmor/control/automation_types.h"
#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/uri_map.h"
#include "velmor/session/session.h"

#include "plugins/windows/generic_pluginui.h"
#include "shared_widgets/automation_controller.h"

#include "plugin_test_util.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

std::string const props_uri = "urn:praxel:test:text-props";
/* the same plug-in under a name only one test loads: the keys of its
 * properties are given out in the order that test picks */
std::string const keyed_uri = "urn:praxel:test:keyed-props";

class PluginPropertiesTest : public PluginFixture
{
protected:
	std::shared_ptr<PluginInsert> add (std::shared_ptr<Route> r)
	{
		std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, load (LV2, props_uri)));
		EXPECT_EQ (r->add_processor (pi, PreFader), 0);
		run_cycles (8);
		return pi;
	}
	static uint32_t key (char const* which, std::string const& plugin = props_uri)
	{
		return URIMap::instance ().uri_to_id ((plugin + "#" + which).c_str ());
	}
	/* the labels of the properties an editor shows (all but the "hidden"
	 * one), in the order the engine lists them or by key: the files' (for
	 * the switches) or the others' (for the controls) */
	static std::vector<std::string> shown (std::shared_ptr<Plugin> const& p, bool by_key, bool files)
	{
		std::vector<LV2Plugin::PropertyDescriptor const*> v;
		if (std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (p)) {
			for (LV2Plugin::PropertyDescriptor const& d : lv2->property_descriptors ()) {
				if (d.label != "hidden" && (d.datatype == Variant::PATH) == files) {
					v.push_back (&d);
				}
			}
		}
		if (by_key) {
			std::sort (v.begin (), v.end (), [] (LV2Plugin::PropertyDescriptor const* a, LV2Plugin::PropertyDescriptor const* b) { return a->key < b->key; });
		}
		std::vector<std::string> labels;
		for (LV2Plugin::PropertyDescriptor const* d : v) {
			labels.push_back (d->label);
		}
		return labels;
	}
};

} // namespace

TEST_F (PluginPropertiesTest, EngineSendsKeepsAndRestoresTextAndFileProperties)
{
	std::shared_ptr<PluginInsert> pi = add (input_bus ("Props"));
	std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (pi->plugin ());
	ASSERT_TRUE (lv2);
	std::vector<LV2Plugin::PropertyDescriptor> const& d = lv2->property_descriptors ();
	ASSERT_EQ (d.size (), 5u);
	std::map<std::string, std::pair<std::string, Variant::Type>> found;
	for (LV2Plugin::PropertyDescriptor const& p : d) {
		found[p.uri] = std::make_pair (p.label, p.datatype);
		EXPECT_EQ (p.key, URIMap::instance ().uri_to_id (p.uri.c_str ()));
	}
	EXPECT_EQ (found[props_uri + "#title"], std::make_pair (std::string ("Title"), Variant::STRING));
	EXPECT_EQ (found[props_uri + "#sample"], std::make_pair (std::string ("Sample"), Variant::PATH));
	/* the engine lists one the plug-in keeps out of editors too */
	EXPECT_EQ (found[props_uri + "#internal"], std::make_pair (std::string ("hidden"), Variant::STRING));
	EXPECT_EQ (found[props_uri + "#drive"], std::make_pair (std::string ("Drive"), Variant::FLOAT));
	EXPECT_EQ (found[props_uri + "#width"], std::make_pair (std::string ("Width"), Variant::FLOAT));
	uint32_t const length = port (lv2, "title_length");

	/* set: the plug-in gets it in its next run */
	EXPECT_EQ (lv2->get_property (key ("title")).type (), Variant::NOTHING);
	ASSERT_TRUE (lv2->set_property (key ("title"), Variant (Variant::STRING, "Verse two")));
	EXPECT_TRUE (run_until ([&] { run_cycles (1); return lv2->get_parameter (length) == 9.f; })) << lv2->get_parameter (length);
	EXPECT_EQ (lv2->get_property (key ("title")).get_string (), "Verse two");

	struct Refused {
		char const* what;
		uint32_t key;
		Variant value;
	} const refused[] = {
		{ "a path for the text", key ("title"), Variant (Variant::PATH, "/tmp/x") },
		{ "a number for the text", key ("title"), Variant (1.5) },
		{ "text for the file", key ("sample"), Variant (Variant::STRING, "x") },
		{ "a key the plug-in does not have", key ("colour"), Variant (Variant::STRING, "red") },
	};
	for (Refused const& r : refused) {
		EXPECT_FALSE (lv2->set_property (r.key, r.value)) << r.what;
	}
	EXPECT_EQ (lv2->get_property (key ("title")).get_string (), "Verse two") << "a refused value changes nothing";

	/* a file inside the session: saved as a path the state can carry */
	std::string const sample = Glib::build_filename (_session->path (), "take.wav");
	Glib::file_set_contents (sample, "RIFF");
	ASSERT_TRUE (lv2->set_property (key ("sample"), Variant (Variant::PATH, sample)));
	run_cycles (4);

	/* the state of the insert, into a new one: the values come back */
	XMLNode& state = pi->get_state ();
	std::shared_ptr<PluginInsert> again = add (input_bus ("Again"));
	std::shared_ptr<LV2Plugin> lv2b = std::dynamic_pointer_cast<LV2Plugin> (again->plugin ());
	ASSERT_TRUE (lv2b);
	EXPECT_EQ (lv2b->get_property (key ("title")).type (), Variant::NOTHING);
	XMLNode copy (state);
	delete &state;
	copy.remove_property ("id");
	ASSERT_EQ (again->set_state (copy, 3000), 0);
	EXPECT_EQ (lv2b->get_property (key ("title")).get_string (), "Verse two");
	EXPECT_EQ (lv2b->get_property (key ("sample")).type (), Variant::PATH);
	EXPECT_EQ (Glib::path_get_basename (lv2b->get_property (key ("sample")).get_path ()), "take.wav");
	EXPECT_TRUE (run_until ([&] { run_cycles (1); return lv2b->get_parameter (port (lv2b, "title_length")) == 9.f; })) << "the plug-in itself has it";
}

TEST_F (PluginPropertiesTest, GenericEditorRowsForTextAndFileProperties)
{
	std::shared_ptr<PluginInsert> pi = add (input_bus ("Props"));
	std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (pi->plugin ());
	ASSERT_TRUE (lv2);
	lv2->set_property (key ("title"), Variant (Variant::STRING, "Intro"));
	GenericPluginUI ui (pi);
	Gtk::Window holder;
	holder.add (ui);
	holder.show_all ();
	drain ();

	/* one entry and one file button: the property labelled "hidden" has no row */
	ASSERT_EQ (ui.string_entries ().size (), 1u);
	ASSERT_EQ (ui.path_choosers ().size (), 1u);
	EXPECT_EQ (0u, ui.string_entries ().count (key ("internal")));
	Gtk::Entry* e = ui.string_entries ().at (key ("title"));
	ASSERT_TRUE (e && e->get_mapped ());
	EXPECT_EQ (e->get_text (), "Intro") << "the value it had";
	EXPECT_TRUE (ui.path_choosers ().at (key ("sample"))->get_mapped ());
	/* the rows' labels */
	std::vector<std::string> labels;
	for (auto const& r : { static_cast<Gtk::Widget*> (e), static_cast<Gtk::Widget*> (ui.path_choosers ().at (key ("sample"))) }) {
		Gtk::HBox* row = dynamic_cast<Gtk::HBox*> (r->get_parent ());
		ASSERT_TRUE (row);
		std::vector<Gtk::Widget*> const kids = row->get_children ();
		Gtk::Label* l = kids.empty () ? nullptr : dynamic_cast<Gtk::Label*> (kids.front ());
		ASSERT_TRUE (l);
		labels.push_back (l->get_text ());
	}
	EXPECT_EQ (labels, (std::vector<std::string> { "Title", "Sample" }));

	/* typing goes to the plug-in */
	e->set_text ("Chorus, last");
	drain ();
	EXPECT_EQ (lv2->get_property (key ("title")).get_string (), "Chorus, last");
	EXPECT_TRUE (run_until ([&] { run_cycles (1); return lv2->get_parameter (port (lv2, "title_length")) == 12.f; }));

	/* a value set elsewhere shows */
	lv2->set_property (key ("title"), Variant (Variant::STRING, "Bridge"));
	EXPECT_TRUE (run_until ([&] { return e->get_text () == "Bridge"; })) << e->get_text ();
	holder.remove ();
}

TEST_F (PluginPropertiesTest, EngineNumericPropertyIsAControlBothWays)
{
	std::shared_ptr<PluginInsert> pi = add (input_bus ("Props"));
	std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (pi->plugin ());
	ASSERT_TRUE (lv2);
	LV2Plugin::PropertyDescriptor const* d = lv2->property_descriptor (key ("drive"));
	ASSERT_TRUE (d);
	EXPECT_TRUE (d->numeric ());
	EXPECT_FLOAT_EQ (d->desc.lower, 0.f);
	EXPECT_FLOAT_EQ (d->desc.upper, 10.f);
	EXPECT_FLOAT_EQ (d->desc.normal, 1.f);
	EXPECT_EQ (d->desc.label, "Drive");
	/* the texts have no control */
	EXPECT_FALSE (pi->property_control (key ("title")));

	std::shared_ptr<AutomationControl> c = pi->property_control (key ("drive"));
	ASSERT_TRUE (c);
	Noktal::Parameter const param (PluginPropertyAutomation, 0, key ("drive"));
	EXPECT_EQ (c->parameter (), param);
	EXPECT_EQ (pi->automation_control (param), c) << "the insert keeps it with its other controls";
	EXPECT_TRUE (c->flags () & ZELT::Controllable::NotAutomatable);
	EXPECT_DOUBLE_EQ (c->get_value (), 1.0) << "the property's default";
	uint32_t const drive_now = port (lv2, "drive_now");

	/* moving the control sends a patch:Set: the plug-in shows what it got */
	c->set_value (4.5, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { run_cycles (1); return lv2->get_parameter (drive_now) == 4.5f; })) << lv2->get_parameter (drive_now);
	EXPECT_EQ (lv2->get_property (key ("drive")).type (), Variant::FLOAT);
	EXPECT_FLOAT_EQ (lv2->get_property (key ("drive")).get_float (), 4.5f);
	/* beyond the range: the bound */
	c->set_value (25.0, ZELT::Controllable::NoGroup);
	EXPECT_DOUBLE_EQ (c->get_value (), 10.0);
	EXPECT_TRUE (run_until ([&] { run_cycles (1); return lv2->get_parameter (drive_now) == 10.f; })) << lv2->get_parameter (drive_now);

	/* the plug-in changes it itself (a title of three letters sets it to 3)
	 * and says so on its output: the control follows */
	ASSERT_TRUE (lv2->set_property (key ("title"), Variant (Variant::STRING, "Off")));
	std::vector<double> told;
	ZELT::ScopedConnection heard;
	lv2->PropertyChanged.connect_same_thread (heard, [&told] (uint32_t k, Variant const& v) {
		if (k == key ("drive")) {
			told.push_back (v.to_double ());
		}
	});
	EXPECT_TRUE (run_until ([&] { run_cycles (1); lv2->take_property_notes (); return c->get_value () == 3.0; })) << c->get_value ();
	EXPECT_EQ (told, std::vector<double> { 3.0 });
	EXPECT_FLOAT_EQ (lv2->get_property (key ("drive")).get_float (), 3.f);
	EXPECT_EQ (lv2->get_parameter (drive_now), 3.f);
}

TEST_F (PluginPropertiesTest, GenericEditorControllerRowForNumericProperty)
{
	std::shared_ptr<PluginInsert> pi = add (input_bus ("Props"));
	std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (pi->plugin ());
	ASSERT_TRUE (lv2);
	std::shared_ptr<AutomationControl> c = pi->property_control (key ("drive"));
	ASSERT_TRUE (c);
	GenericPluginUI ui (pi);
	Gtk::Window holder;
	holder.add (ui);
	holder.show_all ();
	ui.start_updating (nullptr);
	drain ();

	/* a controller row labelled with the property, among the controls */
	GenericPluginUI::ControlUI* row = ui.row_for_property (key ("drive"));
	ASSERT_TRUE (row);
	EXPECT_EQ (row->label (), "Drive");
	EXPECT_TRUE (row->is_input ());
	ASSERT_TRUE (row->controller ());
	EXPECT_TRUE (row->controller ()->get_mapped ());
	EXPECT_FALSE (row->automatable ()) << "its state cannot be chosen";
	bool listed = false;
	for (auto const& column : ui.control_columns ()) {
		listed = listed || std::find (column.begin (), column.end (), "Drive") != column.end ();
	}
	EXPECT_TRUE (listed);
	EXPECT_FALSE (ui.row_for_port (key ("drive")) == row) << "not a parameter's row";

	/* moving the controller reaches the plug-in */
	Gtk::Adjustment* adj = row->controller ()->adjustment ();
	adj->set_value (c->internal_to_interface (6.0));
	drain ();
	EXPECT_NEAR (c->get_value (), 6.0, 1e-3);
	uint32_t const drive_now = port (lv2, "drive_now");
	EXPECT_TRUE (run_until ([&] { run_cycles (1); return std::fabs (lv2->get_parameter (drive_now) - 6.f) < 1e-3f; })) << lv2->get_parameter (drive_now);

	/* the plug-in changes it (a title of two letters): the row moves */
	ASSERT_TRUE (lv2->set_property (key ("title"), Variant (Variant::STRING, "Up")));
	EXPECT_TRUE (run_until ([&] { run_cycles (1); return std::fabs (adj->get_value () - c->internal_to_interface (2.0)) < 1e-6; }))
	        << adj->get_value ();
	EXPECT_DOUBLE_EQ (c->get_value (), 2.0);
	ui.stop_updating (nullptr);
	holder.remove ();
}

TEST_F (PluginPropertiesTest, GenericEditorAsksThePluginForItsValuesAndOrdersRowsByKey)
{
	/* the keys of a plug-in no other test loads, given out here before
	 * its first load (and so in the same order on any later run of this
	 * test in the process): the text's falls between the two numbers',
	 * and the numbers' go against the order of their names, so that rows
	 * laid out by kind (numbers first) or in a listing by name would not
	 * come out by key */
	auto keyed = [] (char const* which) { return key (which, keyed_uri); };
	for (char const* which : { "width", "title", "sample", "drive", "internal" }) {
		keyed (which);
	}
	ASSERT_TRUE (keyed ("width") < keyed ("title") && keyed ("title") < keyed ("drive"))
	        << "another test loaded " << keyed_uri << " first: it is this test's own";
	/* the engine lists them in an order of its own, not always the same:
	 * of a few instances, the first that does not list the controls'
	 * properties by key is the one used, so that rows in the engine's
	 * order would show too (the check below holds for whichever is used) */
	std::shared_ptr<Route> r = input_bus ("Props");
	std::shared_ptr<Plugin> p;
	for (int tries = 0; tries < 32 && (!p || shown (p, false, false) == shown (p, true, false)); ++tries) {
		p = load (LV2, keyed_uri);
	}
	ASSERT_TRUE (p);
	ASSERT_NE (shown (p, false, false), shown (p, true, false)) << "every instance listed its properties by key";
	std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, p));
	ASSERT_EQ (r->add_processor (pi, PreFader), 0);
	run_cycles (8);
	std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (pi->plugin ());
	ASSERT_TRUE (lv2);
	std::shared_ptr<AutomationControl> drive = pi->property_control (keyed ("drive"));
	ASSERT_TRUE (drive);
	uint32_t const drive_now = port (lv2, "drive_now");

	/* a new sample sets the drive to 7 inside the plug-in, unannounced:
	 * the host still has its default */
	ASSERT_TRUE (lv2->set_property (keyed ("sample"), Variant (Variant::PATH, "/tmp/none.wav")));
	EXPECT_TRUE (run_until ([&] { run_cycles (1); return lv2->get_parameter (drive_now) == 7.f; })) << lv2->get_parameter (drive_now);
	run_cycles (4);
	EXPECT_EQ (lv2->take_property_notes (), 0u);
	ASSERT_DOUBLE_EQ (drive->get_value (), 1.0);

	GenericPluginUI ui (pi);
	Gtk::Window holder;
	holder.add (ui);
	holder.show_all ();
	ui.start_updating (nullptr);
	drain ();
	GenericPluginUI::ControlUI* row = ui.row_for_property (keyed ("drive"));
	ASSERT_TRUE (row);
	ASSERT_TRUE (row->controller ());
	Gtk::Adjustment* adj = row->controller ()->adjustment ();
	/* opening the editor asked the plug-in: the row shows what it holds */
	EXPECT_TRUE (run_until ([&] { run_cycles (1); return std::fabs (adj->get_value () - drive->internal_to_interface (7.0)) < 1e-6; }))
	        << adj->get_value ();
	EXPECT_DOUBLE_EQ (drive->get_value (), 7.0);

	/* every property row in its key's place, whatever its kind and however
	 * the engine lists them: the text and the numbers down the controls,
	 * the file with the switches */
	std::vector<std::string> const controls = shown (p, true, false), switches = shown (p, true, true);
	ASSERT_EQ (controls, (std::vector<std::string> { "Width", "Title", "Drive" }));
	ASSERT_EQ (switches, std::vector<std::string> { "Sample" });
	std::vector<std::string> down;
	for (auto const& column : ui.control_columns ()) {
		std::copy_if (column.begin (), column.end (), std::back_inserter (down), [] (std::string const& l) { return l != "-"; });
	}
	EXPECT_EQ (down, controls);
	EXPECT_EQ (ui.switch_rows (), switches);
	ui.stop_updating (nullptr);
	holder.remove ();
}

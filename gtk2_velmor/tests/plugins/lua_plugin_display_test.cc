/* The inline display of a Lua DSP plug-in in its processor row: the
 * script's "render_inline" draws what the script's runs hand over, at the
 * height it returns; a script whose drawing fails draws nothing and says so. */

#include <fstream>

#include "plugin_test_util.h"

#include "zelt/transmitter.h"

#include "velmor/plugins/lua_proc.h"
#include "velmor/scripting/lua_scripting.h"

#include "plugins/processors/lua_plugin_display.h"
#include "plugins/windows/plugin_display.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

/* a gain whose display lights a green bar as wide as the last peak (0 ... 1)
 * is of the display */
std::string
display_script (std::string const& name, std::string const& render)
{
	return "velmor { [\"type\"] = \"DSP\", name = \"" + name + "\" }\n"
	       "function dsp_params () return { { [\"type\"] = \"input\", name = \"Gain\", min = 0, max = 4, default = 1 } } end\n"
	       "function dsp_run (ins, outs, n)\n"
	       "  local g = CtrlPorts:get (1) local pk = 0\n"
	       "  for i = 1, n do local v = ins[1][i] * g outs[1][i] = v if math.abs (v) > pk then pk = math.abs (v) end end\n"
	       "  Shared:set (1, pk) Shared:queue_draw ()\n"
	       "end\n"
	       "function render_inline (ctx, w, max_h)\n" + render + "\nend\n";
}

const std::string bar = "  ctx:set_source_rgb (0, 0, 0) ctx:rectangle (0, 0, w, 20) ctx:fill ()\n"
                        "  ctx:set_source_rgb (0, 1, 0) ctx:rectangle (0, 0, w * math.min (1, Shared:get (1)), 20) ctx:fill ()\n"
                        "  return { w, 20 }";

struct Warnings : public ZELT::Receiver {
	std::vector<std::string> got;
	Warnings () { listen_to (ZELT::warning); }
	~Warnings () override { hangup (); }
	void receive (ZELT::Transmitter::Channel, const char* m) override { got.push_back (m); }
};

class LuaPluginDisplayTest : public PluginFixture
{
protected:
	void TearDown () override
	{
		if (_window->get_child ()) {
			_window->remove ();
		}
		_box.reset ();
		PluginFixture::TearDown ();
	}

	/* the script as a plug-in of the user's script folder, on a bus shown in a box */
	PluginDisplay* display_of (std::string const& name, std::string const& script)
	{
		std::ofstream (LuaScripting::user_script_dir () + "/" + name + ".lua") << script;
		LuaScripting::instance ().refresh ();
		_bus = input_bus ("Bus " + name);
		if (_window->get_child ()) {
			_window->remove ();
		}
		_box.reset (new ProcessorBox (_session.get (), [] () { return nullptr; }, _clipboard));
		_box->set_route (_bus);
		_box->set_size_request (200, 300);
		_window->add (*_box);
		show_window_with (*_box);
		EXPECT_FALSE (_box->use_plugins (SelectedPlugins { load (Lua, "urn:praxel:lua:" + name) }));
		_insert = inserts (_bus).at (0);
		drain ();
		ProcessorEntry* e = _box->entry_of (_insert);
		EXPECT_TRUE (e && e->inline_display ());
		if (e && e->inline_display () && !e->inline_display ()->get_visible ()) {
			e->toggle_inline_display_visibility ();
		}
		return e ? e->inline_display () : nullptr;
	}

	std::shared_ptr<Route> _bus;
	std::shared_ptr<PluginInsert> _insert;
	std::unique_ptr<ProcessorBox> _box;
};

} // namespace

TEST_F (LuaPluginDisplayTest, TheScriptDrawsWhatItsRunsHandOver)
{
	PluginDisplay* d = display_of ("Lua Meter", display_script ("Lua Meter", bar));
	ASSERT_TRUE (d);
	EXPECT_TRUE (dynamic_cast<ProcessorEntry::LuaPluginDisplay*> (d)) << "a Lua plug-in's row draws through its script";
	ASSERT_TRUE (run_until ([&] () { return d->get_mapped () && d->current_height () == 20 && d->get_allocation ().get_height () == 20; }, 5000));

	/* the lit share of the middle row follows the gain (the sine's peak is 0.25) */
	auto lit = [&] () { return lit_share (*d); };
	struct {
		double gain;
		double lit;
	} const cases[] = { { 1.0, 0.25 }, { 2.0, 0.5 }, { 3.0, 0.75 } };
	for (auto const& c : cases) {
		_insert->plugin_control (port (_insert->plugin (), "Gain"))->set_value (c.gain, ZELT::Controllable::NoGroup);
		EXPECT_TRUE (run_until ([&] () { return std::fabs (lit () - c.lit) < 0.05; }, 5000)) << "gain " << c.gain << ": " << lit ();
	}
	EXPECT_EQ (d->size_request ().width, 56);

	/* the rounded frame in the theme's active colour of the row's kind */
	ProcessorEntry* e = _box->entry_of (_insert);
	ASSERT_TRUE (e);
	EXPECT_EQ (d->get_name (), e->button ().get_name ()) << "the display is named as the row's button";
	Pixels const p = grab (*d);
	ASSERT_GT (p.width, 2);
	/* (pixels as 0xRRGGBB, colours as 0xRRGGBBAA) */
	EXPECT_EQ (p.at (1, p.height / 2) & 0xffffff, d->frame_color () >> 8) << std::hex << p.at (1, p.height / 2);
}

TEST_F (LuaPluginDisplayTest, TheHeightIsTheScriptsAndAFailingDrawingShowsNothing)
{
	/* no higher than the display may grow */
	const uint32_t tallest = 0xffffffff;
	struct {
		char const* name;
		char const* render;
		uint32_t height;
		bool warned;
	} const cases[] = {
		{ "Tall", "return { 40, 25 }", 25, false },
		{ "Too Tall", "return { w, 200 }", tallest, false },
		{ "Not A Table", "return 7", 0, false },
		{ "Broken", "error ('no picture')", 0, true },
		{ "Endless", "while true do end", 0, true },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.name);
		Warnings w;
		PluginDisplay* d = display_of (c.name, display_script (c.name, c.render));
		ASSERT_TRUE (d);
		const uint32_t h = c.height == tallest ? d->max_height () : c.height;
		if (h) {
			EXPECT_TRUE (run_until ([&] () { return d->get_mapped () && d->current_height () == h; }, 5000)) << d->current_height ();
		} else {
			EXPECT_TRUE (run_until ([&] () { return !d->get_visible (); }, 5000));
		}
		bool said = false;
		for (auto const& m : w.got) {
			said = said || m.find ("LuaException: ") == 0;
		}
		EXPECT_EQ (said, c.warned);
		_window->remove ();
		_box.reset ();
		_bus.reset ();
	}
}

/*
 * Checks a DSP script and runs it. describe () executes the text in a short-lived interpreter and
 * collects its pins and controls; the constructor copies these, lays out the ports and has
 * setup_dsp () build a second interpreter on a fixed memory pool. In each cycle run_pins () points
 * sample views made beforehand at the cycle's audio and calls dsp_run. Numbers for the display
 * travel through the atomic _shared values, and _failed, once set, ends further runs.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <glib.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "velmor/plugins/lua_plugin_info.h"
#include "velmor/process/buffer.h"
#include "velmor/plugins/lua_proc.h"
#include "velmor/plugins/plugin_load_failure.h"
#include "velmor/scripting/lua_memory_pool.h"
#include "velmor/scripting/lua_scripting.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {

/* the process thread's interpreter: what one instance may hold */
const size_t dsp_pool_size = 2 << 20;
/* VM instructions a script may take in one run: room for real work on a
 * long cycle, none for a loop that never ends */
const uint64_t run_work_limit = 4000000;
/* what setting up may take (descriptor, pins, controls, dsp_init) */
const uint64_t setup_work_limit = 20000000;
/* the same in time, and the memory a look at a script (in the GUI thread) may take */
const double setup_time_limit = 2.0;
const size_t describe_memory_limit = 64 << 20;
/* the share of a cycle's time one run may take */
const double run_time_share = 0.5;
const uint32_t max_pins = 64;
const uint32_t max_params = 256;

char const* const buffer_class = "VELMOR.LuaProc.Buffer";

// Ends a construction that cannot succeed. The reason is logged and noted before the throw,
// because failed_constructor carries none here and the callers that catch it just return an empty
// pointer.
[[noreturn]] void
refuse (std::string const& why)
{
	ZELT::error << "Lua DSP script: " << why << ZELT::endmsg;
	PluginLoadFailure::note (why);
	throw ZELT::failed_constructor ();
}

// A string that reads as a number counts too, so min = "0.5" gives 0.5; a missing field or another
// type gives `dflt`.
double
number_field (lua_State* L, int t, char const* k, double dflt)
{
	lua_getfield (L, t, k);
	const double v = lua_isnumber (L, -1) ? lua_tonumber (L, -1) : dflt;
	lua_pop (L, 1);
	return v;
}

// Follows Lua's truth rules: only nil and false are false, so toggled = 0 switches the flag on.
bool
bool_field (lua_State* L, int t, char const* k)
{
	lua_getfield (L, t, k);
	const bool v = lua_toboolean (L, -1);
	lua_pop (L, 1);
	return v;
}

// Takes real strings only: a number gives the empty string, so a control with name = 5 is refused
// as nameless. The text is copied before the pop because Lua owns it.
std::string
string_field (lua_State* L, int t, char const* k)
{
	lua_getfield (L, t, k);
	std::string v = lua_type (L, -1) == LUA_TSTRING ? lua_tostring (L, -1) : "";
	lua_pop (L, 1);
	return v;
}

} // namespace

/* the samples of one pin for one run, as the script indexes them (from 1) */
struct VELMOR::LuaProcSamples {
	float* data;
	uint32_t n;
	bool writable;
};

namespace {

typedef LuaProcSamples Samples;

Samples*
check_samples (lua_State* L)
{
	return static_cast<Samples*> (luaL_checkudata (L, 1, buffer_class));
}

// Turns the script's index into an offset: with n = 64, 1 gives 0 and 64 gives 63, while 0, 65 and
// 2.5 raise an error. luaL_error does not return, so the last line sees only indices in range.
uint32_t
sample_index (lua_State* L, Samples const* b)
{
	int ok = 0;
	const lua_Integer i = lua_tointegerx (L, 2, &ok);
	if (!ok || i < 1 || i > (lua_Integer) b->n) {
		luaL_error (L, "sample index out of range (1 ... %d)", (int) b->n);
	}
	return (uint32_t) (i - 1);
}

int
samples_index (lua_State* L)
{
	Samples* b = check_samples (L);
	lua_pushnumber (L, b->data[sample_index (L, b)]);
	return 1;
}

int
samples_newindex (lua_State* L)
{
	Samples* b = check_samples (L);
	const uint32_t i = sample_index (L, b);
	if (!b->writable) {
		return luaL_error (L, "the input cannot be written");
	}
	b->data[i] = (float) luaL_checknumber (L, 3);
	return 0;
}

int
samples_len (lua_State* L)
{
	lua_pushinteger (L, check_samples (L)->n);
	return 1;
}

/* a table of `n` sample views, kept in the registry; the views in `views` */
int
make_pins (lua_State* L, uint32_t n, bool writable, std::vector<Samples*>& views)
{
	lua_createtable (L, (int) n, 0);
	for (uint32_t c = 0; c < n; ++c) {
		// Lua does not move a userdata, so run_pins () can fill the view through the plain pointer
		// kept in `views`. Until then n is 0 and every index is out of range, so the null data is
		// not read.
		Samples* b = static_cast<Samples*> (lua_newuserdata (L, sizeof (Samples)));
		b->data = nullptr;
		b->n = 0;
		b->writable = writable;
		luaL_setmetatable (L, buffer_class);
		lua_rawseti (L, -2, (lua_Integer) c + 1);
		views.push_back (b);
	}
	return luaL_ref (L, LUA_REGISTRYINDEX);
}

/* a table of the first `n` buffers of the table `all` */
int
first_pins (lua_State* L, int all, uint32_t n)
{
	lua_createtable (L, (int) n, 0);
	lua_rawgeti (L, LUA_REGISTRYINDEX, all);
	for (uint32_t c = 0; c < n; ++c) {
		// The view is shared, not copied, so what run_pins () sets in it shows in the table of
		// each configuration that has the pin. With the view on top and `all` below it, the new
		// table is at -3.
		lua_rawgeti (L, -1, (lua_Integer) c + 1);
		lua_rawseti (L, -3, (lua_Integer) c + 1);
	}
	lua_pop (L, 1);
	return luaL_ref (L, LUA_REGISTRYINDEX);
}

/* runs the text of the script in `lua` (text only, never byte code) */
bool
run_text (LuaState& lua, std::string const& script, std::string& why)
{
	lua_State* L = lua.state ();
	// A syntax error and an error while running both leave one message on the stack, so one pop
	// clears either.
	if (luaL_loadbufferx (L, script.data (), script.size (), "=dsp", "t") != LUA_OK || lua.pcall (0, 0) != LUA_OK) {
		why = lua_tostring (L, -1) ? lua_tostring (L, -1) : "the script cannot be run";
		lua_pop (L, 1);
		return false;
	}
	return true;
}

bool
global_function (lua_State* L, char const* name)
{
	lua_getglobal (L, name);
	const bool f = lua_isfunction (L, -1);
	lua_pop (L, 1);
	return f;
}

} // namespace

/* ---- what a script declares */

bool
LuaProc::describe (std::string const& script, Description& d, std::string& why)
{
	LuaScriptInfoPtr info = LuaScripting::script_info (script);
	if (!info || info->type != LuaScriptInfo::DSP) {
		why = "the script does not declare itself a DSP script";
		return false;
	}
	d.name = info->name;
	d.author = info->author;
	d.category = info->category.empty () ? "Utility" : info->category;
	d.unique_id = info->unique_id.empty () ? "urn:praxel:lua:" + info->name : info->unique_id;

	LuaState lua (true, true);
	lua.set_print ([] (std::string const&) {});
	lua.set_work_limit (setup_work_limit);
	lua.set_time_limit (setup_time_limit);
	lua.set_memory_limit (describe_memory_limit);
	lua_State* L = lua.state ();
	// No instance exists yet: CtrlPorts:get and Shared:get raise an error here and Shared:set is
	// absent, so script code that runs during the description must not rely on them.
	bind_environment (L, nullptr, false);
	// script_info () has already taken the descriptor, so the script's call of velmor may do
	// nothing; without this stub it would call nil and fail.
	lua.do_command ("function velmor () end");
	if (!run_text (lua, script, why)) {
		return false;
	}
	if (!global_function (L, "dsp_run")) {
		why = "the script has no dsp_run function";
		return false;
	}
	d.inline_display = global_function (L, "render_inline");

	d.configs.assign (1, IOConfig ());
	lua_getglobal (L, "dsp_ioconfig");
	if (lua_isfunction (L, -1)) {
		if (lua.pcall (0, 1) != LUA_OK) {
			why = std::string ("dsp_ioconfig: ") + (lua_tostring (L, -1) ? lua_tostring (L, -1) : "failed");
			return false;
		}
		// Asking for entry 1 also refuses an empty table, so at least one configuration is read
		// and front () below has an element.
		if (!lua_istable (L, -1) || lua_rawgeti (L, -1, 1) != LUA_TTABLE) {
			why = "dsp_ioconfig gives no table of configurations";
			return false;
		}
		lua_pop (L, 1);
		d.configs.clear ();
		const lua_Integer n = (lua_Integer) lua_rawlen (L, -1);
		for (lua_Integer k = 1; k <= n; ++k) {
			if (lua_rawgeti (L, -1, k) != LUA_TTABLE) {
				why = ZELT::string_compose ("dsp_ioconfig: configuration %1 is no table", k);
				return false;
			}
			const double in = number_field (L, -1, "audio_in", 1);
			const double out = number_field (L, -1, "audio_out", 1);
			const double midi = number_field (L, -1, "midi_in", 0);
			lua_pop (L, 1);
			if (midi != 0 && midi != 1) {
				why = ZELT::string_compose ("dsp_ioconfig asks for %1 MIDI inputs (at most one)", midi);
				return false;
			}
			// 0 in with 2 out passes, 0 with 0 does not. The floor test turns away 1.5 and also
			// NaN, which is unequal to itself and slips past the range tests.
			if (in < 0 || out < 0 || in > max_pins || out > max_pins || in + out < 1 || in != std::floor (in) || out != std::floor (out)) {
				why = ZELT::string_compose ("dsp_ioconfig asks for %1 inputs and %2 outputs", in, out);
				return false;
			}
			IOConfig c;
			c.in = (uint32_t) in;
			c.out = (uint32_t) out;
			c.midi_in = (uint32_t) midi;
			d.configs.push_back (c);
		}
	}
	lua_pop (L, 1);
	d.n_in = d.configs.front ().in;
	d.n_out = d.configs.front ().out;
	d.n_midi_in = d.configs.front ().midi_in;

	d.params.clear ();
	lua_getglobal (L, "dsp_params");
	if (lua_isfunction (L, -1)) {
		if (lua.pcall (0, 1) != LUA_OK) {
			why = std::string ("dsp_params: ") + (lua_tostring (L, -1) ? lua_tostring (L, -1) : "failed");
			return false;
		}
		if (!lua_istable (L, -1)) {
			why = "dsp_params gives no table of controls";
			return false;
		}
		const int t = lua_gettop (L);
		const lua_Integer n = (lua_Integer) lua_rawlen (L, t);
		if (n > (lua_Integer) max_params) {
			why = "dsp_params gives too many controls";
			return false;
		}
		for (lua_Integer i = 1; i <= n; ++i) {
			if (lua_rawgeti (L, t, i) != LUA_TTABLE) {
				why = ZELT::string_compose ("control %1 of dsp_params is not a table", i);
				return false;
			}
			const int e = lua_gettop (L);
			const std::string kind = string_field (L, e, "type");
			if (kind != "input") {
				why = ZELT::string_compose ("control %1 of dsp_params is of type \"%2\" (only \"input\" is run)", i, kind);
				return false;
			}
			Param p;
			p.name = string_field (L, e, "name");
			p.unit = string_field (L, e, "unit");
			p.toggled = bool_field (L, e, "toggled");
			p.integer = bool_field (L, e, "integer");
			p.logarithmic = bool_field (L, e, "logarithmic");
			p.lower = (float) number_field (L, e, "min", 0);
			p.upper = (float) number_field (L, e, "max", 1);
			p.normal = (float) number_field (L, e, "default", p.lower);
			if (p.name.empty () || !std::isfinite (p.lower) || !std::isfinite (p.upper) || p.upper <= p.lower) {
				why = ZELT::string_compose ("control %1 of dsp_params needs a name and a range (min < max)", i);
				return false;
			}
			// A logarithmic scale needs a lower end above zero: 20 to 20000 keeps the flag, 0 to 1
			// loses it.
			p.logarithmic = p.logarithmic && p.lower > 0.f;
			// In a range of 0 to 2 a default of 5 becomes 2 and -1 becomes 0; one that is not
			// finite becomes the lower end.
			p.normal = std::max (p.lower, std::min (p.upper, std::isfinite (p.normal) ? p.normal : p.lower));
			d.params.push_back (p);
			lua_pop (L, 1);
		}
		lua_pop (L, 1);
	} else {
		lua_pop (L, 1);
	}
	return true;
}

/* ---- the instance */

LuaProc::LuaProc (Session& s, std::shared_ptr<PluginInfo const> info, std::string const& script)
	: Plugin (s, info)
	, _script (script)
	, _run_ref (LUA_NOREF)
	, _ins_ref (LUA_NOREF)
	, _outs_ref (LUA_NOREF)
	, _shared (new std::atomic<float>[n_shared])
{
	_why[0] = 0;
	for (uint32_t i = 0; i < n_shared; ++i) {
		_shared[i].store (0.f, std::memory_order_relaxed);
	}
	Description d;
	std::string why;
	if (!describe (script, d, why)) {
		refuse (why);
	}
	_name = d.name;
	_author = d.author;
	_unique_id = d.unique_id;
	_configs = d.configs;
	_n_in = d.n_in;
	_n_out = d.n_out;
	_n_midi_in = d.n_midi_in;
	// Ports are laid out for the most pins of any configuration. With 1 in, 1 out and 2 in, 2 out,
	// both maxima are 2 and the first control is port 4 in either, so a change of configuration
	// moves no control.
	for (IOConfig const& c : _configs) {
		_max_in = std::max (_max_in, c.in);
		_max_out = std::max (_max_out, c.out);
	}
	_params = d.params;
	_has_inline_display = d.inline_display;

	allocate_ports (first_control () + (uint32_t) _params.size ());
	// The defaults must be in _control_data before setup_dsp (), as dsp_init may already read them
	// with CtrlPorts:get.
	for (uint32_t i = 0; i < _params.size (); ++i) {
		const uint32_t p = first_control () + i;
		_control_inputs.push_back (p);
		_control_data[p] = _params[i].normal;
		set_parameter (p, _params[i].normal);
	}
	try {
		setup_dsp ();
	} catch (luabinder::LuaException const& e) {
		refuse (std::string ("\"") + _name + "\" cannot start: " + e.what ());
	}
}

LuaProc::~LuaProc ()
{
	// Closing the interpreter frees its blocks through the pool's allocator, so the pool has to go
	// last.
	_lua.reset ();
	_pool.reset ();
}

void
LuaProc::setup_dsp ()
{
	_pool.reset (new LuaMemoryPool (dsp_pool_size));
	_lua.reset (new LuaState (&LuaMemoryPool::lalloc, _pool.get (), true, true));
	_lua->set_print ([this] (std::string const& m) { ZELT::info << _name << ": " << m << ZELT::endmsg; });
	_lua->set_work_limit (setup_work_limit);
	_lua->set_time_limit (setup_time_limit);
	lua_State* L = _lua->state ();
	bind_environment (L, this, true);
	_lua->do_command ("function velmor () end");
	std::string why;
	if (!run_text (*_lua, _script, why)) {
		throw luabinder::LuaException (why);
	}
	lua_getglobal (L, "dsp_init");
	if (lua_isfunction (L, -1)) {
		lua_pushnumber (L, (lua_Number) _session.sample_rate ());
		if (_lua->pcall (1, 0) != LUA_OK) {
			why = std::string ("dsp_init: ") + (lua_tostring (L, -1) ? lua_tostring (L, -1) : "failed");
			lua_pop (L, 1);
			throw luabinder::LuaException (why);
		}
	} else {
		lua_pop (L, 1);
	}
	/* the buffers of the most pins any configuration has; for each
	 * configuration the tables of as many of them as it has */
	const int all_ins = make_pins (L, _max_in, false, _in_buffers);
	const int all_outs = make_pins (L, _max_out, true, _out_buffers);
	for (IOConfig const& c : _configs) {
		_ins_refs.push_back (first_pins (L, all_ins, c.in));
		_outs_refs.push_back (first_pins (L, all_outs, c.out));
	}
	luaL_unref (L, LUA_REGISTRYINDEX, all_ins);
	luaL_unref (L, LUA_REGISTRYINDEX, all_outs);
	_ins_ref = _ins_refs[_config];
	_outs_ref = _outs_refs[_config];
	// With the function held as a reference, a run needs no lookup by name, and a script that
	// assigns dsp_run anew later does not change what is run.
	lua_getglobal (L, "dsp_run");
	_run_ref = luaL_ref (L, LUA_REGISTRYINDEX);
	/* from here on the process thread's: printing would leave the pool */
	_lua->do_command ("print = function () end");
	_lua->set_work_limit (run_work_limit);
	_lua->collect_garbage ();
}

bool
LuaProc::script_of_state (XMLNode const& insert, std::string& script)
{
	XMLNode const* lua = insert.child ("lua");
	XMLNode const* text = lua ? lua->child ("script") : nullptr;
	if (!text) {
		return false;
	}
	gsize len = 0;
	// add_state () writes the text as base64. The decoded length sets the size of the string, so a
	// zero byte in it does not end it early.
	guchar* raw = g_base64_decode (text->content ().c_str (), &len);
	script.assign (reinterpret_cast<char const*> (raw), len);
	g_free (raw);
	return true;
}

std::shared_ptr<LuaProc>
LuaProc::from_state (Session& s, XMLNode const& insert)
{
	std::string script;
	if (!script_of_state (insert, script)) {
		PluginLoadFailure::note ("the session holds no script for it");
		return std::shared_ptr<LuaProc> ();
	}
	std::shared_ptr<LuaPluginInfo> info (new LuaPluginInfo ());
	info->script = script;
	if (!info->read_script ()) {
		return std::shared_ptr<LuaProc> ();
	}
	try {
		return std::shared_ptr<LuaProc> (new LuaProc (s, info, script));
	} catch (ZELT::failed_constructor const&) {
		return std::shared_ptr<LuaProc> ();
	}
}

std::shared_ptr<Plugin>
LuaProc::clone () const
{
	try {
		// Built from the kept text, so the script file is not read again. The script itself starts
		// over: its globals and Shared values are not carried across, only the configuration,
		// controls and state directory.
		std::shared_ptr<LuaProc> p (new LuaProc (_session, _info, _script));
		p->use_config (_config);
		for (uint32_t i : _control_inputs) {
			p->set_parameter (i, get_parameter (i));
		}
		p->set_state_dir (_state_dir);
		return p;
	} catch (ZELT::failed_constructor const&) {
		return std::shared_ptr<Plugin> ();
	}
}

// Ports run inputs, outputs, controls. With _max_in = 2 and _max_out = 2, port 1 is "In 2", port 3
// is "Out 2" (3 - 2 + 1) and port 4 the first control. Past the last port the name is empty.
std::string
LuaProc::parameter_name (uint32_t p) const
{
	if (p < _max_in) {
		return ZELT::string_compose ("In %1", p + 1);
	}
	if (p < first_control ()) {
		return ZELT::string_compose ("Out %1", p - _max_in + 1);
	}
	return p < _nports ? _params[p - first_control ()].name : std::string ();
}

int
LuaProc::get_parameter_descriptor (uint32_t p, ParameterDescriptor& desc) const
{
	if (!parameter_is_control (p)) {
		return -1;
	}
	Param const& c = _params[p - first_control ()];
	desc = ParameterDescriptor (Noktal::Parameter (PluginAutomation, 0, p));
	desc.label = c.name;
	desc.lower = c.lower;
	desc.upper = c.upper;
	desc.normal = c.normal;
	desc.toggled = c.toggled;
	desc.integer_step = c.integer;
	desc.logarithmic = c.logarithmic;
	if (c.unit == "dB") {
		desc.unit = ParameterDescriptor::DB;
	} else if (c.unit == "Hz") {
		desc.unit = ParameterDescriptor::HZ;
	} else if (c.unit == "midi-note") {
		desc.unit = ParameterDescriptor::MIDI_NOTE;
	}
	desc.update_steps ();
	return 0;
}

// Only the input count decides, and the first match wins: with entries of 1, 2 and 2 inputs, 2
// channels give index 1 and 6 channels give index 0.
size_t
LuaProc::config_for (uint32_t audio_in) const
{
	/* the one that takes as many channels as there are; else the first */
	for (size_t k = 0; k < _configs.size (); ++k) {
		if (_configs[k].in == audio_in) {
			return k;
		}
	}
	return 0;
}

void
LuaProc::use_config (size_t k)
{
	if (k >= _configs.size () || k == _config) {
		return;
	}
	// The counts and the two table references have to change as one: a run in between would fill
	// the pins of one configuration and hand dsp_run the tables of another.
	Exclusive x (*this);
	_config = k;
	_n_in = _configs[k].in;
	_n_out = _configs[k].out;
	_n_midi_in = _configs[k].midi_in;
	_ins_ref = _ins_refs[k];
	_outs_ref = _outs_refs[k];
}

ChanCount
LuaProc::input_streams () const
{
	ChanCount c (DataType::AUDIO, _n_in);
	c.set (DataType::MIDI, _n_midi_in);
	return c;
}

uint32_t
LuaProc::pin_port (DataType t, bool input, uint32_t n) const
{
	if (t != DataType::AUDIO) {
		return ChanMapping::Invalid;
	}
	if (input) {
		return n < _n_in ? n : ChanMapping::Invalid;
	}
	// Outputs begin after the most inputs any configuration has, not after _n_in: with _max_in =
	// 2, output 0 is port 2 even when the current configuration has one input.
	return n < _n_out ? _max_in + n : ChanMapping::Invalid;
}

bool
LuaProc::run_pins (PluginCycle const&, float* const* audio_in, float* const* audio_out,
                   MidiBuffer* const* midi_in, MidiBuffer* const*, pframes_t nframes)
{
	// Gives up at once when the script has failed or the guard is taken. Every path past this
	// point has to call leave ().
	if (_failed.load (std::memory_order_acquire) || !_run_guard.try_enter ()) {
		return false;
	}
	for (uint32_t c = 0; c < _n_in; ++c) {
		_in_buffers[c]->data = audio_in[c];
		_in_buffers[c]->n = nframes;
	}
	for (uint32_t c = 0; c < _n_out; ++c) {
		// What the script does not write stays silent. The clearing would also wipe an input that
		// shared this memory, so the two must be separate buffers.
		memset (audio_out[c], 0, sizeof (float) * nframes);
		_out_buffers[c]->data = audio_out[c];
		_out_buffers[c]->n = nframes;
	}
	pull_control_inputs ();

	lua_State* L = _lua->state ();
	if (_n_midi_in > 0 && !push_midi_input (L, midi_in ? midi_in[0] : nullptr, nframes)) {
		// The reason is written before the release store, and failed () loads with acquire, so
		// another thread that sees the flag reads the complete text. Later runs stop at the first
		// test and do not rewrite it.
		strncpy (_why, "not enough memory", sizeof (_why) - 1);
		_failed.store (true, std::memory_order_release);
		push_control_outputs ();
		_run_guard.leave ();
		return false;
	}
	lua_rawgeti (L, LUA_REGISTRYINDEX, _run_ref);
	lua_rawgeti (L, LUA_REGISTRYINDEX, _ins_ref);
	lua_rawgeti (L, LUA_REGISTRYINDEX, _outs_ref);
	lua_pushinteger (L, nframes);
	{
		/* a run that takes more than its share of the cycle is stopped, and the
		 * plug-in is taken out as one that fails */
		const samplecnt_t rate = _session.sample_rate ();
		// At 48000 Hz a cycle of 480 samples lasts 0.01 s, so the run may take 0.005 s. The share,
		// a double, comes first and keeps the division from being done in integers.
		_lua->set_time_limit (rate > 0 ? run_time_share * nframes / rate : 0.005);
	}
	const int r = _lua->pcall (3, 0);
	bool ran = true;
	if (r != LUA_OK) {
		// The message belongs to Lua, so it is copied before the pop; the fixed array needs no
		// allocation in the process thread and cuts the text at 255 characters.
		char const* m = lua_tostring (L, -1);
		strncpy (_why, m ? m : (r == LUA_ERRMEM ? "not enough memory" : "the run failed"), sizeof (_why) - 1);
		_why[sizeof (_why) - 1] = 0;
		lua_pop (L, 1);
		_failed.store (true, std::memory_order_release);
		ran = false;
	} else {
		// One collection step per run spreads the work over the cycles and lets dropped tables,
		// such as an earlier "midiin", return to the pool.
		lua_gc (L, LUA_GCSTEP, 0);
	}
	push_control_outputs ();
	_run_guard.leave ();
	return ran;
}

/* "midiin": the cycle's events as tables, made in the run's own memory */
bool
LuaProc::push_midi_input (lua_State* L, MidiBuffer const* buf, pframes_t nframes)
{
	struct Fill {
		MidiBuffer const* buf;
		pframes_t nframes;
		static int run (lua_State* L)
		{
			Fill const* f = static_cast<Fill const*> (lua_touserdata (L, 1));
			lua_newtable (L);
			lua_Integer n = 0;
			// Without a buffer the global still becomes an empty table, so events of an earlier
			// cycle do not linger.
			if (f->buf) {
				for (MidiBuffer::Event ev : *f->buf) {
					// Skipped events do not advance n, so the list has no holes.
					if (ev.time >= f->nframes || ev.size == 0) {
						continue;
					}
					lua_createtable (L, 0, 2);
					// Offset 0 becomes 1, to match the sample indices of ins and outs: a note-on
					// at offset 0 may give time = 1 and data = { 144, 60, 100 }.
					lua_pushinteger (L, (lua_Integer) ev.time + 1);
					lua_setfield (L, -2, "time");
					lua_createtable (L, (int) ev.size, 0);
					for (uint32_t b = 0; b < ev.size; ++b) {
						lua_pushinteger (L, ev.buffer[b]);
						lua_rawseti (L, -2, b + 1);
					}
					lua_setfield (L, -2, "data");
					lua_rawseti (L, -2, ++n);
				}
			}
			lua_setglobal (L, "midiin");
			return 0;
		}
	} fill { buf, nframes };
	/* protected: running out of the pool is an error, not an escape */
	lua_pushcfunction (L, &Fill::run);
	lua_pushlightuserdata (L, &fill);
	if (lua_pcall (L, 1, 0, 0) != LUA_OK) {
		lua_pop (L, 1);
		return false;
	}
	return true;
}

bool
LuaProc::take_queue_draw ()
{
	// The exchange lets only the first call that sees the failure report it.
	if (failed () && !_failure_told.exchange (true, std::memory_order_acq_rel)) {
		ZELT::error << ZELT::string_compose ("The Lua plug-in \"%1\" failed and was taken out of the signal (its input passes through): %2", _name, failure ()) << ZELT::endmsg;
	}
	// Reads and clears in one step: several requests since the last call give one redraw, and one
	// that comes afterwards is kept for the next call.
	return _queue_draw.exchange (false, std::memory_order_acq_rel);
}

std::string
LuaProc::failure () const
{
	// _why is read only once _failed is seen, since until then the process thread may be writing
	// it.
	return failed () ? std::string (_why) : std::string ();
}

float
LuaProc::shared_value (uint32_t n) const
{
	// Counts from 0 where the script counts from 1: what Shared:set (1, v) stores is shared_value
	// (0).
	return n < n_shared ? _shared[n].load (std::memory_order_relaxed) : 0.f;
}

void
LuaProc::add_state (XMLNode& node) const
{
	gchar* b = g_base64_encode (reinterpret_cast<guchar const*> (_script.data ()), _script.size ());
	node.add_child ("script")->add_content (b);
	g_free (b);
}

/* ---- what scripts see of the instance */

void
LuaProc::setup_lua_inline_gui (LuaState* lua) const
{
	lua_State* L = lua->state ();
	// The tables hold a plain pointer to this instance, so the interpreter must not call them once
	// the instance is gone.
	bind_environment (L, this, false);
	lua->do_command ("function velmor () end");
	std::string why;
	if (!run_text (*lua, _script, why)) {
		// Only the display is affected; dsp_run has its own interpreter and goes on.
		ZELT::warning << "LuaException: " << why << ZELT::endmsg;
	}
}

void
LuaProc::bind_environment (lua_State* L, LuaProc const* self, bool writing)
{
	if (luaL_newmetatable (L, buffer_class)) {
		lua_pushcfunction (L, samples_index);
		lua_setfield (L, -2, "__index");
		lua_pushcfunction (L, samples_newindex);
		lua_setfield (L, -2, "__newindex");
		lua_pushcfunction (L, samples_len);
		lua_setfield (L, -2, "__len");
		lua_pushliteral (L, "samples");
		lua_setfield (L, -2, "__metatable");
	}
	lua_pop (L, 1);

	struct Fn {
		char const* name;
		lua_CFunction f;
		bool only_writing;
	};
	auto table = [L, self, writing] (char const* name, std::initializer_list<Fn> fns) {
		lua_newtable (L);
		for (Fn const& fn : fns) {
			if (fn.only_writing && !writing) {
				continue;
			}
			// Upvalue 1 is the instance, null when describe () binds; upvalue 2 tells the process
			// thread's interpreter from those that only read.
			lua_pushlightuserdata (L, const_cast<LuaProc*> (self));
			lua_pushboolean (L, writing);
			lua_pushcclosure (L, fn.f, 2);
			lua_setfield (L, -2, fn.name);
		}
		lua_setglobal (L, name);
	};
	table ("CtrlPorts", { { "get", &LuaProc::ctrl_get, false } });
	table ("Shared", { { "get", &LuaProc::shared_get, false }, { "set", &LuaProc::shared_set, true }, { "queue_draw", &LuaProc::shared_queue_draw, true } });
}

namespace {

LuaProc*
upvalue_proc (lua_State* L)
{
	return static_cast<LuaProc*> (lua_touserdata (L, lua_upvalueindex (1)));
}

/* the index argument (after the table of a colon call), from 1 */
uint32_t
index_arg (lua_State* L, uint32_t n, char const* what)
{
	int ok = 0;
	// Argument 1 is the table itself: CtrlPorts:get (3) has its 3 in argument 2 and gives 2.
	const lua_Integer i = lua_tointegerx (L, 2, &ok);
	if (!ok || i < 1 || i > (lua_Integer) n) {
		luaL_error (L, "%s index out of range (1 ... %d)", what, (int) n);
	}
	return (uint32_t) (i - 1);
}

} // namespace

int
LuaProc::ctrl_get (lua_State* L)
{
	LuaProc* p = upvalue_proc (L);
	// Without an instance n is 0, so index_arg () raises an error for any index and `p` is not
	// used below.
	const uint32_t n = p ? (uint32_t) p->_params.size () : 0;
	const uint32_t i = index_arg (L, n, "control");
	const uint32_t port = p->first_control () + i;
	/* the run reads what it was handed for this cycle, others the current value */
	lua_pushnumber (L, lua_toboolean (L, lua_upvalueindex (2)) ? p->_control_data[port] : p->get_parameter (port));
	return 1;
}

int
LuaProc::shared_get (lua_State* L)
{
	LuaProc* p = upvalue_proc (L);
	const uint32_t i = index_arg (L, p ? n_shared : 0, "shared value");
	lua_pushnumber (L, p->_shared[i].load (std::memory_order_relaxed));
	return 1;
}

int
LuaProc::shared_set (lua_State* L)
{
	LuaProc* p = upvalue_proc (L);
	const uint32_t i = index_arg (L, p ? n_shared : 0, "shared value");
	// The values are independent of each other: each is stored whole, but a display may see some
	// from this run and some from the one before.
	p->_shared[i].store ((float) luaL_checknumber (L, 3), std::memory_order_relaxed);
	return 0;
}

int
LuaProc::shared_queue_draw (lua_State* L)
{
	if (LuaProc* p = upvalue_proc (L)) {
		p->_queue_draw.store (true, std::memory_order_release);
	}
	return 0;
}

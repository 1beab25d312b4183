/*
 * Runs one user script's function on the signals it chose, in a Lua interpreter owned by the hook.
 * The constructors call init() to set up the interpreter, install() to get the function from the
 * script and, last, set_session(), which connects the signals through reconnect() and
 * connect_signal(). The handlers made there pass a signal's arguments to deliver(), which pushes
 * them on the Lua stack and calls the function. A failed call, a missing function or a departing
 * session ends in drop(), which emits DropRequested once and leaves _dropped set, so that
 * deliver() does nothing from then on.
 */
#include <glib.h>

#include <list>
#include <memory>

#include "zelt/failed_constructor.h"
#include "zelt/properties.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/region.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/scripting/lua_bindings.h"
#include "velmor/scripting/lua_script_params.h"
#include "velmor/scripting/lua_scripting.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "event_loop/gui_loop.h"
#include "config/ui_config.h"
#include "editing/editor/public_editor.h"

#include "scripting/lua_callback.h"
#include "scripting/lua_save_text.h"
#include "scripting/luainstance.h"

using namespace VELMOR;

namespace {

/* a hook's function runs on every signal it chose: it must not hang the GUI */
const uint64_t hook_work_limit = 50000000;
/* a hook may come with a session: its calls neither take long in few
 * instructions nor take all the memory */
const double hook_time_limit = 5.0;
// 512 << 20 is 536870912 bytes, or 512 MiB, for the interpreter of one hook.
const size_t hook_memory_limit = 512 << 20;

// Serves as deliver()'s push_ref where a signal has no reference object. The nil holds the second
// place, so the signal's own arguments start at the third in any case.
void
push_nil (lua_State* L)
{
	lua_pushnil (L);
}

} // namespace

// Makes a new hook from a script. The base starts without a session, so nothing is connected until
// the function is known to exist. When this throws, the destructor does not run, but no connection
// has been made by then either.
LuaCallback::LuaCallback (Session* s, std::string const& name, std::string const& script, HookSignalSet const& signals,
                          LuaScriptParamList const& params)
	: SessionHandlePtr (nullptr)
	, _id ("0")
	, _name (name)
	, _script (script)
	, _args (LuaScriptParams::params_to_map (params))
	, _signals (signals)
{
	init ();
	try {
		install ();
	} catch (luabinder::LuaException const& e) {
		ZELT::warning << "LuaException: " << e.what () << ZELT::endmsg;
		throw failed_constructor ();
	} catch (...) {
		throw failed_constructor ();
	}
	// install() can also return normally without a function, so this is tested apart from the
	// exceptions.
	if (_inst.fn == LUA_NOREF) {
		ZELT::warning << "LuaException: the hook's factory gives no function" << ZELT::endmsg;
		throw failed_constructor ();
	}
	_id.reset ();
	set_session (s);
}

// Restores a hook from the node that get_state() writes. A wrong node name, a missing property, a
// missing text or a bad digit throws. A script that cannot be read or installed does not: the hook
// is still made, without a function, so lua_slot() returns false and reconnect() calls drop()
// instead of connecting.
LuaCallback::LuaCallback (Session* s, XMLNode const& node)
	: SessionHandlePtr (nullptr)
{
	std::string id, name, signals;
	if (node.name () != "LuaCallback" || !node.get_property ("signals", signals) || !node.get_property ("id", id) || !node.get_property ("name", name)) {
		throw failed_constructor ();
	}
	XMLNode const* text = nullptr;
	for (XMLNode const* c : node.children ()) {
		if (c->is_content ()) {
			text = c;
		}
	}
	if (!text) {
		throw failed_constructor ();
	}
	/* the set: at most 53 digits, the last one bit 0; anything else is no hook */
	if (signals.size () > (size_t) LuaSignal::LAST_SIGNAL) {
		signals = signals.substr (0, LuaSignal::LAST_SIGNAL);
	}
	for (char c : signals) {
		if (c != '0' && c != '1') {
			throw failed_constructor ();
		}
	}
	// The last digit is bit 0, so "110" chooses signals 1 and 2 and leaves out signal 0.
	// get_state() writes the set in the same form.
	_signals = HookSignalSet (signals);
	_id = ZELT::ID (id);
	_name = name;
	init ();

	std::string why;
	LuaSaveText::Value v;
	if (!LuaSaveText::read (LuaSaveText::from_node_text (text->content ()), "s", v, why) || v.kind != LuaSaveText::Value::Table) {
		ZELT::warning << "LuaException: " << why << ZELT::endmsg;
	} else {
		LuaSaveText::Value const* sn = v.field ("n");
		LuaSaveText::Value const* ss = v.field ("s");
		LuaSaveText::Value const* sa = v.field ("a");
		// The name in the table has to be a string but is not used further: _name keeps the value
		// of the node's property.
		if (sn && sn->kind == LuaSaveText::Value::String && ss && ss->kind == LuaSaveText::Value::String) {
			_script = ss->s;
			if (sa && sa->kind == LuaSaveText::Value::Table) {
				for (auto const& kv : sa->t) {
					// Arguments are kept as strings; an entry of another kind is passed over and
					// the rest are still taken.
					if (kv.second.kind == LuaSaveText::Value::String) {
						_args[kv.first] = kv.second.s;
					}
				}
			}
			try {
				install ();
			} catch (luabinder::LuaException const& e) {
				ZELT::warning << "LuaException: " << e.what () << ZELT::endmsg;
			} catch (...) {
			}
		}
	}
	set_session (s);
}

// The connections go first, so that no signal reaches deliver() while its function is being
// released. The release needs the interpreter, which as a member is still there during the
// destructor's body.
LuaCallback::~LuaCallback ()
{
	_connections.drop_connections ();
	LuaScriptEnv::release (*_lua, _inst);
}

// Sets up the interpreter and has to run before install() and set_session(), which both use _lua.
// A failure to register the classes does not depend on the user's script, so it ends the program
// rather than just this hook.
void
LuaCallback::init ()
{
	const bool sandbox = UIConfiguration::instance ().get_sandbox_all_lua_scripts ();
	_lua.reset (new LuaState (true, sandbox));
	_lua->set_print ([] (std::string const& s) { ZELT::info << "LuaInstance: " << s << ZELT::endmsg; });
	// Set before install(), the limits are in place for the script's factory as well as for the
	// later calls of its function.
	_lua->set_work_limit (hook_work_limit);
	_lua->set_time_limit (hook_time_limit);
	_lua->set_memory_limit (hook_memory_limit);
	lua_State* L = _lua->state ();
	try {
		LuaInstance::register_classes (L, sandbox);
		LuaInstance::register_hooks (L);
	} catch (luabinder::LuaException const& e) {
		ZELT::fatal << "programming error: Failed to setup Lua callback interpreter: " << e.what () << ZELT::endmsg;
		abort ();
	} catch (...) {
		ZELT::fatal << "programming error: Failed to setup Lua callback interpreter" << ZELT::endmsg;
		abort ();
	}
	LuaInstance::set_editor_global (L, PublicEditor::instance ());
}

// Gets the function from the script and keeps it in _inst. References of an earlier instance are
// given up first, because overwriting _inst would lose track of them. Lua errors go out as
// exceptions, which both constructors catch.
void
LuaCallback::install ()
{
	LuaScriptEnv::release (*_lua, _inst);
	_inst = LuaScriptEnv::instantiate (*_lua, _name, _script, _args, false);
}

// Writes the hook as a table in the node's text: "n" is the name, "s" the script and "a" the
// arguments by name. The XMLNode constructor looks for the same keys, so the two must change
// together. The node is newly allocated and passes to the caller, although it is returned as a
// reference.
XMLNode&
LuaCallback::get_state ()
{
	LuaSaveText::Value s = LuaSaveText::Value::table ();
	s.t["n"] = LuaSaveText::Value::string (_name);
	s.t["s"] = LuaSaveText::Value::string (_script);
	LuaSaveText::Value a = LuaSaveText::Value::table ();
	for (auto const& kv : _args) {
		a.t[kv.first] = LuaSaveText::Value::string (kv.second);
	}
	s.t["a"] = a;
	XMLNode* node = new XMLNode ("LuaCallback");
	node->set_property ("lua", "Lua 5.3");
	node->set_property ("id", _id.to_s ());
	node->set_property ("name", _name);
	node->set_property ("signals", _signals.to_string ());
	node->add_content (LuaSaveText::to_node_text (LuaSaveText::write ("s", s)));
	return *node;
}

// Hands out the hook's settings, for instance to edit them. The outputs count only when this
// returns true: without a function they are left untouched, but if script_info() finds nothing,
// signals, name and script are already filled in and params is empty.
bool
LuaCallback::lua_slot (std::string& name, std::string& script, HookSignalSet& signals, LuaScriptParamList& params)
{
	if (_inst.fn == LUA_NOREF) {
		return false;
	}
	signals = _signals;
	name = _name;
	script = _script;
	params.clear ();
	if (!LuaScripting::script_info (_script)) {
		return false;
	}
	// The list starts from the parameters the script declares, and the hook's stored arguments are
	// then applied to it.
	params = LuaScriptParams::script_params (_script, "action_params");
	LuaScriptParams::map_to_params (params, _args);
	return true;
}

// Binds the interpreter to the session before connecting, so that a function called by the first
// signal already finds it. A null session changes neither the bindings nor the connections here;
// session_going_away() does that work.
void
LuaCallback::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	if (_session) {
		LuaBindings::set_session (_lua->state (), _session);
		reconnect ();
	}
}

// Takes the hook off its session. Garbage is collected first, while the session is still set, so
// that session objects no longer used by the script are let go before it. The qualified call runs
// the base version, not the override above. drop() must stay last, because the host may delete the
// hook in answer to it.
void
LuaCallback::session_going_away ()
{
	LuaInstance::ensure_gui_thread ("LuaCallback::session_going_away");
	_lua->collect_garbage ();
	_connections.drop_connections ();
	SessionHandlePtr::set_session (nullptr);
	_session = nullptr;
	LuaBindings::set_session (_lua->state (), nullptr);
	drop ();
}

// Asks the host to let go of the hook. The flag is set before the signal is emitted, so a second
// call, even one made from inside a handler, returns at once. Callers in this class touch no
// member afterwards, as the hook may be gone by then.
void
LuaCallback::drop ()
{
	if (_dropped) {
		return;
	}
	_dropped = true;
	DropRequested ();
}

// Calls the hook function for one signal. The template takes the two pushing steps as callables,
// so arguments are put on the Lua stack just before the call, and not at all when the function is
// missing or the hook was dropped.
template <class R, class A>
void
LuaCallback::deliver (int signal, R push_ref, A push_args)
{
	if (_inst.fn == LUA_NOREF || _dropped) {
		return;
	}
	lua_State* L = _lua->state ();
	// The height is restored below on success and on failure alike; an exception can leave a
	// half-built call on the stack.
	const int top = lua_gettop (L);
	bool ok = true;
	try {
		lua_rawgeti (L, LUA_REGISTRYINDEX, _inst.fn);
		lua_pushinteger (L, signal);
		push_ref (L);
		const int n = push_args (L);
		++_calls;
		// The signal number and the reference object make 2, and push_args gives the count of the
		// rest: PluginStatusChanged pushes 3 values, so the function gets 5 arguments. Results are
		// discarded.
		_lua->call (2 + n, 0);
	} catch (std::exception const& e) {
		_lua->print (std::string ("callback \"") + _name + "\": \t" + e.what ());
		ok = false;
	}
	lua_settop (L, top);
	// One error ends the hook, so a broken function does not report the same failure on each
	// signal. This happens after the stack is restored, since drop() may lead to the hook's
	// deletion.
	if (!ok) {
		LuaScriptEnv::release (*_lua, _inst);
		_connections.drop_connections ();
		drop ();
		return;
	}
	// Lets go of the objects pushed for this call now, instead of keeping shared ones alive until
	// Lua collects by itself.
	_lua->collect_garbage ();
}

// Starts from no connections, so setting a session again does not make the function run twice for
// one signal. A hook without a function is dropped instead.
void
LuaCallback::reconnect ()
{
	_connections.drop_connections ();
	if (_inst.fn == LUA_NOREF) {
		drop ();
		return;
	}
	for (int n = 0; n < LuaSignal::LAST_SIGNAL; ++n) {
		if (_signals.test (n)) {
			connect_signal (n);
		}
	}
}

// Connects signal n to deliver(). The first switch covers signals that exist without a session,
// the second those of the session; a number handled by one falls to the default of the other. A
// new signal needs a case in the fitting switch, and its handler must return the exact number of
// arguments it pushes.
void
LuaCallback::connect_signal (int n)
{
	using namespace LuaSignal;
	ZELT::EventLoop::InvalidationRecord* ir = ZELT::invalidator (*this);
	// The handlers are passed this loop so that they run in the GUI thread, the one in which the
	// interpreter is used.
	ZELT::EventLoop* loop = gui_loop ();
	Session* s = _session;
	// Looks the engine up when the function is called, not when the signal is connected, so an
	// engine that has gone since gives nil.
	auto engine = [] (lua_State* L) {
		if (AudioEngine* e = AudioEngine::instance ()) {
			luabinder::Stack<AudioEngine*>::push (L, e);
		} else {
			lua_pushnil (L);
		}
	};
	// Keeps the session pointer from the time of connecting. After session_going_away() a late
	// handler does not use it, because deliver() tests _dropped before it pushes anything.
	auto session = [s] (lua_State* L) { luabinder::Stack<Session*>::push (L, s); };
	auto none = [] (lua_State*) { return 0; };
	AudioEngine* ae = AudioEngine::instance ();

	switch (n) {
		case ConfigChanged:
			if (Config) {
				Config->ParameterChanged.connect (_connections, ir, [this, n] (std::string p) { deliver (n, push_nil, [p] (lua_State* L) { luabinder::push (L, p); return 1; }); }, loop);
			}
			break;
		case EngineRunning:
			if (ae) {
				ae->Running.connect (_connections, ir, [=] (uint32_t v) { deliver (n, engine, [v] (lua_State* L) { lua_pushinteger (L, v); return 1; }); }, loop);
			}
			break;
		case EngineStopped:
			if (ae) {
				ae->Stopped.connect (_connections, ir, [=] () { deliver (n, engine, none); }, loop);
			}
			break;
		case EngineHalted:
			if (ae) {
				/* the reason, or nil when the backend gave none */
				ae->Halted.connect (_connections, ir, [=] (std::string r) {
					deliver (n, engine, [r] (lua_State* L) {
						if (r.empty ()) {
							lua_pushnil (L);
						} else {
							luabinder::push (L, r);
						}
						return 1;
					});
				}, loop);
			}
			break;
		case EngineDeviceListChanged:
			if (ae) {
				ae->DeviceListChanged.connect (_connections, ir, [=] () { deliver (n, engine, none); }, loop);
			}
			break;
		case BufferSizeChanged:
			if (ae) {
				ae->BufferSizeChanged.connect (_connections, ir, [=] (pframes_t v) { deliver (n, engine, [v] (lua_State* L) { lua_pushinteger (L, v); return 1; }); }, loop);
			}
			break;
		case SampleRateChanged:
			if (ae) {
				ae->SampleRateChanged.connect (_connections, ir, [=] (samplecnt_t v) { deliver (n, engine, [v] (lua_State* L) { lua_pushinteger (L, v); return 1; }); }, loop);
			}
			break;
		case PortRegisteredOrUnregistered:
			if (ae) {
				ae->PortRegisteredOrUnregistered.connect (_connections, ir, [=] () { deliver (n, engine, none); }, loop);
			}
			break;
		case PortConnectedOrDisconnected:
			if (ae) {
				ae->PortConnectedOrDisconnected.connect (_connections, ir, [=] (std::weak_ptr<Port> pa, std::string a, std::weak_ptr<Port> pb, std::string b, bool c) {
					// Weak pointers are captured, so a call waiting in the loop does not keep a
					// port alive. The order is port, name, port, name, then the connected flag.
					deliver (n, engine, [pa, a, pb, b, c] (lua_State* L) {
						/* a port that is gone by now is nil */
						auto port = [L] (std::weak_ptr<Port> const& w) {
							if (std::shared_ptr<Port> p = w.lock ()) {
								luabinder::push (L, p);
							} else {
								lua_pushnil (L);
							}
						};
						port (pa);
						luabinder::push (L, a);
						port (pb);
						luabinder::push (L, b);
						lua_pushboolean (L, c);
						return 5;
					});
				}, loop);
			}
			break;
		case Change:
			// The change arrives as a reference, so the inner function captures a copy of it.
			PresentationInfo::Change.connect (_connections, ir, [=] (ZELT::PropertyChange const& what) {
				deliver (n, push_nil, [what] (lua_State* L) { luabinder::Stack<ZELT::PropertyChange>::push (L, what); return 1; });
			}, loop);
			break;
		case PluginListChanged:
			PluginManager::instance ().PluginListChanged.connect (_connections, ir, [=] () { deliver (n, push_nil, none); }, loop);
			break;
		case PluginStatusChanged:
			PluginManager::instance ().PluginStatusChanged.connect (_connections, ir, [=] (PluginType t, std::string id, PluginManager::PluginStatusType st) {
				deliver (n, push_nil, [t, id, st] (lua_State* L) {
					lua_pushinteger (L, (lua_Integer) t);
					luabinder::push (L, id);
					lua_pushinteger (L, (lua_Integer) st);
					return 3;
				});
			}, loop);
			break;
		case DiskOverrun:
			// The writer that emitted the signal is not passed on: the script gets the number and
			// nil. The underrun below does the same with its reader.
			DiskWriter::Overrun.connect (_connections, ir, [=] (DiskWriter*) { deliver (n, push_nil, none); }, loop);
			break;
		case DiskUnderrun:
			DiskReader::Underrun.connect (_connections, ir, [=] (DiskReader*) { deliver (n, push_nil, none); }, loop);
			break;
		case RegionsPropertyChanged:
			/* the engine tells of one region at a time: a list of one */
			Region::RegionsPropertyChanged.connect (_connections, ir, [=] (std::shared_ptr<Region> r, ZELT::PropertyChange const& what) {
				std::list<std::shared_ptr<Region>> regions;
				// A null region leaves the list empty, so the script gets a list in any case and
				// can loop over it without a test for nil.
				if (r) {
					regions.push_back (r);
				}
				deliver (n, push_nil, [regions, what] (lua_State* L) {
					luabinder::Stack<std::list<std::shared_ptr<Region>>>::push (L, regions);
					luabinder::Stack<ZELT::PropertyChange>::push (L, what);
					return 2;
				});
			}, loop);
			break;
		case LuaTimerS:
			LuaInstance::LuaTimerS.connect (_connections, ir, [=] () { deliver (n, push_nil, none); }, loop);
			break;
		case LuaTimerDS:
			LuaInstance::LuaTimerDS.connect (_connections, ir, [=] () { deliver (n, push_nil, none); }, loop);
			break;
		case SetSession:
			LuaInstance::SetSession.connect (_connections, ir, [=] () { deliver (n, push_nil, none); }, loop);
			break;
		case SelectionChanged:
			LuaInstance::SelectionChanged.connect (_connections, ir, [=] () { deliver (n, push_nil, none); }, loop);
			break;
		default:
			break;
	}
	// The cases below use s directly, so they need this test. reconnect() is called with a session
	// set.
	if (!s) {
		return;
	}
	// Shared by the session signals that carry no arguments: the function gets the signal's number
	// and the session.
	auto no_args = [=] () { deliver (n, session, none); };
	switch (n) {
		// From here to Exported the reference object is nil although the signals belong to the
		// session; the later cases pass the session.
		case FeedbackDetected:
			s->FeedbackDetected.connect (_connections, ir, [=] () { deliver (n, push_nil, none); }, loop);
			break;
		case SuccessfulGraphSort:
			s->SuccessfulGraphSort.connect (_connections, ir, [=] () { deliver (n, push_nil, none); }, loop);
			break;
		case StartTimeChanged:
			s->StartTimeChanged.connect (_connections, ir, [=] (samplepos_t v) { deliver (n, push_nil, [v] (lua_State* L) { lua_pushinteger (L, v); return 1; }); }, loop);
			break;
		case EndTimeChanged:
			s->EndTimeChanged.connect (_connections, ir, [=] (samplepos_t v) { deliver (n, push_nil, [v] (lua_State* L) { lua_pushinteger (L, v); return 1; }); }, loop);
			break;
		case Exported:
			s->Exported.connect (_connections, ir, [=] (std::string a, std::string b, bool c, samplepos_t d) {
				deliver (n, push_nil, [a, b, c, d] (lua_State* L) {
					luabinder::push (L, a);
					luabinder::push (L, b);
					lua_pushboolean (L, c);
					lua_pushinteger (L, d);
					return 4;
				});
			}, loop);
			break;
		case SessionConfigChanged:
			s->config.ParameterChanged.connect (_connections, ir, [=] (std::string p) { deliver (n, session, [p] (lua_State* L) { luabinder::push (L, p); return 1; }); }, loop);
			break;
		case TransportStateChange:
			s->TransportStateChange.connect (_connections, ir, no_args, loop);
			break;
		case DirtyChanged:
			s->DirtyChanged.connect (_connections, ir, no_args, loop);
			break;
		case StateSaved:
			s->StateSaved.connect (_connections, ir, [=] (std::string p) { deliver (n, session, [p] (lua_State* L) { luabinder::push (L, p); return 1; }); }, loop);
			break;
		case Xrun:
			s->Xrun.connect (_connections, ir, [=] (samplepos_t v) { deliver (n, session, [v] (lua_State* L) { lua_pushinteger (L, v); return 1; }); }, loop);
			break;
		case TransportLooped:
			s->TransportLooped.connect (_connections, ir, no_args, loop);
			break;
		case SoloActive:
			s->SoloActive.connect (_connections, ir, [=] (bool v) { deliver (n, session, [v] (lua_State* L) { lua_pushboolean (L, v); return 1; }); }, loop);
			break;
		case SoloChanged:
			s->SoloChanged.connect (_connections, ir, no_args, loop);
			break;
		case IsolatedChanged:
			s->IsolatedChanged.connect (_connections, ir, no_args, loop);
			break;
		case MonitorChanged:
			s->MonitorChanged.connect (_connections, ir, no_args, loop);
			break;
		case RecordStateChanged:
			s->RecordStateChanged.connect (_connections, ir, no_args, loop);
			break;
		case RecordArmStateChanged:
			s->RecordArmStateChanged.connect (_connections, ir, no_args, loop);
			break;
		case AudioLoopLocationChanged:
			s->auto_loop_location_changed.connect (_connections, ir, [=] (Location* l) { deliver (n, session, [l] (lua_State* L) { luabinder::Stack<Location*>::push (L, l); return 1; }); }, loop);
			break;
		case AudioPunchLocationChanged:
			s->auto_punch_location_changed.connect (_connections, ir, [=] (Location* l) { deliver (n, session, [l] (lua_State* L) { luabinder::Stack<Location*>::push (L, l); return 1; }); }, loop);
			break;
		case LocationsModified:
			s->LocationsModified.connect (_connections, ir, no_args, loop);
			break;
		case AuditionActive:
			s->AuditionActive.connect (_connections, ir, [=] (bool v) { deliver (n, session, [v] (lua_State* L) { lua_pushboolean (L, v); return 1; }); }, loop);
			break;
		case BundleAddedOrRemoved:
			s->BundleAddedOrRemoved.connect (_connections, ir, no_args, loop);
			break;
		case PositionChanged:
			s->PositionChanged.connect (_connections, ir, [=] (samplepos_t v) { deliver (n, session, [v] (lua_State* L) { lua_pushinteger (L, v); return 1; }); }, loop);
			break;
		case Located:
			s->Located.connect (_connections, ir, no_args, loop);
			break;
		case RoutesReconnected:
			s->RoutesReconnected.connect (_connections, ir, no_args, loop);
			break;
		case RouteAdded:
			/* the list is the emitter's: copied where it is emitted, then handed over */
			s->RouteAdded.connect_same_thread (_connections, [=] (RouteList& rl) {
				RouteList copy (rl);
				auto f = [=] () { deliver (n, session, [copy] (lua_State* L) { luabinder::push (L, copy); return 1; }); };
				if (loop) {
					loop->call_slot (ZELT::invalidator (*this), f);
				} else {
					// Without a loop to hand it to, the call is made right here.
					f ();
				}
			});
			break;
		case RouteGroupPropertyChanged:
			s->RouteGroupPropertyChanged.connect (_connections, ir, [=] (RouteGroup* g) { deliver (n, session, [g] (lua_State* L) { luabinder::Stack<RouteGroup*>::push (L, g); return 1; }); }, loop);
			break;
		case RouteAddedToRouteGroup:
		// The braces give handler a scope of its own; without them the later case labels would
		// jump past its initialisation, which C++ does not allow.
		case RouteRemovedFromRouteGroup: {
			/* the group and the route (nil when it is gone by the time the hook runs) */
			auto handler = [=] (RouteGroup* g, std::weak_ptr<Route> wr) {
				deliver (n, session, [g, wr] (lua_State* L) {
					luabinder::Stack<RouteGroup*>::push (L, g);
					if (std::shared_ptr<Route> r = wr.lock ()) {
						luabinder::push (L, r);
					} else {
						lua_pushnil (L);
					}
					return 2;
				});
			};
			// Both signals have the same arguments, so they share the handler; the script tells
			// them apart by n, its first argument.
			if (n == RouteAddedToRouteGroup) {
				s->RouteAddedToRouteGroup.connect (_connections, ir, handler, loop);
			} else {
				s->RouteRemovedFromRouteGroup.connect (_connections, ir, handler, loop);
			}
			break;
		}
		case StepEditStatusChange:
			s->StepEditStatusChange.connect (_connections, ir, [=] (bool v) { deliver (n, session, [v] (lua_State* L) { lua_pushboolean (L, v); return 1; }); }, loop);
			break;
		case RouteGroupAdded:
			s->RouteGroupAdded.connect (_connections, ir, [=] (RouteGroup* g) { deliver (n, session, [g] (lua_State* L) { luabinder::Stack<RouteGroup*>::push (L, g); return 1; }); }, loop);
			break;
		case RouteGroupRemoved:
			s->RouteGroupRemoved.connect (_connections, ir, no_args, loop);
			break;
		case RouteGroupsReordered:
			s->RouteGroupsReordered.connect (_connections, ir, no_args, loop);
			break;
		case RouteProcessorsChanged:
			s->RouteProcessorsChanged.connect (_connections, ir, [=] (RouteProcessorChange c) {
				deliver (n, session, [c] (lua_State* L) { luabinder::Stack<RouteProcessorChange>::push (L, c); return 1; });
			}, loop);
			break;
		default:
			break;
	}
}

#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <semaphore.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include "zelt/ringbuffer.h"

#include "velmor/plugins/plugin.h"
#include "velmor/util/variant.h"

namespace VELMOR {

class LV2World;

/* An LV2 plug-in instance, with the features a host is expected to give:
 * URID map and unmap, options (sample rate and block lengths), bounded block
 * length, the worker (a thread of the instance's own), the log (messages
 * handed to a non-real-time thread), state with its files confined to the
 * insert's folder under the session's plug-ins folder, time position from the
 * transport on atom inputs that take it, MIDI on atom ports, and inline
 * display. For in-process GUIs it hands out instance access and data access. */
class LV2Plugin : public Plugin
{
public:
	/* Throws ZELT::failed_constructor (with the reason on the error channel). */
	LV2Plugin (Session&, std::shared_ptr<PluginInfo const>, std::shared_ptr<LV2World>, std::string const& uri, samplecnt_t rate);

	/* What the plug-ins' own GUIs are given of the program's look (colours
	 * 0xRRGGBBAA, the button styles); the GUI sets them on every theme change. */
	static uint32_t _ui_background_color;
	static uint32_t _ui_foreground_color;
	static uint32_t _ui_contrasting_color;
	static bool _ui_style_boxy;
	static bool _ui_style_flat;
	~LV2Plugin ();

	/* the plug-in's URI is its lasting id */
	std::string unique_id () const override { return _uri; }
	std::string uri () const { return _uri; }
	std::string name () const override { return _name; }
	std::string maker () const override { return _maker; }
	PluginType type () const override { return LV2; }
	/* a new instance of the same plug-in at the same rate, with this one's control
	 * values and properties; null when it cannot be made */
	std::shared_ptr<Plugin> clone () const override;

	/* every port is a parameter, by its index; hidden are those marked not for the
	 * GUI and the latency output */
	uint32_t parameter_count () const override { return _nports; }
	bool parameter_is_control (uint32_t p) const override { return p < _nports && _ports[p].kind == Control; }
	bool parameter_is_audio (uint32_t p) const override { return p < _nports && _ports[p].kind == Audio; }
	bool parameter_is_input (uint32_t p) const override { return p < _nports && _ports[p].input; }
	std::string parameter_name (uint32_t p) const override { return p < _nports ? _ports[p].name : std::string (); }
	std::string parameter_symbol (uint32_t p) const override { return p < _nports ? _ports[p].symbol : std::string (); }
	int get_parameter_descriptor (uint32_t, ParameterDescriptor&) const override;
	bool parameter_is_hidden (uint32_t p) const override { return p < _nports && (_ports[p].not_on_gui || (int) p == _latency_port); }
	std::string get_parameter_docs (uint32_t p) const override { return p < _nports ? _ports[p].docs : std::string (); }

	/* audio (and CV) ports, and atom ports that carry MIDI, as channels */
	ChanCount input_streams () const override;
	ChanCount output_streams () const override;
	uint32_t pin_port (DataType, bool input, uint32_t n) const override;
	IOPortDescription describe_io_port (DataType, bool input, uint32_t n) const override;

	/* activate and deactivate the instance (GUI thread); set_block_size changes the
	 * options it was given */
	void activate () override;
	void deactivate () override;
	void flush_state () override;
	void set_block_size (pframes_t) override;
	/* process thread: one run over the pins, with the transport's position written to
	 * atom inputs that take it and the GUI's messages handed over; false when the
	 * instance cannot run */
	bool run_pins (PluginCycle const&, float* const* audio_in, float* const* audio_out,
	               MidiBuffer* const* midi_in, MidiBuffer* const* midi_out, pframes_t nframes) override;
	bool inplace_broken () const override { return _inplace_broken; }
	bool requires_fixed_block_length () const override { return _fixed_block; }

	/* the inline display the plug-in draws (queued by its own request, drawn in the
	 * GUI thread) */
	bool has_inline_display () const override;
	bool inline_display_in_gui () const override { return _inline_display_in_gui && has_inline_display (); }
	DisplayImageSurface* render_inline_display (uint32_t w, uint32_t max_h) override;
	bool take_queue_draw () override { return _queue_draw.exchange (false); }

	/* the plug-in's rdfs:comment, for a tool tip */
	std::string get_docs () const override { return _docs; }

	/* for in-process GUIs: the instance, its extension data and the features with
	 * instance and data access; their options add the program's look as it is
	 * now (scale factor, background, foreground and contrasting colours, the
	 * flat and boxy styles), for a GUI made next. GUI thread. */
	void* instance_handle () const;
	void const* extension_data (char const* uri) const;
	LV2_Feature const* const* ui_features () const;

	/* The plug-in's own GUI that a host shows: the first of a kind the host can
	 * embed (as the host's support function rates it against the GTK+ 2
	 * container), else the first that opens a window of its own (the LV2 UI
	 * extension's external GUI, or the older external-ui widget whose host
	 * frees it once it closed). Null when there is none. GUI thread. */
	typedef unsigned (*UISupportedFunction) (char const* container_type, char const* ui_type);
	static void set_ui_supported_function (UISupportedFunction);
	LilvUI const* c_ui () const;
	LilvNode const* c_ui_type () const;
	bool is_external_ui () const;
	bool is_external_kx () const;
	/* whether the user may resize the GUI: it asks neither for a fixed size
	 * nor for no resizing by the user */
	bool ui_is_resizable () const;

	/* Atom messages between a GUI and the plug-in. The GUI thread writes a
	 * whole atom (header and body) for an atom input: the plug-in reads it as
	 * an event at the start of its next run, taken there without locks or
	 * allocation; false when the port takes no atoms or there is no room.
	 * While emission to a GUI is enabled, the events of the atom outputs are
	 * kept for the GUI thread, which has them emitted to its GUI: each kept
	 * message goes to `sink` with the controller given, the atom output's index,
	 * the atom's size (header and body), the format (atom:eventTransfer) and the
	 * atom, in the order the plug-in wrote them. Returns how many were emitted. */
	typedef void (*UIMessageSink) (void* controller, uint32_t port, uint32_t size, uint32_t format, void const* atom);
	bool write_from_ui (uint32_t port, uint32_t size, void const* atom);
	/* whether the plug-in has an atom output, whose messages a GUI may be given */
	bool has_message_output () const;
	void enable_ui_emission (bool yn = true);
	uint32_t emit_to_ui (void* controller, UIMessageSink sink);

	/* The properties the plug-in lets the host set (patch:writable): key,
	 * label and type of each, in the plug-in's order. A text or a file's path
	 * is set through set_property; a number (a float, double, int, long or
	 * bool range) also has its bounds and default, and the insert keeps a
	 * control for it (see PlugInsertBase::property_control). GUI thread. */
	struct PropertyDescriptor {
		uint32_t key = 0;   /* the property's URID */
		std::string uri;
		std::string label;
		Variant::Type datatype = Variant::NOTHING; /* PATH, STRING or a number */
		/* numbers: the control's descriptor (plug-in property parameter,
		 * bounds and default from lv2:minimum, lv2:maximum, lv2:default) */
		ParameterDescriptor desc;
		bool numeric () const { return Variant::type_is_numeric (datatype); }
	};
	std::vector<PropertyDescriptor> const& property_descriptors () const { return _property_descriptors; }
	PropertyDescriptor const* property_descriptor (uint32_t key) const;
	/* Sends the value to the plug-in (a patch:Set on its control input) and
	 * keeps it; false when the key is not one of the plug-in's, the type is
	 * not the property's or the message cannot be sent. */
	bool set_property (uint32_t key, Variant const&);
	/* the value last set or restored with the plug-in's state (NOTHING when none) */
	Variant get_property (uint32_t key) const;
	ZELT::Signal<void (uint32_t, Variant const&)> PropertyChanged;
	/* Asks the plug-in to say all its property values (a patch:Get with no
	 * property, to its control input); its answers come back like any other
	 * patch:Set it sends (see take_property_notes). False when the plug-in
	 * takes no patch messages or the request could not be queued. */
	bool announce_properties ();
	/* Not the process thread: what the plug-in itself announced of its
	 * numeric properties since the last call (a patch:Set on an atom output)
	 * becomes their value and goes out on PropertyChanged, in the order said.
	 * Returns how many. Whoever shows the properties calls it periodically. */
	uint32_t take_property_notes ();

	/* state: paths the plug-in saves go inside this folder (see set_state_dir) */
	std::string abstract_path (std::string const& absolute) const;
	std::string absolute_path (std::string const& abstract) const;

protected:
	/* The plug-in's state saved with the insert: its state interface's values (files
	 * in the insert's own folder) and the properties set through patch messages;
	 * presets are the plug-in's own and the user's. */
	std::string state_node_name () const override { return "lv2"; }
	void add_state (XMLNode&) const override;
	int set_state_extra (XMLNode const&, int version) override;
	void find_factory_presets (std::vector<PresetRecord>&) override;
	bool load_factory_preset (PresetRecord const&) override;
	std::string preset_state () const override;
	void restore_preset_state (std::string const&) override;

private:
	enum PortKind { Audio, Control, CV, Atom, Other };
	struct Port {
		PortKind kind = Other;
		bool input = true;
		bool midi = false;          /* an atom port that carries MIDI */
		bool time = false;          /* an atom input that takes the transport's position */
		bool not_on_gui = false;
		std::string docs; /* the port's comment */
		std::string name;
		std::string symbol;
		uint32_t atom_size = 0;
		std::string group;          /* the label of its port group, if any */
		int group_channel = -1;     /* its place in that group */
		bool sidechain = false;
	};

	struct Property {
		uint32_t type;
		uint32_t flags;
		std::string value;
	};
	typedef std::map<std::string, Property> Properties; /* by key URI */

	void build_features ();
	void build_ui_options ();
	void find_property_descriptors ();
	void properties_restored (Properties const&);
	std::vector<PropertyDescriptor> _property_descriptors;
	std::map<uint32_t, Variant> _property_values;
	int _patch_port = -1; /* the atom input that takes patch messages */
	/* process thread -> others: (key, value) of a patch:Set the plug-in sent
	 * for a numeric property */
	std::unique_ptr<ZELT::RingBuffer<uint8_t>> _property_notes;
	bool _has_numeric_properties = false;
	uint32_t _patch_Set = 0, _patch_property = 0, _patch_value = 0;
	void note_property_sets ();
	bool save_properties (Properties&) const;
	void restore_properties (Properties const&);
	XMLNode* properties_node (Properties const&) const;
	static bool properties_from_node (XMLNode const&, Properties&);

	/* features' callbacks */
	static LV2_Worker_Status schedule_work (LV2_Worker_Schedule_Handle, uint32_t size, void const* data);
	static LV2_Worker_Status work_respond (LV2_Worker_Respond_Handle, uint32_t size, void const* data);
	static int log_printf (LV2_Log_Handle, LV2_URID type, char const* fmt, ...);
	static int log_vprintf (LV2_Log_Handle, LV2_URID type, char const* fmt, va_list);
	static char* map_abstract_path (LV2_State_Map_Path_Handle, char const* absolute);
	static char* map_absolute_path (LV2_State_Map_Path_Handle, char const* abstract);
	static char* make_path (LV2_State_Make_Path_Handle, char const* path);
	static void free_path (LV2_State_Free_Path_Handle, char* path);
	static void queue_draw_cb (void* handle);
	static LV2_State_Status store_cb (LV2_State_Handle, uint32_t key, void const* value, size_t size, uint32_t type, uint32_t flags);
	static void const* retrieve_cb (LV2_State_Handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags);
	static void set_port_value_cb (char const* symbol, void* user, void const* value, uint32_t size, uint32_t type);

	void worker_thread ();
	void write_time_position (uint8_t* buf, PluginCycle const&);

	std::shared_ptr<LV2World> _world;
	LilvPlugin const* _plugin = nullptr;
	LilvInstance* _instance = nullptr;
	std::string _uri;
	std::string _name;
	/* outside files copied into the state folder: by where they came from */
	mutable std::map<std::string, std::string> _copied_in;
	std::string _maker;
	std::string _docs;
	samplecnt_t _rate;
	pframes_t _block_size;
	bool _active = false;
	bool _inplace_broken = false;
	bool _fixed_block = false;
	bool _inline_display_in_gui = false;
	std::vector<Port> _ports;
	std::vector<uint32_t> _audio_in, _audio_out, _midi_in, _midi_out;
	std::vector<uint8_t*> _atom_bufs; /* per port (null for non-atom ports) */
	std::vector<float*> _cv_bufs;
	uint32_t _cv_capacity = 8192;

	/* features */
	int32_t _opt_min_block = 1;
	int32_t _opt_max_block = 8192;
	int32_t _opt_nominal_block = 1024;
	int32_t _opt_seq_size = 8192;
	float _opt_rate = 48000.f;
	std::vector<LV2_Options_Option> _options;
	LV2_Worker_Schedule _worker_schedule;
	LV2_Log_Log _log;
	LV2_State_Map_Path _map_path;
	LV2_State_Make_Path _make_path;
	LV2_State_Free_Path _free_path;
	struct QueueDraw { void* handle; void (*queue_draw) (void*); } _inline_queue;
	std::vector<LV2_Feature> _feature_store;
	std::vector<LV2_Feature const*> _features;
	LV2_Feature _instance_access;
	struct DataAccess { void const* (*data_access) (char const*); } _data_access;
	LV2_Feature _data_access_feature;
	std::vector<LV2_Feature const*> _ui_features;
	/* the GUI's options: the plug-in's, then the look (read anew by ui_features) */
	struct UILook { float scale; uint32_t background, foreground, contrasting; int32_t boxy, flat; };
	mutable UILook _ui_look = {};
	std::vector<LV2_Options_Option> _ui_options;
	LV2_Feature _ui_options_feature;

	/* worker */
	LV2_Worker_Interface const* _worker_iface = nullptr;
	std::unique_ptr<ZELT::RingBuffer<uint8_t>> _requests;
	std::unique_ptr<ZELT::RingBuffer<uint8_t>> _responses;
	std::unique_ptr<ZELT::RingBuffer<char>> _log_ring;
	std::vector<uint8_t> _response_buf; /* the process thread's, sized up front */
	sem_t _worker_sem;
	std::thread _worker;
	std::atomic<bool> _worker_run { false };

	/* atom messages: GUI to plug-in, plug-in to GUI (port, size, atom) */
	std::unique_ptr<ZELT::RingBuffer<uint8_t>> _from_ui;
	std::unique_ptr<ZELT::RingBuffer<uint8_t>> _to_ui;
	std::vector<uint8_t> _from_ui_scratch; /* the process thread's, sized up front */
	std::vector<uint8_t> _to_ui_scratch;
	std::vector<uint8_t> _emit_buf; /* the GUI thread's */
	std::atomic<bool> _ui_emission { false };
	void take_ui_messages ();
	void give_ui_messages ();
	template <typename F>
	void each_output_event (F&&) const;

	/* time position */
	int _time_port = -1;
	LV2_Atom_Forge _forge;
	samplepos_t _next_position = -1;
	double _last_speed = 0.0;

	/* inline display */
	std::atomic<bool> _queue_draw { false };
	DisplayImageSurface _display;

	/* the chosen GUI (found on first use) */
	void choose_ui () const;
	static UISupportedFunction _ui_supported;
	mutable bool _ui_chosen = false;
	mutable LilvUIs* _uis = nullptr;
	mutable LilvUI const* _ui = nullptr;
	mutable LilvNode const* _ui_type = nullptr;
	mutable LilvNode* _ui_external_type = nullptr; /* owned: the external kind found */

	/* state restore in progress (the retrieve callback reads this) */
	Properties const* _restoring = nullptr;
	Properties* _saving = nullptr;
};

class LV2PluginInfo : public PluginInfo
{
public:
	LV2PluginInfo () { type = LV2; }
	std::shared_ptr<Plugin> load (Session&) const override;
};

} /* namespace VELMOR */

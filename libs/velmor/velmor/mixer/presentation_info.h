#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "zelt/properties.h"
#include "zelt/signals.h"
#include "zelt/stateful.h"

namespace VELMOR {

/* the ids of the presentation changes, on the object's PropertyChanged and on Change */
namespace Properties {
	extern ZELT::PropertyDescriptor<bool> selected;
	extern ZELT::PropertyDescriptor<uint32_t> order;
	extern ZELT::PropertyDescriptor<uint32_t> color;
	extern ZELT::PropertyDescriptor<bool> hidden;
	extern ZELT::PropertyDescriptor<bool> trigger_track;
	/* a stripable the program made only for now stops or starts being so */
	extern ZELT::PropertyDescriptor<bool> transient;
}

/* How a stripable is presented: its kind, its place among the others, its
 * colour and whether it is hidden. Changes are announced on the object's
 * PropertyChanged and, for every object, on the class-wide Change signal. */
class PresentationInfo : public ZELT::Stateful
{
public:
	/* The kind bits (which never change once made) and the status bits (hidden, a cue
	 * page track, hidden from the console editor); the masks pick sets of them. */
	enum Flag {
		AudioTrack   = 0x1,
		MidiTrack    = 0x2,
		AudioBus     = 0x4,
		MidiBus      = 0x8,
		VCA          = 0x10,
		MasterOut    = 0x20,
		MonitorOut   = 0x40,
		Auditioner   = 0x80,
		Hidden       = 0x100,
		GroupOrderSet = 0x400,
		PraxelEditorHidden = 0x800,
		PraxelBus    = 0x1000,
		FoldbackBus  = 0x2000,
		TriggerTrack = 0x4000,
		SurroundMaster = 0x8000,
		/* made by an operation still under way (an import), or only for now
		 * (files used temporarily): never written to a session file */
		Transient    = 0x10000,
		/* special mask used to set the flags from state without changing the kind */
		SpecialChannel = (MasterOut | MonitorOut | Auditioner | SurroundMaster),
		MixerRoutes = (AudioTrack | MidiTrack | AudioBus | MidiBus),
		MixerStripables = (MixerRoutes | VCA),
		AllRoutes = (MixerRoutes | MasterOut | MonitorOut | Auditioner | FoldbackBus | SurroundMaster | PraxelBus),
		MainBus = (MasterOut | MonitorOut),
		AllStripables = (AllRoutes | VCA),
		StatusMask = (Hidden | TriggerTrack | PraxelEditorHidden),
		TypeMask = (AudioBus | AudioTrack | MidiTrack | MidiBus | VCA | MasterOut | MonitorOut | Auditioner | FoldbackBus | SurroundMaster | PraxelBus)
	};

	typedef uint32_t order_t;
	typedef uint32_t color_t;

	/* an order past every real one: "at the end" */
	static const order_t max_order;
	static const std::string state_node_name;

	/* a kind at order 0 (or the order given), no colour, not selected */
	PresentationInfo (Flag f);
	PresentationInfo (order_t o, Flag f);
	PresentationInfo (PresentationInfo const&);
	PresentationInfo& operator= (PresentationInfo const&);

	order_t order () const { return _order; }
	/* the place among the stripables: set_order announces it, on the object and class-wide */
	void set_order (order_t);

	Flag flags () const { return _flags; }
	/* only the status bits of `f` are taken: the kind stays */
	void set_flags (Flag f);
	/* whether the kind is one of `f`'s kinds (every kind for AllStripables); with
	 * Hidden in `f` only hidden ones match */
	bool flag_match (Flag f) const;

	bool hidden () const { return _flags & Hidden; }
	void set_hidden (bool yn);
	bool praxel_editor_hidden () const { return _flags & PraxelEditorHidden; }
	void set_praxel_editor_hidden (bool yn);
	bool trigger_track () const { return _flags & TriggerTrack; }
	void set_trigger_track (bool yn);
	bool transient () const { return _flags & Transient; }
	void set_transient (bool yn);
	/* master, monitor, auditioner or surround master (the master only with `with_master`) */
	bool special (bool with_master = true) const;

	/* RGBA; a colour with zero alpha counts as unset */
	color_t color () const { return _color; }
	void set_color (color_t);
	bool color_set () const;

	/* Whether the stripable is a member of the core selection (kept there). */
	bool selected () const { return _selected; }
	void set_selected (bool yn);

	/* the "PresentationInfo" node: order, flags and colour */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* the flags a saved node holds, and their names as text */
	static Flag get_flags (XMLNode const& node);
	static std::string flag_to_string (Flag);

	/* Class-wide announcement of presentation changes. While suspended, changes
	 * collect and are announced once when the last suspension ends. */
	static ZELT::Signal<void (ZELT::PropertyChange const&)> Change;
	static void suspend_change_signal ();
	static void unsuspend_change_signal ();
	static void send_static_change (ZELT::PropertyChange const&);

protected:
	friend class Stripable;
	void set_order_silently (order_t o) { _order = o; }

private:
	order_t _order;
	Flag _flags;
	color_t _color;
	bool _selected;

	static std::atomic<int> _change_signal_suspended;
	static ZELT::PropertyChange _pending_static_changes;
	static std::mutex _static_lock;
};

inline PresentationInfo::Flag operator| (PresentationInfo::Flag a, PresentationInfo::Flag b)
{
	return (PresentationInfo::Flag) ((uint32_t) a | (uint32_t) b);
}

} /* namespace VELMOR */

// The GUI end of a meter's link to its DSP, which the GUI records of the
// phase wheel, stereo scope, histogram, bit meter, EBU meter and tuner
// derive from: the URIDs, the forge, the host's write function, and the
// messages of the link (port writes, objects to the DSP's control input, the
// objects and control messages the DSP sends back, checked). GUI thread only.
//
// A record is made in the unit's build hook (meter_link_new) and deleted by
// the unit's cleanup hook. The write function, controller and urid:map are
// the host's, borrowed until that cleanup; each message is forged into a
// buffer of the sending call's own and handed to the write function there.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>

#include "common/meter_uris.h"

// Plain members that a derived record reads as it likes: u and forge are
// ready once connect succeeded; write and controller stay null in a record
// that was never connected, and every send is then a no-op.
struct MeterLink {
	LV2_Atom_Forge forge;
	MeterUrids u;
	const LV2_URID_Map* map = nullptr;
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;

	// Takes the host's write function and finds urid:map among the features,
	// mapping the URIDs and readying the forge. Without the map: false, and
	// "<who>: Host does not support urid:map" on stderr.
	bool connect(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_Feature* const* features,
	             const char* who);

	// A control port's new value (nothing without a write function).
	void write_port(uint32_t port, float value) const;
	// A property-less object of type otype to the DSP's control input.
	// Both send to port 0, the DSP's control input, as an atom event transfer.
	void send_blank(LV2_URID otype);
	// The key-value message (meter_forge_message); true when written.
	bool send_message(LV2_URID otype, int32_t key, float value);

	// The object a port event carries; nullptr for anything else: not an
	// event transfer, shorter than an atom, an atom of another type ("UI:
	// Unknown message type." on stderr) or a malformed object.
	const LV2_Atom_Object* object_of(uint32_t size, uint32_t format, const void* buffer) const;
	// A control message's key and value, their bodies read whatever their
	// atom types (meter_read_control_bodies); false for one without them
	// ("ZOVoz2: Malformed ctrl message has no key or value." on stderr).
	bool read_control(const LV2_Atom_Object* obj, int32_t* key, float* value) const;
	// What object_of takes, with its type, and its key and value when it is
	// a control message; no object as well for a malformed control message.
	struct Message {
		const LV2_Atom_Object* object = nullptr;
		LV2_URID otype = 0;
		bool control = false;
		int32_t key = 0;
		float value = 0;
	};
	Message message_of(uint32_t size, uint32_t format, const void* buffer) const;
	// The sample rate a ui_state object carries, when it is a plausible one.
	bool read_sample_rate(const LV2_Atom_Object* obj, float* rate) const;
	// A finite value written to a control port (format 0); false for anything else.
	static bool port_value(uint32_t size, uint32_t format, const void* buffer, float* value);
};

// A new GUI record of type Ui linked to its DSP; nullptr (and nothing kept)
// when the host offers no urid:map.
template <class Ui>
Ui* meter_link_new(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_Feature* const* features,
                   const char* who)
{
	Ui* ui = new Ui;
	if (!ui->connect(write, controller, features, who)) {
		delete ui;
		return nullptr;
	}
	return ui;
}
// The same for the GUI of one plug-in only: nullptr for another plug-in's URI.
template <class Ui>
Ui* meter_link_new(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_Feature* const* features,
                   const char* who, const char* plugin_uri, const char* wanted_uri)
{
	if (!plugin_uri || strcmp(plugin_uri, wanted_uri) != 0)
		return nullptr;
	return meter_link_new<Ui>(write, controller, features, who);
}

// A unit's show and hide for a record Ui derived from MeterLink: the DSP is
// asked to start (ui_on) and to stop (ui_off) sending what the display shows.
template <class Ui>
void meter_ui_on(void* ui)
{
	static_cast<Ui*>(ui)->send_blank(static_cast<Ui*>(ui)->u.ui_on);
}
template <class Ui>
void meter_ui_off(void* ui)
{
	static_cast<Ui*>(ui)->send_blank(static_cast<Ui*>(ui)->u.ui_off);
}

// The urid:map among a host's features, or nullptr.
const LV2_URID_Map* meter_find_map(const LV2_Feature* const* features);

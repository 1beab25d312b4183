// URIs of the meter plug-ins, their GUIs and their messages. Every one lies
// under the meters URI base (set by the build) followed by
// "oss/lv2/meters#" and a fragment.
#pragma once

#include "common/uri_base.h"

#define METERS_FRAGMENT(f) METERS_URI f

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cstdint>

// Every URID the meter GUIs and DSPs share, mapped once at set-up.
struct MeterUrids {
	LV2_URID atom_Blank, atom_Object, atom_Int, atom_Long, atom_Float, atom_Double, atom_Bool, atom_Vector,
	    atom_Sequence, atom_eventTransfer, time_Position, time_speed, time_frame;
	LV2_URID ebulevels, ebu_loudnessM, ebu_maxloudnM, ebu_loudnessS, ebu_maxloudnS, ebu_integrated, ebu_range_min,
	    ebu_range_max, ebu_integrating, ebu_integr_time, ebu_state, sdh_state, bim_state, rdr_histogram,
	    rdr_histpoint, rdr_radarpoint, rdr_pointpos, rdr_pos_cur, rdr_pos_max, sdh_histogram, sdh_hist_max,
	    sdh_hist_var, sdh_hist_avg, sdh_hist_peak, sdh_hist_data, sdh_information, bim_information, bim_averaging,
	    bim_stats, bim_data, bim_zero, bim_pos, bim_min, bim_max, bim_nan, bim_inf, bim_den, truepeak, dr14reset,
	    controlkey, controlval, control, meteron, meteroff, metercfg;
	LV2_URID ui_on, ui_off, ui_state, samplerate, rawstereo, audioleft, audioright, channelid, audiodata, rawaudio;
	// The tuner's own messages (under the tuner URI base).
	LV2_URID tuner_ui_on, tuner_ui_off, tuner_spectrum, tuner_data_x, tuner_data_y;
};

void meter_map_urids(const LV2_URID_Map* map, MeterUrids* u);

// The one GUI-to-DSP message: a 64-byte object of type otype with an Int
// key and a Float value. Returns the atom (inside buf) or nullptr.
const LV2_Atom* meter_forge_message(LV2_Atom_Forge* forge, uint8_t* buf, uint32_t size, const MeterUrids& u,
                                    LV2_URID otype, int32_t key, float value);
// A property-less object of the given type (16 bytes).
const LV2_Atom* meter_forge_blank(LV2_Atom_Forge* forge, uint8_t* buf, uint32_t size, LV2_URID otype);

// Reading: the value of a property when it has the expected type and a body
// large enough for it; false otherwise.
bool meter_get_float(const LV2_Atom* a, LV2_URID float_type, float* out);
bool meter_get_int(const LV2_Atom* a, LV2_URID int_type, int32_t* out);
bool meter_get_bool(const LV2_Atom* a, LV2_URID bool_type, bool* out);
bool meter_get_long(const LV2_Atom* a, LV2_URID long_type, int64_t* out);
bool meter_get_double(const LV2_Atom* a, LV2_URID double_type, double* out);
// A float vector property: its elements and count, or nullptr.
const float* meter_get_float_vector(const LV2_Atom* a, const MeterUrids& u, uint32_t* count);
// Checks that buf holds a whole object atom of the given total size.
const LV2_Atom_Object* meter_object(const void* buf, uint32_t size, const MeterUrids& u);
// A `control` object's key and value as the DSPs read them: the key must
// be an Int and the value a Float, as every sender forges them.
bool meter_read_control(const LV2_Atom_Object* obj, const MeterUrids& u, int32_t* key, float* value);
// The same as the GUIs read them: the key's body as a 32-bit integer and
// the value's as a 32-bit float, whatever their atom types; only the body
// sizes are checked (at least 4 bytes each).
bool meter_read_control_bodies(const LV2_Atom_Object* obj, const MeterUrids& u, int32_t* key, float* value);

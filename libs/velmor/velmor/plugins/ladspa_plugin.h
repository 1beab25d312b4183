#pragma once

#include <string>
#include <vector>

#include <ladspa.h>

#include "velmor/plugins/plugin.h"

namespace VELMOR {

/* A LADSPA plug-in: one descriptor of a shared library, instantiated at the
 * session's rate. The library stays loaded while an instance lives. */
class LadspaPlugin : public Plugin
{
public:
	/* Throws ZELT::failed_constructor (with the reason on the error channel) when
	 * the library, the descriptor or the instance cannot be had. */
	LadspaPlugin (Session&, std::shared_ptr<PluginInfo const>, std::string const& library, uint32_t index, samplecnt_t rate);
	~LadspaPlugin ();

	/* the descriptor's UniqueID, as a number in text */
	std::string unique_id () const override;
	std::string name () const override { return _descriptor->Name; }
	std::string maker () const override { return _descriptor->Maker ? _descriptor->Maker : ""; }
	std::string label () const override { return _descriptor->Label; }
	PluginType type () const override { return LADSPA; }
	/* a new instance of the same descriptor, with this one's control values; null
	 * when it cannot be made */
	std::shared_ptr<Plugin> clone () const override;
	uint32_t ladspa_id () const { return (uint32_t) _descriptor->UniqueID; }

	/* every port is a parameter, by its index; ports named "hidden" and the latency
	 * output are hidden */
	uint32_t parameter_count () const override { return _nports; }
	bool parameter_is_control (uint32_t) const override;
	bool parameter_is_audio (uint32_t) const override;
	bool parameter_is_input (uint32_t) const override;
	std::string parameter_name (uint32_t) const override;
	int get_parameter_descriptor (uint32_t, ParameterDescriptor&) const override;
	bool parameter_is_hidden (uint32_t) const override;

	ChanCount input_streams () const override { return ChanCount (DataType::AUDIO, _audio_in.size ()); }
	ChanCount output_streams () const override { return ChanCount (DataType::AUDIO, _audio_out.size ()); }
	uint32_t pin_port (DataType, bool input, uint32_t n) const override;

	/* the descriptor's activate and deactivate, when it has them; run_pins connects the
	 * pins and runs the instance (process thread) */
	void activate () override;
	void deactivate () override;
	void flush_state () override;
	bool run_pins (PluginCycle const&, float* const* audio_in, float* const* audio_out,
	               MidiBuffer* const* midi_in, MidiBuffer* const* midi_out, pframes_t nframes) override;
	bool inplace_broken () const override { return LADSPA_IS_INPLACE_BROKEN (_descriptor->Properties); }
	uint32_t run_memory (void const** out, uint32_t max) const override;

	/* The descriptor's default for an input control port. */
	float default_value (uint32_t port) const;

	/* A text to show people at once (a plug-in that could not be made, and why);
	 * emitted on the thread that tried. */
	static ZELT::Signal<void (std::string)> RequestPopup;

protected:
	std::string state_node_name () const override { return "ladspa"; }

private:
	std::string _library;
	uint32_t _index;
	samplecnt_t _rate;
	void* _module = nullptr;
	bool _active = false;
	std::vector<uint32_t> _audio_in;
	std::vector<uint32_t> _audio_out;

	/* what a run reads of the instance, together on one line: where each audio
	 * port is connected (the inputs first; null until a run connects it), for a
	 * run to connect only the ports whose buffers moved, kept here for up to
	 * four ports (a stereo processor) and in `_audio_at_more` beyond */
	static const uint32_t n_audio_at_here = 4;
	alignas (64) LADSPA_Descriptor const* _descriptor = nullptr;
	LADSPA_Handle _handle = nullptr;
	float** _audio_at = _audio_at_here;
	uint32_t _n_audio_in = 0;
	uint32_t _n_audio_at = 0;
	float* _audio_at_here[n_audio_at_here] = {};
	std::vector<float*> _audio_at_more;

	uint32_t audio_port_at (uint32_t i) const { return i < _n_audio_in ? _audio_in[i] : _audio_out[i - _n_audio_in]; }
};

/* What the scan found of a LADSPA descriptor; load makes an instance (null when it fails). */
class LadspaPluginInfo : public PluginInfo
{
public:
	LadspaPluginInfo () { type = LADSPA; }
	std::shared_ptr<Plugin> load (Session&) const override;
};

} /* namespace VELMOR */

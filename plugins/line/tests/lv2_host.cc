/*
 * Loads the line's bundles into the test world, then feeds one plug-in audio in blocks by pointing
 * its ports straight into the caller's vectors, so nothing is copied between blocks.
 */
#include "lv2_host.h"

#include <algorithm>

namespace line_test {

std::string uri(const std::string& path)
{
	return std::string(LINE_URI_BASE) + path;
}

void LineBundles::load(lv2_test::PluginWorld& world)
{
	// LINE_BUNDLES: the line's bundle names, separated by commas.
	const std::string names = LINE_BUNDLES;
	// With "a,,b" this loads a and b: the empty name is skipped, and after the last name at passes
	// names.size(), which ends the loop.
	for (size_t at = 0; at < names.size();) {
		size_t end = names.find(',', at);
		if (end == std::string::npos)
			end = names.size();
		const std::string b = names.substr(at, end - at);
		at = end + 1;
		if (!b.empty())
			world.load_bundle(std::string(LINE_LV2_DIR) + "/" + b + ".lv2/");
	}
}

Processor::Processor(const std::string& u, double rate, bool with_map) : _p(World::get(), u, rate, with_map)
{
	_p.set_output_capacity(4096);
	_p.set_output_scribble(true);
}

void Processor::disconnect_notify()
{
	if (!_p.atom_outputs().empty())
		_p.disconnect(_p.atom_outputs()[0]);
}

const LV2_Atom_Sequence* Processor::notify() const
{
	return _p.atom_outputs().empty() ? nullptr : _p.output(_p.atom_outputs()[0]);
}

void Processor::run(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, uint32_t block)
{
	const std::vector<uint32_t>& ins = _p.audio_inputs();
	const std::vector<uint32_t>& outs = _p.audio_outputs();
	// The first channel sets the length, so the other channels must be at least as long.
	const size_t len = in.empty() ? 0 : in[0].size();
	out.assign(outs.size(), std::vector<float>(len, 0.0f));
	for (size_t pos = 0; pos < len; pos += block) {
		// 600 frames in blocks of 256 run as 256, 256 and 88; block must be above 0 for pos to
		// advance.
		const uint32_t n = (uint32_t)std::min<size_t>(block, len - pos);
		// An input port beyond the channels given hears channel 0.
		for (size_t c = 0; c < ins.size(); ++c)
			_p.connect(ins[c], (void*)(in[c < in.size() ? c : 0].data() + pos));
		for (size_t c = 0; c < outs.size(); ++c)
			_p.connect(outs[c], out[c].data() + pos);
		_p.run(n);
	}
}

} // namespace line_test

#pragma once

#include <cstdlib>
#include <cstring>

namespace line_dsp {

// Whether the processors run the AVX builds of their loops: where the CPU
// has AVX, unless LINE_NO_AVX is set (other than to 0), which runs the plain
// builds instead (the tests run them that way too, against the same
// references). Worked out once per process, on the first call, which may
// come from a host's audio thread: the environment is read then and never
// again, so setting LINE_NO_AVX later changes nothing.
inline bool avx_loops()
{
	static const bool avx = [] {
		const char* off = std::getenv("LINE_NO_AVX");
		return __builtin_cpu_supports("avx") && !(off && *off && std::strcmp(off, "0") != 0);
	}();
	return avx;
}

// The same for the AVX-512 builds (which need AVX-512F and AVX-512VL).
inline bool avx512_loops()
{
	static const bool avx512 = avx_loops() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
	return avx512;
}

} // namespace line_dsp

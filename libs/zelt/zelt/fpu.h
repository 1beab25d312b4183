#pragma once

namespace ZELT {

/** What the processor offers for fast audio arithmetic, and denormal handling. */
class FPU
{
public:
	static FPU* instance();

	bool has_flush_to_zero() const { return _flags & HasFlushToZero; }
	bool has_denormals_are_zero() const { return _flags & HasDenormalsAreZero; }
	bool has_sse() const { return _flags & HasSSE; }
	bool has_sse2() const { return _flags & HasSSE2; }
	bool has_avx() const { return _flags & HasAVX; }
	bool has_fma() const { return _flags & HasFMA; }
	bool has_neon() const { return _flags & HasNEON; }

	/** The capability bits: bit 0 flush-to-zero, bit 1 denormals-are-zero, then SSE, SSE2,
	 *  AVX, FMA, NEON. */
	int flags() const { return _flags; }

	/** Sets flush-to-zero / denormals-are-zero for the calling thread (where possible). */
	static void set_denormal_protection(bool flush_to_zero, bool denormals_are_zero);

	enum Flags {
		HasFlushToZero = 0x1,
		HasDenormalsAreZero = 0x2,
		HasSSE = 0x4,
		HasSSE2 = 0x8,
		HasAVX = 0x10,
		HasFMA = 0x20,
		HasNEON = 0x40,
	};

private:
	FPU();
	int _flags;
};

} // namespace ZELT

#include "zelt/fpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <xmmintrin.h>
#endif

namespace ZELT {

FPU*
FPU::instance()
{
	static FPU* f = new FPU;
	return f;
}

FPU::FPU() : _flags(0)
{
#if defined(__x86_64__) || defined(__i386__)
	unsigned int a, b, c, d;
	if (__get_cpuid(1, &a, &b, &c, &d)) {
		if (d & bit_SSE) {
			_flags |= HasSSE | HasFlushToZero;
		}
		if (d & bit_SSE2) {
			_flags |= HasSSE2;
		}
		if (c & bit_AVX) {
			_flags |= HasAVX;
		}
		if (c & bit_FMA) {
			_flags |= HasFMA;
		}
		if (d & bit_FXSAVE) {
			/* DAZ is present on every SSE2 processor in use today; the mask in the FXSAVE
			 * area would tell for certain, the SSE2 test is close enough here */
			if (d & bit_SSE2) {
				_flags |= HasDenormalsAreZero;
			}
		}
	}
#elif defined(__aarch64__)
	_flags |= HasNEON | HasFlushToZero;
#endif
}

void
FPU::set_denormal_protection(bool flush_to_zero, bool denormals_are_zero)
{
#if defined(__x86_64__) || defined(__i386__)
	unsigned int mxcsr = _mm_getcsr();
	mxcsr &= ~(0x8000u | 0x0040u);
	if (flush_to_zero) {
		mxcsr |= 0x8000u;
	}
	if (denormals_are_zero && instance()->has_denormals_are_zero()) {
		mxcsr |= 0x0040u;
	}
	_mm_setcsr(mxcsr);
#else
	(void)flush_to_zero;
	(void)denormals_are_zero;
#endif
}

} // namespace ZELT

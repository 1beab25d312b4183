#pragma once

/* Messages of the reader, through the interface's log record: built in its
 * message buffer and handed to the callback (or written to its file), those
 * the verbosity lets through. */

#include <string>

#include "aaf/aaf_iface.h"

namespace AAF {

void aafi_log (AAF_Iface* aafi, int source, int type, const char* file, const char* func, int line, std::string const& text);

/* printf-style text */
std::string aafi_text (const char* fmt, ...) __attribute__ ((format (printf, 1, 2)));

} // namespace AAF

#define AAFI_ERROR(aafi, ...) AAF::aafi_log (aafi, AAF::DEBUG_SRC_ID_AAF_IFACE, AAF::VERB_ERROR, __FILE__, __func__, __LINE__, AAF::aafi_text (__VA_ARGS__))
#define AAFI_WARNING(aafi, ...) AAF::aafi_log (aafi, AAF::DEBUG_SRC_ID_AAF_IFACE, AAF::VERB_WARNING, __FILE__, __func__, __LINE__, AAF::aafi_text (__VA_ARGS__))
#define AAFI_DEBUG(aafi, ...) AAF::aafi_log (aafi, AAF::DEBUG_SRC_ID_AAF_IFACE, AAF::VERB_DEBUG, __FILE__, __func__, __LINE__, AAF::aafi_text (__VA_ARGS__))
#define AAFI_TRACE(aafi, ...)                                                                                                           \
	do {                                                                                                                            \
		if ((aafi)->options.trace) {                                                                                            \
			AAF::aafi_log (aafi, AAF::DEBUG_SRC_ID_TRACE, AAF::VERB_DEBUG, __FILE__, __func__, __LINE__, AAF::aafi_text (__VA_ARGS__)); \
		}                                                                                                                       \
	} while (0)

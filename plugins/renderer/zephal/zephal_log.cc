// Logging through the host's log feature, or standard error without one.
// Kit texts are always arguments of a constant format, never the format.
#include "zephal/zephal.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Uses up args, so a caller must not read them again; each wrapper below opens and closes its own
// list.
void log_v(ZephalInstance* z, LV2_URID level, const char* fmt, va_list args)
{
	if (z->logger.log)
		z->logger.log->vprintf(z->logger.log->handle, level, fmt, args);
	else
		std::vfprintf(stderr, fmt, args);
}

// Indexed directly by the kit's level, so the order has to match the KIT_LOG values.
const char* const LEVEL_NAMES[] = {"NONE", "FATAL", "ERROR", "WARNING", "INFO", "DEBUG", "TRACE"};

} // namespace

void zephal_log_error(ZephalInstance* z, const char* fmt, ...)
{
	va_list args;
	va_start(args, fmt);
	log_v(z, z->logger.Error, fmt, args);
	va_end(args);
}

void zephal_log_note(ZephalInstance* z, const char* fmt, ...)
{
	va_list args;
	va_start(args, fmt);
	log_v(z, z->logger.Note, fmt, args);
	va_end(args);
}

void zephal_log_warning(ZephalInstance* z, const char* fmt, ...)
{
	va_list args;
	va_start(args, fmt);
	log_v(z, z->logger.Warning, fmt, args);
	va_end(args);
}

namespace {

// Exists because log_v needs a va_list, which zephal_log_trace with its fixed arguments cannot
// supply.
void log_trace_format(ZephalInstance* z, const char* fmt, ...)
{
	va_list args;
	va_start(args, fmt);
	log_v(z, z->logger.Trace, fmt, args);
	va_end(args);
}

} // namespace

void zephal_log_trace(ZephalInstance* z, const char* level, const char* text1, const char* text2)
{
	log_trace_format(z, "zephal.lv2 [%s] %s: %s\n", level, text1, text2);
}

// The log callback given to both kits; user must be the instance. Levels without a case of their
// own, including NONE, FATAL and unknown numbers, are reported as errors.
void zephal_kit_log(const char* text1, const char* text2, int level, void* user)
{
	ZephalInstance* z = (ZephalInstance*)user;
	// The range is checked before the level is used as an index.
	const char* name = level >= KIT_LOG_NONE && level <= KIT_LOG_TRACE ? LEVEL_NAMES[level] : "UNKNOWN";
	// Passing a null pointer to %s is undefined, so missing texts become empty ones.
	text1 = text1 ? text1 : "";
	text2 = text2 ? text2 : "";
	switch (level) {
	case KIT_LOG_DEBUG:
	case KIT_LOG_TRACE:
		zephal_log_trace(z, name, text1, text2);
		break;
	case KIT_LOG_WARNING:
		zephal_log_warning(z, "zephal.lv2 [%s] %s: %s\n", name, text1, text2);
		break;
	case KIT_LOG_INFO:
		zephal_log_note(z, "zephal.lv2 [%s] %s: %s\n", name, text1, text2);
		break;
	default:
		zephal_log_error(z, "zephal.lv2 [%s] %s: %s\n", name, text1, text2);
	}
}

/*
 * Formats messages and passes them on by verbosity. The macros build the text with aafi_text
 * before aafi_log decides whether it is wanted, so a message's arguments are evaluated even when
 * it is dropped.
 */
#include <cstdarg>
#include <cstring>

#include "iface_log.h"

using namespace AAF;

std::string
AAF::aafi_text (const char* fmt, ...)
{
	va_list ap;
	va_start (ap, fmt);
	// The first vsnprintf uses up `ap`; a text too long for the small buffer needs a second pass
	// with its own copy.
	va_list again;
	va_copy (again, ap);
	char small[256];
	const int n = vsnprintf (small, sizeof (small), fmt, ap);
	va_end (ap);
	std::string out;
	if (n < 0) {
		va_end (again);
		return out;
	}
	if ((size_t) n < sizeof (small)) {
		out.assign (small, (size_t) n);
	} else {
		// One byte more for the terminating null, then cut off: 300 characters need 301.
		out.resize ((size_t) n + 1);
		vsnprintf (&out[0], out.size (), fmt, again);
		out.resize ((size_t) n);
	}
	va_end (again);
	return out;
}

void
AAF::aafi_log (AAF_Iface* aafi, int source, int type, const char* file, const char* func, int line, std::string const& text)
{
	if (!aafi || !aafi->log) {
		return;
	}
	aafLog* log = aafi->log;
	// A success message passes at any verbosity above quiet; the others need their own level.
	const bool wanted = type == VERB_SUCCESS ? log->verb > VERB_QUIET : (type > VERB_QUIET && type <= (int) log->verb);
	if (!wanted) {
		return;
	}
	/* the text joins what the buffer holds from earlier writes */
	const size_t need = log->_msg_pos + text.size () + 1;
	if (log->_msg.size () < need) {
		log->_msg.resize (need);
	}
	memcpy (log->_msg.data () + log->_msg_pos, text.data (), text.size ());
	// The position stays on the null, so the next text overwrites it.
	log->_msg_pos += text.size ();
	log->_msg[log->_msg_pos] = '\0';
	if (log->log_callback) {
		log->log_callback (log, aafi, source, type, file, func, line, log->_msg.data (), log->user);
		return;
	}
	FILE* fp = log->fp ? log->fp : stderr;
	const char* what = type == VERB_ERROR ? "error" : type == VERB_WARNING ? "warning" : type == VERB_SUCCESS ? "info" : "debug";
	if (log->ansicolor && (type == VERB_ERROR || type == VERB_WARNING)) {
		fprintf (fp, "\033[%sm[aaf] %s: %s\033[0m\n", type == VERB_ERROR ? "31" : "33", what, log->_msg.data ());
	} else {
		fprintf (fp, "[aaf] %s: %s\n", what, log->_msg.data ());
	}
	log->_msg_pos = 0;
}

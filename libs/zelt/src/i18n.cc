/*
 * Wraps gettext lookups and makes sure that a message's context does not show up in untranslated
 * text.
 */
#include "zelt/i18n.h"

#include <cstring>
#include <libintl.h>

namespace ZELT {

bool
bind_text_domain(const char* domain, const char* localedir)
{
	if (!domain || !localedir) {
		return false;
	}
	if (!bindtextdomain(domain, localedir)) {
		return false;
	}
	return bind_textdomain_codeset(domain, "UTF-8") != nullptr;
}

const char*
sgettext(const char* domain, const char* msgid)
{
	if (!msgid) {
		return "";
	}
	const char* msgval = dgettext(domain, msgid);
	// dgettext returns the msgid pointer itself when it finds no translation, so comparing
	// pointers is enough; "Menu|Open" then gives "Open".
	if (msgval == msgid) {
		/* untranslated: drop the context ("context|text") */
		const char* p = strrchr(msgid, '|');
		if (p) {
			msgval = p + 1;
		}
	}
	return msgval;
}

const char*
sgettext(const char* msgid)
{
	// With a null domain, dgettext uses the one set by textdomain().
	return sgettext(nullptr, msgid);
}

const char*
pgettext(const char* domain, const char* context, const char* msgid)
{
	if (!msgid) {
		return "";
	}
	if (!context || !*context) {
		return dgettext(domain, msgid);
	}
	/* gettext keys a text with context as "context\004text" */
	std::string key = std::string(context) + '\004' + msgid;
	const char* t = dgettext(domain, key.c_str());
	// Without a translation t points into the local key, which is gone after the return, so the
	// caller's msgid is handed back instead.
	if (t == key.c_str() || strcmp(t, key.c_str()) == 0) {
		return msgid;
	}
	return t;
}

std::vector<std::string>
internationalize(const char* domain, const char** array)
{
	std::vector<std::string> v;
	if (!array) {
		return v;
	}
	// The array must end with a null pointer.
	for (const char** a = array; *a; ++a) {
		v.push_back(dgettext(domain, *a));
	}
	return v;
}

} // namespace ZELT

#pragma once

#include <string>
#include <vector>

namespace ZELT {

/** Binds the message catalogue of @p domain to the folder @p localedir (".mo" files under
 *  <localedir>/<lang>/LC_MESSAGES/), with UTF-8 output. Returns false on failure. */
bool bind_text_domain(const char* domain, const char* localedir);

/** Translates @p msgid in @p domain. A text of the form "context|text" is looked up
 *  whole; when it stays untranslated, the part after the last '|' is returned. */
const char* sgettext(const char* domain, const char* msgid);

/** Translates a text with a separate context (msgctxt). */
const char* pgettext(const char* domain, const char* context, const char* msgid);

/** Translated copies of a null-terminated array of texts. */
std::vector<std::string> internationalize(const char* domain, const char** array);

/** The same with sgettext for a domain-less call: the default domain. */
const char* sgettext(const char* msgid);

} // namespace ZELT

/* Packages define _(), S_(), X_() on top of these with their own domain, for example
 *   #define _(Text) dgettext (PACKAGE, Text)
 *   #define S_(Text) ZELT::sgettext (PACKAGE, Text)
 */

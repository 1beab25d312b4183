// Reads a master written by the plug-in back with the storage kit's own
// reader: format, audio, ADM and kept settings.
#pragma once

#include "admstore/adm_document.h"
#include "admstore/master_settings.h"

#include <string>
#include <vector>

namespace zephal_test {

struct Master {
	bool ok = false;
	std::string error;
	uint32_t rate = 0;
	uint16_t channels = 0;
	uint64_t frames = 0;
	bool is_64bit = false;
	std::vector<std::string> chunk_ids;
	std::vector<std::vector<float>> audio;   // per channel
	admstore::AdmDocument adm;
	admstore::MasterSettings settings;
	std::vector<uint8_t> bext;

	// The object of a given object id, or null.
	const admstore::AdmObject* object(uint16_t id) const;
};

Master read_master(const std::string& path);
bool file_exists(const std::string& path);
// A fresh path in the test program's temporary folder (removed, with what
// is in it, when the program ends).
std::string temp_path(const std::string& name);

} // namespace zephal_test

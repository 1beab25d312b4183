#include "master_reader.h"

#include "admstore/bw64_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace zephal_test {

const admstore::AdmObject* Master::object(uint16_t id) const
{
	for (const admstore::AdmObject& o : adm.objects)
		if (o.kind == admstore::AdmObject::OBJECT && o.id == id)
			return &o;
	return nullptr;
}

Master read_master(const std::string& path)
{
	Master m;
	admstore::Bw64Reader r;
	if (!r.open(path)) {
		m.error = r.error();
		return m;
	}
	m.rate = r.rate();
	m.channels = r.channels();
	m.frames = r.frames();
	m.is_64bit = r.is_64bit();
	m.chunk_ids = r.chunk_ids();
	m.bext = r.chunk("bext");
	std::vector<float> all(m.frames * m.channels);
	if (r.read(all.data(), m.frames) != m.frames) {
		m.error = "short audio";
		return m;
	}
	m.audio.assign(m.channels, std::vector<float>(m.frames));
	for (uint64_t i = 0; i < m.frames; ++i)
		for (uint16_t c = 0; c < m.channels; ++c)
			m.audio[c][i] = all[i * m.channels + c];
	if (!m.adm.parse(r.chunk("axml"), r.chunk("chna"), r.rate(), &m.error))
		return m;
	if (!m.settings.decode(r.chunk("pxmd"))) {
		m.error = "no kept settings";
		return m;
	}
	m.ok = true;
	return m;
}

bool file_exists(const std::string& path)
{
	struct stat st;
	return ::stat(path.c_str(), &st) == 0;
}

std::string temp_path(const std::string& name)
{
	static std::string dir;
	if (dir.empty()) {
		const char* base = std::getenv("TMPDIR");
		std::string pattern = std::string(base && *base ? base : "/tmp") + "/zephal-test-XXXXXX";
		char* made = mkdtemp(&pattern[0]);
		dir = made ? made : "/tmp";
	}
	return dir + "/" + name;
}

} // namespace zephal_test

#include "master_reader.h"

#include "admstore/bw64_reader.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

namespace {

/* The folder the tests of one run write into, made when first asked for and
 * removed with what is in it when the run ends (by the process that made it
 * only: a forked child leaves it to its parent). */
class RunFolder
{
public:
	RunFolder()
	{
		const char* base = std::getenv("TMPDIR");
		std::string pattern = std::string(base && *base ? base : "/tmp") + "/zephal-test-XXXXXX";
		if (mkdtemp(&pattern[0])) {
			_path = pattern;
			_maker = getpid();
		}
	}
	~RunFolder()
	{
		if (!_path.empty() && getpid() == _maker)
			nftw(_path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
			     FTW_DEPTH | FTW_PHYS);
	}
	RunFolder(const RunFolder&) = delete;
	RunFolder& operator=(const RunFolder&) = delete;

	const std::string& path() const { return _path; }

private:
	std::string _path;
	pid_t _maker = 0;
};

} // namespace

std::string temp_path(const std::string& name)
{
	static const RunFolder dir;
	return (dir.path().empty() ? std::string("/tmp") : dir.path()) + "/" + name;
}

} // namespace zephal_test
